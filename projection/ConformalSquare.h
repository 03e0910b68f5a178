// The conformal map of a square onto the disc (from lookup grid 1, completed by symmetry) and
// the maps built on it: Peirce's quincunx and its n-fold relatives, the chevron, Adams's and
// Guyou's squares, the wide rectangle and the ellipse; with the equal-area square (grid 12) and
// the inverse Winkel Tripel (grid 10). Each gives a direction on the sphere or a miss.
#pragma once

#include <cstdint>

#include "projection/Complex.h"
#include "projection/Vec3.h"

struct TiledImage;

// p in the unit square to the unit disc: the square's centre to 0, its corners to the axes.
Complex ConformalSquareToDisc(Complex p, TiledImage* image);

// Peirce quincuncial: the square [-1, 1]^2 shows the whole sphere, one hemisphere in the inner
// diamond; the disc point is raised to the power p and turned by phi before the sphere.
void MapConformalSquare(double x, double y, uint8_t* missed, Vec3f* direction, TiledImage* image,
                        double power, double turn);
// The shape of an n-fold relative of the quincunx: the plane point is offset, scaled by
// 1/scale, turned by alpha and raised to the power p before the quincunx with power 1/p.
struct QuincuncialStar {
    double power;
    int32_t count;
    double alpha;
    double scale;
    Complex offset;
};

void MapQuincuncialStar(double x, double y, uint8_t* missed, Vec3f* direction, TiledImage* image,
                        const QuincuncialStar& star);
void MapChevron(double x, double y, uint8_t* missed, Vec3f* direction, TiledImage* image,
                Complex offset);
// The square -0.5..0.5 each way; variants 2 and 3 turn the disc by -45 degrees. discPoint may
// be null.
void MapAdamsSquare(double x, double y, uint8_t* missed, Vec3* direction, TiledImage* image,
                    int32_t variant, Complex* discPoint);
// The rectangle [-1, 1] x [-0.5, 0.5] as two squares side by side. discPoint may be null.
void MapGuyouRectangle(double x, double y, uint8_t* missed, Vec3f* direction, TiledImage* image,
                       Complex* discPoint);
void MapWideRect(double x, double y, uint8_t* missed, Vec3* direction, TiledImage* image);
void MapEllipseBase(double x, double y, uint8_t* missed, Vec3* direction, TiledImage* image);
void MapEllipse(double x, double y, uint8_t* missed, Vec3* direction, TiledImage* image);
// The equal-area square: [-1, 1]^2 onto the sphere, the centre at (0, 0, 1), the corners at
// (0, 0, -1).
void EqualSquareaMap(double x, double y, uint8_t* missed, Vec3f* direction, TiledImage* image);
// The Winkel Tripel plane point (scaled in place to the unit quarter) to a direction; a miss
// leaves the direction unwritten.
void WinkelTripelInverse(Complex* point, TiledImage* image, Vec3f* direction, uint8_t* missed);
