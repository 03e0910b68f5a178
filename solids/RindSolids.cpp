// The rind, strip-and-cap, thirtysphere and spiral-cap generators.
#include "solids/RindSolids.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "projection/ShapingCurves.h"
#include "projection/SphereCoords.h"
#include "solids/EdgeFlags.h"
#include "solids/FaceGeometry.h"
#include "solids/FaceInsertion.h"

namespace {

constexpr double kRadius = 10.0;
constexpr int32_t kRindStepsPerTurn = 50;
constexpr int32_t kStripStepsPerSweep = 80;
constexpr float kPeelGain = 0.8f;
constexpr int32_t kNoGroup = -1;

Vec3 SpherePoint(double radius, double u, double v)
{
    Vec3 d;
    EquirectToDirection(u, v, &d);
    return Vec3Scale(radius, d);
}

int32_t AddPoint(SolidRecord* record, Vec3 p)
{
    return FindOrAddVertexDefault(record, p);
}

void AddTriangle(SolidRecord* record, int32_t a, int32_t b, int32_t c, int32_t cutEdge,
                 int32_t group)
{
    const int32_t ids[3] = {a, b, c};
    AddFaceFromList(record, ids, 3, cutEdge, 1, 0, group, -1, -1);
}

// A triangle of a peel quad carries the quad's fourth corner, unless two of the four corners
// are one vertex (near the poles).
void AddPeelTriangle(SolidRecord* record, int32_t a, int32_t b, int32_t c, int32_t extra,
                     int32_t cutEdge, int32_t group)
{
    const int32_t ids[4] = {a, b, c, extra};
    const bool distinct = a != b && a != c && a != extra && b != c && b != extra && c != extra;
    AddFaceFromList(record, ids, 3, cutEdge, 1, distinct ? 1 : 0, group, -1, -1);
}

float Gain(int32_t j, int32_t steps)
{
    return GainCurve(float(j) / float(steps), kPeelGain);
}

void FinishSolid(SolidRecord* record)
{
    ComputeFaceNormals(record);
    BuildEdgeAdjacency(record);
}

// The zigzag longitude: one turn east in 80 steps, one turn west in the next 80.
double ZigzagLongitude(double t)
{
    double w = 2.0 * (t / 160.0 - std::floor(t / 160.0));
    if (w > 1.0)
        w = 2.0 - w;
    const double shifted = w + 0.5;
    return shifted - std::floor(shifted);
}

void AppendVertexPair(SolidRecord* record, int32_t* count, int32_t a, int32_t b)
{
    if (*count + 2 >= kMaxPoints)
        return;
    record->vertexPairs[(*count)++] = a;
    record->vertexPairs[(*count)++] = b;
}

// Where a strip's tip meets the next strip's first edge, points one sweep apart come within the
// merge distance of each other and the first one added stands for both. Added strip by strip, the
// earlier strip's point would win at both ends of the solid, and the strip solid would lose the
// half turn about z that takes it onto itself (and the quatretat's petals would not join). So
// the peel's points go in first, each with its mirror image, nearest the middle first.
template <typename Curve>
void AddPeelPointsInMirroredPairs(int32_t n, const Curve& curve)
{
    const int32_t sweep = kStripStepsPerSweep;
    const double middle = 0.5 * double(sweep * n);
    std::vector<double> firstHalf;
    for (int32_t s = 0; s <= n - 2; ++s) {
        for (int32_t j = 0; j <= sweep; ++j) {
            const double a = sweep * double(Gain(j, sweep));
            for (const double t : {sweep * s + a, sweep * s + 2 * sweep - a}) {
                if (t <= middle)
                    firstHalf.push_back(t);
            }
        }
    }
    std::sort(firstHalf.begin(), firstHalf.end(),
              [](double p, double q) { return p > q; });
    for (const double t : firstHalf) {
        curve(t);
        curve(2.0 * middle - t);
    }
}

}  // namespace

void BuildRindSolid(SolidRecord* record, BufferProcs* hostProcs, int32_t strands, uint8_t fine)
{
    SolidAllocArrays(record, hostProcs, kMaxPoints, kMaxFaces);
    const int32_t n = strands;
    const double turns = double(kRindStepsPerTurn);
    const double length = double(kRindStepsPerTurn * n);
    const double offset = n % 2 == 1 ? 0.5 : 0.0;
    // The spiral of radius 10 that turns n times on its way from pole to pole.
    const auto spiral = [&](double t) {
        return AddPoint(record, SpherePoint(kRadius, t / turns + offset, t / length));
    };
    const int32_t pole = spiral(0.0);
    for (int32_t i = 1; i <= kRindStepsPerTurn - 1; ++i) {
        const int32_t from = spiral(i);
        AddTriangle(record, pole, from, spiral(i + 1), 1, kNoGroup);
    }
    const int32_t steps = fine ? 300 : 100 * (n - 1);
    const double span = double(kRindStepsPerTurn * (n - 1));
    for (int32_t j = 0; j < steps; ++j) {
        const double a = span * double(Gain(j, steps));
        const double b = span * double(Gain(j + 1, steps));
        const int32_t pa = spiral(a);
        const int32_t pb = spiral(b);
        const int32_t qa = spiral(turns + a);
        const int32_t qb = spiral(turns + b);
        AddPeelTriangle(record, qa, qb, pb, pa, 0, kNoGroup);
        AddPeelTriangle(record, pb, pa, qa, qb, 0, kNoGroup);
        // Half way along the peel (the gain keeps the middle in place) the rung joins two points
        // of the +z meridian at mirrored latitudes: the half turn about z that takes the spiral
        // onto itself, run backwards, swaps them, so the rung's middle is where z comes out.
        if (j == steps / 2)
            record->pole = EdgePoint{pa, qa, 0.5};
    }
    for (int32_t i = 0; i <= kRindStepsPerTurn - 2; ++i) {
        const double t = span + i;
        const int32_t from = spiral(t);
        const int32_t end = spiral(length);
        AddTriangle(record, from, end, spiral(t + 1), 2, kNoGroup);
    }
    FinishSolid(record);
}

