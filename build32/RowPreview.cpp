// The 32-bit module's dialog preview, drawn through the host: the host delivers the preview
// region at the preview's divisor, each rendered row is composited into the host's output
// buffer, and the host's display procedure shows that buffer while the rows come in.
#include "build32/RowPreview.h"

#include <algorithm>

#include "build32/Rect16.h"
#include "build32/RowExport.h"
#include "build32/RowDriver.h"
#include "host/DialogServices.h"
#include "host/HostAccess.h"
#include "host/PreviewBuffer.h"
#include "host/RectColor.h"
#include "host/RenderRects.h"
#include "host/RenderSnapshot.h"
#include "host/SettingsRecord.h"
#include "host/WorkState.h"
#include "render/RenderEntry.h"
#include "render/RenderPreparation.h"
#include "ui/DialogPlatform.h"
#include "ui/PreviewPane.h"

namespace {

// OnRowRendered compares these two signatures with HostGetHostSig to pick the hosts that are
// painted only every kPreviewPaintRows rows.
constexpr FourCC kSigPhotoshop = MakeFourCC('8', 'B', 'I', 'M');
constexpr FourCC kSigElements = MakeFourCC('8', 'E', 'L', 'E');

// A depth of 16 gives 2 bytes and 32 gives 4; any other depth, 8 included, gives 1.
// DrawRenderedRowsInPreview draws straight from the host's buffer only when this is 1.
int32_t SampleBytes()
{
    return gFilterRecord->depth == 16 ? 2 : gFilterRecord->depth == 32 ? 4 : 1;
}

// A 4-byte sample is read as a float and a 2-byte sample as an unsigned 16-bit value, each through
// its converter, while a 1-byte sample is returned unchanged.
uint8_t PreviewByteAt(const uint8_t* sample, int32_t bytes)
{
    if (bytes == 4)
        return PreviewByteFromFloat(*reinterpret_cast<const float*>(sample));
    if (bytes == 2)
        return PreviewByteFrom16(*reinterpret_cast<const uint16_t*>(sample));
    return *sample;
}

// Row y of a host buffer (samples interleaved, `stride` of them a pixel) into row y of the
// dialog's 8-bit planar picture.
void CopyHostRowToPicture(WorkState* workState, const uint8_t* row, int32_t stride, int32_t y)
{
    uint8_t* picture = workState->planarBuffer;
    // A missing picture or row, or a row outside the picture's height, writes nothing, so host
    // rows below the picture are dropped.
    if (!picture || !row || y < 0 || y >= workState->planarHeight)
        return;
    const int32_t bytes = SampleBytes();
    // Only the planes both sides have are copied. For example, stride 4 into a 3-plane picture
    // copies the first three channels, and stride 1 fills plane 0 alone.
    const int32_t planes = std::min<int32_t>(workState->planarPlanes, stride);
    const int32_t width = workState->planarWidth;
    for (int32_t p = 0; p < planes; ++p) {
        // Plane p, row y starts at p * planeSize + y * width, and 64-bit products keep large
        // pictures in range. The source sample sits at (x * stride + p) * bytes; for x 2, stride
        // 3, p 1 and 2 bytes, that is byte 14. The row must hold planarWidth pixels.
        uint8_t* target = picture + int64_t(p) * workState->planarPlaneSize + int64_t(y) * width;
        for (int32_t x = 0; x < width; ++x)
            target[x] = PreviewByteAt(row + (int64_t(x) * stride + p) * bytes, bytes);
    }
}

int32_t OutPlanes()
{
    // The plane range is inclusive, so lo 0 and hi 2 give 3; this is the interleave stride of one
    // output pixel.
    return gFilterRecord->outHiPlane - gFilterRecord->outLoPlane + 1;
}

// The host's output buffer as the host's display procedure reads it.
PSPixelMap HostOutBufferPixelMap()
{
    // colBytes is the plane count and planeBytes is 1, which describes the host's interleaved
    // 8-bit layout. The map is therefore used only when SampleBytes is 1.
    PSPixelMap map{};
    map.version = 1;
    map.bounds = HostGetOutRect();
    map.imageMode = gFilterRecord->imageMode;
    map.rowBytes = HostGetOutRowBytes();
    map.colBytes = OutPlanes();
    map.planeBytes = 1;
    map.baseAddr = HostGetOutData();
    return map;
}

// The preview region at the preview's divisor, from the scroll position on.
void RequestPreviewRegion(WorkState* workState)
{
    // The advance makes the host deliver the requested region; any failure is left in the result
    // word, which RenderPreviewNow tests next.
    RequestHostRects(VRect{0, 0, workState->planarHeight, workState->planarWidth});
    HostAdvanceState();
}

// SetRowRenderRoutines installs these three routines for the preview, the export passes and the
// preview drag.
const RowRenderRoutines kRowRenderRoutines = {RenderPreviewNow, RenderExportPassByRows, RefreshPannedSource};

}  // namespace

