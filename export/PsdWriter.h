// The writer of layered Photoshop documents (version 1, RGB, 8, 16 or 32 bits per channel): one
// file from an export descriptor, either layered (each layer rendered just before its pixels are
// written) or flat (one rendered picture, the file of one cube face). Integers are big-endian;
// every length is measured before its data, and the file is written whole or not at all.
#pragma once

#include <cstdint>

#include "host/StringUtils.h"
#include "protocol/FilterProtocol.h"

struct ExportDescriptor;
struct TiledImage;
struct WorkState;

enum PsdResult : int16_t {
    kPsdWritten = 1,
    // kFileOpenErr: the file cannot be created.
    kPsdNoImage = -99,  // the export image cannot be allocated
    // kWriteErr: a write, the flush or the close failed; nothing is left behind.
    // The document's sides or its layer data do not fit a version-1 document (30,000 pixels a
    // side, 4 GB of layer data): nothing is written.
    kPsdTooLarge = -98,
};

// Renders layer n (counted from 1) of the descriptor's export into the image; 0, or an error
// that ends the file. The export road passes its dispatcher; the pixels are read back right
// after the call.
using ExportLayerRenderer = OSErr (*)(WorkState* workState, TiledImage* image, int32_t layer, uint8_t* cancel,
                                      ExportDescriptor* descriptor);

// kPsdWritten, one of the failures above, or the error of a layer that could not be rendered
// (the file is then not written either): -128 when the user cancelled during a layer or while
// its rows were written. Each outcome goes into the export's report.
int16_t WritePsdFile(WorkState* workState, const PathRecord* path, uint8_t* cancel, ExportDescriptor* descriptor,
                     ExportLayerRenderer renderLayer);

// The pixel format of an export image of 1, 2 or 4 bytes per channel.
int32_t ExportPixelFormat(int32_t bytesPerChannel);
