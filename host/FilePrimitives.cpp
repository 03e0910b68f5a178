// File primitives over the C runtime's streams, with std::filesystem for cutting and folders.
#include "host/FilePrimitives.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "host/Platform.h"

namespace {

// Size of the stack buffer that FileSkipBytes reads into; counts above it are read in whole
// blocks, the rest byte by byte.
constexpr int32_t kSkipBlock = 256;
// Put between the target's name and the eight hexadecimal digits of a file written beside it, as
// in name~ followed by the digits.
constexpr char kReplacingSuffix = '~';

// Keeps the system's code of the first failure met on the file.
void NoteSystemError(FileHandle* handle)
{
    // Read before the test, so the code is taken at once, ahead of any other call that may change
    // it; a later failure on the same file, such as a close after a failed write, leaves the first
    // code in place.
    const int32_t code = PlatformLastError();
    if (handle->systemError == 0)
        handle->systemError = code;
}

OSErr WriteRaw(FileHandle* handle, const void* bytes, size_t n)
{
    // A short write counts as a failure, so callers see kWriteErr whenever not every byte reached
    // the stream.
    if (std::fwrite(bytes, 1, n, handle->stream) == n)
        return kNoErr;
    NoteSystemError(handle);
    return kWriteErr;
}

// Reads up to n bytes into a scratch buffer; the count read goes to *got.
OSErr ReadRaw(FileHandle* handle, void* bytes, size_t n, size_t* got)
{
    *got = std::fread(bytes, 1, n, handle->stream);
    // A short read without the stream's error flag is the end of the file and still returns
    // kNoErr; callers tell it apart by *got.
    if (*got < n && std::ferror(handle->stream))
        return kReadErr;
    return kNoErr;
}

// Numbers for the names of files written beside their targets: different on every call, so that
// two files written at once never meet, and a name already taken is followed by another.
uint32_t NextUniqueNumber()
{
    // Shared by every thread; fetch_add gives each call its own count even when calls come at the
    // same instant, and the time and the counter's address are mixed in as well.
    static std::atomic<uint64_t> counter{0};
    const uint64_t time = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
    uint64_t x = time ^ (counter.fetch_add(1) * 0x9e3779b97f4a7c15ull) ^ uint64_t(uintptr_t(&counter));
    // The finaliser of splitmix64 spreads every input bit over the result.
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    // The high 32 bits of the mixed value become the number.
    return uint32_t((x ^ (x >> 31)) >> 32);
}

}  // namespace

OSErr FileOpen(const char* path, FileHandle* handle, int16_t mode)
{
    // The path must be non-empty and fit kPathChars with its terminator, since it is copied into
    // handle->path.
    if (!path || !handle || StrLenBounded(path) > kPathChars - 1 || path[0] == 0)
        return kFileOpenErr;
    std::FILE* stream = nullptr;
    // Write mode opens an existing file for update without cutting it, and creates it only when it
    // is missing; FileSetEnd cuts it at the position written. Read modes go to
    // PlatformOpenRegularFile, whose flag is false only for kFileReadUnlessLink.
    if (mode == kFileWrite) {
        stream = std::fopen(path, "r+b");
        if (!stream)
            stream = std::fopen(path, "w+b");
    } else {
        stream = PlatformOpenRegularFile(path, mode != kFileReadUnlessLink);
    }
    if (!stream)
        return kFileOpenErr;
    handle->stream = stream;
    StrCopy(handle->path, path, kPathChars);
    // Cleared so that NoteSystemError keeps the first failure of this opening, not one left from a
    // file the handle held before.
    handle->systemError = 0;
    return kNoErr;
}

OSErr FileOpenRecord(const PathRecord* record, FileHandle* handle, int16_t mode)
{
    if (!record)
        return kFileOpenErr;
    return FileOpen(record->path, handle, mode);
}

// A null handle or one already closed is not an error; the stream is cleared even when fclose
// fails, so a second close does nothing.
OSErr FileClose(FileHandle* handle)
{
    if (!handle || !handle->stream)
        return kNoErr;
    const int failed = std::fclose(handle->stream);
    handle->stream = nullptr;
    return failed ? kWriteErr : kNoErr;
}

// The flush comes first so that ftell and the file's size on disk count the buffered bytes; the
// file is then cut, or lengthened, to that position through its path. Worked: writing 100 bytes
// into a 300-byte file opened in write mode and then calling this leaves 100 bytes. A failed
// resize is not reported.
OSErr FileSetEnd(FileHandle* handle)
{
    std::fflush(handle->stream);
    const long position = std::ftell(handle->stream);
    if (position >= 0) {
        std::error_code error;
        std::filesystem::resize_file(handle->path, uintmax_t(position), error);
    }
    return kNoErr;
}

bool FileHasError(const FileHandle* handle) { return std::ferror(handle->stream) != 0; }

