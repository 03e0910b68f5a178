// The preview pane's pictures go to the screen through the host's display procedure: the
// placement of the picture in the pane and the hand-over of a pixel map.
#pragma once

#include <cstdint>

#include "protocol/FilterProtocol.h"
#include "ui/ControlTable.h"

// The top-left corner that centres a picture of the given size on the pane's item rectangle.
void PreviewImagePlacement(const ControlRect& item, int32_t width, int32_t height, int32_t* left, int32_t* top);
// The pixel map of the dialog's 8-bit planar buffer for the pass rectangle.
PSPixelMap PlanarBufferPixelMap(const VRect& passRect);
// Hands a copy of the map to the host's display procedure, left and right in order; nothing
// when the map has no pixels or the host has no display procedure.
void DisplayPixelsThroughHost(const PSPixelMap* map, const VRect* sourceRect, int32_t top, int32_t left,
                              void* platformContext);
