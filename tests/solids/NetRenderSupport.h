// The outputs drawn through a net, through tarvola-host: the source is an equirectangular
// picture whose colour is its own direction, so every output pixel tells which direction it
// shows; and where a pixel lies in the net the module builds.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>
#include <algorithm>

#include "SolidTestSupport.h"
#include "hostsim/HostDocument.h"
#include "hostsim/HostImageFile.h"
#include "projection/GeometryTests.h"
#include "projection/SphereCoords.h"

namespace fs = std::filesystem;

constexpr int32_t kNetRenderWidth = 480;
constexpr int32_t kNetRenderHeight = 240;
constexpr float kDefaultTabFactor = 33.0f * 0.005f;  // the tabs setting's default

inline std::string Quote(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

class NetRenderFixture : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder = fs::temp_directory_path() / ("tarvola-nets-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        HostDocument source;
        HostDocumentCreate(&source, kNetRenderWidth, kNetRenderHeight, 3, false, 32);
        for (int32_t y = 0; y < kNetRenderHeight; ++y) {
            for (int32_t x = 0; x < kNetRenderWidth; ++x) {
                const Vec3 d = SourceDirection((x + 0.5) / kNetRenderWidth, (y + 0.5) / kNetRenderHeight);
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
        std::string name = key;
        for (char& c : name)
            c = c == '/' ? '_' : c;
        const fs::path out = folder / (name + ".pfm");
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

    inline static fs::path folder;
};

// Where a pixel lies in the net: its net face, and how far (in pixels) it is from the net's
// open boundary and from its own face's edges (up to a few pixels; farther counts as far).
struct NetPlace {
    int32_t face = -1;
    double toBoundary = 1e9;
    double toFaceEdge = 1e9;
};

// Where every pixel of the output lies in the net, row by row. Each face is tested only on
// the pixels of its box, each open edge only on the pixels within a few of it.
inline std::vector<NetPlace> LocateAll(const SolidRecord* record)
{
    const double pixel = 1.0 / kNetRenderWidth;
    const double reach = 3.0;  // pixels: farther from an edge counts as far
    std::vector<NetPlace> places(size_t(kNetRenderWidth) * kNetRenderHeight);
    const auto pixelRange = [&](double low, double high, int32_t size, int32_t* from, int32_t* to) {
        *from = std::max(0, int32_t(std::floor(low / pixel - 0.5)));
        *to = std::min(size - 1, int32_t(std::ceil(high / pixel - 0.5)));
    };
    for (int32_t f = 0; f < record->netFaceCount; ++f) {
        const SolidFace& face = record->faces[f];
        const int32_t n = face.netCornerCount;
        double x0 = 1e9, x1 = -1e9, y0 = 1e9, y1 = -1e9;
        for (int32_t k = 0; k < n; ++k) {
            const NetPoint& a = record->netPoints[face.netCorners[k]];
            x0 = std::min(x0, double(a.x));
            x1 = std::max(x1, double(a.x));
            y0 = std::min(y0, double(a.y));
            y1 = std::max(y1, double(a.y));
        }
        int32_t px0, px1, py0, py1;
        pixelRange(x0 - reach * pixel, x1 + reach * pixel, kNetRenderWidth, &px0, &px1);
        pixelRange(y0 - reach * pixel, y1 + reach * pixel, kNetRenderHeight, &py0, &py1);
        for (int32_t y = py0; y <= py1; ++y) {
            for (int32_t x = px0; x <= px1; ++x) {
                const Complex p{(x + 0.5) * pixel, (y + 0.5) * pixel};
                NetPlace& place = places[size_t(y) * kNetRenderWidth + x];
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
        }
    }
    return places;
}
