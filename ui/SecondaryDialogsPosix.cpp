// Without a windowing system no secondary dialog opens; an export asked for this way is not
// confirmed.
#include "ui/SecondaryDialogs.h"

void ShowSettingsInfoBox()
{
}

bool RunPsdWithSizeDialog(WorkState*)
{
    return false;
}

bool RunCubeMapDialog(WorkState*)
{
    return false;
}

bool RunExportFacesDialog(WorkState*)
{
    return false;
}

bool RunBrickSphereDialog(WorkState*)
{
    return false;
}
