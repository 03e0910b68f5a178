// The JPEG decoder on damaged and hostile JPEGs, into both of its target formats and a target
// smaller than most pictures: it must fail cleanly or decode, and never read outside its input.
#include <cstddef>
#include <cstdint>

#include "base/KernelTable.h"
#include "base/TiledImage.h"
#include "export/JpegCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static KernelTable table;
    static bool built = false;
    if (!built) {
        BuildLanczosKernelTable(&table);
        built = true;
    }
    const int32_t formats[2] = {kPixelRgba8, kPixelGray8};
    for (int32_t format : formats) {
        TiledImage image;
        TiledImageBind(&image, &table);
        if (!TiledImageCreateNoBorder(&image, 48, 40, format, kAddressClamp))
            return 0;
        DecompressJpegToImage(&image, VRect{0, 0, 40, 48}, data, size);
        TiledImageRelease(&image);
    }
    return 0;
}
