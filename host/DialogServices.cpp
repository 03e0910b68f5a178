// Dialog state shared by the host frame and the dialogs, and the refusal texts.
#include "host/DialogServices.h"

void* gMainDialogWindow = nullptr;
uint8_t gPresetRefreshBusy = 0;
uint8_t gGalleryBusy = 0;
uint8_t gFileDialogOpen = 0;
uint8_t gAboutBoxOpen = 0;

const char kMissingHostFeaturesText[] =
    "The filter cannot run because your paint program does not support enough of the Photoshop 3.0 "
    "plug-in standard.";
const char kUnsupportedModeText[] = "The filter cannot handle multichannel images, only greyscale and RGB.";

void ClearDialogFlags()
{
    gPresetRefreshBusy = 0;
    gGalleryBusy = 0;
    gFileDialogOpen = 0;
    gAboutBoxOpen = 0;
}
