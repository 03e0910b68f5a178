// The Netpbm family for the stand-in host: binary PGM and PPM (8 and 16 bits), PAM for images
// with transparency, PFM for float images. These need no library, so every build has them.
#include <algorithm>
#include <atomic>
#include <bit>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>
#if TARVOLA_HOST_THREADS
#include <thread>
#endif

#include "hostsim/HostImageFile.h"
#include "hostsim/HostMessageText.h"
#include "hostsim/HostPlatform.h"

namespace {

std::string LowerExtension(const std::string& name)
{
    std::string ext = std::filesystem::path(name).extension().string();
    for (char& c : ext)
        c = char(std::tolower(uint8_t(c)));
    return ext;
}

// The header is read in blocks of this size, and at most kMostHeaderBytes of it; the pixel data
// goes straight between the file and the document, kBatchBytes at a time.
constexpr size_t kBlockBytes = size_t(64) << 10;
constexpr uint64_t kMostHeaderBytes = uint64_t(16) << 20;
constexpr size_t kBatchBytes = size_t(1) << 20;

// Large images are read, converted and written in runs of rows, each on a thread of its own: the
// first write to fresh memory costs a page fault, and hundreds of megabytes read and converted on
// one thread took longer than the whole render. Below this many bytes a run is not worth a thread
// (a 2048 x 1024 image read on one took 30 ms, on four 12 ms).
constexpr size_t kRunBytes = size_t(1) << 20;
// Converted rows are written in blocks of about this size.
constexpr size_t kWriteBlockBytes = size_t(32) << 20;

// How many runs ForRowRuns cuts rows of rowBytes bytes into: one per processor the program may
// run on (the memory check counts their stacks), none below kRunBytes; one where the host starts
// no threads.
int32_t RowRunCount(int32_t rows, size_t rowBytes)
{
#if TARVOLA_HOST_THREADS
    const size_t hardware = size_t(HostProcessorCount());
#else
    const size_t hardware = 1;
#endif
    const size_t wanted = std::max<size_t>(1, size_t(rows) * rowBytes / kRunBytes);
    return int32_t(std::min({wanted, hardware, size_t(std::max(rows, 1))}));
}

// Runs work(run, first, end) over the rows [0, rows), cut into `runs` contiguous runs, each on a
// thread of its own; every run is done when this returns. A thread that cannot be started leaves
// its run to this one. The threads allocate nothing of their own.
template <typename Work>
void ForRowRuns(int32_t rows, int32_t runs, Work work)
{
    auto first = [&](int32_t run) { return int32_t(int64_t(rows) * run / runs); };
#if !TARVOLA_HOST_THREADS
    for (int32_t run = 0; run < runs; ++run)
        work(run, first(run), first(run + 1));
#else
    std::vector<std::thread> threads;
    for (int32_t run = 1; run < runs; ++run) {
        try {
            threads.emplace_back(work, run, first(run), first(run + 1));
        } catch (const std::system_error&) {
            work(run, first(run), first(run + 1));
        }
    }
    work(0, 0, first(1));
    for (std::thread& thread : threads)
        thread.join();
#endif
}

// Reads rows [first, end) of rowBytes bytes: file row r into place(r), then convert(row) on each.
// Rows whose places follow one another are read together, up to kBatchBytes at a time (a read
// per row cost a system call per few kilobytes), and converted while they are in the cache.
// read(out, count) reads the next count bytes of the file; false when it fails.
template <typename Place, typename Convert, typename ReadBytes>
bool ReadRowBatches(int32_t first, int32_t end, size_t rowBytes, Place& place, Convert& convert, ReadBytes read)
{
    const int32_t mostRows = int32_t(std::clamp<size_t>(kBatchBytes / rowBytes, 1, size_t(INT32_MAX)));
    for (int32_t r = first; r < end;) {
        uint8_t* const start = place(r);
        int32_t count = 1;
        while (count < mostRows && r + count < end && place(r + count) == start + size_t(count) * rowBytes)
            ++count;
        if (!read(start, size_t(count) * rowBytes))
            return false;
        for (int32_t i = 0; i < count; ++i)
            convert(start + size_t(i) * rowBytes);
        r += count;
    }
    return true;
}

// An open file being read: the header is parsed from a buffer that refills a block at a time,
// and the pixel data is then read into its place.
class InputFile {
public:
    // The file is opened once, and everything is read from that open file.
    bool Open(const HostFileName& path, std::string* error)
    {
        std::string reason;
        if (!file_.Open(path, &reason)) {
            *error = "cannot open the file: " + reason;
            return false;
        }
        // A pipe or a device tells no size: after its header only the bytes of the pixels the
        // header declares are read, within the host's largest document.
        regular_ = file_.Regular();
        size_ = regular_ ? file_.Size() : UINT64_MAX;
        return true;
    }

