// The bounded region of the projection plane that each output code draws, fitted into the
// output image, with the face-grid layout and the gore settings of the grid and gore outputs.
#pragma once

#include <cstdint>

#include "projection/ViewRotation.h"

// The context fields that the window sets besides the viewport. Fields that an output code
// does not concern are left as they are.
struct OutputWindowFields {
    float goreCount;
    int32_t gridColumns;
    int32_t gridRows;
    float goreScale;
    float goreShift;
    int32_t anamorphosisMode;
};

// A petal output's window: xmin, ymin, xmax, ymax, each times 1000.
struct PetalWindow {
    double d[4];
};

// The window of a code with petal parameters; false, with the window untouched, for others.
bool PetalWindowOf(int32_t outputCode, PetalWindow* window);

// faceCount is the face count of the solid the face-grid outputs show; petal is the window
// of a code that has petal parameters, or null. aspect is output height / width and fov is
// in degrees.
void SetOutputWindow(int32_t outputCode, int32_t faceCount, Viewport* viewport, float aspect,
                     OutputWindowFields* fields, int32_t anamorphosis, float fov,
                     const PetalWindow* petal);
