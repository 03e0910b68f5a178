// The planar preview buffer: allocation, the copy of the source, and the preview's rebuild.
#include "host/PreviewBuffer.h"

#include <cstdint>

#include "host/DialogServices.h"
#include "host/HostAccess.h"
#include "host/MemoryBlocks.h"
#include "host/RenderRects.h"
#include "host/SettingsRecord.h"
#include "host/WorkState.h"

uint8_t PreviewByteFromFloat(float value)
{
    // The negated test sends NaN to 0 along with zero and negatives; e.g. 0.5 gives 127.5,
    // truncated to 127.
    if (!(value > 0.0f))
        return 0;
    if (value >= 1.0f)
        return 255;
    return uint8_t(double(value) * 255.0);
}

uint8_t PreviewByteFrom16(uint16_t value)
{
    // The pipeline reads a 16-bit sample as v / 32768 and writes a byte as the truncated product
    // with 255: the copy of the source shows what an unchanged render would.
    const uint32_t v = value > 32768 ? 32768u : value;
    // Example: 16384 gives 16384 * 255 / 32768 = 127; anything above 32768 is clamped to 255, and
    // v * 255 stays well inside 32 bits.
    return uint8_t(v * 255u / 32768u);
}

bool AllocSourceCopy(WorkState* workState)
{
    workState->planarPlanes = HostGetPlanes();
    const int64_t bytes = int64_t(workState->planarPlanes) * int64_t(workState->planarPlaneSize);
    workState->planarBuffer = nullptr;
    // The fields are cleared first so a refused size or a failed allocation leaves no stale
    // pointer; the 64-bit product catches sizes past INT32_MAX before the int32 argument of
    // MemAlloc.
    workState->planarBytes = 0;
    if (bytes <= 0 || bytes > INT32_MAX)
        return false;
    workState->planarBuffer = static_cast<uint8_t*>(MemAlloc(int32_t(bytes)));
    if (!workState->planarBuffer)
        return false;
    workState->planarBytes = int32_t(bytes);
    return true;
}

void FreeSourceCopy(WorkState* workState)
{
    void* buffer = workState->planarBuffer;
    MemFreeAndNull(&buffer);
    // MemFreeAndNull clears only the local copy, so the field is cleared here as well.
    workState->planarBuffer = nullptr;
    workState->planarBytes = 0;
}

void FetchSourceCopy(WorkState* workState)
{
    ComputePassRect(workState, gSettings->zoomDivisor);
    // The rectangle starts at the origin with the pass size; RequestHostRects moves it by the
    // float coordinate and the scroll.
    RequestHostRects(VRect{0, 0, workState->planarHeight, workState->planarWidth});
    ReadSourcePlanes(workState);
}

void ReadSourcePlanes(WorkState* workState)
{
    uint8_t* out = workState->planarBuffer;
    if (!out)
        return;
    // No more planes are read than were allocated, even if the host now reports more.
    const int32_t planes = HostGetPlanes() < workState->planarPlanes ? HostGetPlanes() : workState->planarPlanes;
    const int32_t width = workState->planarWidth;
    const int32_t height = workState->planarHeight;
    const int32_t depth = gFilterRecord->depth;
    for (int32_t p = 0; p < planes; ++p) {
        // Each plane is fetched alone by setting low and high plane equal and advancing; a host
        // error or missing data stops the copy and leaves later planes as they were.
        gFilterRecord->inLoPlane = int16_t(p);
        gFilterRecord->inHiPlane = int16_t(p);
        HostAdvanceState();
        if (HostGetResult() != 0)
            return;
        const uint8_t* rows = static_cast<const uint8_t*>(HostGetInData());
        if (!rows)
            return;
        const int32_t rowBytes = HostGetInRowBytes();
        uint8_t* plane = out + int64_t(p) * workState->planarPlaneSize;
        for (int32_t y = 0; y < height; ++y) {
            const uint8_t* row = rows + int64_t(y) * rowBytes;
            // Target rows are packed at planarWidth bytes, while source rows step by the host's
            // rowBytes, which can be wider.
            uint8_t* target = plane + int64_t(y) * width;
            for (int32_t x = 0; x < width; ++x) {
                if (depth == 32)
                    target[x] = PreviewByteFromFloat(reinterpret_cast<const float*>(row)[x]);
                else if (depth == 16)
                    target[x] = PreviewByteFrom16(reinterpret_cast<const uint16_t*>(row)[x]);
                else
                    target[x] = row[x];
            }
        }
    }
}
