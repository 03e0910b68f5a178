// The generators against the counts and shapes their definitions give: the geodesic spheres
// (f squared triangles per base triangle, every vertex on the unit sphere, V = F / 2 + 2), the
// sphericons, the devtet and conictet, the thirtysphere, the rind and strip solids and the
// rhombic hexecontahedron with its two groupings. Closed solids pair every edge, keep Euler's
// count and pass admesh as an STL.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <vector>

#include "GeneratedSolidSupport.h"
#include "projection/Complex.h"
#include "projection/ProjectionCodes.h"
#include "projection/ShapingCurves.h"
#include "projection/SphereCoords.h"
#include "solids/ArcTetrahedra.h"
#include "solids/EdgeFlags.h"
#include "solids/GeodesicSolids.h"
#include "solids/NetBuild.h"
#include "solids/NetTable.h"
#include "solids/RhombicHexecontahedron.h"
#include "solids/RindSolids.h"
#include "solids/SphericonSolids.h"

namespace {

constexpr double kPi = 3.141592653589793;

// The solid of a kind as the net build leaves it.
SolidPtr BuildKind(int32_t kind)
{
    SolidPtr record = MakeSolid(false);
    ResetNetLayout(record.get(), 0.5f, 0.0f);
    BuildNetForKind(record.get(), kind, kLayoutComplete, 1, 0.0, 0, nullptr, 1);
    return record;
}

void ExpectClosedSphere(const SolidRecord* record, const std::string& name)
{
    const SolidEdges edges(record);
    EXPECT_TRUE(edges.Closed()) << name;
    EXPECT_EQ(int32_t(edges.vertices.size()) - edges.EdgeCount() + record->faceCount, 2) << name;
    for (int32_t f = 0; f < record->faceCount; ++f) {
        for (int32_t k = 0; k < record->faces[f].cornerCount; ++k)
            EXPECT_GE(record->faces[f].neighbourFace[k], 0) << name << " face " << f;
    }
}

struct GeodesicCase {
    int32_t kind;
    int32_t frequency;
    int32_t baseTriangles;  // triangles of the base solid once its faces are fanned
};

const GeodesicCase kGeodesics[] = {
    {kSolidGeodesic4I2, 2, 4},   {kSolidGeodesic4I3, 3, 4},   {kSolidGeodesic4I4, 4, 4},
    {kSolidGeodesic4I5, 5, 4},   {kSolidGeodesic6I1, 1, 24},  {kSolidGeodesic6I2, 2, 24},
    {kSolidGeodesic6I3, 3, 24},  {kSolidGeodesic6I4, 4, 24},  {kSolidGeodesic6I5, 5, 24},
    {kSolidGeodesic8I2, 2, 8},   {kSolidGeodesic8I3, 3, 8},   {kSolidGeodesic8I4, 4, 8},
    {kSolidGeodesic8I5, 5, 8},   {kSolidGeodesic12I1, 1, 60}, {kSolidGeodesic12I2, 2, 60},
    {kSolidGeodesic12I3, 3, 60}, {kSolidGeodesic12I4, 4, 60}, {kSolidGeodesic12I5, 5, 60},
    {kSolidGeodesic20I2, 2, 20}, {kSolidGeodesic20I3, 3, 20}, {kSolidGeodesic20I4, 4, 20},
    {kSolidGeodesic20I5, 5, 20},
};

TEST(GeodesicSolids, FrequencySquaredTrianglesPerBaseTriangleOnTheUnitSphere)
{
    for (const GeodesicCase& c : kGeodesics) {
        SCOPED_TRACE(c.kind);
        SolidPtr record = BuildKind(c.kind);
        EXPECT_EQ(record->errorCode, kSolidErrorNone);
        EXPECT_EQ(record->faceCount, c.frequency * c.frequency * c.baseTriangles);
        for (int32_t f = 0; f < record->faceCount; ++f)
            EXPECT_EQ(record->faces[f].cornerCount, 3);
        const SolidEdges edges(record.get());
        EXPECT_EQ(int32_t(edges.vertices.size()), record->faceCount / 2 + 2);
        for (int32_t v : edges.vertices)
            EXPECT_NEAR(Vec3Length(VertexOf(record.get(), v)), 1.0, 1e-12);
        ExpectClosedSphere(record.get(), "geodesic");
    }
}

// The base triangles are made once and kept: building the kinds of every base in turn, then
// again in the other order, gives each kind exactly the vertices and faces it had.
TEST(GeodesicSolids, KeptBaseTrianglesBuildTheSameSolids)
{
    const int32_t kinds[] = {kSolidGeodesic4I2, kSolidGeodesic6I2, kSolidGeodesic8I2,
                             kSolidGeodesic12I2, kSolidGeodesic20I2};
    std::vector<SolidPtr> first;
    for (int32_t kind : kinds)
        first.push_back(BuildKind(kind));
    for (int32_t i = int32_t(std::size(kinds)) - 1; i >= 0; --i) {
        SCOPED_TRACE(kinds[i]);
        const SolidRecord* a = first[size_t(i)].get();
        SolidPtr b = BuildKind(kinds[i]);
        ASSERT_EQ(b->vertexCount, a->vertexCount);
        ASSERT_EQ(b->faceCount, a->faceCount);
        for (int32_t v = 0; v < a->vertexCount; ++v) {
            EXPECT_EQ(VertexOf(b.get(), v).x, VertexOf(a, v).x) << v;
            EXPECT_EQ(VertexOf(b.get(), v).y, VertexOf(a, v).y) << v;
            EXPECT_EQ(VertexOf(b.get(), v).z, VertexOf(a, v).z) << v;
        }
        for (int32_t f = 0; f < a->faceCount; ++f) {
            for (int32_t k = 0; k < 3; ++k)
                EXPECT_EQ(b->faces[f].corners[k], a->faces[f].corners[k]) << f;
        }
    }
}

TEST(GeodesicSolids, TheNamedCounts)
{
    // "geodesic 6 I 1": each square of the cube fanned into four triangles at its centre.
    SolidPtr cube = BuildKind(kSolidGeodesic6I1);
    EXPECT_EQ(cube->faceCount, 24);
    EXPECT_EQ(cube->vertexCount, 14);
    int32_t centres = 0;
    for (int32_t v = 0; v < cube->vertexCount; ++v) {
        const Vec3 p = VertexOf(cube.get(), v);
        const double big = std::max({std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
        centres += std::fabs(big - 1.0) < 1e-12 ? 1 : 0;
    }
    EXPECT_EQ(centres, 6);
    EXPECT_EQ(BuildKind(kSolidGeodesic4I2)->faceCount, 16);
}

TEST(GeodesicSolids, SubdivisionStartsAtTheSecondCornerAndKeepsTheTurn)
{
    SolidPtr source = MakeSolid();
    const Vec3 corners[3] = {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}};
    int32_t ids[3];
    for (int32_t k = 0; k < 3; ++k)
        ids[k] = FindOrAddVertexDefault(source.get(), corners[k]);
    AddFaceFromList(source.get(), ids, 3, -1, 1, 0, -1, -1, -1);
    SolidPtr target = MakeSolid();
    SubdivideTriangleOntoSphere(source.get(), target.get(), 3, 0);
    ASSERT_EQ(target->faceCount, 9);
    // Row 0 is the one triangle at Q.
    EXPECT_NEAR(Vec3Distance(VertexOf(target.get(), target->faces[0].corners[0]), corners[1]), 0.0, 1e-15);
    const Vec3 turn = Vec3Cross(Vec3Sub(corners[1], corners[0]), Vec3Sub(corners[2], corners[0]));
    for (int32_t f = 0; f < target->faceCount; ++f) {
        const SolidFace& face = target->faces[f];
        const Vec3 a = VertexOf(target.get(), face.corners[0]);
        const Vec3 b = VertexOf(target.get(), face.corners[1]);
        const Vec3 c = VertexOf(target.get(), face.corners[2]);
        EXPECT_GT(Vec3Dot(Vec3Cross(Vec3Sub(b, a), Vec3Sub(c, a)), turn), 0.0) << f;
    }
    SolidPtr none = MakeSolid();
    SubdivideTriangleOntoSphere(source.get(), none.get(), 0, 0);
    EXPECT_EQ(none->faceCount, 0);
}

TEST(SphericonSolids, EveryKindIsClosedWithItsBands)
{
    for (int32_t kind = kSolidSphericon3_0; kind <= kSolidSphericon11_5; ++kind) {
        SCOPED_TRACE(kind);
        SphericonParams p{};
        ASSERT_TRUE(GetSphericonParams(kind, &p));
        SolidPtr record = BuildKind(kind);
        EXPECT_EQ(record->errorCode, kSolidErrorNone);
        // Per half: the top (30 triangles at an apex, 29 in a half disc), m - 1 or m bands
        // of 30 quads, the bottom (29 or 30).
        const bool odd = p.n % 2 == 1;
        const int32_t m = odd ? (p.n - 1) / 2 : p.n / 2 - 1;
        const auto halfFaces = [&](bool turned) {
            const bool apexTop = odd || turned;
            const bool apexBottom = !odd && turned;
            return (apexTop ? 30 : 29) + 30 * (apexTop ? m - 1 : m) + (apexBottom ? 30 : 29);
        };
        const int32_t expected = p.half ? halfFaces(false) + halfFaces(true)
                                        : 2 * halfFaces(p.plus != 0);
        EXPECT_EQ(record->faceCount, expected);
        ExpectClosedSphere(record.get(), "sphericon");
    }
}

TEST(SphericonSolids, TheFourCornerProfiles)
{
    SolidPtr plain = BuildKind(kSolidSphericon4_0);
    EXPECT_EQ(plain->faceCount, 2 * (29 + 30 + 29));
    SolidPtr turned = BuildKind(kSolidSphericon4_0Plus);
    EXPECT_EQ(turned->faceCount, 2 * (30 + 30));
    for (int32_t f = 0; f < turned->faceCount; ++f)
        EXPECT_EQ(turned->faces[f].cornerCount, 3);
    // The plain profile is a square standing on an edge: its top edge crosses the axis.
    const Vec3 top = SphericonProfileVertex(4, 0, false);
    EXPECT_NEAR(top.y, std::sqrt(0.5), 1e-15);
    EXPECT_NEAR(SphericonProfileVertex(4, 0, true).y, 1.0, 1e-15);
}

// "8/1/H" turns its second half one step further than "8/0/H": the same first half, the
// second half turned by 2 pi / 8 about the polygon's normal.
TEST(SphericonSolids, EightOneHTurnsOneStepMoreThanEightZeroH)
{
    SolidPtr zero = BuildKind(kSolidSphericon8_0H);
    SolidPtr one = BuildKind(kSolidSphericon8_1H);
    ASSERT_EQ(zero->vertexCount, one->vertexCount);
    const Complex step = ComplexFromAngle(2.0 * kPi / 8.0);
    int32_t matched = 0;
    int32_t moved = 0;
    for (int32_t v = 0; v < zero->vertexCount; ++v) {
        Vec3 p = VertexOf(zero.get(), v);
        if (p.z < -1e-9) {
            const Complex turned = ComplexMul(Complex{p.x, p.y}, step);
            p = Vec3{turned.re, turned.im, p.z};
            ++moved;
        }
        matched += FindVertexNearDefault(one.get(), p) >= 0 ? 1 : 0;
    }
    EXPECT_GT(moved, 0);
    EXPECT_EQ(matched, zero->vertexCount);
    int32_t apart = 0;
    for (int32_t v = 0; v < one->vertexCount; ++v)
        apart += FindVertexNearDefault(zero.get(), VertexOf(one.get(), v)) < 0 ? 1 : 0;
    EXPECT_GT(apart, 0);
}

TEST(ArcTetrahedra, DevtetHas120TrianglesOnTheUnitSphere)
{
    SolidPtr record = BuildKind(kSolidDevtet);
    EXPECT_EQ(record->errorCode, kSolidErrorNone);
    EXPECT_EQ(record->faceCount, 120);
    for (int32_t v = 0; v < record->vertexCount; ++v)
        EXPECT_NEAR(Vec3Length(VertexOf(record.get(), v)), 1.0, 1e-12);
    ExpectClosedSphere(record.get(), "devtet");
}

TEST(ArcTetrahedra, ConictetPointsLieOnConesAtAThirdOfPiFromTheirApex)
{
    SolidPtr record = BuildKind(kSolidConictet);
    EXPECT_EQ(record->errorCode, kSolidErrorNone);
    EXPECT_EQ(record->faceCount, 360);
    for (int32_t f = 0; f < record->faceCount; ++f) {
        const SolidFace& face = record->faces[f];
        const Vec3 apex = VertexOf(record.get(), face.corners[0]);
        EXPECT_NEAR(Vec3Length(apex), 1.0, 1e-12);
        for (int32_t k = 1; k < 3; ++k) {
            const Vec3 p = VertexOf(record.get(), face.corners[k]);
            const double angle =
                std::acos(Vec3Dot(Vec3Normalized(Vec3Sub(p, apex)), Vec3Scale(-1.0, apex)));
            EXPECT_NEAR(angle, kPi / 3.0, 1e-9) << "face " << f;
        }
    }
    ExpectClosedSphere(record.get(), "conictet");
}

TEST(ArcTetrahedra, TheConePointLiesOnTheRayThroughThePoint)
{
    const Vec3 apex = Vec3Normalized(Vec3{1, 1, 1});
    const Vec3 p = Vec3Normalized(Vec3{1, -1, -1});
    const Vec3 q = ProjectOntoCone(apex, kPi / 3.0, p);
    EXPECT_NEAR(Vec3Length(Vec3Cross(q, p)), 0.0, 1e-12);
    EXPECT_NEAR(std::acos(Vec3Dot(Vec3Normalized(Vec3Sub(q, apex)), Vec3Scale(-1.0, apex))),
                kPi / 3.0, 1e-12);
}

TEST(RindSolids, ThirtysphereIsAClosedSphereOf72Faces)
{
    SolidPtr record = BuildKind(kSolidThirtysphere);
    EXPECT_EQ(record->faceCount, 72);
    EXPECT_EQ(record->vertexCount, 62);
    for (int32_t v = 0; v < record->vertexCount; ++v)
        EXPECT_NEAR(Vec3Length(VertexOf(record.get(), v)), 10.0, 1e-12);
    ExpectClosedSphere(record.get(), "thirtysphere");
}

// Faces a generator marked cut on their own edge k: which part of the rind they belong to.
int32_t CountOwnCuts(const SolidRecord* record, int32_t k)
{
    int32_t count = 0;
    for (int32_t f = 0; f < record->faceCount; ++f)
        count += record->faces[f].edgeFlags[k] & kEdgeCut ? 1 : 0;
    return count;
}

TEST(RindSolids, TheSpiralRunsFromPoleToPoleAndThePeelHasItsSteps)
{
    struct Case {
        int32_t strands;
        uint8_t fine;
        int32_t steps;
    };
    const Case cases[] = {{2, 0, 100}, {2, 1, 300}, {3, 0, 200}, {4, 0, 300}, {4, 1, 300}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.strands << " strands, fine " << int(c.fine));
        SolidPtr record = MakeSolid(false);
        BuildRindSolid(record.get(), nullptr, c.strands, c.fine);
        EXPECT_EQ(FindVertexNearDefault(record.get(), Vec3{0, 10, 0}), 0);
        EXPECT_GE(FindVertexNearDefault(record.get(), Vec3{0, -10, 0}), 0);
        EXPECT_EQ(CountOwnCuts(record.get(), 1), 49);  // start cap
        EXPECT_EQ(CountOwnCuts(record.get(), 2), 49);  // end cap
        // Two triangles a peel step; at the poles a triangle whose corners meet is left out.
        const int32_t peel = CountOwnCuts(record.get(), 0);
        EXPECT_LE(peel, 2 * c.steps);
        EXPECT_GE(peel, 2 * c.steps - 20);
        EXPECT_EQ(record->faceCount, 49 + peel + 49);
        for (int32_t v = 0; v < record->vertexCount; ++v)
            EXPECT_NEAR(Vec3Length(VertexOf(record.get(), v)), 10.0, 1e-12);
    }
    // Three strands end where 10 E(3.5, 1) lies: the -y pole.
    Vec3 end;
    EquirectToDirection(3.5, 1.0, &end);
    EXPECT_NEAR(Vec3Distance(Vec3Scale(10.0, end), Vec3{0, -10, 0}), 0.0, 1e-9);
}

// Q(t) of the strip solid, from its definition.
Vec3 StripPoint(double t, int32_t strands)
{
    double w = 2.0 * (t / 160.0 - std::floor(t / 160.0));
    if (w > 1.0)
        w = 2.0 - w;
    const double u = w + 0.5 - std::floor(w + 0.5);
    Vec3 d;
    EquirectToDirection(u, t / (80.0 * strands), &d);
    return d;
}

TEST(RindSolids, TheFiveStrandStripSolid)
{
    SolidPtr record = MakeSolid(false);
    BuildStripCapSolid(record.get(), nullptr, 5);
    for (int32_t t = 0; t <= 400; ++t)
        ASSERT_NEAR(Vec3Distance(VertexOf(record.get(), t), StripPoint(t, 5)), 0.0, 1e-12) << t;
    const int32_t pairs[] = {0, 80, 0, 160, 80, 240, 160, 320, 240, 400, 320, 400, -1};
    for (int32_t i = 0; i < 13; ++i)
        EXPECT_EQ(record->vertexPairs[i], pairs[i]) << i;
    // The 798 triangles handed over, 79 + 2 x 4 x 80 + 79, from Q at their real parameters:
    // each is a face of the solid unless two of its corners are one vertex, as at the poles
    // and where a strip turns between sweeps.
    std::vector<std::array<Vec3, 3>> handed;
    for (int32_t i = 1; i <= 79; ++i)
        handed.push_back({StripPoint(0, 5), StripPoint(i, 5), StripPoint(i + 1, 5)});
    for (int32_t s = 0; s <= 3; ++s) {
        const double base = 80.0 * s;
        for (int32_t j = 0; j < 80; ++j) {
            const double a = 80.0 * double(GainCurve(float(j) / 80.0f, 0.8f));
            const double b = 80.0 * double(GainCurve(float(j + 1) / 80.0f, 0.8f));
            const Vec3 pa = StripPoint(base + a, 5);
            const Vec3 pb = StripPoint(base + b, 5);
            const Vec3 qa = StripPoint(base + 160.0 - a, 5);
            const Vec3 qb = StripPoint(base + 160.0 - b, 5);
            if (s % 2 == 1) {
                handed.push_back({qb, qa, pa});
                handed.push_back({pa, pb, qb});
            } else {
                handed.push_back({qa, qb, pb});
                handed.push_back({pb, pa, qa});
            }
        }
    }
    for (int32_t j = 0; j <= 78; ++j)
        handed.push_back({StripPoint(320 + j, 5), StripPoint(400, 5), StripPoint(321 + j, 5)});
    ASSERT_EQ(handed.size(), 798u);
    std::set<std::array<int32_t, 3>> faces;
    for (int32_t f = 0; f < record->faceCount; ++f) {
        const SolidFace& face = record->faces[f];
        faces.insert({face.corners[0], face.corners[1], face.corners[2]});
    }
    int32_t built = 0;
    int32_t repeating = 0;
    for (const std::array<Vec3, 3>& t : handed) {
        std::array<int32_t, 3> ids{};
        for (int32_t k = 0; k < 3; ++k)
            ids[k] = FindVertexNearDefault(record.get(), t[k]);
        if (ids[0] == ids[1] || ids[1] == ids[2] || ids[2] == ids[0]) {
            ++repeating;
            continue;
        }
        EXPECT_EQ(faces.count(ids), 1u) << ids[0] << " " << ids[1] << " " << ids[2];
        ++built;
    }
    EXPECT_EQ(built, record->faceCount);
    // Caps of 79 triangles in groups 1 and 6, four strips of 80 steps in groups 2 to 5.
    int32_t perGroup[7] = {};
    for (int32_t f = 0; f < record->faceCount; ++f) {
        const int32_t g = record->faces[f].group;
        ASSERT_GE(g, 1);
        ASSERT_LE(g, 6);
        perGroup[g]++;
    }
    EXPECT_EQ(perGroup[1], 79);
    EXPECT_EQ(perGroup[6], 79);
    for (int32_t g = 2; g <= 5; ++g) {
        EXPECT_LE(perGroup[g], 160) << g;
        EXPECT_GE(perGroup[g], 160 - 16) << g;
    }
    // Every edge is paired or cut but where the islands are glued in the net (the recorded
    // pairs) and at the two fans' open ends.
    const SolidEdges edges(record.get());
    std::set<std::pair<int32_t, int32_t>> glued;
    for (int32_t i = 0; pairs[i] >= 0; i += 2) {
        glued.insert({pairs[i], pairs[i + 1]});
        glued.insert({pairs[i + 1], pairs[i]});
    }
    glued.insert({0, 1});
    glued.insert({400, 399});
    for (int32_t f = 0; f < record->faceCount; ++f) {
        const SolidFace& face = record->faces[f];
        for (int32_t k = 0; k < 3; ++k) {
            if (face.neighbourFace[k] >= 0 || (face.edgeFlags[k] & kEdgeCut))
                continue;
            EXPECT_EQ(glued.count({face.corners[k], face.corners[(k + 1) % 3]}), 1u) << "face " << f;
        }
    }
}

// Q(T - t) is Q(t) turned half about z, so the strip solids are taken onto themselves by that
// turn: every vertex's image is a vertex, also where a strip's tip meets the next strip's first
// edge and points one sweep apart merge into one. The quatretat's petals open about this axis and
// join only on a solid that keeps it.
TEST(RindSolids, TheHalfTurnAboutZTakesTheStripSolidsOntoThemselves)
{
    for (const int32_t strands : {3, 5}) {
        SCOPED_TRACE(strands);
        SolidPtr record = MakeSolid(false);
        BuildStripCapSolid(record.get(), nullptr, strands);
        double worst = 0.0;
        for (int32_t v = 0; v < record->vertexCount; ++v) {
            const Vec3 p = VertexOf(record.get(), v);
            const Vec3 image{-p.x, -p.y, p.z};
            double nearest = 1.0;
            for (int32_t w = 0; w < record->vertexCount; ++w)
                nearest = std::min(nearest, Vec3Distance(image, VertexOf(record.get(), w)));
            worst = std::max(worst, nearest);
        }
        EXPECT_LT(worst, 1e-9);
    }
}

// The point each rind and strip names for its pole is where that axis comes out: the rinds'
// faces blend their corners, the strips' their longitudes and latitudes.
TEST(RindSolids, TheNamedPoleIsWhereZComesOut)
{
    for (const int32_t strands : {2, 3, 4}) {
        SolidPtr record = MakeSolid(false);
        BuildRindSolid(record.get(), nullptr, strands, 0);
        const EdgePoint& pole = record->pole;
        ASSERT_GE(pole.from, 0) << strands;
        const Vec3 blend = Vec3Add(Vec3Scale(1.0 - pole.at, VertexOf(record.get(), pole.from)),
                                   Vec3Scale(pole.at, VertexOf(record.get(), pole.to)));
        EXPECT_NEAR(Vec3Distance(Vec3Normalized(blend), Vec3{0.0, 0.0, 1.0}), 0.0, 1e-9) << strands;
    }
    for (const int32_t strands : {3, 5}) {
        SolidPtr record = MakeSolid(false);
        BuildStripCapSolid(record.get(), nullptr, strands);
        const EdgePoint& pole = record->pole;
        ASSERT_GE(pole.from, 0) << strands;
        Vec3 from = VertexOf(record.get(), pole.from);
        Vec3 to = VertexOf(record.get(), pole.to);
        double u[2] = {0.0, 0.0};
        double v[2] = {0.0, 0.0};
        DirectionToEquirect(&from, &u[0], &v[0]);
        DirectionToEquirect(&to, &u[1], &v[1]);
        EXPECT_NEAR(u[0], 0.5, 1e-12) << strands;
        EXPECT_NEAR(u[1], 0.5, 1e-12) << strands;
        EXPECT_NEAR((1.0 - pole.at) * v[0] + pole.at * v[1], 0.5, 1e-12) << strands;
    }
}

TEST(RindSolids, TheSpiralCapHasTwentyTrianglesAndNoPairs)
{
    SolidPtr record = MakeSolid(false);
    record->vertexPairs[0] = 7;
    BuildKind77Solid(record.get(), nullptr);
    EXPECT_EQ(record->faceCount, 20);
    EXPECT_EQ(record->vertexPairs[0], -1);
    EXPECT_NEAR(Vec3Distance(VertexOf(record.get(), 0), Vec3{0, 10, 0}), 0.0, 1e-12);
    EXPECT_NEAR(Vec3Distance(VertexOf(record.get(), 1), Vec3{0, -10, 0}), 0.0, 1e-12);
}

TEST(ClosedGeneratedSolids, PassAdmesh)
{
    // Every closed one: the geodesic spheres, the sphericons, the arc tetrahedra, the
    // thirtysphere and both groupings of the rhombic hexecontahedron.
    std::vector<int32_t> kinds = {kSolidDevtet, kSolidConictet, kSolidThirtysphere,
                                  kSolidRhombicHexecontahedronA, kSolidRhombicHexecontahedronB};
    for (int32_t kind = kSolidGeodesic4I2; kind <= kSolidGeodesic20I5; ++kind)
        kinds.push_back(kind);
    for (int32_t kind = kSolidSphericon3_0; kind <= kSolidSphericon11_5; ++kind)
        kinds.push_back(kind);
    for (int32_t kind : kinds) {
        SCOPED_TRACE(kind);
        SolidPtr record = BuildKind(kind);
        ExpectAdmeshPasses(record.get(), "kind" + std::to_string(kind));
    }
}

TEST(RhombicHexecontahedron, GoldenRhombiAboutTwelveFiveFoldVertices)
{
    SolidPtr record = BuildKind(kSolidRhombicHexecontahedronB);
    EXPECT_EQ(record->faceCount, 60);
    EXPECT_EQ(record->vertexCount, 62);
    int32_t valences[6] = {};
    for (int32_t v = 0; v < record->vertexCount; ++v)
        valences[std::min<int32_t>(record->vertexValence[v], 5)]++;
    EXPECT_EQ(valences[5], 12);
    EXPECT_EQ(valences[3], 20);
    EXPECT_EQ(valences[4], 30);
    const SolidEdges edges(record.get());
    EXPECT_EQ(edges.EdgeCount(), 120);
    ExpectClosedSphere(record.get(), "rhombic hexecontahedron");
    const double acute = std::atan(2.0);
    for (int32_t f = 0; f < record->faceCount; ++f) {
        const SolidFace& face = record->faces[f];
        ASSERT_EQ(face.cornerCount, 4);
        int32_t fiveFold = 0;
        for (int32_t k = 0; k < 4; ++k) {
            const Vec3 a = VertexOf(record.get(), face.corners[k]);
            const Vec3 b = VertexOf(record.get(), face.corners[(k + 1) % 4]);
            EXPECT_NEAR(Vec3Distance(a, b), 1.7205, 1e-9);
            const bool sharp = record->vertexValence[face.corners[k]] != 4;
            EXPECT_NEAR(face.cornerAngles[k], sharp ? acute : kPi - acute, 1e-6);
            fiveFold += record->vertexValence[face.corners[k]] == 5 ? 1 : 0;
        }
        EXPECT_EQ(fiveFold, 1);
        // Net B: one group for each five-fold vertex, the face's own.
        EXPECT_GE(face.group, 1);
        EXPECT_LE(face.group, 12);
    }
    int32_t perGroup[13] = {};
    for (int32_t f = 0; f < record->faceCount; ++f)
        perGroup[record->faces[f].group]++;
    for (int32_t g = 1; g <= 12; ++g)
        EXPECT_EQ(perGroup[g], 5) << g;
}

TEST(RhombicHexecontahedron, NetAPairsTwentyThreeFoldGroupsIntoTen)
{
    SolidPtr record = BuildKind(kSolidRhombicHexecontahedronA);
    int32_t perLabel[20] = {};
    int32_t perGroup[11] = {};
    std::map<int32_t, std::set<int32_t>> labelsOfGroup;
    for (int32_t f = 0; f < record->faceCount; ++f) {
        const SolidFace& face = record->faces[f];
        ASSERT_GE(face.label, 0);
        ASSERT_LT(face.label, 20);
        perLabel[face.label]++;
        ASSERT_GE(face.group, 1);
        ASSERT_LE(face.group, 10);
        perGroup[face.group]++;
        labelsOfGroup[face.group].insert(face.label);
        // The label names the face's three-fold vertex.
        int32_t threeFold = 0;
        for (int32_t k = 0; k < 4; ++k)
            threeFold += record->vertexValence[face.corners[k]] == 3 ? 1 : 0;
        EXPECT_EQ(threeFold, 1);
    }
    for (int32_t l = 0; l < 20; ++l)
        EXPECT_EQ(perLabel[l], 3) << l;
    for (int32_t g = 1; g <= 10; ++g) {
        EXPECT_EQ(perGroup[g], 6) << g;
        EXPECT_EQ(labelsOfGroup[g].size(), 2u) << g;
    }
    // The pair's two groups stay joined: within a pair fewer edges are cut than run between
    // its faces, and no edge between pairs is cut (the island rule keeps them apart).
    for (int32_t f = 0; f < record->faceCount; ++f) {
        for (int32_t k = 0; k < 4; ++k) {
            const int32_t n = record->faces[f].neighbourFace[k];
            if (record->faces[n].group != record->faces[f].group) {
                EXPECT_FALSE(record->faces[f].edgeFlags[k] & kEdgeCut);
            }
        }
    }
}

// The committed table is the generator's output, not a hand edit of it.
TEST(RhombicHexecontahedron, RerunGivesTheCommittedTable)
{
    const std::filesystem::path fresh = ScratchFile("RhombicHexecontahedronTable.cpp");
    int status = 0;
    const std::string output = RunCommand(std::string("/usr/bin/python3 ") + TARVOLA_SOURCE_DIR +
                                               "/tests/solids/rhombic_hexecontahedron_table.py " +
                                               fresh.string(),
                                           &status);
    ASSERT_EQ(status, 0) << output;
    const auto text = [](const std::filesystem::path& path) {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const std::string committed =
        text(std::filesystem::path(TARVOLA_SOURCE_DIR) / "solids/RhombicHexecontahedronTable.cpp");
    EXPECT_FALSE(committed.empty());
    EXPECT_TRUE(text(fresh) == committed);
    std::filesystem::remove(fresh);
}

TEST(RhombicHexecontahedron, TheTableMergesIntoSixtyTwoVertices)
{
    // Two of the 64 table points repeat others within the builder's 1e-8.
    int32_t repeats = 0;
    for (int32_t i = 0; i < kRhombicHexecontahedronPointCount; ++i) {
        for (int32_t j = 0; j < i; ++j) {
            const double* a = kRhombicHexecontahedronPoints[i];
            const double* b = kRhombicHexecontahedronPoints[j];
            const double d = std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
            repeats += d < 1e-8 ? 1 : 0;
        }
    }
    EXPECT_EQ(repeats, 2);
}

// A rind or strip notes the degenerate triangles it leaves out, and is still a whole solid: its
// net is kept for the next render instead of being built again for every one.
TEST(RindSolids, RefusedTrianglesLeaveTheNetCached)
{
    for (const int32_t code : {int32_t(kOutputRind1), int32_t(kOutputTattoo1)}) {
        SCOPED_TRACE(code);
        SolidPtr record = MakeSolid(false);
        BuildNetCached(code, record.get(), 1.0f, 0.0f, 0, 0.0f, kLayoutTabbed, 0, nullptr, 1);
        EXPECT_EQ(record->errorCode, kSolidErrorRepeatedCorner);
        EXPECT_FALSE(SolidBuildFailed(record->errorCode));
        EXPECT_EQ(record->cacheKey.outputCode, code);
        EXPECT_EQ(record->cacheKey.failed, 0);
    }
}

}  // namespace
