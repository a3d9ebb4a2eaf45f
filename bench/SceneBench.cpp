// Loading the real maps of the corpus as the demo loads its level: the T3D
// reader with MapPolygons and the demo's flag filter, then the T-junction
// repair it runs (fixTJunctions, every junction). The largest, DM-Deck17 (4 419 polygon blocks), must take well under
// a second. Made-up levels of 1k, 4k and 16k quads show how the load grows:
// coincident quads (every pair overlaps) and a floor of quads sharing edges.
// The editor levels are also built as the editor builds them (CSG), timed
// against reading their brushes alone. A sliver map (tiny triangles and long
// slivers across them) must load as quickly as a real map of its size.
#include "scene/LevelBuilder.h"
#include "scene/MapPolygon.h"
#include "scene/T3DReader.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace {

bool acceptDemo(int flags)
{
    return (flags & 0x101) == 0 && flags >= 0;
}

// The path of the corpus map name, or empty (the benchmark skipped) when
// there is no corpus beside the checkout.
std::string corpusMap(benchmark::State &state, const char *name)
{
    const std::string corpus = VELTRA_CORPUS_DIR;
    if (corpus.empty())
        state.SkipWithError("no corpus beside the checkout");
    return corpus.empty() ? corpus : corpus + "/t3d/" + name;
}

void loadMap(benchmark::State &state, const char *name, bool repair)
{
    const std::string path = corpusMap(state, name);
    if (path.empty())
        return;
    MaterialTable materials;
    materials.add("Demwall", 256, 256, new Material(), 0);
    unsigned polygons = 0;
    for (auto _ : state) {
        Array<Polygon *> list;
        T3DReader reader;
        reader.read(path.c_str(), list, materials, createMapPolygon, acceptDemo, Vec3(0, 0, 0));
        if (repair)
            fixTJunctions(list);
        polygons = list.getCount();
        for (unsigned i = 0; i < list.getCount(); i++)
            delete list[i];
    }
    if (polygons == 0)
        state.SkipWithError("the map gave no polygons");
    state.counters["polygons"] = polygons;
}

// Only the repair, on a list loaded once (the first call repairs every
// junction and later ones find none left: the cost is the search).
void repairOnly(benchmark::State &state, const char *name)
{
    const std::string path = corpusMap(state, name);
    if (path.empty())
        return;
    MaterialTable materials;
    materials.add("Demwall", 256, 256, new Material(), 0);
    Array<Polygon *> list;
    T3DReader reader;
    reader.read(path.c_str(), list, materials, createMapPolygon, acceptDemo, Vec3(0, 0, 0));
    for (auto _ : state)
        benchmark::DoNotOptimize(fixTJunctions(list));
    for (unsigned i = 0; i < list.getCount(); i++)
        delete list[i];
}

// An editor level as the demo opens it, in stages: the brushes read whole
// (READ), then built with the editor's CSG (BUILD), then made the scene's
// polygons with the T-junction repair and back faces (LOAD). BUILD against
// READ is the cost of the CSG; the counters give the polygons before and
// after it.
enum BuildStage { READ, BUILD, LOAD };

void buildMap(benchmark::State &state, const char *name, BuildStage stage)
{
    const std::string path = corpusMap(state, name);
    if (path.empty())
        return;
    MaterialTable materials;
    materials.add("Demwall", 256, 256, new Material(), 0);
    LevelBuildReport report;
    for (auto _ : state) {
        T3DReader reader;
        MapBrushes brushes;
        reader.loadFile(path.c_str());
        reader.readBrushes(brushes, materials, nullptr, nullptr);
        if (stage == READ) {
            benchmark::DoNotOptimize(brushes.brushes.data());
            continue;
        }
        std::vector<BuiltPolygon> built;
        report = LevelBuildReport();
        buildLevel(brushes, true, built, report);
        if (stage == BUILD)
            continue;
        Array<Polygon *> list;
        toScenePolygons(built, createMapPolygon, list);
        fixTJunctions(list);
        addBackFaces(list);
        for (unsigned i = 0; i < list.getCount(); i++)
            delete list[i];
    }
    if (stage != READ) {
        state.counters["read"] = report.polygonsRead;
        state.counters["built"] = report.polygonsBuilt;
    }
}

// The T3D text of count quads: all at the same place (coincident), or laid
// side by side on a square floor with a T-junction in every row.
std::string madeUpMap(int count, bool coincident)
{
    std::string text = "Begin Map\nBegin Actor Class=Brush Name=Brush0\n"
                       "Begin Brush Name=Model0\nBegin PolyList\n";
    int side = 1;
    while (side * side < count)
        side++;
    char line[160];
    for (int i = 0; i < count; i++) {
        float x = coincident ? 0.0f : float(i % side) * 64.0f;
        float y = coincident ? 0.0f : float(i / side) * 64.0f;
        // Every other row shifted by half a quad: its corners land inside the
        // edges of the row below.
        if (!coincident && (i / side) % 2 == 1)
            x += 32.0f;
        text += "Begin Polygon Texture=Demwall\n"
                "Origin +00000.000000,+00000.000000,+00000.000000\n"
                "TextureU +00001.000000,+00000.000000,+00000.000000\n"
                "TextureV +00000.000000,+00001.000000,+00000.000000\n";
        const float corners[4][2] = {{0, 0}, {0, 64}, {64, 64}, {64, 0}};
        for (const auto &c : corners) {
            std::snprintf(line, sizeof line, "Vertex %+013.6f,%+013.6f,+00000.000000\n",
                          double(x + c[0]), double(y + c[1]));
            text += line;
        }
        text += "End Polygon\n";
    }
    text += "End PolyList\nEnd Brush\nEnd Actor\nEnd Map\n";
    return text;
}

