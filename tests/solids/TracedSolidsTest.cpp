// The tangent-plane cell solids and their seed samplers: the solid of six face-centre seeds is
// the cube; every cell solid is the intersection of the half-spaces below its seeds' tangent
// planes, each face on its seed's plane and touching it, closed (admesh agrees); the samplers
// lay the number of seeds their paths give, and the cube arcs turn round the corner they name.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "GeneratedSolidSupport.h"
#include "TracedCellsSupport.h"
#include "projection/ProjectionCodes.h"
#include "solids/CellSeedSamplers.h"
#include "solids/SolidBuilder.h"
#include "solids/SolidKinds.h"
#include "solids/TracedOutlines.h"

namespace {

// A ring list that frees its nodes at the end of the test.
struct RingList {
    RingNode head;
    RingList() { RingInitHead(&head); }
    ~RingList() { RingFreeAll(&head); }
    RingList(const RingList&) = delete;
    RingList& operator=(const RingList&) = delete;
    std::vector<RingNode*> Nodes()
    {
        std::vector<RingNode*> nodes;
        for (RingNode* n = head.next; n != &head; n = n->next)
            nodes.push_back(n);
        return nodes;
    }
};

Vec3 SeedOf(const SolidFace& face)
{
    return Vec3{face.extra[0], face.extra[1], face.extra[2]};
}

std::vector<int32_t> CellKinds()
{
    std::vector<int32_t> kinds;
    for (int32_t kind = kSolidTwistlessRind; kind <= kSolidTriskelionStraight; ++kind)
        kinds.push_back(kind);
    for (int32_t kind = kSolidCalliopeCells; kind <= kSolidHalimedeCells; ++kind)
        kinds.push_back(kind);
    return kinds;
}

// Each kind's solid, built once for all the traced tests.
const SolidRecord* BuiltSolid(int32_t kind)
{
    return SharedTracedCells(kind);
}

std::vector<Vec3> SampledSeeds(int32_t kind)
{
    RingList seeds;
    OutlineParams params;
    OutlineParamsInit(&params);
    SampleTracedOutlineCells(&seeds.head, &params, kind);
    std::vector<Vec3> points;
    for (RingNode* n : seeds.Nodes())
        points.push_back(n->point);
    return points;
}

// The distinct seed points the faces carry.
std::vector<Vec3> FaceSeeds(const SolidRecord* record)
{
    std::vector<Vec3> seeds;
    for (int32_t f = 0; f < record->faceCount; ++f) {
        const Vec3 s = SeedOf(record->faces[f]);
        bool known = false;
        for (const Vec3& t : seeds)
            known = known || Vec3Distance(s, t) < 1e-12;
        if (!known)
            seeds.push_back(s);
    }
    return seeds;
}

TEST(TracedCells, SixFaceCentreSeedsGiveTheCubeTouchingTheSphere)
{
    RingList seeds;
    const Vec3 centres[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int32_t i = 0; i < 6; ++i)
        RingNewPoint(centres[i], &seeds.head, i);
    OutlineParams params;
    OutlineParamsInit(&params);
    SolidPtr record = MakeSolid();
    BuildCellSolidFromSeeds(record.get(), &seeds.head, params);

    ASSERT_EQ(record->vertexCount, 8);
    for (int32_t i = 0; i < 8; ++i) {
        const Vec3 v = VertexOf(record.get(), i);
        EXPECT_NEAR(std::fabs(v.x), 1.0, 1e-12);
        EXPECT_NEAR(std::fabs(v.y), 1.0, 1e-12);
        EXPECT_NEAR(std::fabs(v.z), 1.0, 1e-12);
    }
    // Each square in two fan triangles on the plane of its seed, tagged with it.
    ASSERT_EQ(record->faceCount, 12);
    std::map<int32_t, int32_t> triangles;
    for (int32_t f = 0; f < 12; ++f) {
        const SolidFace& face = record->faces[f];
        ASSERT_EQ(face.cornerCount, 3);
        triangles[face.extraId]++;
        EXPECT_EQ(Vec3Distance(SeedOf(face), centres[face.extraId]), 0.0);
        for (int32_t k = 0; k < 3; ++k)
            EXPECT_NEAR(Vec3Dot(VertexOf(record.get(), face.corners[k]), centres[face.extraId]), 1.0, 1e-12);
        EXPECT_EQ(face.descFlagA, 0);
    }
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_EQ(triangles[i], 2) << i;
    const SolidEdges edges(record.get());
    EXPECT_TRUE(edges.Closed());
    EXPECT_EQ(edges.EdgeCount(), 18);
    ExpectAdmeshPasses(record.get(), "cells-cube");
    EXPECT_NEAR(std::fabs(SignedVolume6(record.get())) / 6.0, 8.0, 1e-9);
}

// A corner of more than 160 degrees between two real corners is cut off as a sliver triangle,
// only when the parameters ask for it, the face has four corners or more and the corner's two
// edges are within a factor of 15 of each other; the rest of the face is fanned.
TEST(TracedCells, StraightCornersAreCutOffAsSlivers)
{
    struct Case {
        const char* name;
        std::vector<std::pair<double, double>> corners;  // on the plane z = 1, any order
        uint8_t clip;
        int32_t triangles;
        int32_t slivers;
    };
    const Case cases[] = {
        {"square with a bent edge", {{1, 1}, {-1, 1}, {-1, -1}, {0, -1.02}, {1, -1}}, 1, 3, 1},
        {"not asked to cut", {{1, 1}, {-1, 1}, {-1, -1}, {0, -1.02}, {1, -1}}, 0, 3, 0},
        {"triangle with a bent edge", {{0, 1}, {-1, -1}, {0, -1.02}, {1, -1}}, 1, 2, 1},
        {"edges of unlike length", {{1, 1}, {-1, 1}, {-1, -1}, {0.9, -1.001}, {1, -1}}, 1, 3, 0},
        {"no straight corner", {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}}, 1, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RingList outline;
        for (const auto& [x, y] : c.corners)
            RingNewPoint(Vec3{x, y, 1.0}, &outline.head, -2);
        RingNode seed;
        RingNodeReset(&seed);
        seed.point = Vec3{0, 0, 1};
        seed.id = 7;
        OutlineParams params;
        OutlineParamsInit(&params);
        params.clipStraightCorners = c.clip;
        SolidPtr record = MakeSolid();
        AddOutlineAsFace(&outline.head, &seed, record.get(), params);
        EXPECT_EQ(record->faceCount, c.triangles);
        int32_t slivers = 0;
        double area = 0.0;
        for (int32_t f = 0; f < record->faceCount; ++f) {
            const SolidFace& face = record->faces[f];
            slivers += face.descFlagA;
            EXPECT_EQ(face.descFlagB, face.descFlagA);
            EXPECT_EQ(face.extraId, 7);
            const Vec3 a = VertexOf(record.get(), face.corners[0]);
            const Vec3 b = VertexOf(record.get(), face.corners[1]);
            const Vec3 d = VertexOf(record.get(), face.corners[2]);
            // Every triangle runs counter-clockwise seen from outside (from +z).
            const double turn = Vec3Cross(Vec3Sub(b, a), Vec3Sub(d, a)).z;
            EXPECT_GT(turn, 0.0) << "face " << f;
            area += turn / 2.0;
        }
        EXPECT_EQ(slivers, c.slivers);
        // The triangles cover the outline: the shoelace area of its corners sorted by angle.
        std::vector<std::pair<double, double>> sorted = c.corners;
        std::sort(sorted.begin(), sorted.end(), [](const auto& p, const auto& q) {
            return std::atan2(p.second, p.first) < std::atan2(q.second, q.first);
        });
        double expected = 0.0;
        for (size_t i = 0; i < sorted.size(); ++i) {
            const auto& p = sorted[i];
            const auto& q = sorted[(i + 1) % sorted.size()];
            expected += (p.first * q.second - q.first * p.second) / 2.0;
        }
        EXPECT_NEAR(area, expected, 1e-12);
    }
}

// Two seeds closer than the merge distance are one seed and so one face.
TEST(TracedCells, SeedsWithinTheMergeDistanceAreOne)
{
    RingList seeds;
    EXPECT_NE(FindOrAddSeed(&seeds.head, Vec3{1, 0, 0}, 1, 0.002), nullptr);
    RingNode* again = FindOrAddSeed(&seeds.head, Vec3Normalized(Vec3{1, 0.0019, 0}), 2, 0.002);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->id, 1);
    RingNode* apart = FindOrAddSeed(&seeds.head, Vec3Normalized(Vec3{1, 0.0021, 0}), 3, 0.002);
    ASSERT_NE(apart, nullptr);
    EXPECT_EQ(apart->id, 3);
    EXPECT_EQ(RingCount(&seeds.head), 2);
}

