// The 32-bit module's logic as a Linux module of its own, entered by the name the Windows module
// exports: the stand-in host plays it as it plays the 32-bit module under Wine, and the Wine
// tests compare the two.
#include "build32/ModuleEntry.h"
#include "protocol/FilterProtocol.h"

TV_EXPORT void ENTRYPOINT(int16_t selector, void* record, intptr_t* data, int16_t* result)
{
    ModuleEntryDispatch(selector, record, data, result);
}
