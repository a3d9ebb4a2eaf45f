// LightingApp: loading the level and its resources, and the frame: per light
// the six faces of the distance cube map and the lighting pass, the ambient
// pass, the glow sprites. A frame allocates nothing and reads no file.
#include "scene/LightingApp.h"

#include "console/SettingDefaults.h"
#include "image/Image.h"
#include "platform/Cpu.h"
#include "platform/LastError.h"
#include "platform/MessageBox.h"
#include "platform/Settings.h"
#include "render/Extensions.h"
#include "render/Overlay.h"
#include "scene/LevelBuilder.h"
#include "scene/MapPolygon.h"
#include "scene/MaterialLibrary.h"
#include "scene/StartSpot.h"
#include "scene/T3DReader.h"
#include "core/Ascii.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <future>
#include <string>
#include <system_error>

namespace {

const float HALF_PI = 1.5707964f;

// The bundled textures: the wall's base with its gloss, its height map, and
// the overlay font.
const char *const BASE_FILE = "../Textures/Oxidated.jpg";
const char *const GLOSS_FILE = "../Textures/OxidatedGloss.png";
const char *const BUMP_FILE = "../Textures/OxidatedBump.png";
const char *const FONT_FILE = "../Textures/font2.dds";

std::string workingDirectory()
{
    std::error_code error;
    return std::filesystem::current_path(error).string();
}

MapPolygon &mapPolygon(Polygon *polygon)
{
    // The reader's factory is createMapPolygon: every entry is a MapPolygon.
    return *static_cast<MapPolygon *>(polygon);
}

// The driver's compile message of the program loaded last, or an empty string.
String programErrorString(const char *fileName)
{
    String text;
    const GLubyte *message = glGetString(GL_PROGRAM_ERROR_STRING_ARB);
    if (message && *message) {
        text.append(fileName);
        text.append(": ");
        text.append(reinterpret_cast<const char *>(message));
    }
    return text;
}

void deletePolygons(Array<Polygon *> &list)
{
    for (unsigned i = 0; i < list.getCount(); i++) {
        delete list[i];
        list[i] = nullptr;
    }
    list.reset();
}

void removeTextures(Renderer *renderer, Array<TextureID> &textures)
{
    for (unsigned i = 0; renderer && i < textures.getCount(); i++)
        renderer->removeTexture(textures[i]);
    textures.reset();
}

// The bounding box of every vertex; false when a coordinate is not finite.
bool boundsOf(const Array<Polygon *> &list, Vec3 &low, Vec3 &high)
{
    low = Vec3(INFINITY, INFINITY, INFINITY);
    high = Vec3(-INFINITY, -INFINITY, -INFINITY);
    for (unsigned i = 0; i < list.getCount(); i++) {
        const Polygon &polygon = *list[i];
        for (int v = 0; v < polygon.count; v++) {
            for (int k = 0; k < 3; k++) {
                const float c = polygon.vertices[v][k];
                if (!std::isfinite(c))
                    return false;
                low[k] = std::min(low[k], c);
                high[k] = std::max(high[k], c);
            }
        }
    }
    return true;
}

// Opens the map of path into reader, or says in error why not.
bool openMap(const char *path, T3DReader &reader, String &error)
{
    std::error_code notFound;
    if (std::filesystem::is_directory(path, notFound)) {
        error.appendFormat("%s: is a folder, not a map file", path);
        return false;
    }
    std::string reason;
    if (reader.loadFile(path, &reason))
        return true;
    error.appendFormat("%s: %s", path, reason.c_str());
    return false;
}

// Whether the polygons read from path make a level that can be shown, with
// its bounding box; else error says why not.
bool checkLevel(const char *path, T3DReader &reader, const Array<Polygon *> &polygons, Vec3 &low,
                Vec3 &high, String &error)
{
    if (polygons.getCount() == 0 && !reader.opensMapBlocks())
        error.appendFormat("%s: not a T3D map (no Begin Map, Actor or Polygon in it)", path);
    else if (polygons.getCount() == 0)
        error.appendFormat("%s: the map holds no polygons to draw", path);
    else if (!boundsOf(polygons, low, high))
        error.appendFormat("%s: a vertex has a coordinate that is not a finite number", path);
    else if (!(high.x > low.x && high.y > low.y && high.z > low.z))
        error.appendFormat("%s: the level is flat (its bounding box has no volume)", path);
    return error.length == 0;
}

double secondsNow()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The settings that choose the lights and bound their cube maps' memory.
const char *const LIGHTS_SETTING = "Lights";
const char *const SHADOW_MEMORY_SETTING = "ShadowMemory";

// The camera angles that look along the yaw and pitch of a map, converted as
// the reader converts coordinates (file x, y, z -> scene x, z, -y): yaw 0
// looks along +X, as wy = -pi/2 does.
FrameworkApp::Angles anglesFromMap(float yaw, float pitch)
{
    FrameworkApp::Angles a;
    a.wx = 0.0f - pitch;
    a.wy = -(yaw + HALF_PI);
    a.wz = 0.0f;
    return a;
}

} // namespace

Vec4 mapLightColor(float hue, float saturation, float brightness)
{
    // A hue that is not a finite number would pick no sector (int(NaN) % 6
    // can be negative); it counts as 0, the reader's default.
    const float h =
        std::isfinite(hue) ? std::fmod(std::max(hue, 0.0f), 256.0f) / 256.0f * 6.0f : 0.0f;
    const float white = std::min(std::max(saturation, 0.0f), 255.0f) / 255.0f;
    const float value = std::min(std::max(brightness, 0.0f), 128.0f) / 128.0f;
    const int sector = int(h) % 6;
    const float f = h - std::floor(h);
    float rgb[3];
    // The pure hue, then mixed towards white by the saturation.
    const float rising = f, falling = 1.0f - f;
    const float pure[6][3] = {{1, rising, 0},  {falling, 1, 0}, {0, 1, rising},
                              {0, falling, 1}, {rising, 0, 1},  {1, 0, falling}};
    for (int c = 0; c < 3; c++)
        rgb[c] = value * (pure[sector][c] + (1.0f - pure[sector][c]) * white);
    return Vec4(rgb[0], rgb[1], rgb[2], 1.0f);
}