void BuildStripCapSolid(SolidRecord* record, BufferProcs* hostProcs, int32_t strands)
{
    SolidAllocArrays(record, hostProcs, kMaxPoints, kMaxFaces);
    const int32_t n = strands;
    const int32_t sweep = kStripStepsPerSweep;
    const int32_t last = sweep * n;
    const auto curve = [&](double t) {
        return AddPoint(record, SpherePoint(1.0, ZigzagLongitude(t), t / last));
    };
    for (int32_t t = 0; t <= last; ++t)
        curve(t);
    AddPeelPointsInMirroredPairs(n, curve);
    int32_t pairs = 0;
    const int32_t top = curve(0);
    for (int32_t i = 1; i <= sweep - 1; ++i) {
        const int32_t from = curve(i);
        AddTriangle(record, top, from, curve(i + 1), 1, 1);
    }
    AppendVertexPair(record, &pairs, top, curve(sweep));
    for (int32_t s = 0; s <= n - 2; ++s) {
        const int32_t base = sweep * s;
        const int32_t group = s + 2;
        for (int32_t j = 0; j < sweep; ++j) {
            const double a = sweep * double(Gain(j, sweep));
            const double b = sweep * double(Gain(j + 1, sweep));
            const int32_t pa = curve(base + a);
            const int32_t pb = curve(base + b);
            const int32_t qa = curve(base + 2 * sweep - a);
            const int32_t qb = curve(base + 2 * sweep - b);
            if (s % 2 == 1) {
                AddPeelTriangle(record, qb, qa, pa, pb, 0, group);
                AddPeelTriangle(record, pa, pb, qb, qa, 0, group);
            } else {
                AddPeelTriangle(record, qa, qb, pb, pa, 0, group);
                AddPeelTriangle(record, pb, pa, qa, qb, 0, group);
            }
            if (j == 0) {
                const int32_t start = curve(base);
                AppendVertexPair(record, &pairs, start, curve(base + 2 * sweep));
            }
        }
    }
    // The sweeps start and end on the +z meridian, so each strip's first edge lies on it; z comes
    // out half way down, 3/4 of the way along the edge of the strip that ends just below the
    // middle (the half that the next strip's island is glued to).
    if (n % 2 == 1) {
        const int32_t s = (n - 3) / 2;
        record->pole = EdgePoint{curve(sweep * s), curve(sweep * s + 2 * sweep), 0.75};
    }
    const int32_t bottom = curve(last);
    for (int32_t j = 0; j <= sweep - 2; ++j) {
        const int32_t t = last - sweep + j;
        const int32_t from = curve(t);
        AddTriangle(record, from, bottom, curve(t + 1), 2, n + 1);
    }
    AppendVertexPair(record, &pairs, curve(last - sweep), bottom);
    record->vertexPairs[pairs] = -1;
    FinishSolid(record);
}

void BuildThirtysphereSolid(SolidRecord* record, BufferProcs* hostProcs)
{
    SolidAllocArrays(record, hostProcs, kMaxPoints, kMaxFaces);
    const auto grid = [&](int32_t c, int32_t r) {
        return AddPoint(record, SpherePoint(kRadius, c / 12.0, r / 6.0));
    };
    for (int32_t r = 0; r <= 5; ++r) {
        for (int32_t c = 0; c <= 11; ++c) {
            if (r == 0) {
                const int32_t a = grid(0, 0);
                const int32_t b = grid(c, 1);
                AddTriangle(record, a, b, grid(c + 1, 1), -1, 1);
            } else if (r == 5) {
                const int32_t a = grid(c, 5);
                const int32_t b = grid(0, 6);
                AddTriangle(record, a, b, grid(c + 1, 5), -1, 1);
            } else {
                const int32_t ids[4] = {grid(c, r), grid(c, r + 1), grid(c + 1, r + 1),
                                        grid(c + 1, r)};
                AddFaceFromList(record, ids, 4, -1, 1, 0, 1, -1, -1);
            }
        }
    }
    FinishSolid(record);
}

void BuildKind77Solid(SolidRecord* record, BufferProcs* hostProcs)
{
    SolidAllocArrays(record, hostProcs, kMaxPoints, kMaxFaces);
    const int32_t pole = AddPoint(record, SpherePoint(kRadius, 0.0, 0.0));
    AddPoint(record, SpherePoint(kRadius, 0.0, 1.0));
    // One turn round the sphere while descending from v = 1/3 to v = 2/3.
    const auto curve = [&](int32_t i) {
        const double u = std::clamp(i / 20.0, 0.0, 1.0);
        const double v = std::clamp((i / 20.0 + 1.0) / 3.0, 0.0, 1.0);
        return AddPoint(record, SpherePoint(kRadius, u, v));
    };
    for (int32_t i = 0; i <= 19; ++i) {
        const int32_t from = curve(i);
        AddTriangle(record, pole, from, curve(i + 1), 1, 1);
    }
    record->vertexPairs[0] = -1;
    FinishSolid(record);
}
