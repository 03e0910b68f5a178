// The stand-in host's own reading of a TIFF through libtiff, inside its OpenImageIO library.
#include "hostsim/HostOiioTiff.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string_view>

#include <fcntl.h>
#include <unistd.h>

#include "hostsim/HostMessageText.h"

namespace {

// libjpeg only warns where the JPEG data of a TIFF's strip or tile ends before its image does,
// and fills the rest in as grey; libtiff passes the warning on under the name of its JPEG codec
// ("JPEGLib") or of its old-style JPEG codec ("LibJpeg"), to OpenImageIO's handler, which keeps it
// to itself when the read goes on. A handler of the host's, which libtiff calls beside
// OpenImageIO's, keeps the first such warning of a read, and the file is damaged. An old-style
// JPEG strip cut short is told so alone: its strips hold the coded data without the end marker
// that the host looks for in a JPEG strip or tile before the read.
std::mutex gJpegEndMutex;
std::string gJpegEnd;

void NoteJpegEnd(thandle_t, const char* module, const char* format, va_list arguments)
{
    if (!module || (std::strcmp(module, "JPEGLib") != 0 && std::strcmp(module, "LibJpeg") != 0))
        return;
    char text[256];
    std::vsnprintf(text, sizeof text, format, arguments);
    // "Premature end of JPEG file", "Corrupt JPEG data: premature end of data segment".
    const std::string_view said(text), sign("premature end");
    const auto found = std::search(said.begin(), said.end(), sign.begin(), sign.end(), [](char a, char b) {
        return std::tolower(uint8_t(a)) == b;
    });
    std::lock_guard<std::mutex> lock(gJpegEndMutex);
    if (found != said.end() && gJpegEnd.empty())
        gJpegEnd = text;
}

// A TIFF without a BitsPerSample field holds one bit per sample, as the format has it (Pillow
// writes its bilevel images so), where OpenImageIO takes eight and reads bytes that are not there.
// While such a file is read, each directory libtiff reads starts with one bit per sample set, which
// the field, where a directory has it, replaces (libtiff sets the defaults of each directory it
// reads, then calls the extender). Other files are left to libtiff's own rules: an old-style JPEG
// TIFF without the field holds 8 bits, as its JPEG data does.
TIFFExtendProc gTiffExtenderBefore = nullptr;
std::atomic<bool> gTiffOneBitByDefault = false;

void SetTheStandardBitsPerSample(TIFF* tiff)
{
    if (gTiffOneBitByDefault && TIFFGetMode(tiff) == O_RDONLY)
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 1);
    if (gTiffExtenderBefore)
        gTiffExtenderBefore(tiff);
}

tmsize_t TiffFileRead(thandle_t handle, void* buffer, tmsize_t bytes)
{
    auto* file = static_cast<HostTiffFile*>(handle);
    const ssize_t got = pread(file->fd, buffer, size_t(bytes), off_t(file->position));
    if (got > 0)
        file->position += uint64_t(got);
    return got;
}

tmsize_t TiffFileWrite(thandle_t, void*, tmsize_t)
{
    return -1;
}

toff_t TiffFileSeek(thandle_t handle, toff_t offset, int whence)
{
    auto* file = static_cast<HostTiffFile*>(handle);
    const uint64_t base = whence == SEEK_CUR ? file->position : whence == SEEK_END ? file->size : 0;
    file->position = base + offset;
    return file->position;
}

int TiffFileClose(thandle_t)
{
    return 0;
}

toff_t TiffFileSize(thandle_t handle)
{
    return static_cast<HostTiffFile*>(handle)->size;
}

int TiffFileMap(thandle_t, void**, toff_t*)
{
    return 0;
}

void TiffFileUnmap(thandle_t, void*, toff_t) {}

int TiffFileMessage(TIFF*, void* handle, const char*, const char* format, va_list arguments)
{
    auto* file = static_cast<HostTiffFile*>(handle);
    if (file->message.empty()) {
        char text[256];
        std::vsnprintf(text, sizeof text, format, arguments);
        file->message = text;
    }
    return 1;
}

// a * b, or UINT64_MAX where that overflows.
uint64_t SaturatingProduct(uint64_t a, uint64_t b)
{
    return a != 0 && b > UINT64_MAX / a ? UINT64_MAX : a * b;
}

