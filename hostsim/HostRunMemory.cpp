// The memory a run of tarvola-host takes, from the sizes its steps allocate: the document, the
// reader's buffers, the module's source in levels and its workers, the output's writer.
#include "hostsim/HostRunMemory.h"

#include <algorithm>

#include "hostsim/HostImageFile.h"
#include "hostsim/HostPlatform.h"

namespace {

constexpr uint64_t kMB = uint64_t(1) << 20;

// The module's render, as the module allocates it. Its source is the filter rectangle in RGBA of
// 8-bit samples packed in 4 bytes, of 16-bit ones in 8 or of floats in 16, in levels down to one
// pixel (at most 20). It runs a worker per processor, at most one per piece of 256 x 256 pixels
// and at most 100; each has a stack of 200,000 bytes, a grid of 258 x 258 cells of 160 bytes and
// the 256 x 256 colours of its piece in floats. The grid is counted whole: the ordinary render
// writes a window of 16 of its rows, one with a grid, markers or a mesh output all of them. And it
// keeps a row of cells as wide as the filter rectangle.
constexpr int64_t kPieceSide = 256;
constexpr uint64_t kMostWorkers = 100;
constexpr uint64_t kCellBytes = 160;
constexpr uint64_t kWorkerBytes =
    200000 + uint64_t(kPieceSide + 2) * uint64_t(kPieceSide + 2) * kCellBytes + uint64_t(kPieceSide * kPieceSide) * 16;
constexpr int32_t kMostLevels = 20;
// What does not grow with the image once the run starts: the module's code and tables, the host's
// buffers of a piece and the records of its calls (here 4 MB of resident memory in all).
constexpr uint64_t kRunFixedBytes = 16 * kMB;
// The streamed output's records of each document row.
constexpr uint64_t kRowRecordBytes = 24;
// A Netpbm output is converted a block of rows of up to 32 MB at a time.
constexpr uint64_t kNetpbmBlockBytes = 32 * kMB;
// OpenImageIO's library with the some 260 libraries it loads: 123 MB resident, 70 to 100 MB of
// data and 270 to 430 MB of address space here; its resident figure counts for its data too.
constexpr uint64_t kImageLibraryResidentBytes = 160 * kMB;
constexpr uint64_t kImageLibraryAddressBytes = 512 * kMB;

// The side of the next level of the module's source: half, rounded up, and up to even from 3 on.
int64_t NextLevelSide(int64_t side)
{
    int64_t next = side / 2 + side % 2;
    if (next >= 3 && (next & 1))
        next += 1;
    return next;
}

// The pixels of a source of width x height in all its levels: down to 1 x 1, at least two levels
// and at most kMostLevels.
uint64_t LevelPixels(int64_t width, int64_t height)
{
    if (width < 1 || height < 1)
        return 0;
    uint64_t total = uint64_t(width) * uint64_t(height);
    int64_t w = width;
    int64_t h = height;
    for (int32_t level = 1; level < kMostLevels && (level == 1 || w > 1 || h > 1); ++level) {
        w = NextLevelSide(w);
        h = NextLevelSide(h);
        total += uint64_t(w) * uint64_t(h);
    }
    return total;
}

uint64_t DivCeil(int64_t a, int64_t n)
{
    return uint64_t((a + n - 1) / n);
}

std::string Megabytes(uint64_t bytes)
{
    return std::to_string((bytes + kMB - 1) / kMB) + " MB";
}

}  // namespace

uint64_t HostRunPeakBytes(const HostImageShape& shape, const HostRunPlan& plan)
{
    const int64_t width = std::max<int64_t>(shape.width, 0);
    const int64_t height = std::max<int64_t>(shape.height, 0);
    const uint64_t pixels = uint64_t(width) * uint64_t(height);
    const uint64_t document = pixels * uint64_t(shape.planes) * uint64_t(shape.depth / 8);
    const uint64_t reading = document + shape.readerBytes + (plan.mask ? pixels : 0);
    if (!plan.render)
        return reading;

    const uint64_t selection = plan.selection ? pixels : 0;
    const uint64_t rows = uint64_t(height) * kRowRecordBytes;
    const int64_t filterWidth = plan.filterWidth > 0 ? std::min(plan.filterWidth, width) : width;
    const int64_t filterHeight = plan.filterHeight > 0 ? std::min(plan.filterHeight, height) : height;
    const uint64_t texel = shape.depth == 32 ? 16 : shape.depth == 16 ? 8 : 4;
    uint64_t source = texel * LevelPixels(filterWidth, filterHeight);
    if (plan.crossColumns > 0 && plan.crossRows > 0)
        source += 6 * texel * LevelPixels(filterWidth / plan.crossColumns, filterHeight / plan.crossRows);
    const uint64_t pieces = DivCeil(filterWidth, kPieceSide) * DivCeil(filterHeight, kPieceSide);
    const uint64_t workers = std::min({uint64_t(std::max(plan.processors, 1)), pieces, kMostWorkers});
    const uint64_t rendering = document + selection + rows + source + workers * kWorkerBytes +
                               uint64_t(filterWidth + 4) * kCellBytes;

    // The module's memory is given back before the output is written.
    uint64_t writer = 0;
    switch (plan.output) {
    case HostOutputKind::kNetpbm:
        writer = std::min(document, kNetpbmBlockBytes);
        break;
    case HostOutputKind::kOiio:
        writer = HostImageWriterBytes(width, height, shape.planes, shape.depth, plan.outputName);
        break;
    case HostOutputKind::kNone:
        break;
    }
    const uint64_t writing = document + selection + rows + writer;
    return std::max({reading, rendering, writing}) + kRunFixedBytes;
}

bool HostRunMemoryFits(const HostImageShape& shape, const HostRunPlan& plan, std::string* error)
{
    const uint64_t added = HostRunPeakBytes(shape, plan);
    const HostMemoryInUse inUse = HostMemoryInUseNow();
    const HostMemoryLimits limits = HostMemoryLimitsNow();
    const bool library = plan.imageLibrary && !HostImageLibraryLoaded();
    const uint64_t libraryResident = library ? kImageLibraryResidentBytes : 0;
    const uint64_t libraryAddress = library ? kImageLibraryAddressBytes : 0;
    // The host's threads that read, convert and write a Netpbm file's rows, one a processor at
    // most, reserve their stacks, of which little is ever resident: the data limit counts them as
    // the address-space limit does.
    const uint64_t threadStacks = uint64_t(std::max(plan.processors, 1)) * HostDefaultThreadStack();
    // Each limit against what it counts: the machine's memory the resident pages, the data limit
    // the data, the stacks of threads among them, the address-space limit every mapping.
    const struct {
        uint64_t held;
        uint64_t limit;
    } bounds[] = {{inUse.resident + libraryResident, limits.machine},
                  {inUse.data + libraryResident + threadStacks, limits.data},
                  {inUse.addressSpace + libraryAddress + threadStacks, limits.addressSpace}};
    for (const auto& bound : bounds) {
        const uint64_t needed = bound.held + added;
        if (needed <= bound.limit)
            continue;
        *error = "the " + std::to_string(shape.width) + "x" + std::to_string(shape.height) + " image needs " +
                 Megabytes(needed) + " of memory, more than the " + std::to_string(bound.limit / kMB) +
                 " MB the program may have";
        return false;
    }
    return true;
}

bool HostReadingMemoryFits(const HostImageShape& shape, std::string* error)
{
    HostRunPlan plan;
    plan.processors = HostProcessorCount();
    return HostRunMemoryFits(shape, plan, error);
}
