// The Netpbm output written while the module runs.
#include "hostsim/HostStreamedOutput.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <system_error>
#include <utility>

#include "hostsim/HostPlatform.h"

namespace {

// The thread writes a block of about this many bytes at a time: the lock is held while one is
// converted, and the first is written soon.
constexpr size_t kBlockBytes = size_t(1) << 20;
// At the end, runs of blocks left to write are converted and written up to this many bytes at a
// time (the conversion on threads of its own).
constexpr size_t kFinishBytes = size_t(32) << 20;

}  // namespace

HostStreamedOutput::~HostStreamedOutput()
{
    Stop();
}

bool HostStreamedOutput::Begin(const HostDocument& doc, const VRect& filter, const HostFileName& target,
                               const std::string& formatName)
{
    std::string ignored;
    if (!HostNetpbmHandles(formatName) || doc.height <= 0 || !HostNetpbmLayoutOf(doc, formatName, &layout_, &ignored))
        return false;
    doc_ = &doc;
    filterWidth_ = std::max(filter.right - filter.left, 0);
    blockRows_ = int32_t(std::clamp<size_t>(kBlockBytes / layout_.rowBytes, 1, size_t(doc.height)));
    const size_t rows = size_t(doc.height);
    const size_t blocks = size_t(BlockOfFileRow(doc.height - 1)) + 1;
    try {
        storedPixels_.assign(rows, 0);
        version_.assign(rows, 0);
        writtenVersion_.assign(rows, 0);
        written_.assign(rows, 0);
        wholeRows_.assign(blocks, 0);
        ready_.reserve(blocks);
        staging_.resize(size_t(blockRows_) * layout_.rowBytes);
    } catch (const std::bad_alloc&) {
        // Short of memory: the output is written after the run, as it was.
        return false;
    }
    if (!file_.Create(target, &ignored))
        return false;
    // Bytes for a device or a pipe wait in a file that never needs the disk.
    writeBack_ = target.inPlace < 0;
    if (!HostFileWriteAt(file_.Stream(), 0, layout_.header.data(), layout_.header.size(), &ignored))
        return false;
    try {
        thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        // Without the thread every row is written at the end.
    }
    return true;
}

void HostStreamedOutput::Storing()
{
    lock_.lock();
}

void HostStreamedOutput::Stored(const VRect& rect)
{
    bool woken = false;
    for (int32_t y = rect.top; y < rect.bottom; ++y) {
        const size_t row = size_t(y);
        ++version_[row];
        if (storedPixels_[row] >= filterWidth_)
            continue;
        storedPixels_[row] += rect.right - rect.left;
        if (storedPixels_[row] < filterWidth_)
            continue;
        // The row is whole; its block is ready when all of the block's rows are.
        const int32_t fileRow = layout_.bottomUp ? doc_->height - 1 - y : y;
        const int32_t block = BlockOfFileRow(fileRow);
        const int32_t first = block * blockRows_;
        const int32_t count = std::min(blockRows_, doc_->height - first);
        if (++wholeRows_[size_t(block)] == count) {
            ready_.push_back(block);
            woken = true;
        }
    }
    lock_.unlock();
    if (woken)
        wake_.notify_one();
}

void HostStreamedOutput::Convert(int32_t first, int32_t end)
{
    HostNetpbmFileRows(*doc_, layout_, first, end, staging_.data());
    for (int32_t fileRow = first; fileRow < end; ++fileRow) {
        const size_t y = size_t(DocumentRow(fileRow));
        writtenVersion_[y] = version_[y];
        written_[y] = 1;
    }
}

bool HostStreamedOutput::WriteStaged(int32_t first, int32_t end, std::string* error)
{
    const uint64_t offset = layout_.header.size() + uint64_t(first) * layout_.rowBytes;
    const uint64_t bytes = uint64_t(end - first) * layout_.rowBytes;
    if (!HostFileWriteAt(file_.Stream(), offset, staging_.data(), size_t(bytes), error))
        return false;
    if (writeBack_)
        HostFileStartWriteBack(file_.Stream(), offset, bytes);
    return true;
}

void HostStreamedOutput::Run()
{
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
        wake_.wait(hold, [this] { return stop_ || readyNext_ < ready_.size(); });
        if (stop_)
            return;
        const int32_t block = ready_[readyNext_++];
        const int32_t first = block * blockRows_;
        const int32_t end = std::min(first + blockRows_, doc_->height);
        Convert(first, end);
        hold.unlock();
        bool wrote = false;
        std::string error;
        try {
            wrote = WriteStaged(first, end, &error);
        } catch (...) {
            // Short of memory for the reason: the same as a failed write.
        }
        hold.lock();
        if (!wrote) {
            // The block's rows are written again at the end, which then tells why they cannot
            // be: the stream, failed once, no longer says why, so the reason is kept. This
            // thread writes no more.
            failure_ = std::move(error);
            for (int32_t fileRow = first; fileRow < end; ++fileRow)
                written_[size_t(DocumentRow(fileRow))] = 0;
            return;
        }
    }
}

void HostStreamedOutput::Stop()
{
    {
        std::lock_guard<std::mutex> hold(lock_);
        stop_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable())
        thread_.join();
}

bool HostStreamedOutput::Finish(std::string* error)
{
    Stop();
    // Whole blocks whose rows are not all written as they are now, in runs of blocks.
    const int32_t height = doc_->height;
    auto blockCurrent = [&](int32_t block) {
        const int32_t first = block * blockRows_;
        const int32_t end = std::min(first + blockRows_, height);
        for (int32_t fileRow = first; fileRow < end; ++fileRow) {
            const size_t y = size_t(DocumentRow(fileRow));
            if (!written_[y] || writtenVersion_[y] != version_[y])
                return false;
        }
        return true;
    };
    const int32_t blocks = int32_t(wholeRows_.size());
    const size_t blockBytes = size_t(blockRows_) * layout_.rowBytes;
    int32_t mostBlocks = int32_t(std::clamp<size_t>(kFinishBytes / blockBytes, 1, size_t(blocks)));
    try {
        staging_.resize(size_t(mostBlocks) * blockBytes);
    } catch (const std::bad_alloc&) {
        // Short of memory: a block at a time, in the room the thread had.
        mostBlocks = 1;
    }
    for (int32_t block = 0; block < blocks;) {
        if (blockCurrent(block)) {
            ++block;
            continue;
        }
        int32_t last = block + 1;
        while (last < blocks && last - block < mostBlocks && !blockCurrent(last))
            ++last;
        const int32_t first = block * blockRows_;
        const int32_t end = std::min(last * blockRows_, height);
        Convert(first, end);
        if (!WriteStaged(first, end, error))
            return Failed(error);
        block = last;
    }
    // A write of the thread's that failed leaves the stream failed, whatever was written since.
    if (std::ferror(file_.Stream()))
        return Failed(error);
    // The file is finished here, not when it is committed: what the stream still holds goes to the
    // file before anything else is written, so that a disk it fills is told of it first.
    errno = 0;
    if (std::fflush(file_.Stream()) != 0) {
        *error = std::strerror(errno != 0 ? errno : EIO);
        return false;
    }
    return true;
}

bool HostStreamedOutput::Failed(std::string* error) const
{
    if (!failure_.empty())
        *error = failure_;
    else if (error->empty())
        *error = "the file could not be written";
    return false;
}
