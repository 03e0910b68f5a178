// Level building and source sampling of tiled images, and what the job scheduler itself costs.
#include <benchmark/benchmark.h>

#include <random>

#include "base/KernelTable.h"
#include "base/TexelAccess.h"
#include "base/TiledImage.h"
#include "render/ImageCopy.h"
#include "render/JobScheduler.h"
#include "render/Samplers.h"
#include "render/ThreadPlatform.h"

namespace {

struct BenchImage {
    KernelTable table;
    TiledImage image;
    BenchImage(int32_t width, int32_t height, int32_t format)
    {
        BuildLanczosKernelTable(&table);
        TiledImageBind(&image, &table);
        TiledImageCreate(&image, width, height, format, kAddressWrapX);
        std::mt19937 random(1);
        float rgba[4];
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                for (float& c : rgba)
                    c = float(random() & 255u) / 255.0f;
                TiledImagePutPixelFloat(x, y, &image, 0, rgba);
            }
    }
    ~BenchImage() { TiledImageRelease(&image); }
};

// Levels 1 to top of an 8192 x 4096 source; the argument is the processor count (0: all).
void BM_BuildLevels8192x4096(benchmark::State& state)
{
    static BenchImage source(8192, 4096, kPixelRgba8);
    int32_t processors = state.range(0) > 0 ? int32_t(state.range(0)) : ProcessorCount();
    for (auto _ : state) {
        for (int32_t level = 0; level < source.image.topLevel; ++level) {
            JobParams params = {&source.image, level, TiledImageLevelRect(&source.image, level + 1), nullptr};
            RunPieceJobOn(JobBodyFor(JobReduceLevel), JobReduceLevel, params, params.rect, processors);
        }
    }
    state.counters["workers"] = processors;
}
BENCHMARK(BM_BuildLevels8192x4096)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void NoPieceWork(PieceRecord*) {}

// The scheduler's own cost over the 512 pieces of an 8192 x 4096 render whose pieces do nothing:
// making, starting, handing back and freeing them. The argument is the processor count (0: all).
void BM_SchedulePieces8192x4096(benchmark::State& state)
{
    static const JobBody kEmptyBody = {nullptr, NoPieceWork, nullptr, nullptr, nullptr, nullptr, nullptr};
    int32_t processors = state.range(0) > 0 ? int32_t(state.range(0)) : ProcessorCount();
    JobParams params;
    JobParamsInitEmpty(&params);
    for (auto _ : state)
        RunPieceJobOn(&kEmptyBody, JobRenderOutput, params, VRect{0, 0, 4096, 8192}, processors);
    state.counters["workers"] = processors;
    state.counters["pieces"] = 512;
}
BENCHMARK(BM_SchedulePieces8192x4096)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_SampleRgba8Blend(benchmark::State& state)
{
    static BenchImage source(2048, 1024, kPixelRgba8);
    static bool built = TiledImageRebuildLevels(&source.image) == 0;
    benchmark::DoNotOptimize(built);
    float u = 0.0f;
    float rgba[4];
    for (auto _ : state) {
        u += 0.000123f;
        if (u > 1.0f)
            u -= 1.0f;
        TiledImageSampleNormalised(&source.image, 1, 0.3f, u, 0.37f, rgba);
        benchmark::DoNotOptimize(rgba);
    }
}
BENCHMARK(BM_SampleRgba8Blend);

}  // namespace
