// The Platonic outputs through tarvola-host: the source is an equirectangular picture whose
// colour is its own direction, so every output pixel tells which direction it shows. Inside
// each net face the pixels show directions of that face's part of the sphere, and neighbouring
// pixels show neighbouring directions everywhere but across the net's cut edges.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "SolidTestSupport.h"
#include "hostsim/HostDocument.h"
#include "hostsim/HostImageFile.h"
#include "projection/GeometryTests.h"
#include "projection/ProjectionCodes.h"
#include "projection/SphereCoords.h"
#include "solids/NetBuild.h"
#include "solids/StaticSolidTables.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t kWidth = 480;
constexpr int32_t kHeight = 240;
constexpr float kDefaultTabFactor = 33.0f * 0.005f;  // the tabs setting's default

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
};

std::string Quote(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

class PlatonicRender : public testing::TestWithParam<Output> {
protected:
    static void SetUpTestSuite()
    {
        folder = fs::temp_directory_path() / ("tarvola-platonic-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        HostDocument source;
        HostDocumentCreate(&source, kWidth, kHeight, 3, false, 32);
        for (int32_t y = 0; y < kHeight; ++y) {
            for (int32_t x = 0; x < kWidth; ++x) {
                const Vec3 d = SourceDirection((x + 0.5) / kWidth, (y + 0.5) / kHeight);
                HostDocumentSetSample(&source, x, y, 0, (d.x + 1.0) / 2.0);
                HostDocumentSetSample(&source, x, y, 1, (d.y + 1.0) / 2.0);
                HostDocumentSetSample(&source, x, y, 2, (d.z + 1.0) / 2.0);
            }
        }
        std::string error;
        ASSERT_TRUE(HostImageWrite(source, (folder / "source.pfm").string(), "source.pfm", &error))
            << error;
    }

    static void TearDownTestSuite() { fs::remove_all(folder); }

    // The equirectangular source shows the direction E(1 - u, v) at (u, v), as the
    // equirectangular output draws it.
    static Vec3 SourceDirection(double u, double v)
    {
        Vec3 d;
        EquirectToDirection(1.0 - u, v, &d);
        return d;
    }

    static bool Render(const std::string& key, HostDocument* result)
    {
        const fs::path out = folder / (key + ".pfm");
        const std::string command = "TMPDIR=" + Quote(folder.string()) + " " +
                                    Quote(TARVOLA_HOST_PATH) + " --set " + Quote("Toky=" + key) +
                                    " " + Quote((folder / "source.pfm").string()) + " " +
                                    Quote(out.string()) + " 2>/dev/null";
        if (std::system(command.c_str()) != 0)
            return false;
        std::string error;
        return HostImageRead(out.string(), result, &error);
    }

    // The direction a pixel shows, or false for a pixel that shows none (backdrop or tab).
    static bool PixelDirection(const HostDocument& doc, int32_t x, int32_t y, Vec3* d)
    {
        const double r = HostDocumentGetSample(doc, x, y, 0) * 2.0 - 1.0;
        const double g = HostDocumentGetSample(doc, x, y, 1) * 2.0 - 1.0;
        const double b = HostDocumentGetSample(doc, x, y, 2) * 2.0 - 1.0;
        const double length = std::sqrt(r * r + g * g + b * b);
        if (std::fabs(length - 1.0) > 0.02)
            return false;
        *d = Vec3{r / length, g / length, b / length};
        return true;
    }

    static fs::path folder;
};

fs::path PlatonicRender::folder;

// Where pixel (x, y) lies in the net: its net face, and how far (in pixels) it is from the
// net's open boundary and from its own face's edges.
struct NetPlace {
    int32_t face = -1;
    double toBoundary = 1e9;
    double toFaceEdge = 1e9;
};

NetPlace Locate(const SolidRecord* record, int32_t x, int32_t y)
{
    const double pixel = 1.0 / kWidth;
    const Complex p{(x + 0.5) * pixel, (y + 0.5) * pixel};
    NetPlace place;
    for (int32_t f = 0; f < record->netFaceCount; ++f) {
        const SolidFace& face = record->faces[f];
        const int32_t n = face.netCornerCount;
        bool inside = true;
        double nearest = 1e9;
        for (int32_t k = 0; k < n; ++k) {
            const NetPoint& a = record->netPoints[face.netCorners[k]];
            const NetPoint& b = record->netPoints[face.netCorners[(k + 1) % n]];
            // Net faces turn left: inside lies left of every edge.
            const double side = (b.x - a.x) * (p.im - a.y) - (b.y - a.y) * (p.re - a.x);
            inside = inside && side > 0.0;
            double length = 0.0;
            const double d = std::sqrt(SegmentDistanceSquared2D(Complex{a.x, a.y}, Complex{b.x, b.y},
                                                                p, &length, kClampToSegment)) / pixel;
            nearest = std::fmin(nearest, d);
            if (face.netLinks[k] < 0)
                place.toBoundary = std::fmin(place.toBoundary, d);
        }
        if (inside) {
            place.face = f;
            place.toFaceEdge = nearest;
        }
    }
    return place;
}

TEST_P(PlatonicRender, PixelsShowTheirFacesDirectionsContinuously)
{
    const Output& output = GetParam();
    SolidKindInfo info;
    GetSolidKindInfo(output.code, &info);
    StaticSolidTables tables{};
    if (!FindStaticSolidTables(info.kind, &tables))
        GTEST_SKIP() << "no tables yet for kind " << info.kind;
    HostDocument result;
    ASSERT_TRUE(Render(output.key, &result));
    ASSERT_EQ(result.width, kWidth);

    // The same net as the module builds it, in the same frame.
    SolidPtr record = MakeSolid(false);
    BuildNetCached(output.code, record.get(), float(kHeight) / kWidth, kDefaultTabFactor, 0, 0.0f,
                   kLayoutTabbed, 0, nullptr, 1);
    std::vector<NetPlace> places(size_t(kWidth) * kHeight);
    std::vector<Vec3> directions(places.size());
    std::vector<uint8_t> shown(places.size(), 0);
    int32_t inFace = 0;
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            const size_t i = size_t(y) * kWidth + x;
            places[i] = Locate(record.get(), x, y);
            shown[i] = PixelDirection(result, x, y, &directions[i]) ? 1 : 0;
            if (places[i].face < 0 || places[i].toFaceEdge < 2.0)
                continue;
            ++inFace;
            ASSERT_TRUE(shown[i]) << "pixel " << x << "," << y;
            // The pixel's direction lies in its face's part of the sphere: of all the faces'
            // centre directions, its own is the nearest.
            int32_t nearest = -1;
            double best = -2.0;
            for (int32_t f = 0; f < record->netFaceCount; ++f) {
                Vec3 centre{0, 0, 0};
                const SolidFace& net = record->faces[f];
                for (int32_t k = 0; k < net.netCornerCount; ++k) {
                    const NetPoint& p = record->netPoints[net.netCorners[k]];
                    centre = Vec3Add(centre, Vec3{p.X, p.Y, p.Z});
                }
                const double dot = Vec3Dot(Vec3Normalized(centre), directions[i]);
                if (dot > best) {
                    best = dot;
                    nearest = f;
                }
            }
            EXPECT_EQ(nearest, places[i].face) << "pixel " << x << "," << y;
        }
    }
    EXPECT_GT(inFace, kWidth * kHeight / 20);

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
            }
        }
    }
    EXPECT_GT(pairs, kWidth * kHeight / 10);
}

