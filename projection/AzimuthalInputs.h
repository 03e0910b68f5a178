// The case bodies of the inputs drawn as views from the sphere's centre or of a ball: the mirror
// ball, the polar and circular fisheyes, the full-frame fisheye, the orthographic and
// stereographic discs, and the ellipsoid and mylar mirrors.
#pragma once

#include "projection/InputMapper.h"

void MapMirrorBallInput(const InputSample& s, InputPoint* p);
void MapPolarInput(const InputSample& s, InputPoint* p);
void MapOrthographicInput(const InputSample& s, InputPoint* p);
void MapCircular180Input(const InputSample& s, InputPoint* p);
void MapFullFrame180Input(const InputSample& s, float aspect, InputPoint* p);
void MapStereographicInput(const InputSample& s, InputPoint* p);
// A mirror stretched by the factor f across the view: the ellipsoid and the mylar.
void MapEllipsoidInput(const InputSample& s, float f, InputPoint* p);
