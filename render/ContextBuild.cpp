// Building a piece's projection context from the settings: everything a pixel needs is worked
// out here once, so that the per-pixel mappers do no trigonometry for the view.
#include "render/ContextBuild.h"

#include <cmath>
#include <cstring>

#include "host/HostAccess.h"
#include "host/SettingsRecord.h"
#include "host/WorkState.h"
#include "projection/FaceLookupState.h"
#include "projection/OutputWindow.h"
#include "projection/PixelTransforms.h"
#include "projection/ProjectionCodes.h"
#include "projection/ProjectionContext.h"
#include "projection/SphereCoords.h"
#include "render/HostPixelOutput.h"
#include "solids/NetBuild.h"
#include "solids/NetFit.h"
#include "solids/SolidKinds.h"
#include "solids/SolidRecord.h"

namespace {

constexpr float kChannelScale = 1.5259022e-5f;  // 1 / 65535
constexpr float kShiftLensLimit = 1.5393804f;  // 88.2 degrees

// The face-grid outputs and the outputs whose solids they show a face of per view.
struct FaceGridSolid {
    int32_t outputCode;
    int32_t solidCode;
};
constexpr FaceGridSolid kFaceGridSolids[] = {
    {kOutput4Views, kOutputTetrahedron}, {kOutput12Views, kOutputDodecahedron},
    {kOutput24Views, kOutput24FacesB},   {kOutput60Views, kOutput60Faces},
    {kOutput72Views, kOutputDodo},
};

// What the renderer sets before the build and the build keeps.
struct PieceFields {
    TiledImage* sourceImage;
    PieceRecord* piece;
    PixelCell* cellGrid;
    int64_t cellGridToken;
    int32_t pieceId;
    int32_t pieceIdPlus1000;
    int32_t pieceWord;
};

PieceFields SavePieceFields(const ProjectionContext* context)
{
    return PieceFields{context->sourceImage, context->piece,           context->cellGrid,
                       context->cellGridToken, context->pieceId,      context->pieceIdPlus1000,
                       context->pieceWord};
}

void RestorePieceFields(const PieceFields& fields, ProjectionContext* context, bool withSource)
{
    if (withSource)
        context->sourceImage = fields.sourceImage;
    context->piece = fields.piece;
    context->cellGrid = fields.cellGrid;
    context->cellGridToken = fields.cellGridToken;
    context->pieceId = fields.pieceId;
    context->pieceIdPlus1000 = fields.pieceIdPlus1000;
    context->pieceWord = fields.pieceWord;
}

void ScaleColour(const RGBColor& colour, float* out)
{
    out[0] = float(colour.red) * kChannelScale;
    out[1] = float(colour.green) * kChannelScale;
    out[2] = float(colour.blue) * kChannelScale;
    out[3] = 1.0f;
}

// 2 tan(min(t, 0.999) pi/2), the clamp compared in double and stored as a float.
float ClampedTangentFactor(float t)
{
    float clamped = double(t) > 0.999 ? 0.999f : t;
    return 2.0f * std::tan(clamped * kHalfPiF);
}

void ApplyOutputWindow(ProjectionContext* context, int32_t anamorphosis)
{
    OutputWindowFields fields{context->goreCount,  context->gridColumns, context->gridRows,
                              context->goreScale,  context->goreShift,   context->anamorphosisMode};
    // The face-grid outputs lay out one view per face of their solid.
    const int32_t faceCount = context->solid ? context->solid->faceCount : 0;
    PetalWindow petal;
    const bool hasPetal = PetalWindowOf(context->outputCode, &petal);
    SetOutputWindow(context->outputCode, faceCount, &context->viewport, context->aspect, &fields,
                    anamorphosis, context->fov, hasPetal ? &petal : nullptr);
    context->goreCount = fields.goreCount;
    context->gridColumns = fields.gridColumns;
    context->gridRows = fields.gridRows;
    context->goreScale = fields.goreScale;
    context->goreShift = fields.goreShift;
    context->anamorphosisMode = fields.anamorphosisMode;
}

// The solid and net of a mesh output, and the solid whose faces a face-grid output shows.
void BuildContextSolid(ProjectionContext* context, int32_t solidCode, float tabFactor,
                       bool fullRender)
{
    SolidRecord* solid = context->solid;
    if (!solid)
        return;
    BufferProcs* procs = HostGetBufferProcs();
    const uint8_t full = fullRender ? 1 : 0;
    if (context->meshOutput) {
        WorkBuffer* buffer = solid->owner ? solid->owner->workBuffer : nullptr;
        // Until the export has laid the faces out (its tables hold no width), a selected face
        // is drawn where the whole net puts it.
        const bool laidOut = buffer && buffer->faceLayout.inverseLargestWidth > 0.0f;
        if (solid->selectedFace == -1 || !laidOut) {
            BuildNetCached(solidCode, solid, context->aspect, tabFactor, kFitIntoFrame, 0.0f,
                           kLayoutTabbed, 0, procs, full);
        } else {
            // One face laid out alone, where and at the turn the export's layout chose.
            int32_t face = solid->selectedFace;
            face = face < 0 ? 0 : (face > kMaxFaces - 1 ? kMaxFaces - 1 : face);
            const FaceLayoutTables& layout = buffer->faceLayout;
            solid->singleFaceOffset[0] = layout.centreX[face];
            solid->singleFaceOffset[1] = layout.centreY[face];
            solid->singleFaceScale = layout.inverseLargestWidth;
            BuildNetCached(solidCode, solid, context->aspect, tabFactor, kFitSingleFace,
                           layout.turn[face], kLayoutSingleFace, 0, procs, full);
        }
        CopyNetScaleToContext(solid, &context->viewport);
        return;
    }
    for (const FaceGridSolid& grid : kFaceGridSolids) {
        if (grid.outputCode == context->outputCode)
            BuildNetCached(grid.solidCode, solid, context->aspect, tabFactor, kFitIntoFrame, 0.0f,
                           kLayoutTabbed, 0, procs, full);
    }
}

}  // namespace

