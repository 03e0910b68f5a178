// Lookup grids: filling the shared grid image from a grid's node table, and reading it back
// with bilinear or two-triangle interpolation.
#include "projection/LookupGrids.h"

#include <bit>
#include <cmath>

#include "base/TexelAccess.h"
#include "base/TiledImage.h"
#include "projection/CubeWarpTable.h"
#include "projection/ProjectionCodes.h"

namespace {

// One node as read back: the first three channels widened to double. The fourth channel is not
// kept.
struct GridNode {
    double c[3];
};

// Stores the bit patterns of three floats in level 0 of the float image, with the fourth channel
// zero, so ReadNode gets back the exact floats.
void PutNode(TiledImage* image, int32_t x, int32_t y, float a, float b, float c)
{
    TiledImagePutPixel(x, y, image, 0, std::bit_cast<uint32_t>(a), std::bit_cast<uint32_t>(b),
                       std::bit_cast<uint32_t>(c), 0u);
}

// The inverse of PutNode: reinterprets each channel's integer bits as the float that was stored,
// then widens it to double.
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

// An image that has never been created has no tiles, and LookupGridEnsure refuses it instead of
// recreating it.
bool ImageHasTiles(const TiledImage* image)
{
    return image != nullptr && image->tiles != nullptr;
}

// Clamps a grid coordinate onto [0, last]; NaN goes to 0.
float ClampGridCoord(float c, float last)
{
    // The negated test sends both negative values and NaN to 0, because every comparison with NaN
    // is false.
    if (!(c >= 0.0f))
        return 0.0f;
    return c > last ? last : c;
}

// Cell origin and fractions of a clamped grid point.
void GridCell(float x, float y, const TiledImage* image, int32_t level, int32_t* i, int32_t* j,
              float* fx, float* fy)
{
    // Clamping keeps both fractions within 0..1. For example, x = 49 on a 50-node level gives i =
    // 49 and fx = 0, so the node at i + 1 gets weight 0 in either rule.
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
    // Splits the cell along its diagonal from (i+1, j) to (i, j+1). The lower-left triangle
    // weights n00, n10 and n01, and the upper-right one weights n11, n10 and n01. All four nodes
    // are read whichever triangle is used.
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
        // With fx = 0.25 and fy = 0.5 the weights are 0.25, 0.25 and 0.5, which sum to 1.
        double w00 = (1.0 - double(fx)) - double(fy);
        for (int32_t k = 0; k < count; ++k)
            out[k] = n00.c[k] * w00 + n10.c[k] * double(fx) + n01.c[k] * double(fy);
    } else {
        // This equals fx + fy - 1. With fx = 0.75 and fy = 0.5, n11 gets 0.25, n10 gets 0.5 and
        // n01 gets 0.25. On the diagonal fx + fy = 1, both branches give the same value.
        double w11 = 1.0 - (1.0 - double(fy)) - (1.0 - double(fx));
        for (int32_t k = 0; k < count; ++k)
            out[k] = n11.c[k] * w11 + n10.c[k] * (1.0 - double(fy)) +
                     n01.c[k] * (1.0 - double(fx));
    }
}

// How a grid's node table is laid out.
enum GridShape : int32_t {
    kShapeAll,             // every node, rows top-down
    kShapeMirrored,        // the nodes with x <= y; node (y, x) holds the pair swapped
    kShapeTriangle,        // the nodes with x + y <= limit, rows top-down
    kShapeTriangleUpward,  // the same, rows from the last up to the first
};

// One grid's table: side is the node count each way; limit bounds x + y for the triangular shapes
// and is unused otherwise; channels is 2 or 3; nodeCount is the number of listed nodes.
struct GridLayout {
    int32_t tag;
    int32_t side;
    GridShape shape;
    int32_t limit;
    int32_t channels;
    const float* nodes;
    int32_t nodeCount;
};

// The channel and node counts are deduced from the array's declared size, so a layout cannot
// disagree with the table it points to.
template <int32_t N, int32_t C>
constexpr GridLayout Layout(int32_t tag, int32_t side, GridShape shape, int32_t limit,
                            const float (&nodes)[N][C])
{
    return GridLayout{tag, side, shape, limit, C, &nodes[0][0], N};
}

