// The curved-edge solid builder: the template face is built and folded once, then laid onto
// every face of the polyhedron by a similarity; the group tables tell faces from lens strips.
#include "solids/CurvedEdgeSolids.h"

#include <cmath>

#include "projection/Complex.h"
#include "projection/CurvedEdges.h"
#include "projection/ProjectionCodes.h"
#include "projection/SimplexFit.h"
#include "solids/EdgeFlags.h"
#include "solids/FaceGeometry.h"
#include "solids/FaceInsertion.h"
#include "solids/NetFit.h"

namespace {

constexpr double kPi = 3.141592653589793;
// Tolerance handed to FindOrAddVertex for every point placed by PlaceVertex.
constexpr double kPlacedTolerance = 2e-5;
// Each corner walk runs the curve parameter t from 0.5 to 1 in 15 equal steps of 1/30. Slice s
// spans 0.5 + (s − 1)/30 to 0.5 + s/30, so slice 1 covers 0.5 to about 0.533.
constexpr int32_t kSlices = 15;
// Both pair tables are flat arrays of rows of this many uint16 entries, so row r starts at entry r
// * 20.
constexpr int32_t kPairRowLength = 20;
// Face f writes row f + 1 of pairTableA. Faces 0 to 23 therefore fit, and row 0 is never written
// or read.
constexpr int32_t kPairRowsA = 25;
// Upper end of the fold search. LensFitError penalises any angle outside 0 to this value.
constexpr double kLargestFold = 1.5393804002589986;  // 0.49 pi
// Tolerance passed to the simplex minimiser in FitLensAngle.
constexpr double kFitTolerance = 1e-21;

// The first fold, half the turn from one face plane to the next, and the marker size.
struct PolyhedronFold {
    double firstFold;
    double markerFactor;
};

// Only the five polyhedra have their own entries. The three dihedra fall to the default entry, and
// only the dodecahedron has a different marker factor.
PolyhedronFold FoldOf(int32_t polyhedron)
{
    switch (polyhedron) {
    case kCurvedTetrahedron:
        return {0.9553166181245092, 0.28979642657037913};
    case kCurvedCube:
        return {0.7853981633974483, 0.28979642657037913};
    case kCurvedOctahedron:
        return {0.6154797086703873, 0.28979642657037913};
    case kCurvedDodecahedron:
        return {0.5535743588970452, 0.2863724086409762};
    case kCurvedIcosahedron:
        return {0.36486382811348306, 0.28979642657037913};
    default:
        return {1.5707963267948966, 0.28979642657037913};
    }
}

// Vertex and face tables of the polyhedra.
constexpr Vec3 kTetrahedron[] = {{0.0, 0.20412414523193151, -0.57735026918962573},
                                 {0.5, 0.20412414523193151, 0.28867513459481287},
                                 {-0.5, 0.20412414523193151, 0.28867513459481287},
                                 {0.0, -0.61237243569579447, 0.0}};
// Each face lists its 1-based corners and then a 0. BuildConformalSolid subtracts one from each
// corner number and steps over the 0.
constexpr int16_t kTetrahedronFaces[] = {1, 4, 3, 0, 3, 2, 1, 0, 4, 1, 2, 0, 3, 4, 2, 0};

constexpr Vec3 kCube[] = {{-0.5, -0.5, -0.5}, {-0.5, -0.5, 0.5}, {-0.5, 0.5, -0.5},
                          {-0.5, 0.5, 0.5},   {0.5, -0.5, -0.5}, {0.5, -0.5, 0.5},
                          {0.5, 0.5, -0.5},   {0.5, 0.5, 0.5}};
constexpr int16_t kCubeFaces[] = {8, 4, 2, 6, 0, 8, 6, 5, 7, 0, 8, 7, 3, 4, 0,
                                  4, 3, 1, 2, 0, 1, 3, 7, 5, 0, 2, 1, 5, 6, 0};

constexpr Vec3 kOctahedron[] = {{-1.0, 0.0, 0.0}, {0.0, 1.0, 0.0},  {0.0, 0.0, -1.0},
                                {0.0, 0.0, 1.0},  {0.0, -1.0, 0.0}, {1.0, 0.0, 0.0}};
constexpr int16_t kOctahedronFaces[] = {4, 5, 6, 0, 4, 6, 2, 0, 4, 2, 1, 0, 4, 1, 5, 0,
                                        5, 1, 3, 0, 5, 3, 6, 0, 3, 1, 2, 0, 6, 3, 2, 0};

constexpr double kDa = 0.5;
constexpr double kDb = 0.80901699437494745;
constexpr double kDc = 1.3090169943749475;
constexpr Vec3 kDodecahedron[] = {
    {-kDa, 0.0, -kDc}, {-kDa, 0.0, kDc},  {0.0, -kDc, -kDa}, {0.0, -kDc, kDa},
    {0.0, kDc, -kDa},  {0.0, kDc, kDa},   {kDa, 0.0, -kDc},  {kDa, 0.0, kDc},
    {-kDc, -kDa, 0.0}, {-kDc, kDa, 0.0},  {-kDb, -kDb, -kDb}, {-kDb, -kDb, kDb},
    {-kDb, kDb, -kDb}, {-kDb, kDb, kDb},  {kDb, -kDb, -kDb}, {kDb, -kDb, kDb},
    {kDb, kDb, -kDb},  {kDb, kDb, kDb},   {kDc, -kDa, 0.0},  {kDc, kDa, 0.0}};
constexpr int16_t kDodecahedronFaces[] = {
    14, 10, 9,  12, 2,  0, 7,  17, 20, 19, 15, 0, 15, 19, 16, 4,  3,  0, 19, 20, 18, 8,
    16, 0,  20, 17, 5,  6, 18, 0,  17, 7,  1,  13, 5,  0, 7,  15, 3,  11, 1,  0, 6,  5,
    13, 10, 14, 0,  13, 1, 11, 9,  10, 0,  11, 3,  4,  12, 9, 0,  4,  16, 8,  2,  12, 0,
    8,  18, 6,  14, 2,  0};

constexpr double kIa = 0.80901699437494745;
constexpr double kIb = 0.42532540417601994;
constexpr double kIc = 0.2628655560595668;
constexpr double kId = 0.95105651629515353;
constexpr double kIe = 0.85065080835203988;
constexpr double kIf = 0.68819096023558679;
constexpr Vec3 kIcosahedron[] = {{kIa, -kIb, kIc},   {-kIa, kIb, -kIc}, {kIa, kIb, -kIc},
                                 {-kIa, -kIb, kIc},  {0.0, -kId, 0.0},  {0.0, -kIb, kIe},
                                 {0.0, kIb, -kIe},   {0.0, kId, 0.0},   {0.5, -kIb, -kIf},
                                 {0.5, kIb, kIf},    {-0.5, -kIb, -kIf}, {-0.5, kIb, kIf}};
constexpr int16_t kIcosahedronFaces[] = {
    2,  12, 8, 0, 2, 8,  7, 0, 2,  7,  11, 0, 2,  11, 4,  0, 2,  4,  12, 0, 5, 9, 1, 0,
    6,  5,  1, 0, 10, 6, 1, 0, 3,  10, 1,  0, 9,  3,  1,  0, 12, 10, 8,  0, 8, 3, 7, 0,
    7,  9,  11, 0, 11, 5, 4, 0, 4,  6,  12, 0, 5,  11, 9,  0, 6,  4,  5,  0, 10, 12, 6, 0,
    3,  8,  10, 0, 9,  7, 3, 0};

constexpr Vec3 kTriangleDihedron[] = {{1.0, 0.0, 0.0},
                                      {-0.5, 0.0, 0.8660254037844386},
                                      {-0.5, 0.0, -0.8660254037844386}};
constexpr int16_t kTriangleDihedronFaces[] = {1, 2, 3, 0, 3, 2, 1, 0};

constexpr Vec3 kSquareDihedron[] = {{1.0, 0.0, 0.0}, {0.0, 0.0, 1.0}, {-1.0, 0.0, 0.0},
                                    {0.0, 0.0, -1.0}};
constexpr int16_t kSquareDihedronFaces[] = {1, 2, 3, 4, 0, 4, 3, 2, 1, 0};

constexpr Vec3 kPentagonDihedron[] = {{1.0, 0.0, 0.0},
                                      {0.30901699437494745, 0.0, 0.95105651629515353},
                                      {-0.80901699437494745, 0.0, 0.58778525229247314},
                                      {-0.80901699437494745, 0.0, -0.58778525229247314},
                                      {0.30901699437494745, 0.0, -0.95105651629515353}};
constexpr int16_t kPentagonDihedronFaces[] = {1, 2, 3, 4, 5, 0, 5, 4, 3, 2, 1, 0};

// Lifts a template point from the complex plane to z = 0, the plane the template face is built in.
Vec3 ToVec3(Complex p)
{
    return Vec3{p.re, p.im, 0.0};
}

Vec3 Midpoint(Vec3 a, Vec3 b)
{
    return Vec3Scale(0.5, Vec3Add(a, b));
}

Vec3 Unit(Vec3 v)
{
    return Vec3Normalized(v);
}

// Appends the vertex to a row of 20 entries; a full row drops it.
void AppendToPairRow(uint16_t* table, int32_t row, int32_t vertex)
{
    // A negative vertex number is not stored, and the row is left as it was.
    if (vertex < 0)
        return;
    uint16_t* entries = table + row * kPairRowLength;
    // Entries fill from the front, so the first empty slot ends the used part of the row.
    // PairRowEmpty relies on this by checking only slot 0.
    for (int32_t k = 0; k < kPairRowLength; ++k) {
        if (entries[k] == kEmptyPairEntry) {
            entries[k] = uint16_t(vertex);
            return;
        }
    }
}

void AppendToGroupRow(SolidRecord* record, int32_t group, int32_t vertex)
{
    // An out-of-range group only sets the record's error code, and the vertex is dropped. The
    // build still carries on. For example, a pentagon face takes 11 groups, so face f uses groups
    // 11f to 11f + 10.
    if (group < 0 || group >= kMaxGroups) {
        record->errorCode = kSolidErrorGroupRowOutOfRange;
        return;
    }
    AppendToPairRow(record->pairTableB, group, vertex);
}

// Maps a template point through the placement's transform and returns the vertex number that
// FindOrAddVertex gives the result.
int32_t PlaceVertex(SolidRecord* record, const Placement& placement, Vec3 point)
{
    Vec3 placed;
    ApplyPlacementTransform(&placed, placement, point);
    return FindOrAddVertex(record, placed, kPlacedTolerance, nullptr);
}

// Places the points, finds or adds them and adds the face; ids receives the vertex numbers.
void AddPlacedPolygon(const Vec3* points, int32_t count, ConformalBuildContext* context,
                      const Placement& placement, int32_t group, int32_t* ids)
{
    if (!context)
        return;
    int32_t local[kMaxCorners];
    // When the caller passes no ids buffer, a local one holds the vertex numbers. At most
    // kMaxCorners points are placed.
    int32_t* out = ids ? ids : local;
    for (int32_t k = 0; k < count && k < kMaxCorners; ++k)
        out[k] = PlaceVertex(context->record, placement, points[k]);
    AddFaceFromList(context->record, out, count, -1, 1, 0, group, -1, -1);
}

bool PairRowEmpty(const uint16_t* table, int32_t row)
{
    // Checking slot 0 alone is enough because AppendToPairRow fills rows from the front.
    return table[row * kPairRowLength] == kEmptyPairEntry;
}

bool PairRowHas(const uint16_t* table, int32_t row, uint16_t value)
{
    const uint16_t* entries = table + row * kPairRowLength;
    for (int32_t k = 0; k < kPairRowLength; ++k) {
        if (entries[k] == value)
            return true;
    }
    return false;
}

// Adapter with the simplex objective's signature: the opaque pointer is the LensFitState, and the
// trial angle is stored in it. LensFitError then also leaves r, s and t at that trial angle.
double EvaluateFold(void* record, double angle)
{
    LensFitState* state = static_cast<LensFitState*>(record);
    state->angle = angle;
    return LensFitError(state);
}

void WalkCorner(Vec3 a, Vec3 b, Vec3 c, Vec3 centroid, ConformalBuildContext* context,
                Vec3* folded, const Placement& placement, int32_t group, int32_t markerValue,
                int32_t polyhedron)
{
    SolidRecord* record = context->record;
    const int32_t variant = context->edgeVariant;
    const PolyhedronFold fold = FoldOf(polyhedron);
    // e2 runs along the side from a to b, and e1 runs from the centroid out through the side's
    // middle. Together they frame the first slice's template step.
    Vec3 e2 = Unit(Vec3Sub(b, a));
    Vec3 e1 = Unit(Vec3Sub(Midpoint(a, b), centroid));

    // F, the middle of the outer curve beyond b, folded about the line through b along the side.
    const double lensWidth = EdgeLensWidth(0.5, variant);
    const Vec3 fromCentre = Vec3Sub(b, centroid);
    // f lies on the ray from the centroid through b, a distance of lensWidth beyond b.
    const Vec3 f = Vec3Add(centroid, Vec3WithLength(fromCentre, Vec3Length(fromCentre) + lensWidth));
    Vec3 g;
    // g is f turned by the polyhedron's first fold about the line through b with direction a − c.
    Vec3RotateAboutLine(&g, b, Unit(Vec3Sub(a, c)), fold.firstFold, f);
    // The band group gets b and a, and the lens group gets b and g. These rows are what
    // LinkStripGroups compares across groups.
    const int32_t placedB = PlaceVertex(record, placement, b);
    AppendToGroupRow(record, group, placedB);
    AppendToGroupRow(record, group, PlaceVertex(record, placement, a));
    AppendToGroupRow(record, group + 1, placedB);
    AppendToGroupRow(record, group + 1, PlaceVertex(record, placement, g));

    // The first hinge is u = b towards v = a, with w = g as the outer point that the first slice's
    // step is measured from.
    LensFitState state{};
    state.context = context;
    state.u = b;
    state.v = a;
    state.w = g;
    for (int32_t s = 1; s <= kSlices; ++s) {
        const double t0 = 0.5 + (s - 1) * 0.5 / kSlices;
        const double t1 = 0.5 + s * 0.5 / kSlices;
        // dp is the flat template's step along the inner left curve over this slice. Its length is
        // the distance the fold must keep between the previous outer point w and the new one s.
        const Complex dp = ComplexSub(EdgeInnerLeftPoint(t1, variant), EdgeInnerLeftPoint(t0, variant));
        state.target = ComplexAbs(dp);
        state.l1 = EdgeLensWidth(t1, variant);
        state.l2 = ComplexAbs(ComplexSub(EdgeInnerPoint(t1, variant), EdgeInnerLeftPoint(t1, variant)));
        // The new inner point before folding is the step dp laid in the current frame: dp.im along
        // e1 and dp.re against e2.
        state.a = Vec3Sub(Vec3Add(state.u, Vec3Scale(dp.im, e1)), Vec3Scale(dp.re, e2));
        state.b = Unit(Vec3Sub(state.v, state.u));
        state.slice = s;
        // The fit may leave r, s and t at a trial angle, or untouched when the angle comes from
        // the cache. The slice is therefore recomputed at the fitted angle.
        state.angle = FitLensAngle(&state);
        LensSliceGeometry(&state);
        // Every slice but the last adds a band quad v, t, r, u and a lens quad u, r, s, w. Both
        // share the hinge edge u to r.
        if (s < kSlices) {
            const Vec3 band[4] = {state.v, state.t, state.r, state.u};
            const Vec3 lens[4] = {state.u, state.r, state.s, state.w};
            AddPlacedPolygon(band, 4, context, placement, group, nullptr);
            AddPlacedPolygon(lens, 4, context, placement, group + 1, nullptr);
        } else {
            // The last slice ends in the corner, where both curves meet.
            const Vec3 band[3] = {state.v, state.r, state.u};
            const Vec3 lens[3] = {state.u, state.r, state.w};
            AddPlacedPolygon(band, 3, context, placement, group, nullptr);
            AddPlacedPolygon(lens, 3, context, placement, group + 1, nullptr);
            *folded = state.r;
        }
        // Only the first slice carries a marker. It goes in the lens group with value face + 1,
        // and its size is markerFactor times |g − b|; for example, the tetrahedron with |g − b| =
        // 1 gives about 0.29. n is the normal of the plane through b, g and the folded r.
        if (s == 1) {
            const double m = fold.markerFactor;
            const Vec3 m0 = Midpoint(b, g);
            const Vec3 n = Vec3Cross(Unit(Vec3Sub(g, b)), Unit(Vec3Sub(state.r, b)));
            const Vec3 p = Vec3Add(b, Vec3Scale(0.5 + m, Vec3Sub(g, b)));
            Vec3 centre;
            Vec3 p0;
            Vec3 p1;
            Vec3RotateAboutLine(&centre, m0, n, kPi / 4.0, p);
            Vec3RotateAboutLine(&p0, g, n, -0.06981317007977318, m0);
            Vec3RotateAboutLine(&p1, m0, n, 0.41887902047863906, g);
            Vec3 p2 = Vec3Add(m0, n);
            AddMarkerTriangle(record, &centre, m * Vec3Distance(g, b), group + 1, placement,
                              markerValue, &p0, &p1, &p2);
        }
        // The frame follows the folded slice: e1 runs from the old hinge's middle to the new one,
        // and e2 runs along t to r. Then r, t and s become the next u, v and w, so each slice
        // hinges on the previous slice's inner edge.
        e1 = Unit(Vec3Sub(Midpoint(state.t, state.r), Midpoint(state.v, state.u)));
        e2 = Unit(Vec3Sub(state.r, state.t));
        state.u = state.r;
        state.v = state.t;
        state.w = state.s;
    }
}

// The middles of the template face's inner curves, clockwise from the lower right.
int32_t TemplatePolygon(int32_t n, int32_t variant, Vec3* out)
{
    // Only the variants tested here change the triangle and square points. Every other variant
    // takes the plain inner curves. The returned count is not used by BuildConformalSolid.
    const bool pinched = variant == kEdgePinchedReuleaux;
    const bool sine = variant == kEdgeSine;
    switch (n) {
    case 3:
        out[0] = ToVec3(pinched ? TrianglePinchedBottomPoint(0.5) : TriangleInnerBottomPoint(0.5));
        out[1] = ToVec3(pinched ? TrianglePinchedLeftPoint(0.5) : TriangleInnerLeftPoint(0.5));
        out[2] = ToVec3(EdgeInnerPoint(0.5, variant));
        return 3;
    case 4:
        out[0] = ToVec3(sine ? SquareSineInnerLowerPoint(0.5) : SquareCircleInnerLowerPoint(0.5));
        out[1] = ToVec3(EdgeInnerOppositePoint(0.5, variant));
        out[2] = ToVec3(sine ? SquareSineInnerLeftPoint(0.5) : SquareCircleInnerLeftPoint(0.5));
        out[3] = ToVec3(EdgeInnerPoint(0.5, variant));
        return 4;
    // Any n other than 3 or 4 takes the pentagon branch. There, out[0] is the bottom point
    // reflected across the line through k.pc and k.p[3].
    default: {
        const EdgeCurveConstants& k = EdgeCurves();
        out[0] = ToVec3(ComplexReflectAcrossLine(k.pc, k.p[3], PentagonInnerBottomPoint(0.5)));
        out[1] = ToVec3(PentagonInnerBottomPoint(0.5));
        out[2] = ToVec3(EdgeInnerOppositePoint(0.5, variant));
        out[3] = ToVec3(PentagonInnerLeftPoint(0.5));
        out[4] = ToVec3(EdgeInnerPoint(0.5, variant));
        return 5;
    }
    }
}

}  // namespace