// Each picture, or why it could not be made ("file: reason").
struct LightingApp::BundledPictures {
    std::unique_ptr<Image> glossy, bump, font;
    std::string glossyError, bumpError, fontError;
};

LightingApp::BundledPictures LightingApp::readBundledPictures(bool rgbOrder,
                                                              const std::string &folder)
{
    // In folder (when given) whatever the working directory is meanwhile;
    // the reasons name the files as load names them.
    const auto path = [&folder](const char *file) {
        return folder.empty() ? std::string(file) : folder + "/" + file;
    };
    const auto named = [&](std::string error) {
        for (const char *file : {BASE_FILE, GLOSS_FILE, BUMP_FILE, FONT_FILE}) {
            const std::string full = path(file);
            if (error.compare(0, full.size() + 1, full + ":") == 0)
                return file + error.substr(full.size());
        }
        return error;
    };
    BundledPictures pictures;
    pictures.glossy.reset(loadGlossyImage(path(BASE_FILE).c_str(), path(GLOSS_FILE).c_str(),
                                          rgbOrder, pictures.glossyError));
    pictures.glossyError = named(pictures.glossyError);
    pictures.bump.reset(
        Renderer::readTextureFile(path(BUMP_FILE).c_str(), TEX_NORMAL_MAP, rgbOrder));
    if (!pictures.bump)
        pictures.bumpError = named(Image::getLastError());
    pictures.font.reset(Renderer::readTextureFile(path(FONT_FILE).c_str(), 0, rgbOrder));
    if (!pictures.font)
        pictures.fontError = named(Image::getLastError());
    return pictures;
}

// The pictures read by a worker thread (the image library's errors are its
// own on each thread), for a load in the same working directory with the
// same channel order; any other load reads them itself.
class LightingApp::BundledReadAhead {
public:
    explicit BundledReadAhead(bool rgbOrder)
        : rgbOrder(rgbOrder), folder(workingDirectory()),
          pictures(std::async(std::launch::async, readBundledPictures, rgbOrder, folder))
    {
    }
    // Waits for the worker; false when its pictures are not what load would
    // read, or it could not finish (out of memory).
    bool take(bool order, BundledPictures &out)
    {
        try {
            out = pictures.get();
        } catch (const std::exception &) {
            return false;
        }
        return order == rgbOrder && folder == workingDirectory();
    }

private:
    bool rgbOrder;
    std::string folder;
    std::future<BundledPictures> pictures;
};

const char *const lightsModeNames[] = {nullptr, "demo", "map", "map+demo"};

// The demo's options, after the framework's in --help.
const OptionRow<LightingOptions> lightingOptionRows[] = {
    {{"--map", "FILE", "show the level of the T3D map FILE instead of the bundled map.t3d"},
     [](LightingOptions &o, const char *a) { return readFileNameOption(a, o.mapFile); }},
    {{"--lights", "WHICH",
      "light the level with 'demo' (the two moving lights, the default), 'map' (the "
      "map's own Light actors) or 'map+demo' (both)"},
     [](LightingOptions &o, const char *a) -> const char * {
         if (lightsModeOf(a) == 0)
             return "the choices are 'demo', 'map' and 'map+demo'";
         o.lights = a;
         return nullptr;
     }},
    {{"--csg", "on|off",
      "build the --map level with or without the editor's CSG (default: with it when the map "
      "holds a subtracting brush)"},
     [](LightingOptions &o, const char *a) -> const char * {
         if (std::string(a) != "on" && std::string(a) != "off")
             return "the choices are 'on' and 'off'";
         o.csg = a;
         return nullptr;
     }},
};

int lightsModeOf(const char *name)
{
    for (int mode = LIGHTS_DEMO; mode <= LIGHTS_BOTH; mode++) {
        if (equalsIgnoringCase(name, lightsModeNames[mode]))
            return mode;
    }
    return 0;
}

const char *lightsModeName(int mode)
{
    return mode >= LIGHTS_DEMO && mode <= LIGHTS_BOTH ? lightsModeNames[mode] : nullptr;
}

LightingApp::LightingApp()
    : baseTexture(-1), bumpTexture(-1), shadowMap(-1), secondShadowMap(-1), lightSprite(-1),
      lightingProgram(-1), distanceProgram(-1), levelKind(BUNDLED_LEVEL),
      boundsLow(HOME_BOUNDS_LOW), boundsHigh(HOME_BOUNDS_HIGH),
      startPosition(-800.0f, -40.0f, 0.0f), pathScale(1.0f, 1.0f, 1.0f),
      pathOffset(0.0f, 0.0f, 0.0f), worldScale(1.0f), lightRadius(LIGHT_RADIUS), lightsMode(0),
      levelLightsBuilt(false), shadowBudget(DEFAULT_SHADOW_MEMORY * 1048576.0),
      shadowBuildStarted(0.0), shadowReportedAt(0.0), useStaticGeometry(false),
      useLayeredShadow(false), usePairLighting(true)
{
    program.name = "lighting-demo";
    program.title = "Render";
    program.purpose = "Runs the lighting demo.";
    program.about = "Veltra lighting demo\n\n"
                    "Per-pixel lighting from two moving lights with cube-map shadows,\n"
                    "written by the Veltra team.";
    program.folder = "veltra";
    program.screenshotPrefix = "ScreenShot";
    // The bundled level marks the data folder (beside the executable or installed).
    dataFile = "map.t3d";
    startAngles.wx = 0.0f;
    startAngles.wy = -HALF_PI;
    startAngles.wz = 0.0f;
    placeLights(0.0f);
}

LightingApp::~LightingApp()
{
    deletePolygons(polygons);
}

ApplicationOptions LightingApp::commandLineOptions()
{
    return ApplicationOptions(lightingOptionRows, lightingOptions);
}

