// The Netpbm family for the stand-in host: binary PGM and PPM (8 and 16 bits), PAM for images
// with transparency, PFM for float images. These need no library, so every build has them.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "hostsim/HostImageFile.h"

namespace {

std::string LowerExtension(const std::string& name)
{
    std::string ext = std::filesystem::path(name).extension().string();
    for (char& c : ext)
        c = char(std::tolower(uint8_t(c)));
    return ext;
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes, std::string* error)
{
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    if (!in) {
        *error = "cannot open the file";
        return false;
    }
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        *error = std::strerror(errno);
        return false;
    }
    errno = 0;
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    int failure = errno;
    if (std::fclose(file) != 0 && written) {
        written = false;
        failure = errno;
    }
    if (!written) {
        *error = failure != 0 ? std::strerror(failure) : "cannot write the file";
        return false;
    }
    return true;
}

// A cursor over a Netpbm header: whitespace-separated tokens with '#' comments.
struct HeaderReader {
    const std::vector<uint8_t>& bytes;
    size_t pos = 0;

    void SkipSpace()
    {
        while (pos < bytes.size()) {
            if (bytes[pos] == '#') {
                while (pos < bytes.size() && bytes[pos] != '\n')
                    ++pos;
            } else if (std::isspace(bytes[pos])) {
                ++pos;
            } else {
                break;
            }
        }
    }

    std::string Token()
    {
        SkipSpace();
        std::string token;
        while (pos < bytes.size() && !std::isspace(bytes[pos]) && token.size() < 64)
            token.push_back(char(bytes[pos++]));
        return token;
    }

    bool Number(int64_t* value)
    {
        const std::string token = Token();
        if (token.empty() || token.size() > 10)
            return false;
        int64_t v = 0;
        for (char c : token) {
            if (c < '0' || c > '9')
                return false;
            v = v * 10 + (c - '0');
        }
        *value = v;
        return true;
    }

    // The single whitespace byte that ends the header.
    bool EndOfHeader()
    {
        if (pos >= bytes.size() || !std::isspace(bytes[pos]))
            return false;
        ++pos;
        return true;
    }
};

// True when the data after the header holds width x height x samples values of the given size,
// tested before anything is allocated.
bool DataCovers(const HeaderReader& header, int64_t width, int64_t height, int64_t samples, int64_t sampleBytes)
{
    if (width <= 0 || height <= 0 || width > kHostMaxSide || height > kHostMaxSide)
        return false;
    return uint64_t(width) * uint64_t(height) * uint64_t(samples) * uint64_t(sampleBytes) <=
           uint64_t(header.bytes.size() - header.pos);
}

// Fills an integer document from samples of the given maxval, big-endian when two bytes; the
// caller has made sure that the data covers the document.
void FillIntegerSamples(HostDocument* doc, const uint8_t* data, int64_t maxval)
{
    const size_t count = doc->pixels.size() / size_t(HostDocumentSampleBytes(*doc));
    if (doc->depth == 8) {
        if (maxval == 255) {
            std::memcpy(doc->pixels.data(), data, count);
            return;
        }
        for (size_t i = 0; i < count; ++i) {
            const uint32_t v = std::min<uint32_t>(data[i], uint32_t(maxval));
            doc->pixels[i] = uint8_t((v * 255u + uint32_t(maxval / 2)) / uint32_t(maxval));
        }
        return;
    }
    for (size_t i = 0; i < count; ++i) {
        const uint32_t v = std::min<uint32_t>(uint32_t(data[2 * i]) << 8 | data[2 * i + 1], uint32_t(maxval));
        const uint16_t sample =
            maxval == 65535 ? HostSample16FromFile(uint16_t(v))
                            : uint16_t((uint64_t(v) * kHostFull16 + uint64_t(maxval / 2)) / uint64_t(maxval));
        std::memcpy(doc->pixels.data() + 2 * i, &sample, 2);
    }
}

