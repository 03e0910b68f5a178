// Preparing the source for one render: the kernel table, the cube faces of a cross input, the
// edge behaviour each input projection needs, and the per-render marks.
#include "render/RenderPreparation.h"

#include <new>

#include "base/KernelTable.h"
#include "base/TiledImage.h"
#include "host/HostAccess.h"
#include "host/MemoryBlocks.h"
#include "host/RenderRects.h"
#include "host/SettingsRecord.h"
#include "host/WorkState.h"
#include "projection/PixelTransforms.h"
#include "projection/ProjectionCodes.h"
#include "render/ContextBuild.h"
#include "render/ImageCopy.h"
#include "render/SourceLoader.h"
#include "solids/NetBuild.h"
#include "solids/NetFit.h"
#include "solids/NetTable.h"

// The first entry of a lazily built mapping table holds this until the table is built.
constexpr float kMapTableUnbuilt = 999.0f;

enum KernelKind : int32_t { kKernelLanczos = 0, kKernelGaussian = 1 };

// A cell of a cube cross, in cells from the cross's top-left corner.
struct CrossCell {
    int32_t column;
    int32_t row;
};

// Face f of each cross; face f goes into slot 3 + f.
static const CrossCell kHorizontalCrossCells[kFaceCount] = {{3, 1}, {2, 1}, {1, 2}, {1, 1}, {0, 1}, {1, 0}};
static const CrossCell kVerticalCrossCells[kFaceCount] = {{1, 3}, {2, 1}, {1, 2}, {1, 1}, {0, 1}, {1, 0}};
// The order in which the faces are cut.
static const int32_t kCutOrder[kFaceCount] = {5, 2, 4, 1, 3, 0};

int32_t InputAddressingMode(int32_t inputProjection)
{
    switch (inputProjection) {
    case kInputEquirectangular:
    case kInputCylindrical:
    case kInputGores12:
    case kInputMercator:
    case kInputEqualAreaCylinder:
    case kInputGores6:
        return kAddressWrapX;
    case kInputTilingCubeFace:
        return kAddressWrapXY;
    default:
        return kAddressClamp;
    }
}

int32_t InputEdgeFoldMode(int32_t inputProjection)
{
    switch (inputProjection) {
    case kInputEquirectangular:
    case kInputEqualAreaCylinder:
        return kFoldSphere;
    case kInputCylindrical:
    case kInputGores12:
    case kInputMercator:
    case kInputGores6:
        return kFoldWrapU;
    default:
        return kFoldClamp;
    }
}

bool CreateFaceImages(WorkState* workState, int32_t width, int32_t height, int32_t tag)
{
    const int32_t format = workState->imageSlots[0].pixelFormat;
    for (int32_t f = 0; f < kFaceCount; ++f) {
        TiledImage* face = &workState->imageSlots[kFirstFaceSlot + f];
        if (!TiledImageCreateNoBorder(face, width, height, format, kAddressClamp)) {
            // Half a cube would be sampled as empty faces: give all six back.
            FreeFaceImages();
            return false;
        }
        face->contentTag = tag;
        face->edgeFoldMode = kFoldClamp;
    }
    return true;
}

static bool SplitCross(WorkState* workState, const CrossCell* cells, int32_t columns, int32_t rows, int32_t tag)
{
    if (workState->imageSlots[kFirstFaceSlot + kFaceCount - 1].contentTag == tag)
        return true;
    const TiledImage* source = &workState->imageSlots[0];
    const int32_t cellWidth = source->levelWidth[0] / columns;
    const int32_t cellHeight = source->levelHeight[0] / rows;
    if (!source->tiles || !CreateFaceImages(workState, cellWidth, cellHeight, tag))
        return false;
    for (const int32_t f : kCutOrder) {
        TiledImage* face = &workState->imageSlots[kFirstFaceSlot + f];
        const CrossCell cell = cells[f];
        const VRect rect = {cell.row * cellHeight, cell.column * cellWidth, (cell.row + 1) * cellHeight,
                            (cell.column + 1) * cellWidth};
        TiledImageCopyRect(source, rect, face, 0, 0, 0);
        if (TiledImageRebuildLevels(face) != 0) {
            FreeFaceImages();
            return false;
        }
    }
    return true;
}

