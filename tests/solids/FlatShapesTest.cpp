// The flat shapes as the net build and the net-point mapper draw them: for every flat-shape output,
// the directions on both sides of every seam between two net triangles agree, the net's image
// covers its part of the sphere once (its spherical area, turned by each face's orientation in
// the net, comes to the part's area and no face folds back), no point maps to NaN, and the net
// spans the bounds of its table.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <utility>

#include "SolidTestSupport.h"
#include "host/WorkState.h"
#include "projection/FaceLookupState.h"
#include "projection/NetPointMapper.h"
#include "projection/PetalMaps.h"
#include "projection/PetalParams.h"
#include "projection/FaceLookup.h"
#include "projection/Complex.h"
#include "projection/ProjectionCodes.h"
#include "base/TiledImage.h"
#include "solids/NetBuild.h"

namespace {

constexpr double kPi = 3.141592653589793;

struct FlatCase {
    const char* name;
    int32_t code;
    int32_t faces;
    int32_t points;
    double bounds[4];  // the table's: minimum x, maximum x, minimum y, maximum y
    double cover;      // the part of the sphere the net shows
    double seam;       // how far the two sides of a seam may part, in radians
    double coverSlack;
};

// The grids' chords fall short of the disc's rim where two hemispheres meet along a polygon's
// edge; the Reuleaux cells show their faces only inside their arcs, so the sampled cover misses
// a rim as wide as the samples.
constexpr double kSeam = 2e-4;
constexpr double kChordSeam = 1e-3;
constexpr double kCover = 5e-3;
constexpr double kCellCover = 0.6;

const FlatCase kFlat[] = {
    {"FiveStar", kOutput5Star, 20, 16, {-1.5388, 1.5388, -1.309, 1.618}, 1, kSeam, kCover},
    {"Pentagon", kOutputPentagon, 10, 15, {-1.5388, 1.5388, -1.309, 1.618}, 1, kSeam, kCover},
    {"ThreeStar", kOutput3Star, 12, 10, {-3.5333, 0, -1.53, 1.53}, 1, kChordSeam, kCover},
    {"Triangle", kOutputTriangle, 6, 7, {-3.0599, 0, -2.65, 0}, 1, kSeam, kCover},
    {"Rhombus1", kOutputRhombus1, 4, 11, {-1.53, 1.53, -5.2999, 0}, 1, 2.5e-3, kCover},
    {"Rhombus2", kOutputRhombus2, 12, 11, {-5.2999, 0, -1.53, 1.53}, 1, kChordSeam, kCover},
    {"SixStar", kOutput6Star, 24, 19, {-1.7321, 1.7321, -1.5, 1.5}, 1, kSeam, kCover},
    {"Hexagon", kOutputHexagon, 12, 13, {-1, 1, -0.866, 0.866}, 1, kSeam, kCover},
    {"LeeTetrahedric", kOutputLeeTetrahedric, 24, 19, {-1.7321, 1.7321, -2, 1}, 1, kSeam,
     kCover},
    {"RectangularTet", kOutputRectangularTet, 24, 23, {-1.7321, 1.7321, -2, 1}, 1, kSeam,
     kCover},
    {"Pentalene", kOutputPentalene, 20, 19, {-2.618, 1, -0.9511, 0.9511}, 1, kSeam, kCover},
    {"Naphthalene", kOutputNaphthalene, 24, 23, {-2.5981, 0.866, -1, 1}, 1, kSeam, kCover},
    {"Phenathene", kOutputPhenathene, 36, 31, {-1.7321, 1.7321, -2.5, 1}, 1, kSeam, kCover},
    {"Shuriken", kOutputShuriken, 48, 37, {-4, 4, -4, 4}, 1, kSeam, kCover},
    {"Cross", kOutputCross, 24, 30, {-3, 3, -2, 3}, 0.5, kSeam, kCover},
    {"Reuleaux1", kOutputReuleaux1, 6, 7, {-0.866, 0.866, -1, 0.5}, 1, kSeam, kCellCover},
    {"Reuleaux2", kOutputReuleaux2, 12, 19, {-2, 1, -1.7321, 1.7321}, 1, kSeam, kCellCover},
    {"Reuleaux4", kOutputReuleaux4, 24, 19, {-1.7321, 1.7321, -2, 1}, 1, kSeam, kCellCover},
    {"Reuleaux8", kOutputReuleaux8, 48, 56, {-2.0125, 3.4503, -0.9659, 2.0125}, 1, kSeam,
     kCellCover},
    {"Octreleaux", kOutputOctreleaux, 48, 56, {-2.1175, 3.8441, -0.9659, 2.1175}, 1, kSeam,
     kCellCover},
    {"Zigzag", kOutputZigzag, 48, 55, {-5.6569, 4.2426, -2.8284, 2.8284}, 1, kSeam, kCover},
    {"Monozag", kOutputMonozag, 24, 53, {-5.6569, 4.2426, -2.8284, 2.8284}, 0.5, kSeam, kCover},
    {"AdamsDiamonds", kOutputAdamsDiamonds, 16, 18, {-1.4142, 4.2426, -1.4142, 1.4142}, 1, kSeam,
     kCover},
    {"Pointy", kOutputPointy, 8, 15, {-0.866, 0.866, -1, 1.5}, 1, kSeam, kCover},
    {"ShurikenStar", kOutputShurikenStar, 48, 37, {-4, 4, -4, 4}, 1, kSeam, kCover},
    {"Waffle", kOutputWaffle, 96, 144, {-5, 5, -4, 12}, 1, kSeam, kCover},
    {"Trident", kOutputTrident, 96, 144, {-5, 5, -4, 12}, 1, kSeam, kCover},
    {"Astercurve5", kOutputAstercurve5, 24, 19, {-1.7321, 1.7321, -1.5, 1.5}, 1, kSeam, kCover},
    {"Trizag", kOutputTrizag, 48, 55, {-5.6569, 4.2426, -2.8284, 2.8284}, 1, kSeam, kCover},
    {"PhenylCross", kOutputPhenylCross, 36, 31, {-1.7321, 1.7321, -2.5, 1}, 1, kSeam, kCover},
    {"Anthracene", kOutputAnthracene, 36, 41, {-1.7321, 3.4641, -2.5, 1}, 1, kSeam, kCover},
    {"TetraTile", kOutputTetraTile, 8, 9, {0, 1, 0, 1}, 2, kSeam, kCover},
    {"Shark3", kOutputShark3, 20, 22, {-4.5, 1, -0.5774, 2.0207}, 1, kSeam, kCover},
    {"Sunburst", kOutputSunburst, 20, 22, {-1.7321, 2.5981, -2.5, 2.5}, 1, kSeam, kCover},
    {"Starburst", kOutputStarburst, 20, 22, {-1.7321, 2.5981, -2.5, 2.5}, 1, kSeam, kCover},
    {"Shard", kOutputShard, 8, 10, {-3, 0.5, -1.4434, 1.1547}, 1, kSeam, kCover},
    {"ConformalDodecahedron", kOutputConformalDodecahedron, 120, 99,
     {-2.118, 6.0451, -1.8017, 2.227}, 1, kSeam, kCover},
};

struct Sampler {
    const SolidRecord* solid;
    WorkState* work;
    FaceLookupState state;

