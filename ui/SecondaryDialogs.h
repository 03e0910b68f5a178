// The dialogs the main dialog opens beside itself: the settings info box and the four export
// option dialogs. Each is a modal box without owner, kept to one instance: a second request
// brings the open one to the top and returns false.
#pragma once

struct WorkState;

void ShowSettingsInfoBox();
// Each edits its export's settings and, when it ended with OK, runs the export and returns true.
bool RunPsdWithSizeDialog(WorkState* workState);
bool RunCubeMapDialog(WorkState* workState);
bool RunExportFacesDialog(WorkState* workState);
bool RunBrickSphereDialog(WorkState* workState);
