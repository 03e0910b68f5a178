// Writing and reading the thumbnail blocks of settings streams.
#include "host/SettingsThumbnails.h"

#include <cstdlib>
#include <cstring>

#include "base/TexelAccess.h"
#include "export/JpegCodec.h"
#include "export/MetadataBlock.h"
#include "host/SettingsStream.h"
#include "export/Swatch.h"
#include "host/WorkState.h"
#include "render/ImageCopy.h"

namespace {

// The JPEG goes to the file in pieces: a picture of an export can pass 2 GB.
constexpr int32_t kWritePiece = 1 << 24;
// Bytes passed over are read into a stack buffer of this size, so skipping a block of any length
// needs no allocation.
constexpr int32_t kSkipPiece = 4096;

// A negative side becomes 0 and one above kThumbnailSide becomes kThumbnailSide, so a damaged
// header cannot ask for a larger picture; a side of 0 later makes CreatePendingPicture fail.
int32_t ClampSide(int32_t side) { return side < 0 ? 0 : (side > kThumbnailSide ? kThumbnailSide : side); }

// Big-endian: the bytes 00 00 01 00 give 256. A short read returns false and leaves *word
// untouched.
bool ReadWordExact(FileHandle* file, int32_t* word)
{
    uint8_t bytes[4];
    int32_t n = 4;
    FileReadBytes(file, bytes, &n);
    if (n != 4)
        return false;
    *word = int32_t((uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) |
                    uint32_t(bytes[3]));
    return true;
}

bool ReadExact(FileHandle* file, uint8_t* buffer, int32_t n)
{
    // FileReadBytes reports the count it actually read through got, so only a full read of n bytes
    // returns true.
    int32_t got = n;
    FileReadBytes(file, buffer, &got);
    return got == n;
}

// Passes n bytes; false when the file ends first.
bool SkipExact(FileHandle* file, int32_t n)
{
    uint8_t scratch[kSkipPiece];
    // Reads in pieces of at most 4096 bytes: n = 10000 reads 4096, 4096, then 1808. An n of 0 or
    // less returns true at once.
    while (n > 0) {
        const int32_t piece = n < kSkipPiece ? n : kSkipPiece;
        if (!ReadExact(file, scratch, piece))
            return false;
        n -= piece;
    }
    return true;
}

OSErr WriteAll(FileHandle* file, const uint8_t* bytes, uint64_t n)
{
    while (n > 0) {
        // Each write takes a 32-bit count, so data is split into pieces of at most 16 MiB: 40 MiB
        // goes as 16, 16 and 8. A failed or short piece stops with kWriteErr, and the pieces
        // before it stay in the file.
        const int32_t piece = n < uint64_t(kWritePiece) ? int32_t(n) : kWritePiece;
        int32_t written = piece;
        const OSErr result = FileWriteBytes(file, bytes, &written);
        if (result != kNoErr || written != piece)
            return kWriteErr;
        bytes += piece;
        n -= uint64_t(piece);
    }
    return kNoErr;
}

// A block replaces what an earlier one held; its first word is the flag. False when the file
// ends before it.
bool StartBlock(FileHandle* file, PendingThumbnail* pending, int32_t* flag)
{
    // The earlier picture is released before the flag is read, so an empty, skipped or failed
    // block never leaves a previous block's picture marked found.
    TiledImageRelease(&pending->picture);
    pending->found = false;
    pending->width = pending->height = 0;
    return ReadWordExact(file, flag);
}

// Creates the pending picture at the recorded size; false when it cannot be made (a side of 0).
bool CreatePendingPicture(PendingThumbnail* pending, int32_t width, int32_t height)
{
    return TiledImageCreateNoBorder(&pending->picture, width, height, kPixelRgba8, kAddressClamp);
}

}  // namespace

// Copies the swatch into a new width x height picture and writes it through WriteThumbnailJpeg. No
// swatch, no picture, or an encoding that wrote nothing falls through to the empty block.
int16_t WriteThumbnailBlock(WorkState* workState, FileHandle* file, bool header, int32_t width, int32_t height,
                            int16_t quality)
{
    TiledImage picture;
    // Without a work state the picture is bound to a null kernel table.
    TiledImageBind(&picture, workState ? TiledImageGetKernelTable(&workState->previewImage) : nullptr);
    int16_t result = kThumbnailNoImage;
    if (SwatchExists(workState) && TiledImageCreateNoBorder(&picture, width, height, kPixelRgba8, kAddressClamp)) {
        SwatchCopyTo(workState, &picture);
        result = WriteThumbnailJpeg(&picture, file, header, quality, 0, nullptr, nullptr, nullptr);
        TiledImageRelease(&picture);
        // These results follow writes to the stream, or a failed write, so no placeholder may
        // follow. Every other result comes back before anything was written.
        if (result == kThumbnailWritten || result == kThumbnailMarkersOmitted || result == kWriteErr)
            return result;
    }
    // No picture could be made: the stream says so and stays readable.
    if (header)
        FileWriteInt32BE(file, 0);
    return kNoErr;
}

