// The stand-in host's OpenImageIO side, built as a library of its own (tarvola-host-images) that
// the host loads only when a file is not Netpbm: OpenImageIO pulls in some 260 libraries, whose
// loading would otherwise slow every start of the program.
#include "hostsim/HostExceptionWords.h"
#include "hostsim/HostImageFile.h"
#include "hostsim/HostMessageText.h"
#include "hostsim/HostOiioTiff.h"
#include "hostsim/HostOpenExrPicture.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <type_traits>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <OpenImageIO/filesystem.h>
#include <OpenImageIO/imageio.h>

namespace {

// The file every OpenImageIO writer writes through, an open stream of the caller's. A failed
// write (a full disk, a file-size limit) is remembered and every later write dropped while the
// writer is told that all went well: a writer that learned of it could stop halfway, and
// libjpeg's default handler would end the program. The caller asks after the writer is done.
class CheckedOutputFile final : public OIIO::Filesystem::IOProxy {
public:
    explicit CheckedOutputFile(std::FILE* file) : IOProxy("", Write), file_(file) {}

    const char* proxytype() const override { return "checked file"; }
    void close() override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (failure_ == 0 && std::fflush(file_) != 0)
            failure_ = errno != 0 ? errno : EIO;
        m_mode = Closed;
    }
    size_t write(const void* buffer, size_t size) override
    {
        pwrite(buffer, size, m_pos);
        m_pos += int64_t(size);
        return size;
    }
    size_t pwrite(const void* buffer, size_t size, int64_t offset) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (failure_ != 0 || size == 0)
            return size;
        errno = 0;
        if (offset != filePosition_ && fseeko(file_, off_t(offset), SEEK_SET) != 0) {
            failure_ = errno != 0 ? errno : EIO;
            return size;
        }
        if (std::fwrite(buffer, 1, size, file_) != size) {
            failure_ = errno != 0 ? errno : EIO;
            return size;
        }
        filePosition_ = offset + int64_t(size);
        end_ = std::max(end_, filePosition_);
        return size;
    }
    size_t read(void*, size_t) override { return 0; }
    size_t pread(void*, size_t, int64_t) override { return 0; }
    size_t size() const override { return size_t(end_); }

    // After close: empty when every byte reached the stream, else the system's reason.
    std::string Failure() const { return failure_ == 0 ? std::string() : std::strerror(failure_); }

private:
    std::FILE* file_;
    std::mutex mutex_;
    int64_t filePosition_ = 0;
    int64_t end_ = 0;
    int failure_ = 0;
};

// More channels than this is no picture the host reads, but in an OpenEXR, whose channels are
// named and whose picture is read alone, however many others it holds.
constexpr int kMostChannels = 64;

// Integer samples other than unsigned 8- and 16-bit ones, in words; null for the samples the host
// reads (those and floats of any width, read as floats).
const char* OtherIntegersInWords(OIIO::TypeDesc type)
{
    switch (type.basetype) {
    case OIIO::TypeDesc::INT8:
        return "signed 8-bit integers";
    case OIIO::TypeDesc::INT16:
        return "signed 16-bit integers";
    case OIIO::TypeDesc::INT32:
        return "signed 32-bit integers";
    case OIIO::TypeDesc::INT64:
        return "signed 64-bit integers";
    case OIIO::TypeDesc::UINT32:
        return "unsigned 32-bit integers";
    case OIIO::TypeDesc::UINT64:
        return "unsigned 64-bit integers";
    default:
        return nullptr;
    }
}

// The channels a picture is read from, by their index among the file's: its colour's (red, green
// and blue, or a grey's one) and its alpha's (-1 where it has none).
struct PictureChannels {
    int colour[3] = {0, 1, 2};
    int colourPlanes = 3;
    int alpha = -1;

    bool Colour(int c) const { return std::find(colour, colour + colourPlanes, c) != colour + colourPlanes; }
    // The channels taken, in the file's order: the samples of a pixel as they are read.
    std::vector<int> Read() const
    {
        std::vector<int> read(colour, colour + colourPlanes);
        if (alpha >= 0)
            read.push_back(alpha);
        std::sort(read.begin(), read.end());
        return read;
    }
};

