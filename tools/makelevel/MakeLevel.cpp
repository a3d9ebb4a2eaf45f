// makelevel: writes the demo's level, map.t3d, from the brush description
// below. Rooms are boxes seen from inside whose faces may have openings (the
// faces are cut into rectangles around them); blocks are boxes seen from
// outside, placed by their actor's Location; sheets are single quads. All
// sizes are in scene coordinates (y up) and converted to T3D's (z up) here.
//
// Usage: makelevel OUTPUT.t3d
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct V3 {
    double x, y, z;
};
V3 operator+(V3 a, V3 b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
V3 operator-(V3 a, V3 b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
V3 operator*(double s, V3 a)
{
    return {s * a.x, s * a.y, s * a.z};
}
double dot(V3 a, V3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
V3 cross(V3 a, V3 b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double component(V3 v, int axis)
{
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}
void setComponent(V3 &v, int axis, double value)
{
    (axis == 0 ? v.x : axis == 1 ? v.y : v.z) = value;
}

// Scene (x, y, z) is T3D (x, -z, y): the inverse of the reader's conversion.
V3 toFile(V3 p)
{
    return {p.x, -p.z, p.y};
}

struct Box {
    V3 lo, hi;
};

// An opening in one face of a room, in the face's two in-plane axes (the
// lower-numbered axis first: for a wall facing x, (y, z); facing z, (x, y)).
struct Opening {
    int axis, side; // the face: axis 0-2, side 0 (low) or 1 (high)
    double a0, b0, a1, b1;
};

struct Quad {
    V3 corners[4]; // counter-clockwise seen from the side the normal points to
    V3 normal;
    int flags;
    bool hasFlags;
    double panU, panV;
};

struct Brush {
    std::string name;
    std::string group; // non-empty: an editor group, dropped by the reader
    V3 location;       // scene coordinates; the quads are relative to it
    std::vector<Quad> quads;
};

Quad makeQuad(V3 a, V3 b, V3 c, V3 d, V3 wantedNormal, int flags, bool hasFlags)
{
    Quad q{{a, b, c, d}, wantedNormal, flags, hasFlags, 0, 0};
    if (dot(cross(b - a, c - a), wantedNormal) < 0) {
        q.corners[1] = d;
        q.corners[3] = b;
    }
    return q;
}

// The faces of a box, with normals pointing in (a room) or out (a block).
// A face is cut into rectangles around its openings, which are taken as
// disjoint along the face's first axis.
void addBoxFaces(Brush &brush, const Box &box, bool inward, const std::vector<Opening> &openings,
                 const int faceFlags[6])
{
    for (int axis = 0; axis < 3; axis++) {
        for (int side = 0; side < 2; side++) {
            int ua = axis == 0 ? 1 : 0; // first in-plane axis
            int ub = axis == 2 ? 1 : 2; // second in-plane axis
            V3 normal{0, 0, 0};
            setComponent(normal, axis, (side == 0) == inward ? 1.0 : -1.0);
            double level = component(side ? box.hi : box.lo, axis);
            double A0 = component(box.lo, ua), A1 = component(box.hi, ua);
            double B0 = component(box.lo, ub), B1 = component(box.hi, ub);

            std::vector<Box> pieces; // in (a, b) stored in lo.x/lo.y, hi.x/hi.y
            std::vector<Opening> here;
            for (const Opening &o : openings)
                if (o.axis == axis && o.side == side)
                    here.push_back(o);
            double a = A0;
            for (size_t i = 0; i <= here.size(); i++) {
                // Openings sorted along a by the description's order.
                double next = i < here.size() ? here[i].a0 : A1;
                if (next > a)
                    pieces.push_back({{a, B0, 0}, {next, B1, 0}});
                if (i == here.size())
                    break;
                const Opening &o = here[i];
                if (o.b0 > B0)
                    pieces.push_back({{o.a0, B0, 0}, {o.a1, o.b0, 0}});
                if (o.b1 < B1)
                    pieces.push_back({{o.a0, o.b1, 0}, {o.a1, B1, 0}});
                a = o.a1;
            }
            for (const Box &p : pieces) {
                V3 c[4]{}; // the loop sets every component; gcc cannot tell at -O3
                double as[4] = {p.lo.x, p.hi.x, p.hi.x, p.lo.x};
                double bs[4] = {p.lo.y, p.lo.y, p.hi.y, p.hi.y};
                for (int k = 0; k < 4; k++) {
                    setComponent(c[k], axis, level);
                    setComponent(c[k], ua, as[k]);
                    setComponent(c[k], ub, bs[k]);
                }
                int flags = faceFlags[axis * 2 + side];
                brush.quads.push_back(makeQuad(c[0], c[1], c[2], c[3], normal, flags, flags != 0));
            }
        }
    }
}

const int plainFaces[6] = {0, 0, 0, 0, 0, 0};
// Floors carry 0x400000 and ceilings 0x4000000, walls bits 9 to 11 (all taken).
const int roomFaces[6] = {0xE00, 0xE00, 0x400000, 0x4000000, 0, 0};
const int blockFaces[6] = {4, 4, 0, 4, 4, 4};

Brush room(const std::string &name, Box box, std::vector<Opening> openings)
{
    Brush b{name, "", {0, 0, 0}, {}};
    addBoxFaces(b, box, true, openings, roomFaces);
    return b;
}

// A solid box; its quads are written relative to its centre, the Location.
Brush block(const std::string &name, Box box, const int faces[6] = blockFaces, double panU = 0,
            double panV = 0)
{
    V3 centre = 0.5 * (box.lo + box.hi);
    Box local{box.lo - centre, box.hi - centre};
    Brush b{name, "", centre, {}};
    addBoxFaces(b, local, false, {}, faces);
    for (Quad &q : b.quads) {
        q.panU = panU;
        q.panV = panV;
    }
    return b;
}

// A single quad at x = const facing -x (towards the camera's side).
Brush sheet(const std::string &name, double x, double y0, double z0, double y1, double z1,
            int flags)
{
    Brush b{name, "", {0, 0, 0}, {}};
    b.quads.push_back(
        makeQuad({x, y0, z0}, {x, y0, z1}, {x, y1, z1}, {x, y1, z0}, {-1, 0, 0}, flags, true));
    return b;
}

// The level. Light 0 runs along x from -600 to 600 at height 0, 80 off the x
// axis; light 1 circles the origin on an ellipse of radii 140 to 472 between
// heights -100 and 200. Nothing stands in either path. The camera starts at
// (-800, -40, 0) looking along +x, down the hall towards the stairs.
std::vector<Brush> describeLevel()
{
    std::vector<Brush> level;
    // The hall, with a doorway at the top of the stairs in its east wall.
    level.push_back(
        room("Hall", {{-1000, -150, -520}, {1000, 350, 520}}, {{0, 1, -60, -120, 140, 120}}));
    // A corridor, open at both ends, to a second room one step lower.
    level.push_back(room("Corridor", {{1000, -60, -120}, {1500, 140, 120}},
                         {{0, 0, -60, -120, 140, 120}, {0, 1, -60, -120, 140, 120}}));
    level.push_back(
        room("Gallery", {{1500, -150, -450}, {2100, 300, 450}}, {{0, 0, -60, -120, 140, 120}}));

    // Stairs up to the doorway.
    level.push_back(block("Step1", {{760, -150, -300}, {1000, -120, 300}}));
    level.push_back(block("Step2", {{840, -120, -300}, {1000, -90, 300}}));
    level.push_back(block("Step3", {{920, -90, -300}, {1000, -60, 300}}));
    // A landing and a step down into the gallery.
    level.push_back(block("Landing", {{1500, -150, -120}, {1600, -60, 120}}));
    level.push_back(block("Landing2", {{1600, -150, -120}, {1680, -105, 120}}));

    // The centre: a stepped plinth with a column that light 0 passes close by.
    level.push_back(block("Plinth1", {{-100, -150, -100}, {100, -125, 100}}));
    level.push_back(block("Plinth2", {{-65, -125, -65}, {65, -100, 65}}));
    level.push_back(block("Column", {{-22, -100, -22}, {22, 80, 22}}, blockFaces, 64, 32));

    // Four pillars on the diagonals, clear of light 1's ellipse on both sides.
    for (int i = 0; i < 4; i++) {
        double x = i & 1 ? 220 : -220, z = i & 2 ? 220 : -220;
        level.push_back(block("Pillar" + std::to_string(i),
                              {{x - 30, -150, z - 30}, {x + 30, 350, z + 30}}, blockFaces, 32, 0));
    }
    // Colonnades along both long walls, joined by beams: arches whose shadows
    // sweep the walls and the floor as the lights move.
    const double columns[] = {-700, -420, -140, 140, 420, 700};
    for (int side = 0; side < 2; side++) {
        double z = side ? 430 : -430;
        for (int i = 0; i < 6; i++) {
            double x = columns[i];
            level.push_back(block("Colonnade" + std::to_string(side * 6 + i),
                                  {{x - 28, -150, z - 28}, {x + 28, 350, z + 28}}));
            if (i < 5)
                level.push_back(block("Beam" + std::to_string(side * 5 + i),
                                      {{x + 28, 250, z - 20}, {columns[i + 1] - 28, 290, z + 20}},
                                      plainFaces));
        }
    }
    // Crates in the gallery.
    level.push_back(block("Crate0", {{1800, -150, -300}, {1900, -50, -200}}));
    level.push_back(block("Crate1", {{1850, -50, -280}, {1910, 10, -220}}));
    level.push_back(block("Crate2", {{1950, -150, 150}, {2050, -30, 280}}));

    // Polygons the demo's flag filter rejects; each would block the view if
    // it were taken: an invisible portal in the doorway (bit 0), a sheet in
    // the corridor (bit 8), and one just in front of the camera (sign bit).
    level.push_back(sheet("Portal", 990, -60, -120, 140, 120, 0x1));
    level.push_back(sheet("Curtain", 1250, -60, -120, 140, 120, 0x100));
    level.push_back(sheet("Veil", -700, -150, -300, 200, 300, -0x7FFFFFFF - 1));
    // An editor group: a box right in front of the camera that the reader
    // must drop.
    Brush helper = block("EditorBox", {{-650, -150, -100}, {-550, 100, 100}});
    helper.group = "Editor";
    level.push_back(helper);
    return level;
}

void writeNumber(FILE *out, double value)
{
    if (std::fabs(value) < 5e-7)
        value = 0;
    std::fprintf(out, "%c%012.6f", value < 0 ? '-' : '+', std::fabs(value));
}

void writeVector(FILE *out, const char *keyword, V3 v)
{
    std::fprintf(out, "                %-8s ", keyword);
    writeNumber(out, v.x);
    std::fputc(',', out);
    writeNumber(out, v.y);
    std::fputc(',', out);
    writeNumber(out, v.z);
    std::fputc('\n', out);
}

// The texture frame of a face: one texel per unit, world-aligned so that the
// pieces of a wall continue each other; u x v = normal, v running down walls.
void textureAxes(V3 normal, V3 &u, V3 &v)
{
    if (std::fabs(normal.y) > 0.5)
        u = {1, 0, 0};
    else
        u = cross(normal, {0, 1, 0});
    v = cross(normal, u);
}

bool writeLevel(const char *path, const std::vector<Brush> &level)
{
    FILE *out = std::fopen(path, "wb");
    if (!out) {
        std::fprintf(stderr, "makelevel: cannot create %s\n", path);
        return false;
    }
    std::fprintf(out, "Begin Map\n");
    std::fprintf(out, "Begin Actor Class=LevelInfo Name=LevelInfo0\n"
                      "    Title=\"Veltra lighting hall\"\n"
                      "End Actor\n");
    std::fprintf(out, "Begin Actor Class=PlayerStart Name=PlayerStart0\n"
                      "    Location=(X=-800.000000,Y=0.000000,Z=-40.000000)\n"
                      "    Rotation=(Yaw=0)\n"
                      "End Actor\n");
    int number = 0;
    for (const Brush &brush : level) {
        V3 at = toFile(brush.location);
        std::fprintf(out, "Begin Actor Class=Brush Name=%s\n", brush.name.c_str());
        std::fprintf(out, "    CsgOper=CSG_%s\n",
                     brush.location.x == 0 && brush.location.y == 0 && brush.location.z == 0
                         ? "Subtract"
                         : "Add");
        if (!brush.group.empty())
            std::fprintf(out, "    Group=\"%s\"\n", brush.group.c_str());
        std::fprintf(out, "    Location=(X=%.6f,Y=%.6f,Z=%.6f)\n", at.x, at.y, at.z);
        std::fprintf(out, "    Begin Brush Name=Model%d\n        Begin PolyList\n", number++);
        for (const Quad &q : brush.quads) {
            std::fprintf(out, "            Begin Polygon Texture=Demwall");
            if (q.hasFlags)
                std::fprintf(out, " Flags=%d", q.flags);
            std::fprintf(out, "\n");
            V3 u, v;
            textureAxes(q.normal, u, v);
            // Origins are world positions: the reader does not move them by
            // the actor's Location.
            writeVector(out, "Origin", toFile({0, 0, 0}));
            writeVector(out, "Normal", toFile(q.normal));
            writeVector(out, "TextureU", toFile(u));
            writeVector(out, "TextureV", toFile(v));
            if (q.panU != 0 || q.panV != 0)
                std::fprintf(out, "                Pan      U=%d V=%d\n", int(q.panU), int(q.panV));
            // The reader reverses the order: write the corners backwards.
            for (int k = 3; k >= 0; k--)
                writeVector(out, "Vertex", toFile(q.corners[k]));
            std::fprintf(out, "            End Polygon\n");
        }
        std::fprintf(out, "        End PolyList\n    End Brush\nEnd Actor\n");
    }
    std::fprintf(out, "End Map\n");
    bool ok = std::fflush(out) == 0 && !std::ferror(out);
    ok = std::fclose(out) == 0 && ok;
    if (!ok) {
        std::fprintf(stderr, "makelevel: could not write %s\n", path);
        std::remove(path);
    }
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    const char *usage = "Usage: makelevel OUTPUT.t3d\n";
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::printf("%s\nWrites the lighting demo's level, a T3D map of the hall, its pillars,\n"
                    "colonnades and stairs and the rooms beyond, to OUTPUT.t3d.\n",
                    usage);
        return 0;
    }
    if (argc != 2 || argv[1][0] == '-') {
        std::fputs(usage, stderr);
        return 2;
    }
    return writeLevel(argv[1], describeLevel()) ? 0 : 1;
}
