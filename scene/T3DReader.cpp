// T3DReader: a one-pass walk over the tokens of a T3D map with a stack of
// block states. Every read stops cleanly at the end of the text, so a cut or
// hostile file yields the polygons completed so far and nothing else.
#include "scene/T3DReader.h"

#include "core/Ascii.h"
#include "scene/MapBrushes.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

float snapToInteger(float value, float tolerance)
{
    float r = std::floor(value + 0.5f);
    return std::fabs(r - value) < tolerance ? r : value;
}

namespace {

enum BlockState { StateOther = 0, StateMap = 1, StatePolygon = 3, StateActor = 5 };

// A double kept inside the float range: a value beyond it would not convert.
float toFloat(double value)
{
    if (value > FLT_MAX)
        return INFINITY;
    if (value < -FLT_MAX)
        return -INFINITY;
    return float(value);
}

float toFloat(const char *text)
{
    return toFloat(std::atof(text));
}

// atoi with the out-of-range behaviour pinned down: the decimal value wraps to
// 32 bits, so "3221225472" reads as the flag word 0xC0000000.
int32_t toInt(const char *text)
{
    return int32_t(uint32_t(static_cast<unsigned long long>(std::strtoll(text, nullptr, 10))));
}

// A Light actor's values where the file gives none.
const MapLight defaultLight = {Vec3(0.0f, 0.0f, 0.0f), 64.0f, 0.0f, 255.0f};

Vec3 toScene(const Vec3 &p)
{
    return Vec3(p.x, p.z, -p.y);
}

// The class name's kind of brush actor.
MapBrush::Kind brushKind(const char *className)
{
    if (equalsIgnoringCase(className, "Brush"))
        return MapBrush::BRUSH;
    if (equalsIgnoringCase(className, "Mover"))
        return MapBrush::MOVER;
    const size_t n = std::strlen(className), suffix = std::strlen("Volume");
    if (n >= suffix && equalsIgnoringCase(className + n - suffix, "Volume"))
        return MapBrush::VOLUME;
    return MapBrush::OTHER;
}

// The CsgOper value's operation, -1 for a name the editor does not write.
int csgOperation(const char *name)
{
    static const char *const names[] = {"CSG_Active", "CSG_Add", "CSG_Subtract", "CSG_Intersect",
                                        "CSG_Deintersect"};
    for (int i = 0; i < int(sizeof names / sizeof names[0]); i++)
        if (equalsIgnoringCase(name, names[i]))
            return i;
    return -1;
}

// The working state of one read.
class MapParser {
public:
    MapParser(Tokenizer &tokenizer, Array<Polygon *> &polygons, const MaterialTable &materials,
              PolygonFactory createPolygon, PolygonFlagFilter acceptFlags, const Vec3 &translation,
              MapActors *actors, MaterialSource *source, MapBrushes *brushes = nullptr)
        : tokenizer(tokenizer), polygons(polygons), materials(materials),
          createPolygon(createPolygon), acceptFlags(acceptFlags), translation(translation),
          actors(actors), source(source), brushes(brushes)
    {
        token[0] = 0;
        // Polygons before any actor: a mesh of their own, as a brush.
        brush.kind = MapBrush::BRUSH;
        // Until a polygon names its texture it gets the first material.
        materials.find(nullptr, width, height, material, materialFlags);
        materialFlags = 0;
    }

    void run()
    {
        if (!createPolygon)
            createPolygon = [](int vertexCount) { return new Polygon(vertexCount); };
        if (!acceptFlags)
            acceptFlags = [](int) { return true; };
        while (next(isIdentifierChar)) {
            if (equalsIgnoringCase(token, "Begin"))
                beginBlock();
            else if (equalsIgnoringCase(token, "End"))
                endBlock();
            else if (state == StateActor)
                actorKeyword();
            else if (state == StatePolygon && (takeActor || brushes))
                polygonKeyword();
        }
        finishActor();
    }

private:
    // Reads one token into token; at the end of the text token is empty.
    bool next(CharClass wordClass)
    {
        if (tokenizer.next(token, wordClass))
            return true;
        token[0] = 0;
        return false;
    }
    void skip() { tokenizer.next(nullptr, isIdentifierChar); }

