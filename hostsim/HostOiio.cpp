// The stand-in host's OpenImageIO side, built as a library of its own (tarvola-host-images) that
// the host loads only when a file is not Netpbm: OpenImageIO pulls in some 260 libraries, whose
// loading would otherwise slow every start of the program.
#include "hostsim/HostImageFile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>

#include <OpenImageIO/filesystem.h>
#include <OpenImageIO/imageio.h>

namespace {

// The file every OpenImageIO writer writes through. A failed write (a full disk, a file-size
// limit) is remembered and every later write dropped while the writer is told that all went
// well: a writer that learned of it could stop halfway, and libjpeg's default handler would end
// the program with the half-written file left behind. The caller asks after closing.
class CheckedOutputFile final : public OIIO::Filesystem::IOProxy {
public:
    explicit CheckedOutputFile(const std::string& path) : IOProxy(path, Write)
    {
        file_ = std::fopen(path.c_str(), "wb");
        if (!file_)
            failure_ = errno != 0 ? errno : EIO;
    }
    ~CheckedOutputFile() override { close(); }

    const char* proxytype() const override { return "checked file"; }
    void close() override
    {
        if (file_ && std::fclose(file_) != 0 && failure_ == 0)
            failure_ = errno != 0 ? errno : EIO;
        file_ = nullptr;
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

    // After close: empty when every byte reached the file, else the system's reason.
    std::string Failure() const { return failure_ == 0 ? std::string() : std::strerror(failure_); }

private:
    std::FILE* file_ = nullptr;
    std::mutex mutex_;
    int64_t filePosition_ = 0;
    int64_t end_ = 0;
    int failure_ = 0;
};

// libjpeg's warnings of data that ended early: "Premature end of JPEG file" and "Corrupt JPEG
// data: premature end of data segment".
bool MentionsMissingData(std::string text)
{
    for (char& c : text)
        c = char(std::tolower(uint8_t(c)));
    return text.find("premature end") != std::string::npos;
}

}  // namespace

static bool Read(const std::string& path, HostDocument* doc, std::string* error)
{
    // Keep straight (unassociated) colour as the file holds it; the host's documents are not
    // premultiplied.
    OIIO::ImageSpec config;
    config.attribute("oiio:UnassociatedAlpha", 1);
    auto in = OIIO::ImageInput::open(path, &config);
    if (!in) {
        *error = OIIO::geterror();
        if (error->empty())
            *error = "cannot open the image";
        return false;
    }
    const OIIO::ImageSpec spec = in->spec();
    const int channels = spec.nchannels;
    if (channels < 1 || spec.width <= 0 || spec.height <= 0 || spec.width > kHostMaxSide ||
        spec.height > kHostMaxSide || spec.depth > 1) {
        *error = "unsupported image shape";
        return false;
    }
    // No image format packs its pixels more tightly than about 1 in 4096 (deflate stops near
    // 1 in 1032, LZW and run lengths below 1 in 4096): a file too short for the pixels it claims
    // is damaged, and is refused before its pixels are allocated.
    std::error_code sizeError;
    const uintmax_t fileBytes = std::filesystem::file_size(path, sizeError);
    const double claimed = double(spec.width) * double(spec.height) * double(channels) * double(spec.format.size());
    if (!sizeError && claimed > double(fileBytes) * 4096.0) {
        *error = "the file is too short for the " + std::to_string(spec.width) + "x" + std::to_string(spec.height) +
                 " image it claims (damaged?)";
        return false;
    }
    int32_t depth = 32;
    OIIO::TypeDesc type = OIIO::TypeDesc::FLOAT;
    switch (spec.format.basetype) {
    case OIIO::TypeDesc::UINT8:
    case OIIO::TypeDesc::INT8:
        depth = 8;
        type = OIIO::TypeDesc::UINT8;
        break;
    case OIIO::TypeDesc::UINT16:
    case OIIO::TypeDesc::INT16:
        depth = 16;
        type = OIIO::TypeDesc::UINT16;
        break;
    default:
        break;
    }
    const int colorPlanes = channels >= 3 ? 3 : 1;
    int alphaChannel = spec.alpha_channel;
    if (alphaChannel < 0 && (channels == 2 || channels == 4))
        alphaChannel = channels - 1;
    if (alphaChannel >= 0 && alphaChannel < colorPlanes)
        alphaChannel = -1;
    if (!HostDocumentCreateForReading(doc, spec.width, spec.height, int16_t(colorPlanes), alphaChannel >= 0,
                                      depth)) {
        *error = "the image is too large";
        return false;
    }
    const size_t sampleBytes = size_t(depth / 8);
    const size_t pixelCount = size_t(spec.width) * size_t(spec.height);
    const int planes = HostDocumentPlanes(*doc);
    // A file whose channels are the document's planes in order is read straight into it; others
    // (extra channels, alpha elsewhere) through a copy that picks the planes out.
    const bool direct = channels == planes && (alphaChannel < 0 || alphaChannel == channels - 1);
    std::vector<uint8_t> file(direct ? 0 : pixelCount * size_t(channels) * sampleBytes);
    if (!in->read_image(0, 0, 0, channels, type, direct ? doc->pixels.data() : file.data())) {
        *error = in->geterror();
        if (error->empty())
            *error = "cannot read the pixels";
        return false;
    }
    // A JPEG decoder that runs out of data only warns and fills the missing rows with grey: a
    // damaged file must not pass for a whole one.
    const std::string warning = in->geterror();
    if (MentionsMissingData(warning)) {
        *error = "the file is damaged: " + warning;
        return false;
    }
    for (size_t i = 0; !direct && i < pixelCount; ++i) {
        const uint8_t* src = file.data() + i * size_t(channels) * sampleBytes;
        uint8_t* dst = doc->pixels.data() + i * size_t(planes) * sampleBytes;
        std::memcpy(dst, src, size_t(colorPlanes) * sampleBytes);
        if (alphaChannel >= 0)
            std::memcpy(dst + size_t(colorPlanes) * sampleBytes, src + size_t(alphaChannel) * sampleBytes, sampleBytes);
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

static bool Write(const HostDocument& doc, const std::string& path, const std::string& formatName,
                  std::string* error)
{
    CheckedOutputFile file(path);
    auto out = OIIO::ImageOutput::create(formatName, &file);
    if (!out) {
        *error = OIIO::geterror();
        if (error->empty())
            *error = "no writer for this file type";
        return false;
    }
    const bool keepAlpha = doc.hasAlpha && out->supports("alpha");
    const int channels = doc.colorPlanes + (keepAlpha ? 1 : 0);
    const OIIO::TypeDesc type = doc.depth == 8    ? OIIO::TypeDesc::UINT8
                                : doc.depth == 16 ? OIIO::TypeDesc::UINT16
                                                  : OIIO::TypeDesc::FLOAT;
    OIIO::ImageSpec spec(doc.width, doc.height, channels, type);
    spec.channelnames.clear();
    if (doc.colorPlanes == 3) {
        spec.channelnames = {"R", "G", "B"};
    } else {
        spec.channelnames = {"Y"};
    }
    if (keepAlpha) {
        spec.channelnames.push_back("A");
        spec.alpha_channel = doc.colorPlanes;
        spec.attribute("oiio:UnassociatedAlpha", 1);
    }
    const uint8_t* data = doc.pixels.data();
    std::vector<uint8_t> converted;
    if (doc.depth == 16) {
        converted.resize(doc.pixels.size());
        const uint16_t* toFile = HostSample16ToFileTable();
        for (size_t i = 0; i < doc.pixels.size(); i += 2) {
            uint16_t v;
            std::memcpy(&v, doc.pixels.data() + i, 2);
            v = toFile[std::min<uint32_t>(v, uint32_t(kHostFull16))];
            std::memcpy(converted.data() + i, &v, 2);
        }
        data = converted.data();
    }
    const OIIO::stride_t pixelStride = OIIO::stride_t(HostDocumentPlanes(doc)) * (doc.depth / 8);
    const bool written = out->open(path, spec) && out->write_image(type, data, pixelStride) && out->close();
    file.close();
    if (!file.Failure().empty()) {
        *error = file.Failure();
        return false;
    }
    if (!written) {
        *error = out->geterror();
        if (error->empty())
            *error = "cannot write the image";
        return false;
    }
    return true;
}

extern "C" {

__attribute__((visibility("default"))) int32_t TarvolaImagesInterface()
{
    return kHostImageInterface;
}

__attribute__((visibility("default"))) bool TarvolaImagesRead(const std::string& path, HostDocument* doc,
                                                              std::string* error)
{
    return Read(path, doc, error);
}

__attribute__((visibility("default"))) bool TarvolaImagesWrite(const HostDocument& doc, const std::string& path,
                                                               const std::string& formatName, std::string* error)
{
    return Write(doc, path, formatName, error);
}

}  // extern "C"
