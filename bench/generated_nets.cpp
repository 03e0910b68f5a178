// The net of the largest generated solid ("geodesic 12 I 5", 1,500 faces): generated,
// unfolded, arranged, tabbed, cut into triangles and fitted, as a render's first piece asks
// for it.
#include <benchmark/benchmark.h>

#include <memory>

#include "projection/ProjectionCodes.h"
#include "solids/NetBuild.h"
#include "solids/NetTable.h"

namespace {

void BM_BuildLargestGeodesicNet(benchmark::State& state)
{
    auto record = std::make_unique<SolidRecord>();
    SolidRecordInit(record.get(), nullptr);
    for (auto _ : state) {
        // A new request each time: the cache would otherwise keep the net.
        InvalidateNetBuildKey(record.get());
        BuildNetCached(kOutputGeodesic12I5, record.get(), 1.0f, 33.0f * 0.005f, 0, 0.0f,
                       kLayoutTabbed, 0, nullptr, 1);
    }
    state.counters["faces"] = record->faceCount;
    state.counters["triangles"] = record->netTriangleCount;
    SolidFreeArrays(record.get(), nullptr);
}
BENCHMARK(BM_BuildLargestGeodesicNet)->Unit(benchmark::kMillisecond);

}  // namespace
