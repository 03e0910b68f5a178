// Building the lower levels of a tiled image: one threaded job per level, each piece reducing
// its rectangle of level L + 1 from level L with a fixed 6 x 6 low-pass kernel.
#pragma once

#include <cstdint>

#include "protocol/FilterProtocol.h"

struct TiledImage;
struct JobBody;
struct PieceRecord;

// The job of one level: each piece reduces its rectangle; a job that cannot make its pieces
// leaves its error as the call's result.
extern const JobBody kLevelJobBody;

// Builds levels firstLevel + 1 to the top level in order; 0, or the first job's error.
int16_t QueueLevelJobs(TiledImage* image, int32_t firstLevel);
// Reduces the piece's rectangle for a level job code and returns true; false for other codes.
bool RunLevelJob(PieceRecord* piece, int32_t jobCode);
// Reduce a rectangle of level L + 1 (clipped in place) from level L.
void ReduceLevelInt(TiledImage* image, int32_t level, VRect* rect);
void ReduceLevelFloat(TiledImage* image, int32_t level, VRect* rect);