// One entry per tag, and FindLayout returns the first match. The triangular grids with a limit one
// below the side leave out the corner row that x + y = side would reach.
constexpr GridLayout kGridLayouts[] = {
    Layout(kGridConformalSquare, 50, kShapeMirrored, 0, kLookupGrid1Nodes),
    Layout(kGridCubeWarp, 50, kShapeMirrored, 0, kCubeWarpNodes),
    Layout(kGridSectorPentagon, 50, kShapeAll, 0, kLookupGrid3Nodes),
    Layout(kGridSectorTriangle, 50, kShapeAll, 0, kLookupGrid4Nodes),
    Layout(kGridSectorHexagon, 50, kShapeAll, 0, kLookupGrid5Nodes),
    Layout(kGridLeeTriangle, 50, kShapeTriangle, 50, kLookupGrid6Nodes),
    Layout(kGridReuleauxOctant, 51, kShapeTriangle, 51, kLookupGrid7Nodes),
    Layout(kGridReuleauxDisc, 51, kShapeTriangle, 51, kLookupGrid8Nodes),
    Layout(kGridSectorSquare, 50, kShapeAll, 0, kLookupGrid9Nodes),
    Layout(kGridWinkelInverse, 50, kShapeAll, 0, kLookupGrid10Nodes),
    Layout(kGridEqualAreaSquare, 50, kShapeAll, 0, kLookupGrid12Nodes),
    Layout(kGridIcosahedronFace, 50, kShapeTriangle, 49, kLookupGrid13Nodes),
    Layout(kGridOctahedronFace, 50, kShapeTriangle, 49, kLookupGrid14Nodes),
    Layout(kGridDodecahedronTriangle, 30, kShapeTriangleUpward, 29, kLookupGrid15Nodes),
};

// Every table holds exactly the nodes its layout names.
constexpr bool LayoutsMatchTables()
{
    // Example: a mirrored side of 50 expects 50 * 51 / 2 = 1275 nodes, and the upward triangle of
    // side 30 with limit 29 expects 30 + 29 + ... + 1 = 465.
    for (const GridLayout& g : kGridLayouts) {
        int32_t expected = 0;
        switch (g.shape) {
        case kShapeAll:
            expected = g.side * g.side;
            break;
        case kShapeMirrored:
            expected = g.side * (g.side + 1) / 2;
            break;
        case kShapeTriangle:
        case kShapeTriangleUpward:
            expected = LookupGridTriangleNodes(g.side, g.limit);
            break;
        }
        if (expected != g.nodeCount)
            return false;
    }
    return true;
}
// A table whose size disagrees with its layout stops the build instead of being read past its end.
static_assert(LayoutsMatchTables());

// Linear search. It returns nullptr for kGridNone and for any tag that has no entry, such as 11.
const GridLayout* FindLayout(int32_t tag)
{
    for (const GridLayout& g : kGridLayouts)
        if (g.tag == tag)
            return &g;
    return nullptr;
}

// Stores a table of the nodes with x <= y, each also at its mirror node with the pair swapped.
void PutMirroredNodes(TiledImage* image, const float* nodes, int32_t side)
{
    // The table pointer moves two floats per listed node, and row y lists y + 1 nodes. On the
    // diagonal both writes hit the same node, and the second, swapped one is what stays.
    for (int32_t y = 0; y < side; ++y)
        for (int32_t x = 0; x <= y; ++x, nodes += 2) {
            PutNode(image, x, y, nodes[0], nodes[1], 0.0f);
            PutNode(image, y, x, nodes[1], nodes[0], 0.0f);
        }
}

// Writes the node table of a grid into an image already created at the grid's size; nodes the
// table leaves out hold zeros.
void FillGridNodes(TiledImage* image, const GridLayout& g)
{
    // Zeroing every node first makes the nodes a triangular table leaves out read as zeros when
    // interpolation touches them.
    for (int32_t y = 0; y < g.side; ++y)
        for (int32_t x = 0; x < g.side; ++x)
            PutNode(image, x, y, 0.0f, 0.0f, 0.0f);
    if (g.shape == kShapeMirrored) {
        PutMirroredNodes(image, g.nodes, g.side);
        return;
    }
    const float* n = g.nodes;
    for (int32_t row = 0; row < g.side; ++row) {
        // The upward shape walks rows from the bottom. For side 30 and limit 29, the first table
        // row is y = 29, where only x = 0 passes the limit.
        int32_t y = g.shape == kShapeTriangleUpward ? g.side - 1 - row : row;
        for (int32_t x = 0; x < g.side; ++x) {
            // A skipped node does not advance n, so the table stays packed and holds only the
            // listed nodes.
            if (g.shape != kShapeAll && x + y > g.limit)
                continue;
            // Two-channel tables get a zero third channel.
            PutNode(image, x, y, n[0], n[1], g.channels == 3 ? n[2] : 0.0f);
            n += g.channels;
        }
    }
}

// Grid coordinates of a point of the unit square, with the image's W - 1 as a float.
void GridCoords(Complex p, const TiledImage* image, float* x, float* y)
{
    // Scaling by W - 1 puts p = 0 on the first node and p = 1 on the last. With W = 50, p.re = 0.5
    // gives x = 24.5. Only level 0's width is used.
    float last = float(image->levelWidth[0] - 1);
    *x = float(double(last) * p.re);
    *y = float(double(last) * p.im);
}

