// What the stand-in host's OpenImageIO side reads of a TIFF through libtiff itself, beside
// OpenImageIO's reader: the first directory's fields that reader gets wrong or does not check, the
// default of one bit per sample, and the warning libjpeg gives for a strip or tile cut short.
#pragma once

#include <cstdint>
#include <string>

#include <tiffio.h>

// Starts listening to libtiff's warnings (once) and forgets those of earlier reads; then the
// first warning since that the JPEG data of a strip or tile ended early, or nothing.
void HostTiffJpegEndListen();
std::string HostTiffJpegEndHeard();

// One bit per sample by default for every directory libtiff reads while it lives, where oneBit
// says so: the field, where a directory has it, replaces that default.
class HostTiffOneBitByDefault {
public:
    explicit HostTiffOneBitByDefault(bool oneBit);
    ~HostTiffOneBitByDefault();
    HostTiffOneBitByDefault(const HostTiffOneBitByDefault&) = delete;
    HostTiffOneBitByDefault& operator=(const HostTiffOneBitByDefault&) = delete;
};

// A TIFF's open file as libtiff reads it, each read at its own offset: the descriptor's own
// offset is shared with the stream OpenImageIO reads through, and is left alone. libtiff's
// messages about it are kept, the first as the reason, and reach neither the error stream nor
// OpenImageIO's handlers.
struct HostTiffFile {
    int fd = -1;
    uint64_t size = 0;
    uint64_t position = 0;
    std::string message;
};

// A TIFF's first directory as libtiff reads it by its own rules, looked at before OpenImageIO
// reads the file and while it does: whether the file is one of those that hold one bit per sample
// without saying so, which of its extra samples is premultiplied alpha, and whether an
// uncompressed file holds the pixels it claims.
class HostTiffDirectoryLook {
public:
    HostTiffDirectoryLook() = default;
    ~HostTiffDirectoryLook();
    HostTiffDirectoryLook(const HostTiffDirectoryLook&) = delete;
    HostTiffDirectoryLook& operator=(const HostTiffDirectoryLook&) = delete;

    // Reads the open file's first directory, libtiff's messages about it kept, the first as the
    // reason; false with the reason.
    bool Open(int fd, uint64_t fileBytes, std::string* error);

    // Whether the file lacks a BitsPerSample field and is compressed, if at all, as a bilevel
    // picture may be, its samples kept as they are (none, the fax codings, LZW, Deflate, PackBits,
    // LZMA, Zstandard): the files for which a missing field means one bit. JPEG, old-style or
    // not, holds samples of 8 bits or more whatever the field says.
    bool OneBitPerSampleByDefault() const;

    // Whether OpenImageIO's channel alphaChannel of its `channels` is an extra sample the file
    // marks as premultiplied alpha (ExtraSamples 1). The extra samples are the file's last
    // channels, after its colour, as OpenImageIO reports them (CMYK made RGB). Alpha the file
    // marks unassociated, or does not mark, holds straight colour.
    bool AlphaAssociated(int alphaChannel, int channels) const;

    // An uncompressed TIFF holds its pixels as they are: a file shorter than they are is cut
    // short or damaged, whatever the library makes of the strips it lacks (the fuzzer's file of
    // 881 bytes, one strip of 97 bytes, was read without a word as 12 x 63496 pixels, nearly all
    // made up). Counted from the TIFF's own fields: OpenImageIO reports the channels it expands
    // the file to (three for a palette, eight bits for one). False with the reason.
    bool UncompressedFits(std::string* error) const;

private:
    HostTiffFile file_;
    TIFF* tiff_ = nullptr;
};
