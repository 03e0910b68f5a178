// Placement and hand-over of the preview pane's pictures.
#include "ui/PreviewPane.h"

#include "host/HostAccess.h"
#include "host/WorkState.h"

// For an item from 10 to 210 and a width of 100, left is (10 + 210 - 100) / 2 = 60; a picture
// larger than the item gets a corner outside it.
void PreviewImagePlacement(const ControlRect& item, int32_t width, int32_t height, int32_t* left, int32_t* top)
{
    *left = (item.left + item.right - width) / 2;
    *top = (item.top + item.bottom - height) / 2;
}

PSPixelMap PlanarBufferPixelMap(const VRect& passRect)
{
    PSPixelMap map{};
    const WorkState* workState = gWorkState;
    map.version = 1;
    map.bounds = passRect;
    map.imageMode = ImageModeTo8Bit(gFilterRecord->imageMode);
    // One byte per sample with the planes one after another: a row is planarWidth bytes, and the
    // next plane starts planarPlaneSize bytes on.
    map.rowBytes = workState->planarWidth;
    map.colBytes = 1;
    map.planeBytes = workState->planarPlaneSize;
    map.baseAddr = workState->planarBuffer;
    return map;
}

void DisplayPixelsThroughHost(const PSPixelMap* map, const VRect* sourceRect, int32_t top, int32_t left,
                              void* platformContext)
{
    if (!map || !map->baseAddr)
        return;
    // The host gets a copy, so the caller's map keeps its bounds as they were.
    PSPixelMap copy = *map;
    if (copy.bounds.left > copy.bounds.right) {
        const int32_t swap = copy.bounds.left;
        copy.bounds.left = copy.bounds.right;
        copy.bounds.right = swap;
    }
    DisplayPixelsProc display = HostGetDisplayPixels();
    if (display)
        display(&copy, sourceRect, top, left, platformContext);
}
