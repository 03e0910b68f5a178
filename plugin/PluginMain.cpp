// The module's one exported entry point.
#include "plugin/PluginEntry.h"
#include "protocol/FilterProtocol.h"

TV_EXPORT void PluginMain(int16_t selector, void* record, intptr_t* data, int16_t* result)
{
    PluginDispatch(selector, record, data, result);
}
