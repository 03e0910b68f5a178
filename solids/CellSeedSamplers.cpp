// The seed samplers of the tangent-plane cell solids, one per family of paths, and the shaping
// steps that bend a finished seed set.
#include "solids/CellSeedSamplers.h"

#include <cmath>
#include <initializer_list>

#include "projection/GeometryTests.h"
#include "projection/Matrix4.h"
#include "projection/ProjectionCodes.h"
#include "projection/ShapingCurves.h"
#include "projection/SphereCoords.h"
#include "projection/SphereMaps.h"
#include "projection/ViewRotation.h"
#include "solids/SolidKinds.h"

namespace {

constexpr double kPi = 3.141592653589793;
// Id of the pole seed in SampleArms; arm seeds get 2 × arm, which is never negative.
constexpr int32_t kPoleId = -101;
// Tilting turns the cube's diagonal towards the pole: 45 degrees about x, then 35 about z.
constexpr double kTiltFirst = kPi / 4.0;
constexpr double kTiltSecond = 0.6108652381980154;

Vec3 Equirect(double u, double v)
{
    Vec3 p{};
    EquirectToDirection(u, v, &p);
    return p;
}

// The curve is evaluated in float, so t and b lose precision beyond float.
float Bias(double t, double b)
{
    return BiasCurve(float(t), float(b));
}

// A spiral from pole to pole of the given turns, 70 seeds a turn, bunched by the bias.
void SampleSpiral(RingNode* seeds, const OutlineParams& params, double turns, double bias)
{
    // The bound is compared as a double: with turns 2.0, count is 140, i runs 0..139 and t = i/139
    // reaches 1 at the last seed while u goes round twice. A bias of 0.5 skips the curve.
    const double count = 70.0 * turns;
    for (int32_t i = 0; i < count; ++i) {
        double t = i / (count - 1.0);
        if (bias != 0.5)
            t = Bias(t, bias);
        // Each seed takes its index i as id.
        FindOrAddSeed(seeds, Equirect(turns * t, t), i, params.mergeDistance);
    }
}

// Seeds lie on rows 1..rows - 2 only; twist adds to u in proportion to t, shift is the
// SphereMoebiusShift amount, and bias bends t.
struct Arms {
    int32_t rows;
    int32_t arms;
    double twist;
    double shift;
    double bias;
    int32_t skip;  // rows up to this one are left out, but never the pole
};

// Arms that wind from the pole, each row one seed an arm, moved by a Moebius shift.
void SampleArms(RingNode* seeds, const OutlineParams& params, const Arms& a)
{
    // The pole is added before any row, which is why skip never removes it.
    FindOrAddSeed(seeds, Equirect(0.0, 0.0), kPoleId, params.mergeDistance);
    for (int32_t r = 1; r <= a.rows - 2; ++r) {
        // Example: rows = 80 gives r = 1..78 and t = r/80 before the bias, so the last row stops
        // short of v = 1.
        const double t = Bias(double(r) / a.rows, a.bias);
        for (int32_t arm = 0; arm < a.arms; ++arm) {
            // Arms sit 1/arms apart in u, a third for three arms, all moved by the 0.2 offset and
            // by twist·t.
            Vec3 p = Equirect(double(arm) / a.arms + a.twist * t + 0.2, t);
            SphereMoebiusShift(&p, a.shift);
            // The point is computed for every row but added only past skip; with the first table
            // row's skip of 5, rows 1 to 5 are left out.
            if (r > a.skip)
                FindOrAddSeed(seeds, Vec3Normalized(p), 2 * arm, params.mergeDistance);
        }
    }
}

// Six quarter arcs from the axis points, each run both ways from its start.
void SampleSixArcs(RingNode* seeds, const OutlineParams& params)
{
    static const Vec3 kArcs[6][2] = {
        {{1, 0, 0}, {0, 0, 1}},  {{0, 1, 0}, {1, 0, 0}},  {{0, 0, 1}, {0, 1, 0}},
        {{-1, 0, 0}, {0, 0, 1}}, {{0, 0, -1}, {0, 1, 0}}, {{0, -1, 0}, {1, 0, 0}},
    };
    for (int32_t i = 0; i <= 19; ++i) {
        for (int32_t j = 0; j < 6; ++j) {
            for (const double sign : {1.0, -1.0}) {
                // The point is the start plus sign·i/19 of the direction, normalised: i = 19 gives
                // (1, 0, 1)/√2 for the first arc, 45° from its start, so the two runs make a
                // quarter arc. The steps are even along the tangent, so seeds crowd towards the
                // ends; at i = 0 both signs give the start, and a positive merge distance returns
                // the existing node.
                const Vec3 p = Vec3Add(kArcs[j][0], Vec3Scale(sign * (i / 19.0), kArcs[j][1]));
                FindOrAddSeed(seeds, Vec3Normalized(p), 5 * j, params.mergeDistance);
            }
        }
    }
}

// Two pairs of meridians, the second pair a quarter turn on and run from the other pole.
void SampleFourMeridians(RingNode* seeds, const OutlineParams& params)
{
    // s runs 0 to 0.75 in 40 steps: the pair at u = 0 and 0.5 covers v 0..0.75, the pair at u =
    // 0.25 and 0.75 covers v 1..0.25, so the pairs overlap over v 0.25..0.75.
    for (int32_t k = 0; k <= 39; ++k) {
        const double s = 0.75 * k / 39.0;
        FindOrAddSeed(seeds, Equirect(0.0, s), 1, params.mergeDistance);
        FindOrAddSeed(seeds, Equirect(0.5, s), 1, params.mergeDistance);
        FindOrAddSeed(seeds, Equirect(0.25, 1.0 - s), 3, params.mergeDistance);
        FindOrAddSeed(seeds, Equirect(0.75, 1.0 - s), 3, params.mergeDistance);
    }
}

// One arc round the corner at its pivot, from the midpoint of P and Q a third of a turn on,
// each sample the point of the sphere straight out from the turned offset along the pivot.
void SampleOneArc(RingNode* seeds, const OutlineParams& params, Vec3 from, Vec3 to,
                  int32_t steps, double spin, bool reversed, int32_t id)
{
    // Reversing moves the pivot from from to to and flips the turn's sign.
    const Vec3 pivot = reversed ? to : from;
    const Vec3 axis = Vec3Normalized(pivot);
    const double sign = reversed ? -1.0 : 1.0;
    const Vec3 middle = Vec3Normalized(Vec3Scale(0.5, Vec3Add(from, to)));
    // offset runs from the pivot corner, not of unit length, to the midpoint pushed onto the
    // sphere.
    const Vec3 offset = Vec3Sub(middle, pivot);
    RingNode* previous = nullptr;
    for (int32_t i = 0; i <= steps; ++i) {
        Matrix4 turn;
        // Sample i turns by i/steps of spin·2π/3, so i = 0..steps gives steps + 1 samples, the
        // last a full third of a turn on.
        Matrix4FromAxisAngle(axis, i * (sign * spin * 2.0 * kPi / 3.0) / steps, &turn);
        Vec3 turned{};
        Vec3Transform(offset, turn, &turned);
        Line line{};
        LineMake(&line, turned, axis);
        RayHit nearHit{};
        RayHit farHit{};
        // A line that misses the sphere is skipped and leaves previous as it was, so the next
        // segment bridges the gap.
        if (!IntersectRayQuadric(line, Vec3{0, 0, 0}, 1.0, &nearHit, &farHit, kQuadricSphere))
            continue;
        RingNode* seed = FindOrAddSeed(seeds, Vec3Normalized(farHit.point), id,
                                       params.mergeDistance);
        // Segments are kept only when the params carry a list; RingNewAfter(head->prev) appends
        // after the last node. segmentFirst marks i = 1, the segment from sample 0, and
        // segmentLast the one ending at sample steps.
        if (params.segmentList && seed && previous) {
            RingNode* segment = RingNewAfter(params.segmentList->head->prev);
            if (segment) {
                segment->linkA = previous;
                segment->linkB = seed;
                segment->segmentFirst = i == 1 ? 1 : 0;
                segment->segmentLast = i == steps ? 1 : 0;
            }
        }
        if (seed)
            previous = seed;
    }
}

enum Shaping : int32_t {
    kShapeNone,
    kShapeShiftAndTranslate,
    kShapeTiltAndShift,
    kShapeShift,
    kShapeTwistAndShift,
    kShapeTilt,
};

void Tilt(Vec3* v)
{
    // Multiplying z + i·y by the unit complex of the angle turns the zy plane; the second product
    // then turns the xy plane using the y the first turn left.
    const Complex zy = ComplexMul(Complex{v->z, v->y}, ComplexFromAngle(kTiltFirst));
    v->z = zy.re;
    v->y = zy.im;
    const Complex xy = ComplexMul(Complex{v->x, v->y}, ComplexFromAngle(kTiltSecond));
    v->x = xy.re;
    v->y = xy.im;
    *v = Vec3Normalized(*v);
}

// Normalising on both sides keeps input and output on the unit sphere.
void MoebiusShift(Vec3* v, double t)
{
    *v = Vec3Normalized(*v);
    SphereMoebiusShift(v, t);
    *v = Vec3Normalized(*v);
}

void ShapeSeeds(RingNode* seeds, Shaping shaping, double amount)
{
    // Every seed is moved in place after sampling, so merging was decided on the unbent positions.
    for (RingNode* n = seeds->head->next; n != seeds->head; n = n->next) {
        Vec3& p = n->point;
        switch (shaping) {
        case kShapeShiftAndTranslate:
            MoebiusShift(&p, amount);
            p = Vec3Normalized(p);
            // After the shift, a stereographic translation by 1 + 0i moves the points once more.
            SphereStereoTranslate(&p, Complex{1.0, 0.0});
            break;
        case kShapeTiltAndShift:
            Tilt(&p);
            MoebiusShift(&p, amount);
            break;
        case kShapeShift:
            MoebiusShift(&p, amount);
            break;
        case kShapeTwistAndShift:
            p = Vec3Normalized(p);
            // The turn about y grows with height: 0.8π·y/2 = 0.4π·y, so a seed at y = 1 turns 72°,
            // one on the equator not at all, one at y = -1 by -72°.
            Vec3RotateY(&p, 0.8 * kPi * p.y / 2.0);
            p = Vec3Normalized(p);
            MoebiusShift(&p, amount);
            break;
        case kShapeTilt:
            Tilt(&p);
            break;
        case kShapeNone:
            break;
        }
    }
}

// The cube-arc kinds: how each bends its seeds afterwards.
Shaping CubeArcShaping(int32_t kind, double* amount)
{
    // The Halimede case leaves *amount as the caller set it; the tilt does not use it.
    switch (kind) {
    case kSolidClioCells:
    case kSolidEuterpeCells:
    case kSolidTerpsichoreCells:
    case kSolidPolyhymniaCells:
        *amount = 0.3;
        return kShapeTiltAndShift;
    case kSolidEratoCells:
        *amount = 0.35;
        return kShapeShift;
    case kSolidAglaiaCells:
        *amount = 0.35;
        return kShapeTwistAndShift;
    case kSolidHalimedeCells:
        return kShapeTilt;
    default:
        *amount = -0.25;
        return kShapeShiftAndTranslate;
    }
}

}  // namespace

