// The mouse on the main dialog's own controls: slider drags, panning the zoomed preview, presses
// on the memory dots, the logo and the memory-dot preview.
#include "host/DialogServices.h"
#include "host/HostAccess.h"
#include "host/PreviewBuffer.h"
#include "host/RenderRects.h"
#include "host/SettingsRecord.h"
#include "host/WorkState.h"
#include "render/RenderEntry.h"
#include "ui/ControlEnabling.h"
#include "ui/ControlValues.h"
#include "ui/DialogPlatform.h"
#include "ui/MainDialog.h"
#include "ui/MemoryDots.h"
#include "ui/PreviewZoom.h"

namespace {

// Subtracted from the pointer's x before a slider value is computed, so the value follows the
// knob's centre rather than its left edge.
constexpr int32_t kKnobHalfWidth = 4;
// Stored as the last x when a drag starts, so the first tracked move is taken as a move and sets
// the slider.
constexpr int16_t kNoLastPoint = -999;

DialogWorkingArea& Drag()
{
    return gSettings->dialogArea;
}

// Panning is offered only when the preview's divisor differs from the one that fits the whole
// image.
bool ZoomedIn(const WorkState* workState)
{
    return gSettings->zoomDivisor != workState->fitDivisor;
}

bool ItemRect(int32_t id, ControlRect* rect, void* window)
{
    return DlgGetItemRect(window, id, rect);
}

// The point a move arrives at against the last one: true (and the last point kept) when it did
// not move.
bool Unmoved(int32_t x, int32_t y)
{
    // Both coordinates are compared after truncation to 16 bits, the width in which the last point
    // is kept.
    if (Drag().lastX == int16_t(x) && Drag().lastY == int16_t(y))
        return true;
    return false;
}

void RememberPoint(int32_t x, int32_t y)
{
    Drag().lastX = int16_t(x);
    Drag().lastY = int16_t(y);
}

void DragSlider(void* window, int32_t id, int32_t x, int32_t y)
{
    x -= kKnobHalfWidth;
    if (Unmoved(x, y)) {
        RememberPoint(x, y);
        return;
    }
    ControlRect r;
    if (!DlgGetItemRect(window, id, &r))
        return;
    // The slider's rectangle and its stored range turn the pointer's x into a value; the paired
    // number field is then written so both show it.
    const int32_t value = SliderValueAt(r, gControlValues.minimum[id], gControlValues.maximum[id], x);
    SetStoredValue(window, id, value);
    SetNumberFieldValue(window, NumberFieldOfPair(id), float(value));
    RememberPoint(x, y);
}

// Shows the unprocessed source at the new scroll while the preview is dragged.
void ShowPannedPreview(void* window, WorkState* workState)
{
    // The scroll is clamped before the pass rectangle is derived from it, and the source copy is
    // reallocated for that rectangle; on a failed allocation or a host error nothing is drawn.
    ClampPreviewScroll(workState, gSettings->zoomDivisor);
    ComputePassRect(workState, gSettings->zoomDivisor);
    FreeSourceCopy(workState);
    if (!AllocSourceCopy(workState) || HostGetResult() != 0)
        return;
    const RowRenderRoutines* rows = GetRowRenderRoutines();
    // A row routine that can refresh the panned source is used in place of a plain fetch.
    if (rows && rows->refreshPannedSource)
        rows->refreshPannedSource(workState);
    else
        FetchSourceCopy(workState);
    DlgDrawPreviewPane(window, true);
}

void PanPreview(void* window, WorkState* workState, int32_t x, int32_t y)
{
    // Pointer movement in preview pixels times the zoom divisor gives source pixels: with divisor
    // 4, a move of 3 to the right gives dx 12, and scrollX falls by 12 so the image follows the
    // pointer.
    const int32_t dx = int32_t(int16_t(x - Drag().lastX)) * gSettings->zoomDivisor;
    const int32_t dy = int32_t(int16_t(y - Drag().lastY)) * gSettings->zoomDivisor;
    if (dx == 0 && dy == 0) {
        RememberPoint(x, y);
        return;
    }
    gSettings->scrollX -= dx;
    gSettings->scrollY -= dy;
    ShowPannedPreview(window, workState);
    RememberPoint(x, y);
}

void TrackPressedControl(void* window, int32_t id, int32_t x, int32_t y)
{
    // The id indexes the value store directly.
    if (id < 0 || id >= kControlIdCount)
        return;
    // The highlight bit is set only while the pointer is inside the dot, but the dot is redrawn
    // only when the point changed.
    gControlValues.value[id] &= ~kDotHighlightBit;
    ControlRect r;
    if (DlgGetItemRect(window, id, &r) && ControlRectContains(r, x, y))
        gControlValues.value[id] |= kDotHighlightBit;
    if (Unmoved(x, y)) {
        RememberPoint(x, y);
        return;
    }
    DlgRedrawControl(window, id);
    RememberPoint(x, y);
}

void ReleaseControlHighlight(void* window)
{
    const int32_t id = Drag().dragControl;
    // Only a memory dot that still shows the highlight is cleared and redrawn.
    if (!IsMemoryDotControl(id) || !(gControlValues.value[id] & kDotHighlightBit))
        return;
    gControlValues.value[id] &= ~kDotHighlightBit;
    DlgRedrawControl(window, id);
}

}  // namespace

