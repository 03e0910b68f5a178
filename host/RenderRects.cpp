// Render, pass and request rectangles.
#include "host/RenderRects.h"

#include <algorithm>

#include "host/HostAccess.h"
#include "host/MemoryBlocks.h"
#include "host/RectColor.h"
#include "host/SettingsRecord.h"
#include "host/WorkState.h"

// The rectangle the current render covers; SetImageSize, SwapRenderRect and
// ResetRenderRectToFilter replace it, and EnsureRowBuffer, HostRequestScaledSource,
// CaptureHostRects and ResetRenderPass read it.
VRect gRenderRect = {0, 0, 0, 0};

// Extra bytes of the host's buffer budget besides the row buffer: the three small buffers
// and the bookkeeping around them.
constexpr int32_t kBufferSpaceExtra = 1032;

void SetRenderRectByValue(VRect rect)
{
    gRenderRect = rect;
}

VRect GetRenderRect()
{
    return gRenderRect;
}

void SwapRenderRect(VRect* old, const VRect& replacement)
{
    *old = gRenderRect;
    gRenderRect = replacement;
}

void SetImageSize(WorkState* workState, const VRect& rect, int32_t divisor)
{
    gRenderRect = rect;
    // The divisor is stored in the shared settings as well, and pixelBounds takes the inclusive
    // row range and then the column range: a 100-wide, 50-high rectangle gives 0, 49, 0, 99.
    gSettings->zoomDivisor = divisor;
    workState->renderWidth = rect.right - rect.left;
    workState->renderHeight = rect.bottom - rect.top;
    workState->pixelBounds[0] = 0;
    workState->pixelBounds[1] = workState->renderHeight - 1;
    workState->pixelBounds[2] = 0;
    workState->pixelBounds[3] = workState->renderWidth - 1;
}

void InitFilterRect(WorkState* workState)
{
    // The buffer budget is zeroed before the filter rectangle is read; sizes are then taken at
    // full scale with divisor 1.
    HostSetBufferSpace(0);
    workState->filterRect = HostGetFilterRect();
    SetImageSize(workState, workState->filterRect, 1);
    ComputeRowBufferSizes(workState);
}

void ComputeRowBufferSizes(WorkState* workState)
{
    const int32_t longest = std::max(workState->renderWidth, workState->renderHeight);
    // Example: 1000 wide and 400 high give max(2 * 1004, 3000 + 2184) = 5184 cells.
    workState->rowCells = std::max(2 * (longest + 4), 3 * workState->renderWidth + 2184);
}

void RequestBufferSpace(WorkState* workState)
{
    // Entry 1 is the row buffer in bytes and the other three the small buffers; the host's budget
    // is that row buffer plus kBufferSpaceExtra.
    workState->rowPlan[0] = kAuxBufferSize;
    workState->rowPlan[1] = workState->rowCells * kPixelCellSize;
    workState->rowPlan[2] = kAuxBufferSize;
    workState->rowPlan[3] = kAuxBufferSize;
    HostSetBufferSpace(workState->rowCells * kPixelCellSize + kBufferSpaceExtra);
}

void EnsureRowBuffer(WorkState* workState)
{
    // rowCells is reset to the render width plus 4, e.g. 504 for width 500; an existing buffer at
    // least this large is kept, so the buffer grows but is never shrunk here.
    workState->rowCells = VRectWidth(gRenderRect) + 4;
    const int32_t needed = workState->rowCells * kPixelCellSize;
    if (needed <= workState->rowPlan[1] && workState->rowBuffer)
        return;
    RunBufferFreeTyped(&workState->rowBuffer, &workState->rowBufferToken);
    workState->rowBuffer = static_cast<uint8_t*>(RunBufferAlloc(needed, &workState->rowBufferToken));
    // On a failed allocation the host result becomes user-canceled, rowBuffer is null and
    // rowPlan[1] keeps its old size.
    if (!workState->rowBuffer) {
        HostSetResult(kUserCanceledErr);
        return;
    }
    workState->rowPlan[1] = needed;
}