void FilterRectAspect(const WorkState& state, float* width, float* height, float* aspect)
{
    float w = float(state.filterRect.right - state.filterRect.left);
    float h = float(state.filterRect.bottom - state.filterRect.top);
    *width = w;
    *height = h;
    *aspect = h / w;
}

void GetOutputSize(const WorkState& state, int32_t runMode, float* width, float* height,
                   float* aspect)
{
    FilterRectAspect(state, width, height, aspect);
    const TiledImage* exportImage = state.workBuffer ? state.workBuffer->outputImage : nullptr;
    if (runMode == 2 && exportImage) {
        *width = float(exportImage->levelWidth[0]);
        *height = float(exportImage->levelHeight[0]);
        *aspect = *height / *width;
    }
}

void SetContextOutputSize(const WorkState& state, int32_t runMode, ContextOutputSize* size)
{
    GetOutputSize(state, runMode, &size->outputWidth, &size->outputHeight, &size->aspect);
    size->inverseHeight = 1.0f / size->outputHeight;
    size->inverseWidth = 1.0f / size->outputWidth;
    FilterRectAspect(state, &size->filterWidth, &size->filterHeight, &size->filterAspect);
}

void SetContextViewAndTables(WorkState* workState, ProjectionContext* context)
{
    context->zoomDivisor = gSettings->zoomDivisor;
    context->scrollX = gSettings->scrollX;
    context->scrollY = gSettings->scrollY;
    context->kernelTable = workState->workBuffer ? &workState->workBuffer->kernelTable : nullptr;
    context->rowBuffer = workState->rowBuffer;
}