    // The direction of the point with weights w in triangle t; false for a miss.
    bool Direction(int32_t t, const double w[3], Vec3* d)
    {
        const NetTriangle& tri = solid->netTriangles[t];
        float x = 0.0f;
        float y = 0.0f;
        for (int32_t k = 0; k < 3; ++k) {
            x += float(w[k]) * solid->netPoints[tri.corners[k]].x;
            y += float(w[k]) * solid->netPoints[tri.corners[k]].y;
        }
        Vec3f out{0.0f, 0.0f, 1.0f};
        uint8_t missed = 0;
        MapNetPointToDirection(solid, NetTrianglePoint{t, float(w[0]), float(w[1]), float(w[2]), x, y},
                               work ? &work->imageSlots[1] : nullptr, &out, &missed, &state);
        *d = Vec3{out.x, out.y, out.z};
        return missed == 0;
    }
};

double SphericalArea(Vec3 a, Vec3 b, Vec3 c)
{
    double num = Vec3Dot(a, Vec3Cross(b, c));
    double den = 1.0 + Vec3Dot(a, b) + Vec3Dot(b, c) + Vec3Dot(c, a);
    return 2.0 * std::atan2(num, den);
}

// The angle between two directions from their chord, which unlike the arccosine of their dot
// product stays exact for directions a hair apart (and for single-precision unit vectors).
double Angle(Vec3 a, Vec3 b)
{
    Vec3NormalizeSafe(&a);
    Vec3NormalizeSafe(&b);
    return 2.0 * std::asin(std::fmin(1.0, 0.5 * Vec3Length(Vec3Sub(a, b))));
}

bool Finite(Vec3 d)
{
    return std::isfinite(d.x) && std::isfinite(d.y) && std::isfinite(d.z);
}

class FlatShape : public testing::TestWithParam<FlatCase> {
protected:
    void SetUp() override
    {
        record = MakeSolid(false);
        SolidKindInfo info;
        GetSolidKindInfo(GetParam().code, &info);
        BuildNetCached(GetParam().code, record.get(), 1.0f, 0.0f, 0, 0.0f, info.layout, 0,
                       nullptr, 1);
        ASSERT_EQ(record->errorCode, kSolidErrorNone);
        work.reset(new WorkState);
        std::memset(work.get(), 0, sizeof(WorkState));
        TiledImage* grid = &work->imageSlots[1];
        TiledImageBind(grid, nullptr);
        ASSERT_TRUE(TiledImageCreate(grid, 50, 50, kPixelRgbaFloat, kAddressClamp));
        sampler.solid = record.get();
        sampler.work = work.get();
        std::memset(&sampler.state, 0, sizeof sampler.state);
    }

