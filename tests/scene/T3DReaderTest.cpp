// T3DReader: numbers, block structure, texture frame, materials and flags on
// small texts; hostile input; and every real map of the corpus, whose polygon
// count is checked against an independent line-by-line count.
#include "scene/LightingApp.h"
#include "scene/T3DReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Lets every Flags value through, so that a test of syntax or texture values doesn't also depend
// on the demo's rejection rules. It is the default filter of both readText helpers; tests about
// flags pass acceptDemo instead.
bool acceptAll(int)
{
    return true;
}
// The demo's own filter: bit 0, bit 8 and the sign bit reject a polygon.
const PolygonFlagFilter acceptDemo = LightingApp::acceptPolygonFlags;

// Owns the polygons a read produced, so a test that leaves early through a failed ASSERT still
// frees them. A reference from operator[] holds only as long as this object does; the index is not
// checked, so tests assert size() first.
struct Loaded {
    std::vector<std::unique_ptr<Polygon>> polygons;
    size_t size() const { return polygons.size(); }
    Polygon &operator[](size_t i) { return *polygons[i]; }
};

// A table with "Demwall" (256 x 256) first and "Other" (64 x 32, flags 0x80).
class Materials {
public:
    // Each assignment inside an add() call also keeps the pointer in a member, so that tests can
    // compare materials by identity. The order matters: an unknown or absent texture name falls
    // back to the first entry, which has to be Demwall. Other differs in both dimensions and in
    // its flags, so a wrong lookup shows in the scales too.
    Materials()
    {
        table.add("Demwall", 256, 256, demwall = new Material(), 0);
        table.add("Other", 64, 32, other = new Material(), 0x80);
    }
    MaterialTable table;
    Material *demwall;
    Material *other;
};

// Runs the reader with the default polygon type (null factory) and moves the raw pointers of the
// list into the returned Loaded, which then owns them.
Loaded readText(const std::string &text, const MaterialTable &materials,
                PolygonFlagFilter filter = acceptAll, Vec3 translation = Vec3(0, 0, 0))
{
    T3DReader reader;
    reader.setString(text.c_str());
    Array<Polygon *> list;
    // Success is expected of every text that comes through here, the cut and random ones of the
    // hostile test included: malformed input yields fewer polygons, not a false result.
    EXPECT_TRUE(reader.readText(list, materials, nullptr, filter, translation));
    Loaded loaded;
    for (unsigned i = 0; i < list.getCount(); i++)
        loaded.polygons.emplace_back(list[i]);
    return loaded;
}

// The table lives only for this call. Tests that look at a polygon's material pass their own table
// to the other overload, so that it is still there to compare with.
Loaded readText(const std::string &text, PolygonFlagFilter filter = acceptAll)
{
    Materials materials;
    return readText(text, materials.table, filter);
}

// A polygon block with three vertices; extra lines go before them.
std::string poly(const std::string &extra = "")
{
    // The extra text must end in its own newline, or its last line would run into the first
    // Vertex. Three vertices are the fewest the reader emits, so each call stands for one polygon
    // unless flags or a Group line drop it.
    return "Begin Polygon\n" + extra +
           "Vertex +0,+0,+0\nVertex +100,+0,+0\nVertex +100,+100,+0\nEnd Polygon\n";
}

// EXPECT_FLOAT_EQ takes -0 and 0 as equal, which is needed here: a file y of 0 becomes scene -y
// and may come out as -0.
void expectVec(const Vec3 &actual, float x, float y, float z)
{
    EXPECT_FLOAT_EQ(actual.x, x);
    EXPECT_FLOAT_EQ(actual.y, y);
    EXPECT_FLOAT_EQ(actual.z, z);
}

} // namespace

// The vertex under test is written first in its block; the other two only bring the count to
// three. For "+1.009,+2.011,+3.0099", x is 0.009 from 1 and snaps, y is 0.011 from 2 and stays, z
// is 0.0099 from 3 and snaps, which gives (1, 3, -2.011) in the scene.
TEST(T3DNumbers, VectorComponentsAreSignedSnappedAndConverted)
{
    struct Case {
        const char *vertex;
        float x, y, z; // scene coordinates: file (x, y, z) -> (x, z, -y)
    } cases[] = {
        {"+127.995,-64.000000,+0.5", 128, 0.5f, 64},
        {"-127.995,+00064.5,-00000.25", -128, -0.25f, -64.5f},
        {"+1.009,+2.011,+3.0099", 1, 3, -2.011f}, // snapped only within 0.01
        {"-0.004,+0.004,+0", 0, 0, 0},            // both sides of zero snap to 0
        {"*5,=5,+5", -5, 5, 5},                   // any sign token but '+' is minus
        {"+1.2.3,+abc,+7", 1.2f, 7, 0},           // atof of odd numbers
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.vertex);
        Loaded loaded = readText(std::string("Begin Polygon\nVertex ") + c.vertex +
                                 "\nVertex +9,+9,+9\nVertex +8,+8,+8\nEnd Polygon\n");
        ASSERT_EQ(loaded.size(), 1u);
        expectVec(loaded[0].vertices[2], c.x, c.y, c.z); // the order is reversed
    }
}

