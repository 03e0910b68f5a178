// The 32-bit module's names and the limit of its output list.
#include "build32/ModuleLists.h"

#include "host/HostAccess.h"
#include "projection/ProjectionNames.h"

const TempStoreNames kTempStoreNames32 = {"Tarvola 2 cached settings C", "%s memory dot %d%s"};

void UseModuleNamesAndRects()
{
    gTempStoreNames = &kTempStoreNames32;
    HostUseOnly16BitRects(true);
    UseOutputListCount(kModuleOutputCount);
}