PixelFormatRequest LightingApp::selectPixelFormat()
{
    PixelFormatRequest request;
    request.redBits = 8;
    request.greenBits = 8;
    request.blueBits = 8;
    request.alphaBits = 8;
    request.depthBits = 16;
    return request;
}

void LightingApp::resetCamera()
{
    position = startPosition;
    angles = startAngles;
}

bool LightingApp::init()
{
    // Not changed on resizes: the view keeps its 4:3 shape in any window.
    projection.setPerspective(HALF_PI, 0.75f, 1.0f, 4000.0f);
    // In the OpenGL renderer's channel order. Without a thread to spare the
    // first load reads them itself.
    try {
        readAhead.reset(new BundledReadAhead(true));
    } catch (const std::system_error &) {
        readAhead.reset();
    }
    return true;
}

bool LightingApp::acceptPolygonFlags(int flags)
{
    return (flags & 0x1) == 0 && (flags & 0x100) == 0 && flags >= 0;
}

String LightingApp::missingExtensionsText(bool fragmentProgram, bool renderTexture)
{
    const struct {
        const char *name;
        bool present;
    } required[] = {
        {"GL_ARB_fragment_program", fragmentProgram},
        {"WGL_ARB_render_texture", renderTexture},
    };
    String supported, missing;
    for (const auto &extension : required) {
        String &list = extension.present ? supported : missing;
        list.append(extension.name);
        list.append("\n");
    }
    String text;
    if (missing.length == 0)
        return text;
    text.append("The following required OpenGL extensions are supported:\n\n");
    text.append(supported);
    text.append("\nToo bad, these required OpenGL extensions aren't supported by the graphic "
                "card and driver you're using:\n\n");
    text.append(missing);
    text.append("\nThis application will now exit.");
    return text;
}

bool LightingApp::load()
{
    if (!renderer)
        return false;

    const String missing = missingExtensionsText(GL_ARB_fragment_program, WGL_ARB_render_texture);
    if (missing.length != 0) {
        platform::showMessageBox("Missing extensions", missing.data, platform::MESSAGEBOX_ERROR);
        return false;
    }

    // The first texture: TextureID 0, which the lighting pass samples on unit 3.
    shadowMap = renderer->addRenderTarget(SHADOW_MAP_SIZE, SHADOW_MAP_SIZE, false, true, 0);
    if (shadowMap != -1)
        sampleCubeNearest(renderer->textures[unsigned(shadowMap)].handle);

    // ShaderID 0 and 1, in this order. Each program's compile message is
    // taken right after its upload: loading the next one replaces it.
    const char *const programFiles[2] = {"Phong.fsh", "Distance.fsh"};
    String programErrors[2];
    lightingProgram = renderer->addShader(GL_FRAGMENT_PROGRAM_ARB, programFiles[0]);
    programErrors[0] = programErrorString(programFiles[0]);
    distanceProgram = renderer->addShader(GL_FRAGMENT_PROGRAM_ARB, programFiles[1]);
    programErrors[1] = programErrorString(programFiles[1]);
    int shown = 0;
    for (int check = 0; check < 2; check++) {
        const GLenum error = glGetError();
        if (error == GL_NO_ERROR)
            continue;
        while (shown < 2 && programErrors[shown].length == 0)
            shown++;
        String text;
        if (shown < 2) {
            text = programErrors[shown++];
        } else {
            const GLubyte *message = glGetString(GL_PROGRAM_ERROR_STRING_ARB);
            if (message && *message)
                text.append(reinterpret_cast<const char *>(message));
            else
                appendGLErrorName(text, error);
        }
        platform::showMessageBox("Error", text.data, platform::MESSAGEBOX_ERROR);
    }

    // The two-light program, after the fixed identifiers (and only when they
    // are where the passes expect them). Where it does not load, each light
    // keeps its own pass, and nothing is reported: the demo lacks nothing.
    pairLightingProgram = -1;
    if (lightingProgram == LIGHTING_PROGRAM && distanceProgram == DISTANCE_PROGRAM) {
        pairLightingProgram = renderer->addShader(GL_FRAGMENT_PROGRAM_ARB, "Phong2.fsh");
        if (glGetError() != GL_NO_ERROR)
            pairLightingProgram = -1;
    }

    // The bundled pictures: read ahead since init at the first start, else now.
    BundledPictures pictures;
    if (!readAhead || !readAhead->take(renderer->rgbOrder, pictures))
        pictures = readBundledPictures(renderer->rgbOrder, std::string());
    readAhead.reset();

    // A texture that cannot be read leaves its surfaces, or the overlays,
    // without it; the demo goes on and says which file and why.
    const auto texture = [this](std::unique_ptr<Image> &image, const std::string &readError,
                                unsigned flags) {
        if (!image) {
            reportProblem(readError);
            return TextureID(-1);
        }
        const TextureID id = renderer->addPreparedTexture(image.release(), flags);
        if (id == -1)
            reportProblem(Image::getLastError());
        return id;
    };
    // The gloss rides in the base texture's alpha: one fetch of the lighting
    // program reads both.
    baseTexture = texture(pictures.glossy, pictures.glossyError, 0);
    bumpTexture = texture(pictures.bump, pictures.bumpError, TEX_NORMAL_MAP);
    lightSprite = renderer->addFalloffTexture(64, 0);
    fontTexture = texture(pictures.font, pictures.fontError, 0);
    // The second light's cube map, after every fixed identifier: with it
    // both maps are drawn before the window's passes (see drawLights).
    secondShadowMap = renderer->addRenderTarget(SHADOW_MAP_SIZE, SHADOW_MAP_SIZE, false, true, 0);
    if (secondShadowMap != -1)
        sampleCubeNearest(renderer->textures[unsigned(secondShadowMap)].handle);

    // The first start's lights are the command line's, else those kept in
    // the settings, else the moving two; a restart keeps those that were
    // on. The cube maps' budget is read on every load.
    // The demo's settings with a default, as "ls" lists them.
    static const SettingDefault demoSettings[] = {
        {LIGHTS_SETTING, 0, lightsModeName(LIGHTS_DEMO)},
        {SHADOW_MEMORY_SETTING, DEFAULT_SHADOW_MEMORY},
        {missingTextureSetting, 0, missingTextureStyleName(MISSING_GRID)},
    };
    registerSettingDefaults(demoSettings, sizeof demoSettings / sizeof demoSettings[0]);
    SettingsStore key;
    if (key.open()) {
        std::string stored;
        if (lightsMode == 0 && lightingOptions.lights.empty() &&
            key.readString(stored, LIGHTS_SETTING))
            lightsMode = lightsModeOf(stored.c_str());
        int32_t megabytes = DEFAULT_SHADOW_MEMORY;
        if (key.readDword(megabytes, SHADOW_MEMORY_SETTING) && megabytes >= 0)
            shadowBudget = megabytes * 1048576.0;
    }
    if (lightsMode == 0)
        lightsMode = lightingOptions.lights.empty() ? LIGHTS_DEMO
                                                    : lightsModeOf(lightingOptions.lights.c_str());
    if (lightsMode == 0)
        lightsMode = LIGHTS_DEMO;

    // The first start's level is the command line's; a restart reloads the
    // level that was current, which the console may have changed.
    if (mapFile.length == 0) {
        mapFile.assign(lightingOptions.mapFile.empty() ? "map.t3d"
                                                       : lightingOptions.mapFile.c_str());
        levelKind = levelKindOf(mapFile.data);
    }
    String error;
    if (!loadLevel(mapFile.data, error, levelKind)) {
        platform::showMessageBox("Error", error.data, platform::MESSAGEBOX_ERROR);
        commandLineStatus = 1;
        return false;
    }
    return true;
}