// The tolerance is a distance to the nearest integer on either side: 127.995 is 0.005 away and
// snaps, 127.985 is 0.015 away and comes back unchanged, and -3.004 snaps to -3 in the same way
// below zero.
TEST(T3DNumbers, SnapToInteger)
{
    EXPECT_FLOAT_EQ(snapToInteger(127.995f, 0.01f), 128.0f);
    EXPECT_FLOAT_EQ(snapToInteger(127.985f, 0.01f), 127.985f);
    EXPECT_FLOAT_EQ(snapToInteger(-3.004f, 0.01f), -3.0f);
    EXPECT_FLOAT_EQ(snapToInteger(0.5f, 0.01f), 0.5f);
}

// Each case gives a whole text and the number of polygons that survive. Whether a polygon is kept
// is settled at its End, by the Group state at that moment: a Group line drops the polygons closed
// after it, not those already closed, and the next Begin Actor lifts it.
TEST(T3DStructure, WhichPolygonsAreTaken)
{
    struct Case {
        const char *name;
        std::string text;
        size_t polygons;
    } cases[] = {
        {"a polygon before any actor is taken", poly(), 1},
        {"an actor's polygons",
         "Begin Map\nBegin Actor Class=Brush\nBegin Brush\nBegin PolyList\n" + poly() + poly() +
             "End PolyList\nEnd Brush\nEnd Actor\nEnd Map\n",
         2},
        {"Group in the actor's own block drops its polygons",
         "Begin Actor\nGroup=\"Cube\"\nBegin Brush\n" + poly() + "End Brush\nEnd Actor\n", 0},
        {"Group only drops polygons that end after it",
         "Begin Actor\nBegin Brush\n" + poly() + "End Brush\nGroup=Cube\nBegin Brush\n" + poly() +
             "End Brush\nEnd Actor\n",
         1},
        {"Group in a nested block has no effect",
         "Begin Actor\nBegin Brush\nGroup=Cube\n" + poly() + "End Brush\nEnd Actor\n", 1},
        {"Group stays in force after its actor until the next actor",
         "Begin Actor\nGroup=A\nEnd Actor\n" + poly() + "Begin Actor\n" + poly() + "End Actor\n",
         1},
        {"words that merely contain Group do nothing",
         "Begin Actor\nVisibleGroups=\"x\"\nbHiddenEdGroup=True\n" + poly() + "End Actor\n", 1},
        {"a rejected polygon contributes nothing", poly("Flags=1\n") + poly("Flags=2\n"), 1},
        {"fewer than three vertices are not emitted",
         "Begin Polygon\nVertex +0,+0,+0\nVertex +1,+0,+0\nEnd Polygon\nBegin Polygon\nEnd "
         "Polygon\n",
         0},
        {"an End without a Begin is ignored",
         "End Polygon\nEnd Actor\n" + poly() + "End Map\nEnd\n", 1},
        {"an unclosed polygon at the end of the text is dropped",
         poly() + "Begin Polygon\nVertex +0,+0,+0\nVertex +1,+0,+0\nVertex +1,+1,+0\n", 1},
        {"keywords are case-insensitive",
         "begin ACTOR\nBEGIN polygon\nvertex +0,+0,+0\nVERTEX +1,+0,+0\nVeRtEx +1,+1,+0\nend "
         "POLYGON\nEnd Actor\n",
         1},
        {"an empty text", "", 0},
    };
    // The demo's filter is needed for the case of the rejected polygon: Flags=1 sets bit 0, while
    // Flags=2 passes. With acceptAll that text would give two polygons.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readText(c.text, acceptDemo).size(), c.polygons);
    }
}

// The location is added as each vertex is read, so the first polygon, which stands before the
// Location line of its own actor, stays where the file puts it.
TEST(T3DStructure, LocationMovesTheVerticesThatFollowIt)
{
    Loaded loaded = readText("Begin Actor\n" + poly() +
                             "Location=(X=10.5,Y=-20,Z=30)\nBegin Brush\nBegin PolyList\n" +
                             poly() + "End PolyList\nEnd Brush\nEnd Actor\n" + poly() +
                             "Begin Actor\nLocation=(W=5,Y=7)\n" + poly() + "End Actor\n");
    ASSERT_EQ(loaded.size(), 4u);
    // After the reversal, vertices[2] is the block's first Vertex, +0,+0,+0, so what is compared
    // here and below is the location itself in scene coordinates.
    expectVec(loaded[0].vertices[2], 0, 0, 0);
    // Nested blocks keep the location; file (10.5, -20, 30) is scene (10.5, 30, 20).
    expectVec(loaded[1].vertices[2], 10.5f, 30, 20);
    // It stays after the actor's block ends...
    expectVec(loaded[2].vertices[2], 10.5f, 30, 20);
    // ...until the next actor; an unknown key (W) is skipped.
    expectVec(loaded[3].vertices[2], 0, 0, -7);
}