void ConformalBuildContextInit(ConformalBuildContext* context, SolidRecord* record,
                               BufferProcs* hostProcs)
{
    context->record = record;
    context->hostProcs = hostProcs;
    // With every slot invalid, the first FitLensAngle call for each slice runs the minimiser.
    // BuildConformalSolid sets edgeVariant again.
    for (int32_t i = 0; i < kFoldCacheSlots; ++i) {
        context->cachedFoldAngles[i] = 0.0;
        context->cachedFoldValid[i] = 0;
    }
    context->edgeVariant = 0;
}

void FaceFrame(const Vec3* c, int32_t n, Vec3* x, Vec3* y, Vec3* z, double* size)
{
    *z = Unit(Vec3Cross(Vec3Sub(c[1], c[2]), Vec3Sub(c[0], c[1])));
    if (n == 5) {
        Vec3 mean{0.0, 0.0, 0.0};
        for (int32_t k = 0; k < 5; ++k)
            mean = Vec3Add(mean, c[k]);
        mean = Vec3Scale(1.0 / 5.0, mean);
        *y = Unit(Vec3Sub(c[3], mean));
        *x = Unit(Vec3Cross(*y, *z));
    } else {
        *x = n == 3 ? Unit(Vec3Sub(c[2], c[0])) : Unit(Vec3Sub(c[3], c[1]));
        *y = Unit(Vec3Cross(*z, *x));
    }
    *size = Vec3Distance(c[0], c[1]);
}

