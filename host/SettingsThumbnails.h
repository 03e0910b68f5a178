// The picture a settings stream carries: since version 40 a JPEG block of at most 128 x 128
// pixels, in versions 22 to 39 a raw RGB block at an earlier place, which is still read but
// never written. The writer compresses the swatch; the reader decodes into a pending picture
// that reaches the swatch only when the whole stream was read intact.
#pragma once

#include <cstdint>

#include "base/TiledImage.h"
#include "host/FilePrimitives.h"

struct MetadataBlock;
struct WorkState;

constexpr int32_t kThumbnailSide = 128;
constexpr int16_t kThumbnailQuality = 80;
// The most JPEG bytes the reader takes in; a larger picture is skipped.
constexpr int32_t kThumbnailReadBuffer = 49152;
constexpr int32_t kLegacyThumbnailSide = 64;
constexpr int32_t kLegacyThumbnailBytes = kLegacyThumbnailSide * kLegacyThumbnailSide * 3;

enum ThumbnailResult : int16_t {
    kThumbnailWritten = 0,
    kThumbnailNoImage = 1,
    kThumbnailNoPixels = 2,
    // Written, but a metadata marker that a JPEG cannot hold was left out.
    kThumbnailMarkersOmitted = 4,
    kThumbnailEncodeFailed = 5,
    // kMemFullErr: no room to compress; kWriteErr: the file refused the bytes.
};

// Writes the swatch as a width x height thumbnail block; a stream whose picture cannot be made
// gets the flag word 0 and stays readable.
int16_t WriteThumbnailBlock(WorkState* workState, FileHandle* file, bool header, int32_t width, int32_t height,
                            int16_t quality);
// Compresses the image with the given profile and blocks (each may be null; the blocks are built
// here when they are not yet) and writes the JPEG, after the words 1, width, height and byte count
// when header is set. On any failure before the write nothing at all is written.
int16_t WriteThumbnailJpeg(const TiledImage* image, FileHandle* file, bool header, int16_t quality,
                           int32_t iccSize, const uint8_t* iccData, MetadataBlock* iptc, MetadataBlock* exif);
// The legacy block of a version-47 stream: the single word 0.
OSErr WriteThumbnailPlaceholder(WorkState* workState, FileHandle* file);

// What the reader found in a stream's thumbnail blocks, held until the stream is known intact.
struct PendingThumbnail {
    TiledImage picture;  // the decoded picture; no tiles when there is none
    int32_t width;       // the recorded thumbnail size; 0 without a picture
    int32_t height;
    bool found;
};

void PendingThumbnailInit(PendingThumbnail* pending, WorkState* workState);
// Each reads its block and decodes its picture when the swatch exists. kReadErr for a damaged
// block (truncated, a negative length, a JPEG that does not decode): nothing after it can be
// trusted. A JPEG longer than the read buffer is skipped and the stream goes on.
OSErr ReadThumbnailBlock(WorkState* workState, FileHandle* file, PendingThumbnail* pending);
OSErr ReadLegacyThumbnail(WorkState* workState, FileHandle* file, PendingThumbnail* pending);
// Hands a found picture to the swatch and records the thumbnail size in the work state.
void PendingThumbnailCommit(WorkState* workState, PendingThumbnail* pending, uint8_t* found);
void PendingThumbnailRelease(PendingThumbnail* pending);

// The picture of a settings file, resampled into target (already bound) as size x size; false
// when the file has none, cannot be read, is a link, or the target cannot be made.
bool LoadSettingsThumbnail(const char* path, TiledImage* target, WorkState* workState, int32_t size);