LightingApp::LevelKind LightingApp::levelKindOf(const char *path)
{
    // The bundled map.t3d is in the working directory, the data folder.
    std::error_code error;
    return std::filesystem::equivalent(path, "map.t3d", error) ? BUNDLED_LEVEL : USER_LEVEL;
}

bool LightingApp::levelWantsCsg(const MapBrushes &brushes) const
{
    if (!lightingOptions.csg.empty())
        return lightingOptions.csg == "on";
    SettingsStore key;
    int32_t stored = -1;
    if (key.open())
        key.readDword(stored, "Csg");
    return stored == 0 || stored == 1 ? stored == 1 : mapWantsCsg(brushes);
}

uint64_t LightingApp::textureBudget()
{
    // A level's textures may take 1 GB or a quarter of the machine's memory,
    // whichever is less, unless the TextureMemory setting (in MB) says.
    const uint64_t megabyte = 1 << 20;
    SettingsStore key;
    uint32_t stored = 0;
    if (key.open() && key.readDword(stored, "TextureMemory") && stored > 0)
        return uint64_t(stored) * megabyte;
    const uint64_t quarter = platform::physicalMemory() / 4;
    return quarter > 0 && quarter < 1024 * megabyte ? quarter : 1024 * megabyte;
}

bool LightingApp::loadLevel(const char *path, String &error, LevelKind kind)
{
    error.assign("");
    T3DReader reader;
    if (!openMap(path, reader, error))
        return false;

    // The new level is built beside the current one, which stays whole
    // until the new one has been read and checked.
    MaterialTable newMaterials;
    Array<Polygon *> newPolygons;
    Array<TextureID> newTextures;
    Material *bundled = new Material();
    bundled->textures[MATERIAL_BASE] = baseTexture;
    bundled->textures[MATERIAL_NORMAL] = bumpTexture;
    bundled->count = MATERIAL_SLOTS;
    newMaterials.add("Demwall", 256, 256, bundled, 0);
    MaterialLibrary library(*renderer, newMaterials, newTextures,
                            MaterialLibrary::foldersForMap(path));
    library.setTextureBudget(textureBudget(), renderer->maxTextureSize);
    library.missingStyle = storedMissingTextureStyle();
    MapActors actors;
    readLevelPolygons(reader, path, kind, newMaterials, library, actors, newPolygons);

    Vec3 low, high;
    if (!checkLevel(path, reader, newPolygons, low, high, error)) {
        deletePolygons(newPolygons);
        removeTextures(renderer, newTextures);
        return false;
    }
    fixTJunctions(newPolygons);
    if (kind == USER_LEVEL)
        addBackFaces(newPolygons);
    reportLevelProblems(path, actors, library);

    takeLevel(newMaterials, newPolygons, newTextures);
    if (mapFile.data != path)
        mapFile.assign(path);
    levelKind = kind;
    fitToBounds(low, high);
    placeStart(actors);
    prepareLevel(actors);
    return true;
}

void LightingApp::readLevelPolygons(T3DReader &reader, const char *path, LevelKind kind,
                                    MaterialTable &table, MaterialLibrary &library,
                                    MapActors &actors, Array<Polygon *> &polygons)
{
    if (kind == BUNDLED_LEVEL) {
        reader.readText(polygons, table, createMapPolygon, acceptPolygonFlags,
                        Vec3(0.0f, 0.0f, 0.0f), &actors, &library);
        return;
    }
    MapBrushes brushes;
    reader.readBrushes(brushes, table, &actors, &library);
    std::vector<BuiltPolygon> built;
    LevelBuildReport report;
    buildLevel(brushes, levelWantsCsg(brushes), built, report);
    for (const std::string &warning : report.warnings)
        reportProblem(path + (": " + warning));
    toScenePolygons(built, createMapPolygon, polygons);
}

void LightingApp::reportLevelProblems(const char *path, const MapActors &actors,
                                      const MaterialLibrary &library)
{
    for (const std::string &warning : actors.warnings)
        reportProblem(path + std::string(": ") + warning);
    for (const std::string &problem : library.unreadableFiles())
        reportProblem(problem);
    const std::vector<std::string> &missing = library.missingNames();
    if (missing.empty())
        return;
    std::string names;
    for (const std::string &name : missing)
        names += (names.empty() ? "" : ", ") + name;
    char count[80];
    std::snprintf(count, sizeof count,
                  ": %u textures not found, shown as a %s: ", unsigned(missing.size()),
                  missingTextureStyleName(library.missingStyle));
    reportProblem(path + std::string(count) + names);
}