// The T3D text of tiny triangles scattered over a wide square and long thin
// slivers across it, each sliver's long edges passing the whole square: the
// median edge is short, so the repair's cells are small and every long edge
// lies along a great many of them. 5.6 MB of text, as a hostile level had.
std::string sliverMap(int tiny, int slivers)
{
    std::string text = "Begin Map\nBegin Actor Class=Brush Name=Brush0\n"
                       "Begin Brush Name=Model0\nBegin PolyList\n";
    const float span = 60000.0f;
    char line[160];
    uint32_t seed = 12345;
    const auto random = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / float(1 << 24);
    };
    const auto polygon = [&](const float(*corners)[3]) {
        text += "Begin Polygon Texture=Demwall\n"
                "Origin +00000.000000,+00000.000000,+00000.000000\n"
                "TextureU +00001.000000,+00000.000000,+00000.000000\n"
                "TextureV +00000.000000,+00001.000000,+00000.000000\n";
        for (int i = 0; i < 3; i++) {
            std::snprintf(line, sizeof line, "Vertex %+013.6f,%+013.6f,%+013.6f\n",
                          double(corners[i][0]), double(corners[i][1]), double(corners[i][2]));
            text += line;
        }
        text += "End Polygon\n";
    };
    for (int i = 0; i < tiny; i++) {
        const float x = random() * span, y = random() * span, z = random() * 64.0f;
        const float corners[3][3] = {{x, y, z}, {x + 2, y, z}, {x, y + 2, z}};
        polygon(corners);
    }
    for (int i = 0; i < slivers; i++) {
        const float y = random() * span, z = random() * 64.0f;
        const float corners[3][3] = {{0, y, z}, {span, y + 1, z}, {span, y + 3, z}};
        polygon(corners);
    }
    text += "End PolyList\nEnd Brush\nEnd Actor\nEnd Map\n";
    return text;
}

// Reads and repairs the map text in every iteration, as the demo loads a
// file; the counters give the polygons and the text's size.
void loadText(benchmark::State &state, const std::string &text)
{
    MaterialTable materials;
    materials.add("Demwall", 256, 256, new Material(), 0);
    unsigned polygons = 0;
    for (auto _ : state) {
        Array<Polygon *> list;
        T3DReader reader;
        reader.setString(text.c_str());
        reader.readText(list, materials, createMapPolygon, acceptDemo, Vec3(0, 0, 0));
        fixTJunctions(list);
        polygons = list.getCount();
        for (unsigned i = 0; i < list.getCount(); i++)
            delete list[i];
    }
    state.counters["polygons"] = polygons;
    state.counters["MB"] = double(text.size()) / 1e6;
}

// Read and repair a sliver map, as the demo loads it.
void loadSlivers(benchmark::State &state, int tiny, int slivers)
{
    loadText(state, sliverMap(tiny, slivers));
}

// Read and repair a made-up map held in memory, as the demo loads a file.
void loadMadeUp(benchmark::State &state, bool coincident)
{
    loadText(state, madeUpMap(int(state.range(0)), coincident));
    state.SetComplexityN(state.range(0));
}

} // namespace

BENCHMARK_CAPTURE(loadMadeUp, coincident_quads, true)
    ->Arg(1000)
    ->Arg(4000)
    ->Arg(16000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
BENCHMARK_CAPTURE(loadMadeUp, floor_quads, false)
    ->Arg(1000)
    ->Arg(4000)
    ->Arg(16000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
BENCHMARK_CAPTURE(loadMap, DM_Deck17, "DM-Deck17.t3d", true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(loadMap, DM_Deck17_read_only, "DM-Deck17.t3d", false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(loadMap, DM_Liandri, "DM-Liandri.t3d", true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(loadMap, test_map, "test_map.t3d", true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(loadMap, U1_SimpleLevel, "U1-SimpleLevel.t3d", true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(loadMap, DM_UT99_MoverTest, "DM-UT99-MoverTest.t3d", true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(buildMap, DM_Deck17_read, "DM-Deck17.t3d", READ)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(buildMap, DM_Deck17_csg, "DM-Deck17.t3d", BUILD)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(buildMap, DM_Deck17_load, "DM-Deck17.t3d", LOAD)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(buildMap, DM_Liandri_read, "DM-Liandri.t3d", READ)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(buildMap, DM_Liandri_csg, "DM-Liandri.t3d", BUILD)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(buildMap, DM_Liandri_load, "DM-Liandri.t3d", LOAD)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(repairOnly, DM_Deck17, "DM-Deck17.t3d")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(loadSlivers, few_tiny, 1000, 15500)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(loadSlivers, many_tiny, 13500, 3000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