// The channels of a picture. OpenEXR names its channels, and holds others beside the picture (a
// render's depth Z, an object's id, its normals, a matte's layer): its picture is the channels
// its names make so (HostOpenExrPictureOf), and where no layer holds colour, its first three
// channels (its first, where it has fewer than three) without alpha. The other formats' channels
// have no names: their colour is their first three channels (their first, where they have fewer
// than three), and a grey or RGB file with one more channel has it last as alpha where
// OpenImageIO names none (a TIFF's unmarked extra sample). An alpha the reader names outside the
// channels is none (a GIF's is reported past its four).
PictureChannels PictureChannelsOf(const OIIO::ImageSpec& spec, const std::string& format)
{
    const int channels = spec.nchannels;
    PictureChannels picture;
    picture.colourPlanes = channels >= 3 ? 3 : 1;
    if (format == "openexr") {
        std::vector<std::string> names;
        for (int c = 0; c < channels; ++c)
            names.push_back(spec.channel_name(c));
        // The Cryptomattes the header names.
        std::vector<std::string> cryptomattes;
        for (const OIIO::ParamValue& attribute : spec.extra_attribs)
            if (attribute.type() == OIIO::TypeString && HostOpenExrNamesACryptomatte(attribute.name().string()))
                cryptomattes.push_back(attribute.get_string());
        const HostOpenExrPicture named = HostOpenExrPictureOf(names, cryptomattes);
        if (named.colourPlanes > 0) {
            picture.colourPlanes = named.colourPlanes;
            for (int k = 0; k < named.colourPlanes; ++k)
                picture.colour[k] = spec.channelindex(named.colour[k]);
            picture.alpha = named.alpha.empty() ? -1 : spec.channelindex(named.alpha);
        }
        return picture;
    }
    picture.alpha = spec.alpha_channel >= 0 && spec.alpha_channel < channels ? spec.alpha_channel : -1;
    if (picture.alpha < 0 && (channels == 2 || channels == 4))
        picture.alpha = channels - 1;
    if (picture.Colour(picture.alpha))
        picture.alpha = -1;
    return picture;
}

// Whether the channels taken hold samples the host reads; the others are not read, whatever they
// hold. OpenImageIO would hand other integers over scaled to the type asked for: a signed one's
// negatives as 0 and its heights doubled, a 32-bit one as a tiny fraction of 1, which are not the
// file's values; false with the channel's type in *error.
bool SamplesRead(const OIIO::ImageSpec& spec, const PictureChannels& picture, std::string* error)
{
    for (const int c : picture.Read()) {
        const char* other = OtherIntegersInWords(spec.channelformat(c));
        if (!other)
            continue;
        // A file whose channels are all of one type says so of its samples; else the channel.
        *error = spec.channelformats.empty()
                     ? std::string("its samples are ") + other
                     : "its channel " + HostMessageQuote(spec.channel_name(c)) + " holds " + other;
        *error += ", which tarvola-host does not read; it reads unsigned 8- and 16-bit integers and floats";
        return false;
    }
    return true;
}

// Colour that the file holds premultiplied by alpha made straight, in the file's own units
// (integers over their whole range), pixel by pixel of the colour planes and alpha: each colour
// sample divided by its alpha, and none where alpha is none.
template <typename Sample>
void StraightenColour(uint8_t* pixels, size_t pixelCount, int32_t colorPlanes)
{
    constexpr double full = std::is_floating_point_v<Sample> ? 1.0 : double(std::numeric_limits<Sample>::max());
    const size_t pixelBytes = size_t(colorPlanes + 1) * sizeof(Sample);
    for (size_t i = 0; i < pixelCount; ++i) {
        uint8_t* pixel = pixels + i * pixelBytes;
        Sample alpha;
        std::memcpy(&alpha, pixel + size_t(colorPlanes) * sizeof(Sample), sizeof alpha);
        // An infinite alpha divides as the 1 (or 0) it is read as.
        if constexpr (std::is_floating_point_v<Sample>) {
            alpha = HostFloatSampleKept(alpha, true);
            std::memcpy(pixel + size_t(colorPlanes) * sizeof(Sample), &alpha, sizeof alpha);
        }
        for (int32_t k = 0; k < colorPlanes; ++k) {
            Sample colour;
            std::memcpy(&colour, pixel + size_t(k) * sizeof(Sample), sizeof colour);
            // Floats are divided as floats: a quotient past their range is infinite, not undefined,
            // and read as an infinite sample is.
            if constexpr (std::is_floating_point_v<Sample>)
                colour = alpha > Sample(0) ? colour / alpha : Sample(0);
            else
                colour = Sample(alpha > 0 ? std::min(std::round(double(colour) / double(alpha) * full), full) : 0.0);
            std::memcpy(pixel + size_t(k) * sizeof(Sample), &colour, sizeof colour);
        }
    }
}