void AttachContextRecords(WorkState* workState, ProjectionContext* context)
{
    std::memcpy(context->midColour, context->tabColour, sizeof(context->midColour));
    ContextOutputSize size;
    SetContextOutputSize(*workState, gSettings->runMode, &size);
    context->outputWidth = size.outputWidth;
    context->outputHeight = size.outputHeight;
    context->aspect = size.aspect;
    context->filterWidth = size.filterWidth;
    context->filterHeight = size.filterHeight;
    context->filterAspect = size.filterAspect;
    context->inverseWidth = size.inverseWidth;
    context->inverseHeight = size.inverseHeight;
    WorkBuffer* buffer = workState->workBuffer;
    context->solid = buffer ? WorkBufferSolid(buffer) : nullptr;
    context->inputSolid = static_cast<SolidRecord*>(workState->meshCopy);
    if (context->solid)
        context->solid->owner = workState;
    if (context->inputSolid)
        context->inputSolid->owner = workState;
    context->brickGrid = buffer ? &buffer->brickGrid : nullptr;
}

void BuildProjectionContext(WorkState* workState, ProjectionContext* context,
                            FaceLookupState* outputSearch)
{
    // The record comes uncleared from the renderer; fields that only some outputs set must
    // not keep old bytes.
    const PieceFields pieceFields = SavePieceFields(context);
    std::memset(context, 0, sizeof(*context));
    RestorePieceFields(pieceFields, context, true);

    const SettingsRecord& settings = *gSettings;
    const bool editableTransparency = HostIsEditableTransparency();
    SetContextViewAndTables(workState, context);

    WorkBuffer* buffer = workState->workBuffer;
    context->outputTableCache = buffer ? buffer->robinsonInverseTable : nullptr;
    context->inputTableCache = buffer ? buffer->mollweideAngleTable : nullptr;
    context->lookupGridImage = &workState->imageSlots[1];
    context->facesMapOutput = settings.facesMapOutput;
    context->flip = settings.flip;

    context->fov = settings.fov;
    context->longitude = settings.longitude;
    context->latitude = settings.latitude;
    context->spin = settings.spin;
    context->tabSize = settings.tabs;

    context->lensShift = 0.0f;
    if (settings.outputProjection == kOutputShiftLens) {
        // The shift lens keeps the camera level and shifts the image plane instead.
        float angle = settings.latitude * kPiF / 180.0f;
        if (angle > kShiftLensLimit)
            angle = kShiftLensLimit;
        if (angle < -kShiftLensLimit)
            angle = -kShiftLensLimit;
        context->lensShift = std::tan(angle);
        context->latitude = 0.0f;
    }

    ScaleColour(settings.tabColor, context->tabColour);
    ScaleColour(settings.backdropColor, context->backdropColour);
    AttachContextRecords(workState, context);

    context->inputCode = settings.inputProjection;
    context->outputCode = settings.outputProjection;
    BuildViewRotationDegrees(context->longitude, context->latitude, context->spin,
                             &context->rotation);
    context->rotationIsIdentity = ViewRotationIsIdentity(context->rotation) ? 1 : 0;
    context->anamorphosisMode = settings.anamorphosis ? 1 : 0;
    const int32_t solidCode =
        context->outputCode == kOutputFacesMap ? context->facesMapOutput : context->outputCode;
    context->meshOutput = OutputUsesSolid(solidCode) ? 1 : 0;
    BuildContextSolid(context, solidCode, settings.tabs * kTabSizePerSetting, settings.runMode != 1);
    context->faces = settings.showFaces && context->meshOutput ? 1 : 0;
    if (!context->meshOutput)
        ApplyOutputWindow(context, settings.anamorphosis);
    if (context->meshOutput && settings.anamorphosis)
        context->anamorphosisMode = 3;

    const float t = context->fov / 180.0f;
    context->fovFactor = ClampedTangentFactor(t);
    context->halfAngleFactor = ClampedTangentFactor(t * 0.5f);

    context->renderMode = kRenderOrdinary;
    if (context->outputCode == kOutputTetraTile && settings.anamorphosis)
        context->anamorphosisMode = 1;
    if (context->outputCode == kOutputBrickPreview)
        context->renderMode = kRenderBrickSphere;
    if (context->outputCode == kOutputFacesMap) {
        context->renderMode = kRenderMeshTexture;
        context->faces = 1;
    }

    if (outputSearch) {
        outputSearch->outputCode = context->outputCode;
        outputSearch->tileScale = std::pow(2.0f, 5.0f * context->fov / 180.0f);
        outputSearch->mode = context->anamorphosisMode;
    }

    context->gaps = settings.textureExportMode || settings.transparentGaps ? 1 : 0;
    context->transparentGaps = settings.transparentGaps ? 1 : 0;
    if (!editableTransparency && settings.runMode != 2) {
        context->gaps = 0;
        context->transparentGaps = 0;
    }
    // An export keeps the gaps transparent where OK, on a document without transparency, lays
    // every pixel over the backdrop. A pixel the export stores opaque is laid over it as OK lays
    // it, so that both carry the same values wherever both draw the pixel: skipping the step
    // moved a level in some values (a float's last bit, where the 1.15 step and the store's level
    // both round, and the backdrop showing through an alpha that the boost makes full). The
    // texture of a solid, which no OK draws, keeps its pixels' own colours for the hole filling.
    context->backdropFromAlpha = 0.0f;
    if (context->gaps && !editableTransparency && !settings.textureExportMode)
        context->backdropFromAlpha = ExportOpaqueAlpha(buffer ? buffer->outputImage : nullptr);
    context->graticule = settings.gridSpacing != 1 ? 1 : 0;
    context->edges = settings.showEdges ? 1 : 0;
    context->indicatrix = settings.indicatrix ? 1 : 0;
    context->solidHasMarkers = context->solid && context->solid->markerCount >= 1 ? 1 : 0;
    if (context->indicatrix)
        BuildIndicatrixPoints(context);

    // The petals drawn through a solid's net take the petal window over the net's.
    GetPetalParams(context->outputCode, &context->petal);
    if (HasPetalBaseProjection(context->outputCode)) {
        const PetalParams& p = context->petal;
        ViewportInit(&context->viewport, double(context->aspect), p.windowMin.re / 1000.0 - 0.5,
                     p.windowMin.im / 1000.0 - 0.5, p.windowMax.re / 1000.0 - 0.5,
                     p.windowMax.im / 1000.0 - 0.5);
    }
}