// With four vertices, index i holds the file's vertex 3 - i. P3, for instance, is (2, 1, 0) in the
// file and (2, 0, -1) in the scene. Reversing the order also turns the plane round, so a change to
// either one has to be matched in the other.
TEST(T3DPolygon, VerticesAreReversedAndThePlaneFacesTheirWinding)
{
    Loaded loaded = readText("Begin Polygon\nVertex +1,+0,+0\nVertex +2,+0,+0\nVertex "
                             "+2,+1,+0\nVertex +1,+1,+0\nEnd Polygon\n");
    ASSERT_EQ(loaded.size(), 1u);
    Polygon &p = loaded[0];
    ASSERT_EQ(p.count, 4);
    expectVec(p.vertices[0], 1, 0, -1); // P4
    expectVec(p.vertices[1], 2, 0, -1); // P3
    expectVec(p.vertices[2], 2, 0, 0);  // P2
    expectVec(p.vertices[3], 1, 0, 0);  // P1
    // The file polygon P1..P4 winds counter-clockwise seen from +z (file),
    // so after the reversal the plane faces scene -y.
    expectVec(p.plane.normal, 0, -1, 0);
    // The distance is signed and grows along the normal. The plane is y = 0 with normal (0, -1,
    // 0), so the point at y = -3 lies 3 in front of it; its x and z have no influence.
    EXPECT_NEAR(p.plane.distance(Vec3(5, -3, 9)), 3.0f, 1e-6f);
}

// Checks how one texture frame is split up: unit axes, a scale for each axis that holds the
// vector's length over the material's size, and an origin with the pan already worked in. The
// translation is added after the change of axes, so scene z is -200 + 3000 = 2800.
TEST(T3DPolygon, TextureFrameFromPanVectorsAndMaterialSize)
{
    Materials materials;
    Loaded loaded =
        readText("Begin Polygon Texture=Demwall\nOrigin +100,+200,+300\nTextureU +2,+0,+0\n"
                 "TextureV +0,+0,-4\nPan U=16 V=-8\nVertex +0,+0,+0\nVertex +1,+0,+0\nVertex "
                 "+1,+1,+0\nEnd Polygon\n",
                 materials.table, acceptAll, Vec3(1000, 2000, 3000));
    ASSERT_EQ(loaded.size(), 1u);
    Polygon &p = loaded[0];
    // Pan in file coordinates: x - (16 / 2^2) * 2 = 92, z - (-8 / 4^2) * -4 = 298.
    // File (92, 200, 298) -> scene (92, 298, -200), plus the translation.
    expectVec(p.origin, 1092, 2298, 2800);
    // TextureU (2, 0, 0) keeps only its direction here; its length 2 goes into uScale as 2 / 256.
    // TextureV (0, 0, -4) becomes scene (0, -4, 0), hence the axis (0, -1, 0) and the scale 4 /
    // 256.
    expectVec(p.uAxis, 1, 0, 0);
    expectVec(p.vAxis, 0, -1, 0);
    EXPECT_FLOAT_EQ(p.uScale, 2.0f / 256);
    EXPECT_FLOAT_EQ(p.vScale, 4.0f / 256);
    expectVec(p.vertices[0], 1001, 2000, 2999); // the translation moves the vertices too
    EXPECT_EQ(p.material, materials.demwall);
    // From the origin, where the coordinate is 0, 128 units along u times 2 / 256 make exactly one
    // repeat of the texture.
    EXPECT_FLOAT_EQ(p.textureS(p.origin + Vec3(128, 0, 0)), 1.0f);
}

// Three polygons in a row show which values belong to the reader and which to a single polygon.
// Only the middle one supplies anything, so the first shows the starting values and the last shows
// what is carried over.
TEST(T3DPolygon, TextureValuesCarryOverAndStartAtZeroAndTheFirstMaterial)
{
    Materials materials;
    Loaded loaded = readText(poly() +
                                 poly("Texture=OTHER\nOrigin +1,+2,+3\nTextureU +64,+0,+0\n"
                                      "TextureV +0,+32,+0\nPan U=64 V=0\n") +
                                 poly(),
                             materials.table);
    ASSERT_EQ(loaded.size(), 3u);
    // Nothing supplied yet: zero vectors, the first table entry.
    EXPECT_EQ(loaded[0].material, materials.demwall);
    // A texture vector that was never given has length 0, and normalising it plainly would divide
    // by zero. The reader has to leave axis and scale at 0 in that case.
    expectVec(loaded[0].origin, 0, 0, 0);
    EXPECT_FLOAT_EQ(loaded[0].uScale, 0.0f);
    EXPECT_FLOAT_EQ(loaded[0].uAxis.x, 0.0f); // finite, not NaN
    // A name in another letter case is found, with its size and flags.
    EXPECT_EQ(loaded[1].material, materials.other);
    // The block has no Flags line, so these bits come from the material's own table entry.
    EXPECT_EQ(loaded[1].flags, 0x80u);
    EXPECT_FLOAT_EQ(loaded[1].uScale, 1.0f);
    expectVec(loaded[1].origin, 0, 3, -2); // x panned by 64 / 64^2 * 64 = 1
    // The third polygon keeps vectors, origin and material, in file coordinates
    // (not converted twice); its pan and material flags start again at 0.
    EXPECT_EQ(loaded[2].material, materials.other);
    EXPECT_EQ(loaded[2].flags, 0u);
    // Here the pan is back at 0, so x is the file's 1 again and not the panned 0 of the polygon
    // before. Had the stored origin been converted a second time, (1, 3, -2) would have become (1,
    // -2, -3).
    expectVec(loaded[2].origin, 1, 3, -2);
    expectVec(loaded[2].vAxis, 0, 0, -1);
    EXPECT_FLOAT_EQ(loaded[2].vScale, 1.0f);
}