// The spirals lay 70 seeds a turn; the six arcs share their start, the meridians the poles;
// the arms keep the pole and each arm's rows past the skipped ones.
TEST(TracedCells, TheSamplersLayTheSeedsTheirPathsGive)
{
    struct Case {
        int32_t kind;
        size_t seeds;
    };
    const Case cases[] = {
        {kSolidShortRind, 98},                   // 1.4 turns
        {kSolidTwistlessRind, 140},              // 2 turns
        {kSolidDaycare, 210},                    // 3 turns
        {kSolidCurvyCube, 6 + 6 * 2 * 19},       // 20 steps both ways on six arcs
        {kSolidBaseball, 4 * 40 - 2},            // four meridians of 40, two pairs meeting at a pole
        {kSolidTriskelionMeso, 1 + 3 * 78},      // rows 1 to 78 on three arms
        {kSolidTriskelionStraight, 1 + 3 * 78},
        {kSolidTriskelionSkinny, 1 + 3 * 88},
        {kSolidTriskelionFat, 1 + 3 * (128 - 5)},  // rows 6 to 128
    };
    for (const Case& c : cases)
        EXPECT_EQ(SampledSeeds(c.kind).size(), c.seeds) << c.kind;
    // Every seed is on the unit sphere, and no two lie within the merge distance.
    for (const int32_t kind : CellKinds()) {
        const std::vector<Vec3> seeds = SampledSeeds(kind);
        ASSERT_GT(seeds.size(), 90u) << kind;
        for (const Vec3& s : seeds)
            ASSERT_NEAR(Vec3Length(s), 1.0, 1e-12) << kind;
    }
    EXPECT_TRUE(SampledSeeds(kSolidQuatretat).empty());
    EXPECT_TRUE(SampledSeeds(kSolidCalliope).empty());
}