// Encodes level 0 into one malloc'd block sized by JpegWorkBlockSize. With header it first writes
// flag 1, width, height and the byte count, then the JPEG bytes in pieces.
int16_t WriteThumbnailJpeg(const TiledImage* image, FileHandle* file, bool header, int16_t quality,
                           int32_t iccSize, const uint8_t* iccData, MetadataBlock* iptc, MetadataBlock* exif)
{
    if (!image)
        return kThumbnailNoImage;
    if (image->tileCount == 0)
        return kThumbnailNoPixels;
    BuildIptcResource(iptc, kMetadataJpeg, false);
    BuildExifBlock(exif, kMetadataJpeg, false);

    // Sides below 16 are raised only for the block size and the header; the encoded rectangle
    // keeps the real sides. A 10 x 40 image has 16 x 40 in the header.
    const int32_t width = image->levelWidth[0] < 16 ? 16 : image->levelWidth[0];
    const int32_t height = image->levelHeight[0] < 16 ? 16 : image->levelHeight[0];
    // ICC data counts only when both the pointer and a positive size are given.
    const uint64_t iccLength = iccData && iccSize > 0 ? uint64_t(iccSize) : 0;
    const uint64_t capacity = JpegWorkBlockSize(width, height, iccLength, iptc, exif);
    // Where size_t is narrower than the capacity, the block is refused rather than truncated.
    if (capacity > uint64_t(SIZE_MAX))
        return kMemFullErr;
    uint8_t* block = static_cast<uint8_t*>(std::malloc(size_t(capacity)));
    if (!block)
        return kMemFullErr;

    uint64_t written = 0;
    const VRect rect = {0, 0, image->levelHeight[0], image->levelWidth[0]};
    const int16_t encoded =
        CompressImageToJpeg(image, rect, block, capacity, quality, &written, iccLength, iccData, iptc, exif);
    // A block header holds the byte count in one word.
    if (encoded == kJpegFailed || written == 0 || (header && written > uint64_t(INT32_MAX))) {
        std::free(block);
        return kThumbnailEncodeFailed;
    }
    OSErr result = kNoErr;
    if (header) {
        FileWriteInt32BE(file, 1);
        FileWriteInt32BE(file, width);
        FileWriteInt32BE(file, height);
        result = FileWriteInt32BE(file, int32_t(written));
    }
    if (result == kNoErr)
        result = WriteAll(file, block, written);
    std::free(block);
    if (result != kNoErr)
        return kWriteErr;
    // A picture encoded without its metadata markers is still written, but is reported apart.
    return encoded == kJpegDoneWithoutMarkers ? kThumbnailMarkersOmitted : kThumbnailWritten;
}

// A lone flag word of 0, which the readers take as an empty block.
OSErr WriteThumbnailPlaceholder(WorkState*, FileHandle* file) { return FileWriteInt32BE(file, 0); }

// Must run before the first read, since StartBlock releases pending->picture.
void PendingThumbnailInit(PendingThumbnail* pending, WorkState* workState)
{
    TiledImageBind(&pending->picture, workState ? TiledImageGetKernelTable(&workState->previewImage) : nullptr);
    pending->width = 0;
    pending->height = 0;
    pending->found = false;
}

