// The polyhedral outputs through tarvola-host: the source is an equirectangular picture whose
// colour is its own direction, so every output pixel tells which direction it shows. Inside
// each net face the pixels show directions of that face's part of the sphere (the cone from the
// centre through the face), every face shows, and neighbouring pixels show neighbouring
// directions everywhere but across the net's cut edges.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "NetRenderSupport.h"
#include "projection/FaceLookup.h"
#include "projection/ProjectionCodes.h"
#include "solids/NetBuild.h"

namespace {

constexpr int32_t kWidth = kNetRenderWidth;
constexpr int32_t kHeight = kNetRenderHeight;

struct Output {
    const char* name;
    const char* key;  // the Toky value
    int32_t code;
};

const Output kOutputs[] = {
    {"Tetrahedron", "tetrahedron", kOutputTetrahedron},
    {"Cube", "cube", kOutputCube},
    {"Octahedron", "octahedron", kOutputOctahedron},
    {"Dodecahedron", "dodecahedron", kOutputDodecahedron},
    {"Icosahedron", "icosahedron", kOutputIcosahedron},
    {"Icomap", "icomap", kOutputIcomap},
    {"Square", "square", kOutputSquare},
    {"HorizontalCross", "horizontal cross", kOutputHorizontalCross},
    {"VerticalCross", "vertical cross", kOutputVerticalCross},
    {"Faces14", "14 faces", kOutput14Faces},
    {"Faces24a", "24 faces a", kOutput24FacesA},
    {"Faces24b", "24 faces b", kOutput24FacesB},
    {"Faces26", "26 faces", kOutput26Faces},
    {"Faces30", "30 faces", kOutput30Faces},
    {"SoccerBall", "soccer ball", kOutputSoccerBall},
    {"Faces32", "32 faces", kOutput32Faces},
    {"Faces38", "38 faces", kOutput38Faces},
    {"Faces60", "60 faces", kOutput60Faces},
    {"Faces62", "62 faces", kOutput62Faces},
    {"Balloon", "balloon", kOutputBalloon},
    {"Paperlock", "paperlock", kOutputPaperlock},
    {"Spikeball", "spikeball", kOutputSpikeball},
    {"Dodo", "dodo", kOutputDodo},
    {"GID", "GID", kOutputGID},
    {"Box", "box", kOutputBox},
};

class SolidRender : public NetRenderFixture, public testing::WithParamInterface<Output> {};

// Whether the ray from the centre along d passes through the polygon q (a face of the solid,
// planar, convex or not).
bool RayMeetsFace(const std::vector<Vec3>& q, Vec3 d)
{
    Vec3 n{0, 0, 0};
    Vec3 centre{0, 0, 0};
    for (size_t k = 0; k < q.size(); ++k) {
        n = Vec3Add(n, Vec3Cross(q[k], q[(k + 1) % q.size()]));
        centre = Vec3Add(centre, q[k]);
    }
    n = Vec3Normalized(n);
    if (Vec3Dot(n, centre) < 0.0)
        n = Vec3Scale(-1.0, n);
    const double along = Vec3Dot(n, d);
    if (along <= 0.0)
        return false;
    const Vec3 p = Vec3Scale(Vec3Dot(n, q[0]) / along, d);
    const Vec3 u = Vec3Normalized(Vec3Sub(q[1], q[0]));
    const Vec3 v = Vec3Cross(n, u);
    const auto flat = [&](Vec3 a) { return Complex{Vec3Dot(a, u), Vec3Dot(a, v)}; };
    const Complex at = flat(p);
    bool inside = false;
    for (size_t k = 0; k < q.size(); ++k) {
        const Complex a = flat(q[k]);
        const Complex b = flat(q[(k + 1) % q.size()]);
        if ((a.im > at.im) != (b.im > at.im) &&
            at.re < a.re + (b.re - a.re) * (at.im - a.im) / (b.im - a.im))
            inside = !inside;
    }
    return inside;
}

TEST_P(SolidRender, PixelsShowTheirFacesDirectionsContinuously)
{
    const Output& output = GetParam();
    HostDocument result;
    ASSERT_TRUE(Render(output.key, &result));
    ASSERT_EQ(result.width, kWidth);

    // The same net as the module builds it, in the same frame.
    SolidPtr record = MakeSolid(false);
    BuildNetCached(output.code, record.get(), float(kHeight) / kWidth, kDefaultTabFactor, 0, 0.0f,
                   kLayoutTabbed, 0, nullptr, 1);
    ASSERT_GT(record->netFaceCount, 0);
    // The paperlock's corners carry equirectangular coordinates: its pieces show the sphere as
    // an equirectangular map, longitude across and latitude down.
    const bool equirect = record->lookupMode != 1;
    const std::vector<NetPlace> places = LocateAll(record.get());
    std::vector<Vec3> directions(places.size());
    std::vector<uint8_t> shown(places.size(), 0);
    std::vector<int32_t> pixelsOfFace(size_t(record->netFaceCount), 0);
    int32_t inFace = 0;
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            const size_t i = size_t(y) * kWidth + x;
            shown[i] = PixelDirection(result, x, y, &directions[i]) ? 1 : 0;
            if (places[i].face < 0 || places[i].toFaceEdge < 2.0)
                continue;
            ++inFace;
            ++pixelsOfFace[size_t(places[i].face)];
            ASSERT_TRUE(shown[i]) << "pixel " << x << "," << y;
            if (equirect)
                continue;
            const SolidFace& net = record->faces[places[i].face];
            std::vector<Vec3> corners;
            for (int32_t k = 0; k < net.netCornerCount; ++k) {
                const NetPoint& p = record->netPoints[net.netCorners[k]];
                corners.push_back(Vec3{p.X, p.Y, p.Z});
            }
            EXPECT_TRUE(RayMeetsFace(corners, directions[i]))
                << "pixel " << x << "," << y << " of net face " << places[i].face;
        }
    }
    EXPECT_GT(inFace, kWidth * kHeight / 20);
    for (int32_t f = 0; f < record->netFaceCount; ++f)
        EXPECT_GT(pixelsOfFace[size_t(f)], 0) << "net face " << f << " shows nowhere";

    // Neighbours inside the net, away from its open boundary, show neighbouring directions.
    int32_t pairs = 0;
    for (int32_t y = 0; y + 1 < kHeight; ++y) {
        for (int32_t x = 0; x + 1 < kWidth; ++x) {
            const size_t i = size_t(y) * kWidth + x;
            for (const size_t j : {i + 1, i + kWidth}) {
                if (places[i].face < 0 || places[j].face < 0 || places[i].toBoundary < 2.0 ||
                    places[j].toBoundary < 2.0)
                    continue;
                ASSERT_TRUE(shown[i] && shown[j]) << "pixel " << x << "," << y;
                const double angle = std::acos(std::fmin(1.0, Vec3Dot(directions[i], directions[j])));
                EXPECT_LT(angle, 0.1) << "pixel " << x << "," << y;
                ++pairs;
                if (!equirect || std::fabs(directions[i].y) > 0.9)
                    continue;
                // Along a row the latitude stays, down a column the longitude.
                const double along = j == i + 1
                    ? std::fabs(directions[i].y - directions[j].y)
                    : std::fabs(std::remainder(std::atan2(directions[i].x, directions[i].z) -
                                                   std::atan2(directions[j].x, directions[j].z),
                                               2 * 3.141592653589793));
                EXPECT_LT(along, 1e-3) << "pixel " << x << "," << y;
            }
        }
    }
    EXPECT_GT(pairs, kWidth * kHeight / 10);
}

