// The case bodies of the inputs drawn as world maps: equirectangular and its cut-down and
// stretched variants, cylindrical, Mercator, Mollweide, Robinson, Hammer, Winkel Tripel,
// Lagrange, Nicolosi, the Ortelius oval, the gores and the spinners.
#pragma once

#include <cstdint>

#include "projection/InputMapper.h"

// Inline: the input of most jobs, run for every mapped point.
inline void MapEquirectangularInput(const InputSample& s, InputPoint* p)
{
    p->u = 1.0f - s.eu;
    p->v = s.ev;
}
void MapHalfEquiInput(const InputSample& s, InputPoint* p);
void MapQuarterEquiInput(const InputSample& s, InputPoint* p);
void MapCylindricalInput(const InputSample& s, float aspect, InputPoint* p);
void MapMercatorInput(const InputSample& s, float aspect, InputPoint* p);
void MapEqualAreaCylinderInput(const InputSample& s, InputPoint* p);
void MapMollweideInput(const InputSample& s, float* mollweideTable, InputPoint* p);
void MapRobinsonInput(const InputSample& s, InputPoint* p);
void MapHammerInput(const InputSample& s, InputPoint* p);
void MapWinkelTripelInput(const InputSample& s, float aspect, InputPoint* p);
void MapLagrangeInput(const InputSample& s, InputPoint* p);
void MapNicolosiInput(const InputSample& s, InputPoint* p);
void MapOrteliusInput(const InputSample& s, InputPoint* p);
// Gores side by side, each in the polyconic projection about its own central meridian; the
// radial gores stand round the north pole.
void MapGoresInput(float goreCount, bool radial, const InputSample& s, InputPoint* p);
// A cylindrical panorama of the whole turn; the guessed width stretches it by the aspect.
void MapSpinnerInput(bool guessWidth, float aspect, const InputSample& s, InputPoint* p);
