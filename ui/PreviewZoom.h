// The preview's zoom: the divisor d of the settings (1 full size, 2 half size, ...), the fit
// divisor D that shows the whole image, the scroll offsets in full-size pixels, and the three
// zoom buttons.
#pragma once

#include <cstdint>

struct WorkState;

// Zoom out (33), zoom in (32) or 100 percent (34); sets *request when the zoom changed.
void HandleZoomCommand(WorkState* workState, void* window, int32_t id, bool* request);
// The three buttons' enable flags from d and D, then UpdateZoomControls.
void UpdateZoomEnable(void* window, WorkState* workState);
void UpdateZoomControls(void* window, WorkState* workState);
// The zoom button's text: 100 / d as an integer and "%".
void ZoomPercentText(int32_t divisor, char* text, int32_t size);
// Moves the scroll offsets so that the view keeps its centre from the old divisor to the new.
void KeepPreviewCentre(WorkState* workState, int32_t oldDivisor, int32_t newDivisor);
// Keeps the scroll offsets inside the image seen at the divisor.
void ClampPreviewScroll(WorkState* workState, int32_t divisor);