    // Whether the file's size is known (a regular file).
    bool Sized() const { return regular_; }

    // The byte at the cursor, refilling the buffer when it is used up; -1 at the end.
    int Peek()
    {
        if (pos_ >= buffer_.size() && !Refill())
            return -1;
        return buffer_[pos_];
    }
    void Skip() { ++pos_; }

    // Bytes from the cursor to the end of a sized file.
    uint64_t Remaining() const { return size_ - std::min<uint64_t>(size_, consumedBefore_ + pos_); }

    // Reads rows of rowBytes bytes from the cursor on: file row r into place(r), then
    // convert(row) on it. A regular file large enough for more than one run is read in runs of
    // rows, each read from the open file at the row's place, and converted there
    // while the row is in the cache; place and convert must allow that. Anything else is read
    // on from the cursor, through what the header's buffer already holds. False when the file
    // ends first.
    template <typename Place, typename Convert>
    bool ReadRows(int32_t rows, size_t rowBytes, Place place, Convert convert)
    {
        const int32_t runs = RowRunCount(rows, rowBytes);
        if (!regular_ || runs == 1)
            return ReadRowBatches(0, rows, rowBytes, place, convert,
                                  [&](uint8_t* out, size_t count) { return Read(out, count); });
        const uint64_t start = consumedBefore_ + pos_;
        std::atomic<bool> failed = false;
        ForRowRuns(rows, runs, [&](int32_t, int32_t first, int32_t end) {
            uint64_t at = start + uint64_t(first) * rowBytes;
            if (!ReadRowBatches(first, end, rowBytes, place, convert, [&](uint8_t* out, size_t count) {
                    const bool read = !failed && file_.ReadAt(at, out, count) == int64_t(count);
                    at += count;
                    return read;
                }))
                failed = true;
        });
        return !failed;
    }

    // Reads count bytes at the cursor into out; false when the file ends first.
    bool Read(uint8_t* out, size_t count)
    {
        const size_t buffered = std::min(count, buffer_.size() - std::min(pos_, buffer_.size()));
        if (buffered > 0)
            std::memcpy(out, buffer_.data() + pos_, buffered);
        pos_ += buffered;
        size_t done = buffered;
        while (done < count) {
            const int64_t got = file_.Read(out + done, count - done);
            if (got <= 0)
                return false;
            done += size_t(got);
            consumedBefore_ += uint64_t(got);
        }
        return true;
    }

private:
    bool Refill()
    {
        // The header is read a block at a time; one that goes on beyond any real header's length
        // (an endless comment through a pipe) ends there.
        if (consumedBefore_ + buffer_.size() >= kMostHeaderBytes)
            return false;
        consumedBefore_ += pos_;
        buffer_.erase(buffer_.begin(), buffer_.begin() + std::ptrdiff_t(std::min(pos_, buffer_.size())));
        pos_ = 0;
        const size_t old = buffer_.size();
        buffer_.resize(old + kBlockBytes);
        const int64_t got = file_.Read(buffer_.data() + old, kBlockBytes);
        buffer_.resize(old + size_t(std::max<int64_t>(got, 0)));
        return got > 0;
    }

