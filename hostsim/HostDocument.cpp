// The stand-in host's in-memory document.
#include "hostsim/HostDocument.h"

#include <cstdint>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace {

#if defined(__linux__)
// Stores from this size on are aligned to and advised for huge pages.
constexpr size_t kHugePageBytes = size_t(2) << 20;
// Four huge pages, 8 MiB: smaller stores come from operator new, larger ones from aligned_alloc.
constexpr size_t kHugeStoreBytes = 4 * kHugePageBytes;
#endif

}  // namespace

void* HostPixelMemoryAllocate(size_t bytes)
{
#if defined(__linux__)
    if (bytes >= kHugeStoreBytes) {
        // Rounded up to whole huge pages, as aligned_alloc asks for a size that is a multiple of
        // its alignment: 9,000,000 bytes becomes five pages, 10,485,760 bytes.
        const size_t rounded = (bytes + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
        void* memory = std::aligned_alloc(kHugePageBytes, rounded);
        // Fails as operator new does, so callers see the same exception from either path.
        if (!memory)
            throw std::bad_alloc();
        // Only advice: without huge pages the store works the same.
        madvise(memory, rounded, MADV_HUGEPAGE);
        return memory;
    }
#endif
    return ::operator new(bytes);
}

// bytes must be the size given to HostPixelMemoryAllocate: it alone picks free or operator delete
// to match how the store was made; HostPixelAllocator passes count * sizeof(T) both times.
void HostPixelMemoryFree(void* memory, size_t bytes)
{
#if defined(__linux__)
    if (bytes >= kHugeStoreBytes) {
        std::free(memory);
        return;
    }
#else
    (void)bytes;
#endif
    ::operator delete(memory);
}

static std::string Shape(int64_t width, int64_t height)
{
    return std::to_string(width) + "x" + std::to_string(height);
}

bool HostImageSidesFit(int64_t width, int64_t height, std::string* error)
{
    if (width <= 0 || height <= 0) {
        *error = "the file claims an empty image (" + Shape(width, height) + ")";
        return false;
    }
    if (width > kHostMaxSide || height > kHostMaxSide) {
        *error = "the " + Shape(width, height) + " image the file claims has a side above " +
                 std::to_string(kHostMaxSide) + " pixels";
        return false;
    }
    return true;
}

bool HostDocumentHeld(int64_t width, int64_t height, int32_t planes, int32_t depth, std::string* error)
{
    // Counted in doubles, where no product of int64 sides overflows; depth / 8 gives 1, 2 or 4
    // bytes per sample. 65536 x 65536, one plane at 8 bits, is exactly 4 GiB and still held.
    const double bytes = double(width) * double(height) * double(planes) * double(depth / 8);
    if (bytes > double(kHostMaxDocumentBytes)) {
        *error = "the " + Shape(width, height) + " image makes a document larger than the " +
                 std::to_string(kHostMaxDocumentBytes >> 20) + " MB tarvola-host holds";
        return false;
    }
    return true;
}

bool HostImageClaimFits(int64_t width, int64_t height, double pixelBytes, uint64_t fileBytes, std::string* error)
{
    if (!HostImageSidesFit(width, height, error))
        return false;
    // Written as a negated test so that a NaN pixelBytes is refused along with zero and negatives.
    if (!(pixelBytes > 0.0)) {
        *error = "the file claims an empty image (" + Shape(width, height) + ")";
        return false;
    }
    // Claimed pixel bytes may be at most 4096 times the file: a 1000-byte file may claim 4,096,000
    // bytes, such as 2048 x 2000 at one byte each.
    if (double(width) * double(height) * pixelBytes > double(fileBytes) * 4096.0) {
        *error = "the file is too short for the " + Shape(width, height) + " image it claims (damaged?)";
        return false;
    }
    return true;
}

// Every check comes before doc is touched, so a refused call leaves the document as it was.
static bool CreateDocument(HostDocument* doc, int32_t width, int32_t height, int16_t colorPlanes, bool hasAlpha,
                           int32_t depth, bool clear)
{
    if (width <= 0 || height <= 0 || width > kHostMaxSide || height > kHostMaxSide)
        return false;
    if (colorPlanes != 1 && colorPlanes != 3)
        return false;
    if (depth != 8 && depth != 16 && depth != 32)
        return false;
    // Counted in 64 bits: on a 32-bit host the product itself may not fit a size_t.
    const uint64_t bytes = uint64_t(width) * uint64_t(height) * uint64_t(colorPlanes + (hasAlpha ? 1 : 0)) *
                           uint64_t(depth / 8);
    // Also refused above SIZE_MAX on a 32-bit host, where size_t(bytes) below would otherwise cut
    // the count.
    if (bytes > kHostMaxDocumentBytes || bytes > SIZE_MAX)
        return false;
    doc->width = width;
    doc->height = height;
    doc->colorPlanes = colorPlanes;
    doc->hasAlpha = hasAlpha;
    doc->depth = depth;
    if (clear) {
        doc->pixels.assign(size_t(bytes), 0);
    } else {
        // Emptied first so that a growing resize has no old pixels to move; resize then builds
        // each byte through HostPixelAllocator::construct, which leaves it unwritten.
        doc->pixels.clear();
        doc->pixels.resize(size_t(bytes));
    }
    // A new document starts without a selection, whatever the old one held.
    doc->mask.clear();
    return true;
}

bool HostDocumentCreate(HostDocument* doc, int32_t width, int32_t height, int16_t colorPlanes,
                        bool hasAlpha, int32_t depth)
{
    return CreateDocument(doc, width, height, colorPlanes, hasAlpha, depth, true);
}

bool HostDocumentCreateForReading(HostDocument* doc, int32_t width, int32_t height, int16_t colorPlanes,
                                  bool hasAlpha, int32_t depth)
{
    return CreateDocument(doc, width, height, colorPlanes, hasAlpha, depth, false);
}

int32_t HostDocumentPlanes(const HostDocument& doc)
{
    return doc.colorPlanes + (doc.hasAlpha ? 1 : 0);
}

int32_t HostDocumentSampleBytes(const HostDocument& doc)
{
    return doc.depth / 8;
}

size_t HostDocumentRowBytes(const HostDocument& doc)
{
    return size_t(doc.width) * size_t(HostDocumentPlanes(doc)) * size_t(HostDocumentSampleBytes(doc));
}

int16_t HostDocumentImageMode(const HostDocument& doc)
{
    // One colour plane is grey, three are RGB; alpha does not change the mode.
    const bool grey = doc.colorPlanes < 3;
    switch (doc.depth) {
    case 16:
        return grey ? kModeGray16 : kModeRGB48;
    case 32:
        return grey ? kModeGray32 : kModeRGB96;
    default:
        return grey ? kModeGrayScale : kModeRGBColor;
    }
}

// x, y and plane are not checked and must lie within the document; rows come first, then pixels,
// then planes: in an 8-bit RGBA document of width 10, (2, 1, 3) lands at 40 + 11 = 51.
static size_t SampleOffset(const HostDocument& doc, int32_t x, int32_t y, int32_t plane)
{
    return size_t(y) * HostDocumentRowBytes(doc) +
           (size_t(x) * size_t(HostDocumentPlanes(doc)) + size_t(plane)) * size_t(HostDocumentSampleBytes(doc));
}

double HostDocumentGetSample(const HostDocument& doc, int32_t x, int32_t y, int32_t plane)
{
    const uint8_t* p = doc.pixels.data() + SampleOffset(doc, x, y, plane);
    switch (doc.depth) {
    case 16: {
        uint16_t v;
        // memcpy reads the sample whatever its alignment, in native byte order.
        std::memcpy(&v, p, 2);
        return v;
    }
    case 32: {
        float v;
        std::memcpy(&v, p, 4);
        return v;
    }
    default:
        return *p;
    }
}

void HostDocumentSetSample(HostDocument* doc, int32_t x, int32_t y, int32_t plane, double value)
{
    uint8_t* p = doc->pixels.data() + SampleOffset(*doc, x, y, plane);
    switch (doc->depth) {
    case 16: {
        // Rounded to nearest, then clamped: 40000.4 gives 40000, -3 gives 0, 70000 gives 65535.
        const uint16_t v = uint16_t(std::clamp(std::lround(value), 0L, 65535L));
        std::memcpy(p, &v, 2);
        break;
    }
    case 32: {
        // Float samples are stored as given, without a clamp.
        const float v = float(value);
        std::memcpy(p, &v, 4);
        break;
    }
    // 8-bit: 300.6 rounds to 301 and clamps to 255.
    default:
        *p = uint8_t(std::clamp(std::lround(value), 0L, 255L));
        break;
    }
}

void HostDocumentSelectRect(HostDocument* doc, const VRect& rect)
{
    // The mask is rebuilt whole at the document's size, so an earlier selection is dropped.
    doc->mask.assign(size_t(doc->width) * size_t(doc->height), 0);
    // The rectangle is clipped to the document: on a 1000 x 100 document, top -5, left 10, bottom
    // 20, right 2000 selects rows 0 to 19 and columns 10 to 999. One wholly outside leaves a mask
    // of zeros, a selection of nothing.
    const int32_t top = std::max(rect.top, 0);
    const int32_t left = std::max(rect.left, 0);
    const int32_t bottom = std::min(rect.bottom, doc->height);
    const int32_t right = std::min(rect.right, doc->width);
    for (int32_t y = top; y < bottom; ++y)
        for (int32_t x = left; x < right; ++x)
            doc->mask[size_t(y) * size_t(doc->width) + size_t(x)] = 255;
}

VRect HostDocumentFilterRect(const HostDocument& doc)
{
    // Without a mask, the whole document, bottom and right one past the last row and column.
    if (doc.mask.empty())
        return VRect{0, 0, doc.height, doc.width};
    // The box starts inverted, top and left at the far sides, bottom and right at 0, so the first
    // selected pixel sets all four.
    VRect box{doc.height, doc.width, 0, 0};
    for (int32_t y = 0; y < doc.height; ++y) {
        const uint8_t* row = doc.mask.data() + size_t(y) * size_t(doc.width);
        for (int32_t x = 0; x < doc.width; ++x) {
            if (row[x] == 0)
                continue;
            box.top = std::min(box.top, y);
            box.bottom = std::max(box.bottom, y + 1);
            box.left = std::min(box.left, x);
            box.right = std::max(box.right, x + 1);
        }
    }
    // No selected pixel left the box inverted, and the empty rectangle is returned.
    if (box.bottom <= box.top)
        return VRect{0, 0, 0, 0};
    return box;
}

uint16_t HostSample16FromFile(uint16_t fileValue)
{
    // Scales 0..65535 to 0..32768 with rounding: 65535 gives 32768, 32768 gives 16384.
    return uint16_t((uint32_t(fileValue) * uint32_t(kHostFull16) + 32767u) / 65535u);
}

uint16_t HostSample16ToFile(uint16_t docValue)
{
    // Values above full scale are clamped first; then 32768 gives 65535 and 16384 gives 32768.
    const uint32_t v = std::min<uint32_t>(docValue, uint32_t(kHostFull16));
    return uint16_t((v * 65535u + uint32_t(kHostFull16 / 2)) / uint32_t(kHostFull16));
}

const uint16_t* HostSample16FromFileTable()
{
    // Built once, on the first call; later calls return the same table.
    static const std::vector<uint16_t> table = [] {
        std::vector<uint16_t> t(65536);
        for (uint32_t v = 0; v < 65536; ++v)
            t[v] = HostSample16FromFile(uint16_t(v));
        return t;
    }();
    return table.data();
}

const uint16_t* HostSample16ToFileTable()
{
    static const std::vector<uint16_t> table = [] {
        // 32769 entries, indexed 0..32768; a caller must clamp a document value to kHostFull16
        // before indexing.
        std::vector<uint16_t> t(size_t(kHostFull16) + 1);
        for (uint32_t v = 0; v <= uint32_t(kHostFull16); ++v)
            t[v] = HostSample16ToFile(uint16_t(v));
        return t;
    }();
    return table.data();
}

void HostFloatSamplesKept(uint8_t* pixels, size_t pixelCount, int32_t planes, bool hasAlpha)
{
    // count is the number of samples; each is 4 bytes, read with memcpy as pixels need not be
    // float-aligned.
    const size_t count = pixelCount * size_t(planes);
    for (size_t i = 0; i < count; ++i) {
        float v;
        std::memcpy(&v, pixels + 4 * i, 4);
        // The last sample of each pixel is alpha where hasAlpha: with 4 planes, samples 3, 7, 11
        // and so on are kept as alpha.
        v = HostFloatSampleKept(v, hasAlpha && i % size_t(planes) == size_t(planes - 1));
        std::memcpy(pixels + 4 * i, &v, 4);
    }
}