void LensSliceGeometry(LensFitState* state)
{
    // r is the unfolded inner point a turned by angle about the hinge line through u with
    // direction b. s lies l1 from r parallel to u→w, and t lies l2 from r parallel to u→v.
    Vec3RotateAboutLine(&state->r, state->u, state->b, state->angle, state->a);
    state->s = Vec3Add(state->r, Vec3Scale(state->l1, Unit(Vec3Sub(state->w, state->u))));
    state->t = Vec3Add(state->r, Vec3Scale(state->l2, Unit(Vec3Sub(state->v, state->u))));
}

double LensFitError(LensFitState* state)
{
    const double a = state->angle;
    // Outside 0 to kLargestFold the error is |a| + 99999999, which grows as a moves away from 0;
    // for example, a = −0.1 gives 99999999.1.
    if (a < 0.0 || a > kLargestFold)
        return std::fabs(a) + 99999999.0;
    LensSliceGeometry(state);
    // Inside the range, the error is how far |s − w| misses the template step length.
    return std::fabs(Vec3Distance(state->s, state->w) - state->target);
}

double FitLensAngle(LensFitState* state)
{
    ConformalBuildContext* context = state->context;
    const int32_t slot = state->slice;
    // The cache is keyed by slice number alone. The template face's first corner walk fills slots
    // 1 to 15, and every later walk of every face reuses those angles. Slot 0 is never used
    // because slices start at 1.
    const bool cacheable = context && slot >= 0 && slot < kFoldCacheSlots;
    if (cacheable && context->cachedFoldValid[slot])
        return context->cachedFoldAngles[slot];
    const double start[3] = {0.0, 0.0, 0.0};
    SimplexState simplex{};
    SimplexObjective objective{EvaluateFold, state, 0.0};
    // The simplex starts at angle 0, and the real part of its result is taken as the fold angle.
    const double angle = MinimiseSimplex(start, &simplex, kFitTolerance, &objective).re;
    state->fittedValue = objective.fittedValue;
    if (cacheable) {
        context->cachedFoldAngles[slot] = angle;
        context->cachedFoldValid[slot] = 1;
    }
    return angle;
}