    HostInputFile file_;
    bool regular_ = false;  // a file with a size, which can be read at any place
    std::vector<uint8_t> buffer_;
    size_t pos_ = 0;
    uint64_t consumedBefore_ = 0;  // file bytes before the buffer's first
    uint64_t size_ = 0;
};

// A stream being written (the caller's, which it opens and closes): a failed write is remembered
// with the system's reason.
class OutputFile {
public:
    explicit OutputFile(std::FILE* file) : file_(file) {}

    void Write(const void* bytes, size_t count)
    {
        if (failure_ != 0 || count == 0)
            return;
        errno = 0;
        if (std::fwrite(bytes, 1, count, file_) != count)
            failure_ = errno != 0 ? errno : EIO;
    }
    void Write(const std::string& text) { Write(text.data(), text.size()); }

    // Everything written handed on to the system.
    bool Flush(std::string* error)
    {
        errno = 0;
        if (failure_ == 0 && std::fflush(file_) != 0)
            failure_ = errno != 0 ? errno : EIO;
        if (failure_ != 0) {
            *error = std::strerror(failure_);
            return false;
        }
        return true;
    }

private:
    std::FILE* file_;
    int failure_ = 0;
};

// A cursor over a Netpbm header: whitespace-separated tokens with '#' comments.
struct HeaderReader {
    static constexpr size_t kMostLineChars = 256;
    InputFile& file;

    void SkipSpace()
    {
        for (int c = file.Peek(); c >= 0; c = file.Peek()) {
            if (c == '#') {
                while (c >= 0 && c != '\n') {
                    file.Skip();
                    c = file.Peek();
                }
            } else if (std::isspace(c)) {
                file.Skip();
            } else {
                break;
            }
        }
    }

    std::string Token()
    {
        SkipSpace();
        std::string token;
        for (int c = file.Peek(); c >= 0 && !std::isspace(c) && token.size() < 64; c = file.Peek()) {
            token.push_back(char(c));
            file.Skip();
        }
        return token;
    }

    // The rest of the line, without the blanks about it, as a PAM's TUPLTYPE has its value; false
    // past kMostLineChars.
    bool RestOfLine(std::string* value)
    {
        value->clear();
        for (int c = file.Peek(); c >= 0 && c != '\n'; c = file.Peek()) {
            if (value->size() == kMostLineChars)
                return false;
            if (!value->empty() || !std::isspace(c))
                value->push_back(char(c));
            file.Skip();
        }
        while (!value->empty() && std::isspace(uint8_t(value->back())))
            value->pop_back();
        return true;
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
        const int c = file.Peek();
        if (c < 0 || !std::isspace(c))
            return false;
        file.Skip();
        return true;
    }
};

// Whether the document the header declares can be read, tested before anything is allocated:
// its sides within the host's, the data after a sized file's header holding its width x height x
// samples values of sampleBytes bytes, and the document put to `fits`: the reader reads into the
// document and holds nothing of its own. False with the reason in *error.
bool DataFits(const InputFile& file, int64_t width, int64_t height, int64_t samples, int64_t sampleBytes,
              const HostMemoryCheck& fits, std::string* error)
{
    if (width <= 0 || height <= 0 || width > kHostMaxSide || height > kHostMaxSide) {
        *error = "unsupported image size";
        return false;
    }
    const uint64_t bytes = uint64_t(width) * uint64_t(height) * uint64_t(samples) * uint64_t(sampleBytes);
    if (file.Sized() && bytes > file.Remaining()) {
        *error = "the pixel data is truncated";
        return false;
    }
    return HostImageShapeFits(HostImageShape{width, height, int32_t(samples), int32_t(sampleBytes * 8), 0}, fits,
                              error);
}

// Reads an integer document's samples of the given maxval (big-endian when two bytes) into
// place and converts them there; the caller has made sure that the data covers the document.
bool ReadIntegerSamples(InputFile& file, HostDocument* doc, int64_t maxval, std::string* error)
{
    const size_t rowBytes = HostDocumentRowBytes(*doc);
    const size_t rowSamples = rowBytes / size_t(HostDocumentSampleBytes(*doc));
    uint8_t* pixels = doc->pixels.data();
    auto place = [&](int32_t r) { return pixels + size_t(r) * rowBytes; };
    bool read;
    if (doc->depth == 8) {
        read = file.ReadRows(doc->height, rowBytes, place, [&](uint8_t* row) {
            if (maxval == 255)
                return;
            for (size_t i = 0; i < rowSamples; ++i) {
                const uint32_t v = std::min<uint32_t>(row[i], uint32_t(maxval));
                row[i] = uint8_t((v * 255u + uint32_t(maxval / 2)) / uint32_t(maxval));
            }
        });
    } else {
        const uint16_t* full = HostSample16FromFileTable();
        read = file.ReadRows(doc->height, rowBytes, place, [&](uint8_t* row) {
            for (size_t i = 0; i < rowSamples; ++i) {
                const uint32_t v = std::min<uint32_t>(uint32_t(row[2 * i]) << 8 | row[2 * i + 1], uint32_t(maxval));
                const uint16_t sample =
                    maxval == 65535 ? full[v]
                                    : uint16_t((uint64_t(v) * kHostFull16 + uint64_t(maxval / 2)) / uint64_t(maxval));
                std::memcpy(row + 2 * i, &sample, 2);
            }
        });
    }
    if (!read)
        *error = "the pixel data is truncated";
    return read;
}

// Reverses the byte order of every four-byte value of a row.
void SwapFloatBytes(uint8_t* row, size_t rowBytes)
{
    for (size_t i = 0; i < rowBytes; i += 4) {
        uint32_t v;
        std::memcpy(&v, row + i, 4);
        v = v >> 24 | (v >> 8 & 0xFF00u) | (v << 8 & 0xFF0000u) | v << 24;
        std::memcpy(row + i, &v, 4);
    }
}

bool ReadPgmPpm(HeaderReader& header, bool rgb, HostDocument* doc, std::string* error, const HostMemoryCheck& fits)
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
    if (!DataFits(header.file, width, height, rgb ? 3 : 1, maxval > 255 ? 2 : 1, fits, error))
        return false;
    if (!HostDocumentCreateForReading(doc, int32_t(width), int32_t(height), rgb ? 3 : 1, false, maxval > 255 ? 16 : 8)) {
        *error = "unsupported image size";
        return false;
    }
    return ReadIntegerSamples(header.file, doc, maxval, error);
}

