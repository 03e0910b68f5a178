// Reading the host's buffers of a finished piece's request: the pixel under each output pixel
// and the selection coverage there. The views are taken from the host's record once per piece,
// on the calling thread after advanceState, so that a worker reads the buffers without it.
#pragma once

#include <cstdint>

#include "protocol/FilterProtocol.h"

// The host's in and out buffers hold samples of one depth class.
enum HostDepthClass : int32_t { kDepthNone, kDepth8, kDepth16, kDepth32 };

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

inline bool HostPositionInsidePiece(int32_t x, int32_t y, const VRect& rect)
{
    const int64_t col = int64_t(x) - rect.left;
    const int64_t row = int64_t(y) - rect.top;
    return col >= 0 && col < int64_t(rect.right) - rect.left && row >= 0 && row < int64_t(rect.bottom) - rect.top;
}

template <typename Sample>
inline void HostReadSamples(const Sample* first, int32_t planes, int32_t stride, bool transparency,
                            int32_t alphaIndex, float scale, float pixel[4])
{
    if (planes >= 3 && stride >= 3) {
        pixel[0] = float(first[0]) * scale;
        pixel[1] = float(first[1]) * scale;
        pixel[2] = float(first[2]) * scale;
    } else {
        pixel[0] = pixel[1] = pixel[2] = float(first[0]) * scale;
    }
    // A transparency index outside the delivered pixel reads as opaque.
    pixel[3] = transparency && alphaIndex >= 0 && alphaIndex < stride ? float(first[alphaIndex]) * scale : 1.0f;
}

// The reads below are inline: the compositing of a piece calls them for every pixel.
inline void HostSourceViewRead(const HostSourceView& view, int32_t x, int32_t y, float pixel[4], const VRect& rect)
{
    pixel[0] = pixel[1] = pixel[2] = pixel[3] = 0.0f;
    if (view.depth == kDepthNone || !HostPositionInsidePiece(x, y, rect))
        return;
    int32_t col = 0;
    int32_t row = 0;
    if (!HostBufferViewPosition(view.buffer, x, y, &col, &row))
        return;
    const int32_t stride = view.stride;
    if (stride < 1)
        return;
    const uint8_t* data = static_cast<const uint8_t*>(view.buffer.data);
    const int32_t rowBytes = view.rowBytes;
    switch (view.depth) {
    case kDepth8: {
        const uint8_t* first = data + int64_t(row) * rowBytes + int64_t(col) * stride;
        HostReadSamples(first, view.planes, stride, view.transparency, view.alphaIndex, float(1.0 / 255.0), pixel);
        break;
    }
    case kDepth16: {
        const uint16_t* base = reinterpret_cast<const uint16_t*>(data);
        const uint16_t* first = base + int64_t(row) * (rowBytes >> 1) + int64_t(col) * stride;
        HostReadSamples(first, view.planes, stride, view.transparency, view.alphaIndex, float(1.0 / 32768.0),
                        pixel);
        break;
    }
    case kDepth32: {
        const float* base = reinterpret_cast<const float*>(data);
        const float* first = base + int64_t(row) * (rowBytes >> 2) + int64_t(col) * stride;
        HostReadSamples(first, view.planes, stride, view.transparency, view.alphaIndex, 1.0f, pixel);
        break;
    }
    default:
        break;
    }
}

inline float HostMaskViewRead(const HostMaskView& view, int32_t x, int32_t y, const VRect& rect)
{
    const uint8_t* mask = static_cast<const uint8_t*>(view.buffer.data);
    if (!mask)
        return 1.0f;
    if (!HostPositionInsidePiece(x, y, rect))
        return 0.0f;
    int32_t col = 0;
    int32_t row = 0;
    if (!HostBufferViewPosition(view.buffer, x, y, &col, &row))
        return 1.0f;
    const uint8_t value = mask[int64_t(row) * view.rowBytes + col];
    return float(double(value) * 0.003921568627451);
}

// The pixel under (x, y) as R, G, B, A floats; transparent black where the host delivered
// nothing, outside the piece rectangle and for a document of no known depth.
void ReadSourcePixel(int32_t x, int32_t y, float pixel[4], const VRect& rect);
// Selection coverage at (x, y), 0 to 1: 1 without a mask and where the host delivered no mask
// for a position of the piece, 0 outside the piece rectangle.
float ReadMaskValue(int32_t x, int32_t y, const VRect& rect);
