// Choosing the reader and writer of an image file, loading OpenImageIO's library when a file needs
// it, and writing an output whole beside its target.
#include "hostsim/HostImageFile.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <exception>
#include <filesystem>
#include <istream>
#include <iterator>
#include <streambuf>
#include <string>
#include <system_error>
#include <vector>

#include "hostsim/HostMessageText.h"
#include "hostsim/HostOpenExrPicture.h"
#include "hostsim/HostOutputFile.h"
#include "hostsim/HostPlatform.h"
#if defined(TARVOLA_HAVE_OIIO)
#include "hostsim/HostPlatformPosix.h"
#endif

namespace {

// The formats OpenImageIO reads and writes for the host: its name of the reader and writer, the
// name a user knows, the extensions that choose it, whether the host writes it (a GIF's palette
// would change the pixels), the longest side it holds where the host's sides are too long for it
// (0 where they are not: libjpeg's writer ends the program on a longer one, and libpng's refuses
// one only once the render is done), and what its writer holds of its own while it writes.
struct OiioFormat {
    const char* name;
    const char* title;
    const char* extensions[2];
    bool written;
    int32_t mostSide;
    // A copy of the image as the file stores it, of samples of copySampleBytes bytes (0: the
    // document's; kHalfOrFloat: halves of 8- and 16-bit documents, floats of float ones), up to
    // copyMostMB (0: none, -1: whole), and ownMB of buffers besides. Measured with OpenImageIO
    // 2.4 up to 8192 x 4096: a JPEG's writer keeps the whole image in 8 bits and some 1 MB more,
    // a TIFF's up to 33 MB, an OpenEXR's up to 88 MB (15 MB for a 1024 x 512 image); PNG's and
    // Radiance's a row.
    int copySampleBytes;
    int copyMostMB;
    int ownMB;
};
constexpr int kHalfOrFloat = -1;
const OiioFormat kOiioFormats[] = {
    {"png", "PNG", {".png"}, true, 1000000, 0, 0, 0},
    {"jpeg", "JPEG", {".jpg", ".jpeg"}, true, 65500, 1, -1, 8},
    {"tiff", "TIFF", {".tif", ".tiff"}, true, 0, 0, 32, 16},
    {"openexr", "OpenEXR", {".exr"}, true, 0, kHalfOrFloat, 64, 48},
    {"hdr", "Radiance", {".hdr"}, true, 0, 0, 0, 0},
    {"gif", "GIF", {".gif"}, false, 0, 0, 0, 0},
};
constexpr char kNetpbmExtensions[] = ".pgm .ppm .pnm .pam .pfm";

std::string LowerExtension(const std::string& name)
{
    std::string ext = std::filesystem::path(name).extension().string();
    for (char& c : ext)
        c = char(std::tolower(uint8_t(c)));
    return ext;
}

const OiioFormat* FormatOfExtension(const std::string& name)
{
    const std::string ext = LowerExtension(name);
    for (const OiioFormat& format : kOiioFormats)
        for (const char* known : format.extensions)
            if (known && ext == known)
                return &format;
    return nullptr;
}

// The extensions of the formats read (or written), for the messages.
std::string Extensions(bool writing)
{
    std::string list = kNetpbmExtensions;
    for (const OiioFormat& format : kOiioFormats)
        for (const char* ext : format.extensions)
            if (ext && (format.written || !writing))
                list += std::string(" ") + ext;
    return list;
}

#if defined(TARVOLA_HAVE_OIIO)
bool StartsWith(const std::string& head, const char* bytes, size_t count)
{
    return head.size() >= count && head.compare(0, count, bytes, count) == 0;
}

// The format whose signature the file begins with, or null.
const OiioFormat* FormatOfContent(const std::string& head)
{
    const char* name = nullptr;
    if (StartsWith(head, "\x89PNG\r\n\x1a\n", 8))
        name = "png";
    else if (StartsWith(head, "\xff\xd8\xff", 3))
        name = "jpeg";
    else if (StartsWith(head, "II*\0", 4) || StartsWith(head, "MM\0*", 4) || StartsWith(head, "II+\0", 4) ||
             StartsWith(head, "MM\0+", 4))
        name = "tiff";
    else if (StartsWith(head, "\x76\x2f\x31\x01", 4))
        name = "openexr";
    else if (StartsWith(head, "#?", 2))
        name = "hdr";
    else if (StartsWith(head, "GIF87a", 6) || StartsWith(head, "GIF89a", 6))
        name = "gif";
    for (const OiioFormat& format : kOiioFormats)
        if (name && std::string(format.name) == name)
            return &format;
    return nullptr;
}

// The open file as a stream, for the walks below that look a header over before OpenImageIO
// reads it: they read the very file that OpenImageIO then reads.
class OpenFileBuffer final : public std::streambuf {
public:
    explicit OpenFileBuffer(const HostInputFile& file) : file_(file) {}

protected:
    int_type underflow() override
    {
        if (gptr() < egptr())
            return traits_type::to_int_type(*gptr());
        const uint64_t at = start_ + uint64_t(egptr() - eback());
        const int64_t got = file_.ReadAt(at, buffer_, sizeof buffer_);
        if (got <= 0)
            return traits_type::eof();
        start_ = at;
        setg(buffer_, buffer_, buffer_ + got);
        return traits_type::to_int_type(*gptr());
    }
    pos_type seekoff(off_type offset, std::ios_base::seekdir from, std::ios_base::openmode mode) override
    {
        const off_type here = off_type(start_) + (gptr() - eback());
        const off_type base = from == std::ios_base::beg ? 0 : from == std::ios_base::cur ? here : off_type(file_.Size());
        return seekpos(pos_type(base + offset), mode);
    }
    pos_type seekpos(pos_type position, std::ios_base::openmode) override
    {
        if (off_type(position) < 0)
            return pos_type(off_type(-1));
        start_ = uint64_t(off_type(position));
        setg(buffer_, buffer_, buffer_);
        return position;
    }

private:
    const HostInputFile& file_;
    char buffer_[4096];
    uint64_t start_ = 0;  // the place in the file of the buffer's first byte
};

// The bytes of a value of a TIFF field type, or 0 for a type the library does not know.
int TiffTypeBytes(uint64_t type)
{
    // BYTE ASCII SHORT LONG RATIONAL SBYTE UNDEFINED SSHORT SLONG SRATIONAL FLOAT DOUBLE IFD, then
    // (14 and 15 unused) LONG8 SLONG8 IFD8.
    constexpr int kBytes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4, 0, 0, 8, 8, 8};
    return type < std::size(kBytes) ? kBytes[type] : 0;
}

