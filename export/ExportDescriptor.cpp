// Filling the export descriptor from the settings and the host's image, and the layer names.
#include "export/ExportDescriptor.h"

#include <cstdio>
#include <cstring>

#include "host/HostAccess.h"
#include "host/SettingsRecord.h"
#include "host/WorkState.h"
#include "solids/FaceGroups.h"
#include "solids/NetBuild.h"
#include "solids/NetMeasures.h"
#include "solids/SolidKinds.h"
#include "solids/SolidRecord.h"

namespace {

// The smallest width or height any export document gets.
constexpr int32_t kMinSide = 2;
// The tabs setting to the tab size of a net, as the render builds its nets.
constexpr float kTabFactor = 0.005f;
constexpr int32_t kMinBrickLayers = 3;
constexpr int32_t kMaxBrickLayers = 150;
constexpr const char* kCubeFaceSuffixes[kCubeFaceCount] = {"_d", "_u", "_l", "_b", "_r", "_f"};
constexpr const char* kPlainLayerName = "Layer 1";

int32_t Clamp(int32_t value, int32_t lo, int32_t hi) { return value < lo ? lo : (value > hi ? hi : value); }

// A shared buffer: each ExportLayerName call overwrites it, so a returned name must be used or
// copied before the next call.
char gLayerName[32];

}  // namespace

// Sets defaults for a single current-view export with one byte per channel; the zeroed brick grid
// has no cells.
void ExportDescriptorInit(ExportDescriptor* descriptor)
{
    descriptor->channels = 4;
    descriptor->layerCount = 0;
    descriptor->width = 0;
    descriptor->height = 0;
    descriptor->firstLayer = 1;
    descriptor->kind = kExportCurrentView;
    descriptor->keywordOutputCode = -1;
    descriptor->bytesPerChannel = 1;
    descriptor->flat = 0;
    descriptor->currentLayer = -1;
    std::memset(&descriptor->brickGrid, 0, sizeof descriptor->brickGrid);
}

// Gives 1, 2 or 4 bytes by the host image's depth; an unrecognised depth falls back to 1.
int32_t ExportBytesPerChannel()
{
    if (HostIs8BitImage())
        return 1;
    if (HostIs16BitImage())
        return 2;
    if (HostIs32BitImage())
        return 4;
    return 1;
}

// Takes the size from the filter rectangle, except for a sized result, which uses the settings'
// size clamped to 2..kExportMaxSide. The layer fields are reset, while kind and brick grid are
// left as they are.
void FillExportDescriptorForDocument(WorkState* workState, ExportDescriptor* descriptor, BufferProcs*)
{
    const VRect& filter = workState->filterRect;
    descriptor->channels = 4;
    descriptor->layerCount = 1;
    descriptor->width = filter.right - filter.left;
    descriptor->height = filter.bottom - filter.top;
    if (descriptor->kind == kExportSizedResult) {
        descriptor->width = Clamp(gSettings->psdWidth, kMinSide, kExportMaxSide);
        descriptor->height = Clamp(gSettings->psdHeight, kMinSide, kExportMaxSide);
    }
    descriptor->firstLayer = 1;
    descriptor->bytesPerChannel = ExportBytesPerChannel();
    descriptor->flat = 0;
    descriptor->currentLayer = -1;
    descriptor->keywordOutputCode = -1;
}