// The first polygon makes Other the current material on purpose. The second must then get the
// first table entry, which tells a real fallback from simply keeping the previous polygon's
// material.
TEST(T3DPolygon, UnknownTextureUsesTheFirstEntry)
{
    Materials materials;
    Loaded loaded =
        readText(poly("Texture=Other\n") + poly("Texture=Pkg.Group.Missing-2\n"), materials.table);
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[0].material, materials.other);
    EXPECT_EQ(loaded[1].material, materials.demwall);
}

// The filter sees the file's number, while the polygon keeps a remapped set of bits: 4 stays 4,
// 4194304 (bit 22) becomes 2 and 67108864 (bit 26) becomes 16. They combine, so 67108868 =
// 67108864 + 4 gives 16 + 4 = 20.
TEST(T3DPolygon, FlagBitsAndFilter)
{
    struct Case {
        const char *flags;
        bool taken; // by the demo's filter
        uint32_t bits;
    } cases[] = {
        {"0", true, 0},           {"4", true, 4},  {"4194304", true, 2}, {"67108864", true, 16},
        {"3584", true, 0}, // bits 9 to 11 only
        {"67108868", true, 20},   {"1", false, 0}, {"256", false, 0},    {"-1073741824", false, 0},
        {"3221225472", false, 0}, // wraps to the sign bit, as atoi does
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.flags);
        std::string text = poly(std::string("Flags=") + c.flags + "\n");
        Loaded demo = readText(text, acceptDemo);
        // Must stop the test on failure, as demo[0] is read next and a rejected polygon leaves
        // nothing there.
        ASSERT_EQ(demo.size(), c.taken ? 1u : 0u);
        if (c.taken) {
            EXPECT_EQ(demo[0].flags, c.bits);
        }
    }
    // Bit 8 has a polygon bit of its own, 1, but the demo's filter rejects such a polygon, so the
    // mapping can only be seen through acceptAll.
    Loaded all = readText(poly("Flags=256\n"));
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].flags, 1u);
}

TEST(T3DPolygon, KeywordsBeforeRejectedFlagsStillCount)
{
    Materials materials;
    // TextureU comes before Flags=1, so it was read with flags 0 and carries over;
    // the Origin after it is ignored.
    Loaded loaded = readText(poly("TextureU +0,+8,+0\nFlags=1\nOrigin +5,+5,+5\n") + poly(),
                             materials.table, acceptDemo);
    // Only the second, plain polygon is left, and it shows what the rejected one passed on. (0, 8,
    // 0) in the file is direction (0, 0, -1) in the scene; an Origin that still counted would
    // appear as (5, 5, -5).
    ASSERT_EQ(loaded.size(), 1u);
    expectVec(loaded[0].uAxis, 0, 0, -1);
    expectVec(loaded[0].origin, 0, 0, 0);
}

// The reader returns true for a file it can't open, so a caller can't tell a missing map from an
// empty one by the result. It has to look at whether the list grew.
TEST(T3DReaderFile, MissingFileLeavesThePolygonsAndReturnsTrue)
{
    Materials materials;
    Array<Polygon *> list;
    // This polygon lives on the stack, so the list only borrows it. The reader adds to a list and
    // must neither clear nor delete the entries it finds there.
    Polygon kept(3);
    list.add(&kept);
    T3DReader reader;
    EXPECT_TRUE(reader.read("/nonexistent/map.t3d", list, materials.table, nullptr, acceptAll,
                            Vec3(0, 0, 0)));
    ASSERT_EQ(list.getCount(), 1u);
    EXPECT_EQ(list[0], &kept);
}

TEST(T3DReaderFile, FactoryMakesThePolygons)
{
    // Being static, the counter can be used by the lambda without a capture. It outlives the test
    // body, hence the reset below, which keeps the count right when the test is repeated in one
    // process.
    static int made;
    made = 0;
    // Adds nothing but a type of its own, by which dynamic_cast below tells the factory's polygons
    // from ones the reader made itself.
    struct Counted : Polygon {
        using Polygon::Polygon;
    };
    PolygonFactory factory = [](int n) -> Polygon * {
        made++;
        return new Counted(n);
    };
    Materials materials;
    T3DReader reader;
    reader.setString((poly() + poly()).c_str());
    Array<Polygon *> list;
    reader.readText(list, materials.table, factory, acceptAll, Vec3(0, 0, 0));
    ASSERT_EQ(list.getCount(), 2u);
    EXPECT_EQ(made, 2);
    for (unsigned i = 0; i < list.getCount(); i++) {
        EXPECT_NE(dynamic_cast<Counted *>(list[i]), nullptr);
        // No Loaded takes this list over, so the test has to delete the polygons itself.
        delete list[i];
    }
}

