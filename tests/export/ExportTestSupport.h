// What the export tests share: running the independent readers (djpeg, exiftool, ImageMagick,
// psd-tools), test pictures in tiled images, files as bytes, and a decoded PPM.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "base/KernelTable.h"
#include "base/TexelAccess.h"
#include "base/TiledImage.h"

// Output and exit status of a shell command (stderr folded into the output when asked).
struct CommandResult {
    std::string output;
    int status = -1;
};

inline CommandResult RunCommand(const std::string& command, bool withErrors = false)
{
    CommandResult result;
    FILE* pipe = popen((command + (withErrors ? " 2>&1" : " 2>/dev/null")).c_str(), "r");
    if (!pipe)
        return result;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        result.output.append(buffer, n);
    result.status = pclose(pipe);
    return result;
}

// The readers are installed by scripts/setup; a missing one fails the test with that advice.
inline bool HaveTool(const std::string& check, const char* package)
{
    if (RunCommand(check).status == 0)
        return true;
    ADD_FAILURE() << package << " is needed for this test: run scripts/setup";
    return false;
}
inline bool HaveDjpeg() { return HaveTool("command -v djpeg", "libjpeg-turbo-progs"); }
inline bool HaveExiftool() { return HaveTool("command -v exiftool", "libimage-exiftool-perl"); }
inline bool HaveImageMagick() { return HaveTool("command -v convert", "imagemagick"); }
inline bool HavePsdTools() { return HaveTool("/usr/bin/python3 -c 'import psd_tools, numpy'", "python3-psd-tools"); }

inline std::vector<uint8_t> ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A binary PPM (P6, maxval 255) as width, height and RGB bytes; empty when it is not one.
struct PpmImage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> rgb;
    const uint8_t* At(int32_t x, int32_t y) const { return &rgb[size_t(3 * (y * width + x))]; }
};

inline PpmImage ParsePpm(const std::string& data)
{
    PpmImage image;
    int maxval = 0;
    int consumed = 0;
    if (std::sscanf(data.c_str(), "P6 %d %d %d%n", &image.width, &image.height, &maxval, &consumed) != 3 ||
        maxval != 255)
        return PpmImage{};
    const size_t start = size_t(consumed) + 1;
    const size_t bytes = size_t(image.width) * size_t(image.height) * 3;
    if (data.size() < start + bytes)
        return PpmImage{};
    image.rgb.assign(data.begin() + std::ptrdiff_t(start), data.begin() + std::ptrdiff_t(start + bytes));
    return image;
}

// Tiled images bound to a kernel table of their own, released with the holder.
class TestImages {
public:
    TestImages() { BuildLanczosKernelTable(&table_); }
    TestImages(const TestImages&) = delete;
    TestImages& operator=(const TestImages&) = delete;
    ~TestImages()
    {
        for (TiledImage* image : images_) {
            TiledImageRelease(image);
            delete image;
        }
    }
    TiledImage* NewImage(int32_t width, int32_t height, int32_t format)
    {
        TiledImage* image = new TiledImage;
        TiledImageBind(image, &table_);
        images_.push_back(image);
        EXPECT_TRUE(TiledImageCreateNoBorder(image, width, height, format, kAddressClamp));
        return image;
    }
    // An 8-bit RGBA picture whose pixels come from a function of (x, y) giving 0..255 each.
    TiledImage* NewRgba8(int32_t width, int32_t height, const std::function<void(int32_t, int32_t, uint8_t[4])>& pixel)
    {
        TiledImage* image = NewImage(width, height, kPixelRgba8);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                uint8_t c[4];
                pixel(x, y, c);
                TiledImagePutRgba8(x, y, image, 0, c[0], c[1], c[2], c[3]);
            }
        return image;
    }
    TiledImage* FromPpm(const PpmImage& ppm)
    {
        return NewRgba8(ppm.width, ppm.height, [&](int32_t x, int32_t y, uint8_t c[4]) {
            std::memcpy(c, ppm.At(x, y), 3);
            c[3] = 255;
        });
    }
    KernelTable* Table() { return &table_; }

private:
    KernelTable table_;
    std::vector<TiledImage*> images_;
};

// PSNR in dB of two RGB pictures of one size.
inline double Psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    double sum = 0.0;
    for (size_t i = 0; i < a.size(); ++i) {
        const double d = double(a[i]) - double(b[i]);
        sum += d * d;
    }
    const double mse = sum / double(a.size());
    return mse == 0.0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}
