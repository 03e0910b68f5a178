// The net-point mapper: the weights applied to the triangle's corners on the solid, or a
// four-cornered cell mapped as a whole.
#include "projection/NetPointMapper.h"

#include "solids/FaceWarps.h"
#include "projection/SphereCoords.h"
#include "solids/FaceInterpolation.h"
#include "solids/NetTriangles.h"
#include "solids/SolidRecord.h"

namespace {

constexpr float kEquirectShift = 0.75f;
constexpr int32_t kAnamorphicAboutPivot = 3;

}  // namespace

void MapNetPointToDirection(const SolidRecord* solid, const NetTrianglePoint& point, TiledImage* warpGrid,
                            Vec3f* direction, uint8_t* missed, FaceLookupState* state)
{
    const int32_t t = point.triangle;
    state->lastDirection = Vec3{1.0, 0.0, 0.0};
    if (solid->flatShape == 1) {
        // The flat shapes map through the face warp of their kind.
        MapFlatShapePoint(solid, point, warpGrid, direction, missed, state);
    } else {
        // A plain triangle's direction cannot miss: when it goes unused it is not worked out.
        if (state->directionUnused && !solid->netTriangles[t].quadCell)
            return;
        if (solid->netTriangles[t].quadCell)
            NetCellPointToDirection(t, point.x, point.y, direction, solid);
        else
            InterpolateNetDirectionF(t, point.w0, point.w1, point.w2, direction, solid);
        state->lastDirection = Vec3FromVec3f(*direction);
    }
    if (solid->lookupMode != 1) {
        // The corners carry equirectangular coordinates rather than points on the solid.
        EquirectToDirectionF(direction->x + kEquirectShift, direction->y, direction);
        return;
    }
    if (state->mode == kAnamorphicAboutPivot) {
        *direction = Vec3fFromVec3(Vec3{double(direction->x) - solid->pivot[0],
                                        double(direction->y) - solid->pivot[1],
                                        double(direction->z) - solid->pivot[2]});
    }
    Vec3fNormalizeSafeInline(direction);
}