// Cut, repeated and random texts must end cleanly; nothing else is checked.
TEST(T3DHostile, TruncatedDeepAndRandomTextsDoNotCrash)
{
    // A small valid map using most of the keywords. It is cut at every length below, from the
    // empty text to the whole one, so the text ends once inside each token, number and open block.
    std::string good = "Begin Map\nBegin Actor\nLocation=(X=1,Y=2,Z=3)\nBegin Brush\n" +
                       poly("Texture=Demwall\nPan U=1 V=2\nFlags=4\nTextureU +1,+0,+0\n") +
                       "End Brush\nEnd Actor\nEnd Map\n";
    for (size_t cut = 0; cut <= good.size(); cut++)
        readText(good.substr(0, cut));

    // A hundred thousand nested blocks, none of them closed: nesting must not cost call stack for
    // each level. The polygon at the bottom is complete and still counts, although its actors
    // never end.
    std::string deep;
    for (int i = 0; i < 100000; i++)
        deep += "Begin Actor ";
    deep += poly();
    EXPECT_EQ(readText(deep).size(), 1u);

    // Far more digits than a float or an integer can hold, used for coordinates and for Flags,
    // together with an exponent without digits and a texture name of 5000 letters. Only the upper
    // bound of two polygons, one per block, is asked for.
    std::string longToken(100000, '9');
    Loaded huge = readText("Begin Polygon\nVertex +" + longToken + ",+" + longToken + ",+1e" +
                           "\nVertex +0,+0,+0\nVertex +1,+0,+0\nFlags=" + longToken +
                           "\nEnd Polygon\n" + poly("Texture=" + std::string(5000, 'x') + "\n"));
    EXPECT_LE(huge.size(), 2u);

    // The fixed seed gives the same sequence of numbers on every run, so a text that fails can be
    // produced again.
    std::mt19937 random(12345);
    // Mostly letters of the keywords plus the separators and digits, so that random texts look
    // more like tokens than arbitrary bytes would. The index below leaves out the array's last
    // element, the terminating zero.
    const char alphabet[] = "BeginEndPolygonActorVertexGroupLocationFlagsPan=(),.-+0123456789 \n";
    for (int round = 0; round < 300; round++) {
        std::string text;
        for (int i = 0; i < 400; i++)
            text += alphabet[random() % (sizeof alphabet - 1)];
        readText(text);
        // Shuffling the doubled map keeps its exact stock of characters but destroys the order;
        // the cut that follows may leave any length from nothing to one character short of the
        // whole.
        std::string shuffled = good + good;
        std::shuffle(shuffled.begin(), shuffled.end(), random);
        readText(shuffled.substr(0, random() % shuffled.size()));
    }

    // An empty material table: no material, but finite texture axes.
    MaterialTable empty;
    // Without an entry there is no size to divide by, so the scale is the bare length of TextureU,
    // 4.
    Loaded bare = readText(poly("TextureU +4,+0,+0\n"), empty);
    ASSERT_EQ(bare.size(), 1u);
    EXPECT_EQ(bare[0].material, nullptr);
    EXPECT_FLOAT_EQ(bare[0].uScale, 4.0f);
}

// --- The real maps -----------------------------------------------------------

namespace {

// Counts the polygon blocks the demo takes, line by line and independently of
// the tokenizer: a block is taken when it has at least three Vertex lines, its
// Flags value passes the demo's filter, and no Group line stood in the actor's
// own block before it (the effect lasts until the next actor).
size_t countAcceptedPolygons(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::string line;
    std::vector<std::string> blocks;
    // Starts as true because polygons before the first actor are taken as well.
    bool take = true;
    long long flags = 0;
    int vertices = 0;
    size_t accepted = 0;
    // Reads letters and underscores from a position and stops at anything else, so "Group=Cube"
    // gives "Group", while "bHiddenEdGroup=True" gives the whole longer word and can't be mistaken
    // for it. The cast is needed because isalpha is undefined for negative char values.
    auto word = [](const std::string &s, size_t from) {
        size_t end = from;
        while (end < s.size() && (isalpha((unsigned char)s[end]) || s[end] == '_'))
            end++;
        return s.substr(from, end - from);
    };
    auto lower = [](std::string s) {
        for (char &c : s)
            c = char(tolower((unsigned char)c));
        return s;
    };
    while (std::getline(in, line)) {
        size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos)
            continue;
        std::string first = lower(word(line, start));
        if (first == "begin") {
            // The offset of 5 steps over the letters of "begin" to reach the block's name.
            std::string name = lower(word(line, line.find_first_not_of(" \t", start + 5)));
            blocks.push_back(name);
            if (name == "actor")
                take = true;
            // Flags and vertex count belong to one block. Without this reset a polygon lacking a
            // Flags line would be judged by the one before it.
            if (name == "polygon") {
                flags = 0;
                vertices = 0;
            }
        } else if (first == "end") {
            if (blocks.empty())
                continue;
            // The decision falls at the End line, when all of the block has been seen. A negative
            // value has the sign bit set, and 0x101 is bits 0 and 8: 256 & 0x101 is 256, so it is
            // rejected, while 4 & 0x101 is 0, so it passes.
            if (blocks.back() == "polygon" && take && vertices >= 3 && flags >= 0 &&
                (flags & 0x101) == 0)
                accepted++;
            // Closes the innermost block whatever name stands after End.
            blocks.pop_back();
        } else if (!blocks.empty() && blocks.back() == "actor" && first == "group") {
            take = false;
        } else if (!blocks.empty() && blocks.back() == "polygon" && first == "vertex") {
            vertices++;
        }
        // Stands outside the chain above so that it also runs for the Begin Polygon line itself,
        // whose block has just been pushed and whose flags have just been cleared. Flags may be
        // written on that line or on one of their own.
        if (!blocks.empty() && blocks.back() == "polygon") {
            // The value starts 6 characters on, after "flags=". It is parsed as 64 bits and then
            // narrowed to 32, so 3221225472 becomes -1073741824 and fails the sign test at the End
            // line.
            size_t at = lower(line).find("flags=");
            if (at != std::string::npos)
                flags = int32_t(uint32_t(std::stoll(line.substr(at + 6))));
        }
    }
    return accepted;
}

