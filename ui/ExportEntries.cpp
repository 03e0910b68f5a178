// The exports of the main dialog: the save dialog of each file, then the export road's job
// beside the progress window.
#include "ui/ExportEntries.h"

#include <cstdio>

#include "export/ExportReport.h"
#include "export/ExportRoad.h"
#include "export/GalleryPages.h"
#include "host/DialogServices.h"
#include "host/Platform.h"
#include "host/PresetFiles.h"
#include "host/SettingsRecord.h"
#include "host/StringUtils.h"
#include "host/WorkState.h"
#include "ui/DialogPlatform.h"
#include "ui/ExportProgress.h"
#include "ui/MemoryDots.h"
#include "ui/MessageText.h"

namespace {

constexpr const char* kExportFailedMessage = "EXPORTFAILED";

// The files the export wrote whole, as a sentence of the message.
void WrittenSentence(const ExportReport& report, char* out)
{
    if (report.writtenCount == 0) {
        StrCopy(out, "No file was written.", kMessageParamChars);
        return;
    }
    const char* lead = report.writtenCount == 1 ? "This file was written: " : "These files were written: ";
    // The names as far as they fit, then "...", and the closing point.
    StrCopy(out, lead, kMessageParamChars);
    const int32_t room = kMessageParamChars - 1 - StrLenBounded(lead) - 1;
    if (StrLenBounded(report.written) > room) {
        StrAppend(out, report.written, StrLenBounded(out) + room - 3 + 1);
        StrAppend(out, "...", kMessageParamChars);
    } else {
        StrAppend(out, report.written, kMessageParamChars);
    }
    StrAppend(out, ".", kMessageParamChars);
}

// An export that failed says so: which file could not be written, the system's reason, and
// which files were written whole before it. A cancel, or an export done, says nothing; an
// entry clears the report before it starts.
int16_t TellExportFailure(int16_t result)
{
    const ExportReport& report = gExportReport;
    if (report.failure == kNoErr)
        return result;
    char file[kMessageParamChars];
    MessagePathParam(report.failedFile, file);
    char why[kMessageParamChars];
    if (report.systemError != 0)
        PlatformErrorText(report.systemError, why, kMessageParamChars);
    else
        std::snprintf(why, sizeof why, "The export stopped with error %d.", int(report.failure));
    char written[kMessageParamChars];
    WrittenSentence(report, written);
    SetMessageParams(file, why, written, "");
    DlgShowMessage(kExportFailedMessage);
    return result;
}

// The save dialog of a file: its default name, title and filter, in the export folder, which
// then becomes the chosen file's folder.
bool ChooseFile(const char* defaultName, bool withExtension, const char* title, int32_t kind, char* path)
{
    StrCopy(path, defaultName, kPathChars);
    if (!withExtension)
        PathStripExtension(path);
    return RunSaveFileDialog(path, nullptr, gSettings->exportFolder, kind, title) != 0;
}

bool ChooseExportFile(int32_t action, char* path)
{
    const ExportFileChoice* choice = ExportFileChoiceOf(action);
    return choice && ChooseFile(choice->defaultName, choice->nameWithExtension, choice->title, choice->fileKind, path);
}

// The jobs that render: the Photoshop documents and the geometry's texture. The pages and the
// LDraw model are written at once.
bool RunsBesideProgressWindow(int32_t action)
{
    return action != kExportActionSphereStats && action != kExportActionLDraw && action != kExportActionPresetsPage;
}

int16_t RunWithProgress(WorkState* workState, int32_t action, const char* path)
{
    if (!RunsBesideProgressWindow(action))
        return ExportToPath(workState, action, path, nullptr);
    int16_t result = kExportCancelled;
    if (ExportProgressOpen(workState))
        result = ExportToPath(workState, action, path, ExportProgressReporter());
    if (ExportProgressCancelled())
        result = kExportCancelled;
    ExportProgressClose();
    return result;
}

int16_t ExportThroughSaveDialog(WorkState* workState, int32_t action)
{
    if (!workState || !gSettings)
        return kExportCancelled;
    ExportReportClear();
    char path[kPathChars];
    if (!ChooseExportFile(action, path))
        return kExportCancelled;
    return TellExportFailure(RunWithProgress(workState, action, path));
}

// The brick set asks for each file in turn; a plan's progress window closes before the next
// save dialog opens. A cancel in the window's first second counts as a cancelled dialog.
bool ChooseBrickFile(void* context, int32_t action, char* path)
{
    WorkState* workState = static_cast<WorkState*>(context);
    ExportProgressClose();
    if (!ChooseExportFile(action, path))
        return false;
    if (!RunsBesideProgressWindow(action))
        return true;
    if (ExportProgressOpen(workState))
        return true;
    ExportProgressClose();
    return false;
}

bool ReportToOpenWindow(void*, int32_t done, int32_t total)
{
    const ExportProgress* reporter = ExportProgressReporter();
    return reporter && reporter->report(reporter->context, done, total);
}

const ExportProgress kBrickReporter = {ReportToOpenWindow, nullptr};

}  // namespace