// The bytes of a TIFF's first image as the file stores them uncompressed: the samples per pixel
// and the bits per sample the file holds (a palette's index, not the colour it stands for; a
// 1-bit pixel in a bit), in one plane or in a plane per sample, in strips of the rows per strip
// it says (the last strip of a plane holding the rows left) or in whole tiles. libtiff's counts
// are 0 where they overflow, which no image of a pixel or more has: that, and a product that
// overflows here, is a claim without bound (UINT64_MAX), never one that wraps to a few bytes.
uint64_t TiffStoredBytes(TIFF* tiff)
{
    if (TIFFIsTiled(tiff)) {
        const uint64_t tiles = TIFFNumberOfTiles(tiff);
        const uint64_t tileBytes = TIFFTileSize64(tiff);
        return tiles == 0 || tileBytes == 0 ? UINT64_MAX : SaturatingProduct(tiles, tileBytes);
    }
    uint32_t height = 0;
    uint32_t rowsPerStrip = 0;
    uint16_t samples = 1;
    uint16_t planar = PLANARCONFIG_CONTIG;
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
    rowsPerStrip = std::clamp<uint32_t>(rowsPerStrip, 1, std::max<uint32_t>(height, 1));
    const uint64_t strips = (uint64_t(height) + rowsPerStrip - 1) / rowsPerStrip;
    if (strips == 0)
        return 0;
    const uint64_t lastRows = uint64_t(height) - (strips - 1) * rowsPerStrip;
    // A strip of a plane per sample holds one sample of each pixel: libtiff sizes it so.
    const uint64_t stripBytes = TIFFVStripSize64(tiff, rowsPerStrip);
    const uint64_t lastBytes = TIFFVStripSize64(tiff, uint32_t(lastRows));
    if (stripBytes == 0 || lastBytes == 0)
        return UINT64_MAX;
    const uint64_t before = SaturatingProduct(strips - 1, stripBytes);
    const uint64_t plane = before > UINT64_MAX - lastBytes ? UINT64_MAX : before + lastBytes;
    return SaturatingProduct(plane, planar == PLANARCONFIG_SEPARATE ? samples : 1);
}

}  // namespace

void HostTiffJpegEndListen()
{
    static const bool once = [] {
        TIFFSetWarningHandlerExt(NoteJpegEnd);
        return true;
    }();
    (void)once;
    std::lock_guard<std::mutex> lock(gJpegEndMutex);
    gJpegEnd.clear();
}

std::string HostTiffJpegEndHeard()
{
    std::lock_guard<std::mutex> lock(gJpegEndMutex);
    return gJpegEnd;
}

HostTiffOneBitByDefault::HostTiffOneBitByDefault(bool oneBit)
{
    static const bool once = [] {
        gTiffExtenderBefore = TIFFSetTagExtender(SetTheStandardBitsPerSample);
        return true;
    }();
    (void)once;
    gTiffOneBitByDefault = oneBit;
}

HostTiffOneBitByDefault::~HostTiffOneBitByDefault()
{
    gTiffOneBitByDefault = false;
}

HostTiffDirectoryLook::~HostTiffDirectoryLook()
{
    if (tiff_)
        TIFFClose(tiff_);
}

bool HostTiffDirectoryLook::Open(int fd, uint64_t fileBytes, std::string* error)
{
    file_ = HostTiffFile{fd, fileBytes, 0, std::string()};
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options) {
        *error = "out of memory";
        return false;
    }
    TIFFOpenOptionsSetErrorHandlerExtR(options, TiffFileMessage, &file_);
    TIFFOpenOptionsSetWarningHandlerExtR(options, TiffFileMessage, &file_);
    tiff_ = TIFFClientOpenExt("TIFF", "rm", &file_, TiffFileRead, TiffFileWrite, TiffFileSeek, TiffFileClose,
                              TiffFileSize, TiffFileMap, TiffFileUnmap, options);
    TIFFOpenOptionsFree(options);
    if (!tiff_) {
        *error = "the file is damaged: " + HostMessageReason(file_.message, "its TIFF directory cannot be read");
        return false;
    }
    return true;
}

bool HostTiffDirectoryLook::OneBitPerSampleByDefault() const
{
    uint16_t bits = 0;
    if (TIFFGetField(tiff_, TIFFTAG_BITSPERSAMPLE, &bits))
        return false;
    uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tiff_, TIFFTAG_COMPRESSION, &compression);
    for (const uint16_t bilevel : {COMPRESSION_NONE, COMPRESSION_CCITTRLE, COMPRESSION_CCITTRLEW, COMPRESSION_CCITTFAX3,
                                   COMPRESSION_CCITTFAX4, COMPRESSION_LZW, COMPRESSION_ADOBE_DEFLATE,
                                   COMPRESSION_DEFLATE, COMPRESSION_PACKBITS, COMPRESSION_LZMA, COMPRESSION_ZSTD})
        if (compression == bilevel)
            return true;
    return false;
}

bool HostTiffDirectoryLook::AlphaAssociated(int alphaChannel, int channels) const
{
    uint16_t count = 0;
    const uint16_t* kinds = nullptr;
    if (!TIFFGetField(tiff_, TIFFTAG_EXTRASAMPLES, &count, &kinds) || !kinds)
        return false;
    const int extra = alphaChannel - (channels - int(count));
    return extra >= 0 && extra < int(count) && kinds[extra] == EXTRASAMPLE_ASSOCALPHA;
}

bool HostTiffDirectoryLook::UncompressedFits(std::string* error) const
{
    uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tiff_, TIFFTAG_COMPRESSION, &compression);
    if (compression != COMPRESSION_NONE || TiffStoredBytes(tiff_) <= file_.size)
        return true;
    *error = "the file is too short for the uncompressed pixels it claims (damaged?)";
    return false;
}
