// Loading the host's document once per run into image slot 0, tile by tile, in the working
// pixel format, and building its lower levels.
#pragma once

#include <cstdint>

struct TiledImage;
struct WorkState;

// The result word when an image of the pipeline cannot be allocated.
constexpr int16_t kImageNotCreated = 999;

// Before every render: creates and loads the source image once per run; 999 in the result word
// when the image cannot be made, the host's error when loading fails.
void PrepareSourceImage(WorkState* workState);
// 9 (RGBA float) for a 32-bit document, 4 (RGBA 16-bit) for a 16-bit one, 3 (RGBA 8-bit) else.
int32_t WorkingPixelFormat();
bool CreateSourceImageSlot(int32_t width, int32_t height, WorkState* workState);
// Loads slot 0 from the host and builds its levels. On a host error the request state is put
// back, slot 0 is released and stays not loaded, and the error stays in the result word.
void LoadSourceImage(WorkState* workState);
// Requests and packs every level-0 tile; 0, or the host's error (then no further tile is asked).
int16_t LoadSourceTiles(TiledImage* image);
// Packs what the host delivered for one tile into it; nothing when depth and format disagree.
void PackSourceTile(TiledImage* image, int32_t tileIndex);
// The image whose level-0 size is the render's full-resolution output size: the export image in
// run mode 2, else the source image.
TiledImage* GetWorkingImage();
