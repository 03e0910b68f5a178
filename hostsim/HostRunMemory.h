// What a run of tarvola-host takes in memory, estimated from an image's header before any of its
// pixels is allocated, and the check of it against the memory the program may have.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>

#include "hostsim/HostDocument.h"

// An image as its header declares it: its size, the document it becomes, and the buffers its
// reader holds beside that document while it reads.
struct HostImageShape {
    int64_t width = 0;
    int64_t height = 0;
    int32_t planes = 1;  // the document's: 1 or 3 colour planes, and one of transparency
    int32_t depth = 8;   // bits per sample: 8, 16 or 32 (float)
    uint64_t readerBytes = 0;
};

// Where the document goes after the run: nowhere, a Netpbm file the host writes itself, or a file
// of OpenImageIO's.
enum class HostOutputKind { kNone, kNetpbm, kOiio };

// What the run does with the image beyond reading it.
struct HostRunPlan {
    // The module renders the image, and the document is written to the output.
    bool render = false;
    HostOutputKind output = HostOutputKind::kNone;
    // The output's name as given, whose extension names its format.
    std::string outputName;
    // The filter rectangle's size, which the module copies as its source; 0 for the whole image.
    int64_t filterWidth = 0;
    int64_t filterHeight = 0;
    // A selection mask of the image's size is held beside it (--select, --mask).
    bool selection = false;
    // A cube cross of crossColumns x crossRows cells (4 x 3, 3 x 4), whose six faces the module
    // copies as sources of their own; 0 for any other input.
    int32_t crossColumns = 0;
    int32_t crossRows = 0;
    // The processors the module runs its workers on, and the host its threads of rows.
    int32_t processors = 1;
    // Some file of the run is read or written through OpenImageIO's library.
    bool imageLibrary = false;
    // The image read is the mask of a document the program holds: it becomes the document's
    // selection mask, one byte a pixel, while it is still held itself.
    bool mask = false;
};

// The memory the run takes beyond what the program holds when the header is read, at the largest
// of its steps: reading the image, the module's render, writing the output.
uint64_t HostRunPeakBytes(const HostImageShape& shape, const HostRunPlan& plan);

// Whether the program can take that on top of what it holds now, and OpenImageIO's library when
// the run needs it and it is not loaded yet: its resident memory within the machine's memory and
// swap, its data and its address space within their limits (ulimit -d, ulimit -v). False with the
// memory needed and the memory available in *error.
bool HostRunMemoryFits(const HostImageShape& shape, const HostRunPlan& plan, std::string* error);

// OpenImageIO's images are read a band at a time: of kHostReadBandRows rows, or of as many more as
// kHostReadBandBytes of float samples of the channels read take, up to kHostReadBandMostRows, and
// up to whole tiles. Where OpenImageIO converts the samples, each read costs it a buffer of up to
// 64 MB whatever its rows: a narrow image (8 x 16390) is read in few. And a reader that fails on
// every row tells of each, which OpenImageIO keeps until the band is done.
constexpr int32_t kHostReadBandRows = 1024;
constexpr uint64_t kHostReadBandBytes = uint64_t(16) << 20;
constexpr int32_t kHostReadBandMostRows = 65536;
inline int64_t HostReadBandRows(int64_t width, int32_t channels, int64_t tileRows)
{
    const uint64_t rowBytes = uint64_t(std::max<int64_t>(width, 1)) * uint64_t(std::max(channels, 1)) * 4;
    const int64_t rows = std::clamp<int64_t>(int64_t(kHostReadBandBytes / rowBytes), kHostReadBandRows,
                                             kHostReadBandMostRows);
    const int64_t tile = std::max<int64_t>(tileRows, 1);
    return (rows + tile - 1) / tile * tile;
}
// What OpenImageIO's readers hold beside the document while the host reads a width x height image
// of that many channels in bands: counted as two bands of float samples (an OpenEXR file of
// floats was read with up to 1.6 bands of them).
inline uint64_t HostImageReaderBytes(int64_t width, int64_t height, int32_t channels, int64_t tileRows)
{
    const int64_t band = std::min(height, HostReadBandRows(width, channels, tileRows));
    return 2 * uint64_t(std::max<int64_t>(band, 0)) * uint64_t(std::max<int64_t>(width, 0)) * uint64_t(channels) * 4;
}

// A reader's check of the image its header declares, made before any pixel is allocated; false
// with the reason in *error.
using HostMemoryCheck = std::function<bool(const HostImageShape&, std::string*)>;
// The check of a run that only reads the image.
bool HostReadingMemoryFits(const HostImageShape& shape, std::string* error);
// A reader's checks of the image its header declares: whether the host holds its document at all,
// whatever the memory, then the memory check. False with the reason in *error.
inline bool HostImageShapeFits(const HostImageShape& shape, const HostMemoryCheck& fits, std::string* error)
{
    return HostDocumentHeld(shape.width, shape.height, shape.planes, shape.depth, error) && fits(shape, error);
}