// Block layout: flag, width, height, byte count, then the JPEG bytes. A flag of 0 has nothing
// after it.
OSErr ReadThumbnailBlock(WorkState* workState, FileHandle* file, PendingThumbnail* pending)
{
    int32_t flag = 0;
    if (!StartBlock(file, pending, &flag))
        return kReadErr;
    if (flag == 0)
        return kNoErr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t length = 0;
    if (!ReadWordExact(file, &width) || !ReadWordExact(file, &height) || !ReadWordExact(file, &length))
        return kReadErr;
    // The sides are kept even when the bytes are skipped, so the commit still passes them to the
    // work state.
    pending->width = ClampSide(width);
    pending->height = ClampSide(height);
    // A negative count would let SkipExact succeed without moving, and the following blocks would
    // be misread.
    if (length < 0)
        return kReadErr;

    // Only a flag below 2, an existing swatch and a count within kThumbnailReadBuffer are decoded.
    // Otherwise the bytes are passed over so that reading continues at the next block.
    const bool wanted = flag < 2 && SwatchExists(workState) && length <= kThumbnailReadBuffer;
    if (!wanted)
        return SkipExact(file, length) ? kNoErr : kReadErr;
    // At least one byte is asked for, so a count of 0 cannot be taken for a failed allocation.
    uint8_t* jpeg = static_cast<uint8_t*>(std::malloc(size_t(length > 0 ? length : 1)));
    // Running out of memory here loses only the thumbnail: the block is skipped and reading goes
    // on.
    if (!jpeg)
        return SkipExact(file, length) ? kNoErr : kReadErr;
    OSErr result = ReadExact(file, jpeg, length) ? kNoErr : kReadErr;
    // When the picture cannot be created (a side of 0), the bytes are consumed, the result stays
    // kNoErr and found stays false.
    if (result == kNoErr && CreatePendingPicture(pending, pending->width, pending->height)) {
        const VRect rect = {0, 0, pending->height, pending->width};
        // The picture is never larger than the swatch, so only its level 0 is ever read.
        if (DecompressJpegToImage(&pending->picture, rect, jpeg, uint64_t(length)) == kJpegDone) {
            pending->found = true;
        } else {
            // A failed decode frees the picture, so nothing half-filled is committed.
            TiledImageRelease(&pending->picture);
            result = kReadErr;
        }
    }
    std::free(jpeg);
    return result;
}

// Old block layout: flag, side, an unused word, then 64 rows of 64 RGB triplets
// (kLegacyThumbnailBytes).
OSErr ReadLegacyThumbnail(WorkState* workState, FileHandle* file, PendingThumbnail* pending)
{
    int32_t flag = 0;
    if (!StartBlock(file, pending, &flag))
        return kReadErr;
    if (flag == 0)
        return kNoErr;
    int32_t side = 0;
    int32_t ignored = 0;
    if (!ReadWordExact(file, &side) || !ReadWordExact(file, &ignored))
        return kReadErr;
    pending->width = pending->height = ClampSide(side);
    // Old writers always wrote 64 x 64 pixels; the block has that length whatever it says.
    if (side != kLegacyThumbnailSide || !SwatchExists(workState) ||
        !CreatePendingPicture(pending, kLegacyThumbnailSide, kLegacyThumbnailSide))
        return SkipExact(file, kLegacyThumbnailBytes) ? kNoErr : kReadErr;
    uint8_t row[kLegacyThumbnailSide * 3];
    for (int32_t y = 0; y < kLegacyThumbnailSide; ++y) {
        // A short row frees the picture and leaves found false.
        if (!ReadExact(file, row, int32_t(sizeof row))) {
            TiledImageRelease(&pending->picture);
            return kReadErr;
        }
        for (int32_t x = 0; x < kLegacyThumbnailSide; ++x)
            TiledImagePutRgba8(x, y, &pending->picture, 0, row[3 * x], row[3 * x + 1], row[3 * x + 2], 255);
    }
    pending->found = true;
    return kNoErr;
}

// The sides always reach the work state, even from an empty block. The swatch and *found change
// only when a picture was decoded. The pending picture is freed by PendingThumbnailRelease, not
// here.
void PendingThumbnailCommit(WorkState* workState, PendingThumbnail* pending, uint8_t* found)
{
    if (workState) {
        workState->thumbWidth = pending->width;
        workState->thumbHeight = pending->height;
    }
    if (!pending->found)
        return;
    SwatchCopyFrom(workState, &pending->picture);
    if (found)
        *found = 1;
}

void PendingThumbnailRelease(PendingThumbnail* pending) { TiledImageRelease(&pending->picture); }

bool LoadSettingsThumbnail(const char* path, TiledImage* target, WorkState* workState, int32_t size)
{
    // The swatch holds the grey ramp before the read and keeps it when no thumbnail is found.
    SwatchFillRamp(workState);
    PathRecord record = {};
    StrCopy(record.path, path, kPathChars);
    uint8_t found = 0;
    // The files previewed so are the memory dots of the shared temporary folder: a link planted
    // under a dot's name is not followed.
    ReadSettingsStream(workState, &record, int16_t(kReadThumbnailOnly | kReadUnlessLink), &found);
    if (!found)
        return false;
    // The target is size x size, and the swatch, now holding the read thumbnail, is resampled into
    // it.
    if (!TiledImageCreateNoBorder(target, size, size, kPixelRgba8, kAddressClamp))
        return false;
    SwatchCopyTo(workState, target);
    return true;
}