// The view grids look from the centre towards each face: the middle of cell n shows face n's
// centre direction, so the cells' directions stand to each other as the faces' centres do.
TEST_F(SolidRender, ViewGridsLookAtTheFaceCentres)
{
    struct Grid {
        const char* key;
        int32_t solidCode;
    };
    const Grid grids[] = {
        {"4 views", kOutputTetrahedron}, {"12 views", kOutputDodecahedron},
        {"24 views", kOutput24FacesB},   {"60 views", kOutput60Faces},
        {"72 views", kOutputDodo},
    };
    for (const Grid& grid : grids) {
        SCOPED_TRACE(grid.key);
        SolidPtr record = MakeSolid(false);
        BuildNetCached(grid.solidCode, record.get(), 0.5f, 0.0f, 0, 0.0f, kLayoutTabbed, 0, nullptr, 1);
        const int32_t faces = record->faceCount;
        ASSERT_GT(faces, 0);
        std::vector<Vec3> expected;
        for (int32_t f = 0; f < faces; ++f) {
            Vec3 centre{0, 0, 0};
            for (int32_t k = 0; k < record->faces[f].cornerCount; ++k) {
                Vec3 v;
                GetVertex(record->faces[f].corners[k], record.get(), &v);
                centre = Vec3Add(centre, v);
            }
            expected.push_back(Vec3Normalized(centre));
        }
        HostDocument result;
        ASSERT_TRUE(Render(grid.key, &result));
        // The sixty views take ten columns of six.
        const bool sixty = grid.solidCode == kOutput60Faces;
        const int32_t rows = sixty ? 6 : int32_t(std::floor(std::sqrt(float(faces))));
        const int32_t columns = sixty ? 10 : (faces + rows - 1) / rows;
        const double cell = std::fmin(double(kWidth) / columns, double(kHeight) / rows);
        const double left = (kWidth - cell * columns) / 2.0;
        const double top = (kHeight - cell * rows) / 2.0;
        std::vector<Vec3> centres;
        // The axis of each view is the direction at its cell's middle, read between the four
        // pixels about it; a pixel of the smallest cells spans some four degrees of the view,
        // whence the tolerance.
        for (int32_t n = 0; n < faces; ++n) {
            const double cx = left + cell * (n / rows + 0.5) - 0.5;
            const double cy = top + cell * (n % rows + 0.5) - 0.5;
            const int32_t x = int32_t(std::floor(cx));
            const int32_t y = int32_t(std::floor(cy));
            const double fx = cx - x;
            const double fy = cy - y;
            Vec3 sum{0.0, 0.0, 0.0};
            for (int32_t j = 0; j < 2; ++j) {
                for (int32_t i = 0; i < 2; ++i) {
                    Vec3 d{};
                    ASSERT_TRUE(PixelDirection(result, x + i, y + j, &d)) << "cell " << n;
                    sum = Vec3Add(sum, Vec3Scale((i ? fx : 1.0 - fx) * (j ? fy : 1.0 - fy), d));
                }
            }
            centres.push_back(Vec3Normalized(sum));
        }
        for (int32_t a = 0; a < faces; ++a) {
            for (int32_t b = a + 1; b < faces; ++b) {
                EXPECT_NEAR(Vec3Dot(centres[size_t(a)], centres[size_t(b)]),
                            Vec3Dot(expected[size_t(a)], expected[size_t(b)]), 0.02)
                    << "cells " << a << " and " << b;
            }
        }
    }
}