// Starts from the defaults, then sizes the export by the kind in the settings; an unknown kind
// keeps the defaults of no layers and zero size.
void FillExportDescriptor(WorkState* workState, ExportDescriptor* descriptor, BufferProcs* bufferProcs)
{
    ExportDescriptorInit(descriptor);
    descriptor->kind = gSettings->exportKind;
    descriptor->bytesPerChannel = ExportBytesPerChannel();
    const int32_t faceSize = Clamp(gSettings->faceSize, kMinSide, kExportMaxSide);
    switch (descriptor->kind) {
    case kExportSpherePlan: {
        descriptor->layerCount = Clamp(gSettings->brickLayers, kMinBrickLayers, kMaxBrickLayers);
        // One layer per brick layer, 3..150. For example, 20 brick layers give 24 cells a side and
        // a 9 x 24 + 1 = 217-pixel square; 20 plate layers give 8 cells and 73 pixels.
        const int32_t side = SpherePlanSide(descriptor->layerCount, gSettings->brickPlates != 0);
        descriptor->width = side;
        descriptor->height = side;
        break;
    }
    case kExportCubeMap:
        descriptor->layerCount = kCubeFaceCount;
        descriptor->width = Clamp(gSettings->cubeSide, kMinSide, kExportMaxSide);
        descriptor->height = descriptor->width;
        descriptor->flat = 1;
        break;
    case kExportPolyFaces: {
        SolidRecord* solid = BuildExportSolid(workState, bufferProcs);
        // A null solid gives no groups, so the measure is skipped and the aspect stays 1.
        const int32_t groups = solid ? CountFaceGroups(solid) : 0;
        descriptor->layerCount = groups;
        // Each group is laid out alone, as its layer will draw it; the document takes the shape
        // of the largest laid-out group, so that every group fits.
        float aspect = 1.0f;
        if (groups > 0) {
            const FaceLayoutRequest request{gSettings->tabs * kTabFactor, uint8_t(gSettings->runMode != 1 ? 1 : 0),
                                            bufferProcs};
            aspect = MeasureNetAspect(gSettings->outputProjection, groups, request, solid,
                                      &workState->workBuffer->faceLayout);
        }
        // A zero, negative or NaN aspect would give a degenerate size, so 1 is used instead.
        if (!(aspect > 0.0f))
            aspect = 1.0f;
        PolyFacesDocumentSize(faceSize, aspect, &descriptor->width, &descriptor->height);
        descriptor->width = Clamp(descriptor->width, kMinSide, kExportMaxSide);
        descriptor->height = Clamp(descriptor->height, kMinSide, kExportMaxSide);
        break;
    }
    case kExportCurrentView:
    case kExportSizedResult:
        FillExportDescriptorForDocument(workState, descriptor, bufferProcs);
        break;
    case kExportTextureMap:
        FillExportDescriptorForDocument(workState, descriptor, bufferProcs);
        descriptor->width = faceSize;
        descriptor->height = faceSize;
        break;
    case kExportFacesMap:
        FillExportDescriptorForDocument(workState, descriptor, bufferProcs);
        // Twice as wide as high; a document cannot pass 30,000 a side, so the largest map is
        // 30,000 x 15,000.
        descriptor->height = faceSize <= kExportMaxSide / 2 ? faceSize : kExportMaxSide / 2;
        descriptor->width = 2 * descriptor->height;
        break;
    default:
        break;
    }
}

// For the sphere plan, the last layer is "n top" and layer 1 is "1 bottom" (top wins when there is
// only one layer); other layers are just the number. Cube faces take their suffix, with "Layer 1"
// outside 1..6.
const char* ExportLayerName(int32_t n, const ExportDescriptor* descriptor)
{
    switch (descriptor->kind) {
    case kExportSpherePlan:
        if (n == descriptor->layerCount)
            std::snprintf(gLayerName, sizeof gLayerName, "%01d top", int(n));
        else if (n == 1)
            std::snprintf(gLayerName, sizeof gLayerName, "%01d bottom", int(n));
        else
            std::snprintf(gLayerName, sizeof gLayerName, "%d", int(n));
        break;
    case kExportCubeMap:
        std::snprintf(gLayerName, sizeof gLayerName, "%s",
                      n >= 1 && n <= kCubeFaceCount ? kCubeFaceSuffixes[n - 1] : kPlainLayerName);
        break;
    case kExportPolyFaces:
    case kExportTextureMap:
        std::snprintf(gLayerName, sizeof gLayerName, "face %d", int(n));
        break;
    default:
        std::snprintf(gLayerName, sizeof gLayerName, "%s", kPlainLayerName);
        break;
    }
    return gLayerName;
}

// Returns null when there is no work buffer or the output projection uses no solid; otherwise it
// returns the work buffer's solid after BuildNetCached has run on it.
SolidRecord* BuildExportSolid(WorkState* workState, BufferProcs* bufferProcs)
{
    if (!workState || !workState->workBuffer || !OutputUsesSolid(gSettings->outputProjection))
        return nullptr;
    SolidRecord* solid = WorkBufferSolid(workState->workBuffer);
    // A render frees the arrays it built once it is done; a kept key would then describe a
    // solid that is gone.
    if (!solid->vertices)
        InvalidateNetBuildKey(solid);
    BuildNetCached(gSettings->outputProjection, solid, 1.0f, 0.0f, 0, 0.0f, kLayoutComplete, 0, bufferProcs,
                   gSettings->runMode != 1 ? 1 : 0);
    return solid;
}

// Nine pixels per cell plus one; for example, 8 cells give 73.
int32_t SpherePlanSide(int32_t layers, uint8_t plates) { return 9 * BrickLayerWidth(layers, plates) + 1; }

void PolyFacesDocumentSize(int32_t faceSize, float aspect, int32_t* width, int32_t* height)
{
    // The aspect is height over width, and the longer side gets faceSize. For example, faceSize
    // 1000 with aspect 2 gives 500 x 1000, and aspect 0.5 gives 1000 x 500.
    if (aspect > 1.0f) {
        *width = int32_t(float(faceSize) / aspect);
        *height = faceSize;
    } else {
        *width = faceSize;
        *height = int32_t(float(faceSize) * aspect);
    }
}
