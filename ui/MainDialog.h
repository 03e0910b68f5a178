// The main dialog's life after its windows exist: the start (settings into the controls, the
// first preview, the memory dots), the commands and the re-render timer, the preview refresh and
// the two endings. The window procedure of the platform hands its messages here.
#pragma once

#include <cstdint>

struct WorkState;

constexpr int32_t kDialogEndOk = 3;
constexpr int32_t kDialogEndCancel = 2;
// The re-render timer's firing is handled as this command.
constexpr int32_t kTimerCommand = 777;

// Notification codes of a command, as the dialog's windows send them.
enum CommandCode : int32_t {
    kCodeClicked = 0,
    kCodeListChanged = 1,  // a list's selection changed
    kCodeEditChanged = 0x300,
};

// Steps of the start that follow the windows' layout: every control filled from the settings,
// the first preview, the memory dots.
void MainDialogStart(void* window, WorkState* workState);
// One WM_COMMAND: the control id and its notification code.
void MainDialogCommand(void* window, WorkState* workState, int32_t id, int32_t code);
// One timer message of the dialog window.
void MainDialogTimer(void* window, WorkState* workState, int32_t timer);
// OK (3) and Cancel (2) end the dialog; false for any other id or while a preset refresh runs.
bool EndMainDialog(WorkState* workState, int32_t id, void* window);
// Controls to settings, a preview render and the pane drawn.
void RefreshPreview(void* window, WorkState* workState);
// Closes the secondary windows that are open.
void CloseDialogHelpers(WorkState* workState);
