// Rectangle and colour conversions; int32 arithmetic truncating toward zero.
#include "host/RectColor.h"

#include <algorithm>
#include <chrono>

bool VRectIsEmpty(const VRect& r)
{
    // Zero or negative width or height counts as empty, e.g. left 5 and right 5.
    return r.left >= r.right || r.top >= r.bottom;
}

// VRect's fields run top, left, bottom, right, so the left-top-right-bottom arguments are
// reordered here.
void VRectMake(VRect* out, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    *out = VRect{top, left, bottom, right};
}

void VRectSet(VRect* out, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    if (out)
        VRectMake(out, left, top, right, bottom);
}

void RectToVRect(VRect* out, const Rect& r)
{
    *out = VRect{r.top, r.left, r.bottom, r.right};
}

Rect VRectToRect(const VRect& r)
{
    // Coordinates outside -32768..32767 do not survive the narrowing to int16_t.
    return Rect{int16_t(r.top), int16_t(r.left), int16_t(r.bottom), int16_t(r.right)};
}

void VRectIntersect(VRect* out, VRect* a, const VRect& b)
{
    // a is changed in place and then copied to out; disjoint inputs give an inverted rectangle,
    // which VRectIsEmpty still reports as empty.
    a->left = std::max(a->left, b.left);
    a->top = std::max(a->top, b.top);
    a->right = std::min(a->right, b.right);
    a->bottom = std::min(a->bottom, b.bottom);
    *out = *a;
}

bool VRectEqual(const VRect& a, const VRect& b)
{
    return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

void VRectScale(VRect* r, int32_t m, int32_t d)
{
    // A zero divisor counts as 1; division truncates toward zero, so 7 * 1 / 2 gives 3 and -7 * 1
    // / 2 gives -3.
    if (d == 0)
        d = 1;
    // 64-bit products: a big document times a divisor must not wrap.
    auto scale = [&](int32_t v) { return int32_t(int64_t(v) * m / d); };
    r->top = scale(r->top);
    r->left = scale(r->left);
    r->bottom = scale(r->bottom);
    r->right = scale(r->right);
}

void VRectInset(VRect* r, int32_t dx, int32_t dy)
{
    r->left += dx;
    r->top += dy;
    r->right -= dx;
    r->bottom -= dy;
}

void VRectOffset(VRect* out, const VRect& r, int32_t dx, int32_t dy)
{
    *out = VRect{r.top + dy, r.left + dx, r.bottom + dy, r.right + dx};
}

void VRectLimitSize(VRect* out, const VRect& limit, VRect* r)
{
    // Only right and bottom move, and only to shrink: width 800 against a limit of width 600 sets
    // right to left + 600; the limit's position is ignored.
    if (VRectWidth(*r) > VRectWidth(limit))
        r->right = r->left + VRectWidth(limit);
    if (VRectHeight(*r) > VRectHeight(limit))
        r->bottom = r->top + VRectHeight(limit);
    *out = *r;
}

void VRectToOrigin(VRect* out, const VRect& r)
{
    *out = VRect{0, 0, r.bottom - r.top, r.right - r.left};
}

void VRectCenterIn(VRect* out, VRect* r, const VRect& frame)
{
    const int32_t width = VRectWidth(*r);
    const int32_t height = VRectHeight(*r);
    // Integer halving: a frame from 0 to 101 and width 10 give left 50 - 5 = 45 and right 55.
    r->left = (frame.left + frame.right) / 2 - width / 2;
    r->top = (frame.top + frame.bottom) / 2 - height / 2;
    r->right = r->left + width;
    r->bottom = r->top + height;
    *out = *r;
}

void Rect16ToWinRect(const Rect& r, WinRect* out)
{
    *out = WinRect{r.left, r.top, r.right, r.bottom};
}

void WinRectToRect16(const WinRect& r, Rect* out)
{
    *out = Rect{int16_t(r.top), int16_t(r.left), int16_t(r.bottom), int16_t(r.right)};
}

void WinRectToVRect(const WinRect& r, VRect* out)
{
    *out = VRect{r.top, r.left, r.bottom, r.right};
}

void RGBColorToColorRef(const RGBColor& c, ColorRef* out)
{
    *out = ColorRef(c.red >> 8) | (ColorRef(c.green >> 8) << 8) | (ColorRef(c.blue >> 8) << 16);
}

void ColorRefToRGBColor(ColorRef c, RGBColor* out)
{
    // The byte goes to the high half with a zero low byte, so 255 returns as 0xFF00, not the
    // 0xFFFF that ColorChannelFrom8Bits would give.
    out->red = uint16_t((c & 0xFF) << 8);
    out->green = uint16_t(((c >> 8) & 0xFF) << 8);
    out->blue = uint16_t(((c >> 16) & 0xFF) << 8);
}

uint16_t ColorChannelFrom8Bits(int32_t value)
{
    if (value < 0)
        value = 0;
    if (value > 255)
        value = 255;
    // 255 * 257 = 65535, the full 16-bit value.
    return uint16_t(value * 257);
}

void GetTimeNow(uint32_t* out)
{
    // Seconds since the system clock's epoch, truncated to their low 32 bits.
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
    *out = uint32_t(uint64_t(seconds.count()));
}
