// Reading the host's buffers of a finished piece's request: the pixel under each output pixel
// and the selection coverage there.
#pragma once

#include <cstdint>

#include "protocol/FilterProtocol.h"

// Where a piece position lies in one of the host's buffers: false when the host did not
// deliver it (no buffer, or outside the rectangle the host holds after advanceState).
bool HostBufferPosition(const VRect& delivered, const void* data, int32_t x, int32_t y, int32_t* column,
                        int32_t* row);

// The pixel under (x, y) as R, G, B, A floats; transparent black where the host delivered
// nothing, outside the piece rectangle and for a document of no known depth.
void ReadSourcePixel(int32_t x, int32_t y, float pixel[4], const VRect& rect);
// Selection coverage at (x, y), 0 to 1: 1 without a mask and where the host delivered no mask
// for a position of the piece, 0 outside the piece rectangle.
float ReadMaskValue(int32_t x, int32_t y, const VRect& rect);
