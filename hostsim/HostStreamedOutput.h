// A Netpbm output written while the module still runs: a thread of its own writes each block of
// the file's rows once the module has stored every pixel of them and asks the system to take them
// to the disk at once, so that little is left to write and to sync when the run ends, the rest of
// it done while the workers render. Rows stored again after they were written are written again
// at the end: the file holds the document as the run left it, byte for byte what HostImageWrite
// writes, and takes the target's place only when committed after that, whole.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "hostsim/HostDocument.h"
#include "hostsim/HostImageFile.h"
#include "hostsim/HostOutputFile.h"
#include "hostsim/HostSession.h"

class HostStreamedOutput final : public HostStoreListener {
public:
    HostStreamedOutput() = default;
    // Stops the writing; a file not committed is removed.
    ~HostStreamedOutput();
    HostStreamedOutput(const HostStreamedOutput&) = delete;
    HostStreamedOutput& operator=(const HostStreamedOutput&) = delete;

    // Makes the file beside target for the document, whose shape the run keeps and whose filter
    // rectangle the module stores into, writes the header and starts the writing thread. False,
    // with nothing made, when formatName is not a Netpbm format that holds the document or the
    // file cannot be made: the output is then written after the run as before.
    bool Begin(const HostDocument& doc, const VRect& filter, const HostFileName& target,
               const std::string& formatName);

    void Storing() override;
    void Stored(const VRect& rect) override;

    // After the run, with nothing stored any more: the rows not yet written, or stored since, and
    // then every byte to the file, none left waiting in the stream for the commit. False with the
    // reason when they cannot be written. The caller then commits File(), alone or
    // with the files that belong with it, or drops it.
    bool Finish(std::string* error);
    HostOutputFile& File() { return file_; }

private:
    int32_t BlockOfFileRow(int32_t fileRow) const { return fileRow / blockRows_; }
    int32_t DocumentRow(int32_t fileRow) const { return layout_.bottomUp ? doc_->height - 1 - fileRow : fileRow; }
    // Converts the file rows [first, end) into staging_ and notes their versions; under lock_.
    void Convert(int32_t first, int32_t end);
    bool WriteStaged(int32_t first, int32_t end, std::string* error);
    // False, with the reason the thread's write failed where it did (the stream, failed once, no
    // longer tells why), else the one given.
    bool Failed(std::string* error) const;
    void Run();
    void Stop();

    const HostDocument* doc_ = nullptr;
    HostNetpbmLayout layout_;
    HostOutputFile file_;
    int32_t filterWidth_ = 0;
    int32_t blockRows_ = 1;
    bool writeBack_ = true;  // whether written rows are sent on to the disk at once
    HostPixelStore staging_;

    std::mutex lock_;  // the document's rows and the records below
    std::condition_variable wake_;
    // Blocks every row of which is stored, to be written from readyNext_ on: each is added once,
    // into room made at the start, so that nothing is allocated while the document is locked.
    std::vector<int32_t> ready_;
    size_t readyNext_ = 0;
    std::vector<int64_t> storedPixels_;  // per document row, counted until the row is whole
    std::vector<uint32_t> version_;      // per document row, one more at every store
    std::vector<uint32_t> writtenVersion_;
    std::vector<uint8_t> written_;
    std::vector<int32_t> wholeRows_;     // per block
    bool stop_ = false;
    std::string failure_;  // why the thread's write failed, if it did
    std::thread thread_;
};