void HostSetPlaneRequest(WorkState*, int32_t divisor, int16_t padding)
{
    const int16_t planes = HostGetPlanes();
    gFilterRecord->inLoPlane = 0;
    gFilterRecord->inHiPlane = int16_t(planes - 1);
    gFilterRecord->outLoPlane = 0;
    gFilterRecord->outHiPlane = int16_t(planes - 1);
    // The rates are 16.16 fixed point: divisor 2 gives 131072, one sample per two pixels.
    gFilterRecord->inputRate = divisor * 65536;
    gFilterRecord->maskRate = divisor * 65536;
    gFilterRecord->inputPadding = padding;
    gFilterRecord->outputPadding = padding;
    gFilterRecord->maskPadding = padding;
    gFilterRecord->inPreDummyPlanes = 0;
    gFilterRecord->inPostDummyPlanes = 0;
    gFilterRecord->outPreDummyPlanes = 0;
    gFilterRecord->outPostDummyPlanes = 0;
}

// A one-pixel rectangle at the filter's top-left corner, used for the minimal output and mask
// requests.
static VRect OnePixelAtFilterOrigin()
{
    const VRect filter = HostGetFilterRect();
    return VRect{filter.top, filter.left, filter.top + 1, filter.left + 1};
}

void HostRequestScaledSource(WorkState* workState, int32_t divisor)
{
    const VRect r = gRenderRect;
    SetImageSize(workState, r, divisor);
    HostSetInRect(r);
    HostSetOutRect(r);
    // Without a host mask the mask request is one pixel; when wantMask is false it is forced to
    // one pixel even if the host has a mask, before ComputeRequestOffsets reads the host's
    // rectangles back.
    HostSetMaskRect(HostGetHaveMask() ? r : OnePixelAtFilterOrigin());
    if (!workState->wantMask)
        HostRequestMinimalMask();
    HostSetPlaneRequest(workState, divisor, kPaddingEdgeReplication);
    ComputeRequestOffsets(workState, r.top);
}

void ResetRenderRectToFilter(WorkState* workState)
{
    gRenderRect = HostGetFilterRect();
    gSettings->zoomDivisor = 1;
    HostRequestScaledSource(workState, 1);
}

void HostClearRequestRects(WorkState*)
{
    const VRect empty = {0, 0, 0, 0};
    HostSetInRect(empty);
    HostSetOutRect(empty);
    HostSetMaskRect(empty);
}

void HostRequestMinimalOut()
{
    HostSetOutRect(OnePixelAtFilterOrigin());
}

void HostRequestMinimalMask()
{
    HostSetMaskRect(OnePixelAtFilterOrigin());
}

void ComputeRequestOffsets(WorkState* workState, int32_t row0)
{
    const VRect mask = HostGetMaskRect();
    const VRect in = HostGetInRect();
    // Mask rows, then input rows, each inclusive and relative to row0: mask rows 10 to 20 with
    // row0 10 give 0 and 9.
    workState->requestRows[0] = mask.top - row0;
    workState->requestRows[1] = mask.bottom - row0 - 1;
    workState->requestRows[2] = in.top - row0;
    workState->requestRows[3] = in.bottom - row0 - 1;
}

void ComputePassRect(WorkState* workState, int32_t divisor)
{
    // A host without preview procs always gets full scale, and the stored divisor is reset with
    // it.
    if (HostLacksPreviewProcs()) {
        divisor = 1;
        gSettings->zoomDivisor = 1;
    }
    const VRect filter = HostGetFilterRect();
    VRect r = filter;
    // All four coordinates are divided: filter 100, 200, 3100, 2200 at divisor 4 gives 25, 50,
    // 775, 550, then the size is capped by previewFrame; the rows below are measured from the
    // unscaled filter top.
    VRectScale(&r, 1, divisor);
    VRectLimitSize(&r, workState->previewFrame, &r);
    workState->passRect = r;
    workState->requestRows[0] = r.top - filter.top;
    workState->requestRows[1] = r.bottom - filter.top - 1;
    workState->requestRows[2] = r.top - filter.top;
    workState->requestRows[3] = r.bottom - filter.top - 1;
    // passRect is stored in any case, but the render and planar sizes change only while the host
    // result is zero.
    if (HostGetResult() == 0) {
        SetImageSize(workState, r, divisor);
        workState->planarWidth = VRectWidth(workState->passRect);
        workState->planarHeight = VRectHeight(workState->passRect);
        workState->planarPlaneSize = workState->planarWidth * workState->planarHeight;
    }
}

// How many times a side must be divided to fit a frame side: sizes are 32-bit (documents pass
// 32,767 pixels), an empty side needs no division and an empty frame side counts as one pixel.
static int32_t FitRatio(int32_t side, int32_t frameSide)
{
    if (side <= 0)
        return 1;
    const int64_t limit = std::max<int64_t>(1, std::min(side, frameSide));
    // Ceiling division: side 3000 and frame side 800 give (3000 + 799) / 800 = 4; frame side 0
    // becomes 1, so the ratio equals the side.
    return int32_t((int64_t(side) + limit - 1) / limit);
}

