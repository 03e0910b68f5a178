// Lookup grids: filling the shared grid image from a grid's node table, and reading it back
// with bilinear or two-triangle interpolation.
#include "projection/LookupGrids.h"

#include <bit>
#include <cmath>

#include "projection/CubeWarpTable.h"
#include "projection/ProjectionCodes.h"
#include "render/TexelAccess.h"
#include "render/TiledImage.h"

static_assert(kCubeWarpGridSide == kLookupGridSide);

namespace {

struct GridNode {
    double c[3];
};

void PutNode(TiledImage* image, int32_t x, int32_t y, float a, float b, float c)
{
    TiledImagePutPixel(x, y, image, 0, std::bit_cast<uint32_t>(a), std::bit_cast<uint32_t>(b),
                       std::bit_cast<uint32_t>(c), 0u);
}

GridNode ReadNode(const TiledImage* image, int32_t level, int32_t x, int32_t y)
{
    int32_t c0 = 0;
    int32_t c1 = 0;
    int32_t c2 = 0;
    int32_t c3 = 0;
    TiledImageGetChannels(x, y, image, level, &c0, &c1, &c2, &c3);
    GridNode node;
    node.c[0] = std::bit_cast<float>(c0);
    node.c[1] = std::bit_cast<float>(c1);
    node.c[2] = std::bit_cast<float>(c2);
    return node;
}

bool ImageHasTiles(const TiledImage* image)
{
    return image != nullptr && image->tiles != nullptr;
}

// Clamps a grid coordinate onto [0, last]; NaN goes to 0.
float ClampGridCoord(float c, float last)
{
    if (!(c >= 0.0f))
        return 0.0f;
    return c > last ? last : c;
}

// Cell origin and fractions of a clamped grid point.
void GridCell(float x, float y, const TiledImage* image, int32_t level, int32_t* i, int32_t* j,
              float* fx, float* fy)
{
    x = ClampGridCoord(x, float(image->levelMaxX[level]));
    y = ClampGridCoord(y, float(image->levelMaxY[level]));
    *i = int32_t(x);
    *j = int32_t(y);
    *fx = x - float(*i);
    *fy = y - float(*j);
}

// The two-triangle rule over `count` channels.
void InterpolateTriangles(float x, float y, const TiledImage* image, int32_t level, int32_t count,
                          double* out)
{
    int32_t i = 0;
    int32_t j = 0;
    float fx = 0.0f;
    float fy = 0.0f;
    GridCell(x, y, image, level, &i, &j, &fx, &fy);
    GridNode n00 = ReadNode(image, level, i, j);
    GridNode n10 = ReadNode(image, level, i + 1, j);
    GridNode n01 = ReadNode(image, level, i, j + 1);
    GridNode n11 = ReadNode(image, level, i + 1, j + 1);
    if (fx + fy <= 1.0f) {
        double w00 = (1.0 - double(fx)) - double(fy);
        for (int32_t k = 0; k < count; ++k)
            out[k] = n00.c[k] * w00 + n10.c[k] * double(fx) + n01.c[k] * double(fy);
    } else {
        double w11 = 1.0 - (1.0 - double(fy)) - (1.0 - double(fx));
        for (int32_t k = 0; k < count; ++k)
            out[k] = n11.c[k] * w11 + n10.c[k] * (1.0 - double(fy)) +
                     n01.c[k] * (1.0 - double(fx));
    }
}

// Stores a table of the nodes with x <= y, each also at its mirror node with the pair swapped.
void PutMirroredNodes(TiledImage* image, const float (*nodes)[2])
{
    int32_t n = 0;
    for (int32_t y = 0; y < kLookupGridSide; ++y)
        for (int32_t x = 0; x <= y; ++x, ++n) {
            PutNode(image, x, y, nodes[n][0], nodes[n][1], 0.0f);
            PutNode(image, y, x, nodes[n][1], nodes[n][0], 0.0f);
        }
}

// Writes the node table of a grid into an image already created at the grid's size.
bool FillGridNodes(TiledImage* image, int32_t tag)
{
    const int32_t side = kLookupGridSide;
    for (int32_t y = 0; y < side; ++y)
        for (int32_t x = 0; x < side; ++x)
            PutNode(image, x, y, 0.0f, 0.0f, 0.0f);
    switch (tag) {
    case kGridConformalSquare:
        PutMirroredNodes(image, kLookupGrid1Nodes);
        return true;
    case kGridCubeWarp:
        BuildCubeWarpGrid(image);
        return true;
    case kGridWinkelInverse:
        for (int32_t n = 0; n < kLookupGridNodes; ++n)
            PutNode(image, n % side, n / side, kLookupGrid10Nodes[n][0], kLookupGrid10Nodes[n][1],
                    0.0f);
        return true;
    case kGridEqualAreaSquare:
        for (int32_t n = 0; n < kLookupGridNodes; ++n)
            PutNode(image, n % side, n / side, kLookupGrid12Nodes[n][0], kLookupGrid12Nodes[n][1],
                    kLookupGrid12Nodes[n][2]);
        return true;
    default:
        return false;
    }
}

bool GridTagKnown(int32_t tag)
{
    return tag == kGridConformalSquare || tag == kGridCubeWarp || tag == kGridWinkelInverse ||
           tag == kGridEqualAreaSquare;
}

// Grid coordinates of a point of the unit square, with the image's W - 1 as a float.
void GridCoords(Complex p, const TiledImage* image, float* x, float* y)
{
    float last = float(image->levelWidth[0] - 1);
    *x = float(double(last) * p.re);
    *y = float(double(last) * p.im);
}

}  // namespace

