// The main dialog's life after its windows exist: the start (settings into the controls, the
// first preview, the memory dots), the commands and the re-render timer, the preview refresh and
// the two endings. The window procedure of the platform hands its messages here.
#pragma once

#include <cstdint>

#include "ui/ControlTable.h"

struct WorkState;

constexpr int32_t kDialogEndOk = 3;
constexpr int32_t kDialogEndCancel = 2;
// The re-render timer's firing is handled as this command.
constexpr int32_t kTimerCommand = 777;

// Notification codes of a command, as the dialog's windows send them.
enum CommandCode : int32_t {
    kCodeClicked = 0,
    kCodeListChanged = 1,     // a list's selection changed
    kCodeListCancelled = 10,  // a list closed without a choice (Escape, a click elsewhere)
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

// The commands that render the preview even with auto preview off, when they asked for one.
bool IsImmediateRenderCommand(int32_t id);
bool IsUndoableControl(int32_t id);
// 0 no undo step, 1 a step in memory, 2 a step with its settings file.
int32_t ClassifyUndoCommand(int32_t id, WorkState* workState);
// Controls to settings, then the undo step the command takes.
void SaveUndoAfterCommand(WorkState* workState, int32_t id, void* window);

// The mouse on the controls the dialog draws itself: a press (left or right button, the control
// key), a move and a release, at client points.
void MainDialogPress(void* window, WorkState* workState, int32_t x, int32_t y, bool rightButton, bool controlKey);
void TrackControlDrag(void* window, WorkState* workState, int32_t x, int32_t y);
void FinishControlDrag(void* window, WorkState* workState);
// The value a slider takes with the pointer at client x: the knob's centre under the pointer.
int32_t SliderValueAt(const ControlRect& slider, int32_t minimum, int32_t maximum, int32_t x);