// A TIFF's first directory (the image the host reads) places its values, and the strips or tiles
// of its pixels, by their offsets in the file. A file cut short places some past its end, where
// the library finds nothing and may make pixels up without a word (a JPEG-compressed strip's
// missing end is filled in): the directory, everything it places and every strip or tile must lie
// within the file. And a file cut with its directory rewritten to match places a JPEG-compressed
// strip or tile whose data ends early, which libjpeg fills in as grey with no more than a warning:
// each is a JPEG stream of its own, whose last bytes are its end marker (FF D9, which the coded
// data never holds). Old-style JPEG (compression 6) is not looked at here: its strips hold the
// coded data alone, without markers, and libjpeg's warning that the data ends early tells it as
// the image is read.
bool TiffDirectoryFits(const HostInputFile& file, uint64_t fileBytes, std::string* error)
{
    auto damaged = [&](const char* why) {
        *error = std::string("the file is damaged: ") + why + " (cut short?)";
        return false;
    };
    uint8_t head[16] = {};
    if (file.ReadAt(0, head, sizeof head) < 8)
        return damaged("its TIFF header ends early");
    const bool little = head[0] == 'I';
    auto number = [&](const uint8_t* bytes, int count) {
        uint64_t value = 0;
        for (int i = 0; i < count; ++i)
            value |= uint64_t(bytes[little ? i : count - 1 - i]) << (8 * i);
        return value;
    };
    // A BigTIFF's offsets and counts have 8 bytes, a classic TIFF's 4 (2 for its entry count).
    const bool big = number(head + 2, 2) == 43;
    const int offsetBytes = big ? 8 : 4;
    const int countBytes = big ? 8 : 2;
    const uint64_t entryBytes = big ? 20 : 12;
    const uint64_t directory = number(head + (big ? 8 : 4), offsetBytes);
    uint8_t field[8] = {};
    if (directory > fileBytes || file.ReadAt(directory, field, size_t(countBytes)) != countBytes)
        return damaged("its directory lies past the file's end");
    const uint64_t entries = number(field, countBytes);
    const uint64_t tableAt = directory + uint64_t(countBytes);
    if (entries > (fileBytes - tableAt) / entryBytes || tableAt + entries * entryBytes + uint64_t(offsetBytes) > fileBytes)
        return damaged("its directory runs past the file's end");
    std::vector<uint8_t> table(size_t(entries * entryBytes));
    if (file.ReadAt(tableAt, table.data(), table.size()) != int64_t(table.size()))
        return damaged("its directory cannot be read");
    // Where the strips' or tiles' offsets and byte counts lie: their number, the bytes of each and
    // their place in the file.
    struct Values {
        uint64_t count = 0;
        int bytes = 0;
        uint64_t at = 0;
    };
    Values offsets, counts;
    bool tiled = false;
    uint64_t compression = 1;
    for (uint64_t i = 0; i < entries; ++i) {
        const uint8_t* entry = table.data() + i * entryBytes;
        const uint64_t tag = number(entry, 2);
        const int bytes = TiffTypeBytes(number(entry + 2, 2));
        const uint64_t count = number(entry + 4, offsetBytes);
        if (bytes == 0)
            continue;
        if (count > fileBytes / uint64_t(bytes))
            return damaged("a field of its directory claims more bytes than the file holds");
        // Values that fit the entry are held in it; others lie where it says.
        const uint64_t total = count * uint64_t(bytes);
        uint64_t at = tableAt + i * entryBytes + (big ? 12 : 8);
        if (total > uint64_t(offsetBytes)) {
            at = number(entry + (big ? 12 : 8), offsetBytes);
            if (at > fileBytes || total > fileBytes - at)
                return damaged("a field of its directory lies past the file's end");
        }
        if (tag == 259 && count == 1 && total <= uint64_t(offsetBytes))  // Compression
            compression = number(entry + (big ? 12 : 8), bytes);
        if (tag == 273 || tag == 324) {  // StripOffsets, TileOffsets
            offsets = {count, bytes, at};
            tiled = tag == 324;
        }
        else if (tag == 279 || tag == 325)  // StripByteCounts, TileByteCounts
            counts = {count, bytes, at};
    }
    // Each strip or tile, a few thousand at a time.
    const uint64_t pieces = std::min(offsets.count, counts.count);
    constexpr uint64_t kAtOnce = 4096;
    std::vector<uint8_t> offsetBytesRead(kAtOnce * 8), countBytesRead(kAtOnce * 8);
    for (uint64_t first = 0; first < pieces; first += kAtOnce) {
        const uint64_t n = std::min(kAtOnce, pieces - first);
        const size_t offsetSpan = size_t(n) * size_t(offsets.bytes);
        const size_t countSpan = size_t(n) * size_t(counts.bytes);
        if (file.ReadAt(offsets.at + first * uint64_t(offsets.bytes), offsetBytesRead.data(), offsetSpan) !=
                int64_t(offsetSpan) ||
            file.ReadAt(counts.at + first * uint64_t(counts.bytes), countBytesRead.data(), countSpan) !=
                int64_t(countSpan))
            return damaged("its strips' places cannot be read");
        for (uint64_t k = 0; k < n; ++k) {
            const uint64_t at = number(offsetBytesRead.data() + k * uint64_t(offsets.bytes), offsets.bytes);
            const uint64_t length = number(countBytesRead.data() + k * uint64_t(counts.bytes), counts.bytes);
            if (at > fileBytes || length > fileBytes - at)
                return damaged("its pixels run past the file's end");
            uint8_t last[2] = {};
            if (compression == 7 && length > 0 &&
                (length < 2 || file.ReadAt(at + length - 2, last, 2) != 2 || last[0] != 0xFF || last[1] != 0xD9))
                return damaged(tiled ? "the JPEG data of a tile ends before its end marker"
                                     : "the JPEG data of a strip ends before its end marker");
        }
    }
    return true;
}

