// One export job described: what is exported, how many layers (or files), at which size and
// depth, and whether each layer goes into a file of its own. Filled from the settings and the
// host's image mode; read by the PSD writer, the export dispatcher and the keyword lists.
#pragma once

#include <cstdint>

#include "host/BrickGrid.h"
#include "protocol/FilterProtocol.h"

struct SolidRecord;
struct WorkState;

// The kinds of export, as the settings record keeps them.
enum ExportKind : int32_t {
    kExportSpherePlan = 0,
    kExportCubeMap = 1,
    kExportPolyFaces = 2,
    kExportCurrentView = 3,
    kExportTextureMap = 4,
    kExportPresetThumbnail = 5,  // not an export: the keyword kind of preset pictures
    kExportSizedResult = 6,
    kExportFacesMap = 7,
};

// The largest side a layered Photoshop document (version 1) holds.
constexpr int32_t kExportMaxSide = 30000;
constexpr int32_t kCubeFaceCount = 6;

struct ExportDescriptor {
    int32_t channels;           // always 4 (RGBA)
    int32_t layerCount;         // layers, or files when flat
    int32_t width;              // of every layer
    int32_t height;
    int32_t firstLayer;         // the first layer handed to the dispatcher: 1
    int32_t kind;               // ExportKind
    int32_t keywordOutputCode;  // output projection named in the keywords; -1 for none
    int32_t bytesPerChannel;    // 1, 2 or 4 (8-bit, 16-bit, 32-bit float)
    uint8_t flat;               // 1: one file per layer (cube maps); 0: one layered file
    int32_t currentLayer;       // the layer a flat export is writing; -1 otherwise
    BrickGrid brickGrid;        // the brick sphere of a plan export: built by its first layer,
                                // freed after its last
};

// An empty descriptor: no layers, not flat, no current layer, no keyword output, no brick cells.
void ExportDescriptorInit(ExportDescriptor* descriptor);
// Every field from the settings (the kind is the settings' export kind) and the host's image.
void FillExportDescriptor(WorkState* workState, ExportDescriptor* descriptor, BufferProcs* bufferProcs);
// What the single-layer documents (current view, texture map, sized result, faces map) share.
void FillExportDescriptorForDocument(WorkState* workState, ExportDescriptor* descriptor, BufferProcs* bufferProcs);
// Bytes per channel of an export of the host's image: 1, 2 or 4.
int32_t ExportBytesPerChannel();
// The name of layer n, also the suffix of a cube map's files; valid until the next call.
const char* ExportLayerName(int32_t n, const ExportDescriptor* descriptor);

// Builds (or keeps) the current output's solid and its complete net in a unit frame, as the
// geometry exports write it; null without a work buffer or when the output draws no solid.
SolidRecord* BuildExportSolid(WorkState* workState, BufferProcs* bufferProcs);

// The side of a brick-sphere plan picture: 9 cells of 9 pixels plus the closing line.
int32_t SpherePlanSide(int32_t layers, uint8_t plates);
// A polyhedron-faces document of face size F for face groups of height / width aspect a: a
// portrait group keeps the height F, a landscape one the width F (single precision).
void PolyFacesDocumentSize(int32_t faceSize, float aspect, int32_t* width, int32_t* height);
