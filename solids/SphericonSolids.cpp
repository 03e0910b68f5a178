// The sphericon generator: two halves of a solid of revolution, the second turned against the
// first, their points merging where they meet in the cutting plane.
#include "solids/SphericonSolids.h"

#include <cmath>

#include "projection/Complex.h"
#include "projection/ProjectionCodes.h"
#include "projection/ViewRotation.h"
#include "solids/EdgeFlags.h"
#include "solids/FaceGeometry.h"
#include "solids/FaceInsertion.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr int32_t kSteps = 30;  // each half turn in steps of 6 degrees

// One lookup entry from a solid kind to its parameters; GetSphericonParams returns the first row
// whose kind matches.
struct SphericonRow {
    int32_t kind;
    SphericonParams params;
};

// "8/1/H" is the /H solid of eight corners turned by one step, as its name and its siblings'
// pattern ("6/1/H", "10/1/H") say.
constexpr SphericonRow kSphericonRows[] = {
    {kSolidSphericon3_0, {3, 0, 0, 0}},     {kSolidSphericon3_1, {3, 1, 0, 0}},
    {kSolidSphericon4_0, {4, 0, 0, 0}},     {kSolidSphericon4_1, {4, 1, 0, 0}},
    {kSolidSphericon4_0Plus, {4, 0, 1, 0}}, {kSolidSphericon4_1Plus, {4, 1, 1, 0}},
    {kSolidSphericon5_0, {5, 0, 0, 0}},     {kSolidSphericon5_1, {5, 1, 0, 0}},
    {kSolidSphericon5_2, {5, 2, 0, 0}},     {kSolidSphericon6_0, {6, 0, 0, 0}},
    {kSolidSphericon6_1, {6, 1, 0, 0}},     {kSolidSphericon6_0Plus, {6, 0, 1, 0}},
    {kSolidSphericon6_1Plus, {6, 1, 1, 0}}, {kSolidSphericon7_0, {7, 0, 0, 0}},
    {kSolidSphericon7_1, {7, 1, 0, 0}},     {kSolidSphericon7_2, {7, 2, 0, 0}},
    {kSolidSphericon7_3, {7, 3, 0, 0}},     {kSolidSphericon8_0, {8, 0, 0, 0}},
    {kSolidSphericon8_1, {8, 1, 0, 0}},     {kSolidSphericon8_2, {8, 2, 0, 0}},
    {kSolidSphericon8_0Plus, {8, 0, 1, 0}}, {kSolidSphericon8_1Plus, {8, 1, 1, 0}},
    {kSolidSphericon8_2Plus, {8, 2, 1, 0}}, {kSolidSphericon9_0, {9, 0, 0, 0}},
    {kSolidSphericon9_1, {9, 1, 0, 0}},     {kSolidSphericon9_2, {9, 2, 0, 0}},
    {kSolidSphericon9_3, {9, 3, 0, 0}},     {kSolidSphericon9_4, {9, 4, 0, 0}},
    {kSolidSphericon10_0, {10, 0, 0, 0}},   {kSolidSphericon10_1, {10, 1, 0, 0}},
    {kSolidSphericon10_2, {10, 2, 0, 0}},   {kSolidSphericon10_0Plus, {10, 0, 1, 0}},
    {kSolidSphericon10_1Plus, {10, 1, 1, 0}}, {kSolidSphericon10_2Plus, {10, 2, 1, 0}},
    {kSolidSphericon4_0H, {4, 0, 0, 1}},    {kSolidSphericon6_0H, {6, 0, 0, 1}},
    {kSolidSphericon6_1H, {6, 1, 0, 1}},    {kSolidSphericon8_0H, {8, 0, 0, 1}},
    {kSolidSphericon8_1H, {8, 1, 0, 1}},    {kSolidSphericon10_0H, {10, 0, 0, 1}},
    {kSolidSphericon10_1H, {10, 1, 0, 1}},  {kSolidSphericon10_2H, {10, 2, 0, 1}},
    {kSolidSphericon11_0, {11, 0, 0, 0}},   {kSolidSphericon11_1, {11, 1, 0, 0}},
    {kSolidSphericon11_2, {11, 2, 0, 0}},   {kSolidSphericon11_3, {11, 3, 0, 0}},
    {kSolidSphericon11_4, {11, 4, 0, 0}},   {kSolidSphericon11_5, {11, 5, 0, 0}},
};

// Holds what every point of one half needs. The second half is mirrored and twisted, and its twist
// is kept as a complex factor built from the angle.
struct Half {
    SolidRecord* record;
    int32_t n;
    bool turned;
    bool second;
    Complex twist;
};

// A point of the half, carried onto the second half by the half turn and the twist.
int32_t AddHalfPoint(const Half& half, Vec3 p)
{
    // For the second half, (x, y, z) first becomes (−x, y, −z), a half turn about y. The complex
    // product then turns it by the twist in the xy plane.
    if (half.second) {
        const Complex turned = ComplexMul(Complex{-p.x, p.y}, half.twist);
        p = Vec3{turned.re, turned.im, -p.z};
    }
    // Looking up before inserting is what merges the halves. Axis points repeated at every step,
    // and points where the halves meet in the plane z = 0, come back as one vertex id.
    return FindOrAddVertexDefault(half.record, p);
}

