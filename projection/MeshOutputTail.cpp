// Until the solids, their face lookup and the brick sphere arrive, every output drawn through
// a solid shows no direction, no face ever reports a hit, and no marks are made.
#include "projection/MeshOutputTail.h"

#include "projection/OutputMapper.h"
#include "projection/PixelCell.h"

bool OutputUsesSolid(int32_t outputCode)
{
    // Every positive code without a body of its own is a solid, net or other shape of the
    // solid-kind table.
    return outputCode > 0 && OutputFamilyOf(outputCode) == kFamilyTail;
}

void MapOutputThroughMesh(const ProjectionContext*, float, float, Vec3f*, uint8_t* miss,
                          FaceLookupState* search)
{
    search->hit = 0;
    *miss = 1;
}

void MapMeshTexturePoint(const ProjectionContext*, float, float, Vec3f*, uint8_t* miss,
                         FaceLookupState* search)
{
    search->hit = 0;
    *miss = 1;
}

void MeshHitStatus(const ProjectionContext*, int32_t, int32_t*, int32_t*)
{
}

bool SolidReportsBackSide(const SolidRecord*)
{
    return false;
}

bool SolidFaceViewAxis(const SolidRecord*, int32_t, Vec3f*)
{
    return false;
}

void MarkNearestMarker(const ProjectionContext*, Vec3, PixelCell*)
{
}

void MapBrickSpherePoint(const ProjectionContext*, PixelCell* cell)
{
    cell->status = kCellNoDirection;
}

void BuildBandFaceList(const SolidRecord*, float, float, int32_t, float, FaceLookupState* state,
                       float, float, int32_t)
{
    // No solid yet: the list holds no triangle.
    state->bandXMin = 100.0f;
    state->bandXMax = -100.0f;
    state->lastHit = -1;
    state->previousHit = -1;
    state->cellIndex = 0;
}

int32_t SolidSelectedFace(const SolidRecord*)
{
    return -1;
}

int32_t SolidLookupOption(const SolidRecord*)
{
    return 0;
}