void LightingApp::takeLevel(MaterialTable &newMaterials, Array<Polygon *> &newPolygons,
                            Array<TextureID> &newTextures)
{
    releaseLevel();
    materials.moveFrom(newMaterials);
    for (unsigned i = 0; i < newPolygons.getCount(); i++)
        polygons.add(newPolygons[i]);
    newPolygons.reset();
    for (unsigned i = 0; i < newTextures.getCount(); i++)
        levelTextures.add(newTextures[i]);
    newTextures.reset();
}

void LightingApp::fitToBounds(const Vec3 &low, const Vec3 &high)
{
    boundsLow = low;
    boundsHigh = high;
    const Vec3 size = high - low, homeSize = HOME_BOUNDS_HIGH - HOME_BOUNDS_LOW;
    const Vec3 centre = 0.5f * (low + high),
               homeCentre = 0.5f * (HOME_BOUNDS_LOW + HOME_BOUNDS_HIGH);
    for (int k = 0; k < 3; k++) {
        pathScale[k] = size[k] / homeSize[k];
        pathOffset[k] = centre[k] - pathScale[k] * homeCentre[k];
    }
    worldScale = length(size) / length(homeSize);
    lightRadius = LIGHT_RADIUS * worldScale;
    // The view reaches across the level (never less than the bundled 4000).
    projection.setPerspective(HALF_PI, 0.75f, 1.0f, 4000.0f * std::max(1.0f, worldScale));
}

void LightingApp::placeStart(const MapActors &actors)
{
    startAngles = anglesFromMap(0.0f, 0.0f);
    if (actors.hasPlayerStart) {
        startPosition = actors.playerStart;
        startAngles = anglesFromMap(actors.startYaw, actors.startPitch);
        return;
    }
    // No start named: the most open point, looking where the view reaches
    // farthest; the centre only when no point is enclosed.
    Vec3 spot, view;
    if (findStartSpot(polygons, boundsLow, boundsHigh, spot, view)) {
        startPosition = spot;
        // The view looks along (-sin wy, 0, cos wy).
        startAngles.wy = std::atan2(-view.x, view.z);
    } else {
        startPosition = 0.5f * (boundsLow + boundsHigh);
    }
}

void LightingApp::prepareLevel(const MapActors &actors)
{
    mapLights.reset();
    for (unsigned i = 0; i < actors.lights.getCount(); i++)
        mapLights.add(actors.lights[i]);
    levelLightsBuilt = false;

    staticGeometry.build(polygons);
    useStaticGeometry = staticGeometry.built();
    useLayeredShadow = staticGeometry.buildLayeredShadow();
    drawnPolygons.reserve(polygons.getCount());
    bothLights.assign(polygons.getCount(), 0);
    setLightsMode(lightsMode, startPosition);
}

void LightingApp::releaseLevel()
{
    levelLights.release(renderer);
    levelLightsBuilt = false;
    staticGeometry.release();
    useStaticGeometry = false;
    useLayeredShadow = false;
    deletePolygons(polygons);
    materials.clear();
    removeTextures(renderer, levelTextures);
}

bool LightingApp::unload()
{
    releaseLevel();
    return true;
}

void LightingApp::setLightsMode(int mode, const Vec3 &eye)
{
    lightsMode = mode;
    if (!levelLightsOn() || !renderer)
        return;
    if (!levelLightsBuilt) {
        levelLights.build(renderer, mapLights, polygons);
        levelLightsBuilt = true;
    }
    levelLights.planShadows(*renderer, eye, shadowBudget);
    shadowBuildStarted = shadowReportedAt = secondsNow();
    // A reproducible run shows its first frame as every later one.
    if (options.fixedStep > 0)
        levelLights.drawShadowMaps(*renderer, distanceProgram, INFINITY);
}

bool LightingApp::processCommand(const char *line, String &output)
{
    Tokenizer tokenizer;
    tokenizer.setString(line);
    char word[Tokenizer::bufferSize];
    if (!tokenizer.next(word, isIdentifierChar))
        return GLApp::processCommand(line, output);
    if (equalsIgnoringCase(word, "lights")) {
        char name[Tokenizer::bufferSize];
        if (!tokenizer.next(nullptr, isIdentifierChar) || !tokenizer.rest(name)) {
            output.appendFormat("Lights: %s",
                                lightsModeName(lightsMode ? lightsMode : LIGHTS_DEMO));
            return true;
        }
        for (size_t end = std::strlen(name); end > 0 && isspace((unsigned char)name[end - 1]);
             end--)
            name[end - 1] = '\0';
        const int mode = lightsModeOf(name);
        if (mode == 0) {
            output.assign("Lights: the choices are demo, map and map+demo");
            return true;
        }
        setLightsMode(mode, position);
        SettingsStore key;
        if (!key.create() || !key.writeString(LIGHTS_SETTING, lightsModeName(mode)))
            reportProblem("The lights were not saved: " + platform::takeLastError());
        output.appendFormat("Lights: %s", lightsModeName(mode));
        return true;
    }
    if (!equalsIgnoringCase(word, "map"))
        return GLApp::processCommand(line, output);
    char fileName[Tokenizer::bufferSize];
    if (!tokenizer.next(nullptr, isIdentifierChar) || !tokenizer.rest(fileName)) {
        output.assign("No filename specified");
    } else if (!renderer) {
        output.appendFormat("%s: the graphics are not running", fileName);
    } else {
        String error;
        if (loadLevel(fileName, error, levelKindOf(fileName))) {
            output.assign("Map loaded");
            resetCamera();
        } else {
            output.assign(error.data);
        }
    }
    return true;
}

