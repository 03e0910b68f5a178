// Face warps of the flat-shape solids: the sector warps of the star and polygon shapes, the weight
// warps of the conformal polyhedra, the cube-face warps of the cube tilings and the tetrahedral
// cells of the Reuleaux shapes, with the per-face angle tables they turn their faces by.
#include "solids/FaceWarps.h"

#include <cmath>

#include "projection/Complex.h"
#include "projection/LookupGrids.h"
#include "projection/ProjectionCodes.h"
#include "projection/SphereMaps.h"
#include "projection/ViewRotation.h"
#include "solids/FaceInterpolation.h"
#include "solids/SolidRecord.h"

namespace {

constexpr double kPi = 3.141592653589793;

constexpr float Rad(double degrees)
{
    return float(degrees * kPi / 180.0);
}

// Per-face turns, in radians. Faces come in pairs that share an edge midpoint (the second of a
// pair is mirrored); the first ten or twelve faces draw one hemisphere, the rest the other.
constexpr float kFaceAngles72[20] = {
    Rad(0),   Rad(0),   Rad(72),  Rad(72),  Rad(144), Rad(144), Rad(216),
    Rad(216), Rad(288), Rad(288), Rad(0),   Rad(0),   Rad(72),  Rad(72),
    Rad(144), Rad(144), Rad(216), Rad(216), Rad(288), Rad(288)};
// The first ten faces are kFaceAngles72 plus 194.4 degrees and the rest are kFaceAngles72 minus
// 14.4. Values past a full turn are left unreduced, since only their sine and cosine are used.
constexpr float kFaceAngles72Shifted[20] = {
    Rad(194.4), Rad(194.4), Rad(266.4), Rad(266.4), Rad(338.4), Rad(338.4), Rad(410.4),
    Rad(410.4), Rad(482.4), Rad(482.4), Rad(-14.4), Rad(-14.4), Rad(57.6),  Rad(57.6),
    Rad(129.6), Rad(129.6), Rad(201.6), Rad(201.6), Rad(273.6), Rad(273.6)};
// Faces 0 to 7 and faces 8 to 15 are the two halves that WarpSectorSquare places on opposite sides
// of x.
constexpr float kFaceAngles90[16] = {Rad(90),  Rad(180), Rad(180), Rad(270), Rad(270), Rad(360),
                                     Rad(360), Rad(90),  Rad(270), Rad(360), Rad(360), Rad(90),
                                     Rad(90),  Rad(180), Rad(180), Rad(270)};
// The triangle shapes turn their three face pairs by a third of a turn each, the tips (faces 6
// to 11) as the faces they fold out of.
constexpr float kFaceAnglesTriA[24] = {
    Rad(0), Rad(0), Rad(240), Rad(240), Rad(120), Rad(120), Rad(0), Rad(0),
    Rad(240), Rad(240), Rad(120), Rad(120), Rad(0), Rad(0), Rad(240), Rad(240),
    Rad(120), Rad(120), Rad(0), Rad(0), Rad(240), Rad(240), Rad(120), Rad(120)};
constexpr float kFaceAnglesTriB[24] = {
    Rad(0), Rad(0), Rad(240), Rad(240), Rad(120), Rad(120), Rad(0), Rad(0),
    Rad(240), Rad(240), Rad(120), Rad(120), Rad(0), Rad(0), Rad(240), Rad(240),
    Rad(120), Rad(120), Rad(0), Rad(0), Rad(240), Rad(240), Rad(120), Rad(120)};
// Four faces, indexed by face number directly in WarpSectorTetra.
constexpr float kFaceAnglesTetra[4] = {Rad(-240), Rad(-240), Rad(-120), Rad(-120)};
// Each 60-degree step is shared by two neighbouring faces. Faces 12 to 23 repeat faces 0 to 11 for
// the half that is reflected in z.
constexpr float kFaceAngles60[24] = {
    Rad(0),   Rad(60),  Rad(60),  Rad(120), Rad(120), Rad(180), Rad(180), Rad(240),
    Rad(240), Rad(300), Rad(300), Rad(360), Rad(0),   Rad(60),  Rad(60),  Rad(120),
    Rad(120), Rad(180), Rad(180), Rad(240), Rad(240), Rad(300), Rad(300), Rad(360)};
// Like kFaceAngles60, but each pair of angles appears twice, in runs of four faces.
constexpr float kFaceAngles60Pairs[24] = {
    Rad(0),   Rad(60),  Rad(0),   Rad(60),  Rad(60),  Rad(120), Rad(60),  Rad(120),
    Rad(120), Rad(180), Rad(120), Rad(180), Rad(180), Rad(240), Rad(180), Rad(240),
    Rad(240), Rad(300), Rad(240), Rad(300), Rad(300), Rad(360), Rad(300), Rad(360)};
// Faces 12 to 23 are the first twelve entries started four places on, wrapping round.
constexpr float kFaceAngles60Rotated[24] = {
    Rad(0),   Rad(60),  Rad(60),  Rad(120), Rad(120), Rad(180), Rad(180), Rad(240),
    Rad(240), Rad(300), Rad(300), Rad(360), Rad(120), Rad(180), Rad(180), Rad(240),
    Rad(240), Rad(300), Rad(300), Rad(360), Rad(0),   Rad(60),  Rad(60),  Rad(120)};
// Thirty-six faces, twelve per lobe; the lobe is face / 12.
constexpr float kFaceAngles30A[36] = {
    Rad(150), Rad(210), Rad(210), Rad(270), Rad(270), Rad(330), Rad(330), Rad(390), Rad(390),
    Rad(450), Rad(450), Rad(510), Rad(330), Rad(390), Rad(390), Rad(450), Rad(450), Rad(510),
    Rad(510), Rad(570), Rad(210), Rad(270), Rad(270), Rad(330), Rad(-30), Rad(30),  Rad(30),
    Rad(90),  Rad(90),  Rad(150), Rad(150), Rad(210), Rad(210), Rad(270), Rad(270), Rad(330)};
constexpr float kFaceAngles30B[36] = {
    Rad(90),  Rad(150), Rad(150), Rad(210), Rad(210), Rad(270), Rad(270), Rad(330), Rad(330),
    Rad(390), Rad(390), Rad(450), Rad(210), Rad(270), Rad(270), Rad(330), Rad(330), Rad(390),
    Rad(390), Rad(450), Rad(90),  Rad(150), Rad(150), Rad(210), Rad(210), Rad(270), Rad(270),
    Rad(330), Rad(330), Rad(390), Rad(390), Rad(450), Rad(450), Rad(510), Rad(510), Rad(570)};
// Indexed by a face's place within its cell of six.
constexpr float kCellFaceAngles[6] = {Rad(0), Rad(240), Rad(240), Rad(120), Rad(120), Rad(0)};

// Turns, in radians, that the sector warps add to a table angle.
constexpr double k198Degrees = 3.4557519183;
constexpr double k240Degrees = 4.188790204;
constexpr double k270Degrees = 4.712388979794897;
constexpr double kQuarterTurn = 1.5707963268333334;
constexpr double k30Degrees = 0.5235987755;
constexpr double kThirdTurn = 2.0943951023931957;

// Bundles everything a warp needs for one net point. It holds the triangle and its face, the
// weights, the net position and the grid, plus the direction, miss flag and lookup state the warp
// writes.
struct WarpInput {
    const SolidRecord* solid;
    float w0, w1, w2;
    int32_t t;
    int32_t face;
    float x, y;
    TiledImage* grid;
    Vec3f* direction;
    uint8_t* missed;
    FaceLookupState* state;
};

template <int N>
bool AngleOf(const float (&table)[N], int32_t face, double* angle)
{
    // A negative face, or one past the table's N entries, reports failure so the caller can Miss
    // instead of reading out of range.
    if (face < 0 || face >= N)
        return false;
    *angle = double(table[face]);
    return true;
}

// A face the angle tables do not reach has no place on the sphere.
void Miss(const WarpInput& in)
{
    *in.missed = 1;
    *in.direction = Vec3f{0.0f, 0.0f, 1.0f};
}

// The sector step shared by the star and polygon warps: the grid value at (w0, w2), mirrored by
// the sign of its imaginary part and turned by theta (sine and cosine in single precision).
Complex SectorPoint(const WarpInput& in, Complex (*lookup)(Complex, TiledImage*), bool fold,
                    double theta, double imSign)
{
    double a = in.w0;
    double b = in.w2;
    // With fold on, a point beyond the w0 + w2 = 1 diagonal is pulled back onto it. For example, a
    // 0.7 and b 0.5 become b 0.3.
    if (fold && a + b > 1.0)
        b = 1.0 - a;
    Complex q = lookup(ComplexMake(a, b), in.grid);
    q.im *= imSign;
    Complex turn = ComplexMake(double(std::cos(float(theta))), double(std::sin(float(theta))));
    return ComplexMul(q, turn);
}

Vec3f PlaneToSphereTwice(Complex w)
{
    Vec3f s;
    // The plane point is doubled before it is mapped to the sphere.
    PlaneToSphereF(float(2.0 * w.re), float(2.0 * w.im), &s);
    return s;
}

Vec3f PowerMapPlane(Complex w)
{
    uint8_t wedge = 0;
    Vec3f s;
    // The wedge the map reports is discarded here.
    PlaneToSpherePowerMapF(w.re, w.im, 2.0, &wedge, &s, 0);
    return s;
}

double OddSign(int32_t face)
{
    // Odd faces are the mirrored member of a pair, so their grid point is reflected in the real
    // axis.
    return (face & 1) ? -1.0 : 1.0;
}

void WarpSectorPentagon(const WarpInput& in, int32_t mode)
{
    double angle = 0.0;
    if (!AngleOf(kFaceAngles72, in.face, &angle))
        return Miss(in);
    in.state->cellIndex = in.face;
    Complex w = SectorPoint(in, SampleFaceLookupGrid3, false, angle + k198Degrees,
                            OddSign(in.face));
    // Modes 0 and 1 differ only in how the plane reaches the sphere. Faces 10 to 19 are reflected
    // through the z = 0 plane.
    Vec3f s = mode == 0 ? PlaneToSphereTwice(w) : PowerMapPlane(w);
    *in.direction = in.face <= 9 ? s : Vec3f{s.x, s.y, -s.z};
}

// The second half of a shape drawn in two mirrored halves about the x axis of the sphere.
Vec3f SideOfX(Vec3f s, bool second)
{
    // Both branches cycle the axes the same way and differ only in the sign of the new x. This
    // puts the two halves on opposite sides of x = 0.
    return second ? Vec3f{s.z, s.x, -s.y} : Vec3f{-s.z, s.x, -s.y};
}

void WarpSectorPentagonShifted(const WarpInput& in)
{
    double angle = 0.0;
    if (!AngleOf(kFaceAngles72Shifted, in.face, &angle))
        return Miss(in);
    in.state->cellIndex = in.face;
    Complex w = SectorPoint(in, SampleFaceLookupGrid3, false, angle, OddSign(in.face));
    // The second half also reflects its plane point in the imaginary axis before the axis swap.
    if (in.face >= 10)
        w.re = -w.re;
    *in.direction = SideOfX(PlaneToSphereTwice(w), in.face >= 10);
}

void WarpSectorSquare(const WarpInput& in)
{
    double angle = 0.0;
    if (!AngleOf(kFaceAngles90, in.face, &angle))
        return Miss(in);
    in.state->cellIndex = in.face;
    Complex w = SectorPoint(in, SampleFaceLookupGrid9, false, angle, OddSign(in.face));
    if (in.face >= 8)
        w.re = -w.re;
    *in.direction = SideOfX(PlaneToSphereTwice(w), in.face >= 8);
}

void WarpSectorTriangle(const WarpInput& in, int32_t mode)
{
    double angle = 0.0;
    if (!AngleOf(mode == 2 ? kFaceAnglesTriB : kFaceAnglesTriA, in.face, &angle))
        return Miss(in);
    in.state->cellIndex = in.face;
    // The mode picks the turn: plus 240 degrees, plus 270 degrees, or minus a quarter turn. The
    // imaginary sign is the reverse of the other sector warps, so even faces are the mirrored ones
    // here.
    double theta = mode == 0 ? angle + k240Degrees
                   : mode == 1 ? angle + k270Degrees
                               : angle - kQuarterTurn;
    Complex w = SectorPoint(in, SampleFaceLookupGrid4, true, theta, -OddSign(in.face));
    Vec3f s = mode == 1 ? PowerMapPlane(w) : PlaneToSphereTwice(w);
    // Modes 0 and 1 put faces 6 onward on the other side of z = 0. Mode 2 also swaps x and z, with
    // a different sign pattern for each half.
    if (mode < 2)
        *in.direction = in.face <= 5 ? s : Vec3f{s.x, s.y, -s.z};
    else
        *in.direction = in.face <= 5 ? Vec3f{-s.z, s.y, s.x} : Vec3f{s.z, s.y, -s.x};
}

void WarpSectorTetra(const WarpInput& in)
{
    double angle = 0.0;
    if (!AngleOf(kFaceAnglesTetra, in.face, &angle))
        return Miss(in);
    in.state->cellIndex = in.face;
    // Here faces 0 and 3 are the mirrored ones, not the odd faces.
    double sign = (in.face == 0 || in.face == 3) ? -1.0 : 1.0;
    Complex w = SectorPoint(in, SampleFaceLookupGrid4, true, angle - kQuarterTurn, sign);
    // Cubing the plane point triples its angle about the origin before the double-precision
    // plane-to-sphere step. Faces 0 and 1 differ from faces 2 and 3 only in the sign of the output
    // y.
    w = ComplexPowReal(w, 3.0);
    Vec3 s;
    PlaneToSphere(2.0 * w.re, 2.0 * w.im, &s);
    *in.direction = in.face < 2 ? Vec3fFromVec3(Vec3{s.x, -s.z, s.y})
                                : Vec3fFromVec3(Vec3{s.x, s.z, s.y});
}

void WarpSectorHexagon(const WarpInput& in, int32_t mode)
{
    double angle = 0.0;
    if (!AngleOf(kFaceAngles60, in.face, &angle))
        return Miss(in);
    in.state->cellIndex = in.face;
    // Mode 0 adds 30 degrees and doubles the plane point. Mode 1 keeps the table angle and uses
    // the power map.
    Complex w = SectorPoint(in, SampleFaceLookupGrid5, false, mode == 0 ? angle + k30Degrees : angle,
                            OddSign(in.face));
    Vec3f s = mode == 0 ? PlaneToSphereTwice(w) : PowerMapPlane(w);
    *in.direction = in.face <= 11 ? s : Vec3f{s.x, s.y, -s.z};
}

void WarpSectorHexagonPower(const WarpInput& in)
{
    double angle = 0.0;
    if (!AngleOf(kFaceAngles60Pairs, in.face, &angle))
        return Miss(in);
    in.state->cellIndex = in.face;
    Complex w = SectorPoint(in, SampleFaceLookupGrid5, false, angle + k30Degrees,
                            OddSign(in.face));
    Vec3f s = PlaneToSphereTwice(w);
    // y and z are swapped with a sign change. Faces whose index has bit 1 set are then reflected
    // in y, before the power map with exponent one third and the turn about x.
    Vec3 v{s.x, s.z, -s.y};
    if (in.face & 2)
        v.y = -v.y;
    uint8_t wedge = 0;
    SpherePowerMap(&v, 0.333333333, &wedge, 0.0);
    Vec3RotateX(&v, -0.5235987755982988);
    *in.direction = Vec3fFromVec3(v);
}

void WarpSectorHexagonShifted(const WarpInput& in)
{
    double angle = 0.0;
    if (!AngleOf(kFaceAngles60Rotated, in.face, &angle))
        return Miss(in);
    in.state->cellIndex = in.face;
    Complex w = SectorPoint(in, SampleFaceLookupGrid5, false, angle, OddSign(in.face));
    if (in.face >= 12)
        w.re = -w.re;
    *in.direction = SideOfX(PlaneToSphereTwice(w), in.face >= 12);
}

// The lobes of the three-hexagon shapes: the hemisphere of the disc squeezed into a third of the
// sphere about y.
Vec3 Lobe(const WarpInput& in, const float (&table)[36])
{
    double angle = 0.0;
    // The result is not checked, because both callers reject faces outside the 36 entries first.
    AngleOf(table, in.face, &angle);
    Complex w = SectorPoint(in, SampleFaceLookupGrid5, false, angle, OddSign(in.face));
    Vec3 s;
    StereoToSphere(w, &s);
    uint8_t wedge = 0;
    SpherePowerMapNoShift(&s, 1.5, &wedge);
    return s;
}

void WarpSectorLobeA(const WarpInput& in)
{
    if (in.face < 0 || in.face >= 36)
        return Miss(in);
    in.state->cellIndex = in.face;
    Vec3 s = Lobe(in, kFaceAngles30A);
    // face / 12 picks one of the three lobes, and each lobe is turned a third of a turn further
    // about y.
    Vec3RotateY(&s, (in.face / 12) * 6.283185307179586 / 3.0);
    *in.direction = Vec3fFromVec3(Vec3{s.x, -s.z, s.y});
}

void WarpSectorLobeB(const WarpInput& in)
{
    if (in.face < 0 || in.face >= 36)
        return Miss(in);
    in.state->cellIndex = in.face;
    Vec3 s = Lobe(in, kFaceAngles30B);
    // k runs from 2 to 4. For k = 3 the angle would be -2π, a full turn, so that rotation is
    // skipped and the point is left as it is.
    int32_t k = in.face / 12 + 2;
    if (k != 3)
        Vec3RotateY(&s, k * 6.283185307179586 / -3.0);
    *in.direction = Vec3fFromVec3(s);
}

void Interpolate(const WarpInput& in, float w0, float w1, float w2)
{
    // Blends the triangle's three corners on the solid by the given weights.
    InterpolateNetDirectionF(in.t, w0, w1, w2, in.direction, in.solid);
}

// The weight warps: the grid moves the weights within the triangle, which then blend its
// corners on the solid.
void WarpWeights(const WarpInput& in, Complex (*lookup)(Complex, TiledImage*))
{
    // The grid is read at (w2, w0). Its real part becomes the new w2 and its imaginary part the
    // new w0, and w1 takes the remainder so the weights still sum to one. Example: q = 0.2 + 0.3i
    // gives weights 0.3, 0.5, 0.2.
    Complex q = lookup(ComplexMake(in.w2, in.w0), in.grid);
    Interpolate(in, float(q.im), float(1.0 - q.re - q.im), float(q.re));
}

void WarpWeightsGrid15(const WarpInput& in)
{
    // Here the grid is read at (w1, w2). Its real part becomes w2, its imaginary part w1, and w0
    // takes the remainder.
    Complex q = SampleFaceLookupGrid15(ComplexMake(in.w1, in.w2), in.grid);
    Interpolate(in, float(1.0 - q.re - q.im), float(q.im), float(q.re));
}

void WarpCubeCell(const WarpInput& in)
{
    float a = in.w0;
    float b = in.w1;
    float c = in.w2;
    // The grid rewrites the three weights in place before they are blended.
    CubeWarpMapBarycentric(&a, &b, &c, in.grid);
    Interpolate(in, a, b, c);
}

void WarpCubeHalves(const WarpInput& in)
{
    WarpCubeCell(in);
    // cellIndex is set to the face here, whereas the plain cube warps use the triangle index.
    in.state->cellIndex = in.face;
    Vec3 v = Vec3FromVec3f(*in.direction);
    // The direction is normalised before the turn about x and the power map, and the power map may
    // flag a miss.
    Vec3NormalizeSafe(&v);
    Vec3RotateX(&v, 0.7853981633974483);
    SpherePowerMap(&v, 2.0, in.missed, 0.0);
    // The two halves of the net show the two halves of the sphere: the side of the net's
    // middle row that a point lies on decides the sign of x.
    const NetPoint& p22 = in.solid->netPoints[22];
    const NetPoint& p50 = in.solid->netPoints[50];
    float middle = (p50.y + p22.y) * 0.5f;
    if (in.y > middle) {
        bool right = in.x > p22.x;
        if ((right && v.x > 0.0) || (!right && v.x <= 0.0)) {
            v.x = -v.x;
            v.z = -v.z;
        }
    }
    *in.direction = Vec3fFromVec3(v);
}

// The tetrahedral cells: the point of the net, read as a stereographic point through the
// triangle's corners on the solid, must lie in the cell's face of the tetrahedron.
bool TetraCellStart(const WarpInput& in, Vec3* v, Vec3f* p)
{
    // Always returns true. p keeps the point interpolated on the solid, whose x and y are read as
    // a stereographic plane point. v is the resulting sphere point with x negated.
    InterpolateNetDirectionF(in.t, in.w0, in.w1, in.w2, p, in.solid);
    Vec3 s;
    StereoToSphere(ComplexMake(p->x, p->y), &s);
    *v = Vec3{-s.x, s.y, s.z};
    return true;
}

void CellMiss(const WarpInput& in)
{
    *in.missed = 1;
    // -5 is the cellIndex the cell warps leave for a point outside their cell.
    in.state->cellIndex = -5;
    *in.direction = Vec3f{0.0f, 0.0f, 1.0f};
}

void WarpTetraCell(const WarpInput& in)
{
    *in.missed = 0;
    Vec3 v;
    Vec3f p;
    TetraCellStart(in, &v, &p);
    // Only points nearest the fourth normal of NearestTetraFace, the +z one, belong to the cell;
    // any other point misses.
    if (NearestTetraFace(Vec3fFromVec3(v)) != 3)
        return CellMiss(in);
    // Six net faces make one cell, so face / 6 is the cell index.
    int32_t c = in.face / 6;
    in.state->cellIndex = c;
    // After this turn, cell 1 gets an extra turn and a reflection in y. Cells 2 and 3 are
    // reflected in x and turned opposite thirds of a turn about y. All cells then share the
    // closing turns.
    Vec3RotateZ(&v, 0.5235987755982989);
    Vec3RotateX(&v, 0.3398369094541219);
    if (c == 1) {
        Vec3RotateX(&v, 1.2309594173407747);
        v.y = -v.y;
    }
    if (c == 2 || c == 3) {
        v.x = -v.x;
        Vec3RotateY(&v, c == 2 ? 2.0943951023931953 : -2.0943951023931953);
    }
    Vec3RotateX(&v, 1.2309594173407747);
    Vec3RotateY(&v, 1.0471975511965979);
    *in.direction = Vec3fFromVec3(Vec3{v.x, -v.z, v.y});
}

// The grid point of a cell's face, turned by the face's place in its cell of six.
Complex CellGridPoint(const WarpInput& in, Complex (*lookup)(Complex, TiledImage*),
                      double extraTurn)
{
    // face is never negative here, since MapFlatShapePoint rejects negative faces. So face - 6c
    // runs from 0 to 5 and indexes kCellFaceAngles.
    int32_t c = in.face / 6;
    Complex q = lookup(ComplexMake(in.w2, in.w0), in.grid);
    double theta = double(kCellFaceAngles[in.face - 6 * c]) + extraTurn;
    // Even faces are mirrored here, the reverse of OddSign. Sine and cosine are taken in double
    // precision, unlike in SectorPoint.
    q.im *= (in.face & 1) ? 1.0 : -1.0;
    return ComplexMul(ComplexMake(std::cos(theta), std::sin(theta)), q);
}

void WarpTetraCellGrid7(const WarpInput& in)
{
    Vec3 v;
    Vec3f p;
    TetraCellStart(in, &v, &p);
    if (NearestTetraFace(Vec3fFromVec3(v)) != 3)
        return CellMiss(in);
    int32_t c = in.face / 6;
    in.state->cellIndex = c;
    Complex w = CellGridPoint(in, SampleFaceLookupGrid7, 0.0);
    // Orthographic values: the point's height over the cell's octant follows from its radius.
    double h = 1.0 - w.re * w.re - w.im * w.im;
    v = Vec3{w.re, w.im, std::sqrt(h > 0.0 ? h : 0.0)};
    Vec3RotateZ(&v, 0.5235987755982989);
    Vec3RotateX(&v, -0.6154797086703874);
    double a = 0.0;
    double b = 0.0;
    // Each case turns the (a, b) pair a quarter turn further: (z, x), (x, -z), (-z, -x), (-x, z).
    // Cells 4 and later use the other output layout.
    switch (c % 4) {
    case 0:
        a = v.z, b = v.x;
        break;
    case 1:
    case -1:
        a = v.x, b = -v.z;
        break;
    case 2:
    case -2:
        a = -v.z, b = -v.x;
        break;
    default:
        a = -v.x, b = v.z;
        break;
    }
    *in.direction = c < 4 ? Vec3fFromVec3(Vec3{a, v.y, -b}) : Vec3fFromVec3(Vec3{b, -v.y, -a});
}

void WarpTetraCellGrid8(const WarpInput& in, int32_t mode)
{
    Vec3 v;
    Vec3f p;
    TetraCellStart(in, &v, &p);
    if (NearestTetraFace(Vec3fFromVec3(v)) != 3)
        return CellMiss(in);
    int32_t c = in.face / 6;
    in.state->cellIndex = c;
    // Mode 2 adds two thirds of a turn for cell 1 and one third for the other cells. Mode 1 adds
    // nothing, and it ends in the power map with exponent 0.5 without swapping axes.
    double extra = mode == 2 ? (c == 1 ? 2.0 * kThirdTurn : kThirdTurn) : 0.0;
    Complex w = CellGridPoint(in, SampleFaceLookupGrid8, extra);
    Vec3 s;
    StereoToSphere(w, &s);
    Vec3RotateZ(&s, 0.5235987755982989);
    if (mode == 1) {
        SpherePowerMap(&s, 0.5, in.missed, 0.0);
        *in.direction = Vec3fFromVec3(s);
        return;
    }
    *in.direction = c == 1 ? Vec3fFromVec3(Vec3{-s.x, -s.z, -s.y})
                           : Vec3fFromVec3(Vec3{s.x, s.z, -s.y});
}

bool WithinRoot3(double x, double y, double cx, double cy)
{
    double dx = x - cx;
    double dy = y - cy;
    // True when the distance from the centre is at most sqrt(3), the edge included.
    return std::sqrt(dx * dx + dy * dy) <= 1.7320508075688772;
}

void WarpTetraReuleaux(const WarpInput& in)
{
    Vec3 v;
    Vec3f p;
    TetraCellStart(in, &v, &p);
    // The point must lie in all three discs of radius sqrt(3); otherwise it is a cell miss.
    if (!WithinRoot3(p.x, p.y, -1.4142135623730951, 0.0) ||
        !WithinRoot3(p.x, p.y, 0.7071067811865476, 1.224744871) ||
        !WithinRoot3(p.x, p.y, 0.7071067811865476, -1.224744871))
        return CellMiss(in);
    int32_t c = in.face / 6;
    in.state->cellIndex = c;
    Vec3RotateZ(&v, 1.5707963267948966);
    Vec3RotateX(&v, -0.6154797086703874);
    double x = 0.0;
    double z = 0.0;
    // As in WarpTetraCellGrid7, the cases turn the pair by quarter turns: (z, -x), (x, z), (-z,
    // x), (-x, -z). Cells 4 and later swap and negate into the other half.
    switch (c % 4) {
    case 0:
        x = v.z, z = -v.x;
        break;
    case 1:
    case -1:
        x = v.x, z = v.z;
        break;
    case 2:
    case -2:
        x = -v.z, z = v.x;
        break;
    default:
        x = -v.x, z = -v.z;
        break;
    }
    *in.direction = c <= 3 ? Vec3fFromVec3(Vec3{x, v.y, z}) : Vec3fFromVec3(Vec3{-z, -v.y, -x});
}

}  // namespace

