// Small operations on the three rectangle shapes (VRect, the host's 16-bit Rect, the Windows
// rectangle) and the two colour shapes (RGBColor, the Windows colour value).
#pragma once

#include <cstdint>

#include "protocol/FilterProtocol.h"

// The Windows rectangle: left, top, right, bottom.
struct WinRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

// The Windows colour value: red in the lowest byte, then green, then blue.
typedef uint32_t ColorRef;

bool VRectIsEmpty(const VRect& r);
void VRectMake(VRect* out, int32_t left, int32_t top, int32_t right, int32_t bottom);
void VRectSet(VRect* out, int32_t left, int32_t top, int32_t right, int32_t bottom);
void RectToVRect(VRect* out, const Rect& r);
Rect VRectToRect(const VRect& r);
void VRectIntersect(VRect* out, VRect* a, const VRect& b);
bool VRectEqual(const VRect& a, const VRect& b);
void VRectScale(VRect* r, int32_t m, int32_t d);
void VRectInset(VRect* r, int32_t dx, int32_t dy);
void VRectOffset(VRect* out, const VRect& r, int32_t dx, int32_t dy);
void VRectLimitSize(VRect* out, const VRect& limit, VRect* r);
void VRectToOrigin(VRect* out, const VRect& r);
void VRectCenterIn(VRect* out, VRect* r, const VRect& frame);
void Rect16ToWinRect(const Rect& r, WinRect* out);
void WinRectToRect16(const WinRect& r, Rect* out);
void WinRectToVRect(const WinRect& r, VRect* out);
void RGBColorToColorRef(const RGBColor& c, ColorRef* out);
// A channel that came through 8 bits (a chooser's pick, a recorded action's key), spread over 16
// bits: v x 257, so that 255 is full intensity and every v renders as v again. Out-of-range
// values are clamped.
uint16_t ColorChannelFrom8Bits(int32_t value);
void ColorRefToRGBColor(ColorRef c, RGBColor* out);
void GetTimeNow(uint32_t* out);

inline int32_t VRectWidth(const VRect& r) { return r.right - r.left; }
inline int32_t VRectHeight(const VRect& r) { return r.bottom - r.top; }
