// The polyhedron export's preparation: every face of a net tried at each turn that stands one
// of its edges upright. It must stay under a second for the largest solids.
#include <benchmark/benchmark.h>

#include <memory>

#include "projection/ProjectionCodes.h"
#include "solids/FaceGroups.h"
#include "solids/NetBuild.h"
#include "solids/NetFit.h"
#include "solids/NetMeasures.h"

namespace {

constexpr float kDefaultTabFactor = 33.0f * 0.005f;

void ExportPreparation(benchmark::State& state)
{
    const int32_t code = int32_t(state.range(0));
    auto record = std::make_unique<SolidRecord>();
    auto tables = std::make_unique<FaceLayoutTables>();
    SolidRecordInit(record.get(), nullptr);
    const FaceLayoutRequest request{kDefaultTabFactor, 1, nullptr};
    int32_t groups = 0;
    for (auto _ : state) {
        // The export starts from the net the output draws.
        BuildNetCached(code, record.get(), 0.5f, kDefaultTabFactor, kFitIntoFrame, 0.0f,
                       kLayoutTabbed, 0, nullptr, 1);
        groups = CountFaceGroups(record.get());
        benchmark::DoNotOptimize(MeasureNetAspect(code, groups, request, record.get(), tables.get()));
    }
    state.counters["faces"] = double(groups);
    SolidFreeArrays(record.get(), nullptr);
}

// The largest static solids by faces and corners, then the largest generated ones.
BENCHMARK(ExportPreparation)
    ->Arg(kOutputDodecahedron)
    ->Arg(kOutputSoccerBall)
    ->Arg(kOutput60Faces)
    ->Arg(kOutput62Faces)
    ->Arg(kOutputSpikeball)
    ->Arg(kOutputDodo)
    ->Arg(kOutputConformalDodecahedron)
    ->Arg(kOutputRind3)
    ->Arg(kOutputTattoo2)
    ->Arg(kOutputThirtysphere)
    ->Arg(kOutputDevtet)
    ->Arg(kOutputConictet)
    ->Arg(kOutputGeodesic8I5)
    ->Arg(kOutputGeodesic12I5)
    ->Arg(kOutputGeodesic20I5)
    ->Arg(kOutputSphericon4_1)
    ->Arg(kOutputRhombicHexecontahedronA)
    ->Arg(kOutputRhombicHexecontahedronB)
    ->Unit(benchmark::kMillisecond);

}  // namespace