// OpenImageIO's GIF reader draws the first picture onto a canvas of the screen size its header
// declares as it opens the file, before the declared size can be looked at: it is checked here.
bool GifScreenFits(const std::string& head, uint64_t fileBytes, const HostMemoryCheck& fits, std::string* error)
{
    if (head.size() < 10) {
        *error = "the GIF file ends in its header";
        return false;
    }
    const int64_t width = uint8_t(head[6]) | uint8_t(head[7]) << 8;
    const int64_t height = uint8_t(head[8]) | uint8_t(head[9]) << 8;
    // The canvas is RGBA of 8-bit samples, which the reader hands over as the image.
    const uint64_t canvas = uint64_t(width) * uint64_t(height) * 4;
    return HostImageClaimFits(width, height, 1.0, fileBytes, error) &&
           HostImageShapeFits(HostImageShape{width, height, 4, 8, canvas}, fits, error);
}

// libpng allocates an ancillary chunk as long as its length says before reading it (a file of a
// few bytes can claim gigabytes): the chunks are walked here first, and each must fit the file.
// Whether a transparency chunk (tRNS) comes before the pixels in *transparencyChunk.
bool PngChunksFit(const HostInputFile& file, uint64_t fileBytes, bool* transparencyChunk, std::string* error)
{
    OpenFileBuffer buffer(file);
    std::istream in(&buffer);
    uint64_t at = 8;
    bool pixels = false;
    *transparencyChunk = false;
    while (at + 8 <= fileBytes) {
        uint8_t head[8];
        in.seekg(std::streamoff(at));
        if (!in.read(reinterpret_cast<char*>(head), sizeof head))
            break;
        const uint64_t length = uint64_t(head[0]) << 24 | uint64_t(head[1]) << 16 | uint64_t(head[2]) << 8 | head[3];
        if (at + 12 + length > fileBytes) {
            *error = "the PNG file is damaged: a chunk claims more bytes than the file holds";
            return false;
        }
        if (std::memcmp(head + 4, "IEND", 4) == 0)
            break;
        pixels = pixels || std::memcmp(head + 4, "IDAT", 4) == 0;
        *transparencyChunk = *transparencyChunk || (!pixels && std::memcmp(head + 4, "tRNS", 4) == 0);
        at += 12 + length;
    }
    return true;
}

