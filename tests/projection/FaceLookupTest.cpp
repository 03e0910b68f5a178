// The face lookup over a built net: the plane search and the net-point mapper agree along
// shared edges, every direction lies in exactly one face, and net point, direction and face
// lookup close the round trip; plus the band list and the geometric tests on their edges.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>

#include "projection/FaceLookup.h"
#include "projection/NetPointMapper.h"
#include "projection/ProjectionCodes.h"
#include "solids/FaceInterpolation.h"
#include "solids/NetBuild.h"
#include "solids/NetTriangles.h"
#include "solids/SolidRecord.h"
#include "solids/StaticSolidTables.h"

namespace {

struct SolidDeleter {
    void operator()(SolidRecord* record) const
    {
        SolidFreeArrays(record, nullptr);
        delete record;
    }
};
using Solid = std::unique_ptr<SolidRecord, SolidDeleter>;

// Builds the net for an output code at scale 0.5 with the given tab size, through the cached
// builder and the tabbed layout. The record is initialised first, so the build fills a record in a
// known state.
Solid BuildOutput(int32_t code, float tab = 0.05f)
{
    Solid record(new SolidRecord);
    SolidRecordInit(record.get(), nullptr);
    BuildNetCached(code, record.get(), 0.5f, tab, 0, 0.0f, kLayoutTabbed, 0, nullptr, 1);
    return record;
}

// Owns one lookup state for a test. The list is freed in the destructor, so it is released even
// when an ASSERT ends the test early.
struct Search {
    FaceLookupState state{};
    Search() { FaceLookupStateInit(&state); }
    ~Search() { FaceLookupListFree(&state); }
};

// Every triangle in the list, whatever band.
void ListAll(const SolidRecord* solid, Search* search)
{
    // Both the plane mapper and the direction search read this list. Without it
    // SolidFindHitFaceOnly reports a miss, as GeometricTestsOnTheirEdges checks.
    BuildBandFaceList(solid, BandWindow{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0}, -1, &search->state);
}

// Codes without static tables for their kind are skipped in each test through HasTables, so such a
// code passes without being tested.
const int32_t kCodes[] = {kOutputTetrahedron, kOutputCube, kOutputOctahedron, kOutputDodecahedron,
                          kOutputIcosahedron, kOutputIcomap, kOutputVerticalCross};

// Maps the output code to its solid kind and reports whether static tables exist for that kind.
bool HasTables(int32_t code)
{
    SolidKindInfo info;
    GetSolidKindInfo(code, &info);
    StaticSolidTables tables{};
    return FindStaticSolidTables(info.kind, &tables);
}

// The angle between two float directions, computed in double. The cosine is clamped to [-1, 1] so
// that rounding on nearly equal directions (a cosine of 1.0000001, say) cannot make acos return
// NaN.
double Angle(Vec3f a, Vec3f b)
{
    const double c = (double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z) /
                     std::sqrt((double(a.x) * a.x + double(a.y) * a.y + double(a.z) * a.z) *
                               (double(b.x) * b.x + double(b.y) * b.y + double(b.z) * b.z));
    return std::acos(std::fmin(1.0, std::fmax(-1.0, c)));
}

// For each linked edge, points at 0.1, 0.5 and 0.83 of the way from one corner to the next are
// mapped through every triangle of either face that holds them. All the directions found must
// agree within 1e-5 radians, so the net shows no seam.
TEST(FaceLookupTest, SharedNetEdgesMapToOneDirectionFromBothSides)
{
    for (int32_t code : kCodes) {
        if (!HasTables(code))
            continue;
        SCOPED_TRACE(code);
        Solid solid = BuildOutput(code);
        int32_t checked = 0;
        for (int32_t f = 0; f < solid->netFaceCount; ++f) {
            const SolidFace& face = solid->faces[f];
            for (int32_t k = 0; k < face.netCornerCount; ++k) {
                // A negative link means the edge has no neighbouring face in the net, so there is
                // nothing to compare.
                if (face.netLinks[k] < 0)
                    continue;
                const NetPoint& a = solid->netPoints[face.netCorners[k]];
                // The modulo pairs the last corner with the first, closing the face's outline.
                const NetPoint& b = solid->netPoints[face.netCorners[(k + 1) % face.netCornerCount]];
                for (float s : {0.1f, 0.5f, 0.83f}) {
                    const float x = a.x + s * (b.x - a.x);
                    const float y = a.y + s * (b.y - a.y);
                    // The direction from each triangle of the two faces that holds the point.
                    Vec3f first{};
                    bool have = false;
                    for (int32_t t = 0; t < solid->netTriangleCount; ++t) {
                        const int32_t owner = solid->netTriangles[t].face;
                        // Marker triangles are left out, as are triangles of faces other than the
                        // edge's two.
                        if (solid->netTriangles[t].marker || (owner != f && owner != face.netLinks[k]))
                            continue;
                        float w0, w1, w2;
                        if (!NetTriangleContains(t, x, y, &w0, &w1, &w2, solid.get()))
                            continue;
                        Vec3f d{};
                        InterpolateNetDirectionF(t, w0, w1, w2, &d, solid.get());
                        // The first containing triangle gives the reference direction; it is
                        // compared with itself at angle 0.
                        if (!have)
                            first = d;
                        have = true;
                        EXPECT_LT(Angle(first, d), 1e-5) << "face " << f << " edge " << k;
                        ++checked;
                    }
                    // Every sampled edge point must lie in at least one triangle of the two faces.
                    EXPECT_TRUE(have);
                }
            }
        }
        // Keeps a net with no linked edges from passing without any comparison.
        EXPECT_GT(checked, 0);
    }
}

TEST(FaceLookupTest, EveryDirectionLiesInExactlyOneFace)
{
    // A fixed seed keeps the 2000 random directions per solid the same from run to run, so a
    // failure repeats.
    std::mt19937 random(17);
    std::normal_distribution<double> normal;
    for (int32_t code : kCodes) {
        if (!HasTables(code))
            continue;
        SCOPED_TRACE(code);
        Solid solid = BuildOutput(code);
        for (int32_t n = 0; n < 2000; ++n) {
            Vec3 d = Vec3Normalized(Vec3{normal(random), normal(random), normal(random)});
            int32_t faces = 0;
            int32_t lastFace = -1;
            double nearest = 1.0;  // how close d comes to a face border
            for (int32_t t = 0; t < solid->netTriangleCount; ++t) {
                const NetTriangle& triangle = solid->netTriangles[t];
                if (triangle.marker)
                    continue;
                Vec3 p[3];
                for (int32_t k = 0; k < 3; ++k)
                    p[k] = Vec3{triangle.cornersXYZ[k][0], triangle.cornersXYZ[k][1],
                                triangle.cornersXYZ[k][2]};
                if (!DirectionInTriangleCone(p[0], p[1], p[2], d))
                    continue;
                // Counts only changes of face between consecutive containing triangles, so two
                // triangles of one face in a row count once.
                if (triangle.face != lastFace)
                    ++faces;
                lastFace = triangle.face;
                for (int32_t k = 0; k < 3; ++k) {
                    // The cross product of two consecutive corners is normal to the plane through
                    // the origin and that edge. Its dot with the unit direction is the sine of the
                    // direction's angle from the plane.
                    const Vec3 side = Vec3Normalized(Vec3Cross(p[(k + 1) % 3], p[k]));
                    nearest = std::fmin(nearest, std::fabs(Vec3Dot(side, d)));
                }
            }
            // A direction within 1e-6 of any border can fall in the cones of two faces, so only
            // directions clear of every border must meet exactly one face.
            if (nearest > 1e-6) {
                EXPECT_EQ(faces, 1) << d.x << " " << d.y << " " << d.z;
            }
        }
    }
}

// The direction search finds the face in front of a direction, never the one behind it (the
// ray from the centre meets the face at a positive distance), on the table solids and the
// generated ones alike: their corners all run counter-clockwise seen from outside.
TEST(FaceLookupTest, TheDirectionSearchFindsTheFaceInFrontOfTheDirection)
{
    // These codes are not filtered by HasTables, so the generated solids are checked along with
    // the table solids.
    const int32_t codes[] = {kOutputTetrahedron, kOutputCube,     kOutputSoccerBall, kOutputGeodesic8I3,
                             kOutputDevtet,      kOutputSphericon5_1, kOutputRhombicHexecontahedronA};
    std::mt19937 random(29);
    std::normal_distribution<double> normal;
    for (int32_t code : codes) {
        SCOPED_TRACE(code);
        Solid solid = BuildOutput(code);
        Search search;
        ListAll(solid.get(), &search);
        for (int32_t n = 0; n < 500; ++n) {
            const Vec3 d = Vec3Normalized(Vec3{normal(random), normal(random), normal(random)});
            // Preset to 1, so a hit shows only if the search clears it.
            uint8_t missed = 1;
            SolidFindHitFaceOnly(d, solid.get(), &missed, &search.state);
            ASSERT_EQ(missed, 0) << d.x << " " << d.y << " " << d.z;
            const NetTriangle& triangle = solid->netTriangles[search.state.lastHit];
            Vec3 p[3];
            for (int32_t k = 0; k < 3; ++k)
                p[k] = Vec3{triangle.cornersXYZ[k][0], triangle.cornersXYZ[k][1], triangle.cornersXYZ[k][2]};
            double along = 0.0;
            double u = 0.0;
            double v = 0.0;
            // The ray runs from the origin along d. A positive parameter puts the found face in
            // front of the centre rather than behind it.
            ASSERT_TRUE(RayTriangleIntersect(Vec3{0, 0, 0}, d, p[0], p[1], p[2], &along, &u, &v));
            EXPECT_GT(along, 0.0) << d.x << " " << d.y << " " << d.z;
        }
    }
}

// Net points drawn uniformly in the fitted bounds go to a direction, back to a face and weights,
// and back to the net. Points outside the net miss and are skipped, but at least 300 of the 3000
// must make the trip.
TEST(FaceLookupTest, NetPointDirectionFaceAndBackAgain)
{
    std::mt19937 random(5);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int32_t code : kCodes) {
        if (!HasTables(code))
            continue;
        SCOPED_TRACE(code);
        Solid solid = BuildOutput(code);
        Search plane;
        // Two separate states keep each lookup's last hit apart, so the plane hit's face can be
        // compared with the direction hit's.
        Search direction;
        ListAll(solid.get(), &plane);
        ListAll(solid.get(), &direction);
        int32_t trips = 0;
        for (int32_t n = 0; n < 3000; ++n) {
            const float x = solid->fittedBounds[0] + unit(random) * (solid->fittedBounds[1] - solid->fittedBounds[0]);
            const float y = solid->fittedBounds[2] + unit(random) * (solid->fittedBounds[3] - solid->fittedBounds[2]);
            Vec3f d{};
            uint8_t missed = 0;
            MapPlanePointThroughMesh(&d, solid.get(), nullptr, x, y, &missed, &plane.state);
            if (missed)
                continue;
            const int32_t netFace = solid->netTriangles[plane.state.lastHit].face;
            double w0, w1, w2;
            uint8_t lost = 0;
            SolidFindHitFaceWeighted(Vec3FromVec3f(d), solid.get(), &lost, &direction.state, &w0, &w1, &w2);
            ASSERT_EQ(lost, 0);
            EXPECT_EQ(solid->netTriangles[direction.state.lastHit].face, netFace);
            Vec3 back;
            // The weights found by the direction search, applied to the hit triangle's net
            // corners, must return the starting point within 2e-5.
            InterpolateNetPoint2D(direction.state.lastHit, w0, w1, w2, &back, solid.get());
            EXPECT_NEAR(back.x, x, 2e-5);
            EXPECT_NEAR(back.y, y, 2e-5);
            ++trips;
        }
        EXPECT_GT(trips, 300);
    }
}

