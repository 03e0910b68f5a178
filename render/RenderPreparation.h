// The per-render preparation of the source on the calling thread: kernel table, cube crosses cut
// into six face images, edge behaviour by input projection, the mapping tables' marks and the
// mask request.
#pragma once

#include <cstdint>

struct WorkState;

// Content tags of the six face images.
constexpr int32_t kFacesFromHorizontalCross = 101;
constexpr int32_t kFacesFromVerticalCross = 102;
constexpr int32_t kFirstFaceSlot = 3;
constexpr int32_t kFaceCount = 6;

// True when the render may go on; false with the reason in the result word (the row buffer
// cannot grow, a face image cannot be made).
bool PrepareRenderSource(WorkState* workState);
int32_t InputAddressingMode(int32_t inputProjection);
int32_t InputEdgeFoldMode(int32_t inputProjection);
// (Re)creates face slots 3 to 8 at that size in the source's format; false when any of them
// cannot be made, in which case none is left tagged.
bool CreateFaceImages(WorkState* workState, int32_t width, int32_t height, int32_t tag);
bool SplitHorizontalCross(WorkState* workState);
bool SplitVerticalCross(WorkState* workState);
// The soccer ball's net, laid into the source's frame, into the work state's mesh copy; the
// copy stays null when it cannot be allocated.
void BuildSoccerInputSolid(WorkState* workState);
// The projection contexts each piece of a job gets: one.
int32_t ContextsPerPiece(int32_t jobCode);
