// Special output formulas: gore profile, anamorphic shift, un-fisheye, folding and disc
// spheres, thorn.
#include "projection/OutputFormulas.h"

#include <cmath>

#include "projection/Complex.h"
#include "projection/LookupGrids.h"
#include "projection/MapFormulas.h"
#include "projection/Matrix4.h"
#include "projection/PixelCell.h"
#include "projection/ProjectionCodes.h"
#include "projection/SphereCoords.h"
#include "projection/ViewRotation.h"

namespace {

// Full turn in double precision; the folding and disc spheres divide it by the gore count to turn
// each gore about the y axis.
constexpr double kTwoPi = 6.283185307179586;

// Types of the thorn's sixteen pattern cells: 0 never drawn, 1 both, 2 levo only, 3 thorn only.
struct ThornCell {
    int32_t type;
    // The direction the cube's +z face is turned onto for this cell; an axis of (0,0,-1) is placed
    // in ThornTile by a sign flip instead of a rotate-onto matrix.
    Vec3f axis;
    // A further turn about axis, in radians, applied after the face is placed; zero skips that
    // step.
    float angle;
};

// Indexed by (row * columns + column) & 15, so the pattern repeats every sixteen cells in
// row-major order; with four columns that is a four-by-four block. Seven entries are never drawn,
// and each handedness draws six: the three shared cells plus its own three.
constexpr ThornCell kThornCells[16] = {
    {0, {0.0f, 0.0f, 1.0f}, 0.0f},
    {0, {0.0f, 0.0f, 1.0f}, 0.0f},
    {2, {-1.0f, 0.0f, 0.0f}, -kPiF},
    {0, {0.0f, 0.0f, 1.0f}, 0.0f},
    {0, {0.0f, 0.0f, 1.0f}, 0.0f},
    {0, {0.0f, 0.0f, 1.0f}, 0.0f},
    {1, {0.0f, 1.0f, 0.0f}, -kHalfPiF},
    {3, {0.0f, 0.0f, 1.0f}, -kHalfPiF},
    {3, {-1.0f, 0.0f, 0.0f}, 0.0f},
    {1, {0.0f, 0.0f, -1.0f}, kPiF},
    {1, {1.0f, 0.0f, 0.0f}, 0.0f},
    {2, {0.0f, 0.0f, 1.0f}, 0.0f},
    {0, {0.0f, 0.0f, 1.0f}, 0.0f},
    {2, {0.0f, -1.0f, 0.0f}, kPiF},
    {3, {0.0f, -1.0f, 0.0f}, kHalfPiF},
    {0, {0.0f, 0.0f, 1.0f}, 0.0f},
};

// Straight-line length between two profile samples, one chord of the polyline that approximates
// the curve's arc length.
float ProfileDistance(const float a[3], const float b[3])
{
    float dx = a[0] - b[0];
    float dy = a[1] - b[1];
    float dz = a[2] - b[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Turns a float direction about the y axis by t (radians) in double precision.
Vec3f RotateYF(Vec3f d, double t)
{
    Vec3 wide = Vec3FromVec3f(d);
    Vec3RotateY(&wide, t);
    return Vec3fFromVec3(wide);
}

}  // namespace

void GoreProfilePoint(float t, float point[3], float stretch, int32_t variant)
{
    point[2] = 0.0f;
    if (variant == kGoreVariantEllipsoid) {
        float a = float((double(t) - 0.5) * 3.1415927410125732);
        point[0] = std::cos(a) * stretch;
        point[1] = std::sin(a);
    } else if (variant == kGoreVariantEgg) {
        float a = t * kPiF;
        point[0] = float(double(std::sin(a)) * 1.34 * double(stretch));
        point[1] = float(std::pow(double(std::cos(a) * 0.5f + 0.5f + 0.8f), 1.5) * 2.0);
    }
}

// Sums chord lengths over the samples t = i/399 into a running total per entry, then divides
// entries 0..399 by the last, so entry 0 is 0 and entry 399 is 1. The table needs
// kGoreProfileEntries floats.
void GoreProfileBuildTable(float* table, float stretch, int32_t variant)
{
    float previous[3] = {0.0f, 0.0f, 0.0f};
    float current[3] = {0.0f, 0.0f, 0.0f};
    GoreProfilePoint(0.0f, previous, stretch, variant);
    table[0] = 0.0f;
    for (int32_t i = 1; i <= kGoreProfileSteps; ++i) {
        GoreProfilePoint(float(i) / float(kGoreProfileSteps), current, stretch, variant);
        table[i] = table[i - 1] + ProfileDistance(previous, current);
        previous[0] = current[0];
        previous[1] = current[1];
        previous[2] = current[2];
    }
    // Copied to entry 400 before the normalising loop, which stops at 399, so that entry keeps the
    // raw length.
    float total = table[kGoreProfileSteps];
    table[kGoreProfileSteps + 1] = total;
    for (int32_t i = 0; i <= kGoreProfileSteps; ++i)
        table[i] /= total;
}

// Reads the table by linear interpolation between samples. Example: t = 0.5 gives s = 199.5, i =
// 199, j = 200 and the midpoint of those two entries; t = 1 gives i = j = 399 and returns 1.
float GoreProfileArcFraction(float t, float* table, float stretch, int32_t variant)
{
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    if (table[0] == kTableNotBuilt)
        GoreProfileBuildTable(table, stretch, variant);
    float s = float(kGoreProfileSteps) * t;
    int32_t i = int32_t(std::floor(s));
    i = i < 0 ? 0 : (i > kGoreProfileSteps ? kGoreProfileSteps : i);
    // Clamping j to 399 keeps the raw total in entry 400 out of the interpolation.
    int32_t j = i + 1 > kGoreProfileSteps ? kGoreProfileSteps : i + 1;
    return table[i] + (table[j] - table[i]) * (s - float(i));
}

// Inverts the arc fraction, relying on the table rising with t since each entry adds a
// non-negative chord. The first guess is s itself; after that each step moves t to the midpoint of
// the remaining bracket, so twenty steps narrow it to about 2e-6. The last t is returned without a
// final test.
float GoreProfileParamAt(float s, float* table, float stretch, int32_t variant)
{
    s = s < 0.0f ? 0.0f : (s > 1.0f ? 1.0f : s);
    float lo = 0.0f;
    float hi = 1.0f;
    float t = s;
    for (int32_t step = 0; step < 20; ++step) {
        if (s > GoreProfileArcFraction(t, table, stretch, variant)) {
            lo = t;
            t = float((double(t) + double(hi)) * 0.5);
        } else {
            hi = t;
            t = float((double(t) + double(lo)) * 0.5);
        }
    }
    return t;
}

// Returns the normalised midpoint of d and the front pole (0,0,1), halving d's angle from the
// front: d = (1,0,0) becomes (0.5,0,0.5), then about (0.707,0,0.707), 45 degrees from the pole
// instead of 90.
void ApplyAnamorphicShift(Vec3f* d)
{
    *d = Vec3fMake(0.5f * d->x, 0.5f * d->y, 0.5f * d->z + 0.5f);
    Vec3fNormalizeSafe(d);
}

// Writes the unchanged point first so both outputs are set on every path.
void UnFishWarp(float alpha, float beta, float* x, float* y, uint8_t* missed)
{
    *x = alpha;
    *y = beta;
    // A miss when |3*beta| exceeds pi/2, that is |beta| above about 0.524, with both coordinates
    // set to -1; otherwise y = sin(3 beta)/3 stays within ±1/3.
    float t = 3.0f * beta;
    if (t < -kHalfPiF || t > kHalfPiF) {
        *missed = 1;
        *x = -1.0f;
        *y = -1.0f;
        return;
    }
    *y = std::sin(t) / 3.0f;
    // Both coordinates shrink by atan(k)/k, which falls from 1 as |alpha| grows; alpha = 0 is
    // skipped since that factor would be 0/0. Example: alpha = 0.5 gives k = 1.55 for x and x
    // about 0.5*0.998/1.55 = 0.322.
    if (alpha != 0.0f) {
        double a42 = double(2.0f * alpha) * 2.1;
        double a31 = double(2.0f * alpha) * 1.55;
        *y = float(double(*y) * (std::atan(a42) / a42));
        *x = float(double(alpha) * (std::atan(a31) / a31));
    }
}

// Treats the square as an equirectangular frame: x spans a full turn of longitude and y half a
// turn of latitude. Example: (0,0) gives (0,0,1), (0.25,0) gives (-1,0,0), and y = 0.5 gives s =
// -1, the -y pole. Points outside the square keep missed set and d untouched.
void UnFishToDirection(float x, float y, Vec3f* d, uint8_t* missed)
{
    *missed = 1;
    if (x < -0.5f || x > 0.5f || y < -0.5f || y > 0.5f)
        return;
    *missed = 0;
    float s = std::sin(-kPiF * y);
    // Equals cos(pi y) because |pi y| is at most pi/2 inside the square, so the cosine is
    // non-negative.
    float c = std::sqrt(1.0f - s * s);
    float a = kTwoPiF * x;
    *d = Vec3fMake(-std::sin(a) * c, s, std::cos(a) * c);
}

float FoldingSphereHalfHeight(float s)
{
    float k = 2.0f * s + 1.0f;
    float half = 0.5f / k;
    return half + 0.03700000047683716f;
}

// The same gore width FoldingSpherePoint uses, in double. Example: n = 12, s = 0.5 gives 0.5/24,
// about 0.0208.
float FoldingSphereGoreWidth(float n, float s)
{
    return float(double(s) / ((2.0 * double(s) + 1.0) * double(n)));
}

// Sets the miss defaults first so every early return leaves a defined direction, status and
// sideMarker.
void FoldingSpherePoint(float x, float y, float n, float s, Vec3f* d, uint8_t* missed,
                        PixelCell* cell)
{
    *missed = 1;
    cell->status = kCellNoDirection;
    *d = Vec3fMake(1.0f, 0.0f, 0.0f);
    cell->sideMarker = -1;
    float k = 2.0f * s + 1.0f;
    float halfHeight = 0.5f / k;
    float total = halfHeight + 0.03700000047683716f;
    // The figure is a band of height total centred on y = 0; the outer rows between halfHeight/2
    // and total/2 are the tabs.
    if (y < -total / 2.0f || y > total / 2.0f)
        return;
    bool tab = y < -halfHeight / 2.0f || y > halfHeight / 2.0f;
    float goreWidth = s / (n * k);
    float h = goreWidth / 2.0f;
    // Shifts x so the first gore strip starts at xs = 0.
    float xs = (x - h) + 0.5f;
    // The strip one gore wide just before the first gore is the margin: on-marker status, but
    // still a miss.
    if (-2.0f * h < xs && xs < 0.0f) {
        cell->status = kCellOnMarker;
        return;
    }
    float j = std::floor(n * xs);
    if (j < 0.0f || j > n - 1.0f)
        return;
    *missed = 0;
    cell->status = kCellSphere;
    // f is the position across gore j in 0..1 and q stretches it to -s..s+1, so the fold flaps lie
    // either side of 0..1. Example: s = 0.5, f = 0.25 gives q = 0.
    float f = n * xs - j;
    float q = f * k - s;
    float rowY = y / halfHeight;
    float gore = j;
    // The curve 0.5 - 0.5 cos(pi rowY) is 0 on the centre row and 0.5 where rowY reaches ±0.5;
    // points left of it belong to the flap folded back from the previous gore.
    if (0.5f - 0.5f * std::cos(kPiF * rowY) > q) {
        cell->status = kCellBackSide;
        cell->sideMarker = 1;
    }
    // Past the right flap only the marker changes; the status stays sphere and the point is not
    // mirrored.
    if (q > s + 1.0f)
        cell->sideMarker = 3;
    if (cell->sideMarker == 1) {
        // Reflects q to 1 - q and draws it from gore j-1, so the flap shows that gore's image
        // beyond its right edge; q = -0.2 becomes 1.2.
        q = ((s + 1.0f) - s) - q;
        gore = j - 1.0f;
    }
    // Only y and z come from the equirect call, with u 0.5 on tab rows; x is then replaced so that
    // q in 0..1 spans ±tan(pi/n), the half-width of one gore's wedge, before the gore's turn of
    // -gore*2pi/n about y. Example: n = 12 gives ±0.268.
    EquirectToDirectionF(tab ? 0.5f : 0.0f, rowY + 0.5f, d);
    d->x = float(double((q - 0.5f) * 2.0f) * std::tan(3.141592653 / double(n)));
    Vec3fNormalizeSafe(d);
    *d = RotateYF(*d, -double(gore) * kTwoPi / double(n));
}

#if TARVOLA_OUTPUTS_296_TO_300
// Picks the sector from the polar angle, turns the point so that sector lies along a fixed
// direction, scales by s and maps it as one gore. Example: n = 6 and angle 0 give floor(0.5) = 0,
// k = 6, i = 0, theta = pi/2 and m = 6.
void DiscSpherePoint(float x, float y, float n, float s, Vec3f* d, uint8_t* missed,
                     PixelCell* cell)
{
    *missed = 1;
    cell->status = kCellNoDirection;
    *d = Vec3fMake(1.0f, 0.0f, 0.0f);
    cell->sideMarker = -1;
    if (x * x + y * y > 1.0f)
        return;
    *missed = 0;
    // A gore count below 1 is treated as 1 so the modulo below has a positive divisor.
    int32_t count = int32_t(n);
    if (count < 1)
        count = 1;
    cell->status = kCellSphere;
    float angle = 0.0f;
    float radius = 0.0f;
    CartesianToPolarF(x, y, &angle, &radius);
    int32_t k = count - int32_t(std::floor((kPiF / n + angle) * n / kTwoPiF));
    int32_t i = k % count;
    double theta = double(float(i) / n) * double(kTwoPiF) + 1.5707963267948966;
    double c = std::cos(theta);
    double sn = std::sin(theta);
    // Counter-clockwise rotation by theta followed by scaling with s.
    float xr = float((c * double(x) - sn * double(y)) * double(s));
    float yr = float((c * double(y) + sn * double(x)) * double(s));
    DiscSectorPoint(xr, yr, n, float(count - i), d, missed, cell, s);
}

// Points past the curved edge cos((y - 0.5) pi)/n lie on the fold: they are turned back one gore,
// mirrored across the gore's edge line and drawn from gore m - 1 on the back side, with
// foldDistance their distance from the origin in unscaled units. Example: n = 6 puts the edge at
// 1/6 on the row y = 0.5.
void DiscSectorPoint(float x, float y, float n, float m, Vec3f* d, uint8_t* missed,
                     PixelCell* cell, float s)
{
    *missed = 0;
    cell->status = kCellSphere;
    Complex z = ComplexMake(-double(x), double(y));
    double edge = std::cos((double(y) - 0.5) * 3.141592653) / double(n);
    if (double(x) > edge) {
        z = ComplexMul(z, ComplexFromAngle(-kTwoPi / double(n)));
        z = ComplexReflectAcrossLine(ComplexMake(0.0, 0.0),
                                     ComplexFromAngle(1.5707963267948966 -
                                                      3.141592653589793 / double(n)),
                                     z);
        m -= 1.0f;
        cell->status = kCellBackSide;
        cell->sideMarker = 1;
        cell->foldDistance = float(ComplexAbs(z) / double(s));
    }
    // Rows above 1 or below 0 take u 0.5; x is then replaced by z.re*pi before the turn by
    // -m*2pi/n about y and a final half turn about z that negates x and y.
    EquirectToDirectionF(z.im < 0.0 || z.im > 1.0 ? 0.5f : 0.0f, float(1.0 - z.im), d);
    d->x = float(z.re * 2.0 * 1.5707963267948966);
    Vec3fNormalizeSafe(d);
    *d = RotateYF(*d, -double(m) * kTwoPi / double(n));
    *d = Vec3fMake(-d->x, -d->y, d->z);
}
#endif

// Optionally offsets the point by a fixed amount chosen by levo, applies the fixed linear map
// [[a,b],[b,-a]], whose negative determinant mirrors the plane, scales it, passes it through
// ComplexPowReal with exponent 0.75, and maps the result onto the tile grid through a second
// mirror with entries ±1/√2.
void ThornMap(float x, float y, const ThornOptions& options, Vec3f* d, uint8_t* missed,
              TiledImage* image)
{
    const uint8_t levo = options.levo;
    Complex z = ComplexMake(double(x), double(y));
    if (options.shift)
        z = levo ? ComplexAdd(z, ComplexMake(0.195, 0.14))
                 : ComplexAdd(z, ComplexMake(-0.24, -0.145));
    z = ComplexMake(z.re * 0.929182231426239 + z.im * 0.30190959572792053,
                    z.re * 0.30190959572792053 - z.im * 0.929182231426239);
    z = ComplexPowReal(ComplexScale(1.365234375, z), 0.75);
    ThornTile(float((z.re + z.im) * 0.7071067690849304),
              float((z.re - z.im) * 0.7071067690849304), options.columns, options.rows, d, missed,
              image, levo);
}

// Moves the origin to the grid's centre and misses on the grid's edges and outside. Example: a 4
// by 4 grid and (0.3,-1.2) give px = 2.3, py = 0.8, cell (2,0), entry 2, type 2, drawn only when
// levo, with face point (-0.4,0.6).
void ThornTile(float x, float y, int32_t columns, int32_t rows, Vec3f* d, uint8_t* missed,
               TiledImage* image, uint8_t levo)
{
    *missed = 1;
    float px = x + 0.5f * float(columns);
    float py = y + 0.5f * float(rows);
    if (!(px > 0.0f && px < float(columns) && py > 0.0f && py < float(rows)))
        return;
    // The bounds test makes px and py positive, so truncation here is the floor.
    int32_t i = int32_t(px);
    int32_t j = int32_t(py);
    const ThornCell& cell = kThornCells[(j * columns + i) & 15];
    bool drawn = cell.type == 1 || (cell.type == 3 && !levo) || (cell.type == 2 && levo);
    if (!drawn)
        return;
    *missed = 0;
    // Cell-local point scaled to -1..1 on each axis, the face coordinates CubeWarpMap takes.
    Complex face = ComplexMake(double(2.0f * (px - float(i) - 0.5f)),
                               double(2.0f * (py - float(j) - 0.5f)));
    Vec3f w;
    CubeWarpMap(face, &w, image);
    // Axis (0,0,-1) is placed by a half turn about x, which negates y and z.
    if (cell.axis.z == -1.0f) {
        *d = Vec3fMake(w.x, -w.y, -w.z);
    } else {
        Matrix4f onto = {};
        onto.m[3][3] = 1.0f;
        Matrix4fRotateOnto(Vec3fMake(0.0f, 0.0f, 1.0f), cell.axis, &onto);
        Vec3fTransform(w, onto, d);
    }
    // The second turn reuses the cell's axis; cells with a zero angle skip it.
    if (cell.angle != 0.0f) {
        Matrix4f turn;
        Matrix4fFromAxisAngle(cell.axis, cell.angle, &turn);
        Vec3f turned;
        Vec3fTransform(*d, turn, &turned);
        *d = turned;
    }
}

// A range test, so it relies on the face-grid codes being numbered contiguously; any code
// numerically between the two ends counts.
bool IsFaceGridOutput(int32_t code)
{
    return code >= kOutput4Views && code <= kOutput72Views;
}