// Where the net of the record shows direction d, in pixels of an image 1/kWidth net units to a
// pixel; false when no face shows it.
bool NetPixelOfDirection(const SolidRecord* record, Vec3 d, double* x, double* y)
{
    for (int32_t t = 0; t < record->netTriangleCount; ++t) {
        const NetTriangle& triangle = record->netTriangles[t];
        if (triangle.marker)
            continue;
        Vec3 p[3];
        for (int32_t k = 0; k < 3; ++k) {
            const NetPoint& n = record->netPoints[triangle.corners[k]];
            p[k] = Vec3{n.X, n.Y, n.Z};
        }
        double along = 0.0;
        double w1 = 0.0;
        double w2 = 0.0;
        if (!DirectionInTriangleCone(p[0], p[1], p[2], d) ||
            !RayTriangleIntersect(Vec3{0, 0, 0}, d, p[0], p[1], p[2], &along, &w1, &w2))
            continue;
        const double w[3] = {1.0 - w1 - w2, w1, w2};
        *x = 0.0;
        *y = 0.0;
        for (int32_t k = 0; k < 3; ++k) {
            const NetPoint& n = record->netPoints[triangle.corners[k]];
            *x += w[k] * n.x * kWidth;
            *y += w[k] * n.y * kWidth;
        }
        return true;
    }
    return false;
}

