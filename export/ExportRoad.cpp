// The export jobs and the entries that run them from a chosen path.
#include "export/ExportRoad.h"

#include "export/BrickExports.h"
#include "export/ExportDescriptor.h"
#include "export/ExportReport.h"
#include "export/GalleryPages.h"
#include "export/JpegExport.h"
#include "export/ObjExport.h"
#include "export/PsdWriter.h"
#include "host/HostAccess.h"
#include "host/Platform.h"
#include "host/RenderRects.h"
#include "host/SettingsRecord.h"
#include "host/WorkState.h"
#include "render/ImageCopy.h"
#include "base/TiledImage.h"

namespace {

constexpr OSErr kUnknownAction = -50;  // a parameter the call does not know

// Indexed by ExportAction, so the entries must stay in the order of that enum, one for each action
// up to kExportActionCount.
const ExportFileChoice kFileChoices[kExportActionCount] = {
    {"Tarvola 2 result.psd", "Save a PSD file", 2, true},
    {"Cube map.psd", "Save a PSD file", 2, true},
    {"Poly faces.psd", "Save a PSD file", 2, true},
    {"Sphere plan.psd", "Save a PSD file", 2, true},
    // The faces map shares the polyhedron's name; its dialog adds the Photoshop extension.
    {"Polyhedron.obj", "Save a PSD file", 2, false},
    {"Polyhedron.obj", "Save a Wavefront .obj file", 6, false},
    {"Sphere statistics.html", "Save an HTML page", 3, false},
    {"LDraw file.ldr", "Save an LDRAW file", 4, false},
    {"Tarvola 2 presets.html", "Save an HTML page", 3, true},
};

// What the job saved and puts back: the host's requests and the output image.
struct JobFrame {
    HostRequestState hostState;
    TiledImage* outputImage;
};

// Must be paired with EndJob on every way out. The descriptor is filled only after the run mode,
// the zoom divisor and the output image are set, and its layer count becomes the progress total,
// with the count starting at 0.
void BeginJob(WorkState* workState, JobFrame* frame, ExportDescriptor* descriptor)
{
    WorkBuffer* buffer = workState->workBuffer;
    SaveHostRequestState(&frame->hostState, workState);
    frame->outputImage = buffer->outputImage;
    gSettings->runMode = 2;
    gSettings->zoomDivisor = 1;
    buffer->outputImage = &buffer->exportImage;
    FillExportDescriptor(workState, descriptor, HostGetBufferProcs());
    workState->progressTotal = descriptor->layerCount;
    workState->progressCount = 0;
}

void EndJob(WorkState* workState, JobFrame* frame, ExportDescriptor* descriptor)
{
    // Frees the descriptor's brick grid, then puts back the output image and the host's requests
    // that BeginJob saved.
    BrickGridFree(&descriptor->brickGrid);
    workState->workBuffer->outputImage = frame->outputImage;
    RestoreHostRequestState(&frame->hostState, workState);
}

// Only the writer's own success code becomes 0; any other code passes through unchanged, so -20
// from a write stays -20.
int16_t PsdJobResult(int16_t written) { return written == kPsdWritten ? int16_t(kExportDone) : written; }

// What a job that ended comes to: a cancel of the user's, whatever failed because of it, is the
// cancelled result.
int16_t JobResult(int16_t result, const uint8_t* cancel)
{
    // Three ways lead to 199: the cancel code itself, any result once the export is cancelled (for
    // example -20 from a write the cancel cut short), or a finished job whose cancel byte is set.
    if (result == kUserCanceledErr || ExportCancelled() || (result == kExportDone && cancel && *cancel))
        return kExportCancelled;
    return result;
}

// The name a derived file would have had, for the report when it is too long to be made: the
// chosen path with the suffix before its extension.
void ReportDerivedNameTooLong(const char* chosen, const char* suffix)
{
    char name[kExportReportChars];
    StrCopy(name, chosen, kExportReportChars);
    int32_t dot = -1;
    // Takes the last dot after the last separator, so "out/sky.psd" with "_d" gives
    // "out/sky_d.psd", while "out.d/sky" has no extension and gives "out.d/sky_d".
    for (int32_t i = 0; name[i] != 0; ++i) {
        if (name[i] == '.')
            dot = i;
        else if (PathIsSeparator(name[i]))
            dot = -1;
    }
    char extension[kExportReportChars] = "";
    if (dot >= 0) {
        StrCopy(extension, name + dot, kExportReportChars);
        name[dot] = 0;
    }
    StrAppend(name, suffix, kExportReportChars);
    StrAppend(name, extension, kExportReportChars);
    ExportReportFailed(name, kExportOpenFailed, PlatformFailureCode(kPlatformNameTooLong));
}

int16_t RunPsdExport(WorkState* workState, int32_t kind, const PathRecord* path, uint8_t* cancel)
{
    // The kind is recorded in the settings before the Photoshop job starts, and it stays there
    // afterwards.
    gSettings->exportKind = kind;
    return ExportPsdJob(workState, path, cancel);
}

// The actions behind ExportToPath; the set reuses the statistics page's counts of its plan.
int16_t RunAction(WorkState* workState, int32_t action, const PathRecord* path, uint8_t* cancel, bool freshCounts)
{
    switch (action) {
    case kExportActionResultPsd:
        return RunPsdExport(workState, kExportSizedResult, path, cancel);
    case kExportActionCubeMap:
        return RunPsdExport(workState, kExportCubeMap, path, cancel);
    case kExportActionPolyFaces:
        return RunPsdExport(workState, kExportPolyFaces, path, cancel);
    case kExportActionSpherePlan:
        // The plan always starts from fresh brick counts; the statistics page forgets them only
        // when told to, so that within the set it reads the counts its plan just made.
        BrickColourCountsForget(&workState->workBuffer->brickCounts);
        return RunPsdExport(workState, kExportSpherePlan, path, cancel);
    case kExportActionFacesMap:
        // The faces map goes through StartFacesMapPsdJob, which checks the path's length again
        // before building its own record.
        return StartFacesMapPsdJob(workState, path->path, cancel);
    case kExportActionObjBundle:
        return ExportObjBundle(workState, path->path, cancel);
    case kExportActionSphereStats:
        gSettings->exportKind = kExportSpherePlan;
        if (freshCounts)
            BrickColourCountsForget(&workState->workBuffer->brickCounts);
        return WriteSphereStatsPage(workState, path->path);
    case kExportActionLDraw:
        gSettings->exportKind = kExportSpherePlan;
        return ExportBrickSphereLDraw(workState, path->path);
    case kExportActionPresetsPage:
        return ExportPresetsPage(workState, path->path, gSettings->sourceFolder);
    default:
        return kUnknownAction;
    }
}

int16_t ExportActionToPath(WorkState* workState, int32_t action, const char* path, const ExportProgress* progress,
                           bool freshCounts)
{
    // Without a work state, a buffer or the settings, nothing can be rendered; the failure is
    // still reported against the chosen path.
    if (!workState || !workState->workBuffer || !gSettings) {
        ExportReportFailed(path, kExportNoImage, 0);
        return kExportNoImage;
    }
    // A path cut to fit would write another file than the one chosen.
    if (!path || path[0] == 0 || StrLenBounded(path) + 1 > kPathChars) {
        ExportReportFailed(path, kExportOpenFailed, PlatformFailureCode(kPlatformNameTooLong));
        return kExportOpenFailed;
    }
    PathRecord record{};
    PathRecordFromBuffer(&record, path, StrLenBounded(path));
    // A fresh cancel byte for each action, so that a cancel in one part of a set does not carry
    // over into the next part.
    uint8_t cancel = 0;
    // The progress is set only for the duration of the action and cleared afterwards, which also
    // clears the export's cancel state for the next action.
    ExportSetProgress(progress);
    int16_t result = JobResult(RunAction(workState, action, &record, &cancel, freshCounts), &cancel);
    ExportSetProgress(nullptr);
    // Every failure names a file: the chosen one when no writer named another.
    if (result != kExportDone && result != kExportCancelled)
        ExportReportFailed(path, result, 0);
    return result;
}

}  // namespace

