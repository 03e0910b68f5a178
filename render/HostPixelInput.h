// Reading the host's buffers of a finished piece's request: the pixel under each output pixel
// and the selection coverage there. The views are taken from the host's record once per piece,
// on the calling thread after advanceState, so that a worker reads the buffers without it.
#pragma once

#include <cstdint>

#include "protocol/FilterProtocol.h"

// One buffer the host delivered: its data, the rectangle it holds and the offset from piece
// positions to the host's positions.
struct HostBufferView {
    const void* data;
    VRect delivered;
    int32_t dx;
    int32_t dy;
};

// The host's in buffer: the depth class (0 none, 1 8-bit, 2 16-bit, 3 float), the planes it
// delivers per pixel and which of them holds transparency.
struct HostSourceView {
    HostBufferView buffer;
    int32_t depth;
    int32_t stride;
    int32_t planes;
    bool transparency;
    int32_t alphaIndex;
    int32_t rowBytes;
};

struct HostMaskView {
    HostBufferView buffer;
    int32_t rowBytes;
};

// Where a piece position lies in one of the host's buffers: false when the host did not
// deliver it (no buffer, or outside the rectangle the host holds after advanceState).
bool HostBufferPosition(const VRect& delivered, const void* data, int32_t x, int32_t y, int32_t* column,
                        int32_t* row);

inline bool HostBufferViewPosition(const HostBufferView& view, int32_t x, int32_t y, int32_t* column,
                                   int32_t* row)
{
    if (!view.data)
        return false;
    const int64_t hx = int64_t(x) + view.dx;
    const int64_t hy = int64_t(y) + view.dy;
    const VRect& delivered = view.delivered;
    if (hx < delivered.left || hx >= delivered.right || hy < delivered.top || hy >= delivered.bottom)
        return false;
    *column = int32_t(hx - delivered.left);
    *row = int32_t(hy - delivered.top);
    return true;
}

void HostSourceViewCapture(HostSourceView* view);
void HostMaskViewCapture(HostMaskView* view);
void HostSourceViewRead(const HostSourceView& view, int32_t x, int32_t y, float pixel[4], const VRect& rect);
float HostMaskViewRead(const HostMaskView& view, int32_t x, int32_t y, const VRect& rect);

// The pixel under (x, y) as R, G, B, A floats; transparent black where the host delivered
// nothing, outside the piece rectangle and for a document of no known depth.
void ReadSourcePixel(int32_t x, int32_t y, float pixel[4], const VRect& rect);
// Selection coverage at (x, y), 0 to 1: 1 without a mask and where the host delivered no mask
// for a position of the piece, 0 outside the piece rectangle.
float ReadMaskValue(int32_t x, int32_t y, const VRect& rect);
