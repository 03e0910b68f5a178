// One export job described: what is exported, how many layers (or files), at which size and
// depth, and whether each layer goes into a file of its own. Filled from the settings and the
// host's image mode; read by the PSD writer, the export dispatcher and the keyword lists.
#pragma once

#include <cstdint>

struct BrickGrid;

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
    BrickGrid* brickGrid;       // the brick sphere of a plan export, built by its first layer
};

// An empty descriptor: no layers, not flat, no current layer, no keyword output.
void ExportDescriptorInit(ExportDescriptor* descriptor);