const ExportFileChoice* ExportFileChoiceOf(int32_t action)
{
    // Outside 0 to kExportActionCount - 1 there is no choice, and null is returned.
    return action >= 0 && action < kExportActionCount ? &kFileChoices[action] : nullptr;
}

int16_t ExportPsdJob(WorkState* workState, const PathRecord* path, uint8_t* cancel)
{
    if (!workState || !workState->workBuffer)
        return kExportNoImage;
    JobFrame frame;
    ExportDescriptor descriptor;
    BeginJob(workState, &frame, &descriptor);
    int16_t result = kExportDone;
    // A layered document is one file holding every layer, each rendered through the dispatcher.
    if (!descriptor.flat) {
        result = PsdJobResult(WritePsdFile(workState, path, cancel, &descriptor, RenderExportLayer));
    } else {
        // One file per layer, named by the layer's suffix: sky.psd gives sky_d.psd to sky_f.psd.
        for (int32_t n = 1; n <= descriptor.layerCount && result == kExportDone; ++n) {
            PathRecord file{};
            const char* suffix = ExportLayerName(n, &descriptor);
            DeriveSiblingPath(path, &file, n, descriptor.layerCount, nullptr, 0, suffix, 0);
            // An empty derived path is taken as a name too long to be made; the report names the
            // file that would have been written.
            if (file.path[0] == 0) {
                result = kExportOpenFailed;
                ReportDerivedNameTooLong(path->path, suffix);
                break;
            }
            // Tells the writer and the passes which layer this file holds.
            descriptor.currentLayer = n;
            // A cancel removes the file being written and starts no further one.
            result = PsdJobResult(WritePsdFile(workState, &file, cancel, &descriptor, RenderExportLayer));
        }
    }
    // Reached from every branch once BeginJob has run, so the host's requests and the output image
    // are always put back.
    EndJob(workState, &frame, &descriptor);
    return JobResult(result, cancel);
}