    float readVectorComponent()
    {
        next(isIdentifierChar);
        float sign = token[0] == '+' ? 1.0f : -1.0f;
        next(isIdentifierChar);
        return snapToInteger(toFloat(token), 0.01f) * sign;
    }
    Vec3 readVector()
    {
        Vec3 v;
        v.x = readVectorComponent();
        skip();
        v.y = readVectorComponent();
        skip();
        v.z = readVectorComponent();
        return v;
    }
    // As readVector, in double precision (the snap is the same).
    double readVectorComponentDouble()
    {
        next(isIdentifierChar);
        double sign = token[0] == '+' ? 1.0 : -1.0;
        next(isIdentifierChar);
        double value = std::atof(token), r = std::floor(value + 0.5);
        return (std::fabs(r - value) < 0.01 ? r : value) * sign;
    }
    Vec3d readVectorDouble()
    {
        Vec3d v;
        v.x = readVectorComponentDouble();
        skip();
        v.y = readVectorComponentDouble();
        skip();
        v.z = readVectorComponentDouble();
        return v;
    }
    double readSignedDouble()
    {
        next(isIdentifierChar);
        if (token[0] == '-') {
            next(isIdentifierChar);
            return -std::atof(token);
        }
        return std::atof(token);
    }
    float readSignedReal()
    {
        next(isIdentifierChar);
        if (token[0] == '-') {
            next(isIdentifierChar);
            return -toFloat(token);
        }
        return toFloat(token);
    }
    int32_t readSignedInteger()
    {
        next(isIdentifierChar);
        if (token[0] == '-') {
            next(isIdentifierChar);
            return int32_t(0u - uint32_t(toInt(token)));
        }
        return toInt(token);
    }

    void beginBlock()
    {
        next(isIdentifierChar);
        stack.push(state);
        if (equalsIgnoringCase(token, "Map")) {
            state = StateMap;
        } else if (equalsIgnoringCase(token, "Polygon")) {
            state = StatePolygon;
            if (brushes) {
                // Until it names its texture a polygon has the first material.
                brushPolygon = BrushPolygon();
                materials.find(nullptr, brushPolygon.width, brushPolygon.height,
                               brushPolygon.material, brushPolygon.materialFlags);
                brushPolygon.materialFlags = 0;
            }
            if (takeActor) {
                vertices.reset();
                polyFlags = 0;
                panU = panV = 0.0f;
                materialFlags = 0;
            }
        } else if (equalsIgnoringCase(token, "Actor")) {
            finishActor();
            state = StateActor;
            location = Vec3(0.0f, 0.0f, 0.0f);
            takeActor = true;
            actorClass = ClassOther;
            actorDepth = stack.getCount();
            rotation[0] = rotation[1] = 0.0f;
            light = defaultLight;
            actorName.clear();
            brush = MapBrush();
        } else {
            state = StateOther;
        }
    }

    void endBlock()
    {
        skip();
        // An End without a Begin leaves the state as it is.
        if (stack.getCount() == 0)
            return;
        if (state == StatePolygon && brushes) {
            if (brushPolygon.vertices.size() >= 3)
                brush.polygons.push_back(std::move(brushPolygon));
        } else if (state == StatePolygon && takeActor && acceptFlags(polyFlags)) {
            emitPolygon();
        }
        // The actor's own End: its values are complete.
        if (state == StateActor && stack.getCount() == actorDepth)
            finishActor();
        state = stack.pop();
    }

    // Keeps a PlayerStart (the first) or a Light once its block has ended, or
    // when the next actor begins in a file that never ends the block.
    void finishActor()
    {
        if (brushes && !brush.polygons.empty()) {
            brushes->brushes.push_back(std::move(brush));
            brush = MapBrush();
        }
        if (actors && actorClass == ClassPlayerStart && !actors->hasPlayerStart) {
            refuseNonFiniteLocation();
            refuseNonFinite("Rotation Pitch", rotation[0], 0.0f);
            refuseNonFinite("Rotation Yaw", rotation[1], 0.0f);
            actors->hasPlayerStart = true;
            actors->playerStart = toScene(location) + translation;
            const float unitsToRadians = 6.2831855f / 65536.0f;
            actors->startPitch = rotation[0] * unitsToRadians;
            actors->startYaw = rotation[1] * unitsToRadians;
        } else if (actors && actorClass == ClassLight) {
            refuseNonFiniteLocation();
            refuseNonFinite("LightBrightness", light.brightness, defaultLight.brightness);
            refuseNonFinite("LightHue", light.hue, defaultLight.hue);
            refuseNonFinite("LightSaturation", light.saturation, defaultLight.saturation);
            light.position = toScene(location) + translation;
            actors->lights.add(light);
        }
        actorClass = ClassOther;
    }

