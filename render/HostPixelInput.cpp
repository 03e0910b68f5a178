// Reading the pixel underneath and the selection mask from the host's buffers.
#include "render/HostPixelInput.h"

#include "host/HostAccess.h"
#include "host/RenderRects.h"

namespace {

// The test order matters for documents that would match more than one depth class.
HostDepthClass HostDepthClassNow()
{
    if (HostIs8BitImage())
        return kDepth8;
    if (HostIs16BitImage())
        return kDepth16;
    if (HostIs32BitImage())
        return kDepth32;
    return kDepthNone;
}

HostBufferView BufferView(const void* data, const VRect& delivered)
{
    HostBufferView view{data, delivered, 0, 0};
    // HostRequestOffset fills dx and dy, the shift from piece positions to the host's positions
    // that every later position lookup on this view adds.
    HostRequestOffset(&view.dx, &view.dy);
    return view;
}

}  // namespace

bool HostBufferPosition(const VRect& delivered, const void* data, int32_t x, int32_t y, int32_t* column,
                        int32_t* row)
{
    // Without data, column and row are left untouched.
    if (!data)
        return false;
    return HostBufferViewPosition(BufferView(data, delivered), x, y, column, row);
}

void HostSourceViewCapture(HostSourceView* view)
{
    view->buffer = BufferView(HostGetInData(), HostGetInRect());
    view->depth = HostDepthClassNow();
    // Samples per pixel span the planes from low to high inclusive: planes 0 to 3 give a stride of
    // 4.
    view->stride = int16_t(HostGetInHiPlane() - HostGetInLoPlane() + 1);
    view->planes = HostGetPlanes();
    view->transparency = HostIsEditableTransparency();
    // The read takes this as the transparency sample's index only when transparency is set and it
    // lies below the stride; otherwise alpha reads 1.
    view->alphaIndex = HostGetInLayerPlanes();
    view->rowBytes = HostGetInRowBytes();
}

void HostMaskViewCapture(HostMaskView* view)
{
    view->buffer = BufferView(HostGetMaskData(), HostGetMaskRect());
    view->rowBytes = HostGetMaskRowBytes();
}

void ReadSourcePixel(int32_t x, int32_t y, float pixel[4], const VRect& rect)
{
    HostSourceView view;
    // Each call captures the host's record afresh; a loop over many pixels can capture once and
    // call HostSourceViewRead itself.
    HostSourceViewCapture(&view);
    HostSourceViewRead(view, x, y, pixel, rect);
}

float ReadMaskValue(int32_t x, int32_t y, const VRect& rect)
{
    HostMaskView view;
    HostMaskViewCapture(&view);
    return HostMaskViewRead(view, x, y, rect);
}
