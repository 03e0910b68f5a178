// Any named output drawn through tarvola-host from equirectangular float sources whose colours
// tell the direction each pixel shows, and read back pixel by pixel: which direction a pixel
// shows, whether it shows one direction or a blend of many, the sense in which the figure turns
// the sphere, and how much of the sphere the figure shows.
//
// The main source holds each pixel's longitude and latitude as shares of the turn and of the
// half turn in red and green, and 1 in blue; a second holds the direction's x, y and z, which a
// pixel that blends many directions (a seam, a squeezed corner, a tiny tile) shows shortened.
// Backdrop and tabs are black, so blue is the share of a pixel that the figure covers. An output
// that lights its figure (the shaded globes, the folded flaps) adds and scales colour: a black
// and a white source, drawn the same way, give the light to take out.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ShellQuote.h"
#include "hostsim/HostDocument.h"
#include "hostsim/HostImageFile.h"
#include "projection/ProjectionNames.h"
#include "projection/SphereCoords.h"
#include "projection/Vec3.h"

namespace sweep {

namespace fs = std::filesystem;

// The sources' size, and so the outputs', unless a folder is made for another.
constexpr int32_t kWidth = 360;
constexpr int32_t kHeight = 180;

// Sampling overshoots a little where the longitude wraps from 1 to 0; past this, a value is
// not a reading of the source.
constexpr double kReadSlack = 0.06;
// A shading that does not scale colours as light does (a fade through square roots) makes the
// reading approximate: a caller allows more for it.
constexpr double kLooseReadSlack = 0.2;

struct Pixel {
    double cover = 0.0;  // the share of the pixel the figure covers (times its light when lit)
    double u = 0.0;      // longitude share (0 to 1 across the source) the pixel shows
    double v = 0.0;      // latitude share (0 at the north pole) the pixel shows
    Vec3 d{0.0, 0.0, 0.0};
    bool readable = false;  // covered, and its values are a reading of the source
    bool single = false;    // showing one direction rather than a blend of several
};

struct Image {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<Pixel> pixels;
    int32_t notANumber = 0;  // samples that are not finite numbers, in any of the drawings
    int32_t unreadable = 0;  // covered pixels whose values no direction of the source gives
    bool lit = false;        // the output adds light of its own to the source's colours

