// The parameter record of the petal outputs (flowers and stars cut into equal sectors), kept in
// every projection context, and the table that fills it for an output code.
#pragma once

#include <cstdint>

#include "projection/Complex.h"

struct PetalParams {
    int32_t baseKind;  // -1: the output code has no petal construction
    int32_t petalCount;
    double moebiusShift;
    double petalScale;
    double turnZ;
    double turnY;
    Complex rotation;
    Complex windowMin;  // thousandths of the default square's side
    Complex windowMax;
    double petalTurn;
    double luneFactor;
    int32_t baseSolidKind;  // -1: no mesh base
    int32_t baseNetLayout;
};
static_assert(sizeof(PetalParams) == 112);

// The base maps that shape one petal. From kPetalBaseFirstMesh up a petal is drawn through the
// net of the solid baseSolidKind.
enum PetalBaseKind : int32_t {
    kPetalBaseNone = -1,
    kPetalBaseDisc = 0,       // a disc drawn as a hemisphere
    kPetalBaseLune = 1,       // a wedge through the four-thirds power map
    kPetalBaseEllipse = 2,    // the whole-sphere ellipse
    kPetalBaseGuyou = 3,      // Guyou's rectangle
    kPetalBaseThorn = 5,      // the thorn's cube faces about a corner
    kPetalBaseFirstMesh = 6,
    kPetalBaseRind2 = 6,      // rind solids of 2, 3 and 4 strands
    kPetalBaseRind3 = 7,
    kPetalBaseRind4 = 8,
    kPetalBaseMonozag = 9,
    kPetalBaseShurikenStar = 10,
    kPetalBaseTrident = 11,
    kPetalBaseAstercurve = 12,
    kPetalBaseTrizag = 13,
    kPetalBaseShark = 14,
    kPetalBaseSunburst = 15,
    kPetalBaseShard = 16,
    kPetalBasePhenylCross = 18,
    kPetalBaseQuatretat = 19,
};

// Every field but petalCount takes its default: no petal construction, unit scale, the window
// of the default square.
void PetalParamsSetDefaults(PetalParams* params);
// Fills the record for an output code: the defaults, then the code's row. petalCount is written
// only for codes with a petal construction.
void GetPetalParams(int32_t outputCode, PetalParams* params);
// The code has a petal construction.
bool HasPetalParams(int32_t outputCode);
// The code's petals are drawn through a solid's net (the solid-kind table takes its solid).
bool HasPetalBaseProjection(int32_t outputCode);