// Writes go to a new file beside the target; FileFinishReplacing then moves it onto the target, or
// FileAbandonReplacing removes it. handle->path holds the name of the file beside the target, so
// the target must be passed again when finishing.
OSErr FileOpenReplacing(const char* target, FileHandle* handle)
{
    constexpr int32_t kSuffixChars = 1 + 8;  // "~" and eight hexadecimal digits
    constexpr int32_t kTries = 16;
    if (!handle)
        return kFileOpenErr;
    handle->stream = nullptr;
    handle->systemError = 0;
    if (!target || target[0] == 0)
        return kFileOpenErr;
    // The target plus the nine suffix characters must leave room for the terminator; otherwise the
    // failure is recorded as a name too long.
    if (StrLenBounded(target) + kSuffixChars > kPathChars - 1) {
        handle->systemError = PlatformFailureCode(kPlatformNameTooLong);
        return kFileOpenErr;
    }
    // A file that exists must be open to writing, as it would be when written in place; a folder,
    // a pipe or a device in its place is not written over.
    if (!PlatformMayReplace(target))
        return kFileOpenErr;
    // A name taken by another file, or by a link planted there, is passed over for the next.
    for (int32_t attempt = 0; attempt < kTries; ++attempt) {
        char beside[kPathChars];
        std::snprintf(beside, sizeof beside, "%s%c%08x", target, kReplacingSuffix, unsigned(NextUniqueNumber()));
        std::FILE* stream = PlatformCreateNewFile(beside);
        if (stream) {
            handle->stream = stream;
            StrCopy(handle->path, beside, kPathChars);
            return kNoErr;
        }
        // Assigned rather than kept first, so when every try fails the last attempt's code
        // remains.
        handle->systemError = PlatformLastError();
    }
    return kFileOpenErr;
}

// The steps run in order: stream error, flush, sync to storage, close, rename; the target's name
// moves only onto a file whose bytes were flushed and synced. On any failure the file beside the
// target is removed, the target stays as it was, and kWriteErr is returned.
OSErr FileFinishReplacing(FileHandle* handle, const char* target)
{
    bool failed = std::ferror(handle->stream) != 0;
    if (!failed && (std::fflush(handle->stream) != 0 || !PlatformFileSync(handle->stream))) {
        NoteSystemError(handle);
        failed = true;
    }
    // Closed even after an earlier failure, so the stream is released before the file beside the
    // target is removed.
    if (FileClose(handle) != kNoErr) {
        NoteSystemError(handle);
        failed = true;
    }
    std::error_code error;
    if (!failed)
        std::filesystem::rename(handle->path, target, error);
    // error can be set only when the rename ran, since a default error_code holds no error.
    if (error)
        NoteSystemError(handle);
    if (failed || error) {
        std::filesystem::remove(handle->path, error);
        return kWriteErr;
    }
    return kNoErr;
}

// The target is left untouched; a failed close or removal is not reported.
void FileAbandonReplacing(FileHandle* handle)
{
    FileClose(handle);
    std::error_code error;
    std::filesystem::remove(handle->path, error);
}

OSErr FileOpenStore(const char* target, FileHandle* handle)
{
    // The ending signals are held from before the file beside the target exists; on success they
    // stay held until FileFinishStore, so each successful call needs exactly one FileFinishStore
    // after it.
    PlatformHoldEndingSignals();
    const OSErr opened = FileOpenReplacing(target, handle);
    if (opened != kNoErr)
        PlatformReleaseEndingSignals();
    return opened;
}

OSErr FileFinishStore(FileHandle* handle, const char* target)
{
    const OSErr finished = FileFinishReplacing(handle, target);
    // Released whether or not finishing failed.
    PlatformReleaseEndingSignals();
    return finished;
}

OSErr PathRecordFolderOf(const PathRecord* in, PathRecord* out)
{
    if (!in || !out)
        return kMissingPathRecordErr;
    PathFolder(out->path, in->path);
    return kNoErr;
}

OSErr PathRecordMakeSubfolder(const PathRecord* folder, const char* name, PathRecord* out, int32_t* systemError)
{
    if (!folder || !name || !out)
        return kMissingFolderNameErr;
    // The new folder's path ends with a separator, so names joined to it later fall inside it.
    // Under std::filesystem a folder that already exists is not an error; systemError may be null.
    PathRecordJoin(out, folder->path, name, kPathChars - 1);
    if (out->path[0] != 0)
        StrAppendChar(out->path, kPathSeparator, kPathChars);
    std::error_code error;
    std::filesystem::create_directory(out->path, error);
    if (error) {
        if (systemError)
            *systemError = PlatformLastError();
        return kFileOpenErr;
    }
    return kNoErr;
}

// *n is in and out: the count to write, then the count written; zero or a negative count writes
// nothing and returns kNoErr.
OSErr FileWriteBytes(FileHandle* handle, const void* buffer, int32_t* n)
{
    if (*n <= 0) {
        *n = 0;
        return kNoErr;
    }
    const size_t written = std::fwrite(buffer, 1, size_t(*n), handle->stream);
    const OSErr result = written == size_t(*n) ? kNoErr : kWriteErr;
    if (result != kNoErr)
        NoteSystemError(handle);
    *n = int32_t(written);
    return result;
}

OSErr FileWriteByte(FileHandle* handle, uint8_t value) { return WriteRaw(handle, &value, 1); }

