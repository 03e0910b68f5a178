// The traced variants, duals of the cube-arc cell solids: one face round every vertex of the
// cell solid and one vertex at every seed; each segment of the sampler's arcs cuts the one edge
// between its two seeds and nothing else is cut; every variant is closed (admesh agrees).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "GeneratedSolidSupport.h"
#include "TracedCellsSupport.h"
#include "projection/ProjectionCodes.h"
#include "solids/CellSeedSamplers.h"
#include "solids/EdgeFlags.h"
#include "solids/SolidBuilder.h"
#include "solids/SolidKinds.h"
#include "solids/TracedOutlines.h"
#include "solids/TracedVariants.h"

namespace {

std::vector<int32_t> VariantKinds()
{
    std::vector<int32_t> kinds;
    for (int32_t kind = kSolidCalliope; kind <= kSolidHalimede; ++kind)
        kinds.push_back(kind);
    return kinds;
}

Vec3 SeedOf(const SolidFace& face)
{
    return Vec3{face.extra[0], face.extra[1], face.extra[2]};
}

// The index of the point in the list within the distance, -1 when none.
int32_t FindPoint(const std::vector<Vec3>& points, Vec3 p, double distance)
{
    for (size_t i = 0; i < points.size(); ++i) {
        if (Vec3Distance(points[i], p) < distance)
            return int32_t(i);
    }
    return -1;
}

// Each variant's dual with its seams, before its net is laid, built once for the tests below.
const SolidRecord* DualWithSeams(int32_t kind)
{
    static std::map<int32_t, SolidPtr> built;
    SolidPtr& record = built[kind];
    if (!record) {
        record = MakeSolid(false);
        BuildTracedVariantFromCells(record.get(), nullptr, kind,
                                    SharedTracedCells(TracedVariantToBaseKind(kind)));
    }
    return record.get();
}

std::vector<Vec3> UsedVertices(const SolidRecord* record)
{
    std::vector<Vec3> points;
    for (const int32_t v : SolidEdges(record).vertices)
        points.push_back(VertexOf(record, v));
    return points;
}

// The seeds round one vertex of the cells, counted as the dual counts them: seeds within the
// merge distance of one already met are the same corner.
int32_t DistinctSeedsAround(const SolidRecord* cells, int32_t vertex)
{
    std::vector<Vec3> seeds;
    for (int32_t f = 0; f < cells->faceCount; ++f) {
        const SolidFace& face = cells->faces[f];
        for (int32_t k = 0; k < face.cornerCount; ++k) {
            if (face.corners[k] == vertex && FindPoint(seeds, SeedOf(face), 0.002) < 0)
                seeds.push_back(SeedOf(face));
        }
    }
    return int32_t(seeds.size());
}

// The dual has a face round every vertex of the cells where three or more seeds meet, centred
// on it, and its vertices are the seeds (those closer than the merge distance to an earlier
// one taken as that one).
TEST(TracedVariants, DualFacesAreTheCellVerticesAndDualVerticesTheSeeds)
{
    for (const int32_t kind : VariantKinds()) {
        SCOPED_TRACE(kind);
        const int32_t base = TracedVariantToBaseKind(kind);
        SolidRecord* cells = SharedTracedCells(base);
        std::vector<Vec3> seeds;
        for (int32_t f = 0; f < cells->faceCount; ++f) {
            if (FindPoint(seeds, SeedOf(cells->faces[f]), 1e-12) < 0)
                seeds.push_back(SeedOf(cells->faces[f]));
        }
        std::vector<Vec3> surrounded;
        for (const int32_t v : SolidEdges(cells).vertices) {
            if (DistinctSeedsAround(cells, v) >= 3)
                surrounded.push_back(VertexOf(cells, v));
        }

        SolidPtr dual = MakeSolid(false);
        OutlineParams params;
        OutlineParamsInit(&params);
        params.cutMode = 0;
        params.skipOverlap = 0;
        BuildDualOfCells(cells, dual.get(), nullptr, params);
        EXPECT_EQ(dual->overlapFree, 0);
        EXPECT_EQ(dual->cutFoldMode, 0);

        // One face round each surrounded vertex, all its triangles tagged alike.
        std::set<int32_t> tags;
        std::vector<int32_t> tagOf(surrounded.size(), -1);
        for (int32_t f = 0; f < dual->faceCount; ++f) {
            const SolidFace& face = dual->faces[f];
            tags.insert(face.extraId);
            const int32_t corner = FindPoint(surrounded, SeedOf(face), 1e-12);
            ASSERT_GE(corner, 0) << "face " << f;
            EXPECT_TRUE(tagOf[size_t(corner)] == -1 || tagOf[size_t(corner)] == face.extraId);
            tagOf[size_t(corner)] = face.extraId;
        }
        EXPECT_EQ(std::count(tagOf.begin(), tagOf.end(), -1), 0);
        EXPECT_EQ(tags.size(), surrounded.size());

        const std::vector<Vec3> vertices = UsedVertices(dual.get());
        for (const Vec3& v : vertices)
            EXPECT_GE(FindPoint(seeds, v, 1e-12), 0);
        for (const Vec3& s : seeds)
            EXPECT_GE(FindPoint(vertices, s, 0.002), 0);
        EXPECT_GE(vertices.size() + 4, seeds.size());
    }
}

// The arcs the base kind's seeds were laid along, as pairs of seeds, and the marks of each
// arc's first and last segment.
struct Segment {
    Vec3 a;
    Vec3 b;
    bool first;
    bool last;
};

std::vector<Segment> SampledSegments(int32_t baseKind)
{
    RingNode seeds;
    RingNode segments;
    RingInitHead(&seeds);
    RingInitHead(&segments);
    OutlineParams params;
    OutlineParamsInit(&params);
    params.segmentList = &segments;
    SampleTracedOutlineCells(&seeds, &params, baseKind);
    std::vector<Segment> list;
    for (RingNode* s = segments.next; s != &segments; s = s->next)
        list.push_back({s->linkA->point, s->linkB->point, s->segmentFirst != 0, s->segmentLast != 0});
    RingFreeAll(&segments);
    RingFreeAll(&seeds);
    return list;
}

TEST(TracedVariants, EachSeamSegmentCutsTheOneEdgeBetweenItsSeeds)
{
    for (const int32_t kind : VariantKinds()) {
        SCOPED_TRACE(kind);
        const SolidRecord* dual = DualWithSeams(kind);
        ASSERT_GT(dual->faceCount, 0);
        EXPECT_EQ(dual->joinIslands, 1);
        EXPECT_EQ(dual->recursiveUnfold, 1);
        std::vector<Vec3> vertices;
        for (int32_t i = 0; i < dual->vertexCount; ++i)
            vertices.push_back(VertexOf(dual, i));

        // Some variants are moved aside along x; the seeds tell by how much.
        const std::vector<Segment> segments = SampledSegments(TracedVariantToBaseKind(kind));
        ASSERT_FALSE(segments.empty());
        Vec3 offset{0.0, 0.0, 0.0};
        if (FindPoint(vertices, segments[0].a, 1e-9) < 0)
            offset = Vec3{0.4, 0.0, 0.0};
        std::set<std::pair<int32_t, int32_t>> expected;
        // Arcs that run round the same corner share their segments, and so their marks.
        std::set<std::pair<int32_t, int32_t>> starts;
        std::set<std::pair<int32_t, int32_t>> ends;
        for (const Segment& s : segments) {
            // A seed closer than the merge distance to another is that one's vertex.
            const int32_t a = FindPoint(vertices, Vec3Add(s.a, offset), 0.002);
            const int32_t b = FindPoint(vertices, Vec3Add(s.b, offset), 0.002);
            ASSERT_GE(a, 0);
            ASSERT_GE(b, 0);
            if (a == b)
                continue;
            expected.insert({std::min(a, b), std::max(a, b)});
            if (s.first)
                starts.insert({std::min(a, b), std::max(a, b)});
            if (s.last)
                ends.insert({std::min(a, b), std::max(a, b)});
        }

        const SolidEdges edges(dual);
        std::set<std::pair<int32_t, int32_t>> cut;
        int32_t startMarks = 0;
        int32_t endMarks = 0;
        for (int32_t f = 0; f < dual->faceCount; ++f) {
            const SolidFace& face = dual->faces[f];
            for (int32_t k = 0; k < face.cornerCount; ++k) {
                const int32_t a = face.corners[k];
                const int32_t b = face.corners[(k + 1) % face.cornerCount];
                if (face.edgeFlags[k] & kEdgeCut)
                    cut.insert({std::min(a, b), std::max(a, b)});
                startMarks += (face.edgeFlags[k] & kEdgeSeamStart) ? 1 : 0;
                endMarks += (face.edgeFlags[k] & kEdgeSeamEnd) ? 1 : 0;
            }
        }
        for (const auto& [a, b] : expected)
            EXPECT_TRUE(edges.directed.count({a, b}) && edges.directed.count({b, a}))
                << "no edge between the seeds " << a << " and " << b;
        EXPECT_EQ(cut, expected);
        // Start and end marks sit on one side of the edge only.
        EXPECT_EQ(startMarks, int32_t(starts.size()));
        EXPECT_EQ(endMarks, int32_t(ends.size()));
        EXPECT_EQ(dual->preferGroupStart, starts.empty() ? 0 : 1);
    }
}

// A variant built from cells made beforehand is the one its own build makes, and the cells
// serve a second time unchanged.
TEST(TracedVariants, CellsMadeBeforehandGiveTheSameVariant)
{
    const int32_t kind = kSolidAglaia;
    SolidPtr alone = MakeSolid(false);
    BuildTracedVariantSolid(alone.get(), nullptr, kind);
    SolidRecord* cells = SharedTracedCells(TracedVariantToBaseKind(kind));
    for (int32_t round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        SolidPtr reused = MakeSolid(false);
        BuildTracedVariantFromCells(reused.get(), nullptr, kind, cells);
        ASSERT_EQ(reused->faceCount, alone->faceCount);
        ASSERT_EQ(reused->vertexCount, alone->vertexCount);
        for (int32_t i = 0; i < alone->vertexCount; ++i)
            ASSERT_EQ(Vec3Distance(VertexOf(reused.get(), i), VertexOf(alone.get(), i)), 0.0) << i;
        for (int32_t f = 0; f < alone->faceCount; ++f) {
            const SolidFace& a = alone->faces[f];
            const SolidFace& b = reused->faces[f];
            ASSERT_EQ(b.cornerCount, a.cornerCount) << f;
            for (int32_t k = 0; k < a.cornerCount; ++k) {
                EXPECT_EQ(b.corners[k], a.corners[k]) << f;
                EXPECT_EQ(b.edgeFlags[k], a.edgeFlags[k]) << f;
                EXPECT_EQ(b.neighbourFace[k], a.neighbourFace[k]) << f;
            }
            EXPECT_EQ(b.extraId, a.extraId) << f;
        }
        EXPECT_EQ(reused->preferGroupStart, alone->preferGroupStart);
        EXPECT_EQ(reused->islandOrientationMode, alone->islandOrientationMode);
    }
}

TEST(TracedVariants, EveryVariantIsClosed)
{
    for (const int32_t kind : VariantKinds()) {
        SCOPED_TRACE(kind);
        const SolidRecord* record = DualWithSeams(kind);
        ExpectClosedSphere(record);
        ExpectAdmeshPasses(record, "variant-" + std::to_string(kind));
    }
}

}  // namespace
