// Loading the real maps of the corpus as the demo loads its level: the T3D
// reader with MapPolygons and the demo's flag filter, then the T-junction
// repair. The largest, DM-Deck17 (4 419 polygon blocks), must take well under
// a second.
#include "scene/MapPolygon.h"
#include "scene/T3DReader.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

bool acceptDemo(int flags) { return (flags & 0x101) == 0 && flags >= 0; }

void loadMap(benchmark::State &state, const char *name, bool repair) {
    std::string corpus = VELTRA_CORPUS_DIR;
    std::string path = corpus + "/t3d/" + name;
    if (corpus.empty()) {
        state.SkipWithError("no corpus beside the checkout");
        return;
    }
    MaterialTable materials;
    materials.add("Demwall", 256, 256, new Material(), 0);
    unsigned polygons = 0;
    for (auto _ : state) {
        Array<Polygon *> list;
        T3DReader reader;
        reader.read(path.c_str(), list, materials, createMapPolygon, acceptDemo, Vec3(0, 0, 0));
        if (repair)
            fixTJunction(list);
        polygons = list.getCount();
        for (unsigned i = 0; i < list.getCount(); i++)
            delete list[i];
    }
    if (polygons == 0)
        state.SkipWithError("the map gave no polygons");
    state.counters["polygons"] = polygons;
}

// Only the repair, on a list loaded once (the call does not change it when it
// finds nothing, and inserts one vertex otherwise: the cost is the search).
void repairOnly(benchmark::State &state, const char *name) {
    std::string corpus = VELTRA_CORPUS_DIR;
    if (corpus.empty()) {
        state.SkipWithError("no corpus beside the checkout");
        return;
    }
    std::string path = corpus + "/t3d/" + name;
    MaterialTable materials;
    materials.add("Demwall", 256, 256, new Material(), 0);
    Array<Polygon *> list;
    T3DReader reader;
    reader.read(path.c_str(), list, materials, createMapPolygon, acceptDemo, Vec3(0, 0, 0));
    for (auto _ : state)
        benchmark::DoNotOptimize(fixTJunction(list));
    for (unsigned i = 0; i < list.getCount(); i++)
        delete list[i];
}

} // namespace

BENCHMARK_CAPTURE(loadMap, DM_Deck17, "DM-Deck17.t3d", true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(loadMap, DM_Deck17_read_only, "DM-Deck17.t3d", false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(loadMap, DM_Liandri, "DM-Liandri.t3d", true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(loadMap, test_map, "test_map.t3d", true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(repairOnly, DM_Deck17, "DM-Deck17.t3d")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
