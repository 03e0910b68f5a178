// Text output of the exports through the replacing file primitives.
#include "export/TextWriter.h"

#include <cstdio>

#include "export/ExportReport.h"
#include "host/Platform.h"
#include "host/StringUtils.h"

OSErr TextWriterOpen(TextWriter* writer, const char* path)
{
    // The state is reset first, so Finish and Abandon after a failed open do nothing to any file.
    writer->error = kNoErr;
    writer->open = false;
    writer->target[0] = 0;
    // One place is kept for the terminator, so a path of kPathChars characters is refused. Only
    // this failure is reported here; an ExportFileOpen error is only returned.
    if (!path || StrLenBounded(path) + 1 > kPathChars) {
        ExportReportFailed(path, kFileOpenErr, PlatformFailureCode(kPlatformNameTooLong));
        return kFileOpenErr;
    }
    StrCopy(writer->target, path, kPathChars);
    const OSErr opened = ExportFileOpen(path, &writer->file);
    if (opened != kNoErr)
        return opened;
    writer->open = true;
    return kNoErr;
}

void TextWriteBytes(TextWriter* writer, const void* bytes, int32_t count)
{
    // Once a write fails, later writes are dropped, so error keeps the first failure.
    if (!writer->open || writer->error != kNoErr || count <= 0)
        return;
    int32_t n = count;
    const OSErr written = FileWriteBytes(&writer->file, bytes, &n);
    if (written != kNoErr || n != count)
        writer->error = written != kNoErr ? written : OSErr(kWriteErr);
}

void TextWrite(TextWriter* writer, const char* text)
{
    if (text)
        TextWriteBytes(writer, text, StrLenBounded(text));
}

void TextWriteChar(TextWriter* writer, char c) { TextWriteBytes(writer, &c, 1); }

void TextWriteInt(TextWriter* writer, int32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d", int(value));
    TextWrite(writer, text);
}

void TextWriteQuotedInt(TextWriter* writer, int32_t value)
{
    TextWriteChar(writer, '"');
    TextWriteInt(writer, value);
    TextWriteChar(writer, '"');
}

void TextWriteFloat(TextWriter* writer, double value)
{
    char text[64];
    // The value is rounded to float first. Float 0.1 is 0.1000000015, which prints as 0.10000000.
    std::snprintf(text, sizeof text, "%.8f", double(float(value)));
    TextWrite(writer, text);
}

OSErr TextWriterFinish(TextWriter* writer)
{
    // A writer that was closed or never opened returns its stored error. A second Finish repeats
    // the first outcome.
    if (!writer->open)
        return writer->error;
    writer->open = false;
    if (writer->error != kNoErr) {
        // The replacement file is dropped, the target stays as it was, and the kept error is
        // passed on.
        ExportFileAbandon(&writer->file, writer->target, writer->error);
        return writer->error;
    }
    writer->error = ExportFileFinish(&writer->file, writer->target);
    return writer->error;
}

void TextWriterAbandon(TextWriter* writer)
{
    if (!writer->open)
        return;
    writer->open = false;
    // The kept error is left as it is. Only the file beside the target is removed.
    FileAbandonReplacing(&writer->file);
}