// OpenImageIO gives every GIF an alpha channel, and a PNG without one (grey, RGB, palette) the
// alpha its transparency chunk gives, even where that chunk marks a colour that no pixel has: where
// no pixel is transparent, the document gets none, as the picture has none. Its 8- or 16-bit
// pixels lose their last sample in place.
template <typename Sample>
void DropOpaqueAlpha(HostDocument* doc)
{
    constexpr Sample opaque = std::numeric_limits<Sample>::max();
    const size_t pixelCount = size_t(doc->width) * size_t(doc->height);
    const size_t colorBytes = size_t(doc->colorPlanes) * sizeof(Sample);
    uint8_t* pixels = doc->pixels.data();
    for (size_t i = 0; i < pixelCount; ++i) {
        Sample alpha;
        std::memcpy(&alpha, pixels + i * (colorBytes + sizeof(Sample)) + colorBytes, sizeof alpha);
        if (alpha != opaque)
            return;
    }
    for (size_t i = 0; i < pixelCount; ++i)
        std::memmove(pixels + i * colorBytes, pixels + i * (colorBytes + sizeof(Sample)), colorBytes);
    doc->pixels.resize(pixelCount * colorBytes);
    doc->hasAlpha = false;
}

// Whether a PNG's alpha can come only from its transparency chunk: its colour type (at byte 25, in
// the header chunk that comes first) is grey (0), RGB (2) or a palette (3).
bool PngAlphaFromItsTransparencyChunk(int fd)
{
    uint8_t colourType = 0;
    return pread(fd, &colourType, 1, 25) == 1 && (colourType == 0 || colourType == 2 || colourType == 3);
}

// The sample of an opaque alpha in a file's units of that depth (255, 65535, 1.0), into *sample.
void OpaqueSample(int32_t depth, uint8_t* sample)
{
    if (depth == 8) {
        sample[0] = 255;
    } else if (depth == 16) {
        const uint16_t full = 65535;
        std::memcpy(sample, &full, sizeof full);
    } else {
        const float full = 1.0f;
        std::memcpy(sample, &full, sizeof full);
    }
}