OSErr FileWriteInt16BE(FileHandle* handle, int16_t value)
{
    // High byte first: 0x1234 is written as 0x12, then 0x34.
    const uint8_t bytes[2] = {uint8_t(uint16_t(value) >> 8), uint8_t(value)};
    return WriteRaw(handle, bytes, 2);
}

OSErr FileWriteInt32BE(FileHandle* handle, int32_t value)
{
    const uint32_t v = uint32_t(value);
    const uint8_t bytes[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
    return WriteRaw(handle, bytes, 4);
}

OSErr FileWriteInt32LE(FileHandle* handle, int32_t value)
{
    const uint32_t v = uint32_t(value);
    // Low byte first: 0x11223344 is written as 0x44, 0x33, 0x22, 0x11.
    const uint8_t bytes[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    return WriteRaw(handle, bytes, 4);
}

OSErr FileWriteFloatBE(FileHandle* handle, float value)
{
    int32_t bits;
    // The float's bits, in the machine's layout, go out as a big-endian 32-bit integer.
    std::memcpy(&bits, &value, 4);
    return FileWriteInt32BE(handle, bits);
}

OSErr FileWriteZeros(FileHandle* handle, int16_t n)
{
    OSErr result = kNoErr;
    for (int16_t i = 0; i < n; ++i)
        result = FileWriteByte(handle, 0);
    return result;
}

OSErr FileWriteCString(FileHandle* handle, const char* s)
{
    // No terminator is written; a null string gives kFileOpenErr.
    if (!s)
        return kFileOpenErr;
    return WriteRaw(handle, s, size_t(StrLenBounded(s)));
}

// As for writing, *n is the count asked for, then the count read; a read cut short by the end of
// the file returns kNoErr with the smaller count.
OSErr FileReadBytes(FileHandle* handle, void* buffer, int32_t* n)
{
    if (*n <= 0) {
        *n = 0;
        return kNoErr;
    }
    size_t got = 0;
    const OSErr result = ReadRaw(handle, buffer, size_t(*n), &got);
    *n = int32_t(got);
    return result;
}

OSErr FileReadByte(FileHandle* handle, uint8_t* value)
{
    uint8_t byte;
    size_t got = 0;
    const OSErr result = ReadRaw(handle, &byte, 1, &got);
    // At the end of the file *value stays as it was.
    if (got == 1)
        *value = byte;
    return result;
}

OSErr FileReadInt32BE(FileHandle* handle, int32_t* value)
{
    uint8_t bytes[4];
    size_t got = 0;
    const OSErr result = ReadRaw(handle, bytes, 4, &got);
    if (got == 4)
        *value = int32_t((uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) |
                         (uint32_t(bytes[2]) << 8) | uint32_t(bytes[3]));
    return result;
}

// Reads instead of seeking. Worked: 600 takes two blocks of 256, leaving 88 to be read one byte at
// a time. Stopping early returns that read's result, which is kNoErr at the end of the file.
OSErr FileSkipBytes(FileHandle* handle, int32_t n)
{
    uint8_t scratch[kSkipBlock];
    OSErr result = kNoErr;
    size_t got = 0;
    // A count beyond the end of the file stops at the end, however large it is.
    while (n > kSkipBlock) {
        result = ReadRaw(handle, scratch, kSkipBlock, &got);
        if (got < size_t(kSkipBlock))
            return result;
        n -= kSkipBlock;
    }
    while (n > 0) {
        result = ReadRaw(handle, scratch, 1, &got);
        if (got < 1)
            return result;
        --n;
    }
    return result;
}

uint32_t ByteSwap32(uint32_t value)
{
    // Worked: 0x11223344 becomes 0x44332211.
    return (value >> 24) | ((value >> 8) & 0xFF00u) | ((value << 8) & 0xFF0000u) | (value << 24);
}

uint16_t ByteSwap16(uint16_t value) { return uint16_t((value >> 8) | (value << 8)); }

void ByteSinkInit(ByteSink* sink, FileHandle* file)
{
    sink->file = file;
    sink->count = 0;
}

// Flushing when the buffer is full keeps count below kByteSinkSize between calls; the caller must
// call ByteSinkFlush after the last byte.
void ByteSinkPutByte(ByteSink* sink, uint8_t value)
{
    sink->data[sink->count++] = value;
    if (sink->count == kByteSinkSize)
        ByteSinkFlush(sink);
}

void ByteSinkPutInt16LE(ByteSink* sink, int16_t value)
{
    ByteSinkPutByte(sink, uint8_t(value));
    ByteSinkPutByte(sink, uint8_t(uint16_t(value) >> 8));
}

void ByteSinkPutInt32LE(ByteSink* sink, int32_t value)
{
    const uint32_t v = uint32_t(value);
    for (int shift = 0; shift < 32; shift += 8)
        ByteSinkPutByte(sink, uint8_t(v >> shift));
}

// count returns to 0 whether or not the write succeeded, and the write's result is not passed on.
void ByteSinkFlush(ByteSink* sink)
{
    if (sink->count > 0) {
        int32_t n = sink->count;
        FileWriteBytes(sink->file, sink->data, &n);
    }
    sink->count = 0;
}