int16_t ExportResultPsd(WorkState* workState)
{
    return ExportThroughSaveDialog(workState, kExportActionResultPsd);
}

int16_t ExportCubeMapPsd(WorkState* workState)
{
    return ExportThroughSaveDialog(workState, kExportActionCubeMap);
}

int16_t ExportPolyFacesPsd(WorkState* workState)
{
    return ExportThroughSaveDialog(workState, kExportActionPolyFaces);
}

int16_t SaveFacesMapPsdDialog(WorkState* workState)
{
    return ExportThroughSaveDialog(workState, kExportActionFacesMap);
}

int16_t SaveObjFileDialog(WorkState* workState)
{
    return ExportThroughSaveDialog(workState, kExportActionObjBundle);
}

int16_t ExportChosenFaces(WorkState* workState)
{
    switch (gSettings ? gSettings->facesExportChoice : 0) {
    case 1: return SaveObjFileDialog(workState);
    case 2: return SaveFacesMapPsdDialog(workState);
    default: return ExportPolyFacesPsd(workState);
    }
}

int16_t ExportBrickSphereSet(WorkState* workState)
{
    if (!workState || !gSettings)
        return kExportCancelled;
    const int16_t result = ExportSpherePlanSet(workState, ChooseBrickFile, workState, &kBrickReporter);
    ExportProgressClose();
    // The set goes on after a failure; the message tells the first one, once the set is over.
    return TellExportFailure(result);
}

int16_t ExportPresetsPageFromDialog(WorkState* workState)
{
    if (!workState || !gSettings || gGalleryBusy)
        return kExportCancelled;
    gGalleryBusy = 1;
    ExportReportClear();
    int16_t result = kExportCancelled;
    char page[kPathChars];
    if (ChooseSourceFolderDialog(workState, gSettings->sourceFolder, kFileKindSettings) &&
        ChooseExportFile(kExportActionPresetsPage, page))
        result = ExportPresetsPage(workState, page, gSettings->sourceFolder);
    gGalleryBusy = 0;
    return TellExportFailure(result);
}

int16_t ExportMemoryDotsPageFromDialog(WorkState* workState)
{
    if (!workState || !gSettings || gGalleryBusy)
        return kExportCancelled;
    char page[kPathChars];
    if (!ChooseFile("Tarvola 2 memory dots.html", true, "Save an HTML page", kFileKindHtml, page))
        return kExportCancelled;
    uint8_t filled[kGalleryDots];
    for (int32_t slot = 0; slot < kGalleryDots; ++slot)
        filled[slot] = slot < kMemoryDotSlots && gMemoryDots.state[slot] != kDotEmpty ? 1 : 0;
    gGalleryBusy = 1;
    ExportReportClear();
    const int16_t result = ExportMemoryDotsPage(workState, page, filled, nullptr);
    gGalleryBusy = 0;
    return TellExportFailure(result);
}