    void TearDown() override
    {
        if (work)
            TiledImageRelease(&work->imageSlots[1]);
    }

    double Orientation(int32_t t) const
    {
        const NetTriangle& tri = record->netTriangles[t];
        const NetPoint& a = record->netPoints[tri.corners[0]];
        const NetPoint& b = record->netPoints[tri.corners[1]];
        const NetPoint& c = record->netPoints[tri.corners[2]];
        return double(b.x - a.x) * (c.y - a.y) - double(b.y - a.y) * (c.x - a.x);
    }

    SolidPtr record;
    std::unique_ptr<WorkState> work;
    Sampler sampler;
};

TEST_P(FlatShape, TableCountsAndBounds)
{
    const FlatCase& c = GetParam();
    EXPECT_EQ(record->faceCount, c.faces);
    EXPECT_EQ(record->netPointCount, c.points);
    EXPECT_EQ(record->flatShape, c.code == kOutputTetraTile ? 0 : 1);
    double b[4] = {1e9, -1e9, 1e9, -1e9};
    for (int32_t i = 0; i < record->netPointCount; ++i) {
        double x = 0.0;
        double y = 0.0;
        ASSERT_TRUE(GetNetTablePoint(i, record.get(), &x, &y));
        b[0] = std::fmin(b[0], x);
        b[1] = std::fmax(b[1], x);
        b[2] = std::fmin(b[2], y);
        b[3] = std::fmax(b[3], y);
    }
    for (int32_t k = 0; k < 4; ++k)
        EXPECT_NEAR(b[k], c.bounds[k], 1e-4) << k;
}

TEST_P(FlatShape, SeamsAgree)
{
    // Triangles that share two net points share that edge.
    std::map<std::pair<int32_t, int32_t>, std::vector<int32_t>> edges;
    for (int32_t t = 0; t < record->netTriangleCount; ++t) {
        const NetTriangle& tri = record->netTriangles[t];
        if (tri.marker)
            continue;
        for (int32_t k = 0; k < 3; ++k) {
            int32_t a = tri.corners[k];
            int32_t b = tri.corners[(k + 1) % 3];
            edges[{std::min(a, b), std::max(a, b)}].push_back(t);
        }
    }
    double worst = 0.0;
    int32_t seams = 0;
    for (const auto& [edge, triangles] : edges) {
        if (triangles.size() < 2)
            continue;
        ++seams;
        for (int32_t s = 1; s < 16; ++s) {
            double t = s / 16.0;
            Vec3 first{};
            bool haveFirst = false;
            for (int32_t tri : triangles) {
                double w[3] = {0, 0, 0};
                const int32_t* corners = record->netTriangles[tri].corners;
                for (int32_t k = 0; k < 3; ++k) {
                    if (corners[k] == edge.first)
                        w[k] = 1.0 - t;
                    if (corners[k] == edge.second)
                        w[k] = t;
                }
                Vec3 d{};
                if (!sampler.Direction(tri, w, &d))
                    continue;
                ASSERT_TRUE(Finite(d));
                if (!haveFirst) {
                    first = d;
                    haveFirst = true;
                    continue;
                }
                worst = std::fmax(worst, Angle(first, d));
            }
        }
    }
    EXPECT_GT(seams, 0);
    EXPECT_LT(worst, GetParam().seam);
}

TEST_P(FlatShape, CoversItsPartOnce)
{
    const int32_t n = 40;
    double total = 0.0;
    double absolute = 0.0;
    int32_t folded = 0;
    for (int32_t t = 0; t < record->netTriangleCount; ++t) {
        if (record->netTriangles[t].marker)
            continue;
        double orient = Orientation(t) > 0 ? 1.0 : -1.0;
        for (int32_t i = 0; i < n; ++i)
            for (int32_t j = 0; i + j < n; ++j)
                for (int32_t half = 0; half < (i + j < n - 1 ? 2 : 1); ++half) {
                    const int32_t p[3][2] = {{i + half, j + half}, {i + 1, j}, {i, j + 1}};
                    Vec3 d[3];
                    bool shown = true;
                    for (int32_t k = 0; k < 3 && shown; ++k) {
                        // a hair inside, where no cut can send the point either way
                        double a = (p[k][0] + 1e-6) / (n + 3e-6);
                        double b = (p[k][1] + 1e-6) / (n + 3e-6);
                        double w[3] = {1.0 - a - b, a, b};
                        shown = sampler.Direction(t, w, &d[k]);
                        if (shown) {
                            ASSERT_TRUE(Finite(d[k]));
                        }
                    }
                    if (!shown)
                        continue;
                    double area = SphericalArea(d[0], d[1], d[2]) * (half ? -1.0 : 1.0);
                    total += area * orient;
                    absolute += std::fabs(area);
                    if (area * orient < -1e-9)
                        ++folded;
                }
    }
    // The output draws the net with y down and is seen from inside the sphere: a face running
    // counter-clockwise in the net must run counter-clockwise seen from outside, or the picture
    // comes out mirrored.
    const double part = 4.0 * kPi * GetParam().cover;
    EXPECT_NEAR(total, part, GetParam().coverSlack);
    EXPECT_NEAR(absolute, std::fabs(total), 5e-3);
    EXPECT_EQ(folded, 0);
}

std::string CaseName(const testing::TestParamInfo<FlatCase>& info)
{
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Shapes, FlatShape, testing::ValuesIn(kFlat), CaseName);

// A petal output's base net as the petals read it, with the lookup state and warp grid they use.
class PetalNet {
public:
    explicit PetalNet(int32_t code) : record(MakeSolid(false)), work(new WorkState)
    {
        std::memset(work.get(), 0, sizeof(WorkState));
        record->owner = work.get();
        grid = &work->imageSlots[1];
        TiledImageBind(grid, nullptr);
        gridMade = TiledImageCreate(grid, 50, 50, kPixelRgbaFloat, kAddressClamp);
        GetSolidKindInfo(code, &info);
        BuildNetCached(code, record.get(), 1.0f, 0.0f, 0, 0.0f, info.layout, 0, nullptr, 1);
        std::memset(&state, 0, sizeof state);
        BuildBandFaceList(record.get(), BandWindow{0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0}, -1,
                          &state);
        GetPetalParams(code, &params);
    }
    ~PetalNet() { TiledImageRelease(grid); }

