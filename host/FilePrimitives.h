// Every file of the system is written and read through these primitives: opening, sized reads
// and writes, big- and little-endian integers, floats as bit patterns, strings, zero fill,
// skipping, cutting to length, and a small buffered little-endian writer.
#pragma once

#include <cstdint>
#include <cstdio>

#include "host/StringUtils.h"
#include "protocol/FilterProtocol.h"

// A file that cannot be opened, or a string that is missing.
constexpr OSErr kFileOpenErr = 99;
constexpr OSErr kMissingFolderNameErr = 396;
constexpr OSErr kMissingPathRecordErr = 398;

// Files are read only when they are regular files: a folder, a pipe or a device reads as missing,
// without waiting on it.
enum FileMode : int16_t {
    kFileRead = 0,
    kFileWrite = 1,  // created when missing, never truncated on opening
    kFileReadUnlessLink = 2,  // read, but a name that is a link is refused as if it were missing
};

// An open file; the path is kept so that the file can be cut to length. The system's code of the
// first failure met in opening or writing it is kept for the user's report (0 while none).
struct FileHandle {
    std::FILE* stream;
    char path[kPathChars];
    int32_t systemError;
};

OSErr FileOpen(const char* path, FileHandle* handle, int16_t mode);
OSErr FileOpenRecord(const PathRecord* record, FileHandle* handle, int16_t mode);
// Closes the file; -20 when data still buffered could not be written.
OSErr FileClose(FileHandle* handle);
OSErr FileSetEnd(FileHandle* handle);
// True once any read or write on the file has failed.
bool FileHasError(const FileHandle* handle);
// A file written whole or not at all: the bytes go to a new file beside the target (its name,
// "~" and a name of its own, created afresh and private to the user, so that nothing planted
// under a name known in advance is followed or written into), which takes the target's place
// only when every write, the flush to disk and the close succeeded; a link at the target's name
// is then replaced, not followed. Otherwise it is removed and the target stays as it was. Open:
// 99 when the target may not be replaced (a folder, a pipe, a device, a file not open to writing;
// PlatformMayReplace) or the file beside cannot be created (the handle's system error says why,
// also when the name beside would be too long). Finish: 0, or -20 after any failure.
OSErr FileOpenReplacing(const char* target, FileHandle* handle);
OSErr FileFinishReplacing(FileHandle* handle, const char* target);
void FileAbandonReplacing(FileHandle* handle);
// A store of the module's own (a settings file) is written as above with the signals sent to end
// the program held on the calling thread from before its file beside is made until it has taken
// the store's place or is gone: a signal meanwhile ends the program after, never leaving that
// file behind. Every store opened is finished.
OSErr FileOpenStore(const char* target, FileHandle* handle);
OSErr FileFinishStore(FileHandle* handle, const char* target);
OSErr PathRecordFolderOf(const PathRecord* in, PathRecord* out);
// The folder's subfolder of the name, made when missing, its path (with a trailing separator)
// in out: 99 when it could not be made, with the system's code for why in *systemError.
OSErr PathRecordMakeSubfolder(const PathRecord* folder, const char* name, PathRecord* out,
                              int32_t* systemError = nullptr);

OSErr FileWriteBytes(FileHandle* handle, const void* buffer, int32_t* n);
OSErr FileWriteByte(FileHandle* handle, uint8_t value);
OSErr FileWriteInt16BE(FileHandle* handle, int16_t value);
OSErr FileWriteInt32BE(FileHandle* handle, int32_t value);
OSErr FileWriteInt32LE(FileHandle* handle, int32_t value);
OSErr FileWriteFloatBE(FileHandle* handle, float value);
OSErr FileWriteZeros(FileHandle* handle, int16_t n);
OSErr FileWriteCString(FileHandle* handle, const char* s);

// Reads change their destination only with bytes actually read; a short read at the end of
// the file is not an error.
OSErr FileReadBytes(FileHandle* handle, void* buffer, int32_t* n);
OSErr FileReadByte(FileHandle* handle, uint8_t* value);
OSErr FileReadInt32BE(FileHandle* handle, int32_t* value);
OSErr FileSkipBytes(FileHandle* handle, int32_t n);

uint32_t ByteSwap32(uint32_t value);
uint16_t ByteSwap16(uint16_t value);

constexpr int32_t kByteSinkSize = 400;

struct ByteSink {
    uint8_t data[kByteSinkSize];
    int32_t count;
    FileHandle* file;
};

void ByteSinkInit(ByteSink* sink, FileHandle* file);
void ByteSinkPutByte(ByteSink* sink, uint8_t value);
void ByteSinkPutInt16LE(ByteSink* sink, int16_t value);
void ByteSinkPutInt32LE(ByteSink* sink, int32_t value);
void ByteSinkFlush(ByteSink* sink);
