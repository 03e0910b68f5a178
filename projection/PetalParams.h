// The parameter record of the petal outputs (flowers and stars cut into equal sectors), kept in
// every projection context; the table that fills it comes with the petal maps.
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

// Every field but petalCount takes its default: no petal construction, unit scale, the window
// of the default square.
void PetalParamsSetDefaults(PetalParams* params);