    // The direction of a plane point of the flower; false on a miss.
    bool Petal(Complex p, Vec3* d)
    {
        uint8_t miss = 0;
        *d = Vec3{0.0, 0.0, 1.0};
        MapPetalPoint(p, &miss, d, grid, params, record.get(), &state);
        return miss == 0;
    }

    SolidPtr record;
    std::unique_ptr<WorkState> work;
    TiledImage* grid = nullptr;
    bool gridMade = false;
    SolidKindInfo info;
    FaceLookupState state;
    PetalParams params;
};

// The petals drawn through a net: where two petals meet, their lunes join on the sphere, so the
// directions just either side of the boundary between them agree wherever both find the net.
class NetPetals : public testing::TestWithParam<int32_t> {};

TEST_P(NetPetals, NeighbouringPetalsJoin)
{
    PetalNet net(GetParam());
    ASSERT_TRUE(net.gridMade);
    // The rinds leave out the triangles whose corners meet at their poles, and say so.
    if (!IsProceduralKind(net.info.kind))
        ASSERT_EQ(net.record->errorCode, kSolidErrorNone);
    else
        ASSERT_TRUE(net.record->errorCode == kSolidErrorNone ||
                    net.record->errorCode == kSolidErrorRepeatedCorner);
    const PetalParams& params = net.params;
    const int32_t n = params.petalCount;
    const double eps = 1e-5;
    double worst = 0.0;
    int32_t compared = 0;
    for (int32_t j = 0; j < n; ++j) {
        // The boundary rays lie where the petal's sector index turns over.
        const double phi = kPi / 2.0 + 2.0 * kPi * (j - 0.5) / n;
        const Complex ray =
            ComplexMul(ComplexMake(std::sin(phi), std::cos(phi)), ComplexMake(params.rotation.re, -params.rotation.im));
        for (int32_t r = 1; r <= 200; ++r) {
            const double radius = 0.8 * r / 200.0;
            Vec3 a{}, b{};
            if (!net.Petal(ComplexMul(ComplexScale(radius, ray), ComplexFromAngle(eps)), &a) ||
                !net.Petal(ComplexMul(ComplexScale(radius, ray), ComplexFromAngle(-eps)), &b))
                continue;
            ASSERT_TRUE(Finite(a) && Finite(b));
            ++compared;
            worst = std::fmax(worst, Angle(a, b));
        }
    }
    EXPECT_GT(compared, 10 * n);
    EXPECT_LT(worst, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Petals, NetPetals,
                         testing::Values(kOutputShurikenStar, kOutputTrident, kOutputAstercurve5,
                                         kOutputAstercurve7, kOutputAstercurve8,
                                         kOutputPhenylCross, kOutputTrizag, kOutputShark3,
                                         kOutputShark4, kOutputSunburst, kOutputShard,
                                         kOutputStarburst, kOutputIsleOfMan, kOutputQuatretat,
                                         kOutputRindPetals));

// The petals open every lune about the centre of their net. The rinds and the quatretat are
// taken onto themselves by a half turn about their z axis, which the petals make the axis of
// their lunes: where it comes out must be the net's centre, not the middle of the net's bounds,
// and the flower's very centre must find the net (for the quatretat it lies on the edge along
// which two islands are glued, in a sliver of a face whose single-precision weights blur the
// direction by about a millionth).
TEST(PetalNets, TheRindsAndTheQuatretatHaveThePoleAtTheirCentre)
{
    const struct {
        int32_t code;
        double tolerance;
    } cases[] = {{kOutputIsleOfMan, 1e-8}, {kOutputRindPetals, 1e-8}, {kOutputQuatretat, 2e-6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        PetalNet net(c.code);
        ASSERT_TRUE(net.gridMade);
        Vec3f f{0.0f, 0.0f, 0.0f};
        uint8_t miss = 1;
        MapPlanePointThroughMesh(&f, net.record.get(), net.grid, 0.0f, 0.0f, &miss, &net.state);
        ASSERT_EQ(miss, 0);
        EXPECT_LT(Angle(Vec3FromVec3f(f), Vec3{0.0, 0.0, 1.0}), c.tolerance);
        Vec3 d{};
        EXPECT_TRUE(net.Petal(ComplexMake(0.0, 0.0), &d));
        EXPECT_TRUE(Finite(d));
    }
}

}  // namespace
