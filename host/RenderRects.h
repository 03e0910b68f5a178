// The render rectangle, the sizes derived from it, the rectangles, planes, rates and paddings
// requested from the host, and the saving and restoring of a request around another pass.
#pragma once

#include <cstdint>

#include "protocol/FilterProtocol.h"

struct WorkState;

extern VRect gRenderRect;

// The host's request state of one moment, put back after an export pass or a preview.
struct HostRequestState {
    VRect inRect;
    VRect outRect;
    VRect maskRect;
    int32_t zoomDivisor;
    int32_t renderTop;
    int32_t requestBase;
    int32_t scrollX;
    int32_t scrollY;
    int32_t runMode;
};
static_assert(sizeof(HostRequestState) == 18 * 4);

void SetRenderRectByValue(VRect rect);
VRect GetRenderRect();
void SwapRenderRect(VRect* old, const VRect& replacement);
void SetImageSize(WorkState* workState, const VRect& rect, int32_t divisor);
void InitFilterRect(WorkState* workState);
void ComputeRowBufferSizes(WorkState* workState);
void RequestBufferSpace(WorkState* workState);
void EnsureRowBuffer(WorkState* workState);
void HostSetPlaneRequest(WorkState* workState, int32_t divisor, int16_t padding);
void HostRequestScaledSource(WorkState* workState, int32_t divisor);
void ResetRenderRectToFilter(WorkState* workState);
void HostClearRequestRects(WorkState* workState);
void HostRequestMinimalOut();
void HostRequestMinimalMask();
void ComputeRequestOffsets(WorkState* workState, int32_t row0);
void ComputePassRect(WorkState* workState, int32_t divisor);
void ComputeFitScale(const VRect& image, VRect* frame, int32_t* divisor);
void RectInsetAndClip(VRect* out, const VRect& frame, const VRect& rect);
void CaptureHostRects(HostRequestState* state, WorkState* workState);
void SaveHostRequestState(HostRequestState* state, WorkState* workState);
void ApplyHostRequestState(HostRequestState* state, WorkState* workState);
void RestoreHostRequestState(HostRequestState* state, WorkState* workState);
void ResetRenderPass(WorkState* workState);
// The host's origin of the filtered area: the 32-bit field when the host offers big documents,
// else the filter rectangle's corner, which is where the host's 16-bit field points.
VPoint HostGetFloatCoord();
// The pass divisor as the host's sampling rate reads it: the settings' divisor as a signed 16-bit
// value, 1 in place of a value below 1 (no rate of the host samples backwards or not at all).
int32_t HostRequestDivisor();
// From piece coordinates to the coordinates of the host's request: the origin of the filtered
// area and the preview scroll, each divided by the pass divisor.
void HostRequestOffset(int32_t* dx, int32_t* dy);
// Asks the host for the piece rectangle (relative to the planned rectangle) in the document.
void RequestHostRects(const VRect& rect);