bool ReadPgmPpm(HeaderReader& header, bool rgb, HostDocument* doc, std::string* error)
{
    int64_t width, height, maxval;
    if (!header.Number(&width) || !header.Number(&height) || !header.Number(&maxval) || !header.EndOfHeader()) {
        *error = "bad Netpbm header";
        return false;
    }
    if (maxval < 1 || maxval > 65535) {
        *error = "unsupported sample range";
        return false;
    }
    if (!DataCovers(header, width, height, rgb ? 3 : 1, maxval > 255 ? 2 : 1)) {
        *error = "the pixel data is truncated or the size is unsupported";
        return false;
    }
    if (!HostDocumentCreate(doc, int32_t(width), int32_t(height), rgb ? 3 : 1, false, maxval > 255 ? 16 : 8)) {
        *error = "unsupported image size";
        return false;
    }
    FillIntegerSamples(doc, header.bytes.data() + header.pos, maxval);
    return true;
}

bool ReadPam(HeaderReader& header, HostDocument* doc, std::string* error)
{
    int64_t width = -1, height = -1, depth = -1, maxval = -1;
    for (;;) {
        const std::string key = header.Token();
        if (key.empty()) {
            *error = "bad PAM header";
            return false;
        }
        if (key == "ENDHDR")
            break;
        if (key == "TUPLTYPE") {
            header.Token();
            continue;
        }
        int64_t* slot = key == "WIDTH" ? &width : key == "HEIGHT" ? &height : key == "DEPTH" ? &depth
                        : key == "MAXVAL"                        ? &maxval
                                                                 : nullptr;
        if (!slot || !header.Number(slot)) {
            *error = "bad PAM header";
            return false;
        }
    }
    if (!header.EndOfHeader() || depth < 1 || depth > 4 || maxval < 1 || maxval > 65535 ||
        !DataCovers(header, width, height, depth, maxval > 255 ? 2 : 1) ||
        !HostDocumentCreate(doc, int32_t(width), int32_t(height), depth >= 3 ? 3 : 1, depth == 2 || depth == 4,
                            maxval > 255 ? 16 : 8)) {
        *error = "unsupported PAM image";
        return false;
    }
    FillIntegerSamples(doc, header.bytes.data() + header.pos, maxval);
    return true;
}

bool ReadPfm(HeaderReader& header, bool rgb, HostDocument* doc, std::string* error)
{
    int64_t width, height;
    if (!header.Number(&width) || !header.Number(&height)) {
        *error = "bad PFM header";
        return false;
    }
    const std::string scaleText = header.Token();
    char* end = nullptr;
    const double scale = std::strtod(scaleText.c_str(), &end);
    if (scaleText.empty() || *end != '\0' || scale == 0.0 || !header.EndOfHeader()) {
        *error = "bad PFM header";
        return false;
    }
    if (!DataCovers(header, width, height, rgb ? 3 : 1, 4) ||
        !HostDocumentCreate(doc, int32_t(width), int32_t(height), rgb ? 3 : 1, false, 32)) {
        *error = "the pixel data is truncated or the size is unsupported";
        return false;
    }
    const bool bigEndian = scale > 0.0;
    const size_t rowBytes = HostDocumentRowBytes(*doc);
    // PFM stores rows bottom to top.
    for (int32_t y = 0; y < doc->height; ++y) {
        const uint8_t* src = header.bytes.data() + header.pos + size_t(doc->height - 1 - y) * rowBytes;
        uint8_t* dst = doc->pixels.data() + size_t(y) * rowBytes;
        for (size_t i = 0; i < rowBytes; i += 4) {
            const uint32_t v = bigEndian ? uint32_t(src[i]) << 24 | uint32_t(src[i + 1]) << 16 |
                                               uint32_t(src[i + 2]) << 8 | src[i + 3]
                                         : uint32_t(src[i + 3]) << 24 | uint32_t(src[i + 2]) << 16 |
                                               uint32_t(src[i + 1]) << 8 | src[i];
            std::memcpy(dst + i, &v, 4);
        }
    }
    return true;
}

