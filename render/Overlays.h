// The line overlays (graticule, indicatrix and marker outlines, edge segments), accumulated into
// the inks of a piece's pixel cells by splatting short segments bilinearly; never rasterised.
#pragma once

#include <cstdint>

struct PixelCornerRecord;
struct ProjectionContext;

// The three inks of a pixel cell that the overlays add to.
enum OverlayChannel : int32_t {
    kOverlayGraticule = 0,
    kOverlayEdge = 1,
    kOverlayLine = 2,
};

// A graticule coordinate of exactly this value means the point has none.
constexpr float kNoGridCoordinate = -2.0f;

// The outline modes of DrawIndicatrixAndMarkerLines.
constexpr int32_t kOutlineIndicatrix = 0;
constexpr int32_t kOutlineMarkers = 1;

// A drawing cell (x, y) is the unit square of pixel (x, y): corner a is cell (x - 1, y - 1) at
// (0, 0), b is (x, y - 1) at (1, 0), c is (x - 1, y) at (0, 1), d is (x, y) at (1, 1). Cells
// outside the piece's grid are skipped.

// Adds value to the channel of the drawing cell's four corners, bilinearly at (fx, fy).
void SplatOverlayValue(float fx, float fy, float value, int32_t y, int32_t x,
                       const ProjectionContext* context, int32_t channel);
// Splats the segment's length times the width factor at its midpoint.
void DrawOverlaySegment(float x0, float y0, float x1, float y1, int32_t y, int32_t x,
                        const ProjectionContext* context, float widthFactor, int32_t channel);
// Marching-squares step: draws the contour of the four corner values at the threshold.
void ContourOverlayCell(float a, float b, float c, float d, float threshold, int32_t y, int32_t x,
                        const ProjectionContext* context, float widthFactor, int32_t channel);
// The corners of one drawing cell on the graticule: longitude u (a fraction of the turn) and
// latitude v (a fraction from pole to pole) of the top left, top right, bottom left and bottom
// right corner.
struct GraticuleCorners {
    float ua, va, ub, vb, uc, vc, ud, vd;
};

// The graticule lines of the grid setting that cross one drawing cell.
void DrawGraticuleCell(const GraticuleCorners& corners, int32_t y, int32_t x, int32_t gridSpacing,
                       const ProjectionContext* context);
// The outline of the indicatrix circles (kOutlineIndicatrix) or of the solid's markers
// (kOutlineMarkers) inside one drawing cell.
void DrawIndicatrixAndMarkerLines(int32_t y, int32_t x, const ProjectionContext* context, int32_t mode);

// What the edge segments of a pixel need of its corner analysis: the region kinds of the
// corners a, b, c, d and where the region boundary crosses the four sides, pixel-local.
struct EdgeCorners {
    int32_t kinds[4];  // a (top left), b (top right), c (bottom left), d (bottom right)
    float topX;        // on the side a to b
    float bottomX;     // on the side c to d
    float leftY;       // on the side a to c
    float rightY;      // on the side b to d
};

// The edge segments of pixel (x, y): the first of each case into the edge ink, a second one
// into the given channel. With clamp set, negative kinds count as 0 (the faces-map output).
void DrawEdgeSegmentsFromCorners(const EdgeCorners& corners, int32_t y, int32_t x, int32_t clamp,
                                 const ProjectionContext* context, int32_t channel);
// The same from the corner record the shading of pixel (x, y) left.
void DrawEdgeSegments(const PixelCornerRecord* record, int32_t y, int32_t x, int32_t clamp,
                      const ProjectionContext* context, int32_t channel);
