// Window operations of the dialogs that other dialog files call: the placement of one item of
// the main dialog at its layout rectangle, and the placement rule every dialog opens with.
#pragma once

#include <cstdint>

struct WorkState;

// The main dialog's window procedure, for a module that exports it under its own name.
intptr_t MainDialogProcedure(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
void PlaceDialogControl(void* window, int32_t id);
void CenterDialogOnParent(void* window);
// Centres a window over its parent (or the screen), never at negative coordinates, on top.
void CentreWindowOnParent(void* window);
// Paints the swatch scaled into a rectangle of a window.
void PaintSwatchToWindow(WorkState* workState, void* window, int32_t left, int32_t top, int32_t width,
                         int32_t height);
// The thumbnail of a settings file in the preview item of the open dialog's template (the grey
// ramp for a file without one); false without the item or the file's picture.
bool ShowPresetThumbnail(WorkState* workState, const char* path, void* window);
// The main dialog's tooltips: installed at the start, fed every mouse message, asked for texts.
void InstallTooltips(void* window);
void RelayTooltipEvent(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
bool AnswerTooltipText(intptr_t lParam);
// Message dialogs by resource name, the about box and its web page, and the closing of the
// boxes and export dialogs the main dialog leaves open.
void RunMessageDialog(const char* resourceName);
void OpenMakerHomePage();
void CloseMessageBoxes();
void CloseExportDialogs();
// Deletes the pictures that a dialog's static controls loaded from its template.
void ReleaseStaticPictures(void* window);
