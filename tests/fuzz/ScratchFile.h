// A file of the harness's own in /tmp that each input is written to, for readers that take a
// path; removed when the harness ends.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

class ScratchFile {
public:
    // The name ends in suffix (an extension, for a reader that chooses by it).
    explicit ScratchFile(const char* stem, const char* suffix = "")
    {
        std::snprintf(path_, sizeof path_, "/tmp/tarvola-fuzz-%s-XXXXXX%s", stem, suffix);
        const int fd = mkstemps(path_, int(std::strlen(suffix)));
        if (fd < 0)
            std::abort();
        close(fd);
    }
    ~ScratchFile() { std::remove(path_); }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    const char* Path() const { return path_; }
    // The file holds exactly these bytes afterwards.
    void Write(const uint8_t* data, size_t size) const
    {
        std::FILE* file = std::fopen(path_, "wb");
        if (!file || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0)
            std::abort();
    }

private:
    char path_[64];
};