// The threads OpenEXR works on, for OpenImageIO: so many, or none (-1), where it works on the
// calling thread alone, or OpenImageIO's own count (0). Under a limit on the memory (ulimit -v,
// ulimit -d) a thread's stack may not be had, and OpenEXR's thread pool ends the program when one
// of its threads cannot start: there it gets none. (The host keeps OpenImageIO's own pool to one
// thread so, before it loads this library.)
void SetOpenExrThreads(int32_t threads)
{
    for (const int resource : {RLIMIT_AS, RLIMIT_DATA}) {
        struct rlimit limit {};
        if (getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
            threads = -1;
    }
    OIIO::attribute("exr_threads", threads);
}

// A reason a library told, which may be that the memory ran short inside it (a std::bad_alloc that
// OpenImageIO caught and told as its reader's failure); that is no damage of the file's.
bool MemoryRanShort(const std::string& told)
{
    for (const char* words : {"bad_alloc", "allocate memory", "Cannot allocate", "out of memory", "Out of memory"})
        if (told.find(words) != std::string::npos)
            return true;
    return false;
}

// A failure of the reader's, in words: the memory that ran short, or what it said of the file.
std::string ReaderFailure(const std::string& told, const std::string& damaged, const char* otherwise)
{
    if (MemoryRanShort(told))
        return "the memory ran short while OpenImageIO read the file (" + HostMessageReason(told, "") + ")";
    return damaged + HostMessageReason(told, otherwise);
}

// Pixels read with the file's channels in the order OpenImageIO lists them, each plane's sample at
// placeOf[plane] of its pixel, put in the order of the document's planes, where that differs.
void PutInPlaneOrder(uint8_t* pixels, size_t pixelCount, int planes, const size_t* placeOf, size_t sampleBytes)
{
    bool inOrder = true;
    for (int k = 0; k < planes; ++k)
        inOrder = inOrder && placeOf[k] == size_t(k);
    if (inOrder)
        return;
    const size_t pixelBytes = size_t(planes) * sampleBytes;
    uint8_t pixel[16];
    for (size_t i = 0; i < pixelCount; ++i, pixels += pixelBytes) {
        std::memcpy(pixel, pixels, pixelBytes);
        for (int k = 0; k < planes; ++k)
            std::memcpy(pixels + size_t(k) * sampleBytes, pixel + placeOf[k] * sampleBytes, sampleBytes);
    }
}

// One sample of the document's, in its own units.
double DocumentSample(const uint8_t* pixel, int32_t plane, int32_t depth)
{
    if (depth == 8)
        return pixel[plane];
    if (depth == 16) {
        uint16_t v;
        std::memcpy(&v, pixel + size_t(plane) * 2, 2);
        return v;
    }
    float v;
    std::memcpy(&v, pixel + size_t(plane) * 4, 4);
    return v;
}

// The document's rows [first, end) as the file takes them, into out: 16-bit samples on the file's
// scale of 0..65535; premultiplied colour as floats (alpha and colour on the scale of 1).
void FileRows(const HostDocument& doc, const HostOiioFileLayout& layout, int32_t first, int32_t end, uint8_t* out)
{
    const size_t pixelBytes = size_t(HostDocumentPlanes(doc)) * size_t(doc.depth / 8);
    const int channels = layout.Channels();
    int32_t planeOf[4] = {};
    for (int c = 0; c < channels; ++c)
        planeOf[c] = c == layout.colourChannels ? doc.colorPlanes : doc.colorPlanes == 1 ? 0 : c;
    const uint8_t* pixel = doc.pixels.data() + size_t(first) * size_t(doc.width) * pixelBytes;
    const uint8_t* const rowsEnd = doc.pixels.data() + size_t(end) * size_t(doc.width) * pixelBytes;
    if (layout.premultiplied) {
        const double full = doc.depth == 8 ? 255.0 : doc.depth == 16 ? double(kHostFull16) : 1.0;
        for (; pixel < rowsEnd; pixel += pixelBytes) {
            const float alpha = float(DocumentSample(pixel, doc.colorPlanes, doc.depth) / full);
            for (int c = 0; c < channels; ++c) {
                // Multiplied as floats: a product past their range is infinite, not undefined.
                const float v = float(DocumentSample(pixel, planeOf[c], doc.depth) / full);
                const float stored = c == layout.colourChannels ? v : v * alpha;
                std::memcpy(out, &stored, 4);
                out += 4;
            }
        }
        return;
    }
    const size_t sampleBytes = size_t(doc.depth / 8);
    const uint16_t* toFile = HostSample16ToFileTable();
    for (; pixel < rowsEnd; pixel += pixelBytes) {
        for (int c = 0; c < channels; ++c) {
            const uint8_t* sample = pixel + size_t(planeOf[c]) * sampleBytes;
            if (doc.depth == 16) {
                uint16_t v;
                std::memcpy(&v, sample, 2);
                v = toFile[std::min<uint32_t>(v, uint32_t(kHostFull16))];
                std::memcpy(out, &v, 2);
            } else {
                std::memcpy(out, sample, sampleBytes);
            }
            out += sampleBytes;
        }
    }
}

}  // namespace