// Returns the paths of the corpus maps, or an empty list when no corpus is configured or its
// folder can't be opened; the test then skips itself. The order is whatever readdir gives, so
// nothing may depend on it.
std::vector<std::string> corpusMaps()
{
    std::vector<std::string> maps;
    std::string folder = std::string(VELTRA_CORPUS_DIR) + "/t3d";
    // With an empty setting the folder would read "/t3d", an unrelated directory at the file
    // system's root.
    if (std::string(VELTRA_CORPUS_DIR).empty())
        return maps;
    if (DIR *dir = opendir(folder.c_str())) {
        while (dirent *entry = readdir(dir)) {
            std::string name = entry->d_name;
            if (name.size() > 4 && name.substr(name.size() - 4) == ".t3d")
                maps.push_back(folder + "/" + name);
        }
        closedir(dir);
    }
    return maps;
}

} // namespace

// Reader and line counter apply the same filter to each map and must agree on the count. The
// checks don't stop at a failure, so one bad map hides neither the others nor the deletion of its
// polygons.
TEST(T3DCorpus, EveryMapGivesItsAcceptedPolygonBlocks)
{
    std::vector<std::string> maps = corpusMaps();
    if (maps.empty())
        GTEST_SKIP() << "no T3D corpus beside the checkout";
    for (const std::string &path : maps) {
        SCOPED_TRACE(path);
        Materials materials;
        Array<Polygon *> list;
        T3DReader reader;
        EXPECT_TRUE(
            reader.read(path.c_str(), list, materials.table, nullptr, acceptDemo, Vec3(0, 0, 0)));
        size_t expected = countAcceptedPolygons(path);
        // Guards against an empty agreement: a map that can't be opened gives 0 on both sides, and
        // read() still returns true.
        EXPECT_GT(expected, 0u);
        EXPECT_EQ(list.getCount(), expected);
        for (unsigned i = 0; i < list.getCount(); i++) {
            EXPECT_GE(list[i]->count, 3);
            delete list[i];
        }
    }
}

namespace {

// Reads text collecting the actors; source (may be null) is asked for names.
Loaded readActors(const std::string &text, MapActors &actors, MaterialTable &table,
                  MaterialSource *source = nullptr)
{
    // The translation used below differs on every axis and is never zero, so a position that
    // misses it or mixes up two axes gives a wrong number in the tests.
    T3DReader reader;
    reader.setString(text.c_str());
    Array<Polygon *> list;
    EXPECT_TRUE(
        reader.readText(list, table, nullptr, acceptAll, Vec3(10, 20, 30), &actors, source));
    Loaded loaded;
    for (unsigned i = 0; i < list.getCount(); i++)
        loaded.polygons.emplace_back(list[i]);
    return loaded;
}

// Adds every name it is asked for as a 32 x 16 material, counting the calls.
struct CountingSource : MaterialSource {
    // Keeps a reference, so the table must outlive the source and must be the very one the reader
    // looks names up in.
    explicit CountingSource(MaterialTable &table) : table(table) {}
    bool addMaterial(const char *name) override
    {
        // The name is kept before it is added, so asked lists the requests in order and with the
        // spelling of the file. Once added, the name is found in the table, which is why it isn't
        // asked for again.
        asked.push_back(name);
        table.add(name, 32, 16, new Material(), 0);
        return true;
    }
    MaterialTable &table;
    std::vector<std::string> asked;
};

} // namespace

