// Without a windowing system the module runs as a recorded action does: no dialog, the run
// goes on as if the user had pressed OK, and refusals are reported on the error stream.
#include <cstdio>

#include "host/DialogServices.h"

int16_t ShowAboutBox()
{
    return 0;
}

bool RunMainDialog(WorkState*)
{
    return true;
}

void ShowMissingHostFeaturesBox()
{
    std::fprintf(stderr, "Plug-in error: %s\n", kMissingHostFeaturesText);
}

void ShowUnsupportedModeBox()
{
    std::fprintf(stderr, "Plug-in error: %s\n", kUnsupportedModeText);
}

void DestroyControlImageLists()
{
}

void SetWaitCursor()
{
}

void SetArrowCursor()
{
}