// The tuple types of the PAM images the host reads: their samples a pixel, and whether their
// samples are bits (a MAXVAL of 1).
struct PamTupleType {
    const char* name;
    int64_t depth;
    bool bits;
};
constexpr PamTupleType kPamTupleTypes[] = {
    {"GRAYSCALE", 1, false},    {"RGB", 3, false},           {"GRAYSCALE_ALPHA", 2, false},
    {"RGB_ALPHA", 4, false},    {"BLACKANDWHITE", 1, true},  {"BLACKANDWHITE_ALPHA", 2, true},
};

// Whether a PAM of this tuple type, depth and maxval is an image the host reads as its depth
// says; a PAM without a tuple type is. A type of another depth or maxval, or one that is no grey
// or RGB image (CMYK, whose black would be read as transparency), is refused with the reason.
bool PamTupleTypeRead(const std::string& tupleType, int64_t depth, int64_t maxval, std::string* error)
{
    if (tupleType.empty())
        return true;
    std::string names;
    for (const PamTupleType& known : kPamTupleTypes) {
        names += std::string(names.empty() ? "" : ", ") + known.name;
        if (tupleType != known.name)
            continue;
        if (depth != known.depth) {
            *error = "its tuple type " + tupleType + " has DEPTH " + std::to_string(known.depth) + ", not " +
                     std::to_string(depth);
            return false;
        }
        if (known.bits && maxval != 1) {
            *error = "its tuple type " + tupleType + " has MAXVAL 1, not " + std::to_string(maxval);
            return false;
        }
        return true;
    }
    *error = "its tuple type " + HostMessageQuote(tupleType) + " is none that tarvola-host reads (" + names + ")";
    return false;
}

