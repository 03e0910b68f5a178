// The case bodies of the inputs drawn as faces of a solid: one cube face, the tiling cube face,
// zenith and nadir, the horizontal and vertical crosses, and the soccer ball's net.
#pragma once

#include <cstdint>

#include "projection/InputMapper.h"

// The cube face of a direction (0 -z, 1 -x, 2 -y, 3 +z, 4 +x, 5 +y) and the coordinates on
// it, each in [-1, 1] for a unit direction.
int16_t CubeFaceSplit(Vec3f d, float* a, float* b);

void MapOneCubeFaceInput(const InputSample& s, InputPoint* p);
void MapTilingCubeFaceInput(const InputSample& s, InputPoint* p);
// The two polar faces side by side; also the weight that fades the sample out towards the
// edges of the faces.
void MapZenithAndNadirInput(const InputSample& s, InputPoint* p);
// Six faces, each sampled from its own image; the vertical cross turns its back face.
void MapCubeCrossInput(bool vertical, const InputSample& s, InputPoint* p);
void MapSoccerInput(const InputSample& s, const SolidRecord* solid, FaceLookupState* search,
                    InputPoint* p);
