// The host's 16-bit rectangles (top, left, bottom, right), the only ones the 32-bit module uses.
#pragma once

#include <cstdint>

#include "protocol/FilterProtocol.h"

void RectCopy16(Rect* destination, const Rect& source);
// Moves the rectangle right by dh and down by dv; nothing for a null rectangle.
void RectOffset16(Rect* rect, int16_t dh, int16_t dv);
VRect VRectFromRect16(const Rect& rect);
