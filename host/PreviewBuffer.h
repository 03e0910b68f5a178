// The dialog's 8-bit planar picture: the buffer the preview renders into and the host's
// displayPixels shows, and the 8-bit copy of the unchanged source at the preview's zoom.
#pragma once

#include <cstdint>

struct WorkState;

// One sample of the host's image as a preview byte: floats clamped to 0..1 and scaled to 255,
// 16-bit values (32768 full) scaled to 255, both truncated.
uint8_t PreviewByteFromFloat(float value);
uint8_t PreviewByteFrom16(uint16_t value);

// Allocates one plane per plane of the host's image at the pass rectangle's size; false, with
// no buffer, when the memory cannot be had.
bool AllocSourceCopy(WorkState* workState);
void FreeSourceCopy(WorkState* workState);
// Asks the host for the pass rectangle at the preview's zoom and copies it plane by plane.
void FetchSourceCopy(WorkState* workState);
void ReadSourcePlanes(WorkState* workState);
