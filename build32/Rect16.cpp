// 16-bit rectangle arithmetic of the 32-bit module's host requests.
#include "build32/Rect16.h"

void RectCopy16(Rect* destination, const Rect& source)
{
    *destination = source;
}

void RectOffset16(Rect* rect, int16_t dh, int16_t dv)
{
    if (!rect)
        return;
    rect->left = int16_t(rect->left + dh);
    rect->right = int16_t(rect->right + dh);
    rect->top = int16_t(rect->top + dv);
    rect->bottom = int16_t(rect->bottom + dv);
}

VRect VRectFromRect16(const Rect& rect)
{
    return VRect{rect.top, rect.left, rect.bottom, rect.right};
}