int32_t SliderValueAt(const ControlRect& slider, int32_t minimum, int32_t maximum, int32_t x)
{
    // A range below 1 is raised to 1, so a slider whose minimum equals its maximum still has a
    // divisor.
    const int32_t range = maximum - minimum > 1 ? maximum - minimum : 1;
    const int32_t span = slider.right - (slider.left + 1) - 13;
    // With left 10, right 120, minimum 0 and maximum 100: range 100, span 96, and x 59 gives 0 +
    // 48 × 100 / 96 = 50; the product is taken in 64 bits and the result is clamped to the range.
    int64_t value = minimum + int64_t(x - (slider.left + 1)) * range / (span != 0 ? span : 1);
    if (value < minimum)
        value = minimum;
    if (value > maximum)
        value = maximum;
    return int32_t(value);
}

void MainDialogPress(void* window, WorkState* workState, int32_t x, int32_t y, bool rightButton, bool controlKey)
{
    // Flag 0 records a right-button press, flag 1 a left-button press with the control key down.
    workState->dialogFlags[0] = rightButton ? 1 : 0;
    workState->dialogFlags[1] = !rightButton && controlKey ? 1 : 0;
    const int32_t id = HitTestControls(x, y, ControlEnableFlags(), ItemRect, window);
    // A press on an unzoomed preview does nothing; on a zoomed one it starts a pan from the press
    // point.
    if (id == kIdPreview) {
        if (!ZoomedIn(workState))
            return;
        Drag().dragControl = kIdPreview;
        DlgCaptureMouse(window);
        RememberPoint(x, y);
        SetPanCursor();
        return;
    }
    if (id >= 0 && IsDraggableControl(id)) {
        DlgCaptureMouse(window);
        Drag().dragControl = id;
        Drag().lastX = kNoLastPoint;
        // The press is fed back as a move, so TrackControlDrag sets the slider or highlights the
        // dot at the press point at once.
        DlgPostMouseMove(window, x, y);
    }
}

void TrackControlDrag(void* window, WorkState* workState, int32_t x, int32_t y)
{
    const int32_t drag = Drag().dragControl;
    // The cursor is the pan hand while panning, the drag cursor when idle over a zoomed preview,
    // and the arrow otherwise.
    int32_t cursor = drag == kIdPreview ? kCursorPan : kCursorArrow;
    if (drag < 0) {
        ControlRect preview;
        if (DlgGetItemRect(window, kIdPreview, &preview) && ControlRectContains(preview, x, y) && ZoomedIn(workState))
            cursor = kCursorDrag;
        // Only without a drag: each memory dot under the pointer gets a hover call telling whether
        // its slot is not empty.
        for (int32_t slot = 0; slot < kMemoryDotSlots; ++slot) {
            ControlRect dot;
            if (DlgGetItemRect(window, MemoryDotControlId(slot), &dot) && ControlRectContains(dot, x, y))
                HoverMemoryDot(workState, window, gMemoryDots.state[slot] != kDotEmpty, slot);
        }
    }
    if (cursor == kCursorPan)
        SetPanCursor();
    else if (cursor == kCursorDrag)
        SetDragCursor();
    else
        SetArrowCursor();
    if (drag == kIdPreview)
        PanPreview(window, workState, x, y);
    else if (IsSliderControl(drag))
        DragSlider(window, drag, x, y);
    else if (IsMemoryDotControl(drag))
        TrackPressedControl(window, drag, x, y);
}

void FinishControlDrag(void* window, WorkState* workState)
{
    DlgReleaseMouse(window);
    ReleaseControlHighlight(window);
    const int32_t drag = Drag().dragControl;
    const int32_t kind = GetControlKind(drag);
    // Logo, memory dots and the dot preview act on release through a posted command, and clearing
    // the drag keeps them out of the undo step below.
    if (kind == kKindLogo || kind == kKindMemoryDot || kind == kKindDotPreview) {
        // Handled as a click wherever the button went up.
        DlgPostCommand(window, drag);
        Drag().dragControl = -1;
    }
    // A drag not handled as a click saves an undo step; with auto-preview on, the pending
    // re-render timer is stopped and the preview is redrawn at once.
    if (Drag().dragControl >= 0) {
        SaveUndoAfterCommand(workState, Drag().dragControl, window);
        if (IsAutoPreviewOn(window, workState)) {
            DlgStopTimer(window, kRerenderTimer);
            RefreshPreview(window, workState);
        }
    }
    Drag().dragControl = -1;
}
