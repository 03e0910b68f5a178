// The per-pixel heart of the render: an output point to a direction on the sphere by its
// output code, turned by the view and handed to the input mapper, with the cell's status.
#pragma once

#include <cstdint>
#include <cstring>

#include "projection/FaceLookupState.h"
#include "projection/Vec3.h"

struct PixelCell;
struct ProjectionContext;
struct TiledImage;

// A value a body computes from one float of the point alone, kept with that float's bits: the
// points of a row of the plane share their row's. A body that finds its key takes the value
// instead of computing it again, and so gets the same bits.
struct BodyMemo {
    uint32_t key;
    float value[2];
    bool valid;
};

// Slots of the column memos: a piece's columns (and the ring around them) each take their own.
constexpr int32_t kColumnMemoSlots = 512;

// What a piece's bodies keep from point to point: Mercator's latitude of a row, the circle of
// latitude of a row's equirectangular direction, and the sine and cosine of a column's longitude,
// a slot for each column.
struct OutputMemos {
    BodyMemo rowLatitude;
    BodyMemo rowCircle;
    BodyMemo columnTurn[kColumnMemoSlots];
};

// The piece's search states in the piece record's order: the output mesh's, the soccer-ball
// input's, and where the nearest-indicatrix search starts; and the piece's body memos.
struct PieceLookupStates {
    FaceLookupState outputSearch;
    FaceLookupState inputSearch;
    int32_t indicatrixSearchStart;
    OutputMemos memos;
};

// One output point as the case bodies see it.
struct OutputSample {
    float x;  // unit coordinates, 0 to 1 across the output, y downwards
    float y;
    double centredX;  // the centred plane point (x - 0.5 - cx) k, (y - 0.5) k aspect
    double centredY;
    Vec3f d;  // the direction the body produced, not necessarily of unit length
    uint8_t miss;
    int32_t forcedStatus;  // -1: none
    // Set when only the miss and the forced status will be read: a body may then skip the
    // direction.
    bool directionUnused = false;
    // The piece's memos, where the body runs for a piece; none for a point mapped alone.
    OutputMemos* memos = nullptr;
    // The pixel column the point lies in, which picks its column memo's slot (any column would
    // give the same bits: a slot answers only for its key).
    int32_t column = 0;
};

// The value a memo holds for the key's bits, or, when it holds another key, the one compute
// gives, kept for the next point.
template <typename Compute>
inline void BodyMemoGet(BodyMemo* memo, float key, float value[2], Compute compute)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &key, sizeof bits);
    if (memo && memo->valid && memo->key == bits) {
        value[0] = memo->value[0];
        value[1] = memo->value[1];
        return;
    }
    compute(value);
    if (memo)
        *memo = BodyMemo{bits, {value[0], value[1]}, true};
}

// Which body an output code runs before the common tail.
enum OutputFamily : int32_t {
    kFamilyTail = 0,  // no body of its own: the solids, nets and unknown codes
    kFamilyWorldMap,
    kFamilyAzimuthal,
    kFamilyOrnamental,
    kFamilyGore,
    kFamilyConformal,
};

OutputFamily OutputFamilyOf(int32_t outputCode);

// px, py: the pixel's column and row, stepped by the context's zoom divisor and scroll
// position; image the image whose size gives the unit coordinates.
void MapOutputPoint(float px, float py, const TiledImage* image, const ProjectionContext* ctx,
                    PixelCell* cell, PieceLookupStates* lookups);
void MapOutputProjection(float x, float y, const ProjectionContext* ctx, PixelCell* cell,
                         PieceLookupStates* lookups);
// The status and source region MapOutputPoint gives the point, the search states left as it
// leaves them; the rest of the cell is not to be read. Where the input cannot miss and has one
// region, the turn and the input's mapping are skipped: the test of whether a pixel's centre
// lies in its corners' region needs no more.
void MapOutputPointKind(float px, float py, const TiledImage* image, const ProjectionContext* ctx,
                        PixelCell* cell, PieceLookupStates* lookups);
// Whether the cell's colour comes from its status rather than the source.
bool CellDrawable(const PixelCell* cell, const ProjectionContext* ctx);
// Sets and returns the cell's fill flag: CellDrawable.
bool MarkCellDrawable(PixelCell* cell, const ProjectionContext* ctx);
// Status -7 unless the cell is on the back side (-9).
void SetCellSphereStatus(PixelCell* cell);