TEST(FaceLookupTest, TabsBandsAndHiddenFaces)
{
    Solid cube = BuildOutput(kOutputCube);
    Search search;
    // A band no triangle meets holds only the two guards, and its points miss untried.
    BuildBandFaceList(cube.get(), BandWindow{5.0f, 6.0f, -10.0f, 10.0f, 0.0f, 1}, -1,
                      &search.state);
    EXPECT_EQ(search.state.eventCount, 2);
    EXPECT_EQ(search.state.bandXMin, 100.0f);
    Vec3f d{};
    uint8_t missed = 0;
    MapPlanePointThroughMesh(&d, cube.get(), nullptr, 0.5f, 0.25f, &missed, &search.state);
    EXPECT_EQ(missed, 1);
    EXPECT_EQ(search.state.hit, 0);

    // The middle of a tab: a miss that reports the tab's face.
    ListAll(cube.get(), &search);
    int32_t tab = -1;
    // The loop condition stops at the first marker triangle: tab stays -1 until one is found.
    for (int32_t t = 0; t < cube->netTriangleCount && tab < 0; ++t)
        tab = cube->netTriangles[t].marker ? t : -1;
    ASSERT_GE(tab, 0);
    const NetTriangle& triangle = cube->netTriangles[tab];
    // The centroid of the tab triangle lies strictly inside it, away from the edges it shares.
    float x = 0.0f;
    float y = 0.0f;
    for (int32_t k = 0; k < 3; ++k) {
        x += cube->netPoints[triangle.corners[k]].x / 3.0f;
        y += cube->netPoints[triangle.corners[k]].y / 3.0f;
    }
    MapPlanePointThroughMesh(&d, cube.get(), nullptr, x, y, &missed, &search.state);
    EXPECT_EQ(missed, 1);
    EXPECT_EQ(search.state.markerHit, 1);
    EXPECT_EQ(search.state.markerFace, triangle.face);
    EXPECT_EQ(search.state.hit, 1);

    // A hit on a hidden face counts as a miss; next door a point still hits.
    Vec3f seen{};
    const NetTriangle& first = cube->netTriangles[0];
    const float cx = (cube->netPoints[first.corners[0]].x + cube->netPoints[first.corners[1]].x +
                      cube->netPoints[first.corners[2]].x) / 3.0f;
    const float cy = (cube->netPoints[first.corners[0]].y + cube->netPoints[first.corners[1]].y +
                      cube->netPoints[first.corners[2]].y) / 3.0f;
    MapPlanePointThroughMesh(&seen, cube.get(), nullptr, cx, cy, &missed, &search.state);
    EXPECT_EQ(missed, 0);
    // Only the cube owned by this test is changed. The same centroid that hit before now misses.
    cube->netTriangles[0].noDraw = 1;
    MapPlanePointThroughMesh(&seen, cube.get(), nullptr, cx, cy, &missed, &search.state);
    EXPECT_EQ(missed, 1);
    EXPECT_EQ(search.state.hit, 0);
}