bool SplitHorizontalCross(WorkState* workState)
{
    return SplitCross(workState, kHorizontalCrossCells, 4, 3, kFacesFromHorizontalCross);
}

bool SplitVerticalCross(WorkState* workState)
{
    return SplitCross(workState, kVerticalCrossCells, 3, 4, kFacesFromVerticalCross);
}

void BuildSoccerInputSolid(WorkState* workState)
{
    // One solid per render: a copy left by an earlier render that was not released goes first.
    if (workState->meshCopy) {
        SolidFreeArrays(static_cast<SolidRecord*>(workState->meshCopy), nullptr);
        BlockFree(&workState->meshCopy, &workState->meshCopyToken, nullptr);
    }
    float width = 0.0f;
    float height = 0.0f;
    float aspect = 1.0f;
    FilterRectAspect(*workState, &width, &height, &aspect);
    BufferProcs* procs = HostGetBufferProcs();
    void* block = BlockAlloc(int32_t(sizeof(SolidRecord)), &workState->meshCopyToken, procs);
    if (!block)
        return;
    SolidRecord* solid = new (block) SolidRecord;
    workState->meshCopy = solid;
    SolidRecordInit(solid, workState);
    // The net the soccer-ball output draws in a frame of this shape, tabs and all: the tabs
    // take part in the fit, so a net without them lies elsewhere in the frame, and the input
    // would read the output's net back off its grid.
    const float tabSize = gSettings->tabs * kTabSizePerSetting;
    ResetNetLayout(solid, aspect, tabSize);
    BuildNetCached(kOutputSoccerBall, solid, aspect, tabSize, kFitIntoFrame, 0.0f, kLayoutTabbed, 0,
                   procs, 1);
}

bool PrepareRenderSource(WorkState* workState)
{
    EnsureRowBuffer(workState);
    if (!workState->rowBuffer)
        return false;

    WorkBuffer* buffer = workState->workBuffer;
    BuildDefaultKernelTable(&buffer->kernelTable);
    SelectKernelTable(&buffer->kernelTable, gSettings->dehalo ? kKernelGaussian : kKernelLanczos);

    const int32_t input = gSettings->inputProjection;
    bool facesReady = true;
    switch (input) {
    case kInputHorizontalCross:
        facesReady = SplitHorizontalCross(workState);
        break;
    case kInputVerticalCross:
        facesReady = SplitVerticalCross(workState);
        break;
    default:
        FreeFaceImages();
        break;
    }
    if (!facesReady) {
        if (HostGetResult() == 0)
            HostSetResult(kImageNotCreated);
        return false;
    }

    TiledImage* source = &workState->imageSlots[0];
    source->floatReduction = 1;
    if (input != kInputHorizontalCross && input != kInputVerticalCross) {
        const int32_t addressing = InputAddressingMode(input);
        const int32_t fold = InputEdgeFoldMode(input);
        const int32_t oldAddressing = source->addressingMode;
        const int32_t oldFold = source->edgeFoldMode;
        if (oldAddressing != addressing || oldFold != fold) {
            source->addressingMode = addressing;
            source->edgeFoldMode = fold;
            const int16_t error = TiledImageRebuildLevels(source);
            if (error != 0) {
                // The old modes make the next render try the rebuild again.
                source->addressingMode = oldAddressing;
                source->edgeFoldMode = oldFold;
                if (HostGetResult() == 0)
                    HostSetResult(error);
                return false;
            }
        }
    }

    if (input == kInputSoccer)
        BuildSoccerInputSolid(workState);

    buffer->robinsonInverseTable[0] = kMapTableUnbuilt;
    buffer->mollweideAngleTable[0] = kMapTableUnbuilt;
    workState->wantMask = 1;
    return true;
}

int32_t ContextsPerPiece(int32_t)
{
    return 1;
}
