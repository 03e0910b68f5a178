// The numbers of the export option dialogs: the clamping of typed sizes, the proportional size
// of a document, the brick colour set, and the percentage the progress dialog shows.
#pragma once

#include <cstdint>

constexpr int32_t kExportSideMin = 2;
constexpr int32_t kExportSideMax = 30000;
constexpr int32_t kBrickLayersMin = 3;
constexpr int32_t kBrickLayersMax = 150;
constexpr int32_t kBrickColours = 12;

int32_t ClampExportSide(int32_t side);
int32_t ClampBrickLayers(int32_t layers);
// The other side of a size that keeps the reference's proportions: from the width the height
// (width x reference height / reference width), or from the height the width; truncated, in
// 64 bits, and clamped to 0..30000. -1 when the reference side divided by is 0.
int32_t KeepProportions(int64_t typed, int32_t referenceWidth, int32_t referenceHeight, bool fromWidth);
// The colour set of the checked boxes: bit k for box k.
int32_t BrickColourSet(const bool checked[kBrickColours]);
// The percentage done over all passes of a job: ((pass x perPass + done) x 100) / (passes x perPass).
int32_t ProgressPercent(int32_t pass, int32_t done, int32_t perPass, int32_t passes);