bool LookupGridEnsure(TiledImage* image, int32_t tag)
{
    if (!ImageHasTiles(image) || !GridTagKnown(tag))
        return false;
    if (image->contentTag == tag)
        return true;
    if (!TiledImageCreateNoBorder(image, kLookupGridSide, kLookupGridSide, kPixelRgbaFloat,
                                  kAddressClamp))
        return false;
    if (!FillGridNodes(image, tag))
        return false;
    image->contentTag = tag;
    return true;
}

int32_t LookupGridForOutput(int32_t outputCode)
{
    switch (outputCode) {
    case kOutputWinkelTripel:
        return kGridWinkelInverse;
    case kOutputSprocket6:
    case kOutputThorn:
    case kOutputThornLevo:
    case kOutputSprocket4:
    case kOutputSprocket5:
        return kGridCubeWarp;
    case kOutputAdams1:
    case kOutputAdams2:
    case kOutputTrecunx:
    case kOutputQuadracunx:
    case kOutputPeirceQuincunx:
    case kOutputSexacunx:
    case kOutputSeptecunx:
    case kOutputGuyou:
    case kOutputDoubleGuyou:
    case kOutputWideRect:
    case kOutputEllipse:
    case kOutputChevron:
    case kOutputSquareFish1:
    case kOutputSquareFish2:
    case kOutput3Incurvate:
    case kOutput4Incurvate:
    case kOutputSquareboxB:
    case kOutputSquircleboxB:
    case kOutput5Floret:
    case kOutputSquareboxBTwin:
    case kOutputSquircleboxBTwin:
        return kGridConformalSquare;
    case kOutputEqualSquarea:
        return kGridEqualAreaSquare;
    default:
        return kGridNone;
    }
}

void SampleGridTriangles(float x, float y, const TiledImage* image, int32_t level, double* u,
                         double* v)
{
    double out[3];
    InterpolateTriangles(x, y, image, level, 2, out);
    *u = out[0];
    *v = out[1];
}

void SampleGridTriangles3(float x, float y, const TiledImage* image, int32_t level, double* a,
                          double* b, double* c)
{
    double out[3];
    InterpolateTriangles(x, y, image, level, 3, out);
    *a = out[0];
    *b = out[1];
    *c = out[2];
}

void SampleGridBilinear(float x, float y, const TiledImage* image, int32_t level, double* u,
                        double* v)
{
    int32_t i = 0;
    int32_t j = 0;
    float fx = 0.0f;
    float fy = 0.0f;
    GridCell(x, y, image, level, &i, &j, &fx, &fy);
    GridNode n00 = ReadNode(image, level, i, j);
    GridNode n10 = ReadNode(image, level, i + 1, j);
    GridNode n01 = ReadNode(image, level, i, j + 1);
    GridNode n11 = ReadNode(image, level, i + 1, j + 1);
    double out[2];
    for (int32_t k = 0; k < 2; ++k) {
        double top = n00.c[k] + (n10.c[k] - n00.c[k]) * double(fx);
        double bottom = n01.c[k] + (n11.c[k] - n01.c[k]) * double(fx);
        out[k] = top + (bottom - top) * double(fy);
    }
    *u = out[0];
    *v = out[1];
}

Complex SampleFaceLookupGrid1(Complex p, TiledImage* image)
{
    if (!LookupGridEnsure(image, kGridConformalSquare))
        return ComplexMake(0.0, 0.0);
    float x = 0.0f;
    float y = 0.0f;
    GridCoords(p, image, &x, &y);
    Complex w;
    SampleGridBilinear(x, y, image, 0, &w.re, &w.im);
    return w;
}

Complex SampleFaceLookupGrid10(Complex p, TiledImage* image)
{
    if (!LookupGridEnsure(image, kGridWinkelInverse))
        return ComplexMake(0.0, 0.0);
    float x = 0.0f;
    float y = 0.0f;
    GridCoords(p, image, &x, &y);
    Complex w;
    SampleGridTriangles(x, y, image, 0, &w.re, &w.im);
    return w;
}

Vec3 SampleFaceLookupGrid12(Complex p, TiledImage* image)
{
    if (!LookupGridEnsure(image, kGridEqualAreaSquare))
        return Vec3Make(0.0, 0.0, 0.0);
    float x = 0.0f;
    float y = 0.0f;
    GridCoords(p, image, &x, &y);
    Vec3 v;
    SampleGridTriangles3(x, y, image, 0, &v.x, &v.y, &v.z);
    return v;
}

void BuildCubeWarpGrid(TiledImage* image)
{
    PutMirroredNodes(image, kCubeWarpNodes);
}

Complex CubeWarpMap(Complex point, Vec3f* direction, TiledImage* image)
{
    if (!LookupGridEnsure(image, kGridCubeWarp)) {
        *direction = Vec3fMake(0.0f, 0.0f, 1.0f);
        return ComplexMake(0.0, 0.0);
    }
    Complex q = point;
    int32_t flags = 0;
    ComplexFoldOctant(&q, &flags);
    float last = float(image->levelWidth[0] - 1);
    Complex w;
    SampleGridBilinear(float(double(last) * q.re), float(double(last) * q.im), image, 0, &w.re,
                       &w.im);
    ComplexUnfoldOctant(&w, flags);
    float a = float(w.re);
    float b = float(w.im);
    float z = std::sqrt(1.0f - a * a - b * b);
    *direction = Vec3fMake(a, b, z);
    return ComplexMake(double(-a / z), double(-b / z));
}

void CubeWarpMapBarycentric(float* a, float* b, float* c, TiledImage* image)
{
    Vec3f direction;
    Complex w = CubeWarpMap(ComplexMake(double(1.0f - *a), double(*c)), &direction, image);
    *a = float(1.0 - w.re);
    *c = float(w.im);
    *b = 1.0f - *a - *c;
}