void ComputeFitScale(const VRect& image, VRect* frame, int32_t* divisor)
{
    // The larger ratio makes both sides fit; frame becomes the scaled image, and fitDivisor keeps
    // d even where the returned divisor is forced to 1.
    const int32_t d = std::max(FitRatio(VRectWidth(image), VRectWidth(*frame)),
                               FitRatio(VRectHeight(image), VRectHeight(*frame)));
    VRect scaled = image;
    VRectScale(&scaled, 1, d);
    *frame = scaled;
    if (gWorkState)
        gWorkState->fitDivisor = d;
    *divisor = HostLacksPreviewProcs() ? 1 : d;
}

void RectInsetAndClip(VRect* out, const VRect& frame, const VRect& rect)
{
    VRect r = rect;
    // Insetting by 2 shrinks width and height by 4 each before the size is capped by frame's size;
    // frame's position is ignored.
    VRectInset(&r, 2, 2);
    VRectLimitSize(out, frame, &r);
}

void CaptureHostRects(HostRequestState* state, WorkState* workState)
{
    state->inRect = HostGetInRect();
    state->outRect = HostGetOutRect();
    state->maskRect = HostGetMaskRect();
    state->zoomDivisor = gSettings->zoomDivisor;
    state->requestBase = workState->requestBase;
    state->renderTop = gRenderRect.top;
}

void SaveHostRequestState(HostRequestState* state, WorkState* workState)
{
    CaptureHostRects(state, workState);
    state->scrollX = gSettings->scrollX;
    state->scrollY = gSettings->scrollY;
    state->runMode = gSettings->runMode;
}

void ApplyHostRequestState(HostRequestState* state, WorkState* workState)
{
    HostSetInRect(state->inRect);
    HostSetOutRect(state->outRect);
    HostSetMaskRect(state->maskRect);
    // The out and mask rectangles are read back after setting, so the state holds what the host
    // now has; the pass rectangle is recomputed only in run mode 1.
    state->outRect = HostGetOutRect();
    state->maskRect = HostGetMaskRect();
    gSettings->zoomDivisor = state->zoomDivisor;
    workState->requestBase = state->requestBase;
    if (gSettings->runMode == 1)
        ComputePassRect(workState, gSettings->zoomDivisor);
}

void RestoreHostRequestState(HostRequestState* state, WorkState* workState)
{
    // Scroll and run mode are restored first because ApplyHostRequestState tests runMode.
    gSettings->scrollX = state->scrollX;
    gSettings->scrollY = state->scrollY;
    gSettings->runMode = state->runMode;
    ApplyHostRequestState(state, workState);
}

void ResetRenderPass(WorkState* workState)
{
    SetImageSize(workState, gRenderRect, 1);
    gSettings->scrollX = 0;
    gSettings->scrollY = 0;
}

VPoint HostGetFloatCoord()
{
    // A big-document host supplies a 32-bit point; otherwise the 16-bit point is widened, with its
    // vertical value first.
    if (HostUsesBigDocument())
        return gFilterRecord->bigDocumentData->floatCoord32;
    return VPoint{gFilterRecord->floatCoord.v, gFilterRecord->floatCoord.h};
}

int32_t HostRequestDivisor()
{
    // zoomDivisor is narrowed to 16 bits and anything below 1 becomes 1.
    const int32_t d = int16_t(gSettings->zoomDivisor);
    return d < 1 ? 1 : d;
}

void HostRequestOffset(int32_t* dx, int32_t* dy)
{
    const int32_t d = HostRequestDivisor();
    const VPoint f = HostGetFloatCoord();
    *dx = f.h / d + gSettings->scrollX / d;
    *dy = f.v / d + gSettings->scrollY / d;
}

void RequestHostRects(const VRect& rect)
{
    int32_t dx = 0;
    int32_t dy = 0;
    HostRequestOffset(&dx, &dy);
    VRect request = {};
    VRectOffset(&request, rect, dx, dy);
    HostSetInRect(request);
    HostSetOutRect(request);
    // The mask rectangle is set only for a host with a mask; the plane request uses the global
    // work state, and autoMask is cleared.
    if (HostGetHaveMask())
        HostSetMaskRect(request);
    HostSetPlaneRequest(gWorkState, HostRequestDivisor(), kPaddingEdgeReplication);
    gFilterRecord->autoMask = 0;
}