void UseRowRenderRoutines()
{
    SetRowRenderRoutines(&kRowRenderRoutines);
}

void RenderPreviewNow(WorkState* workState)
{
    gSettings->runMode = kRunOwnBuffer;
    BeginRowRender(workState);
    // Nothing has been saved before this point, so leaving here leaves nothing to put back.
    if (!gSettings->sourceLoaded)
        return;
    // The mode is set again after the load, so the render below runs as an own-buffer run whatever
    // BeginRowRender left.
    gSettings->runMode = kRunOwnBuffer;

    // The request state, the settings and the render rectangle are saved before SetImageSize and
    // the preview request change them. All three are restored at the end, so the document's render
    // finds its request as it was.
    HostRequestState savedState{};
    SaveHostRequestState(&savedState, workState);
    SettingsRecord snapshot;
    SaveRenderSnapshot(&snapshot);
    const VRect savedRect = GetRenderRect();
    SetImageSize(workState, workState->passRect, gSettings->zoomDivisor);
    RequestPreviewRegion(workState);

    RowDriverState& rows = workState->rowDriver;
    const int32_t height = workState->renderHeight;
    // Both extent pairs cover every row, for example 0 to 299 for a height of 300, because the
    // whole region is delivered at once.
    rows.requestExtents[0] = rows.requestExtents[2] = 0;
    rows.requestExtents[1] = rows.requestExtents[3] = height - 1;
    BuildRampTables(workState);
    if (HostGetResult() == 0 && PrepareRenderSource(workState)) {
        ResetRowState(workState);
        // With rowsPainted at 0, the first paint copies from row 0 and tells the pane it is the
        // first paint.
        rows.rowsPainted = 0;
        if (HostGetResult() == 0 && HostGetDisplayPixels() && HostGetInData())
            RenderAllRowsLocally(workState);
    }
    // EndRowRender runs on every path past the load and frees whatever preparation built.
    EndRowRender(workState);

    RestoreHostRequestState(&savedState, workState);
    SetRenderRectByValue(savedRect);
    RestoreRenderSnapshot(&snapshot);
}

void RenderAllRowsLocally(WorkState* workState)
{
    RowDriverState& rows = workState->rowDriver;
    // A set result word clears moreRows and ends the loop without a step. Being a do-while, the
    // loop steps once even when moreRows is already 0 on entry.
    do {
        if (HostGetResult() != 0)
            rows.moreRows = 0;
        else
            RenderRowStep(workState);
    } while (rows.moreRows == 1 && HostGetResult() == 0);
}

void OnRowRendered(WorkState* workState, int32_t row)
{
    // Only own-buffer runs, which means the dialog preview, reach the pane; export passes run in
    // kRunExportImage.
    if (gSettings->runMode != kRunOwnBuffer || !HostHasAdvanceState() || !HostGetDisplayPixels())
        return;
    const FourCC sig = HostGetHostSig();
    const bool slowDisplay = sig == kSigPhotoshop || sig == kSigElements;
    // The last row is painted too, or the rows after the last hundred would never be shown.
    const bool last = row >= workState->rowDriver.rowsTotal - 1;
    // For a slow host with 250 rows, rows 99, 199 and the last row, 249, are painted. Each paint
    // copies every row since the previous one, so no row is skipped.
    if (slowDisplay && row % kPreviewPaintRows != kPreviewPaintRows - 1 && !last)
        return;
    DrawRenderedRowsInPreview(workState, row);
}