// The view grids look from the centre towards each face: the middle of cell n shows face n's
// centre, and the cells together show the faces' centres of a regular solid.
TEST_F(PlatonicRender, ViewGridsLookAtTheFaceCentres)
{
    struct Grid {
        const char* key;
        int32_t solidCode;
        int32_t faces;
        std::vector<double> dots;  // the dot products between two faces' centre directions
    };
    const Grid grids[] = {
        {"4 views", kOutputTetrahedron, 4, {-1.0 / 3.0}},
        {"12 views", kOutputDodecahedron, 12, {1.0 / std::sqrt(5.0), -1.0 / std::sqrt(5.0), -1.0}},
    };
    for (const Grid& grid : grids) {
        SCOPED_TRACE(grid.key);
        SolidKindInfo info;
        GetSolidKindInfo(grid.solidCode, &info);
        StaticSolidTables tables{};
        if (!FindStaticSolidTables(info.kind, &tables))
            continue;
        HostDocument result;
        ASSERT_TRUE(Render(grid.key, &result));
        const int32_t rows = int32_t(std::floor(std::sqrt(float(grid.faces))));
        const int32_t columns = (grid.faces + rows - 1) / rows;
        const double cell = std::fmin(double(kWidth) / columns, double(kHeight) / rows);
        const double left = (kWidth - cell * columns) / 2.0;
        const double top = (kHeight - cell * rows) / 2.0;
        std::vector<Vec3> centres;
        // A rectilinear view is symmetric about its axis: the mean of its directions over a
        // square about the cell's middle is the axis.
        for (int32_t n = 0; n < grid.faces; ++n) {
            const double x0 = left + cell * (n / rows);
            const double y0 = top + cell * (n % rows);
            Vec3 sum{0.0, 0.0, 0.0};
            for (int32_t y = int32_t(y0 + 0.25 * cell); y < int32_t(y0 + 0.75 * cell); ++y) {
                for (int32_t x = int32_t(x0 + 0.25 * cell); x < int32_t(x0 + 0.75 * cell); ++x) {
                    Vec3 d{};
                    ASSERT_TRUE(PixelDirection(result, x, y, &d)) << "cell " << n;
                    sum = Vec3Add(sum, d);
                }
            }
            centres.push_back(Vec3Normalized(sum));
        }
        for (size_t a = 0; a < centres.size(); ++a) {
            for (size_t b = a + 1; b < centres.size(); ++b) {
                const double dot = Vec3Dot(centres[a], centres[b]);
                double off = 1.0;
                for (double expected : grid.dots)
                    off = std::fmin(off, std::fabs(dot - expected));
                EXPECT_LT(off, 0.01) << "cells " << a << " and " << b;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Outputs, PlatonicRender, testing::ValuesIn(kOutputs),
                         [](const testing::TestParamInfo<Output>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