void BuildCurvedFace(const Vec3* c, int32_t n, ConformalBuildContext* context,
                     const Placement& placement, Vec3* folded, int32_t face, int32_t polyhedron)
{
    SolidRecord* record = context->record;
    Vec3 centroid{0.0, 0.0, 0.0};
    for (int32_t k = 0; k < n; ++k)
        centroid = Vec3Add(centroid, c[k]);
    centroid = Vec3Scale(1.0 / n, centroid);
    // Each face uses 2n + 1 consecutive groups: g0 for the central polygon, then g0 + 1 + 2i for
    // corner i's band and g0 + 2 + 2i for its lens. For example, triangle face 2 has g0 = 14,
    // bands 15, 17 and 19, and lenses 16, 18 and 20.
    const int32_t g0 = (2 * n + 1) * face;
    int32_t ids[kMaxCorners];
    AddPlacedPolygon(c, n, context, placement, g0, ids);
    for (int32_t k = 0; k < n; ++k)
        AppendToGroupRow(record, g0, ids[k]);
    for (int32_t i = 0; i < n; ++i)
        WalkCorner(c[i], c[(i + 1) % n], c[(i + 2) % n], centroid, context, &folded[i], placement,
                   g0 + 1 + 2 * i, face + 1, polyhedron);
    // Faces from 24 on get no pairTableA row, so LinkStripGroups cannot pair their groups with
    // them.
    if (face + 1 < kPairRowsA) {
        for (int32_t k = 0; k < n; ++k)
            AppendToPairRow(record->pairTableA, face + 1, ids[k]);
    }
}