// A net drawn by a solid output and read back by the input of the same net gives back the
// sphere it was drawn from, but where the net is cut (drawn without tabs, and read with the
// same setting, for the soccer input finds the net where the output draws it at that setting):
// the soccer ball through the soccer input, and the cube's crosses
// through the cross inputs, which take the image as a grid of four by three or three by four
// cells, so their nets are drawn at that shape. Every net shows the sphere the right way round,
// as the equirectangular output does, and so do the cube maps the cross inputs read: nothing
// comes back mirrored.
TEST_F(SolidRender, NetsReadBackAsTheirInputsGiveTheSphereBack)
{
    struct RoundTrip {
        const char* output;
        int32_t outputCode;
        const char* input;
        int32_t height;
    };
    const RoundTrip trips[] = {
        {"soccer ball", kOutputSoccerBall, "soccer", kHeight},
        {"horizontal cross", kOutputHorizontalCross, "horizontal cross", kWidth * 3 / 4},
        {"vertical cross", kOutputVerticalCross, "vertical cross", kWidth * 4 / 3},
    };
    for (const RoundTrip& trip : trips) {
        SCOPED_TRACE(trip.output);
        const fs::path source = folder / ("source-" + std::to_string(trip.height) + ".pfm");
        WriteDirectionSource(kWidth, trip.height, source);
        const std::string netName = std::string(trip.output) + ".pfm";
        HostDocument net;
        ASSERT_TRUE(RenderFile({"Toky=" + std::string(trip.output), "0038=0"}, source, netName, &net));
        HostDocument back;
        ASSERT_TRUE(RenderFile({"Tiky=" + std::string(trip.input), "Toky=equirectangular", "0038=0"},
                               folder / netName, std::string(trip.input) + "-back.pfm", &back));
        ASSERT_EQ(back.height, trip.height);

        // The net as the output drew it, to tell the pixels by the cuts from the others.
        SolidPtr record = MakeSolid(false);
        BuildNetCached(trip.outputCode, record.get(), float(trip.height) / kWidth, 0.0f, 0, 0.0f,
                       kLayoutTabbed, 0, nullptr, 1);
        const std::vector<NetPlace> places = LocateAll(record.get(), kWidth, trip.height);
        // The equirectangular map keeps its shape: a band of half the width, centred.
        const int32_t band = kWidth / 2;
        const int32_t top = (trip.height - band) / 2;
        int32_t compared = 0;
        // The rows at the poles sample a footprint that spans every longitude: they are left out.
        for (int32_t y = top + 1; y < top + band - 1; ++y) {
            for (int32_t x = 0; x < kWidth; ++x) {
                const Vec3 expected = SourceDirection((x + 0.5) / kWidth, (y - top + 0.5) / band);
                double nx = 0.0;
                double ny = 0.0;
                ASSERT_TRUE(NetPixelOfDirection(record.get(), expected, &nx, &ny));
                const int32_t px = int32_t(std::floor(nx));
                const int32_t py = int32_t(std::floor(ny));
                ASSERT_TRUE(px >= 0 && px < kWidth && py >= 0 && py < trip.height);
                const NetPlace& place = places[size_t(py) * kWidth + px];
                // The resampling kernel reaches three pixels of the net.
                if (place.face < 0 || place.toBoundary < 5.0)
                    continue;
                Vec3 d{};
                ASSERT_TRUE(PixelDirection(back, x, y, &d)) << "pixel " << x << "," << y;
                const double angle = std::acos(std::fmin(1.0, Vec3Dot(d, expected)));
                EXPECT_LT(angle, 0.02) << "pixel " << x << "," << y;
                ++compared;
            }
        }
        EXPECT_GT(compared, kWidth * band * 2 / 3);
    }
}

INSTANTIATE_TEST_SUITE_P(Outputs, SolidRender, testing::ValuesIn(kOutputs),
                         [](const testing::TestParamInfo<Output>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
