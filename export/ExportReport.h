// What an export tells the user when it fails: the files it wrote whole, and the first file it
// could not write with the system's code for why. An export clears it when it starts; the
// writers note every file as they put it in place or give it up.
#pragma once

#include <cstdint>

#include "host/FilePrimitives.h"
#include "protocol/FilterProtocol.h"

constexpr int32_t kExportReportChars = 1024;

struct ExportReport {
    char failedFile[kExportReportChars];  // the path; "" while nothing failed
    OSErr failure;                        // its result code
    int32_t systemError;                  // the system's code for why; 0 when it named none
    char written[kExportReportChars];     // names of the files written whole, ", " between, cut
    int32_t writtenCount;
};

extern ExportReport gExportReport;

void ExportReportClear();
void ExportReportWritten(const char* path);
// Keeps the first failure only (later ones follow from it); none after the user cancelled. A
// failure without a system code takes the system's code of its kind (memory, size, name).
void ExportReportFailed(const char* path, OSErr failure, int32_t systemError);

// The export files: the replacing file primitives, with each outcome noted.
OSErr ExportFileOpen(const char* target, FileHandle* file);
OSErr ExportFileFinish(FileHandle* file, const char* target);
// Removes what was written (the target stays as it was) and notes the failure `why`.
void ExportFileAbandon(FileHandle* file, const char* target, OSErr why);
