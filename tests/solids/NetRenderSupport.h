// The outputs drawn through a net, through tarvola-host: the source is an equirectangular
// picture whose colour is its own direction, so every output pixel tells which direction it
// shows; and where a pixel lies in the net the module builds.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ShellQuote.h"
#include "SolidTestSupport.h"
#include "hostsim/HostDocument.h"
#include "hostsim/HostImageFile.h"
#include "projection/GeometryTests.h"
#include "projection/SphereCoords.h"

namespace fs = std::filesystem;

constexpr int32_t kNetRenderWidth = 480;
constexpr int32_t kNetRenderHeight = 240;
constexpr float kDefaultTabFactor = 33.0f * 0.005f;  // the tabs setting's default

class NetRenderFixture : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder = fs::temp_directory_path() / ("tarvola-nets-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        WriteDirectionSource(kNetRenderWidth, kNetRenderHeight, folder / "source.pfm");
    }

    static void TearDownTestSuite() { fs::remove_all(folder); }

    // An equirectangular picture whose colour at each pixel is the direction it shows.
    static void WriteDirectionSource(int32_t width, int32_t height, const fs::path& path)
    {
        HostDocument source;
        HostDocumentCreate(&source, width, height, 3, false, 32);
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                const Vec3 d = SourceDirection((x + 0.5) / width, (y + 0.5) / height);
                HostDocumentSetSample(&source, x, y, 0, (d.x + 1.0) / 2.0);
                HostDocumentSetSample(&source, x, y, 1, (d.y + 1.0) / 2.0);
                HostDocumentSetSample(&source, x, y, 2, (d.z + 1.0) / 2.0);
            }
        }
        std::string error;
        ASSERT_TRUE(HostImageWrite(source, path.string(), path.filename().string(), &error)) << error;
    }

    // The equirectangular source shows the direction E(1 - u, v) at (u, v), as the
    // equirectangular output draws it.
    static Vec3 SourceDirection(double u, double v)
    {
        Vec3 d;
        EquirectToDirection(1.0 - u, v, &d);
        return d;
    }

    // The output of this name drawn from the direction source.
    static bool Render(const std::string& key, HostDocument* result)
    {
        std::string name = key;
        for (char& c : name)
            c = c == '/' ? '_' : c;
        return RenderFile({"Toky=" + key}, folder / "source.pfm", name + ".pfm", result);
    }

    // Plays the module with these settings over a file of the folder into another.
    static bool RenderFile(const std::vector<std::string>& settings, const fs::path& in,
                           const std::string& outName, HostDocument* result)
    {
        const fs::path out = folder / outName;
        std::string command = "TMPDIR=" + ShellQuote(folder.string()) + " " + ShellQuote(TARVOLA_HOST_PATH);
        for (const std::string& setting : settings)
            command += " --set " + ShellQuote(setting);
        command += " " + ShellQuote(in.string()) + " " + ShellQuote(out.string()) + " 2>/dev/null";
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

// Where every pixel of a width x height image of the net (1/width net units to a pixel) lies,
// row by row. Each face is tested only on the pixels of its box grown by three pixels, the
// reach of the distances that count; a face need not be convex.
inline std::vector<NetPlace> LocateAll(const SolidRecord* record, int32_t width = kNetRenderWidth,
                                       int32_t height = kNetRenderHeight)
{
    const double pixel = 1.0 / width;
    const double reach = 3.0;
    std::vector<NetPlace> places(size_t(width) * height);
    for (int32_t f = 0; f < record->netFaceCount; ++f) {
        const SolidFace& face = record->faces[f];
        const int32_t n = face.netCornerCount;
        std::array<double, 4> box{1e9, -1e9, 1e9, -1e9};
        for (int32_t k = 0; k < n; ++k) {
            const NetPoint& a = record->netPoints[face.netCorners[k]];
            box = {std::fmin(box[0], a.x * width - reach), std::fmax(box[1], a.x * width + reach),
                   std::fmin(box[2], a.y * width - reach), std::fmax(box[3], a.y * width + reach)};
        }
        // The pixels whose centres lie in the box.
        const int32_t x0 = std::max(0, int32_t(std::ceil(box[0] - 0.5)));
        const int32_t x1 = std::min(width - 1, int32_t(std::floor(box[1] - 0.5)));
        const int32_t y0 = std::max(0, int32_t(std::ceil(box[2] - 0.5)));
        const int32_t y1 = std::min(height - 1, int32_t(std::floor(box[3] - 0.5)));
        for (int32_t y = y0; y <= y1; ++y) {
            for (int32_t x = x0; x <= x1; ++x) {
                const Complex p{(x + 0.5) * pixel, (y + 0.5) * pixel};
                NetPlace& place = places[size_t(y) * width + x];
                bool inside = false;
                double nearest = 1e9;
                for (int32_t k = 0; k < n; ++k) {
                    const NetPoint& a = record->netPoints[face.netCorners[k]];
                    const NetPoint& b = record->netPoints[face.netCorners[(k + 1) % n]];
                    if ((a.y > p.im) != (b.y > p.im) &&
                        p.re < a.x + (b.x - a.x) * (p.im - a.y) / (b.y - a.y))
                        inside = !inside;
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