bool ReadPam(HeaderReader& header, HostDocument* doc, std::string* error, const HostMemoryCheck& fits)
{
    int64_t width = -1, height = -1, depth = -1, maxval = -1;
    // Each TUPLTYPE line's value is the rest of the line, and several are joined by a space.
    std::string tupleType;
    for (;;) {
        const std::string key = header.Token();
        if (key.empty()) {
            *error = "bad PAM header";
            return false;
        }
        if (key == "ENDHDR")
            break;
        if (key == "TUPLTYPE") {
            std::string value;
            if (!header.RestOfLine(&value) || value.empty() ||
                tupleType.size() + 1 + value.size() > HeaderReader::kMostLineChars) {
                *error = "bad PAM header";
                return false;
            }
            tupleType += (tupleType.empty() ? "" : " ") + value;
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
    if (!header.EndOfHeader() || depth < 1 || depth > 4 || maxval < 1 || maxval > 65535) {
        *error = "unsupported PAM image";
        return false;
    }
    if (!PamTupleTypeRead(tupleType, depth, maxval, error))
        return false;
    if (!DataFits(header.file, width, height, depth, maxval > 255 ? 2 : 1, fits, error))
        return false;
    if (!HostDocumentCreateForReading(doc, int32_t(width), int32_t(height), depth >= 3 ? 3 : 1, depth == 2 || depth == 4,
                            maxval > 255 ? 16 : 8)) {
        *error = "unsupported PAM image";
        return false;
    }
    return ReadIntegerSamples(header.file, doc, maxval, error);
}

bool ReadPfm(HeaderReader& header, bool rgb, HostDocument* doc, std::string* error, const HostMemoryCheck& fits)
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
    if (!DataFits(header.file, width, height, rgb ? 3 : 1, 4, fits, error))
        return false;
    if (!HostDocumentCreateForReading(doc, int32_t(width), int32_t(height), rgb ? 3 : 1, false, 32)) {
        *error = "unsupported image size";
        return false;
    }
    // A positive scale means big-endian samples.
    const bool swap = (scale > 0.0) != (std::endian::native == std::endian::big);
    const size_t rowBytes = HostDocumentRowBytes(*doc);
    uint8_t* pixels = doc->pixels.data();
    const int32_t rows = doc->height;
    // PFM stores rows bottom to top: each file row is read into its own place.
    const bool read = header.file.ReadRows(
        rows, rowBytes, [&](int32_t r) { return pixels + size_t(rows - 1 - r) * rowBytes; },
        [&](uint8_t* row) {
            if (swap)
                SwapFloatBytes(row, rowBytes);
            HostFloatSamplesKept(row, size_t(doc->width), doc->colorPlanes, false);
        });
    if (!read)
        *error = "the pixel data is truncated";
    return read;
}

}  // namespace

bool HostNetpbmHandles(const std::string& formatName)
{
    const std::string ext = LowerExtension(formatName);
    return ext == ".pgm" || ext == ".ppm" || ext == ".pnm" || ext == ".pam" || ext == ".pfm";
}

bool HostNetpbmRead(const HostFileName& path, HostDocument* doc, std::string* error, const HostMemoryCheck& fits)
{
    InputFile file;
    if (!file.Open(path, error))
        return false;
    HeaderReader header{file};
    const std::string magic = header.Token();
    if (magic == "P5" || magic == "P6")
        return ReadPgmPpm(header, magic == "P6", doc, error, fits);
    if (magic == "P7")
        return ReadPam(header, doc, error, fits);
    if (magic == "Pf" || magic == "PF")
        return ReadPfm(header, magic == "PF", doc, error, fits);
    if (magic == "P4") {
        *error = "it is a PBM, a 1-bit Netpbm image, which tarvola-host does not read; it reads binary PGM, PPM, "
                 "PAM and PFM images";
        return false;
    }
    *error = "not a binary Netpbm image";
    return false;
}

