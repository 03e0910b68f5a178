// 16-bit rectangle arithmetic of the 32-bit module's host requests.
#include "build32/Rect16.h"

#include <algorithm>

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

void RectLimitSize16(const Rect& limit, Rect* rect)
{
    // Each side keeps the smaller of the two sizes: a rectangle at left 10 that is 100 wide, under
    // a limit 40 wide, gets right 50.
    const int32_t width = std::min(rect->right - rect->left, limit.right - limit.left);
    const int32_t height = std::min(rect->bottom - rect->top, limit.bottom - limit.top);
    rect->right = int16_t(rect->left + width);
    rect->bottom = int16_t(rect->top + height);
}

void RectMoveTo16(Rect* rect, const Rect& reference)
{
    // The offset is the difference between the two corners. A left of 5 moving to a reference left
    // of 20 shifts by 15, so the right edge moves by 15 as well.
    RectOffset16(rect, int16_t(reference.left - rect->left), int16_t(reference.top - rect->top));
}

VRect VRectFromRect16(const Rect& rect)
{
    // Both types give their edges in the order top, left, bottom, right, so each field passes over
    // in place.
    return VRect{rect.top, rect.left, rect.bottom, rect.right};
}

Rect Rect16FromVRect(const VRect& rect)
{
    return Rect{int16_t(rect.top), int16_t(rect.left), int16_t(rect.bottom), int16_t(rect.right)};
}