// Also guards against near misses: OldLocation must not be read as Location, and the second
// PlayerStart must not replace the first.
TEST(T3DActors, FirstPlayerStartWithItsRotationConverted)
{
    const std::string text = "Begin Map\n"
                             "Begin Actor Class=PlayerStart Name=PlayerStart0\n"
                             "  OldLocation=(X=999,Y=999,Z=999)\n"
                             "  Location=(X=100,Y=-200,Z=50.5)\n"
                             "  Rotation=(Pitch=-8192,Yaw=16384,Roll=300)\n"
                             "End Actor\n"
                             "Begin Actor Class=PlayerStart Name=PlayerStart1\n"
                             "  Location=(X=1,Y=2,Z=3)\n"
                             "End Actor\n"
                             "End Map\n";
    Materials materials;
    MapActors actors;
    readActors(text, actors, materials.table);
    ASSERT_TRUE(actors.hasPlayerStart);
    // File (x, y, z) -> scene (x, z, -y), then the translation (10, 20, 30).
    expectVec(actors.playerStart, 110, 70.5f, 230);
    // A full turn is 65536 units: Yaw 16384 is a quarter, pi / 2, and Pitch -8192 is an eighth
    // downwards in sign, -pi / 4.
    EXPECT_FLOAT_EQ(actors.startYaw, 1.5707964f);
    EXPECT_FLOAT_EQ(actors.startPitch, -0.78539819f);
    EXPECT_EQ(actors.lights.getCount(), 0u);
}

// Two lights have to come out of three actors: the brush has a LightBrightness too, but its class
// makes it no light.
TEST(T3DActors, LightsWithTheirValuesOrTheDefaults)
{
    const std::string text = "Begin Map\n"
                             "Begin Actor Class=Light Name=Light0\n"
                             "  Location=(X=1,Y=2,Z=3)\n"
                             "  LightBrightness=200.000000\n"
                             "  LightHue=25\n"
                             "  LightSaturation=100\n"
                             "End Actor\n"
                             "Begin Actor Class=Brush Name=Brush0\n"
                             "  LightBrightness=7\n"
                             "  Begin Brush Name=Model0\n"
                             "    Begin PolyList\n" +
                             poly() +
                             "    End PolyList\n"
                             "  End Brush\n"
                             "End Actor\n"
                             // A light whose block is never ended is kept all the same.
                             "Begin Actor Class=light Name=Light1\n"
                             "  Location=(X=-5,Y=0,Z=0)\n";
    Materials materials;
    MapActors actors;
    Loaded loaded = readActors(text, actors, materials.table);
    EXPECT_EQ(loaded.size(), 1u);
    EXPECT_FALSE(actors.hasPlayerStart);
    ASSERT_EQ(actors.lights.getCount(), 2u);
    const MapLight &first = actors.lights[0];
    // File (1, 2, 3) is scene (1, 3, -2); with the translation (10, 20, 30) that makes (11, 23,
    // 28).
    expectVec(first.position, 11, 23, 28);
    EXPECT_FLOAT_EQ(first.brightness, 200);
    EXPECT_FLOAT_EQ(first.hue, 25);
    EXPECT_FLOAT_EQ(first.saturation, 100);
    const MapLight &second = actors.lights[1];
    expectVec(second.position, 5, 20, 30);
    // Light1 gives nothing but a location, so these are the defaults. Values left over from the
    // actors before it would show as 7 or 200, 25 and 100.
    EXPECT_FLOAT_EQ(second.brightness, 64);
    EXPECT_FLOAT_EQ(second.hue, 0);
    EXPECT_FLOAT_EQ(second.saturation, 255);
}

// Every class whose name ends in Light is a light; its LightRadius and an
// LT_None LightType are kept; a class that only holds the word is no light.
TEST(T3DActors, LightClassesRadiusAndType)
{
    const std::string text =
        "Begin Actor Class=Light Name=Light0\n  LightRadius=16\nEnd Actor\n"
        "Begin Actor Class=TriggerLight Name=TriggerLight0\n  LightType=LT_None\nEnd Actor\n"
        "Begin Actor Class=spotlight Name=Spotlight0\n  LightType=LT_Steady\nEnd Actor\n"
        "Begin Actor Class=LightBox Name=LightBox0\nEnd Actor\n"
        "Begin Actor Class=Brush Name=Brush0\n  LightRadius=3\n  Begin Brush Name=Model0\n"
        "    Begin PolyList\n" +
        poly() + "    End PolyList\n  End Brush\nEnd Actor\n";
    Materials materials;
    MapActors actors;
    readActors(text, actors, materials.table);
    // LightBox begins with the word instead of ending in it, and the brush merely has a
    // LightRadius, so neither is counted. The light with LT_None stays in the list and is only
    // marked off.
    ASSERT_EQ(actors.lights.getCount(), 3u);
    const struct {
        float radius;
        bool off;
    } expected[] = {{16, false}, {64, true}, {64, false}};
    for (unsigned i = 0; i < 3; i++) {
        EXPECT_FLOAT_EQ(actors.lights[i].radius, expected[i].radius) << i;
        EXPECT_EQ(actors.lights[i].off, expected[i].off) << i;
    }
}

