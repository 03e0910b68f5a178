// The stand-in host's Netpbm reader (PGM, PPM, PAM, PFM) on damaged and hostile files: it must
// refuse them with a reason or read a document whose pixels fill exactly the size it claims,
// and never read outside the file or allocate for pixels the file cannot hold.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ScratchFile.h"
#include "hostsim/HostDocument.h"
#include "hostsim/HostImageFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static ScratchFile image("netpbm");
    image.Write(data, size);
    HostDocument doc;
    std::string error;
    if (HostNetpbmRead(image.Path(), &doc, &error)) {
        const size_t expected = size_t(doc.width) * size_t(doc.height) * size_t(HostDocumentPlanes(doc)) *
                                size_t(HostDocumentSampleBytes(doc));
        if (doc.width <= 0 || doc.height <= 0 || doc.pixels.size() != expected || expected > size)
            std::abort();  // a document that the file does not hold
    } else if (error.empty()) {
        std::abort();  // a refusal must say why
    }
    return 0;
}