RingNode* FindOrAddSeed(RingNode* seeds, Vec3 point, int32_t id, double mergeDistance)
{
    const Vec3 p = point;
    // Distances are compared squared with a strict <, so a merge distance of 0 never merges; the
    // scan is linear over the whole ring and returns the first node in range.
    const double limit = mergeDistance * mergeDistance;
    for (RingNode* n = seeds->head->next; n != seeds->head; n = n->next) {
        if (Vec3LengthSquared(Vec3Sub(n->point, p)) < limit)
            return n;
    }
    return RingNewPoint(p, seeds->head, id);
}

void SampleCubeArcs(RingNode* seeds, const OutlineParams& params, int32_t steps)
{
    static const Vec3 kNormals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0},
                                     {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int32_t f = 0; f < 6; ++f) {
        const double a = kNormals[f].x;
        const double b = kNormals[f].y;
        const double c = kNormals[f].z;
        // kNormals alternates positive and negative axes, so faces with positive normals turn
        // their arcs one way and the others the opposite way.
        const double spin = f % 2 == 0 ? -1.0 : 1.0;
        // For the normal (1, 0, 0) these give c1 = (1, 1, 1), c2 = (1, -1, -1), c3 = (1, -1, 1),
        // c4 = (1, 1, -1): four corners of the face x = 1, each arc between two that differ only
        // in y.
        const Vec3 c1{a + b + c, a + b + c, a + b + c};
        const Vec3 c2{a - b - c, b - c - a, c - a - b};
        const Vec3 c3{a + b - c, b + c - a, c + a - b};
        const Vec3 c4{a - b + c, b - c + a, c - a + b};
        // Bit f reverses the first arc and bit 6 + f the second, which is also reversed whenever
        // the first is; mask 63 sets bits 0 to 5 and so reverses both arcs of every face. The arcs
        // take ids 3f and 3f + 1.
        const bool firstReversed = (params.optionMask >> f) & 1u;
        const bool secondReversed = firstReversed || ((params.optionMask >> (6 + f)) & 1u);
        SampleOneArc(seeds, params, c1, c3, steps, spin, firstReversed, 3 * f);
        SampleOneArc(seeds, params, c2, c4, steps, spin, secondReversed, 3 * f + 1);
    }
}

