// Filling one tiled image from another or from itself: level rebuilds, rectangle and level
// copies, resampling to another size, the push-pull hole filling and a fixed test pattern.
#pragma once

#include <cstdint>

#include "protocol/FilterProtocol.h"

struct TiledImage;

// Builds levels 1 to top from level 0 on the worker threads; 0 or the job's error.
int16_t TiledImageRebuildLevels(TiledImage* image);
void TiledImageCopyRect(const TiledImage* source, const VRect& sourceRect, TiledImage* target,
                        int32_t xOffset, int32_t yOffset, int32_t level);
void TiledImageCopyLevelRect(const TiledImage* source, TiledImage* target, int32_t sourceLevel,
                             int32_t targetLevel);
void TiledImageResample(const TiledImage* source, TiledImage* target, const VRect& sourceRect,
                        const VRect& targetRect, float levelBias);
void TiledImageCopyOrResample(const TiledImage* source, TiledImage* target);
void TiledImageCopyTiles(const TiledImage* source, TiledImage* target);
void TiledImageFillTestPattern(TiledImage* image);
void TiledImageReduceAlphaWeighted(TiledImage* image, int32_t level);
void TiledImagePullHoles(TiledImage* image, int32_t level);
void TiledImageFillHoles(TiledImage* image);
// The 32-bit module fills the holes of float images with taps of its own: a plus about the odd
// pixel, each tap by its own alpha, and only clear pixels recoloured, by the float sampler.
void UseFloatHoleTaps32(bool on);
