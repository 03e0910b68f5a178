// The stand-in host's reader of image files on damaged and hostile files of every format it reads
// through OpenImageIO (PNG, JPEG, TIFF, OpenEXR, Radiance, GIF; any other content is refused):
// it must refuse them with a reason or read a document that the host holds and its memory check
// admitted, whose pixels the file can hold, and never read outside its buffers, allocate for
// pixels the file cannot hold (the fuzzer's limit on one allocation is far below a refused claim)
// or end the program.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ScratchFile.h"
#include "hostsim/HostDocument.h"
#include "hostsim/HostImageFile.h"

// OpenImageIO 2.4 loses the text of some of its readers' errors; that is not the host's to mend.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libOpenImageIO.so\n";
}

namespace {

// The harness's memory: a document of at most this many bytes, so that an input's run, which
// makes the document and goes over every pixel of it, stays within its second under the
// sanitizers. An OpenEXR's display window, whose transparent rest the file does not hold, is
// bounded by it and not by the file's bytes. And the readers' buffers beside it, OpenEXR's of
// every channel of a chunk among them, which a file's many channels can make far larger than its
// picture: within as many again.
constexpr uint64_t kMostDocumentBytes = uint64_t(64) << 20;
constexpr uint64_t kMostReaderBytes = uint64_t(64) << 20;

// Whether every sample of a pixel is 0: a pixel that no byte of the file need hold.
bool Empty(const uint8_t* pixel, size_t bytes)
{
    for (size_t i = 0; i < bytes; ++i)
        if (pixel[i] != 0)
            return false;
    return true;
}

}  // namespace

// OpenImageIO's library is loaded before the first input is timed: its start-up under the
// sanitizers, on a busy machine, can take the whole second an input may have.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::string error;
    if (!HostOiioLoad(&error))
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The name's extension lets the file reach OpenImageIO; its content chooses the reader.
    static ScratchFile image("image", ".png");
    image.Write(data, size);
    HostDocument doc;
    std::string error;
    HostImageShape admitted;
    int asked = 0;
    const HostMemoryCheck fits = [&](const HostImageShape& shape, std::string* why) {
        ++asked;
        // The host holds every shape its memory check is asked about.
        std::string held;
        if (!HostDocumentHeld(shape.width, shape.height, shape.planes, shape.depth, &held))
            std::abort();
        const uint64_t bytes =
            uint64_t(shape.width) * uint64_t(shape.height) * uint64_t(shape.planes) * uint64_t(shape.depth / 8);
        if (bytes > kMostDocumentBytes || shape.readerBytes > kMostReaderBytes) {
            *why = "the harness's memory is short";
            return false;
        }
        admitted = shape;
        return true;
    };
    if (!HostImageRead(image.Path(), &doc, &error, fits)) {
        if (error.empty())
            std::abort();  // a refusal must say why
        return 0;
    }
    const size_t pixelBytes = size_t(HostDocumentPlanes(doc)) * size_t(HostDocumentSampleBytes(doc));
    const size_t pixelCount = size_t(doc.width) * size_t(doc.height);
    // Read only as its memory check admitted, a document of the shape it was asked about.
    if (asked == 0 || doc.width <= 0 || doc.height <= 0 || doc.width > kHostMaxSide || doc.height > kHostMaxSide ||
        doc.pixels.size() != pixelCount * pixelBytes || doc.width != admitted.width ||
        doc.height != admitted.height || uint64_t(doc.pixels.size()) > kMostDocumentBytes)
        std::abort();
    // The pixels the file holds: all of them but an OpenEXR's transparent rest of its display
    // window, where every sample is 0; at most 4096 a byte of the file.
    const bool openExr = size >= 4 && std::memcmp(data, "\x76\x2f\x31\x01", 4) == 0;
    size_t held = pixelCount;
    if (openExr) {
        held = 0;
        for (size_t i = 0; i < pixelCount; ++i)
            held += Empty(doc.pixels.data() + i * pixelBytes, pixelBytes) ? 0 : 1;
    }
    if (double(held) > double(size) * 4096.0)
        std::abort();  // a document that the file does not hold
    return 0;
}