void BuildConformalSolid(ConformalBuildContext* context, int32_t polyhedron, int32_t faceCount,
                         int32_t n, const Vec3* vertexTable, const int16_t* faceTable,
                         int32_t variant)
{
    SolidRecord* record = context->record;
    context->edgeVariant = variant;
    Placement identity;
    PlacementInit(&identity);

    // The template face, folded once in the plane z = 0; its folded corners fix the similarity
    // that lays it onto each face.
    Vec3 central[5];
    // The point arrays hold five entries, so n must be 3, 4 or 5.
    TemplatePolygon(n, variant, central);
    Vec3 k[5];
    // The template is built as face 0 under the identity placement. This fills the fold cache and
    // gives the folded corners k that size the template.
    BuildCurvedFace(central, n, context, identity, k, 0, polyhedron);
    Matrix4 toFirstCorner;
    // Moves the template's first folded corner k[0] to the origin.
    Matrix4Translation(Vec3Scale(-1.0, k[0]), &toFirstCorner);
    Vec3 x;
    Vec3 y;
    Vec3 z;
    double templateSize = 0.0;
    // Only templateSize is kept from this call; x, y and z are recomputed for each face.
    FaceFrame(k, n, &x, &y, &z, &templateSize);
    // The template's vertices and faces are cleared, so only placed faces remain. The fold cache
    // lives in the context and survives, so every placed face reuses the template's angles.
    ClearSolidCounts(record);
    ClearSolidFaces(record);

    const int16_t* entry = faceTable;
    for (int32_t f = 0; f < faceCount; ++f) {
        Vec3 q[5];
        for (int32_t i = 0; i < n; ++i)
            q[i] = vertexTable[*entry++ - 1];
        ++entry;  // the 0 after each face
        Vec3 differences[5];
        for (int32_t i = 0; i < n; ++i)
            differences[i] = Vec3Sub(q[i], q[0]);
        double size = 0.0;
        FaceFrame(differences, n, &x, &y, &z, &size);
        // s scales the template so its first side matches the face's. For example, a template side
        // of 2 and a face side of 1 gives 0.5.
        const double s = size / templateSize;
        Matrix4 basis;
        Matrix4FromBasis(q[0], Vec3Scale(s, x), Vec3Scale(s, y), Vec3Scale(s, z), &basis);
        Placement placement;
        PlacementInit(&placement);
        // The product takes the template's k[0] to the origin and then, through the scaled basis,
        // onto the face's first corner q[0].
        Matrix4Multiply(basis, toFirstCorner, &placement.matrix);
        Vec3 unused[5];
        // Face f's groups start at (2n + 1)f after the clear. The folded corners are not needed
        // again.
        BuildCurvedFace(central, n, context, placement, unused, f, polyhedron);
    }
    LinkStripGroups(record);
}