void LightingApp::placeLights(float t)
{
    const Vec3 paths[LIGHT_COUNT] = {
        Vec3(600.0f * std::cos(0.53f * t), 0.0f, 80.0f),
        Vec3(150.0f * std::sin(t) + 330.0f * std::cos(t),
             150.0f * std::sin(0.42f * t) * std::cos(0.63f * t) + 50.0f,
             330.0f * std::cos(t) - 50.0f * std::sin(t)),
    };
    const Vec4 colors[LIGHT_COUNT] = {Vec4(1.0f, 1.0f, 0.0f, 1.0f), Vec4(0.0f, 1.0f, 1.0f, 1.0f)};
    for (int k = 0; k < LIGHT_COUNT; k++) {
        for (int c = 0; c < 3; c++)
            lightPositions[k][c] = pathScale[c] * paths[k][c] + pathOffset[c];
        lightColors[k] = colors[k];
    }
}

bool LightingApp::drawFrame()
{
    if (!renderer)
        return false;

    glDepthFunc(GL_LEQUAL);
    glEnable(GL_DEPTH_TEST);

    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(projection.m);
    modelview.setRotation(-angles.wx, -angles.wy, -angles.wz);
    modelview.translate(-position);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(modelview.m);

    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);

    placeLights(time);
    if (levelLightsOn())
        drawWithLevelLights();
    else
        drawLights();
    if (demoLightsOn())
        drawGlows();
    glDepthMask(GL_TRUE);
    if (levelLightsOn())
        drawShadowProgress();
    return true;
}

void LightingApp::drawGlows()
{
    // Camera-facing quads: the view rotation's first two rows are the
    // camera's right and up axes in scene coordinates.
    const Vec3 right(modelview.m[0], modelview.m[4], modelview.m[8]);
    const Vec3 up(modelview.m[1], modelview.m[5], modelview.m[9]);
    const float glow = GLOW_SIZE * worldScale;
    renderer->setBlending(BLEND_ONE, BLEND_ONE, BLENDEQ_ADD);
    renderer->setTexture(0, lightSprite);
    renderer->apply();
    // Depth writes are still off from the lighting passes: the sprites are
    // tested against the level, and write no depth. One array draw from
    // client memory (no buffer is bound outside the level's passes).
    static const float texCoords[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    float positions[LIGHT_COUNT * 4][3], colours[LIGHT_COUNT * 4][3],
        spriteCoords[LIGHT_COUNT * 4][2];
    for (int k = 0; k < LIGHT_COUNT; k++) {
        const Vec3 &light = lightPositions[k];
        const Vec3 corners[4] = {
            light + glow * (up - right),
            light + glow * (right + up),
            light + glow * (right - up),
            light - glow * (right + up),
        };
        for (int c = 0; c < 4; c++) {
            const int v = k * 4 + c;
            std::copy(&corners[c].x, &corners[c].x + 3, positions[v]);
            std::copy(&lightColors[k].x, &lightColors[k].x + 3, colours[v]);
            std::copy(texCoords[c], texCoords[c] + 2, spriteCoords[v]);
        }
    }
    glVertexPointer(3, GL_FLOAT, 0, positions);
    glColorPointer(3, GL_FLOAT, 0, colours);
    glTexCoordPointer(2, GL_FLOAT, 0, spriteCoords);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glDrawArrays(GL_QUADS, 0, LIGHT_COUNT * 4);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    // A colour array leaves the current colour undefined; the overlays drawn
    // after the frame find the last sprite's, as they always have.
    glColor3fv(&lightColors[LIGHT_COUNT - 1].x);
}

void LightingApp::drawShadowMap(const Vec3 &light, RenderTargetID target)
{
    const Mat4 cubeProjection = beginCubeMap(*renderer, target, 3000.0f * worldScale);
    if (useStaticGeometry) {
        staticGeometry.setLight(light, lightRadius);
        staticGeometry.beginShadow();
    }
    // All six faces in one draw where the driver renders in layers.
    if (useStaticGeometry && useLayeredShadow && staticGeometry.layeredShadow() &&
        renderer->setCubeFace(target, CUBE_FACES_LAYERED)) {
        glClear(GL_DEPTH_BUFFER_BIT);
        Mat4 faceTransforms[6];
        for (int face = 0; face < 6; face++) {
            Mat4 faceView;
            faceView.setCubeFaceView(face);
            faceTransforms[face] = StaticGeometry::faceTransform(cubeProjection, faceView, light);
        }
        staticGeometry.drawShadowLayered(*renderer, faceTransforms);
        staticGeometry.endShadow();
        return;
    }
    const unsigned count = polygons.getCount();
    for (int face = 0; face < 6; face++) {
        renderer->setCubeFace(target, face);
        glClear(GL_DEPTH_BUFFER_BIT);
        Mat4 faceView;
        faceView.setCubeFaceView(face);
        glLoadMatrixf(faceView.m);
        glTranslatef(-light.x, -light.y, -light.z);
        if (useStaticGeometry) {
            staticGeometry.drawShadow(*renderer);
            continue;
        }
        for (unsigned i = 0; i < count; i++)
            mapPolygon(polygons[i]).drawShadow(*renderer, light, lightRadius);
    }
    if (useStaticGeometry)
        staticGeometry.endShadow();
}

void LightingApp::drawLights()
{
    const unsigned count = polygons.getCount();
    for (unsigned i = 0; i < count; i++)
        mapPolygon(polygons[i]).lit = false;

    // Both lights' distance cube maps first, then all the window shows: the
    // driver takes each run of drawing into one surface as one piece of
    // work, so the window's passes become one pass over its tiles instead of
    // one per light between the cube maps. With one cube map (the driver
    // refused the second) each light's is drawn right before its pass.
    const bool grouped = drawDemoShadowMaps();
    drawDepthPass();
    if (useStaticGeometry)
        std::fill(bothLights.begin(), bothLights.end(), 0);
    if (grouped && useStaticGeometry && usePairLighting && pairLightingProgram != -1) {
        const TextureID cubes[LIGHT_COUNT] = {demoShadowCube(0), demoShadowCube(1)};
        drawPairLighting(cubes);
    }
    for (int k = 0; k < LIGHT_COUNT; k++)
        drawDemoLight(k, grouped);
    drawAmbientPass();
}

void LightingApp::drawWithLevelLights()
{
    // Cube maps still to draw take part of the frame, before its passes.
    if (levelLights.pendingCount() > 0)
        levelLights.drawShadowMaps(*renderer, distanceProgram, SHADOW_SECONDS_PER_FRAME);
    const bool demo = demoLightsOn();
    const bool grouped = demo && drawDemoShadowMaps();
    drawDepthPass();

    // Many lights overlap: the ambient term goes under every polygon once,
    // and every light's pass adds to it.
    const unsigned count = polygons.getCount();
    for (unsigned i = 0; i < count; i++)
        mapPolygon(polygons[i]).lit = false;
    drawAmbientPass();
    for (unsigned i = 0; i < count; i++)
        mapPolygon(polygons[i]).lit = true;
    levelLights.draw(*renderer, projection, modelview, position, lightingProgram);
    if (useStaticGeometry)
        std::fill(bothLights.begin(), bothLights.end(), 0);
    for (int k = 0; demo && k < LIGHT_COUNT; k++)
        drawDemoLight(k, grouped);
}

TextureID LightingApp::demoShadowCube(int k) const
{
    // Without any cube map there is nothing to draw distances into: they
    // must not land in the window.
    const bool grouped = shadowMap != -1 && secondShadowMap != -1;
    if (k == 1 && grouped)
        return secondShadowMap;
    return shadowMap != -1 ? shadowMap : TextureID(SHADOW_CUBE_MAP);
}

bool LightingApp::drawDemoShadowMaps()
{
    if (shadowMap == -1 || secondShadowMap == -1)
        return false;
    for (int k = 0; k < LIGHT_COUNT; k++)
        drawShadowMap(lightPositions[k], demoShadowCube(k));
    renderer->changeRenderTarget(-1);
    return true;
}

void LightingApp::drawDepthPass()
{
    // The window's clear opens its run of drawing, which the driver can then
    // fold into its first pass over each tile.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    // Depth first, colour off: the lighting program, the frame's costliest
    // work, then runs once per visible pixel rather than once per fragment
    // drawn. Every polygon is drawn by a later pass (lit or ambient) with the
    // same vertices, so the depth buffer holds what those passes would leave
    // and each of them passes LEQUAL exactly where its result stays seen;
    // they need not write it again.
    renderer->resetState();
    renderer->apply();
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    if (useStaticGeometry) {
        staticGeometry.setView(projection, modelview);
        staticGeometry.drawDepth();
    } else {
        const unsigned count = polygons.getCount();
        for (unsigned i = 0; i < count; i++)
            mapPolygon(polygons[i]).drawDepth();
    }
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_FALSE);
}

