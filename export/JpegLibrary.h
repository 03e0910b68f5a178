// The encoder's compress object with the four fields its header markers read, and the writer of
// those markers; shared by the codec and the marker writer only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

extern "C" {
#include <jpeglib.h>
#include <jerror.h>
}

struct MetadataBlock;

struct JpegCompressExt {
    jpeg_compress_struct library;  // first: the library's callbacks get its address
    const uint8_t* iccData;
    uint64_t iccLength;  // 0 when iccData is null
    MetadataBlock* app13;
    MetadataBlock* app1;
    bool markersOmitted;  // set when a marker did not fit the format and was left out
};

// Writes the program's markers after the library's start-of-image and JFIF markers, before its
// tables: the comment with the web address, the Exif APP1 block, the ICC profile's APP2 chunks
// and the IPTC APP13 block.
void WriteJpegFileHeader(JpegCompressExt* ext);
// The profile as APP2 chunks of at most 65,519 bytes, each with "ICC_PROFILE", its sequence
// number and the chunk count. A profile of more than 255 chunks is left out.
void WriteIccProfileMarkers(JpegCompressExt* ext, const uint8_t* data, uint64_t length);