bool HostNetpbmLayoutOf(const HostDocument& doc, const std::string& formatName, HostNetpbmLayout* layout,
                        std::string* error)
{
    const bool pfm = LowerExtension(formatName) == ".pfm";
    if (pfm != (doc.depth == 32)) {
        *error = pfm ? "PFM holds float images only" : "a float image is written as .pfm";
        return false;
    }
    if (pfm && doc.hasAlpha) {
        *error = "PFM holds no transparency";
        return false;
    }
    const std::string size = std::to_string(doc.width) + " " + std::to_string(doc.height);
    const char* maxval = doc.depth == 16 ? "65535" : "255";
    if (pfm)
        layout->header = std::string(doc.colorPlanes == 3 ? "PF\n" : "Pf\n") + size + "\n-1.0\n";
    else if (doc.hasAlpha)
        layout->header = "P7\nWIDTH " + std::to_string(doc.width) + "\nHEIGHT " + std::to_string(doc.height) +
                         "\nDEPTH " + std::to_string(HostDocumentPlanes(doc)) + "\nMAXVAL " + maxval + "\nTUPLTYPE " +
                         (doc.colorPlanes == 3 ? "RGB_ALPHA" : "GRAYSCALE_ALPHA") + "\nENDHDR\n";
    else
        layout->header = std::string(doc.colorPlanes == 3 ? "P6\n" : "P5\n") + size + "\n" + maxval + "\n";
    layout->rowBytes = HostDocumentRowBytes(doc);
    // PFM rows go bottom to top, little-endian (-1.0); 16-bit samples big-endian, of the full range.
    layout->bottomUp = pfm;
    layout->asStored = doc.depth == 8 || (pfm && std::endian::native == std::endian::little);
    return true;
}

void HostNetpbmFileRows(const HostDocument& doc, const HostNetpbmLayout& layout, int32_t first, int32_t end,
                        uint8_t* out)
{
    const size_t rowBytes = layout.rowBytes;
    const uint16_t* toFile = doc.depth == 16 ? HostSample16ToFileTable() : nullptr;
    const int32_t count = end - first;
    ForRowRuns(count, RowRunCount(count, rowBytes), [&](int32_t, int32_t begin, int32_t stop) {
        for (int32_t r = begin; r < stop; ++r) {
            const int32_t fileRow = first + r;
            const int32_t y = layout.bottomUp ? doc.height - 1 - fileRow : fileRow;
            const uint8_t* source = doc.pixels.data() + size_t(y) * rowBytes;
            uint8_t* row = out + size_t(r) * rowBytes;
            if (!toFile) {
                std::memcpy(row, source, rowBytes);
                if (!layout.asStored)
                    SwapFloatBytes(row, rowBytes);
                continue;
            }
            for (size_t i = 0; i < rowBytes / 2; ++i) {
                uint16_t sample;
                std::memcpy(&sample, source + 2 * i, 2);
                const uint16_t v = toFile[std::min<uint32_t>(sample, uint32_t(kHostFull16))];
                row[2 * i] = uint8_t(v >> 8);
                row[2 * i + 1] = uint8_t(v);
            }
        }
    });
}

bool HostNetpbmWrite(const HostDocument& doc, std::FILE* stream, const std::string& formatName, std::string* error)
{
    HostNetpbmLayout layout;
    if (!HostNetpbmLayoutOf(doc, formatName, &layout, error))
        return false;
    OutputFile file(stream);
    file.Write(layout.header);
    const size_t rowBytes = layout.rowBytes;
    const int32_t height = doc.height;
    if (layout.asStored && !layout.bottomUp) {
        file.Write(doc.pixels.data(), doc.pixels.size());
    } else if (layout.asStored) {
        // Straight from the document, row by row from the bottom.
        for (int32_t y = height - 1; y >= 0; --y)
            file.Write(doc.pixels.data() + size_t(y) * rowBytes, rowBytes);
    } else {
        // Converted a block of rows at a time, each block's rows in runs on threads of their own.
        const int32_t blockRows = int32_t(std::clamp<size_t>(kWriteBlockBytes / rowBytes, 1, size_t(height)));
        HostPixelStore block(size_t(blockRows) * rowBytes);
        for (int32_t first = 0; first < height; first += blockRows) {
            const int32_t count = std::min(blockRows, height - first);
            HostNetpbmFileRows(doc, layout, first, first + count, block.data());
            file.Write(block.data(), size_t(count) * rowBytes);
        }
    }
    return file.Flush(error);
}