// The value of a two-channel grid at p of the unit square, by the two-triangle rule or
// bilinear.
Complex SampleGridAt(int32_t tag, Complex p, TiledImage* image, bool bilinear)
{
    // May refill the shared image with this tag's grid first. When that fails, the result is (0,
    // 0) and the image is not read.
    if (!LookupGridEnsure(image, tag))
        return ComplexMake(0.0, 0.0);
    float x = 0.0f;
    float y = 0.0f;
    GridCoords(p, image, &x, &y);
    Complex w;
    if (bilinear)
        SampleGridBilinear(x, y, image, 0, &w.re, &w.im);
    else
        SampleGridTriangles(x, y, image, 0, &w.re, &w.im);
    return w;
}


}  // namespace

// Cheap when the tag already matches. Otherwise it recreates the image at side by side nodes,
// fills it, and only then records the tag, so a failed fill never leaves the new tag behind.
bool LookupGridEnsure(TiledImage* image, int32_t tag)
{
    const GridLayout* layout = FindLayout(tag);
    if (!ImageHasTiles(image) || layout == nullptr)
        return false;
    // Any other loaded tag forces a rebuild, so alternating between two grids rebuilds on every
    // switch.
    if (image->contentTag == tag)
        return true;
    if (!TiledImageCreateNoBorder(image, layout->side, layout->side, kPixelRgbaFloat,
                                  kAddressClamp))
        return false;
    FillGridNodes(image, *layout);
    image->contentTag = tag;
    return true;
}

// Codes not listed here read no grid and get kGridNone. Several output codes share the
// conformal-square and cube-warp grids.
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
    case kOutput3Floret:
    case kOutput4Floret:
    case kOutput5Floret:
    case kOutput6Floret:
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
    // Sized for three channels so that it serves the same routine as the three-channel variant;
    // only the first two are filled here.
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

// Interpolates along x in the top and bottom rows, then along y between them. With fx = fy = 0.5,
// the result is the mean of the four nodes.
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

// The only face lookup that uses the bilinear rule; the others below use the two-triangle rule.
Complex SampleFaceLookupGrid1(Complex p, TiledImage* image)
{
    return SampleGridAt(kGridConformalSquare, p, image, true);
}

Complex SampleFaceLookupGrid3(Complex p, TiledImage* image)
{
    return SampleGridAt(kGridSectorPentagon, p, image, false);
}

Complex SampleFaceLookupGrid4(Complex p, TiledImage* image)
{
    return SampleGridAt(kGridSectorTriangle, p, image, false);
}

Complex SampleFaceLookupGrid5(Complex p, TiledImage* image)
{
    return SampleGridAt(kGridSectorHexagon, p, image, false);
}

Complex SampleFaceLookupGrid6(Complex p, TiledImage* image)
{
    return SampleGridAt(kGridLeeTriangle, p, image, false);
}

Complex SampleFaceLookupGrid7(Complex p, TiledImage* image)
{
    return SampleGridAt(kGridReuleauxOctant, p, image, false);
}

Complex SampleFaceLookupGrid8(Complex p, TiledImage* image)
{
    return SampleGridAt(kGridReuleauxDisc, p, image, false);
}

Complex SampleFaceLookupGrid9(Complex p, TiledImage* image)
{
    return SampleGridAt(kGridSectorSquare, p, image, false);
}

Complex SampleFaceLookupGrid10(Complex p, TiledImage* image)
{
    return SampleGridAt(kGridWinkelInverse, p, image, false);
}

Complex SampleFaceLookupGrid13(Complex p, TiledImage* image)
{
    return SampleGridAt(kGridIcosahedronFace, p, image, false);
}

Complex SampleFaceLookupGrid14(Complex p, TiledImage* image)
{
    return SampleGridAt(kGridOctahedronFace, p, image, false);
}

Complex SampleFaceLookupGrid15(Complex p, TiledImage* image)
{
    return SampleGridAt(kGridDodecahedronTriangle, p, image, false);
}

// Interpolates all three channels of the equal-area grid by the two-triangle rule and returns the
// zero vector when the grid cannot be loaded.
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

// Folds the point into one octant and records the fold in flags. It then samples the warp there,
// unfolds the result with the same flags, lifts (a, b) onto the unit sphere with z = sqrt(1 - a² -
// b²), and returns the central projection (-a/z, -b/z). For example, w = (0, 0) gives the
// direction (0, 0, 1) and the result (0, 0).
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

// Turns the weights into the point (1 - a, c), warps it, and reads a and c back from the result.
// It then sets b from a + b + c = 1. When the grid cannot be loaded, the warp returns (0, 0), so a
// becomes 1 and b and c become 0.
void CubeWarpMapBarycentric(float* a, float* b, float* c, TiledImage* image)
{
    Vec3f direction;
    Complex w = CubeWarpMap(ComplexMake(double(1.0f - *a), double(*c)), &direction, image);
    *a = float(1.0 - w.re);
    *c = float(w.im);
    *b = 1.0f - *a - *c;
}
