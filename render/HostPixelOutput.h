// The last step of every render: the request of a piece's rectangles from the host, the
// compositing of each rendered pixel with what lies under it and the store into the target of
// the run mode, all on the calling thread; and the part of the compositing that a piece's worker
// may do before (CompositeFrontRow). Also the RGBA compositing primitives the shading uses.
#pragma once

#include <cstdint>

#include "protocol/FilterProtocol.h"
#include "render/HostPixelInput.h"

struct TiledImage;

// Where the run mode's stores go: the host's out buffer (run mode 0), the module's planar
// preview buffer (1) or the export image (2).
struct OutputStoreView {
    int32_t runMode;
    HostBufferView out;
    int32_t depth;  // 1 8-bit, 2 16-bit, 3 float, 0 none, tested in that order
    int32_t planes;
    int32_t alphaIndex;
    int64_t rowBytes;
    uint8_t* planarBuffer;
    int32_t planarWidth;
    int32_t planarHeight;
    int32_t planarPlanes;
    int32_t planarPlaneSize;
    int32_t planarBytes;
    TiledImage* exportImage;
};

// What the compositing of a pixel reads before the host's buffers, fixed for a whole render.
struct CompositeFront {
    int32_t runMode;
    bool floatOutput;
    bool grey;
    int32_t glueMode;
};

// Everything the compositing of a piece reads of the host, the settings and the run's buffers,
// taken on the calling thread once the host holds the piece's rectangles.
struct CompositeTarget {
    CompositeFront front;
    HostSourceView source;
    HostMaskView mask;
    OutputStoreView store;
};

// Whether the render's target holds float samples: a 32-bit document in run mode 0, a float
// export image in run mode 2.
bool IsFloatOutput();
void CompositeTargetCapture(CompositeTarget* target);
// Finishes, blends, masks and stores one rendered pixel (R, G, B, A; the caller's copy is kept).
void CompositeTargetPixel(const CompositeTarget& target, int32_t x, int32_t y, const float pixel[4],
                          const VRect& rect);
// The same for the pixels of row y of the piece rectangle: rgba holds their colours, four floats
// a pixel, from the row's first.
void CompositeTargetRow(const CompositeTarget& target, int32_t y, const float* rgba, const VRect& rect);
// The same with the target taken from the host now.
void CompositeOutputPixel(int32_t x, int32_t y, const float pixel[4], const VRect& rect);
void StoreOutputPixel(int32_t x, int32_t y, const float pixel[4], const VRect& rect);
// The composite split in two, for a piece computed before the host holds its rectangle. Where
// the composite does not read the pixel under the output (CompositeFrontIgnoresUnder: float
// output or the normal blend mode), CompositeFrontRow replaces each colour of row y by its
// composite up to the selection mask, on the piece's worker; CompositeBackRow then masks and
// stores those colours on the calling thread once the host holds the rectangle. Together they
// store what CompositeTargetRow stores.
void CompositeFrontCapture(CompositeFront* front);
bool CompositeFrontIgnoresUnder(const CompositeFront& front);
void CompositeFrontRow(const CompositeFront& front, int32_t y, float* rgba, const VRect& rect);
void CompositeBackRow(const CompositeTarget& target, int32_t y, const float* rgba, const VRect& rect);
// The lowest rendered alpha that the compositing stores fully opaque in this export image, less a
// hair, so that every alpha either module's compositing stores opaque lies above it whatever the
// roundings on the way; 1 for a float image, which keeps alpha as rendered. The alpha boost
// carries alpha from about 0.991 to 255 in an 8-bit image, from about 0.993 to 32768 in a 16-bit
// one.
float ExportOpaqueAlpha(const TiledImage* image);
// Hands the light of channels above 1.0 to the others (nothing for float output).
void SpreadOverRange(float pixel[4]);
// The grey of the dialog preview's checkerboard under (x, y): 8 x 8 squares of 1.0 and 0.8.
float CheckerboardValue(int32_t x, int32_t y);

void RgbaOver(const float src[4], float dst[4]);
void RgbaOverOpaque(const float src[4], float dst[4]);
void RgbaLerpAlpha(float out[4], const float c1[4], const float c2[4], float t);