// A PNG's size and kind of pixels, from its header chunk, are put to the memory check before
// OpenImageIO's libraries are loaded (a second or two under a limit on the address space): a file
// whose run cannot fit is refused at once. Grey, grey and alpha, RGB, a palette (made RGB) and
// RGBA, and an alpha more where a grey, RGB or palette image has a transparency chunk; samples of 1
// to 8 bits give 8-bit documents, of 16 bits 16-bit ones. A header that libpng refuses is left for
// it to say why.
bool PngHeaderFits(const HostInputFile& file, uint64_t fileBytes, bool transparencyChunk, const HostMemoryCheck& fits,
                   std::string* error)
{
    // The chunk's length and type, then its width, height, bit depth and colour type.
    uint8_t head[18] = {};
    if (file.ReadAt(8, head, sizeof head) != int64_t(sizeof head) || std::memcmp(head + 4, "IHDR", 4) != 0)
        return true;
    auto number = [](const uint8_t* bytes) {
        return int64_t(bytes[0]) << 24 | int64_t(bytes[1]) << 16 | int64_t(bytes[2]) << 8 | int64_t(bytes[3]);
    };
    const int64_t width = number(head + 8);
    const int64_t height = number(head + 12);
    const int32_t bits = head[16];
    const int32_t colourType = head[17];
    const bool anyBits = bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16;
    const bool known = (colourType == 0 && anyBits) || (colourType == 3 && anyBits && bits <= 8) ||
                       ((colourType == 2 || colourType == 4 || colourType == 6) && (bits == 8 || bits == 16));
    if (width < 1 || height < 1 || width > INT32_MAX || height > INT32_MAX || !known)
        return true;
    // The channels as OpenImageIO's reader will state them, a palette's image RGB.
    const int32_t stated = colourType == 0 ? 1 : colourType == 4 ? 2 : colourType == 6 ? 4 : 3;
    const bool transparent = transparencyChunk && (colourType == 0 || colourType == 2 || colourType == 3);
    const int32_t channels = stated + (transparent ? 1 : 0);
    const int32_t depth = bits == 16 ? 16 : 8;
    return HostImageClaimFits(width, height, double(stated) * (depth / 8), fileBytes, error) &&
           HostImageShapeFits(
               HostImageShape{width, height, channels, depth, HostImageReaderBytes(width, height, channels, 1)}, fits,
               error);
}

// The bytes of an OpenEXR attribute of a type whose value has one size, or -1.
int64_t OpenExrTypeBytes(const std::string& type)
{
    static const struct {
        const char* type;
        int64_t bytes;
    } kSizes[] = {
        {"box2i", 16},     {"box2f", 16},          {"chromaticities", 32}, {"compression", 1}, {"double", 8},
        {"envmap", 1},     {"float", 4},           {"int", 4},             {"keycode", 28},    {"lineOrder", 1},
        {"m33f", 36},      {"m33d", 72},           {"m44f", 64},           {"m44d", 128},      {"rational", 8},
        {"tiledesc", 9},   {"timecode", 8},        {"v2i", 8},             {"v2f", 8},         {"v2d", 16},
        {"v3i", 12},       {"v3f", 12},            {"v3d", 24},            {"deepImageState", 1},
    };
    for (const auto& known : kSizes)
        if (type == known.type)
            return known.bytes;
    return -1;
}

// A channel of an OpenEXR's list: its name and the bytes of its samples as stored (unsigned
// integers and floats 4, halves 2).
struct OpenExrChannel {
    std::string name;
    int32_t bytes = 0;
};

// Whether a channel list, read as OpenEXR reads it (names of up to 255 characters, each with 16
// bytes of description, its pixel type first, until an empty name), ends at the given place of
// the file; its channels in *channels.
bool OpenExrChannelsEndAt(std::istream* in, uint64_t end, std::vector<OpenExrChannel>* channels)
{
    channels->clear();
    for (;;) {
        OpenExrChannel channel;
        for (char c; in->get(c) && c != 0;) {
            if (channel.name.size() == 255)
                return false;
            channel.name.push_back(c);
        }
        if (!*in || uint64_t(in->tellg()) > end)
            return false;
        if (channel.name.empty())
            return uint64_t(in->tellg()) == end;
        uint8_t description[16] = {};
        in->read(reinterpret_cast<char*>(description), sizeof description);
        // Of its pixel type, halves take 2 bytes, unsigned integers and floats 4; a type OpenEXR
        // does not know is its own to refuse, counted here as the least.
        const uint32_t type = uint32_t(description[0]) | uint32_t(description[1]) << 8 |
                              uint32_t(description[2]) << 16 | uint32_t(description[3]) << 24;
        channel.bytes = type == 0 || type == 2 ? 4 : 2;
        channels->push_back(channel);
    }
}

// The threads OpenEXR decodes an image on for the host: one a processor, where the program may
// start threads freely and the run's memory holds their buffers, else fewer, down to none (the
// calling thread alone) under a limit on the program's memory, where a thread may not be had.
// The most whose run the check admits, tried halving; -1 where none is, with the reason of the
// last in *error.
int32_t OpenExrDecodeThreads(const HostOpenExrLayout& layout, int32_t colourPlanes, bool alpha,
                             const HostMemoryCheck& fits, std::string* error)
{
    for (int32_t threads = HostMemoryLimited() ? 0 : HostProcessorCount();; threads /= 2) {
        if (fits(HostOpenExrShape(layout, colourPlanes, alpha, threads), error))
            return threads;
        if (threads == 0)
            return -1;
    }
}

