// Every JPEG the module writes or reads passes through these two operations on libjpeg: a
// TiledImage compressed into a complete JPEG file in the caller's memory block (with the
// program's comment, Exif, ICC and IPTC markers), and a JPEG in memory decoded into a
// TiledImage. Nothing here touches a file.
#pragma once

#include <cstdint>

#include "protocol/FilterProtocol.h"

struct TiledImage;
struct MetadataBlock;

enum JpegResult : int16_t {
    kJpegDone = 0,
    kJpegFailed = 1,
    // The picture is complete, but a metadata marker that the format cannot hold (an ICC
    // profile of more than 255 chunks, an Exif or IPTC block over 65,533 bytes) was left out.
    kJpegDoneWithoutMarkers = 2,
};

// The largest picture side: libjpeg's own limit.
constexpr int32_t kJpegMaxSide = 65500;
// The largest profile the ICC chunks can carry: 255 chunks of 65,519 bytes.
constexpr uint64_t kIccChunkBytes = 65519;
constexpr uint64_t kIccMaxChunks = 255;
// The most data one marker can hold.
constexpr int32_t kJpegMaxMarkerData = 65533;

// Compresses the rect's width x height (each raised to 16) of the image, read from its column 0
// and row 0, into block. The ICC profile and the two blocks may be null. kJpegFailed on any
// library error (a block too small, a side over the limit) with *written 0.
int16_t CompressImageToJpeg(const TiledImage* image, const VRect& rect, uint8_t* block, uint64_t capacity,
                            int16_t quality, uint64_t* written, uint64_t iccLength, const uint8_t* iccData,
                            MetadataBlock* app13, MetadataBlock* app1);
// Decodes the JPEG of size bytes at block into an 8-bit RGBA or 8-bit grey image. The picture's
// frame must be the rect's size: any other is refused before a row is decoded. kJpegFailed for
// that, for a damaged or truncated JPEG, and for one whose data the library finds corrupt; the
// image may then hold part of the picture.
int16_t DecompressJpegToImage(TiledImage* image, const VRect& rect, const uint8_t* block, uint64_t size);

// The output block for a w x h picture: w x h x 6 bytes with each side raised to 16, which the
// compressed picture does not reach, plus room for the file's tables and every marker it will
// carry (the profile's chunks and both blocks, built or not). In 64 bits: large pictures pass 4 GB.
uint64_t JpegWorkBlockSize(int32_t width, int32_t height, uint64_t iccLength, const MetadataBlock* app13,
                           const MetadataBlock* app1);

// The encoder's tables, indexed by quality / 10: quantisation in natural order, and the
// luminance sampling factors (horizontal, vertical).
constexpr int32_t kJpegQualityEntries = 11;
struct JpegQuantEntry {
    uint32_t luminance[64];
    uint32_t chrominance[64];
};
extern const JpegQuantEntry kJpegQuantTables[kJpegQualityEntries];
extern const uint8_t kJpegSamplingTable[kJpegQualityEntries][2];
