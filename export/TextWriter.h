// The text files of the exports (HTML pages, OBJ and MTL files) written whole or not at all:
// texts and numbers go to a file beside the target, which takes the target's place only when
// every write succeeded. The first failure is kept and reported at the end, and each file's
// outcome goes into the export's report.
#pragma once

#include <cstdint>

#include "host/FilePrimitives.h"
#include "protocol/FilterProtocol.h"

struct TextWriter {
    FileHandle file;
    char target[kPathChars];
    OSErr error;  // the first failure; 0 while all went well
    bool open;
};

// 0, or 99 when the file cannot be created (the path too long for one among them).
OSErr TextWriterOpen(TextWriter* writer, const char* path);
void TextWrite(TextWriter* writer, const char* text);
void TextWriteBytes(TextWriter* writer, const void* bytes, int32_t count);
void TextWriteChar(TextWriter* writer, char c);
// "%d", and the same between double quote characters.
void TextWriteInt(TextWriter* writer, int32_t value);
void TextWriteQuotedInt(TextWriter* writer, int32_t value);
// The value in single precision with eight decimals ("%.8f"): 0.1 is 0.10000000.
void TextWriteFloat(TextWriter* writer, double value);
// Puts the file in the target's place: 0, or the first failure (the target then stays as it
// was). Nothing for a writer that is not open.
OSErr TextWriterFinish(TextWriter* writer);
// Removes what was written; the target stays as it was (the failure that led here is reported
// where it happened).
void TextWriterAbandon(TextWriter* writer);