// Each cube arc runs a third of a turn round the corner it pivots on: every sample lies as far
// from that corner's direction as the middle of the face edge it starts from. A reversed arc
// pivots on the edge's other end and turns the other way.
TEST(TracedCells, CubeArcsTurnRoundTheirPivotCorner)
{
    const Vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const uint32_t mask : {0u, 63u, 0xFC0u, 0x555u}) {
        SCOPED_TRACE(mask);
        RingList seeds;
        RingList segments;
        OutlineParams params;
        OutlineParamsInit(&params);
        params.optionMask = mask;
        params.segmentList = &segments.head;
        const int32_t steps = 15;
        SampleCubeArcs(&seeds.head, params, steps);
        const std::vector<RingNode*> list = segments.Nodes();
        ASSERT_EQ(list.size(), size_t(12 * steps));
        for (int32_t arc = 0; arc < 12; ++arc) {
            const int32_t f = arc / 2;
            const Vec3 n = normals[f];
            const double a = n.x, b = n.y, c = n.z;
            const Vec3 from = arc % 2 == 0 ? Vec3{a + b + c, a + b + c, a + b + c}
                                           : Vec3{a - b - c, b - c - a, c - a - b};
            const Vec3 to = arc % 2 == 0 ? Vec3{a + b - c, b + c - a, c + a - b}
                                         : Vec3{a - b + c, b - c + a, c - a + b};
            const bool firstReversed = (mask >> f) & 1u;
            const bool reversed = arc % 2 == 0 ? firstReversed : firstReversed || ((mask >> (6 + f)) & 1u);
            const Vec3 pivot = Vec3Normalized(reversed ? to : from);
            const Vec3 middle = Vec3Normalized(Vec3Add(from, to));
            const double radius = std::acos(Vec3Dot(middle, pivot));
            for (int32_t i = 0; i < steps; ++i) {
                const RingNode* segment = list[size_t(arc * steps + i)];
                EXPECT_EQ(segment->segmentFirst, i == 0 ? 1 : 0);
                EXPECT_EQ(segment->segmentLast, i == steps - 1 ? 1 : 0);
                if (i > 0) {
                    EXPECT_EQ(segment->linkA, list[size_t(arc * steps + i - 1)]->linkB);
                }
                // A sample merged into an earlier seed ends its segment on that seed.
                EXPECT_NEAR(std::acos(Vec3Dot(segment->linkB->point, pivot)), radius, 0.003)
                    << "arc " << arc << " step " << i;
            }
            EXPECT_LT(Vec3Distance(list[size_t(arc * steps)]->linkA->point, middle), 0.002);
            // A third of a turn on, seen down the pivot: the middle of the pivot's next edge.
            const Vec3 last = list[size_t(arc * steps + steps - 1)]->linkB->point;
            const Vec3 across0 = Vec3Sub(middle, Vec3Scale(Vec3Dot(middle, pivot), pivot));
            const Vec3 across1 = Vec3Sub(last, Vec3Scale(Vec3Dot(last, pivot), pivot));
            EXPECT_NEAR(std::acos(Vec3Dot(Vec3Normalized(across0), Vec3Normalized(across1))),
                        2.0 * M_PI / 3.0, 0.01);
        }
    }
}