void MapFlatShapePoint(const SolidRecord* solid, const NetTrianglePoint& point, TiledImage* grid,
                       Vec3f* direction, uint8_t* missed, FaceLookupState* state)
{
    const int32_t t = point.triangle;
    // cellIndex is reset first. An invalid triangle, or one with a negative face, returns with
    // direction and missed untouched.
    state->cellIndex = 0;
    if (t < 0 || t >= solid->netTriangleCount || solid->netTriangles[t].face < 0)
        return;
    WarpInput in{solid, point.w0, point.w1, point.w2, t, solid->netTriangles[t].face,
                 point.x, point.y, grid, direction, missed, state};
    // Sector warps set cellIndex from the face. Weight and cube warps blend corners and set it
    // from the triangle, using a tenth of the triangle index for the dodecahedron. Unknown kinds
    // leave the outputs as they were.
    switch (solid->kind) {
    case kSolid5Star:
        return WarpSectorPentagon(in, 0);
    case kSolidPentagon:
        return WarpSectorPentagon(in, 1);
    case kSolidPentalene:
        return WarpSectorPentagonShifted(in);
    case kSolidAdamsDiamonds:
        return WarpSectorSquare(in);
    case kSolid3Star:
        return WarpSectorTriangle(in, 0);
    case kSolidTriangle:
        return WarpSectorTriangle(in, 1);
    case kSolidRhombus2:
        return WarpSectorTriangle(in, 2);
    case kSolidRhombus1:
        return WarpSectorTetra(in);
    case kSolid6Star:
    case kSolidAstercurve:
        return WarpSectorHexagon(in, 0);
    case kSolidHexagon:
        return WarpSectorHexagon(in, 1);
    case kSolidPointy:
        return WarpSectorHexagonPower(in);
    case kSolidNaphthalene:
        return WarpSectorHexagonShifted(in);
    case kSolidPhenathene:
    case kSolidPhenylCross:
        return WarpSectorLobeA(in);
    case kSolidAnthracene:
        return WarpSectorLobeB(in);
    case kSolidLeeTetrahedric:
    case kSolidRectangularTet:
        WarpWeights(in, SampleFaceLookupGrid6);
        FlipDirectionXY(direction);
        state->cellIndex = t;
        return;
    case kSolidShard:
        WarpWeights(in, SampleFaceLookupGrid14);
        state->cellIndex = t;
        return;
    case kSolidShark:
    case kSolidSunburst:
        WarpWeights(in, SampleFaceLookupGrid13);
        state->cellIndex = t;
        return;
    case kSolidConformalDodecahedron:
        WarpWeightsGrid15(in);
        state->cellIndex = t / 10;
        return;
    case kSolidCross:
    case kSolidShuriken:
    case kSolidShurikenStar:
        WarpCubeCell(in);
        state->cellIndex = t;
        return;
    case kSolidZigzag:
    case kSolidTrizag:
        WarpCubeCell(in);
        TiltDirection45x35(direction);
        state->cellIndex = t;
        return;
    case kSolidMonozag:
    case kSolidMonozagPetalBase:
        WarpCubeCell(in);
        TiltDirection45x30(direction);
        state->cellIndex = t;
        return;
    case kSolidWaffle:
    case kSolidTrident:
        return WarpCubeHalves(in);
    case kSolidReuleaux1:
        return WarpTetraCellGrid8(in, 1);
    case kSolidReuleaux2:
        return WarpTetraCellGrid8(in, 2);
    case kSolidReuleaux4:
        return WarpTetraCell(in);
    case kSolidReuleaux8:
        return WarpTetraCellGrid7(in);
    case kSolidOctreleaux:
        return WarpTetraReuleaux(in);
    default:
        return;
    }
}