void DrawRenderedRowsInPreview(WorkState* workState, int32_t row)
{
    const uint8_t* out = static_cast<const uint8_t*>(HostGetOutData());
    // With no output buffer, rowsPainted is left as it was, so the next paint starts from the same
    // row.
    if (!out)
        return;
    RowDriverState& rows = workState->rowDriver;
    const bool first = rows.rowsPainted == 0;
    // For example, with rowsPainted at 100 and row 199, rows 100 to 199 are copied and rowsPainted
    // becomes 200.
    for (int32_t y = std::max(rows.rowsPainted, 0); y <= row; ++y)
        CopyHostRowToPicture(workState, out + int64_t(y) * HostGetOutRowBytes(), OutPlanes(), y);
    rows.rowsPainted = row + 1;

    PSPixelMap map{};
    VRect source{};
    // 8-bit rows are drawn from the host's buffer over its output rectangle, while deeper rows are
    // drawn from the planar copy over passRect.
    if (SampleBytes() == 1) {
        map = HostOutBufferPixelMap();
        source = map.bounds;
    } else {
        // The display procedure draws bytes: deeper rows are shown from their 8-bit copy.
        source = workState->passRect;
        map = PlanarBufferPixelMap(source);
    }
    DlgDrawPixelsInPreviewPane(gMainDialogWindow, &map, &source, first);
}

void RefreshPannedSource(WorkState* workState)
{
    // A zoom setting of zero or below is treated as 1.
    const int32_t divisor = std::max(gSettings->zoomDivisor, 1);
    VRect scaled = HostGetFilterRect();
    VRectScale(&scaled, 1, divisor);
    // The region starts picture-sized at the origin, is limited to the size of the scaled filter
    // rectangle, and is then moved to the host's offset, with dy as the top and dx as the left.
    Rect region = {0, 0, int16_t(workState->planarHeight), int16_t(workState->planarWidth)};
    RectLimitSize16(Rect16FromVRect(scaled), &region);
    int32_t dx = 0;
    int32_t dy = 0;
    HostRequestOffset(&dx, &dy);
    RectMoveTo16(&region, Rect{int16_t(dy), int16_t(dx), int16_t(dy), int16_t(dx)});

    // The same region is used for input, output and any mask, so their rows line up.
    RectCopy16(&gFilterRecord->inRect, region);
    RectCopy16(&gFilterRecord->outRect, region);
    if (HostGetHaveMask())
        RectCopy16(&gFilterRecord->maskRect, region);
    HostSetPlaneRequest(workState, divisor, kPaddingEdgeReplication);
    // Without advanceState, only the rectangles change and the picture keeps its old rows.
    if (!HostHasAdvanceState())
        return;
    HostAdvanceState();
    if (HostGetResult() == 0)
        LoadSourceRectIntoImage(workState);
}

void LoadSourceRectIntoImage(WorkState* workState)
{
    const VRect in = HostGetInRect();
    const int32_t height = in.bottom - in.top;
    RowDriverState& rows = workState->rowDriver;
    // As in RenderPreviewNow, the extents cover the delivered height, and input row y lands in
    // picture row y.
    rows.requestExtents[0] = rows.requestExtents[2] = 0;
    rows.requestExtents[1] = rows.requestExtents[3] = height - 1;
    for (int32_t y = 0; y < height; ++y)
        LoadSourceRowIntoImage(workState, y);
}

void LoadSourceRowIntoImage(WorkState* workState, int32_t row)
{
    const uint8_t* in = static_cast<const uint8_t*>(HostGetInData());
    if (!in)
        return;
    // The input plane range is inclusive, so planes 0 to 3 give a stride of 4.
    const int32_t stride = HostGetInHiPlane() - HostGetInLoPlane() + 1;
    CopyHostRowToPicture(workState, in + int64_t(row) * HostGetInRowBytes(), stride, row);
}
