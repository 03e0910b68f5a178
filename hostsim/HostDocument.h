// The stand-in host's in-memory document: interleaved pixels of one depth, an optional
// transparency plane after the colour planes, and an optional 8-bit selection mask.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "protocol/FilterProtocol.h"

// 16-bit documents use 32768 as full scale, float documents 1.0.
constexpr int32_t kHostFull16 = 32768;

struct HostDocument {
    int32_t width = 0;
    int32_t height = 0;
    int16_t colorPlanes = 3;  // 1 grey, 3 RGB
    bool hasAlpha = false;    // a transparency plane follows the colour planes
    int32_t depth = 8;        // bits per sample: 8, 16 or 32 (float)
    std::vector<uint8_t> pixels;  // rows packed, samples interleaved, native byte order
    // One byte per pixel (0 unselected, 255 selected) whatever the depth; empty means no
    // selection. A selection always has the document's size.
    std::vector<uint8_t> mask;
};

// Largest side the host accepts, and the largest pixel store it allocates.
constexpr int32_t kHostMaxSide = 1 << 20;
constexpr uint64_t kHostMaxDocumentBytes = uint64_t(1) << 32;

// Makes a zero-filled document; false for an unsupported shape or size.
bool HostDocumentCreate(HostDocument* doc, int32_t width, int32_t height, int16_t colorPlanes,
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