// OpenEXR's header reader makes each attribute as long as the file says before reading it (a
// file of a few bytes can claim gigabytes), sizes its table of chunks by the data window and its
// buffers by the tiles, or by the data window's width, for each of its threads: the header is
// walked here first. Every attribute must fit the file; the data window, in the picture's
// channels, and a tile (of the first part) must claim no more than the file can hold, and so must
// the table, whose every chunk has its 8-byte offset in the file. The display window, whose rest
// beyond the data is transparent, is put to the memory check instead, with the buffers OpenEXR
// decodes every channel of a chunk into, before OpenImageIO's libraries are loaded; the threads
// it decodes on, the most the memory has room for, in *decodeThreads.
// The reader reads an attribute of a type it knows by its content, not by the size the file
// gives: a float of 36 bytes is read as 4, and the next attribute read from inside it (the
// fuzzer's file of 577 bytes hid tiles of 4096 x 4096 there, for which OpenEXR took 256 MB); a
// channel list is read up to its empty name. So an attribute of a type of one size, and a channel
// list, must end where the file says, and the walk reads the same attributes as the library.
bool OpenExrHeaderFits(const HostInputFile& file, uint64_t fileBytes, const HostMemoryCheck& fits,
                       int32_t* decodeThreads, std::string* error)
{
    OpenFileBuffer buffer(file);
    std::istream in(&buffer);
    auto damaged = [&](const std::string& why) {
        *error = "the OpenEXR header is damaged: " + why;
        return false;
    };
    uint8_t start[8];
    if (!in.read(reinterpret_cast<char*>(start), sizeof start))
        return damaged("it ends early");
    const bool multipart = (start[5] & 0x10) != 0;
    // A name or type of up to 255 characters (31 in files without long names) and its end.
    auto text = [&](std::string* out) {
        out->clear();
        for (char c; in.get(c);) {
            if (c == 0)
                return true;
            if (out->size() == 255)
                return false;
            out->push_back(c);
        }
        return false;
    };
    bool sized = false;
    int64_t box[4] = {};
    bool displayed = false;
    int64_t display[4] = {};
    int64_t tile[2] = {0, 0};
    int compression = 0;
    std::vector<OpenExrChannel> channels;
    std::vector<std::string> cryptomattes;
    auto word = [&]() {
        uint8_t v[4] = {};
        in.read(reinterpret_cast<char*>(v), sizeof v);
        return uint32_t(v[0]) | uint32_t(v[1]) << 8 | uint32_t(v[2]) << 16 | uint32_t(v[3]) << 24;
    };
    for (int part = 0;; ++part) {
        std::string name, type;
        int attributes = 0;
        for (;; ++attributes) {
            if (!text(&name))
                return damaged("an attribute's name does not end");
            if (name.empty())
                break;
            if (!text(&type))
                return damaged("attribute " + HostMessageQuote(name) + " ends early");
            const uint32_t bytes = word();
            const uint64_t at = uint64_t(in.tellg());
            if (!in || bytes > fileBytes || at + bytes > fileBytes)
                return damaged("attribute " + HostMessageQuote(name) + " claims more bytes than the file holds");
            const int64_t known = OpenExrTypeBytes(type);
            if (known >= 0 && int64_t(bytes) != known)
                return damaged("attribute " + HostMessageQuote(name) + " is not as long as its type " +
                               HostMessageQuote(type));
            std::vector<OpenExrChannel> listed;
            if (type == "chlist" && !OpenExrChannelsEndAt(&in, at + bytes, &listed))
                return damaged("the channels of attribute " + HostMessageQuote(name) + " do not end where it does");
            if (part == 0 && name == "channels" && type == "chlist")
                channels = listed;
            in.seekg(std::streamoff(at));
            // A Cryptomatte's name: a string of the attribute's bytes.
            const bool cryptomatte = type == "string" && HostOpenExrNamesACryptomatte(name);
            if (part == 0 && name == "dataWindow" && type == "box2i" && bytes == 16) {
                for (int64_t& corner : box)
                    corner = int32_t(word());
                sized = true;
            } else if (part == 0 && name == "displayWindow" && type == "box2i" && bytes == 16) {
                for (int64_t& corner : display)
                    corner = int32_t(word());
                displayed = true;
            } else if (part == 0 && name == "compression" && type == "compression" && bytes == 1) {
                compression = in.get();
            } else if (part == 0 && name == "tiles" && type == "tiledesc" && bytes == 9) {
                tile[0] = word();
                tile[1] = word();
                in.seekg(1, std::ios::cur);
            } else if (part == 0 && cryptomatte && bytes <= 255) {
                std::string value(bytes, '\0');
                in.read(value.data(), std::streamsize(bytes));
                cryptomattes.push_back(value);
            } else {
                in.seekg(std::streamoff(bytes), std::ios::cur);
            }
        }
        // A single part's header ends at its first empty name; a multipart file's list of
        // headers ends at an empty header.
        if (!multipart || attributes == 0)
            break;
    }
    if (!sized)
        return damaged("it has no data window");
    const int64_t width = box[2] - box[0] + 1;
    const int64_t height = box[3] - box[1] + 1;
    // The picture's channels, of those the file names, and the bytes of a pixel of them as stored:
    // where no layer holds colour, its first three (or its first), counted as the least of all.
    std::vector<std::string> names;
    std::vector<int32_t> sizes;
    int64_t pixelBytes = 0;
    for (const OpenExrChannel& channel : channels) {
        names.push_back(channel.name);
        sizes.push_back(channel.bytes);
        pixelBytes += channel.bytes;
    }
    const HostOpenExrPicture picture = HostOpenExrPictureOf(names, cryptomattes);
    const int32_t colourPlanes = picture.colourPlanes > 0 ? picture.colourPlanes : channels.size() >= 3 ? 3 : 1;
    int64_t takenBytes = 0;
    if (picture.colourPlanes > 0) {
        for (size_t c = 0; c < channels.size(); ++c)
            if (std::count(picture.colour, picture.colour + picture.colourPlanes, names[c]) != 0 ||
                names[c] == picture.alpha)
                takenBytes += sizes[c];
    } else {
        std::sort(sizes.begin(), sizes.end());
        for (size_t c = 0; c < sizes.size() && c < size_t(colourPlanes); ++c)
            takenBytes += sizes[c];
    }
    if (!HostImageClaimFits(width, height, channels.empty() ? 1.0 : double(takenBytes), fileBytes, error))
        return false;
    const int32_t linesPerChunk = HostOpenExrLinesPerChunk(compression);
    int64_t chunks = (height + linesPerChunk - 1) / linesPerChunk;
    if (tile[0] != 0 || tile[1] != 0) {
        if (!HostImageClaimFits(tile[0], tile[1], 1.0, fileBytes, error))
            return false;
        chunks = ((width + tile[0] - 1) / tile[0]) * ((height + tile[1] - 1) / tile[1]);
    }
    if (double(chunks) * 8.0 > double(fileBytes)) {
        *error = "the file is too short for the " + std::to_string(chunks) + " chunks its header claims (damaged?)";
        return false;
    }
    // A file without channels is OpenImageIO's to refuse.
    if (channels.empty())
        return true;
    // The display window is the picture read, transparent where the data window leaves it, which
    // the file does not hold: its sides are bounded, and the document it makes and the memory its
    // run takes are those OpenImageIO's reader asks about, from the channels the picture takes.
    if (!displayed)
        std::copy(std::begin(box), std::end(box), std::begin(display));
    HostOpenExrLayout layout;
    layout.windowed = !std::equal(std::begin(box), std::end(box), std::begin(display));
    layout.displayWidth = display[2] - display[0] + 1;
    layout.displayHeight = display[3] - display[1] + 1;
    layout.dataWidth = width;
    layout.dataHeight = height;
    layout.covered = box[0] <= display[0] && box[1] <= display[1] && box[2] >= display[2] && box[3] >= display[3];
    layout.channels = int32_t(channels.size());
    layout.pixelBytes = pixelBytes;
    layout.tileWidth = tile[0];
    layout.tileRows = tile[1];
    layout.compression = compression;
    const bool alpha = !picture.alpha.empty();
    if (layout.windowed && !HostImageSidesFit(layout.displayWidth, layout.displayHeight, error))
        return false;
    const HostImageShape least = HostOpenExrShape(layout, colourPlanes, alpha, 0);
    if (!HostDocumentHeld(least.width, least.height, least.planes, least.depth, error))
        return false;
    *decodeThreads = OpenExrDecodeThreads(layout, colourPlanes, alpha, fits, error);
    return *decodeThreads >= 0;
}

