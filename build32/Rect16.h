// The host's 16-bit rectangles (top, left, bottom, right), the only ones the 32-bit module uses.
#pragma once

#include <cstdint>

#include "protocol/FilterProtocol.h"

void RectCopy16(Rect* destination, const Rect& source);
// Moves the rectangle right by dh and down by dv; nothing for a null rectangle.
void RectOffset16(Rect* rect, int16_t dh, int16_t dv);
// Shrinks the rectangle's width and height to the limit's, keeping its top-left corner.
void RectLimitSize16(const Rect& limit, Rect* rect);
// Moves the rectangle so that its top-left corner is the reference's, keeping its size.
void RectMoveTo16(Rect* rect, const Rect& reference);
VRect VRectFromRect16(const Rect& rect);
// The host's 16-bit fields hold every rectangle of a document of up to 32,767 pixels a side.
Rect Rect16FromVRect(const VRect& rect);
