// The zone plate of scripts/bench, apart from the module: an equirectangular source of rings on
// the sphere, the 4 x 4 supersampled reference of a stereographic view of it, and the PSNR of a
// rendered view against that reference where the view shrinks the source and where it enlarges
// it. The view is written here from its closed form, so that the reference owes nothing to the
// renderer it judges.
//
//   tarvola-zoneplate source WIDTH HEIGHT OUT.ppm
//   tarvola-zoneplate psnr FIELD SOURCE_WIDTH VIEW.ppm   (prints "shrunk PSNR PIXELS" and
//                                                         "enlarged PSNR PIXELS")
//
// The rings are centred on the direction behind the view (the source's left and right edge at
// its equator) and narrow towards the view's centre (the source's centre), where they come 0.35
// of a cycle a source pixel apart: under the source's own limit of 0.5, so the source holds them.
// The view is a stereographic one looking at the source's centre, FIELD degrees across its width
// (a point at angle t from the centre lies at R tan(t / 2), R = half the width / tan(FIELD / 4)).
// A pixel counts as shrunk where the view has fewer pixels per radian than the source has
// (width / 2 pi), as enlarged where it has more. PSNR is of the mean of R, G and B, against a
// peak of 1.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTopFrequency = 0.35;  // cycles per source pixel at the view's centre
constexpr int32_t kSubsamples = 4;

// The rings' brightness at angle `behind` from the direction behind the view.
struct ZonePlate {
    double k;  // the rings' phase is pi k behind^2
    explicit ZonePlate(int32_t sourceWidth) : k(kTopFrequency * sourceWidth / (2.0 * kPi * kPi)) {}
    double At(double behind) const { return 0.5 + 0.5 * std::cos(kPi * k * behind * behind); }
};

// The stereographic view of FIELD degrees across WIDTH pixels.
struct StereographicView {
    double radius;  // R
    double centreX;
    double centreY;
    StereographicView(double field, int32_t width, int32_t height)
        : radius(width / 2.0 / std::tan(field * kPi / 720.0)), centreX(width / 2.0), centreY(height / 2.0)
    {
    }
    // The angle from the view's centre of the point (x, y) of the frame, in pixels.
    double AngleAt(double x, double y) const { return 2.0 * std::atan(std::hypot(x - centreX, y - centreY) / radius); }
    // The view's pixels per radian at that angle (the same along and across: the map is conformal).
    double PixelsPerRadian(double angle) const
    {
        const double c = std::cos(angle / 2.0);
        return radius / (2.0 * c * c);
    }
};

struct Image {
    int32_t width = 0;
    int32_t height = 0;
    int32_t channels = 0;
    std::vector<uint8_t> samples;
};

bool WriteNetpbm(const char* path, const Image& image)
{
    FILE* file = std::fopen(path, "wb");
    if (!file)
        return false;
    std::fprintf(file, "P%c\n%d %d\n255\n", image.channels == 1 ? '5' : '6', image.width, image.height);
    const bool written = std::fwrite(image.samples.data(), 1, image.samples.size(), file) == image.samples.size();
    return std::fclose(file) == 0 && written;
}

// An 8-bit binary PGM or PPM.
bool ReadNetpbm(const char* path, Image* image)
{
    FILE* file = std::fopen(path, "rb");
    if (!file)
        return false;
    char magic[3] = {};
    int32_t maximum = 0;
    const bool header = std::fscanf(file, "%2s %d %d %d", magic, &image->width, &image->height, &maximum) == 4 &&
                        std::fgetc(file) != EOF;
    image->channels = std::string(magic) == "P5" ? 1 : std::string(magic) == "P6" ? 3 : 0;
    bool read = header && image->channels > 0 && maximum == 255 && image->width > 0 && image->height > 0;
    if (read) {
        image->samples.resize(size_t(image->width) * image->height * image->channels);
        read = std::fread(image->samples.data(), 1, image->samples.size(), file) == image->samples.size();
    }
    std::fclose(file);
    return read;
}

int MakeSource(int32_t width, int32_t height, const char* path)
{
    const ZonePlate plate(width);
    Image image{width, height, 3, std::vector<uint8_t>(size_t(width) * height * 3)};
    for (int32_t j = 0; j < height; ++j) {
        const double latitude = (0.5 - (j + 0.5) / height) * kPi;
        for (int32_t i = 0; i < width; ++i) {
            const double longitude = ((i + 0.5) / width - 0.5) * 2.0 * kPi;
            const double fromCentre = std::acos(std::cos(latitude) * std::cos(longitude));
            const uint8_t value = uint8_t(std::lround(plate.At(kPi - fromCentre) * 255.0));
            std::memset(&image.samples[(size_t(j) * width + i) * 3], value, 3);
        }
    }
    return WriteNetpbm(path, image) ? 0 : 1;
}

// The PSNR of the view over its shrunk and its enlarged pixels, with their counts.
int PrintPsnr(double field, int32_t sourceWidth, const char* path)
{
    Image view;
    if (!ReadNetpbm(path, &view)) {
        std::fprintf(stderr, "tarvola-zoneplate: cannot read %s\n", path);
        return 1;
    }
    const ZonePlate plate(sourceWidth);
    const StereographicView geometry(field, view.width, view.height);
    const double sourcePerRadian = sourceWidth / (2.0 * kPi);
    double error[2] = {0.0, 0.0};
    int64_t count[2] = {0, 0};
    for (int32_t y = 0; y < view.height; ++y) {
        for (int32_t x = 0; x < view.width; ++x) {
            double reference = 0.0;
            for (int32_t b = 0; b < kSubsamples; ++b)
                for (int32_t a = 0; a < kSubsamples; ++a)
                    reference += plate.At(kPi - geometry.AngleAt(x + (a + 0.5) / kSubsamples, y + (b + 0.5) / kSubsamples));
            reference /= kSubsamples * kSubsamples;
            const uint8_t* pixel = &view.samples[(size_t(y) * view.width + x) * view.channels];
            double value = 0.0;
            for (int32_t c = 0; c < view.channels; ++c)
                value += pixel[c];
            value /= 255.0 * view.channels;
            const double centreAngle = geometry.AngleAt(x + 0.5, y + 0.5);
            const int32_t enlarged = geometry.PixelsPerRadian(centreAngle) > sourcePerRadian ? 1 : 0;
            error[enlarged] += (value - reference) * (value - reference);
            count[enlarged] += 1;
        }
    }
    for (int32_t enlarged = 0; enlarged < 2; ++enlarged) {
        if (count[enlarged] == 0)
            std::printf("%s - 0\n", enlarged ? "enlarged" : "shrunk");
        else
            std::printf("%s %.2f %lld\n", enlarged ? "enlarged" : "shrunk",
                        10.0 * std::log10(double(count[enlarged]) / std::fmax(error[enlarged], 1e-300)),
                        static_cast<long long>(count[enlarged]));
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "source" && argc == 5)
        return MakeSource(std::atoi(argv[2]), std::atoi(argv[3]), argv[4]);
    if (command == "psnr" && argc == 5)
        return PrintPsnr(std::atof(argv[2]), std::atoi(argv[3]), argv[4]);
    std::fprintf(stderr,
                 "usage: tarvola-zoneplate source WIDTH HEIGHT OUT.ppm\n"
                 "       tarvola-zoneplate psnr FIELD SOURCE_WIDTH VIEW.ppm\n");
    return 2;
}