    // A nan or infinite value (also a number beyond the float range) would
    // reach the colour and camera arithmetic as garbage: it is refused with a
    // warning naming the actor, and the default taken instead.
    void refuseNonFinite(const char *key, float &value, float fallback)
    {
        if (std::isfinite(value))
            return;
        char line[Tokenizer::bufferSize + 160];
        std::snprintf(line, sizeof line, "%s: %s is not a finite number, %g used instead",
                      actorName.empty() ? "an unnamed actor" : actorName.c_str(), key,
                      double(fallback));
        actors->warnings.push_back(line);
        value = fallback;
    }
    void refuseNonFiniteLocation()
    {
        refuseNonFinite("Location X", location.x, 0.0f);
        refuseNonFinite("Location Y", location.y, 0.0f);
        refuseNonFinite("Location Z", location.z, 0.0f);
    }

    // A scale: (Scale=(X=..,Y=..,Z=..),SheerAxis=SHEER_ZX,SheerRate=..), any
    // part missing. Stops after its closing parenthesis or at the end.
    BrushScale readScale()
    {
        BrushScale scale;
        skip();
        skip();
        while (next(isIdentifierChar) && token[0] != ')') {
            if (token[0] == ',')
                continue;
            if (equalsIgnoringCase(token, "Scale")) {
                readParenthesised([&scale](char key, double value) {
                    if (key >= 'x' && key <= 'z')
                        scale.scale[key - 'x'] = value;
                });
            } else if (equalsIgnoringCase(token, "SheerAxis")) {
                skip();
                next(isIdentifierChar);
                // SHEER_AB: A sheared by B; SHEER_None and others: no shear.
                const char *axes = token + (std::strlen(token) >= 8 ? 6 : 0);
                const char a = asciiLower(axes[0]), b = axes[0] ? asciiLower(axes[1]) : 0;
                if (std::strlen(token) == 8 && a >= 'x' && a <= 'z' && b >= 'x' && b <= 'z' &&
                    a != b) {
                    scale.shearAxis = a - 'x';
                    scale.shearBy = b - 'x';
                }
            } else if (equalsIgnoringCase(token, "SheerRate")) {
                skip();
                scale.shearRate = readSignedDouble();
            }
        }
        return scale;
    }

    // Key=value pairs in parentheses, as in Location=(X=1,Y=2), in double
    // precision; each value goes to the slot that store picks for the key's
    // first letter.
    template <typename Store>
    void readParenthesised(Store store)
    {
        skip();
        skip();
        do {
            next(isIdentifierChar);
            char key = asciiLower(token[0]);
            skip();
            store(key, readSignedDouble());
            next(isIdentifierChar);
        } while (token[0] == ',');
    }

    // The brush lines of an actor's own block; false for any other line.
    bool brushKeyword()
    {
        if (equalsIgnoringCase(token, "CsgOper")) {
            skip();
            next(isIdentifierChar);
            brush.csgOperation = csgOperation(token);
        } else if (equalsIgnoringCase(token, "PolyFlags")) {
            skip();
            brush.polyFlags = uint32_t(readSignedInteger());
        } else if (equalsIgnoringCase(token, "MainScale")) {
            brush.mainScale = readScale();
        } else if (equalsIgnoringCase(token, "PostScale")) {
            brush.postScale = readScale();
        } else if (equalsIgnoringCase(token, "PrePivot")) {
            readParenthesised([this](char key, double value) {
                if (key >= 'x' && key <= 'z')
                    brush.prePivot[key - 'x'] = value;
            });
        } else {
            return false;
        }
        return true;
    }