void AppendText(std::vector<uint8_t>* bytes, const std::string& text)
{
    bytes->insert(bytes->end(), text.begin(), text.end());
}

}  // namespace

bool HostNetpbmHandles(const std::string& formatName)
{
    const std::string ext = LowerExtension(formatName);
    return ext == ".pgm" || ext == ".ppm" || ext == ".pnm" || ext == ".pam" || ext == ".pfm";
}

bool HostNetpbmRead(const std::string& path, HostDocument* doc, std::string* error)
{
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, &bytes, error))
        return false;
    HeaderReader header{bytes};
    const std::string magic = header.Token();
    if (magic == "P5" || magic == "P6")
        return ReadPgmPpm(header, magic == "P6", doc, error);
    if (magic == "P7")
        return ReadPam(header, doc, error);
    if (magic == "Pf" || magic == "PF")
        return ReadPfm(header, magic == "PF", doc, error);
    *error = "not a binary Netpbm image";
    return false;
}

bool HostNetpbmWrite(const HostDocument& doc, const std::string& path, const std::string& formatName,
                     std::string* error)
{
    const bool pfm = LowerExtension(formatName) == ".pfm";
    if (pfm != (doc.depth == 32)) {
        *error = pfm ? "PFM holds float images only" : "a float image is written as .pfm";
        return false;
    }
    const int32_t planes = HostDocumentPlanes(doc);
    const size_t samples = size_t(doc.width) * size_t(doc.height) * size_t(planes);
    std::vector<uint8_t> bytes;
    const std::string size = std::to_string(doc.width) + " " + std::to_string(doc.height);
    if (pfm) {
        if (doc.hasAlpha) {
            *error = "PFM holds no transparency";
            return false;
        }
        AppendText(&bytes, std::string(doc.colorPlanes == 3 ? "PF\n" : "Pf\n") + size + "\n-1.0\n");
        const size_t rowBytes = HostDocumentRowBytes(doc);
        const size_t start = bytes.size();
        bytes.resize(start + rowBytes * size_t(doc.height));
        for (int32_t y = 0; y < doc.height; ++y) {
            const uint8_t* src = doc.pixels.data() + size_t(doc.height - 1 - y) * rowBytes;
            uint8_t* dst = bytes.data() + start + size_t(y) * rowBytes;
            for (size_t i = 0; i < rowBytes; i += 4) {
                uint32_t v;
                std::memcpy(&v, src + i, 4);
                dst[i] = uint8_t(v);
                dst[i + 1] = uint8_t(v >> 8);
                dst[i + 2] = uint8_t(v >> 16);
                dst[i + 3] = uint8_t(v >> 24);
            }
        }
        return WriteWholeFile(path, bytes, error);
    }
    const char* maxval = doc.depth == 16 ? "65535" : "255";
    if (doc.hasAlpha) {
        AppendText(&bytes, "P7\nWIDTH " + std::to_string(doc.width) + "\nHEIGHT " + std::to_string(doc.height) +
                               "\nDEPTH " + std::to_string(planes) + "\nMAXVAL " + maxval + "\nTUPLTYPE " +
                               (doc.colorPlanes == 3 ? "RGB_ALPHA" : "GRAYSCALE_ALPHA") + "\nENDHDR\n");
    } else {
        AppendText(&bytes, std::string(doc.colorPlanes == 3 ? "P6\n" : "P5\n") + size + "\n" + maxval + "\n");
    }
    const size_t start = bytes.size();
    if (doc.depth == 8) {
        bytes.insert(bytes.end(), doc.pixels.begin(), doc.pixels.end());
    } else {
        bytes.resize(start + 2 * samples);
        for (size_t i = 0; i < samples; ++i) {
            uint16_t sample;
            std::memcpy(&sample, doc.pixels.data() + 2 * i, 2);
            const uint16_t v = HostSample16ToFile(sample);
            bytes[start + 2 * i] = uint8_t(v >> 8);
            bytes[start + 2 * i + 1] = uint8_t(v);
        }
    }
    return WriteWholeFile(path, bytes, error);
}
