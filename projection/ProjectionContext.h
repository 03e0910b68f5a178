// Everything the mappers need for one piece of a render, filled from the settings on the
// calling thread before the piece's worker starts; the worker only reads its shared parts.
#pragma once

#include <cstdint>

#include "projection/PetalParams.h"
#include "projection/Vec3.h"
#include "projection/ViewRotation.h"

struct BrickGrid;
struct FaceLookupState;
struct KernelTable;
struct PieceRecord;
struct PixelCell;
struct SolidRecord;
struct TiledImage;

constexpr int32_t kIndicatrixCapacity = 200;
constexpr int32_t kIndicatrixPointCount = 128;

// Render modes of a context.
constexpr int32_t kRenderOrdinary = 0;
constexpr int32_t kRenderBrickSphere = 1;
constexpr int32_t kRenderMeshTexture = 2;

struct ProjectionContext {
    // Working words of the renderer; the build only clears them.
    int32_t workingWord1;
    uint8_t workingFlags[2];
    int32_t workingWords[2];

    TiledImage* sourceImage;
    KernelTable* kernelTable;
    uint8_t* rowBuffer;
    PieceRecord* piece;

    // The renderer's piece fields; a copied context keeps its own.
    PixelCell* cellGrid;
    int64_t cellGridToken;
    int32_t pieceId;
    int32_t pieceIdPlus1000;
    int32_t pieceWord;

    int32_t zoomDivisor;
    int32_t scrollX;
    int32_t scrollY;

    float outputWidth;
    float outputHeight;
    float aspect;  // output height / width
    float filterWidth;
    float filterHeight;
    float filterAspect;
    float inverseWidth;
    float inverseHeight;
    float fovFactor;        // 2 tan(min(fov/180, 0.999) pi/2)
    float halfAngleFactor;  // 2 tan(min(fov/360, 0.999) pi/2)

    int32_t outputCode;
    int32_t inputCode;
    float goreCount;
    int32_t gridColumns;
    int32_t gridRows;
    float goreScale;
    float lensShift;
    float goreShift;

    float tabColour[4];
    float midColour[4];  // the colour of cells below -10000 when gaps are opaque
    float backdropColour[4];

    PetalParams petal;
    Viewport viewport;

    int32_t renderMode;
    int32_t flip;
    int32_t anamorphosisMode;
    uint8_t faces;

    float fov;  // degrees
    float latitude;
    float longitude;
    float spin;
    float tabSize;

    SolidRecord* solid;
    SolidRecord* inputSolid;
    BrickGrid* brickGrid;

    uint8_t meshOutput;
    uint8_t gaps;
    uint8_t transparentGaps;
    uint8_t graticule;
    uint8_t edges;
    uint8_t indicatrix;
    uint8_t solidHasMarkers;

    ViewRotation rotation;

    float* outputTableCache;  // the Robinson inverse table (or the gore profile)
    float* inputTableCache;   // the Mollweide angle table
    TiledImage* lookupGridImage;

    Vec3f indicatrixPoints[kIndicatrixCapacity];
    int32_t indicatrixCount;
    int32_t facesMapOutput;
    // While the gaps keep their transparency: the alpha from which a pixel is laid over the
    // backdrop all the same (an export of a document that OK lays over it); 0 for none.
    float backdropFromAlpha;

    uint8_t rotationIsIdentity;  // ViewRotationIsIdentity of the rotation, set with it
    uint8_t spare[11];           // keeps the record at its fixed 3,192 bytes
};
#if INTPTR_MAX == INT64_MAX
static_assert(sizeof(ProjectionContext) == 3192);
#endif