// Reads a file of one of OpenImageIO's formats: a regular file, of a format the host offers by
// its extension and by its content. It is opened once: the looks at it here and OpenImageIO's
// reading read that open file, whatever its name leads to meanwhile.
bool ReadThroughOiio(const HostFileName& path, HostDocument* doc, std::string* error, const HostMemoryCheck& fits)
{
    HostInputFile file;
    if (!file.Open(path, error))
        return false;
    if (!file.Regular()) {
        *error = "not a regular file";
        return false;
    }
    const uint64_t fileBytes = file.Size();
    char bytes[16] = {};
    const int64_t got = file.ReadAt(0, bytes, sizeof bytes);
    if (got < 0) {
        *error = "cannot read the file";
        return false;
    }
    const std::string head(bytes, size_t(got));
    const OiioFormat* format = FormatOfContent(head);
    if (!format) {
        std::string titles;
        for (const OiioFormat& known : kOiioFormats)
            titles += std::string(titles.empty() ? "" : ", ") + known.title;
        *error = "its content is none of the formats read through OpenImageIO (" + titles + ")";
        return false;
    }
    const std::string name = format->name;
    if (name == "gif" && !GifScreenFits(head, fileBytes, fits, error))
        return false;
    int32_t decodeThreads = 0;
    if (name == "openexr" && !OpenExrHeaderFits(file, fileBytes, fits, &decodeThreads, error))
        return false;
    bool transparencyChunk = false;
    if (name == "png" && !(PngChunksFit(file, fileBytes, &transparencyChunk, error) &&
                           PngHeaderFits(file, fileBytes, transparencyChunk, fits, error)))
        return false;
    if (name == "tiff" && !TiffDirectoryFits(file, fileBytes, error))
        return false;
    // OpenImageIO's readers quote the name they are given in their messages.
    return HostOiioRead(file, HostMessageQuote(path.path), name, decodeThreads, doc, error, fits);
}
#endif

}  // namespace