void LinkStripGroups(SolidRecord* record)
{
    for (int32_t g = 0; g < kMaxGroups; ++g) {
        // Every group starts with no value and no faces, so groups with empty rows stay at −1.
        record->groupValues[g] = -1;
        record->groupIslandPairs[g][0] = -1;
        record->groupIslandPairs[g][1] = -1;
    }
    int16_t next = 0;
    const uint16_t* rows = record->pairTableB;
    // The first pass compares every pair of non-empty group rows i < j.
    for (int32_t i = 0; i < kMaxGroups - 1; ++i) {
        if (PairRowEmpty(rows, i))
            continue;
        for (int32_t j = i + 1; j < kMaxGroups; ++j) {
            if (PairRowEmpty(rows, j))
                continue;
            int32_t shared = 0;
            for (int32_t k = 0; k < kPairRowLength; ++k) {
                const uint16_t value = rows[i * kPairRowLength + k];
                if (value != kEmptyPairEntry && PairRowHas(rows, j, value))
                    ++shared;
            }
            // Rows sharing fewer than two vertex numbers are not linked.
            if (shared < 2)
                continue;
            // i takes a new value on its first link, and j takes i's value, even when j already
            // had one from an earlier i.
            if (record->groupValues[i] == -1)
                record->groupValues[i] = next++;
            record->groupValues[j] = record->groupValues[i];
        }
    }
    for (int32_t g = 0; g < kMaxGroups; ++g) {
        if (PairRowEmpty(rows, g))
            continue;
        // The second pass finds the face rows of pairTableA, from 1 on, that hold any vertex of
        // the group.
        for (int32_t r = 1; r < kPairRowsA; ++r) {
            bool touches = false;
            for (int32_t k = 0; k < kPairRowLength && !touches; ++k) {
                const uint16_t value = record->pairTableA[r * kPairRowLength + k];
                touches = value != kEmptyPairEntry && PairRowHas(rows, g, value);
            }
            if (!touches)
                continue;
            int16_t* pair = record->groupIslandPairs[g];
            // Only the first two touching face rows are kept; any further ones are ignored.
            if (pair[0] == -1)
                pair[0] = int16_t(r);
            else if (pair[1] == -1)
                pair[1] = int16_t(r);
        }
    }
}

