// The thin platform layer of the host frame: moveable memory, the module instance, making a
// file's written bytes durable, opening only regular files, without following links where
// asked, and the system's codes and texts of failures.
#pragma once

#include <cstdint>
#include <cstdio>

void* PlatformMoveableAlloc(int32_t size);
void PlatformMoveableFree(void* pointer);
// The module's instance: every resource load goes through it.
void* PlatformModuleInstance();
// Hands the stream's flushed bytes to the disk; false when the system reports a failure.
bool PlatformFileSync(std::FILE* stream);
// Holds the signals sent to end the program on the calling thread until the release, which then
// takes any that came: a store written meanwhile is either left as it was or put in its place
// whole, never left half-made beside it. Calls nest. Nothing on Windows, whose console events the
// module does not hear.
void PlatformHoldEndingSignals();
void PlatformReleaseEndingSignals();
// A new, empty file open for writing and reading, private to its owner (mode 0600 on POSIX, the
// user's default security on Windows), or null when the name exists in any form (a file, a
// folder, a link, a dangling link): nothing already there is opened, followed or cut.
std::FILE* PlatformCreateNewFile(const char* path);
// A regular file open for reading, or null when it cannot be opened or the name is something
// else: a folder, a pipe or a device is refused without waiting on it (a pipe that nobody writes
// would block the open for ever), and so is a link when followLinks is false.
std::FILE* PlatformOpenRegularFile(const char* path, bool followLinks);
// Whether a file written beside path may take its place: true when nothing is there, when a link
// is there (it is replaced, never followed) and when a regular file open to writing is there; false
// for a folder, a pipe, a device or a file that may not be written. Nothing but a regular file is
// opened, and nothing waits.
bool PlatformMayReplace(const char* path);

// The system's code of the failure of the call just made (its last-error value on Windows,
// errno elsewhere); 0 when it names none.
int32_t PlatformLastError();
// The system's codes of failures the program finds before asking the system: a name too long
// for the system's paths, too little memory, a file too large for its format.
enum PlatformFailure : int32_t {
    kPlatformNameTooLong = 1,
    kPlatformOutOfMemory = 2,
    kPlatformFileTooLarge = 3,
};
int32_t PlatformFailureCode(int32_t failure);
// The system's own sentence for a code, cut to the capacity, without a line end.
void PlatformErrorText(int32_t code, char* text, int32_t capacity);
