// The preview's zoom and scroll.
#include "ui/PreviewZoom.h"

#include <cstdio>
#include <initializer_list>

#include "host/HostAccess.h"
#include "host/RectColor.h"
#include "host/RenderRects.h"
#include "host/SettingsRecord.h"
#include "host/WorkState.h"
#include "ui/ControlEnabling.h"
#include "ui/ControlTable.h"
#include "ui/DialogPlatform.h"

namespace {

// The centre of the image region a view shows: the rectangle moved to the origin and offset by
// the scroll at the divisor, scaled by the divisor.
void ViewCentre(const VRect& view, int32_t divisor, int32_t* cx, int32_t* cy)
{
    // The scroll is rounded down to a multiple of the divisor: scrollX 105 at divisor 4 gives left
    // 104, and a view 50 wide gives right 304 and centre 204.
    const int64_t left = (int64_t(gSettings->scrollX / divisor)) * divisor;
    const int64_t top = (int64_t(gSettings->scrollY / divisor)) * divisor;
    const int64_t right = left + int64_t(VRectWidth(view)) * divisor;
    const int64_t bottom = top + int64_t(VRectHeight(view)) * divisor;
    *cx = int32_t((left + right) / 2);
    *cy = int32_t((top + bottom) / 2);
}

}  // namespace

void HandleZoomCommand(WorkState* workState, void*, int32_t id, bool* request)
{
    // Without the host's preview procedures the zoom buttons do nothing.
    if (HostLacksPreviewProcs())
        return;
    const int32_t d = gSettings->zoomDivisor;
    const int32_t fit = workState->fitDivisor;
    bool changed = false;
    switch (id) {
    case kIdZoomOut:
        if (d < fit) {
            // Called before the new divisor is stored, while the pass rectangle still shows the
            // old view.
            KeepPreviewCentre(workState, d, d + 1);
            gSettings->zoomDivisor = d + 1;
            changed = true;
        }
        // Checked after the step, so pressing zoom out at D also puts the scroll back to the
        // corner, without a re-render request.
        if (gSettings->zoomDivisor >= fit) {
            // The whole image again: shown from its top-left corner.
            gSettings->scrollX = 0;
            gSettings->scrollY = 0;
        }
        break;
    case kIdZoomIn:
        if (d >= 2) {
            KeepPreviewCentre(workState, d, d - 1);
            gSettings->zoomDivisor = d - 1;
            changed = true;
        }
        break;
    case kIdZoomPercent:
        // Taken even when the divisor is already 1, and it then still asks for a re-render.
        KeepPreviewCentre(workState, d, 1);
        gSettings->zoomDivisor = 1;
        changed = true;
        break;
    default:
        return;
    }
    if (changed) {
        // The pass rectangle is recomputed for the new divisor before the re-render request is
        // set.
        ComputePassRect(workState, gSettings->zoomDivisor);
        *request = true;
    }
}

void UpdateZoomEnable(void* window, WorkState* workState)
{
    const int32_t d = gSettings->zoomDivisor;
    const int32_t fit = workState->fitDivisor;
    const bool lacking = HostLacksPreviewProcs();
    SetControlEnableFlag(kIdZoomOut, !lacking && d < fit);
    SetControlEnableFlag(kIdZoomIn, !lacking && d > 1);
    // The 100 percent button stays enabled unless the image fits at full size and already shows at
    // it.
    SetControlEnableFlag(kIdZoomPercent, !lacking && (fit != 1 || d != 1));
    UpdateZoomControls(window, workState);
}

void UpdateZoomControls(void* window, WorkState*)
{
    for (int32_t id : {kIdZoomOut, kIdZoomIn, kIdZoomPercent})
        ApplyControlEnabled(id, window);
    char text[16];
    // For divisor 3 the text is "33%".
    ZoomPercentText(gSettings->zoomDivisor, text, int32_t(sizeof text));
    DlgSetItemText(window, kIdZoomPercent, text);
    DlgEnableItem(window, kIdZoomPercent, IsControlEnabled(kIdZoomPercent));
    for (int32_t id : {kIdZoomPercent, kIdZoomOut, kIdZoomIn})
        DlgRedrawControl(window, id);
}

void ZoomPercentText(int32_t divisor, char* text, int32_t size)
{
    std::snprintf(text, size_t(size), "%d%%", int(100 / (divisor > 0 ? divisor : 1)));
}

void KeepPreviewCentre(WorkState* workState, int32_t oldDivisor, int32_t newDivisor)
{
    if (oldDivisor < 1 || newDivisor < 1)
        return;
    // The old centre comes from the view shown at the old divisor and the new one from the pane's
    // frame at the new divisor; their difference moves the scroll.
    VRect before = workState->passRect;
    int32_t cx0 = 0, cy0 = 0, cx1 = 0, cy1 = 0;
    ViewCentre(before, oldDivisor, &cx0, &cy0);
    ViewCentre(workState->previewFrame, newDivisor, &cx1, &cy1);
    gSettings->scrollX += cx0 - cx1;
    gSettings->scrollY += cy0 - cy1;
    // Clamped at once, so a centre kept near the image's edge cannot scroll past it.
    ClampPreviewScroll(workState, newDivisor);
}

void ClampPreviewScroll(WorkState* workState, int32_t divisor)
{
    if (divisor < 1)
        divisor = 1;
    if (gSettings->scrollX < 0)
        gSettings->scrollX = 0;
    if (gSettings->scrollY < 0)
        gSettings->scrollY = 0;
    VRect filter = HostGetFilterRect();
    VRectScale(&filter, 1, divisor);
    // The largest scroll in full-size pixels is the image's width at the divisor minus the
    // frame's, times the divisor; 0 when the image fits inside the frame.
    const int64_t maxX = (int64_t(VRectWidth(filter)) - VRectWidth(workState->previewFrame)) * divisor;
    const int64_t maxY = (int64_t(VRectHeight(filter)) - VRectHeight(workState->previewFrame)) * divisor;
    const int32_t limitX = maxX > 0 ? int32_t(maxX) : 0;
    const int32_t limitY = maxY > 0 ? int32_t(maxY) : 0;
    if (gSettings->scrollX > limitX)
        gSettings->scrollX = limitX;
    if (gSettings->scrollY > limitY)
        gSettings->scrollY = limitY;
}