void LightingApp::drawDemoLight(int k, bool grouped)
{
    const Vec3 &light = lightPositions[k];
    if (!grouped && shadowMap != -1) {
        // The cube map writes depth; the target keeps the window's mask.
        glDepthMask(GL_TRUE);
        drawShadowMap(light, shadowMap);
        renderer->changeRenderTarget(-1);
        glDepthMask(GL_FALSE);
    }

    // Local parameters go to the bound program: the distance program may
    // still be bound from a cube map, so bind the lighting program first.
    renderer->setShader(lightingProgram);
    renderer->apply();
    if (glProgramLocalParameter4fvARB)
        glProgramLocalParameter4fvARB(GL_FRAGMENT_PROGRAM_ARB, 1, &lightColors[k].x);

    // The polygons an earlier light has lit first (added), then those
    // this light lights first (with the ambient term): one change of
    // blending and of the ambient term per light instead of one at
    // every switch between the two kinds. The term is known only within
    // this pass (a restart makes new programs), so it starts unknown.
    const TextureID cube = demoShadowCube(k);
    float programAmbient = -1.0f;
    if (useStaticGeometry) {
        drawLighting(light, cube, programAmbient);
        return;
    }
    const unsigned count = polygons.getCount();
    for (int first = 0; first < 2; first++) {
        for (unsigned i = 0; i < count; i++) {
            MapPolygon &polygon = mapPolygon(polygons[i]);
            if (polygon.lit != bool(first))
                polygon.drawLighting(*renderer, position, light, lightRadius, cube,
                                     &programAmbient);
        }
    }
}

void LightingApp::drawLighting(const Vec3 &light, TextureID shadowCube, float &programAmbient)
{
    // What the immediate-mode pass draws, in its order, less what cannot
    // show: polygons outside the view, and those an earlier light has lit
    // that lie wholly beyond this light's reach (the program adds exactly
    // nothing there). A polygon no light has lit yet is drawn even beyond
    // reach, as it gets its ambient term from this pass.
    const unsigned count = polygons.getCount();
    drawnPolygons.clear();
    for (int first = 0; first < 2; first++) {
        for (unsigned i = 0; i < count; i++) {
            const MapPolygon &polygon = mapPolygon(polygons[i]);
            if (polygon.lit == bool(first) || bothLights[i] || !polygon.facesLight(light) ||
                !staticGeometry.inView(i))
                continue;
            if (polygon.lit && staticGeometry.beyondLight(i, light, lightRadius))
                continue;
            drawnPolygons.push_back(i);
        }
    }
    staticGeometry.setLighting(polygons, drawnPolygons, position, light, lightRadius);
    staticGeometry.beginLighting();
    // Neighbours in the list under the same state are drawn together.
    const Material *runMaterial = nullptr;
    bool runLit = false, running = false;
    for (unsigned i : drawnPolygons) {
        MapPolygon &polygon = mapPolygon(polygons[i]);
        if (!running || polygon.material != runMaterial || polygon.lit != runLit) {
            staticGeometry.flush();
            polygon.applyLighting(*renderer, shadowCube, &programAmbient);
            runMaterial = polygon.material;
            runLit = polygon.lit;
            running = true;
        }
        staticGeometry.queue(i);
        polygon.lit = true;
    }
    staticGeometry.flush();
    staticGeometry.endLighting();
}