// Four textures but two requests: the second differs from the first only in letter case and is
// found in the table by then, and Demwall was there from the start.
TEST(T3DActors, SourceIsAskedOncePerUnknownNameAndItsSizeScalesTheTexture)
{
    const std::string text = poly("Texture=Pkg.Grp.Stone\nTextureU +1,+0,+0\nTextureV +0,+1,+0\n") +
                             poly("Texture=pkg.grp.STONE\n") + poly("Texture=Demwall\n") +
                             poly("Texture=Other.Name\n");
    Materials materials;
    CountingSource source(materials.table);
    MapActors actors;
    Loaded loaded = readActors(text, actors, materials.table, &source);
    ASSERT_EQ(loaded.size(), 4u);
    ASSERT_EQ(source.asked.size(), 2u);
    EXPECT_EQ(source.asked[0], "Pkg.Grp.Stone");
    EXPECT_EQ(source.asked[1], "Other.Name");
    // The texture vectors over the material's own size, 32 x 16.
    EXPECT_FLOAT_EQ(loaded[0].uScale, 1.0f / 32);
    EXPECT_FLOAT_EQ(loaded[0].vScale, 1.0f / 16);
    EXPECT_EQ(loaded[0].material, loaded[1].material);
    EXPECT_EQ(loaded[2].material, materials.demwall);
    EXPECT_NE(loaded[3].material, loaded[0].material);
}

TEST(T3DActors, NonFiniteValuesAreRefusedWithAWarningNamingTheActor)
{
    // Each hostile line in a Light (or PlayerStart) otherwise holding the
    // values 10; the value it targets falls back to its default.
    struct Case {
        // The key is the text the warning must contain. An empty one marks a line whose value is
        // finite and must be kept without any warning, such as the hue of -5.
        const char *actorClass;
        std::string line;
        const char *key;
    };
    const Case cases[] = {
        {"Light", "LightHue=nan", "LightHue"},
        {"Light", "LightHue=inf", "LightHue"},
        {"Light", "LightHue=-inf", "LightHue"},
        {"Light", "LightSaturation=NaN", "LightSaturation"},
        {"Light", "LightBrightness=1" + std::string(60, '0'), "LightBrightness"},
        {"Light", "LightHue=-5", ""},
        {"Light", "LightBrightness=inf", "LightBrightness"},
        {"Light", "Location=(X=10,Y=nan,Z=10)", "Location Y"},
        {"PlayerStart", "Location=(X=inf,Y=10,Z=10)", "Location X"},
        {"PlayerStart", "Rotation=(Pitch=nan,Yaw=10)", "Rotation Pitch"},
        {"PlayerStart", "Rotation=(Pitch=10,Yaw=-inf)", "Rotation Yaw"},
    };
    // The hostile line comes last, after valid lines for the same keys. The brightness of 1
    // followed by 60 zeros is finite as a double but beyond the range of a float, about 3.4e38, so
    // it counts as infinite.
    for (const Case &c : cases) {
        const std::string text = std::string("Begin Map\nBegin Actor Class=") + c.actorClass +
                                 " Name=Hostile7\n"
                                 "  Location=(X=10,Y=10,Z=10)\n"
                                 "  Rotation=(Pitch=10,Yaw=10)\n"
                                 "  LightBrightness=10\n  LightHue=10\n  LightSaturation=10\n  " +
                                 c.line + "\nEnd Actor\nEnd Map\n";
        Materials materials;
        MapActors actors;
        readActors(text, actors, materials.table);
        SCOPED_TRACE(c.line);
        if (!*c.key) {
            EXPECT_TRUE(actors.warnings.empty()) << "a finite value is kept as it is";
            continue;
        }
        // Exactly one: the other values of the actor are valid and must not be reported along with
        // the bad one.
        ASSERT_EQ(actors.warnings.size(), 1u);
        EXPECT_NE(actors.warnings[0].find("Hostile7"), std::string::npos) << actors.warnings[0];
        EXPECT_NE(actors.warnings[0].find(c.key), std::string::npos) << actors.warnings[0];
        // As a std::string the key is compared by its characters in the checks below; two char
        // pointers would be compared by address.
        const std::string key = c.key;
        if (std::string(c.actorClass) == "Light") {
            ASSERT_EQ(actors.lights.getCount(), 1u);
            const MapLight &light = actors.lights[0];
            // A refused value goes to its default, not back to the 10 read earlier for the same
            // key: hue 0, saturation 255, brightness 64. The two values not aimed at must still be
            // 10.
            EXPECT_FLOAT_EQ(light.hue, key == "LightHue" ? 0 : 10);
            EXPECT_FLOAT_EQ(light.saturation, key == "LightSaturation" ? 255 : 10);
            EXPECT_FLOAT_EQ(light.brightness, key == "LightBrightness" ? 64 : 10);
            // File y becomes scene -z, then the translation (10, 20, 30).
            EXPECT_FLOAT_EQ(light.position.z, key == "Location Y" ? 30 : 20);
        } else {
            ASSERT_TRUE(actors.hasPlayerStart);
            // A refused component counts as 0 before the translation, so x is 0 + 10 = 10 and
            // otherwise 10 + 10 = 20.
            EXPECT_FLOAT_EQ(actors.playerStart.x, key == "Location X" ? 10 : 20);
            EXPECT_TRUE(std::isfinite(actors.startPitch) && std::isfinite(actors.startYaw));
            // Compares two truths: the angle is 0 exactly when it was the one refused. The valid
            // 10 units are a small angle, about 0.001 radians, but not 0.
            EXPECT_EQ(actors.startPitch == 0.0f, key == "Rotation Pitch");
            EXPECT_EQ(actors.startYaw == 0.0f, key == "Rotation Yaw");
        }
    }
}