void CopyContextForSecondView(const ProjectionContext* source, ProjectionContext* target,
                              int32_t index)
{
    if (index != 1)
        return;
    const PieceFields pieceFields = SavePieceFields(target);
    std::memcpy(target, source, sizeof(*target));
    RestorePieceFields(pieceFields, target, false);
    target->sourceImage = &gWorkState->imageSlots[2];
    target->spin += 90.0f;
    BuildViewRotationDegrees(target->longitude, target->latitude, target->spin, &target->rotation);
    target->rotationIsIdentity = ViewRotationIsIdentity(target->rotation) ? 1 : 0;
}

void BuildIndicatrixPoints(ProjectionContext* context)
{
    int32_t count = 0;
    for (int32_t r = 1; r <= 8; r++) {
        for (int32_t c = 0; c < 18; c++) {
            if ((r == 1 || r == 8) && (c % 2) == 1)
                continue;
            EquirectToDirectionF(float(c) / 18.0f, float(r) / 9.0f,
                                 &context->indicatrixPoints[count++]);
        }
    }
    EquirectToDirectionF(0.0f, 0.0f, &context->indicatrixPoints[count++]);
    EquirectToDirectionF(0.0f, 1.0f, &context->indicatrixPoints[count++]);
    context->indicatrixCount = count;
}