    void actorKeyword()
    {
        const bool own = stack.getCount() == actorDepth;
        if (brushes && own && brushKeyword())
            return;
        if (equalsIgnoringCase(token, "Group")) {
            takeActor = false;
            brush.grouped = true;
        } else if (equalsIgnoringCase(token, "Location")) {
            readParenthesised([this](char key, double value) {
                if (key >= 'x' && key <= 'z') {
                    location[key - 'x'] = toFloat(value);
                    brush.location[key - 'x'] = value;
                }
            });
        } else if (!own) {
            // The rest concerns the actor's own lines only.
        } else if (equalsIgnoringCase(token, "Class")) {
            skip();
            next(isIdentifierChar);
            actorClass = equalsIgnoringCase(token, "PlayerStart") ? ClassPlayerStart
                         : endsWithIgnoringCase(token, "Light")   ? ClassLight
                                                                  : ClassOther;
            brush.className = token;
            brush.kind = brushKind(token);
        } else if (equalsIgnoringCase(token, "Name")) {
            // Name=Brush3 on the Begin line, or Name="Brush3" in the block:
            // it names the actor in warnings and the brush it may carry.
            skip();
            next(isIdentifierChar);
            const bool quoted = token[0] == '"';
            if (quoted)
                next(isIdentifierChar);
            actorName = token;
            brush.name = token;
            if (quoted)
                skip();
        } else if (equalsIgnoringCase(token, "Rotation")) {
            // Pitch and yaw turn the camera; a brush turns by all three.
            readParenthesised([this](char key, double value) {
                if (key == 'p')
                    rotation[0] = toFloat(value), brush.pitch = value;
                else if (key == 'y')
                    rotation[1] = toFloat(value), brush.yaw = value;
                else if (key == 'r')
                    brush.roll = value;
            });
        } else if (!actors) {
        } else if (equalsIgnoringCase(token, "LightBrightness")) {
            skip();
            light.brightness = readSignedReal();
        } else if (equalsIgnoringCase(token, "LightHue")) {
            skip();
            light.hue = readSignedReal();
        } else if (equalsIgnoringCase(token, "LightSaturation")) {
            skip();
            light.saturation = readSignedReal();
        } else if (equalsIgnoringCase(token, "LightRadius")) {
            skip();
            light.radius = readSignedReal();
        } else if (equalsIgnoringCase(token, "LightType")) {
            skip();
            next(isIdentifierChar);
            light.off = equalsIgnoringCase(token, "LT_None");
        }
    }

    // A polygon line of a brush read whole, in the file's coordinates.
    void brushPolygonKeyword()
    {
        BrushPolygon &p = brushPolygon;
        if (equalsIgnoringCase(token, "Flags")) {
            skip();
            p.flags = uint32_t(readSignedInteger());
        } else if (equalsIgnoringCase(token, "Vertex")) {
            p.vertices.push_back(readVectorDouble());
        } else if (equalsIgnoringCase(token, "Normal")) {
            readVectorDouble();
        } else if (equalsIgnoringCase(token, "Texture")) {
            skip();
            next(isTextureNameChar);
            p.texture = token;
            if (!materials.find(token, p.width, p.height, p.material, p.materialFlags) && source &&
                source->addMaterial(token))
                materials.find(token, p.width, p.height, p.material, p.materialFlags);
        } else if (equalsIgnoringCase(token, "TextureU")) {
            p.textureU = readVectorDouble();
        } else if (equalsIgnoringCase(token, "TextureV")) {
            p.textureV = readVectorDouble();
        } else if (equalsIgnoringCase(token, "Origin")) {
            p.origin = readVectorDouble();
        } else if (equalsIgnoringCase(token, "Pan")) {
            skip();
            skip();
            p.panU = readSignedDouble();
            skip();
            skip();
            p.panV = readSignedDouble();
        }
    }

    void polygonKeyword()
    {
        if (brushes) {
            brushPolygonKeyword();
            return;
        }
        if (equalsIgnoringCase(token, "Flags")) {
            skip();
            polyFlags = readSignedInteger();
            return;
        }
        if (!acceptFlags(polyFlags))
            return;
        if (equalsIgnoringCase(token, "Vertex")) {
            vertices.add(toScene(readVector() + location));
        } else if (equalsIgnoringCase(token, "Normal")) {
            readVector();
        } else if (equalsIgnoringCase(token, "Texture")) {
            skip();
            next(isTextureNameChar);
            if (!materials.find(token, width, height, material, materialFlags) && source &&
                source->addMaterial(token))
                materials.find(token, width, height, material, materialFlags);
        } else if (equalsIgnoringCase(token, "TextureU")) {
            texU = readVector();
        } else if (equalsIgnoringCase(token, "TextureV")) {
            texV = readVector();
        } else if (equalsIgnoringCase(token, "Origin")) {
            texOrigin = readVector();
        } else if (equalsIgnoringCase(token, "Pan")) {
            skip();
            skip();
            panU = readSignedReal();
            skip();
            skip();
            panV = readSignedReal();
        }
    }

