// Reading the pixel underneath and the selection mask from the host's buffers.
#include "render/HostPixelInput.h"

#include "host/HostAccess.h"
#include "host/RenderRects.h"

namespace {

// The host's in and out buffers hold samples of one depth class; the test order matters for
// documents that would match more than one.
enum DepthClass { kDepthNone, kDepth8, kDepth16, kDepth32 };

DepthClass HostDepthClass()
{
    if (HostIs8BitImage())
        return kDepth8;
    if (HostIs16BitImage())
        return kDepth16;
    if (HostIs32BitImage())
        return kDepth32;
    return kDepthNone;
}

bool InsidePiece(int32_t x, int32_t y, const VRect& rect)
{
    const int64_t col = int64_t(x) - rect.left;
    const int64_t row = int64_t(y) - rect.top;
    return col >= 0 && col < int64_t(rect.right) - rect.left && row >= 0 && row < int64_t(rect.bottom) - rect.top;
}

HostBufferView BufferView(const void* data, const VRect& delivered)
{
    HostBufferView view{data, delivered, 0, 0};
    HostRequestOffset(&view.dx, &view.dy);
    return view;
}

template <typename Sample>
void ReadSamples(const Sample* first, int32_t planes, int32_t stride, bool transparency, int32_t alphaIndex,
                 float scale, float pixel[4])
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

}  // namespace

bool HostBufferPosition(const VRect& delivered, const void* data, int32_t x, int32_t y, int32_t* column,
                        int32_t* row)
{
    if (!data)
        return false;
    return HostBufferViewPosition(BufferView(data, delivered), x, y, column, row);
}

void HostSourceViewCapture(HostSourceView* view)
{
    view->buffer = BufferView(HostGetInData(), HostGetInRect());
    view->depth = HostDepthClass();
    view->stride = int16_t(HostGetInHiPlane() - HostGetInLoPlane() + 1);
    view->planes = HostGetPlanes();
    view->transparency = HostIsEditableTransparency();
    view->alphaIndex = HostGetInLayerPlanes();
    view->rowBytes = HostGetInRowBytes();
}

void HostMaskViewCapture(HostMaskView* view)
{
    view->buffer = BufferView(HostGetMaskData(), HostGetMaskRect());
    view->rowBytes = HostGetMaskRowBytes();
}

void HostSourceViewRead(const HostSourceView& view, int32_t x, int32_t y, float pixel[4], const VRect& rect)
{
    pixel[0] = pixel[1] = pixel[2] = pixel[3] = 0.0f;
    if (view.depth == kDepthNone || !InsidePiece(x, y, rect))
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
        ReadSamples(first, view.planes, stride, view.transparency, view.alphaIndex, float(1.0 / 255.0), pixel);
        break;
    }
    case kDepth16: {
        const uint16_t* base = reinterpret_cast<const uint16_t*>(data);
        const uint16_t* first = base + int64_t(row) * (rowBytes >> 1) + int64_t(col) * stride;
        ReadSamples(first, view.planes, stride, view.transparency, view.alphaIndex, float(1.0 / 32768.0), pixel);
        break;
    }
    case kDepth32: {
        const float* base = reinterpret_cast<const float*>(data);
        const float* first = base + int64_t(row) * (rowBytes >> 2) + int64_t(col) * stride;
        ReadSamples(first, view.planes, stride, view.transparency, view.alphaIndex, 1.0f, pixel);
        break;
    }
    default:
        break;
    }
}

float HostMaskViewRead(const HostMaskView& view, int32_t x, int32_t y, const VRect& rect)
{
    const uint8_t* mask = static_cast<const uint8_t*>(view.buffer.data);
    if (!mask)
        return 1.0f;
    if (!InsidePiece(x, y, rect))
        return 0.0f;
    int32_t col = 0;
    int32_t row = 0;
    if (!HostBufferViewPosition(view.buffer, x, y, &col, &row))
        return 1.0f;
    const uint8_t value = mask[int64_t(row) * view.rowBytes + col];
    return float(double(value) * 0.003921568627451);
}

void ReadSourcePixel(int32_t x, int32_t y, float pixel[4], const VRect& rect)
{
    HostSourceView view;
    HostSourceViewCapture(&view);
    HostSourceViewRead(view, x, y, pixel, rect);
}

float ReadMaskValue(int32_t x, int32_t y, const VRect& rect)
{
    HostMaskView view;
    HostMaskViewCapture(&view);
    return HostMaskViewRead(view, x, y, rect);
}