void SampleTracedOutlineCells(RingNode* seeds, OutlineParams* params, int32_t kind)
{
    // Only the fields named in each case are set; the rest keep the caller's values.
    OutlineParams& p = *params;
    switch (kind) {
    case kSolidTwistlessRind:
        p.apexMode = 2;
        p.clipStraightCorners = 1;
        p.cutMode = 1;
        SampleSpiral(seeds, p, 2.0, 0.5);
        return;
    case kSolidDaycare:
        p.smoothing = 1.0;
        p.apexMode = 2;
        p.clipStraightCorners = 1;
        // The merge distance is set before sampling because FindOrAddSeed reads it for each seed.
        p.mergeDistance = 0.0002;
        p.cutMode = 1;
        SampleSpiral(seeds, p, 3.0, 0.4);
        ShapeSeeds(seeds, kShapeShift, -0.7);
        return;
    case kSolidCurvyCube:
        p.mergeDistance = 0.0002;
        p.planeTolerance = 1e-5;
        p.clipStraightCorners = 0;
        p.cutMode = 1;
        SampleSixArcs(seeds, p);
        return;
    case kSolidBaseball:
        p.clipStraightCorners = 1;
        p.cutMode = 1;
        SampleFourMeridians(seeds, p);
        return;
    case kSolidShortRind:
        p.apexMode = 2;
        p.cutMode = 1;
        SampleSpiral(seeds, p, 1.4, 0.5);
        return;
    default:
        break;
    }
    // Each kind of this range takes its row of kArmRows by its offset from kSolidTriskelionFat;
    // the first row gives 130 rows, 3 arms, skip 5 and merge distance 0.001.
    if (kind >= kSolidTriskelionFat && kind <= kSolidTriskelionStraight) {
        // rows, arms, twist, shift, bias, skip; and the merge distance of each
        struct ArmRow {
            Arms arms;
            double mergeDistance;
            double planeTolerance;
        };
        static const ArmRow kArmRows[] = {
            {{130, 3, -2.0, -0.95, 0.18, 5}, 0.001, 1e-5},
            {{80, 3, -0.2, 0.0, 0.5, 0}, 0.001, 1e-5},
            {{90, 3, -2.0, -0.8, 0.3, 0}, 0.001, 1e-5},
            {{80, 3, -0.5, 0.0, 0.5, 0}, 0.002, 0.0001},
            {{80, 3, -0.0, 0.0, 0.5, 0}, 0.002, 1e-5},
        };
        const ArmRow& row = kArmRows[kind - kSolidTriskelionFat];
        p.clipStraightCorners = 1;
        p.cutMode = 1;
        p.mergeDistance = row.mergeDistance;
        p.planeTolerance = row.planeTolerance;
        SampleArms(seeds, p, row.arms);
        return;
    }
    if (!IsTracedBaseKind(kind))
        return;
    // The Halimede cells reverse every arc, sample 15 steps and merge more finely; other traced
    // kinds take their mask from GetTracedKindFlags and sample 32 steps, 33 points an arc.
    if (kind == kSolidHalimedeCells) {
        p.optionMask = 63;
        p.mergeDistance = 0.0002;
        SampleCubeArcs(seeds, p, 15);
    } else {
        p.optionMask = uint32_t(GetTracedKindFlags(kind));
        SampleCubeArcs(seeds, p, 32);
    }
    // amount starts at 0.0 for the shaping that does not set it.
    double amount = 0.0;
    const Shaping shaping = CubeArcShaping(kind, &amount);
    ShapeSeeds(seeds, shaping, amount);
}