TEST(FaceLookupTest, GeometricTestsOnTheirEdges)
{
    const Vec3 p0{1, 0, 0}, p1{0, 1, 0}, p2{0, 0, 1};
    // Corners run counter-clockwise seen from outside: the directions between them are inside.
    EXPECT_TRUE(DirectionInTriangleCone(p0, p1, p2, Vec3{1, 1, 1}));
    EXPECT_TRUE(DirectionInTriangleCone(p0, p1, p2, Vec3{1, 1, 0}));  // on an edge
    EXPECT_TRUE(DirectionInTriangleCone(p0, p1, p2, p0));              // a corner
    EXPECT_FALSE(DirectionInTriangleCone(p0, p1, p2, Vec3{-1, 1, 1}));
    // Clockwise, the cone is the opposite one.
    EXPECT_FALSE(DirectionInTriangleCone(p0, p2, p1, Vec3{1, 1, 1}));
    EXPECT_TRUE(DirectionInTriangleCone(p0, p2, p1, Vec3{-1, -1, -1}));
    double t, u, v;
    // The triangle and the ray both lie in the plane z = 0, so the ray runs parallel to the
    // triangle's plane and no intersection is reported.
    EXPECT_FALSE(RayTriangleIntersect(Vec3{0, 0, 0}, Vec3{1, -1, 0}, p0, p1, Vec3{0.5, 0.5, 0}, &t, &u, &v));
    // The line through the origin along -(1, 1, 1) meets the plane x + y + z = 1 at (1/3, 1/3,
    // 1/3). That gives t = -1/3 and all three weights 1/3; a negative t is still reported as an
    // intersection.
    ASSERT_TRUE(RayTriangleIntersect(Vec3{0, 0, 0}, Vec3{-1, -1, -1}, p0, p1, p2, &t, &u, &v));
    EXPECT_NEAR(t, -1.0 / 3.0, 1e-12);  // behind the origin, still with its weights
    EXPECT_NEAR(u, 1.0 / 3.0, 1e-12);
    EXPECT_NEAR(v, 1.0 / 3.0, 1e-12);

    // The direction search needs a list with a triangle in it.
    Solid cube = BuildOutput(kOutputCube);
    Search search;
    uint8_t missed = 0;
    // A fresh state has an empty list, so the search misses even for a direction straight into a
    // face.
    SolidFindHitFaceOnly(Vec3{0, 0, 1}, cube.get(), &missed, &search.state);
    EXPECT_EQ(missed, 1);
    ListAll(cube.get(), &search);
    SolidFindHitFaceOnly(Vec3{0, 0, 1}, cube.get(), &missed, &search.state);
    EXPECT_EQ(missed, 0);
}

TEST(FaceLookupTest, TheTilingWrapsOnePeriodOntoItself)
{
    Solid cube = BuildOutput(kOutputCube);
    Search search;
    ListAll(cube.get(), &search);
    // The width of the band built from the full list serves as the tiling period.
    const float period = search.state.bandXMax - search.state.bandXMin;
    float x0, y0, x1, y1;
    TetraTileWrap(1.0f, cube.get(), 0.3f, 0.2f, &x0, &y0, &search.state);
    TetraTileWrap(1.0f, cube.get(), 0.3f + period, 0.2f, &x1, &y1, &search.state);
    EXPECT_NEAR(x0, x1, 1e-5);
    // The shift is along x only, so y is expected to come back bit for bit.
    EXPECT_EQ(y0, y1);
}

}  // namespace
