// The stand-in host's in-memory document: interleaved pixels of one depth, an optional
// transparency plane after the colour planes, and an optional 8-bit selection mask.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "protocol/FilterProtocol.h"

// Memory for pixel stores: a large one is asked for in huge pages where the system offers them,
// as an image of hundreds of megabytes otherwise spends much of its time in page faults.
void* HostPixelMemoryAllocate(size_t bytes);
void HostPixelMemoryFree(void* memory, size_t bytes);

// The allocator of pixel stores. Growing a store leaves the new bytes unwritten, for whoever
// fills it to write once: a reader fills every byte, HostDocumentCreate clears them.
template <typename T>
struct HostPixelAllocator {
    using value_type = T;
    HostPixelAllocator() = default;
    template <typename U>
    HostPixelAllocator(const HostPixelAllocator<U>&) noexcept
    {
    }
    T* allocate(size_t count) { return static_cast<T*>(HostPixelMemoryAllocate(count * sizeof(T))); }
    void deallocate(T* memory, size_t count) noexcept { HostPixelMemoryFree(memory, count * sizeof(T)); }
    template <typename U>
    void construct(U* at) noexcept
    {
        ::new (static_cast<void*>(at)) U;
    }
    template <typename U, typename... Args>
    void construct(U* at, Args&&... args)
    {
        ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
    template <typename U>
    bool operator==(const HostPixelAllocator<U>&) const noexcept
    {
        return true;
    }
};

using HostPixelStore = std::vector<uint8_t, HostPixelAllocator<uint8_t>>;

// 16-bit documents use 32768 as full scale, float documents 1.0.
constexpr int32_t kHostFull16 = 32768;

struct HostDocument {
    int32_t width = 0;
    int32_t height = 0;
    int16_t colorPlanes = 3;  // 1 grey, 3 RGB
    bool hasAlpha = false;    // a transparency plane follows the colour planes
    int32_t depth = 8;        // bits per sample: 8, 16 or 32 (float)
    HostPixelStore pixels;  // rows packed, samples interleaved, native byte order
    // One byte per pixel (0 unselected, 255 selected) whatever the depth; empty means no
    // selection. A selection always has the document's size.
    std::vector<uint8_t> mask;
};

// Largest side the host accepts, and the largest pixel store it allocates.
constexpr int32_t kHostMaxSide = 1 << 20;
constexpr uint64_t kHostMaxDocumentBytes = uint64_t(1) << 32;

// Whether an image file of fileBytes bytes can hold the image it claims, width x height pixels
// of pixelBytes bytes as the file stores them: its sides within kHostMaxSide, and its pixels at
// most 4096 times the file, as no image format packs them tighter. Answered before anything is
// allocated; false with the reason in *error.
bool HostImageClaimFits(int64_t width, int64_t height, double pixelBytes, uint64_t fileBytes, std::string* error);
// Whether the host holds a document of width x height pixels of that many planes of depth bits:
// of at most kHostMaxDocumentBytes, whatever the memory. Answered from the header, before anything
// is allocated (HostImageShapeFits); false with the reason in *error.
bool HostDocumentHeld(int64_t width, int64_t height, int32_t planes, int32_t depth, std::string* error);
// The sides alone, for a picture a file does not store whole (an OpenEXR's display window, whose
// rest beyond its data is transparent): neither empty nor above kHostMaxSide.
bool HostImageSidesFit(int64_t width, int64_t height, std::string* error);

// Makes a zero-filled document; false for an unsupported shape or size.
bool HostDocumentCreate(HostDocument* doc, int32_t width, int32_t height, int16_t colorPlanes,
                        bool hasAlpha, int32_t depth);
// The same for a reader that writes every pixel byte itself: the bytes are left unwritten.
bool HostDocumentCreateForReading(HostDocument* doc, int32_t width, int32_t height, int16_t colorPlanes,
                                  bool hasAlpha, int32_t depth);
int32_t HostDocumentPlanes(const HostDocument& doc);
int32_t HostDocumentSampleBytes(const HostDocument& doc);
size_t HostDocumentRowBytes(const HostDocument& doc);
// Image mode the host reports for the document's shape and depth.
int16_t HostDocumentImageMode(const HostDocument& doc);

// One sample in the document's own units (0..255, 0..32768 or float).
double HostDocumentGetSample(const HostDocument& doc, int32_t x, int32_t y, int32_t plane);
void HostDocumentSetSample(HostDocument* doc, int32_t x, int32_t y, int32_t plane, double value);

// Selection: a rectangle of 255 in an otherwise unselected mask.
void HostDocumentSelectRect(HostDocument* doc, const VRect& rect);
// The filter rectangle: the bounding box of the selected pixels, or the whole document
// without a selection; empty when the selection selects nothing.
VRect HostDocumentFilterRect(const HostDocument& doc);

// The 16-bit sample conversions between file values (0..65535) and document values (0..32768).
uint16_t HostSample16FromFile(uint16_t fileValue);
uint16_t HostSample16ToFile(uint16_t docValue);
// The same conversions as tables, one entry per value (65536 file values, 32769 document values):
// each conversion divides, and a large image has hundreds of millions of samples.
const uint16_t* HostSample16FromFileTable();
const uint16_t* HostSample16ToFileTable();

// Float samples as a file's are read, so that no NaN or infinity reaches the module, which lets
// them through to its filter: one spreads over the pixels around as NaN. So does a sample near the
// float limit (3.4e38), which the filter's weights carry past it. A NaN is read as 0, as the
// module renders a negative sample; an infinite colour as the nearest value the module renders
// into a float document (+Inf as 65535, -Inf as 0), an infinite alpha as 1 or 0; and a finite
// sample beyond 1e18 either way as 1e18 of its sign, so that colour multiplied by alpha (as an
// OpenEXR holds it) stays within the float range too.
constexpr float kHostFloatTop = 65535.0f;
constexpr float kHostFloatMost = 1e18f;
// One sample read so: of alpha where isAlpha, else of colour.
inline float HostFloatSampleKept(float v, bool isAlpha)
{
    if (std::isnan(v))
        return 0.0f;
    if (std::isinf(v))
        return v < 0.0f ? 0.0f : isAlpha ? 1.0f : kHostFloatTop;
    return std::clamp(v, -kHostFloatMost, kHostFloatMost);
}
// The same over the float samples of pixelCount pixels of `planes` planes each, in native byte
// order, the last of them alpha where hasAlpha.
void HostFloatSamplesKept(uint8_t* pixels, size_t pixelCount, int32_t planes, bool hasAlpha);
