// The stand-in host's reader of image files on damaged and hostile files of every format it reads
// through OpenImageIO (PNG, JPEG, TIFF, OpenEXR, Radiance, GIF; any other content is refused):
// it must refuse them with a reason or read a document of a size the host allows and the file can
// hold, and never read outside its buffers, allocate for pixels the file cannot hold (the
// fuzzer's limit on one allocation is far below a refused claim) or end the program.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ScratchFile.h"
#include "hostsim/HostDocument.h"
#include "hostsim/HostImageFile.h"

// OpenImageIO 2.4 loses the text of some of its readers' errors; that is not the host's to mend.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libOpenImageIO.so\n";
}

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
    if (HostImageRead(image.Path(), &doc, &error)) {
        const size_t expected = size_t(doc.width) * size_t(doc.height) * size_t(HostDocumentPlanes(doc)) *
                                size_t(HostDocumentSampleBytes(doc));
        if (doc.width <= 0 || doc.height <= 0 || doc.width > kHostMaxSide || doc.height > kHostMaxSide ||
            doc.pixels.size() != expected || double(doc.width) * double(doc.height) > double(size) * 4096.0)
            std::abort();  // a document that the file does not hold
    } else if (error.empty()) {
        std::abort();  // a refusal must say why
    }
    return 0;
}