    void emitPolygon()
    {
        unsigned n = vertices.getCount();
        // The plane is taken from the first three vertices.
        if (n < 3)
            return;
        Polygon *p = createPolygon(int(n));
        if (!p)
            return;
        for (unsigned i = 0; i < n; i++)
            p->vertices[n - 1 - i] = vertices[i] + translation;

        if (polyFlags & 0x100)
            p->setFlag(1, true);
        if (polyFlags & 0x400000)
            p->setFlag(2, true);
        if (polyFlags & 0x4)
            p->setFlag(4, true);
        if (polyFlags & 0x4000000)
            p->setFlag(16, true);
        p->setFlag(materialFlags, true);

        // The pan and the conversion work on copies: the values read stay in
        // file coordinates for the polygons that carry them over.
        Vec3 panned = texOrigin;
        float uu = lengthSquared(texU), vv = lengthSquared(texV);
        if (uu > 0.0f)
            panned -= (panU / uu) * texU;
        if (vv > 0.0f)
            panned -= (panV / vv) * texV;
        // A size of 0 (an empty table) would make the axes non-finite.
        float w = width > 0 ? float(width) : 1.0f;
        float h = height > 0 ? float(height) : 1.0f;
        p->setTextureFrame(toScene(panned) + translation, toScene(texU) / w, toScene(texV) / h);

        p->material = material;
        p->computePlane();
        polygons.add(p);
    }

    Tokenizer &tokenizer;
    Array<Polygon *> &polygons;
    const MaterialTable &materials;
    PolygonFactory createPolygon;
    PolygonFlagFilter acceptFlags;
    Vec3 translation;
    MapActors *actors;
    MaterialSource *source;
    MapBrushes *brushes; // when given, polygons are kept whole in their brushes
    MapBrush brush;      // the current actor's, when brushes is given
    BrushPolygon brushPolygon;

    enum ActorClass { ClassOther, ClassPlayerStart, ClassLight };
    int actorClass = ClassOther;
    int32_t actorDepth = 0;           // the stack depth inside the actor's own block
    float rotation[2] = {0.0f, 0.0f}; // pitch, yaw in the file's units
    MapLight light{};
    std::string actorName; // the actor's Name, for its warnings

    int state = StateOther;
    Stack stack;
    bool takeActor = true;
    Vec3 location{0.0f, 0.0f, 0.0f};
    Array<Vec3> vertices;
    int32_t polyFlags = 0;
    float panU = 0.0f, panV = 0.0f;
    Vec3 texU{0.0f, 0.0f, 0.0f}, texV{0.0f, 0.0f, 0.0f}, texOrigin{0.0f, 0.0f, 0.0f};
    int width = 0, height = 0;
    Material *material = nullptr;
    uint32_t materialFlags = 0;
    char token[Tokenizer::bufferSize];
};

} // namespace

bool T3DReader::read(const char *path, Array<Polygon *> &polygons, const MaterialTable &materials,
                     PolygonFactory createPolygon, PolygonFlagFilter acceptFlags,
                     const Vec3 &translation)
{
    // A missing or unreadable file leaves no text, hence no tokens.
    loadFile(path);
    return readText(polygons, materials, createPolygon, acceptFlags, translation);
}

bool T3DReader::readText(Array<Polygon *> &polygons, const MaterialTable &materials,
                         PolygonFactory createPolygon, PolygonFlagFilter acceptFlags,
                         const Vec3 &translation)
{
    return readText(polygons, materials, createPolygon, acceptFlags, translation, nullptr, nullptr);
}

bool T3DReader::readText(Array<Polygon *> &polygons, const MaterialTable &materials,
                         PolygonFactory createPolygon, PolygonFlagFilter acceptFlags,
                         const Vec3 &translation, MapActors *actors, MaterialSource *source)
{
    rewind();
    MapParser parser(*this, polygons, materials, createPolygon, acceptFlags, translation, actors,
                     source);
    parser.run();
    return true;
}

bool T3DReader::readBrushes(MapBrushes &brushes, const MaterialTable &materials, MapActors *actors,
                            MaterialSource *source)
{
    rewind();
    Array<Polygon *> none;
    MapParser parser(*this, none, materials, nullptr, nullptr, Vec3(0.0f, 0.0f, 0.0f), actors,
                     source, &brushes);
    parser.run();
    return true;
}

bool T3DReader::opensMapBlocks()
{
    rewind();
    char token[bufferSize];
    bool found = false;
    while (!found && next(token, isIdentifierChar)) {
        if (!equalsIgnoringCase(token, "Begin") || !next(token, isIdentifierChar))
            continue;
        for (const char *block : {"Map", "Actor", "Brush", "PolyList", "Polygon"})
            found = found || equalsIgnoringCase(token, block);
    }
    rewind();
    return found;
}
