// The settings stream: the one format of presets (.r2u), the cached settings, the memory dots
// and the undo files. Big-endian 32-bit words in a fixed order; a reader of any version from 1
// on knows which words are present and brings old versions up to date.
#pragma once

#include <cstdint>

#include "host/FilePrimitives.h"
#include "host/SettingsRecord.h"
#include "protocol/FilterProtocol.h"

struct WorkState;

enum SettingsStreamMode : int16_t {
    kStreamDescriptor = 0,  // writing: the scripting descriptor instead of a file
    kStreamFile = 1,
};

enum SettingsReadMode : int16_t {
    kReadLoad = 0,           // load the settings
    kReadThumbnailOnly = 1,  // walk the stream for its picture; the settings stay as they are
    // Added to either: a name that is a link is not followed and reads as a missing file. The
    // fixed names of the temporary folder are read so, where another user could plant a link.
    kReadUnlessLink = 0x10,
};

// Mode 1 writes the stream to the file at its current position; mode 0 writes the keys into
// the open write descriptor instead. Returns the result of the last write.
OSErr WriteSettingsStream(WorkState* workState, FileHandle* file, int16_t mode, PIWriteDescriptor token);
// Writes the stream beside the file and then puts it in the file's place, so that a failed
// write leaves the old file as it was. 99 when the file cannot be opened for writing.
OSErr WriteSettingsFile(WorkState* workState, const PathRecord* path);
// 99 when the file cannot be opened, -19 when it is not a settings stream or is damaged (it
// ends before the words its version holds, or a block's length is impossible); the settings
// are then left as they were, every byte of them.
OSErr ReadSettingsStream(WorkState* workState, const PathRecord* path, int16_t mode, uint8_t* found);
OSErr ReadSettingsFile(WorkState* workState, const PathRecord* path);
OSErr ReadSettingsFileEx(WorkState* workState, const PathRecord* path, int16_t mode, uint8_t* found);
// The stream version a file begins with; 0 when it cannot be opened or holds no word.
int32_t SettingsFileVersion(const char* path);

// Settings read from outside (files, descriptors) are brought into their valid ranges: an
// enumerated index without a code takes the fallback's value, sizes and counts are clamped,
// view values that are not finite take their whole-degree mirrors, and view angles beyond 2^24
// degrees are brought within a turn.
void SettingsClampToValidRanges(SettingsRecord* settings, const SettingsRecord* fallback);
