// The report of an export: the files written, the file that failed and the system's reason.
#include "export/ExportReport.h"

#include <cstring>

#include "export/ExportPasses.h"
#include "host/Platform.h"
#include "host/StringUtils.h"

// Cleared with zeros at the start of each export or set, so the paths start empty and the counts
// and codes start at 0; every writer of a file adds to this one record.
ExportReport gExportReport;

namespace {

constexpr OSErr kImageNotMade = 999;
constexpr OSErr kNoExportImage = -99;
constexpr OSErr kDocumentTooLarge = -98;

// The system's code for a failure the program found itself.
int32_t SystemCodeOfFailure(OSErr failure)
{
    switch (failure) {
    case kMemFullErr:
    case kNoExportImage:
    // The source that could not be made is counted as a lack of memory, as is an export image that
    // could not be allocated.
    case kImageNotMade:
        return PlatformFailureCode(kPlatformOutOfMemory);
    case kDocumentTooLarge:
        return PlatformFailureCode(kPlatformFileTooLarge);
    default:
        return 0;
    }
}

// The name of a path without its folder.
const char* NameOf(const char* path)
{
    // Keeps the position just after the last separator; for example, "out/sky.psd" gives
    // "sky.psd", and a path ending in a separator gives an empty name.
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (PathIsSeparator(*p))
            name = p + 1;
    return name;
}

}  // namespace

void ExportReportClear()
{
    std::memset(&gExportReport, 0, sizeof gExportReport);
}

void ExportReportWritten(const char* path)
{
    if (!path)
        return;
    ExportReport& report = gExportReport;
    // The separator goes only before the second and later names, as in "sky_d.psd, sky_u.psd";
    // StrAppend is bounded by the array, so a long list is cut.
    if (report.writtenCount > 0)
        StrAppend(report.written, ", ", kExportReportChars);
    StrAppend(report.written, NameOf(path), kExportReportChars);
    ++report.writtenCount;
}

void ExportReportFailed(const char* path, OSErr failure, int32_t systemError)
{
    ExportReport& report = gExportReport;
    // A failure already held stays, success and the user's cancel are not failures, and nothing is
    // noted once the export was cancelled, since what fails then follows from the cancel.
    if (report.failure != kNoErr || failure == kNoErr || failure == kUserCanceledErr || ExportCancelled())
        return;
    StrCopy(report.failedFile, path ? path : "", kExportReportChars);
    report.failure = failure;
    report.systemError = systemError != 0 ? systemError : SystemCodeOfFailure(failure);
}

OSErr ExportFileOpen(const char* target, FileHandle* file)
{
    const OSErr opened = FileOpenReplacing(target, file);
    if (opened != kNoErr)
        ExportReportFailed(target, opened, file->systemError);
    return opened;
}

OSErr ExportFileFinish(FileHandle* file, const char* target)
{
    const OSErr finished = FileFinishReplacing(file, target);
    if (finished == kNoErr)
        ExportReportWritten(target);
    else
        ExportReportFailed(target, finished, file->systemError);
    return finished;
}

void ExportFileAbandon(FileHandle* file, const char* target, OSErr why)
{
    // The system's code is read before the handle is given up, so the report keeps the code of the
    // failure that led here.
    const int32_t systemError = file->systemError;
    FileAbandonReplacing(file);
    ExportReportFailed(target, why, systemError);
}