// V(i, s): profile vertex i turned by s steps about the axis.
int32_t SweepPoint(const Half& half, int32_t i, int32_t s)
{
    Vec3 p = SphericonProfileVertex(half.n, i, half.turned);
    // s runs from 0 to kSteps, so the sweep covers half a turn. Both ends leave the profile in the
    // plane z = 0.
    Vec3RotateY(&p, s * kPi / kSteps);
    return AddHalfPoint(half, p);
}

void AddTriangle(SolidRecord* record, int32_t a, int32_t b, int32_t c)
{
    const int32_t ids[3] = {a, b, c};
    AddFaceFromList(record, ids, 3, 1, 1, 0, -1, -1, -1);
}

}  // namespace

bool GetSphericonParams(int32_t kind, SphericonParams* params)
{
    for (const SphericonRow& row : kSphericonRows) {
        if (row.kind == kind) {
            *params = row.params;
            return true;
        }
    }
    return false;
}

Vec3 SphericonProfileVertex(int32_t n, int32_t i, bool turned)
{
    // With odd n, or the turned profile, corner 0 sits on the y axis at 90 degrees. Otherwise the
    // corners shift half a step: for n = 4, corner 0 is at 135 degrees and corner 1 at 225.
    const double steps = n % 2 == 1 || turned ? double(i) : i + 0.5;
    const double a = 2.0 * kPi * (steps / n + 0.25);
    return Vec3{std::cos(a), std::sin(a), 0.0};
}

void BuildSphericonHalf(SolidRecord* record, int32_t n, bool turned, bool second, double twist)
{
    const Half half{record, n, turned, second, ComplexFromAngle(twist)};
    const bool apexTop = n % 2 == 1 || turned;
    // m is the last corner swept on the x < 0 side. For n = 5 that is corner 2 at 234 degrees; for
    // n = 4 it is corner 1, at 225 degrees unturned or 180 degrees turned.
    const int32_t m = n % 2 == 1 ? (n - 1) / 2 : n / 2 - 1;
    if (apexTop) {
        for (int32_t s = 0; s < kSteps; ++s) {
            const int32_t a = SweepPoint(half, 0, s);
            const int32_t b = SweepPoint(half, 1, s);
            AddTriangle(record, a, b, SweepPoint(half, 1, s + 1));
        }
    } else {
        // A half disc fanned from its far end; the fan stops one step short of it.
        for (int32_t s = 0; s < kSteps - 1; ++s) {
            // Every triangle shares the apex V(0, kSteps). At s = kSteps − 1 the triangle would
            // repeat that vertex, which is why the loop stops there.
            const int32_t a = SweepPoint(half, 0, kSteps);
            const int32_t b = SweepPoint(half, 0, s);
            AddTriangle(record, a, b, SweepPoint(half, 0, s + 1));
        }
    }
    // Each band of kSteps quads sweeps the profile edge from corner i to corner i + 1. Edge 0 is
    // skipped when the top cone already covers it.
    for (int32_t i = apexTop ? 1 : 0; i <= m - 1; ++i) {
        for (int32_t s = 0; s < kSteps; ++s) {
            const int32_t ids[4] = {SweepPoint(half, i + 1, s + 1), SweepPoint(half, i, s + 1),
                                    SweepPoint(half, i, s), SweepPoint(half, i + 1, s)};
            // Both arcs are cuts; the two meridian edges fold.
            AddFaceFromList(record, ids, 4, 1, 1, 0, -1, 3, -1);
        }
    }
    // The bottom edge from corner m is level, so it sweeps into a half disc. It is fanned from
    // V(m, 0) with kSteps − 1 triangles.
    if (n % 2 == 1 || !turned) {
        for (int32_t s = 1; s < kSteps; ++s) {
            const int32_t a = SweepPoint(half, m, 0);
            const int32_t b = SweepPoint(half, m, s + 1);
            AddTriangle(record, a, b, SweepPoint(half, m, s));
        }
    } else {
        for (int32_t s = 0; s < kSteps; ++s) {
            // With even n and the turned profile, corner m + 1 lies on the axis below. It merges
            // into one apex vertex on every step.
            const int32_t a = AddHalfPoint(half, SphericonProfileVertex(n, m + 1, turned));
            const int32_t b = SweepPoint(half, m, s + 1);
            AddTriangle(record, a, b, SweepPoint(half, m, s));
        }
    }
}

void BuildSphericonSolid(SolidRecord* record, BufferProcs* hostProcs, int32_t n, int32_t k,
                         int32_t plus, int32_t half)
{
    SolidAllocArrays(record, hostProcs, kMaxPoints, kMaxFaces);
    const double step = 2.0 * kPi / n;
    if (half) {
        BuildSphericonHalf(record, n, false, false, 0.0);
        // The extra half step offsets the turned profile against the plain one. After mirroring,
        // turned corner i lands on plain corner k − i (mod n); for example, n = 8 and k = 1 twist
        // by 67.5 degrees.
        BuildSphericonHalf(record, n, true, true, step * (k + 0.5));
    } else {
        BuildSphericonHalf(record, n, plus != 0, false, 0.0);
        // With like profiles the twist is k whole steps. Mirroring then maps corner i onto corner
        // k − i − 1 for even unturned profiles, or onto k − i otherwise.
        BuildSphericonHalf(record, n, plus != 0, true, step * k);
    }
    ComputeFaceNormals(record);
    BuildEdgeAdjacency(record);
}