int16_t ExportJpegJob(WorkState* workState, const PathRecord* path, uint8_t* cancel)
{
    if (!workState || !workState->workBuffer)
        return kExportNoImage;
    WorkBuffer* buffer = workState->workBuffer;
    JobFrame frame;
    ExportDescriptor descriptor;
    BeginJob(workState, &frame, &descriptor);
    TiledImage* image = &buffer->exportImage;
    // The image is bound to the kernel table before it is created.
    TiledImageBind(image, &buffer->kernelTable);
    int16_t result = kExportDone;
    FileHandle file;
    // When creation fails no file is opened, so the failure is reported here; a failed open has
    // already been reported by ExportFileOpen, and only the image needs releasing.
    if (!TiledImageCreateNoBorder(image, descriptor.width, descriptor.height, kPixelRgba8, kAddressClamp)) {
        result = kExportNoImage;
        ExportReportFailed(path->path, result, 0);
    } else if (ExportFileOpen(path->path, &file) != kNoErr) {
        result = kExportOpenFailed;
        TiledImageRelease(image);
    } else {
        // The texture of a solid is drawn with its gaps transparent, then its holes filled.
        const int32_t renderFlag = gSettings->textureExportMode;
        if (descriptor.kind == kExportTextureMap)
            gSettings->textureExportMode = 1;
        // Progress is reported before the render, so a cancel already asked for stops the render
        // before it starts.
        ExportReportProgress(workState, cancel);
        const OSErr rendered = RenderExportImage(workState, image, 1, cancel, &descriptor);
        // Restored right after the render, whatever its result, so the change never outlives the
        // render it was made for.
        gSettings->textureExportMode = renderFlag;
        if (rendered != kNoErr) {
            // The target is left as it was, and the render's error becomes both the noted failure
            // and the job's result.
            ExportFileAbandon(&file, path->path, rendered);
            result = rendered;
        } else {
            // The one layer counts as done only once it has rendered.
            ++workState->progressCount;
            if (descriptor.kind == kExportTextureMap)
                TiledImageFillHoles(image);
            result = WriteJpegExport(image, &file, path->path, descriptor.kind);
        }
        // Released on both the failed render and the written file.
        TiledImageRelease(image);
    }
    EndJob(workState, &frame, &descriptor);
    return JobResult(result, cancel);
}

int16_t StartFacesMapPsdJob(WorkState* workState, const char* path, uint8_t* cancel)
{
    PathRecord record{};
    // A refused path is not reported here; when it comes through ExportActionToPath, the failure
    // is noted there, against the same path.
    if (!path || StrLenBounded(path) + 1 > kPathChars)
        return kExportOpenFailed;
    PathRecordFromBuffer(&record, path, StrLenBounded(path));
    return RunPsdExport(workState, kExportFacesMap, &record, cancel);
}

int16_t ExportToPath(WorkState* workState, int32_t action, const char* path, const ExportProgress* progress)
{
    // Each single export starts with an empty report and with fresh brick counts.
    ExportReportClear();
    return ExportActionToPath(workState, action, path, progress, true);
}

int16_t ExportSpherePlanSet(WorkState* workState, ExportPathChooser choose, void* context,
                            const ExportProgress* progress)
{
    // Cleared once for the whole set, so the report gathers the files of every part and keeps the
    // first failure among them.
    ExportReportClear();
    if (!workState || !workState->workBuffer || !choose)
        return kExportNoImage;
    gSettings->exportKind = kExportSpherePlan;
    // The counts are forgotten once here; the parts then run with freshCounts false, so the page
    // reuses the counts of its plan.
    BrickColourCountsForget(&workState->workBuffer->brickCounts);
    int16_t first = kExportDone;
    // Keeps the first result other than done, cancels included; for example, a plan written, a
    // page cancelled (199) and then an LDraw file failing (99) gives 199.
    auto note = [&first](int16_t result) {
        if (first == kExportDone)
            first = result;
    };
    // A chooser that returns false counts as a cancel of that part; the part succeeds only when
    // its export is done.
    auto offer = [&](int32_t action) {
        char path[kPathChars] = "";
        if (!choose(context, action, path)) {
            note(kExportCancelled);
            return false;
        }
        const int16_t result = ExportActionToPath(workState, action, path, progress, false);
        note(result);
        return result == kExportDone;
    };
    // The plan is offered only when its flag is set; when it is cancelled or fails, only the LDraw
    // file is still offered, and its result is noted only if nothing came before.
    if (gSettings->spherePlan && !offer(kExportActionSpherePlan)) {
        // Without the plan there is no page of its counts; the model is still offered.
        if (gSettings->ldrawFile)
            offer(kExportActionLDraw);
        return first;
    }
    // The page and the LDraw file are offered one after the other, and a failed or cancelled page
    // does not stop the LDraw file from being offered.
    if (gSettings->sphereStats)
        offer(kExportActionSphereStats);
    if (gSettings->ldrawFile)
        offer(kExportActionLDraw);
    return first;
}
