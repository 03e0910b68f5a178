// The export passes: one frame round every pass (save, swap in the image's rectangle, render,
// put everything back), the settings each pass changes, and the dispatcher over the kinds.
#include "export/ExportPasses.h"

#include "export/BrickExports.h"
#include "export/ExportDescriptor.h"
#include "host/HostAccess.h"
#include "host/RenderRects.h"
#include "host/SettingsRecord.h"
#include "host/WorkState.h"
#include "projection/ProjectionCodes.h"
#include "render/ImageCopy.h"
#include "render/RenderEntry.h"
#include "host/RenderSnapshot.h"
#include "render/SourceLoader.h"
#include "base/TiledImage.h"
#include "solids/SolidRecord.h"

const CubeFaceView kCubeFaceViews[6] = {
    {-90.0f, -90.0f, -90.0f},  // down
    {90.0f, 90.0f, -90.0f},    // up
    {0.0f, -90.0f, 0.0f},      // left
    {0.0f, 180.0f, 0.0f},      // back
    {0.0f, 90.0f, 0.0f},       // right
    {0.0f, 0.0f, 0.0f},        // front
};

namespace {

constexpr float kCubeFaceFov = 90.0f;

const ExportProgress* gExportProgress = nullptr;
bool gExportCancelled = false;

bool CancelledAtPiece() { return ExportCancelRequested(); }

// What a pass keeps to put back: the host's requests, the render settings and the rectangle.
struct PassFrame {
    HostRequestState hostState;
    SettingsRecord snapshot;
    VRect savedRect;
    int16_t savedResult;
};

void BeginPass(WorkState* workState, const TiledImage* image, PassFrame* frame)
{
    SaveHostRequestState(&frame->hostState, workState);
    SaveRenderSnapshot(&frame->snapshot);
    SwapRenderRect(&frame->savedRect, VRect{0, 0, image->levelHeight[0], image->levelWidth[0]});
    // The pass's own failures are read from the result word and handed to the caller; the word
    // of the host's call is not the export's to keep.
    frame->savedResult = HostGetResult();
    HostSetResult(0);
}

OSErr FinishPass(WorkState* workState, TiledImage* image, PassFrame* frame)
{
    ResetRenderPass(workState);
    gSettings->runMode = 2;
    workState->workBuffer->outputImage = image;
    RunRenderPass(frame->savedRect, &frame->hostState, &frame->snapshot);
    // The source could not be loaded or made (999), or the host failed while it was read.
    OSErr result = HostGetResult();
    if (result == kNoErr && !gSettings->sourceLoaded)
        result = kImageNotCreated;
    HostSetResult(frame->savedResult);
    return result;
}

}  // namespace

void ExportSetProgress(const ExportProgress* progress)
{
    gExportProgress = progress;
    gExportCancelled = false;
    SetExportPieceListener(progress ? CancelledAtPiece : nullptr);
}

bool ExportCancelRequested()
{
    if (gExportCancelled || !gExportProgress || !gExportProgress->report)
        return gExportCancelled;
    const WorkState* workState = gWorkState;
    const int32_t done = workState ? workState->progressCount : 0;
    const int32_t total = workState ? workState->progressTotal : 0;
    gExportCancelled = gExportProgress->report(gExportProgress->context, done, total);
    return gExportCancelled;
}

bool ExportCancelled() { return gExportCancelled; }

void ExportReportProgress(WorkState*, uint8_t* cancel)
{
    if (ExportCancelRequested() && cancel)
        *cancel = 1;
}

OSErr RenderExportImage(WorkState* workState, TiledImage* image, int32_t, uint8_t*, ExportDescriptor*)
{
    // A freshly made image is clear (transparent black); the copy only when the layouts agree.
    TiledImageCopyTiles(&workState->imageSlots[0], image);
    PassFrame frame;
    BeginPass(workState, image, &frame);
    return FinishPass(workState, image, &frame);
}

OSErr RenderCubeFaceLayer(WorkState* workState, TiledImage* image, int32_t face)
{
    face = face < 1 ? 1 : (face > kCubeFaceCount ? kCubeFaceCount : face);
    PassFrame frame;
    BeginPass(workState, image, &frame);
    const CubeFaceView& view = kCubeFaceViews[face - 1];
    gSettings->glueMode = kGlueNormal;
    gSettings->outputProjection = kOutputRectilinear;
    gSettings->fov = kCubeFaceFov;
    gSettings->fovInt = int32_t(kCubeFaceFov);
    SetLatitude(view.latitude);
    SetLongitude(view.longitude);
    SetSpin(view.spin);
    TiledImageFillTestPattern(image);
    return FinishPass(workState, image, &frame);
}

OSErr RenderPolyFaceLayer(WorkState* workState, TiledImage* image, int32_t layer)
{
    SolidRecord* solid = WorkBufferSolid(workState->workBuffer);
    PassFrame frame;
    BeginPass(workState, image, &frame);
    solid->selectedFace = layer - 1;
    gSettings->glueMode = kGlueNormal;
    const OSErr result = FinishPass(workState, image, &frame);
    solid->selectedFace = -1;
    return result;
}

OSErr RenderFacesMapLayer(WorkState* workState, TiledImage* image)
{
    SolidRecord* solid = WorkBufferSolid(workState->workBuffer);
    // The solid named by the mesh-shape code is not a render setting the snapshot restores.
    const int32_t meshShape = gSettings->facesMapOutput;
    PassFrame frame;
    BeginPass(workState, image, &frame);
    solid->selectedFace = -1;
    gSettings->glueMode = kGlueNormal;
    gSettings->facesMapOutput = gSettings->outputProjection;
    gSettings->outputProjection = kOutputFacesMap;
    const OSErr result = FinishPass(workState, image, &frame);
    gSettings->facesMapOutput = meshShape;
    return result;
}

OSErr RenderExportLayer(WorkState* workState, TiledImage* image, int32_t layer, uint8_t* cancel,
                        ExportDescriptor* descriptor)
{
    ExportReportProgress(workState, cancel);
    if (ExportCancelled())
        return kUserCanceledErr;
    switch (descriptor->kind) {
    case kExportSpherePlan:
        return RenderSpherePlanLayer(workState, image, layer, cancel, descriptor);
    case kExportCubeMap:
        return RenderCubeFaceLayer(workState, image, layer);
    case kExportPolyFaces:
        return RenderPolyFaceLayer(workState, image, layer);
    case kExportCurrentView:
    case kExportTextureMap:
    case kExportSizedResult:
        return RenderExportImage(workState, image, layer, cancel, descriptor);
    case kExportFacesMap:
        return RenderFacesMapLayer(workState, image);
    default:
        return kNoErr;
    }
}