static bool Read(int fd, uint64_t fileBytes, const std::string& name, const std::string& format,
                 int32_t decodeThreads, HostDocument* doc, std::string* error, const HostMemoryCheck& fits)
{
    // The reader reads the host's open file, never the name, which may lead elsewhere by now:
    // through a stream of its own over that file, the one kind the JPEG reader takes.
    const int copy = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    std::FILE* stream = copy >= 0 ? fdopen(copy, "rb") : nullptr;
    if (!stream) {
        *error = std::strerror(errno);
        if (copy >= 0)
            close(copy);
        return false;
    }
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> closing(stream, std::fclose);
    OIIO::Filesystem::IOFile opened(stream, OIIO::Filesystem::IOProxy::Read);
    OIIO::Filesystem::IOProxy* proxy = &opened;
    // Keep straight (unassociated) colour as the file holds it; the host's documents are not
    // premultiplied.
    OIIO::ImageSpec config;
    config.attribute("oiio:UnassociatedAlpha", 1);
    config.attribute("oiio:ioproxy", OIIO::TypeDesc::PTR, &proxy);
    // OpenEXR makes its buffers, two a thread, as it opens the file: on the threads its memory was
    // checked with.
    SetOpenExrThreads(decodeThreads > 0 ? decodeThreads : -1);
    // The reader of the format named and no other: opened by name, OpenImageIO would try every
    // reader it has on a file that its own reader refuses.
    auto in = OIIO::ImageInput::create(format, false, &config);
    if (!in) {
        *error =
            "OpenImageIO has no " + format + " reader: " + HostMessageReason(OIIO::geterror(), "(no reason given)");
        return false;
    }
    if (!in->supports("ioproxy")) {
        *error = "OpenImageIO's " + format + " reader cannot read the file opened for it";
        return false;
    }
    HostTiffDirectoryLook tiffLook;
    if (format == "tiff") {
        if (!tiffLook.Open(fd, fileBytes, error))
            return false;
        HostTiffJpegEndListen();
    }
    const HostTiffOneBitByDefault oneBit(format == "tiff" && tiffLook.OneBitPerSampleByDefault());
    OIIO::ImageSpec spec;
    if (!in->open(name, spec, config) || format != in->format_name()) {
        *error = ReaderFailure(in->geterror(), "", "cannot open the image");
        return false;
    }
    // Every size and index the reader reports is checked before it is used.
    const int channels = spec.nchannels;
    if (channels < 1 || (channels > kMostChannels && format != "openexr") || spec.depth > 1) {
        *error = "unsupported image shape (" + std::to_string(channels) + " channels, depth " +
                 std::to_string(spec.depth) + ")";
        return false;
    }
    const PictureChannels picture = PictureChannelsOf(spec, format);
    // The bytes the file stores a pixel in: of an OpenEXR's picture alone, which is all that is
    // read of it (a render's other channels may take many more, and compress to next to nothing).
    double storedBytes = double(channels) * double(spec.format.size());
    if (format == "openexr") {
        storedBytes = 0;
        for (const int c : picture.Read())
            storedBytes += double(spec.channelformat(c).size());
    }
    if (!HostImageClaimFits(spec.width, spec.height, storedBytes, fileBytes, error))
        return false;
    if (format == "tiff" && !tiffLook.UncompressedFits(error))
        return false;
    const int colorPlanes = picture.colourPlanes;
    const int alphaChannel = picture.alpha;
    if (!SamplesRead(spec, picture, error))
        return false;
    int32_t depth = 32;
    OIIO::TypeDesc type = OIIO::TypeDesc::FLOAT;
    if (format != "openexr" && spec.format.basetype == OIIO::TypeDesc::UINT8) {
        depth = 8;
        type = OIIO::TypeDesc::UINT8;
    } else if (format != "openexr" && spec.format.basetype == OIIO::TypeDesc::UINT16) {
        depth = 16;
        type = OIIO::TypeDesc::UINT16;
    }
    // Colour held premultiplied, as OpenEXR holds it and as a TIFF whose alpha is marked associated
    // does: OpenImageIO reads both as they are. A TIFF whose alpha is not marked so holds straight
    // colour, where OpenImageIO takes the fourth sample of one without ExtraSamples as associated.
    const bool premultiplied =
        alphaChannel >= 0 &&
        (format == "openexr" || (format == "tiff" && tiffLook.AlphaAssociated(alphaChannel, channels)));
    // The picture is OpenEXR's display window, which the data window, the pixels the file holds,
    // may cover in part (a part of a panorama) or overrun (overscan): the data inside it are put
    // in their places, pixels outside it are left out, and the rest of the picture is transparent,
    // where the document gains transparency if the file has none. Other formats' picture is
    // their data.
    const bool windowed = format == "openexr" && (spec.full_x != spec.x || spec.full_y != spec.y ||
                                                  spec.full_width != spec.width || spec.full_height != spec.height);
    const int64_t left = windowed ? spec.full_x : spec.x;
    const int64_t top = windowed ? spec.full_y : spec.y;
    const int64_t width = windowed ? spec.full_width : spec.width;
    const int64_t height = windowed ? spec.full_height : spec.height;
    // Its transparent rest is not in the file: the display window is bounded by its sides and by
    // the memory it takes, where the data window is bounded by the bytes that hold it too.
    if (windowed && !HostImageSidesFit(width, height, error))
        return false;
    // The columns and rows of the data that lie in the picture.
    const int64_t firstX = std::max<int64_t>(spec.x, left);
    const int64_t endX = std::min<int64_t>(int64_t(spec.x) + spec.width, left + width);
    const int64_t firstY = std::max<int64_t>(spec.y, top);
    const int64_t endY = std::min<int64_t>(int64_t(spec.y) + spec.height, top + height);
    const bool covered = firstX == left && endX == left + width && firstY == top && endY == top + height;
    const bool alpha = alphaChannel >= 0 || !covered;
    const int planes = colorPlanes + (alpha ? 1 : 0);
    // The channels taken alone are read, in runs of neighbours. Where they are all the file's
    // channels, and the data the picture, they go straight into the document, and are put in the
    // order of its planes there; else through a band's copy that puts the planes and the pixels in
    // their places.
    const std::vector<int> read = picture.Read();
    const int readChannels = int(read.size());
    const bool direct = !windowed && readChannels == channels;
    // Each plane's sample in a pixel read: the colour's, then the alpha's (none where the file has
    // none).
    size_t placeOf[4] = {};
    for (int k = 0; k < planes; ++k) {
        const int c = k < colorPlanes ? picture.colour[k] : alphaChannel;
        placeOf[k] = size_t(std::find(read.begin(), read.end(), c) - read.begin());
    }
    const size_t sampleBytes = size_t(depth / 8);
    const size_t readPixelBytes = size_t(readChannels) * sampleBytes;
    const size_t rowBytes = size_t(spec.width) * readPixelBytes;
    // Read in bands of rows (whole tiles high), each looked at before the next: a reader that
    // reports a failure on every row of a damaged file heaps its messages up and ends the program
    // past 16 MB of them. A reader that met damaged or missing data (a TIFF strip, the end of a
    // JPEG, which libjpeg fills with grey) may still answer that it read the rows: whatever it
    // reports makes the file damaged, never an image.
    const int band = int(std::min<int64_t>(HostReadBandRows(spec.width, readChannels, spec.tile_height), spec.height));
    const uint64_t copyBytes = direct ? 0 : uint64_t(std::min(band, spec.height)) * rowBytes;
    const uint64_t pixelCount = uint64_t(width) * uint64_t(height);
    // Beside the document: the copy, the library's buffers of a band, a GIF's canvas. An OpenEXR's
    // is what the look at its header asked, before OpenImageIO was loaded, but for the buffers that
    // OpenEXR made as it opened the file, which the program holds by now.
    HostOpenExrLayout layout;
    if (format == "openexr") {
        layout.displayWidth = width;
        layout.displayHeight = height;
        layout.dataWidth = spec.width;
        layout.dataHeight = spec.height;
        layout.covered = covered;
        layout.windowed = windowed;
        layout.channels = channels;
        for (int c = 0; c < channels; ++c)
            layout.pixelBytes += int64_t(spec.channelformat(c).size());
        layout.tileWidth = spec.tile_width;
        layout.tileRows = spec.tile_height;
        layout.compression = std::max(HostOpenExrCompressionNamed(spec.get_string_attribute("compression")), 0);
    }
    const HostImageShape shape =
        format == "openexr"
            ? HostOpenExrShape(layout, colorPlanes, alphaChannel >= 0, decodeThreads, true)
            : HostImageShape{width, height, planes, depth,
                             copyBytes + HostImageReaderBytes(spec.width, spec.height, readChannels, spec.tile_height) +
                                 (format == "gif" ? pixelCount * 4 : 0)};
    if (!HostImageShapeFits(shape, fits, error))
        return false;
    // A picture the data do not cover starts transparent.
    const bool made = covered ? HostDocumentCreateForReading(doc, int32_t(width), int32_t(height),
                                                             int16_t(colorPlanes), alpha, depth)
                              : HostDocumentCreate(doc, int32_t(width), int32_t(height), int16_t(colorPlanes), alpha,
                                                   depth);
    if (!made) {
        *error = "the image is too large";
        return false;
    }
    std::vector<uint8_t> bandCopy(static_cast<size_t>(copyBytes));
    // The runs of neighbouring channels read, each by its first channel, its end and its place in
    // a pixel read.
    struct ChannelRun {
        int first, end;
        size_t at;
    };
    std::vector<ChannelRun> runs;
    for (size_t i = 0; i < read.size(); ++i) {
        if (!runs.empty() && runs.back().end == read[i])
            ++runs.back().end;
        else
            runs.push_back({read[i], read[i] + 1, i});
    }
    const size_t pixelBytes = size_t(planes) * sampleBytes;
    // Where the file has no alpha, the pixels it holds are opaque.
    uint8_t opaque[4] = {};
    OpaqueSample(depth, opaque);
    // Where the samples asked for are the file's own in every channel, and are read in one run,
    // side by side as the file holds them, OpenImageIO reads them straight into the band; else it
    // converts them through a buffer of its own of up to 64 MB, made anew for each band.
    const bool native = type == spec.format && spec.channelformats.empty() && runs.size() == 1;
    const OIIO::TypeDesc asked = native ? OIIO::TypeDesc(OIIO::TypeDesc::UNKNOWN) : type;
    for (int y = 0; y < spec.height; y += band) {
        const int end = std::min(spec.height, y + band);
        const int64_t from = std::max<int64_t>(int64_t(spec.y) + y, firstY);
        const int64_t to = std::min<int64_t>(int64_t(spec.y) + end, endY);
        if (!direct && (from >= to || firstX >= endX))
            continue;
        uint8_t* rows = direct ? doc->pixels.data() + size_t(y) * rowBytes : bandCopy.data();
        bool ok = true;
        for (const ChannelRun& run : runs) {
            uint8_t* at = rows + run.at * sampleBytes;
            const auto xstride = OIIO::stride_t(readPixelBytes);
            const auto ystride = OIIO::stride_t(rowBytes);
            ok = ok && (spec.tile_width > 0
                            ? in->read_tiles(0, 0, spec.x, spec.x + spec.width, spec.y + y, spec.y + end, spec.z,
                                             spec.z + std::max(spec.depth, 1), run.first, run.end, asked, at, xstride,
                                             ystride)
                            : in->read_scanlines(0, 0, spec.y + y, spec.y + end, spec.z, run.first, run.end, asked, at,
                                                 xstride, ystride));
        }
        if (!ok || in->has_error()) {
            *error = ReaderFailure(in->geterror(), "the file is damaged: ", "the pixels cannot be read");
            return false;
        }
        const std::string jpegEnd = format == "tiff" ? HostTiffJpegEndHeard() : std::string();
        if (!jpegEnd.empty()) {
            *error = "the file is damaged: the JPEG data of a strip or tile ends early (libjpeg: " +
                     HostMessageReason(jpegEnd, "") + ")";
            return false;
        }
        for (int64_t row = from; !direct && row < to; ++row) {
            const uint8_t* src =
                bandCopy.data() + size_t(row - spec.y - y) * rowBytes + size_t(firstX - spec.x) * readPixelBytes;
            uint8_t* dst =
                doc->pixels.data() + (size_t(row - top) * size_t(width) + size_t(firstX - left)) * pixelBytes;
            for (int64_t x = firstX; x < endX; ++x, src += readPixelBytes, dst += pixelBytes) {
                for (int k = 0; k < colorPlanes; ++k)
                    std::memcpy(dst + size_t(k) * sampleBytes, src + placeOf[k] * sampleBytes, sampleBytes);
                if (alpha)
                    std::memcpy(dst + size_t(colorPlanes) * sampleBytes,
                                alphaChannel >= 0 ? src + placeOf[colorPlanes] * sampleBytes : opaque, sampleBytes);
            }
        }
    }
    if (direct)
        PutInPlaneOrder(doc->pixels.data(), size_t(pixelCount), planes, placeOf, sampleBytes);
    if (premultiplied && depth == 8)
        StraightenColour<uint8_t>(doc->pixels.data(), size_t(pixelCount), colorPlanes);
    else if (premultiplied && depth == 16)
        StraightenColour<uint16_t>(doc->pixels.data(), size_t(pixelCount), colorPlanes);
    else if (premultiplied)
        StraightenColour<float>(doc->pixels.data(), size_t(pixelCount), colorPlanes);
    if (depth == 32)
        HostFloatSamplesKept(doc->pixels.data(), size_t(pixelCount), HostDocumentPlanes(*doc), doc->hasAlpha);
    if (doc->hasAlpha && (format == "gif" || (format == "png" && PngAlphaFromItsTransparencyChunk(fd)))) {
        if (depth == 8)
            DropOpaqueAlpha<uint8_t>(doc);
        else if (depth == 16)
            DropOpaqueAlpha<uint16_t>(doc);
    }
    if (depth == 16) {
        const uint16_t* fromFile = HostSample16FromFileTable();
        for (size_t i = 0; i < doc->pixels.size(); i += 2) {
            uint16_t v;
            std::memcpy(&v, doc->pixels.data() + i, 2);
            v = fromFile[v];
            std::memcpy(doc->pixels.data() + i, &v, 2);
        }
    }
    return true;
}

