// The defaults of the petal parameters: no petal construction.
#include "projection/PetalParams.h"

void PetalParamsSetDefaults(PetalParams* params)
{
    params->baseKind = -1;
    params->moebiusShift = 0.0;
    params->petalScale = 1.0;
    params->turnZ = 0.0;
    params->turnY = 0.0;
    params->rotation = Complex{1.0, 0.0};
    params->windowMin = Complex{0.0, 0.0};
    params->windowMax = Complex{1000.0, 1000.0};
    params->petalTurn = 1.0;
    params->luneFactor = 1.0;
    params->baseSolidKind = -1;
    params->baseNetLayout = 0;
}