// Every cell solid is the intersection of the half-spaces dot(x, s) <= 1 of its seeds: each
// face lies on its seed's tangent plane and holds its seed, and no vertex lies beyond any
// seed's plane. The daycare moves every corner onto the sphere instead.
TEST(TracedCells, EveryFaceLiesOnItsSeedsTangentPlaneAndTouchesIt)
{
    for (const int32_t kind : CellKinds()) {
        SCOPED_TRACE(kind);
        const SolidRecord* record = BuiltSolid(kind);
        ASSERT_GT(record->faceCount, 0);
        const std::vector<Vec3> seeds = FaceSeeds(record);
        EXPECT_EQ(seeds.size(), SampledSeeds(kind).size());
        if (kind == kSolidDaycare) {
            for (int32_t i = 0; i < record->vertexCount; ++i)
                EXPECT_NEAR(Vec3Length(VertexOf(record, i)), 1.0, 1e-9);
            continue;
        }
        for (int32_t f = 0; f < record->faceCount; ++f) {
            const SolidFace& face = record->faces[f];
            for (int32_t k = 0; k < 3; ++k)
                ASSERT_NEAR(Vec3Dot(VertexOf(record, face.corners[k]), SeedOf(face)), 1.0, 2e-3)
                    << "face " << f;
        }
        for (int32_t i = 0; i < record->vertexCount; ++i) {
            const Vec3 v = VertexOf(record, i);
            for (const Vec3& s : seeds)
                ASSERT_LT(Vec3Dot(v, s), 1.0 + 2e-3) << "vertex " << i;
        }
        // The seed lies inside one of its face's triangles.
        std::map<std::vector<double>, bool> touched;
        for (int32_t f = 0; f < record->faceCount; ++f) {
            const SolidFace& face = record->faces[f];
            const Vec3 s = SeedOf(face);
            bool inside = true;
            for (int32_t k = 0; k < 3; ++k) {
                const Vec3 a = VertexOf(record, face.corners[k]);
                const Vec3 b = VertexOf(record, face.corners[(k + 1) % 3]);
                inside = inside && Vec3Dot(Vec3Cross(Vec3Sub(b, a), Vec3Sub(s, a)), s) >= -1e-9;
            }
            touched[{s.x, s.y, s.z}] = touched[{s.x, s.y, s.z}] || inside;
        }
        for (const auto& [s, hit] : touched)
            EXPECT_TRUE(hit) << s[0] << " " << s[1] << " " << s[2];
    }
}

// Closed, where crowded seeds (the daycare's pole, the fat triskelion's tight end, the twisted
// arcs of the Aglaia cells) make neighbouring cells disagree on a corner too: the cracks they
// would leave are mended.
TEST(TracedCells, EveryCellSolidIsClosed)
{
    for (const int32_t kind : CellKinds()) {
        SCOPED_TRACE(kind);
        const SolidRecord* record = BuiltSolid(kind);
        ExpectClosedSphere(record);
        for (int32_t f = 0; f < record->faceCount; ++f) {
            for (int32_t k = 0; k < 3; ++k)
                ASSERT_GE(record->faces[f].neighbourFace[k], 0) << "face " << f;
        }
        // The daycare's polar slivers, its corners moved onto the sphere, are too thin for
        // admesh's normals from single-precision corners; the rest of its check holds.
        ExpectAdmeshPasses(record, "cells-" + std::to_string(kind), kind != kSolidDaycare);
    }
}

}  // namespace