void BuildConformalTetrahedronA(ConformalBuildContext* context)
{
    // Four triangles with Reuleaux edges. The B variant differs only in using pinched Reuleaux
    // edges.
    BuildConformalSolid(context, kCurvedTetrahedron, 4, 3, kTetrahedron, kTetrahedronFaces,
                        kEdgeReuleaux);
}

#if TARVOLA_OUTPUTS_296_TO_300
void BuildConformalTetrahedronB(ConformalBuildContext* context)
{
    BuildConformalSolid(context, kCurvedTetrahedron, 4, 3, kTetrahedron, kTetrahedronFaces,
                        kEdgePinchedReuleaux);
}
#endif

void BuildConformalCubeA(ConformalBuildContext* context)
{
    BuildConformalSolid(context, kCurvedCube, 6, 4, kCube, kCubeFaces, kEdgeCircle);
}

void BuildConformalCubeB(ConformalBuildContext* context)
{
    BuildConformalSolid(context, kCurvedCube, 6, 4, kCube, kCubeFaces, kEdgeSine);
}

void BuildConformalOctahedron(ConformalBuildContext* context)
{
    BuildConformalSolid(context, kCurvedOctahedron, 8, 3, kOctahedron, kOctahedronFaces,
                        kEdgeReuleaux);
}