static bool Write(const HostDocument& doc, std::FILE* stream, const std::string& format, std::string* error)
{
    SetOpenExrThreads(0);
    CheckedOutputFile file(stream);
    auto out = OIIO::ImageOutput::create(format, &file);
    if (!out) {
        *error = "OpenImageIO could not make its " + format + " writer: " +
                 HostMessageReason(OIIO::geterror(), "(no reason given; is memory short?)");
        return false;
    }
    // A writer that wrote to a file by its name would write outside the one made for it.
    if (!out->supports("ioproxy")) {
        *error = "OpenImageIO's " + format + " writer cannot write to the file made for it";
        return false;
    }
    const OIIO::TypeDesc type = doc.depth == 8    ? OIIO::TypeDesc::UINT8
                                : doc.depth == 16 ? OIIO::TypeDesc::UINT16
                                                  : OIIO::TypeDesc::FLOAT;
    // Radiance holds three channels, RGB; OpenEXR holds colour premultiplied by alpha. Where a
    // writer keeps no alpha (JPEG, Radiance) the colour is written as it is.
    const HostOiioFileLayout layout = HostOiioFileLayoutOf(format, doc.colorPlanes, doc.hasAlpha, doc.depth);
    const OIIO::TypeDesc handed = layout.premultiplied ? OIIO::TypeDesc::FLOAT : type;
    const int channels = layout.Channels();
    OIIO::ImageSpec spec(doc.width, doc.height, channels, type);
    spec.channelnames.clear();
    if (layout.colourChannels == 3) {
        spec.channelnames = {"R", "G", "B"};
    } else {
        spec.channelnames = {"Y"};
    }
    if (layout.alpha) {
        spec.channelnames.push_back("A");
        spec.alpha_channel = layout.colourChannels;
        // Straight colour is written as it is, and a TIFF says so (its alpha unassociated).
        if (!layout.premultiplied)
            spec.attribute("oiio:UnassociatedAlpha", 1);
    }
    // Handed over a band of rows at a time: the document's own rows where the file takes them as
    // they are, else a copy of the band converted.
    const OIIO::stride_t pixelStride =
        layout.asStored ? OIIO::stride_t(HostDocumentPlanes(doc)) * (doc.depth / 8) : OIIO::AutoStride;
    const size_t fileRowBytes = size_t(doc.width) * size_t(channels) * size_t(layout.sampleBytes);
    const int32_t band = int32_t(std::clamp<size_t>(kHostWriteBandBytes / fileRowBytes, 1, size_t(doc.height)));
    std::vector<uint8_t> converted(layout.asStored ? 0 : size_t(band) * fileRowBytes);
    // The writer is given the name of the format's own extension: it writes to the stream.
    bool written = out->open("image." + format, spec);
    for (int32_t y = 0; written && y < doc.height; y += band) {
        const int32_t end = std::min(doc.height, y + band);
        const uint8_t* rows = doc.pixels.data() + size_t(y) * HostDocumentRowBytes(doc);
        if (!layout.asStored) {
            FileRows(doc, layout, y, end, converted.data());
            rows = converted.data();
        }
        written = out->write_scanlines(y, end, 0, handed, rows, pixelStride);
    }
    written = written && out->close();
    file.close();
    if (!file.Failure().empty()) {
        *error = file.Failure();
        return false;
    }
    if (!written) {
        *error = HostMessageReason(out->geterror(), "cannot write the image");
        return false;
    }
    return true;
}

extern "C" {

__attribute__((visibility("default"))) int32_t TarvolaImagesInterface()
{
    return kHostImageInterface;
}

// Nothing thrown inside OpenImageIO or its libraries leaves the library: the host hears of it as
// a failure with its reason.
__attribute__((visibility("default"))) bool TarvolaImagesRead(intptr_t handle, uint64_t fileBytes,
                                                              const std::string& name, const std::string& format,
                                                              int32_t decodeThreads, HostDocument* doc,
                                                              std::string* error, const HostMemoryCheck& fits)
{
    try {
        return Read(int(handle), fileBytes, name, format, decodeThreads, doc, error, fits);
    } catch (...) {
        *error = HostExceptionInWords(std::current_exception(), "OpenImageIO failed");
        return false;
    }
}

__attribute__((visibility("default"))) bool TarvolaImagesWrite(const HostDocument& doc, std::FILE* file,
                                                               const std::string& format, std::string* error)
{
    try {
        return Write(doc, file, format, error);
    } catch (...) {
        *error = HostExceptionInWords(std::current_exception(), "OpenImageIO failed");
        return false;
    }
}

}  // extern "C"