    const Pixel& At(int32_t x, int32_t y) const { return pixels[size_t(y) * width + x]; }
};

// The direction the equirectangular output shows at (u, v), which is the direction the source
// pixel at (u, v) shows.
inline Vec3 SourceDirection(double u, double v)
{
    Vec3 d;
    EquirectToDirection(1.0 - u, v, &d);
    return d;
}

// A folder of its own with the four sources, of the sweep's size or another; removed again
// with the object.
class Folder {
public:
    explicit Folder(int32_t width = kWidth, int32_t height = kHeight) : width_(width), height_(height)
    {
        static int32_t made = 0;
        path_ = fs::temp_directory_path() /
                ("tarvola-sweep-" + std::to_string(::getpid()) + "-" + std::to_string(made++));
        fs::create_directories(path_);
        Write("lonlat.pfm", [](double u, double v, double* c) { c[0] = u, c[1] = v, c[2] = 1.0; });
        Write("xyz.pfm", [](double u, double v, double* c) {
            const Vec3 d = SourceDirection(u, v);
            c[0] = (d.x + 1.0) / 2.0, c[1] = (d.y + 1.0) / 2.0, c[2] = (d.z + 1.0) / 2.0;
        });
        Write("black.pfm", [](double, double, double* c) { c[0] = c[1] = c[2] = 0.0; });
        Write("white.pfm", [](double, double, double* c) { c[0] = c[1] = c[2] = 1.0; });
    }
    ~Folder()
    {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    const fs::path& Path() const { return path_; }

    // Plays the module over one of the sources with these settings; false when the program
    // fails or its result cannot be read.
    bool Draw(const std::string& source, const std::vector<std::string>& settings, HostDocument* out) const
    {
        const fs::path result = path_ / ("out-" + source);
        std::string command = "TMPDIR=" + ShellQuote(path_.string()) + " " + ShellQuote(TARVOLA_HOST_PATH);
        for (const std::string& setting : settings)
            command += " --set " + ShellQuote(setting);
        command += " " + ShellQuote((path_ / source).string()) + " " + ShellQuote(result.string()) + " 2>/dev/null";
        if (std::system(command.c_str()) != 0)
            return false;
        std::string error;
        return HostImageRead(result.string(), out, &error);
    }

private:
    template <typename Colour>
    void Write(const char* name, Colour colour)
    {
        HostDocument doc;
        HostDocumentCreate(&doc, width_, height_, 3, false, 32);
        for (int32_t y = 0; y < height_; ++y)
            for (int32_t x = 0; x < width_; ++x) {
                double c[3];
                colour((x + 0.5) / width_, (y + 0.5) / height_, c);
                for (int32_t p = 0; p < 3; ++p)
                    HostDocumentSetSample(&doc, x, y, p, c[p]);
            }
        std::string error;
        ASSERT_TRUE(HostImageWrite(doc, (path_ / name).string(), name, &error)) << error;
    }

    int32_t width_;
    int32_t height_;
    fs::path path_;
};

// The settings every drawing of the sweep makes: the output by its name, black backdrop and
// tabs, then the caller's own.
inline std::vector<std::string> Settings(int32_t output, const std::vector<std::string>& extra)
{
    std::vector<std::string> settings = {std::string("Toky=") + OutputProjectionName(output),
                                         "0001=0", "0002=0", "0003=0", "0004=0", "0005=0", "0006=0"};
    settings.insert(settings.end(), extra.begin(), extra.end());
    return settings;
}

inline bool Finite(const HostDocument& doc, int32_t x, int32_t y)
{
    for (int32_t p = 0; p < 3; ++p)
        if (!std::isfinite(HostDocumentGetSample(doc, x, y, p)))
            return false;
    return true;
}

// Draws the output and reads every pixel back; false (with the reason in *error) when a drawing
// fails.
inline bool Draw(const Folder& folder, int32_t output, const std::vector<std::string>& extra, Image* image,
                 std::string* error, double slack = kReadSlack)
{
    const std::vector<std::string> settings = Settings(output, extra);
    HostDocument lonlat, xyz, black, white;
    if (!folder.Draw("lonlat.pfm", settings, &lonlat) || !folder.Draw("xyz.pfm", settings, &xyz) ||
        !folder.Draw("black.pfm", settings, &black)) {
        *error = "tarvola-host could not draw it";
        return false;
    }
    image->width = lonlat.width;
    image->height = lonlat.height;
    image->pixels.assign(size_t(image->width) * image->height, Pixel{});
    image->notANumber = 0;
    image->unreadable = 0;
    image->lit = false;
    for (int32_t y = 0; y < image->height; ++y)
        for (int32_t x = 0; x < image->width; ++x)
            for (int32_t p = 0; p < 3; ++p)
                image->lit = image->lit || HostDocumentGetSample(black, x, y, p) != 0.0;
    if (image->lit && !folder.Draw("white.pfm", settings, &white)) {
        *error = "tarvola-host could not draw it from the white source";
        return false;
    }
    for (int32_t y = 0; y < image->height; ++y) {
        for (int32_t x = 0; x < image->width; ++x) {
            Pixel& pixel = image->pixels[size_t(y) * image->width + x];
            if (!Finite(lonlat, x, y) || !Finite(xyz, x, y) || !Finite(black, x, y) ||
                (image->lit && !Finite(white, x, y))) {
                ++image->notANumber;
                continue;
            }
            // Each channel is light + scale x source; without light the scale is the cover.
            double light[3], scale[3], l[3], c[3];
            for (int32_t p = 0; p < 3; ++p) {
                light[p] = HostDocumentGetSample(black, x, y, p);
                l[p] = HostDocumentGetSample(lonlat, x, y, p) - light[p];
                c[p] = HostDocumentGetSample(xyz, x, y, p) - light[p];
            }
            for (int32_t p = 0; p < 3; ++p)
                scale[p] = image->lit ? HostDocumentGetSample(white, x, y, p) - light[p] : l[2];
            pixel.cover = scale[2];
            // Below this the colour is too faint to divide by: the backdrop, or the last sliver
            // of a figure's edge.
            constexpr double kFaint = 0.02;
            if (scale[0] < kFaint || scale[1] < kFaint || scale[2] < kFaint) {
                // Still, no source value lies outside 0 to 1.
                for (int32_t p = 0; p < 3; ++p)
                    if (l[p] < -kFaint || l[p] > scale[p] + kFaint) {
                        ++image->unreadable;
                        break;
                    }
                continue;
            }
            // Blending with the black backdrop only scales a pixel, which the reading undoes;
            // blending two parts of the figure shortens the x, y, z direction.
            const Vec3 shown{2.0 * c[0] / scale[0] - 1.0, 2.0 * c[1] / scale[1] - 1.0, 2.0 * c[2] / scale[2] - 1.0};
            pixel.u = l[0] / scale[0];
            pixel.v = l[1] / scale[1];
            const double blue = l[2] / scale[2];
            if (pixel.u < -slack || pixel.u > 1.0 + slack || pixel.v < -slack || pixel.v > 1.0 + slack ||
                std::fabs(blue - 1.0) > 0.01 || (!image->lit && scale[2] > 1.01)) {
                ++image->unreadable;
                continue;
            }
            pixel.readable = true;
            pixel.d = SourceDirection(pixel.u, pixel.v);
            pixel.single = scale[2] > 0.25 && std::fabs(Vec3Length(shown) - 1.0) < 0.01 &&
                           Vec3Distance(shown, pixel.d) < 0.01;
        }
    }
    return true;
}

// How the figure turns the sphere: over the pixels whose neighbours all show single directions
// that change smoothly, the sign of d . (dd/dx x dd/dy), which is the sign of the Jacobian of
// longitude and latitude over x and y wherever the latitude is not a pole's. Within 15 degrees
// of the poles the longitude can turn round many times between pixels, and the sampled
// directions come out aliased in either sense: those pixels are not counted.
struct Senses {
    int64_t positive = 0;
    int64_t negative = 0;
};

inline Senses CountSenses(const Image& image)
{
    constexpr double kLargestStep = 0.1;      // radians between neighbouring pixels
    constexpr double kSmoothness = 0.5;       // how much one step may differ from the next
    const double poleLimit = std::sin(75.0 * 3.14159265358979 / 180.0);
    Senses senses;
    for (int32_t y = 1; y + 1 < image.height; ++y) {
        for (int32_t x = 1; x + 1 < image.width; ++x) {
            const Pixel& p = image.At(x, y);
            const Pixel* around[4] = {&image.At(x + 1, y), &image.At(x - 1, y), &image.At(x, y + 1),
                                      &image.At(x, y - 1)};
            bool usable = p.single && std::fabs(p.d.y) < poleLimit;
            for (const Pixel* q : around)
                usable = usable && q->single;
            if (!usable)
                continue;
            const Vec3 steps[4] = {Vec3Sub(around[0]->d, p.d), Vec3Sub(p.d, around[1]->d),
                                   Vec3Sub(around[2]->d, p.d), Vec3Sub(p.d, around[3]->d)};
            for (int32_t axis = 0; axis < 2 && usable; ++axis) {
                const double ahead = Vec3Length(steps[2 * axis]);
                const double behind = Vec3Length(steps[2 * axis + 1]);
                usable = ahead > 0.0 && behind > 0.0 && ahead < kLargestStep && behind < kLargestStep &&
                         Vec3Length(Vec3Sub(steps[2 * axis], steps[2 * axis + 1])) <
                             kSmoothness * std::fmax(ahead, behind);
            }
            if (!usable)
                continue;
            const double turn = Vec3Dot(p.d, Vec3Cross(steps[0], steps[2]));
            if (turn > 0.0)
                ++senses.positive;
            else if (turn < 0.0)
                ++senses.negative;
        }
    }
    return senses;
}

// The share of the sphere's area that the figure shows: the sphere is cut into bands of equal
// area (equal steps of the sine of the latitude), each into cells of equal longitude, and a cell
// counts when a covered pixel reads a direction in it. Cells should hold several of the figure's
// pixels: coarser cells for a smaller figure.
inline double SphereShare(const Image& image, int32_t bands = 36, int32_t cellsPerBand = 72)
{
    std::vector<char> seen(size_t(bands) * cellsPerBand, 0);
    for (const Pixel& p : image.pixels) {
        if (!p.readable)
            continue;
        const double u = std::fmin(std::fmax(p.u, 0.0), 1.0);
        const double sine = std::fmin(std::fmax(p.d.y, -1.0), 1.0);
        const int32_t band = std::min(bands - 1, int32_t((1.0 - sine) / 2.0 * bands));
        const int32_t cell = std::min(cellsPerBand - 1, int32_t(u * cellsPerBand));
        seen[size_t(band) * cellsPerBand + cell] = 1;
    }
    int64_t count = 0;
    for (char s : seen)
        count += s;
    return double(count) / double(seen.size());
}

}  // namespace sweep