int32_t NearestTetraFace(Vec3f d)
{
    static const float normals[4][3] = {{0.94280905f, 0.0f, -0.33333334f},
                                        {-0.4714045f, 0.8164966f, -0.33333334f},
                                        {-0.4714045f, -0.8164966f, -0.33333334f},
                                        {0.0f, 0.0f, 1.0f}};
    // Picks the largest dot product among the four normals. k == 0 always seeds the best, and ties
    // keep the earlier face, so the zero vector gives face 0.
    int32_t best = 0;
    float bestDot = 0.0f;
    for (int32_t k = 0; k < 4; ++k) {
        float dot = d.x * normals[k][0] + d.y * normals[k][1] + d.z * normals[k][2];
        if (k == 0 || dot > bestDot) {
            best = k;
            bestDot = dot;
        }
    }
    return best;
}

namespace {

void Tilt(Vec3f* d, double second)
{
    // First the (z, y) pair is turned by a fixed angle, then the new (x, y) pair by second. Both
    // turns are complex multiplications narrowed back to float.
    Complex zy = ComplexMul(ComplexMake(d->z, d->y),
                            ComplexMake(std::cos(0.78539816325), std::sin(0.78539816325)));
    d->z = float(zy.re);
    d->y = float(zy.im);
    Complex xy = ComplexMul(ComplexMake(d->x, d->y), ComplexMake(std::cos(second), std::sin(second)));
    d->x = float(xy.re);
    d->y = float(xy.im);
}

}  // namespace

void TiltDirection45x35(Vec3f* d)
{
    Tilt(d, 0.6108652380833334);
}

void TiltDirection45x30(Vec3f* d)
{
    Tilt(d, 0.5235987755);
}

// Swaps x and y and negates all three components.
void FlipDirectionXY(Vec3f* d)
{
    *d = Vec3f{-d->y, -d->x, -d->z};
}