bool HostImageRead(const HostFileName& path, HostDocument* doc, std::string* error, const HostMemoryCheck& fits)
{
    if (HostNetpbmHandles(path.path))
        return HostNetpbmRead(path, doc, error, fits);
    if (!FormatOfExtension(path.path)) {
        *error = "not a type of image file tarvola-host reads (" + Extensions(false) + ")";
        return false;
    }
#if defined(TARVOLA_HAVE_OIIO)
    return ReadThroughOiio(path, doc, error, fits);
#else
    *error = std::string("this build reads only Netpbm images (") + kNetpbmExtensions + ")";
    return false;
#endif
}

bool HostImageNeedsLibrary(const std::string& name)
{
#if defined(TARVOLA_HAVE_OIIO)
    return !HostNetpbmHandles(name) && FormatOfExtension(name);
#else
    (void)name;
    return false;
#endif
}

bool HostImageWritable(const std::string& formatName, std::string* error)
{
    const bool netpbm = HostNetpbmHandles(formatName);
    const OiioFormat* format = FormatOfExtension(formatName);
    if (!netpbm && !(format && format->written)) {
        *error = "not a type of image file tarvola-host writes (" + Extensions(true) + ")";
        return false;
    }
#if !defined(TARVOLA_HAVE_OIIO)
    if (!netpbm) {
        *error = std::string("this build writes only Netpbm images (") + kNetpbmExtensions + ")";
        return false;
    }
#endif
    return true;
}

uint64_t HostImageWriterBytes(int64_t width, int64_t height, int32_t planes, int32_t depth,
                              const std::string& formatName)
{
    const OiioFormat* format = FormatOfExtension(formatName);
    if (!format || !format->written || HostNetpbmHandles(formatName) || width <= 0 || height <= 0)
        return 0;
    constexpr uint64_t kMB = uint64_t(1) << 20;
    const int32_t colour = planes == 2 || planes == 4 ? planes - 1 : planes;
    const HostOiioFileLayout layout = HostOiioFileLayoutOf(format->name, colour, planes != colour, depth);
    // The writer's own copy and buffers.
    const uint64_t sampleBytes = format->copySampleBytes == kHalfOrFloat ? (depth == 32 ? 4 : 2)
                                 : format->copySampleBytes == 0        ? uint64_t(depth / 8)
                                                                       : uint64_t(format->copySampleBytes);
    const uint64_t copy = uint64_t(width) * uint64_t(height) * uint64_t(layout.Channels()) * sampleBytes;
    uint64_t held = (format->copyMostMB < 0 ? copy : std::min(copy, uint64_t(format->copyMostMB) * kMB)) +
                    uint64_t(format->ownMB) * kMB;
    // The band of rows converted for it.
    if (!layout.asStored) {
        const uint64_t rowBytes = uint64_t(width) * uint64_t(layout.Channels()) * uint64_t(layout.sampleBytes);
        held += std::clamp<uint64_t>(kHostWriteBandBytes / rowBytes, 1, uint64_t(height)) * rowBytes;
    }
    return held;
}

bool HostImageWriterReady(const HostDocument& doc, const std::string& formatName, std::string* error)
{
    if (!HostImageWritable(formatName, error))
        return false;
    const OiioFormat* format = FormatOfExtension(formatName);
    if (format && format->mostSide > 0 && (doc.width > format->mostSide || doc.height > format->mostSide)) {
        *error = std::string(format->title) + " holds images of at most " + std::to_string(format->mostSide) +
                 " pixels a side, not " + std::to_string(doc.width) + "x" + std::to_string(doc.height);
        return false;
    }
    if (HostNetpbmHandles(formatName)) {
        HostNetpbmLayout layout;
        return HostNetpbmLayoutOf(doc, formatName, &layout, error);
    }
#if defined(TARVOLA_HAVE_OIIO)
    return HostOiioLoad(error);
#else
    return true;
#endif
}

bool HostImageWrite(const HostDocument& doc, const HostFileName& path, const std::string& formatName,
                    std::string* error)
{
    HostOutputFile file;
    return HostImageWriteBeside(doc, path, formatName, &file, error) && file.Commit(error);
}

bool HostImageWriteBeside(const HostDocument& doc, const HostFileName& path, const std::string& formatName,
                          HostOutputFile* file, std::string* error)
{
    // Its writer loaded before the file is made, which a failure to load then never leaves behind.
    if (!HostImageWriterReady(doc, formatName, error))
        return false;
    const bool netpbm = HostNetpbmHandles(formatName);
    if (!file->Create(path, error))
        return false;
    bool written = false;
    if (netpbm)
        written = HostNetpbmWrite(doc, file->Stream(), formatName, error);
#if defined(TARVOLA_HAVE_OIIO)
    else
        written = HostOiioWrite(doc, file->Stream(), FormatOfExtension(formatName)->name, HostMessageQuote(formatName),
                                error);
#endif
    return written;
}

#if !defined(TARVOLA_HAVE_OIIO)
bool HostImageLibraryLoaded()
{
    return false;
}
#else