void BuildConformalDodecahedron(ConformalBuildContext* context)
{
    BuildConformalSolid(context, kCurvedDodecahedron, 12, 5, kDodecahedron, kDodecahedronFaces,
                        kEdgePentagonArc);
}

void BuildConformalIcosahedron(ConformalBuildContext* context)
{
    BuildConformalSolid(context, kCurvedIcosahedron, 20, 3, kIcosahedron, kIcosahedronFaces,
                        kEdgeReuleaux);
}

void BuildConformalTriangleDihedron(ConformalBuildContext* context)
{
    // Each dihedron lays the same polygon twice, the second face listing the corners in reverse.
    // FoldOf gives all three dihedra its default entry.
    BuildConformalSolid(context, kCurvedTriangleDihedron, 2, 3, kTriangleDihedron,
                        kTriangleDihedronFaces, kEdgeReuleaux);
}

void BuildConformalSquareDihedronA(ConformalBuildContext* context)
{
    BuildConformalSolid(context, kCurvedSquareDihedron, 2, 4, kSquareDihedron,
                        kSquareDihedronFaces, kEdgeCircle);
}

void BuildConformalSquareDihedronB(ConformalBuildContext* context)
{
    BuildConformalSolid(context, kCurvedSquareDihedron, 2, 4, kSquareDihedron,
                        kSquareDihedronFaces, kEdgeSine);
}

void BuildConformalPentagonDihedron(ConformalBuildContext* context)
{
    BuildConformalSolid(context, kCurvedPentagonDihedron, 2, 5, kPentagonDihedron,
                        kPentagonDihedronFaces, kEdgePentagonArc);
}
