// The JPEG decoder on damaged and hostile JPEGs, into both of its target formats: it must fail
// cleanly or decode, never read outside its input, and refuse a picture whose frame is not its
// target's size before decoding it (a frame claiming 65,000 x 65,000 pixels fails the run's
// time limit otherwise). The target takes the size the frame claims, as a settings file's
// picture does, up to the 128 x 128 of a thumbnail; a larger claim meets a 48 x 40 target.
#include <cstddef>
#include <cstdint>

#include "base/KernelTable.h"
#include "base/TiledImage.h"
#include "export/JpegCodec.h"

namespace {

constexpr int32_t kLargestTarget = 128;

// The width and height of the first frame header (SOF0 to SOF15 but DHT, JPG and DAC), or
// false when the markers end before one.
bool FrameSize(const uint8_t* data, size_t size, int32_t* width, int32_t* height)
{
    size_t at = 2;
    while (at + 4 <= size && data[at] == 0xFF) {
        const uint8_t marker = data[at + 1];
        const size_t length = (size_t(data[at + 2]) << 8) | data[at + 3];
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (at + 9 > size)
                return false;
            *height = (int32_t(data[at + 5]) << 8) | data[at + 6];
            *width = (int32_t(data[at + 7]) << 8) | data[at + 8];
            return true;
        }
        at += 2 + length;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static KernelTable table;
    static bool built = false;
    if (!built) {
        BuildLanczosKernelTable(&table);
        built = true;
    }
    int32_t width = 48;
    int32_t height = 40;
    int32_t claimedWidth = 0;
    int32_t claimedHeight = 0;
    if (FrameSize(data, size, &claimedWidth, &claimedHeight) && claimedWidth > 0 && claimedHeight > 0 &&
        claimedWidth <= kLargestTarget && claimedHeight <= kLargestTarget) {
        width = claimedWidth;
        height = claimedHeight;
    }
    const int32_t formats[2] = {kPixelRgba8, kPixelGray8};
    for (int32_t format : formats) {
        TiledImage image;
        TiledImageBind(&image, &table);
        if (!TiledImageCreateNoBorder(&image, width, height, format, kAddressClamp))
            return 0;
        DecompressJpegToImage(&image, VRect{0, 0, height, width}, data, size);
        TiledImageRelease(&image);
    }
    return 0;
}