namespace {

using InterfaceProc = int32_t (*)();
using ReadProc = bool (*)(intptr_t, uint64_t, const std::string&, const std::string&, int32_t, HostDocument*,
                          std::string*, const HostMemoryCheck&);
using WriteProc = bool (*)(const HostDocument&, std::FILE*, const std::string&, std::string*);

struct ImageLibrary {
    ReadProc read = nullptr;
    WriteProc write = nullptr;
    std::string error;  // why it is missing
};

ImageLibrary Load()
{
    ImageLibrary found;
    // Beside the program, as it is installed; a program of the build's own tree (its tests)
    // also where the build made it.
    std::vector<std::string> places;
    const std::string folder = HostExecutableFolder();
    if (!folder.empty())
        places.push_back((std::filesystem::path(folder) / kHostImageLibraryFile).string());
#if defined(TARVOLA_IMAGE_LIBRARY_BUILT)
    const std::filesystem::path built(TARVOLA_IMAGE_LIBRARY_BUILT);
    const std::filesystem::path inTree = std::filesystem::path(folder).lexically_relative(built.parent_path());
    if (!folder.empty() && !inTree.empty() && *inTree.begin() != "..")
        places.push_back(built.string());
#endif
    for (const std::string& place : places) {
        std::error_code missing;
        if (!std::filesystem::exists(place, missing))
            continue;
        // There but not loadable: the system's reason (a damaged file, a library it needs
        // missing, or too little memory to map them) rather than "missing".
        // Under a limit on the address space or on the data a thread's stack may not be had, and
        // the thread pools of OpenImageIO and of a library it loads hang, crash or end the program
        // when one of their threads cannot start: there OpenImageIO's pool is made without threads
        // (it reads so from its environment as it loads), and the threads that others start as
        // they load take small stacks, so that they start wherever their libraries could be mapped.
        // And OpenImageIO's own start-up crashes when memory runs out under it: under a limit it
        // is first loaded by a child process, which bears the crash, and is ended if its start-up
        // hangs (loading takes well under a second on an idle machine).
        constexpr double kLoadSeconds = 30.0;
        std::string reason;
        if (HostMemoryLimited()) {
            HostSetEnvironment("OPENIMAGEIO_THREADS", "1");
            HostSetDefaultThreadStack(kHostLimitedThreadStack);
            if (!HostLibraryLoadsInChild(place, kLoadSeconds, &reason)) {
                found.error = "cannot load " + HostMessageQuote(place) + " (OpenImageIO), which this format needs: " +
                              HostMessageAboutFile(reason, place);
                return found;
            }
        }
        void* library = nullptr;
        // Its libraries start as it loads, and one that cannot start a thread throws.
        try {
            library = HostLibraryLoad(place, &reason);
        } catch (const std::exception& failure) {
            reason = std::string("its libraries could not start: ") + failure.what();
        }
        if (!library) {
            found.error = "cannot load " + HostMessageQuote(place) + " (OpenImageIO), which this format needs: " +
                          HostMessageAboutFile(reason, place);
            return found;
        }
        const auto version = reinterpret_cast<InterfaceProc>(HostLibraryFind(library, "TarvolaImagesInterface"));
        found.read = reinterpret_cast<ReadProc>(HostLibraryFind(library, "TarvolaImagesRead"));
        found.write = reinterpret_cast<WriteProc>(HostLibraryFind(library, "TarvolaImagesWrite"));
        if (version && version() == kHostImageInterface && found.read && found.write)
            return found;
        found = ImageLibrary{};
        found.error = HostMessageQuote(place) + " (OpenImageIO), which this format needs, belongs to another build";
        return found;
    }
    found.error = "this format needs " + std::string(kHostImageLibraryFile) + " (OpenImageIO) beside the program, " +
                  (folder.empty() ? "whose folder cannot be told here (no /proc, and it was not started by a path)"
                                  : "which is not there") +
                  "; Netpbm images (" + kNetpbmExtensions + ") work without it";
    return found;
}

bool gLibraryLoaded = false;

// Loaded once, on first need.
const ImageLibrary& Library()
{
    static const ImageLibrary library = [] {
        ImageLibrary loaded = Load();
        gLibraryLoaded = loaded.read != nullptr;
        return loaded;
    }();
    return library;
}

}  // namespace

bool HostImageLibraryLoaded()
{
    return gLibraryLoaded;
}

bool HostOiioLoad(std::string* error)
{
    const ImageLibrary& library = Library();
    *error = library.error;
    return library.read != nullptr;
}

bool HostOiioRead(const HostInputFile& file, const std::string& name, const std::string& format,
                  int32_t decodeThreads, HostDocument* doc, std::string* error, const HostMemoryCheck& fits)
{
    const ImageLibrary& library = Library();
    if (!library.read) {
        *error = library.error;
        return false;
    }
    const HostLibraryWatch watch("cannot read " + name);
    return library.read(file.Handle(), file.Size(), name, format, decodeThreads, doc, error, fits);
}

bool HostOiioWrite(const HostDocument& doc, std::FILE* file, const std::string& format, const std::string& name,
                   std::string* error)
{
    const ImageLibrary& library = Library();
    if (!library.write) {
        *error = library.error;
        return false;
    }
    const HostLibraryWatch watch("cannot write " + name);
    return library.write(doc, file, format, error);
}

#endif