void LightingApp::drawPairLighting(const TextureID *cubes)
{
    // The polygons in view that face both lights and lie within reach of
    // both: one pass of the two-light program each, with the ambient term,
    // in place of a pass per light. The lights' own passes leave them out.
    const unsigned count = polygons.getCount();
    drawnPolygons.clear();
    for (unsigned i = 0; i < count; i++) {
        const MapPolygon &polygon = mapPolygon(polygons[i]);
        bool reached = staticGeometry.inView(i);
        for (int k = 0; reached && k < LIGHT_COUNT; k++)
            reached = polygon.facesLight(lightPositions[k]) &&
                      !staticGeometry.beyondLight(i, lightPositions[k], lightRadius);
        if (reached)
            drawnPolygons.push_back(i);
    }
    if (drawnPolygons.empty())
        return;
    staticGeometry.setPairLighting(polygons, drawnPolygons, position, lightPositions, lightRadius);
    renderer->setShader(pairLightingProgram);
    renderer->apply();
    glProgramLocalParameter4fARB(GL_FRAGMENT_PROGRAM_ARB, 0, AMBIENT_LEVEL, AMBIENT_LEVEL,
                                 AMBIENT_LEVEL, 0.0f);
    for (int k = 0; k < LIGHT_COUNT; k++)
        glProgramLocalParameter4fvARB(GL_FRAGMENT_PROGRAM_ARB, GLuint(1 + k), &lightColors[k].x);
    staticGeometry.beginLighting();
    const Material *runMaterial = nullptr;
    bool running = false;
    for (unsigned i : drawnPolygons) {
        MapPolygon &polygon = mapPolygon(polygons[i]);
        if (!running || polygon.material != runMaterial) {
            staticGeometry.flush();
            const Material *m = polygon.material;
            renderer->setShader(pairLightingProgram);
            renderer->setTexture(0,
                                 m && m->count > MATERIAL_BASE ? m->textures[MATERIAL_BASE] : -1);
            renderer->setTexture(1, m && m->count > MATERIAL_NORMAL ? m->textures[MATERIAL_NORMAL]
                                                                    : -1);
            renderer->setTexture(3, cubes[0]);
            renderer->setTexture(4, cubes[1]);
            renderer->apply();
            runMaterial = m;
            running = true;
        }
        staticGeometry.queue(i);
        polygon.lit = true;
        bothLights[i] = 1;
    }
    staticGeometry.flush();
    staticGeometry.endLighting();
}

void LightingApp::drawAmbient()
{
    staticGeometry.beginAmbient();
    const unsigned count = polygons.getCount();
    TextureID runTexture = -1;
    bool running = false;
    for (unsigned i = 0; i < count; i++) {
        const MapPolygon &polygon = mapPolygon(polygons[i]);
        if (polygon.lit || !staticGeometry.inView(i))
            continue;
        const TextureID texture = polygon.material && polygon.material->count > 0
                                      ? polygon.material->textures[MATERIAL_BASE]
                                      : TextureID(-1);
        if (!running || texture != runTexture) {
            staticGeometry.flush();
            renderer->setTexture(0, texture);
            renderer->apply();
            runTexture = texture;
            running = true;
        }
        staticGeometry.queue(i);
    }
    staticGeometry.flush();
    staticGeometry.endAmbient();
}

void LightingApp::drawAmbientPass()
{
    MapPolygon::beginAmbientPass();
    if (useStaticGeometry) {
        drawAmbient();
        return;
    }
    const unsigned count = polygons.getCount();
    for (unsigned i = 0; i < count; i++)
        mapPolygon(polygons[i]).drawAmbient(*renderer);
}

void LightingApp::drawShadowProgress()
{
    const unsigned total = levelLights.shadowedCount();
    const unsigned pending = levelLights.pendingCount();
    const double now = secondsNow();
    // Standard error hears of a build that keeps the frames waiting long.
    if (pending > 0 && now - shadowReportedAt >= 1.0) {
        std::fprintf(stderr, "lighting-demo: shadows: %u of %u drawn\n", total - pending, total);
        shadowReportedAt = now;
    } else if (pending == 0 && shadowReportedAt > shadowBuildStarted) {
        std::fprintf(stderr, "lighting-demo: shadows: all %u drawn in %.1f s\n", total,
                     now - shadowBuildStarted);
        shadowReportedAt = shadowBuildStarted;
    }
    const bool bar = pending > 0 && total > 0;
    if (!bar && !(showDebugInfo && fontTexture != -1))
        return;

    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 1, 1, 0, -1, 1);
    glDisable(GL_DEPTH_TEST);
    if (bar) {
        // A frame along the foot of the view, filled as the maps are drawn.
        const float done = float(total - pending) / float(total);
        const float left = 0.2f, right = 0.8f, top = 0.9f, bottom = 0.93f;
        renderer->resetState();
        renderer->apply();
        glBegin(GL_QUADS);
        glColor3f(0.15f, 0.15f, 0.15f);
        glVertex2f(left, top);
        glVertex2f(right, top);
        glVertex2f(right, bottom);
        glVertex2f(left, bottom);
        glColor3f(0.9f, 0.9f, 0.9f);
        const float filled = left + (right - left) * done;
        glVertex2f(left, top);
        glVertex2f(filled, top);
        glVertex2f(filled, bottom);
        glVertex2f(left, bottom);
        glEnd();
    }
    if (showDebugInfo && fontTexture != -1) {
        renderer->setTexture(0, fontTexture);
        renderer->setCombine(0, ENV_REPLACE, ENV_REPLACE);
        renderer->setBlending(BLEND_SRC_ALPHA, BLEND_ONE_MINUS_SRC_ALPHA, BLENDEQ_ADD);
        renderer->apply();
        char text[64];
        std::snprintf(text, sizeof text, "Shadows: %u of %u lights", total, levelLights.count());
        drawText(text, 0.02f, 0.54f, 0.025f, 0.04f);
    }
    glEnable(GL_DEPTH_TEST);
    glColor3f(1.0f, 1.0f, 1.0f);
}
