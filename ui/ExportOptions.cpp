// Sizes, proportions and colour sets of the export option dialogs.
#include "ui/ExportOptions.h"

namespace {

int32_t Clamp(int64_t value, int32_t low, int32_t high)
{
    return value < low ? low : value > high ? high : int32_t(value);
}

}  // namespace

int32_t ClampExportSide(int32_t side)
{
    return Clamp(side, kExportSideMin, kExportSideMax);
}

int32_t ClampBrickLayers(int32_t layers)
{
    return Clamp(layers, kBrickLayersMin, kBrickLayersMax);
}

int32_t KeepProportions(int64_t typed, int32_t referenceWidth, int32_t referenceHeight, bool fromWidth)
{
    const int64_t divisor = fromWidth ? referenceWidth : referenceHeight;
    if (divisor == 0)
        return -1;
    // A typed side beyond 32 bits times a document side would wrap in 32-bit arithmetic.
    const int64_t side = Clamp(typed, 0, kExportSideMax);
    const int64_t other = side * (fromWidth ? referenceHeight : referenceWidth) / divisor;
    return Clamp(other, 0, kExportSideMax);
}

int32_t BrickColourSet(const bool checked[kBrickColours])
{
    int32_t set = 0;
    for (int32_t k = 0; k < kBrickColours; ++k)
        if (checked[k])
            set |= 1 << k;
    return set;
}

int32_t ProgressPercent(int32_t pass, int32_t done, int32_t perPass, int32_t passes)
{
    const int64_t total = int64_t(passes) * perPass;
    if (total <= 0)
        return 0;
    return int32_t((int64_t(pass) * perPass + done) * 100 / total);
}
