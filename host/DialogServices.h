// What the host frame calls of the dialogs: the about box, the main dialog, the refusal
// messages, and the dialog state it clears at the start of a run.
#pragma once

#include <cstdint>

struct WorkState;

extern void* gMainDialogWindow;
extern uint8_t gPresetRefreshBusy;
extern uint8_t gGalleryBusy;
extern uint8_t gFileDialogOpen;
extern uint8_t gAboutBoxOpen;
extern uint8_t gExportDialogOpen;

// Clears the busy and open flags of every dialog.
void ClearDialogFlags();

int16_t ShowAboutBox();
// True when the dialog ended with OK.
bool RunMainDialog(WorkState* workState);
void ShowMissingHostFeaturesBox();
void ShowUnsupportedModeBox();
// The wait cursor during long work, and the arrow back after it.
void SetWaitCursor();
void SetArrowCursor();
// Destroys the image lists of the dialog's controls.
void DestroyControlImageLists();

// The texts of the two refusals.
extern const char kMissingHostFeaturesText[];
extern const char kUnsupportedModeText[];
