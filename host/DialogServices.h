// What the host frame calls of the dialogs: the about box, the main dialog, the refusal
// messages, the cursors, and the dialog state it clears at the start of a run. The ui folder's
// windows define them; DialogServicesPosix.cpp stands in where there are none. The services
// the dialogs share among themselves are ui/DialogServices.h.
#pragma once

#include <cstdint>

struct WorkState;

extern void* gMainDialogWindow;
extern uint8_t gPresetRefreshBusy;
extern uint8_t gGalleryBusy;
extern uint8_t gFileDialogOpen;
extern uint8_t gAboutBoxOpen;

// Clears the busy and open flags of every dialog.
void ClearDialogFlags();

int16_t ShowAboutBox();
// True when the dialog ended with OK.
bool RunMainDialog(WorkState* workState);
void ShowMissingHostFeaturesBox();
void ShowUnsupportedModeBox();
// Which cursor the plug-in set last.
enum CursorState : int32_t { kCursorArrow = 0, kCursorDrag = 1, kCursorPan = 2, kCursorWait = 4 };
extern int32_t gCursorState;

// The wait cursor during long work, the arrow back after it (untouched when it is already the
// arrow), the hand that pans the zoomed preview and the one shown over it.
void SetWaitCursor();
void SetArrowCursor();
void SetPanCursor();
void SetDragCursor();

// File kinds of the file dialogs' filters.
enum FileKind : int32_t {
    kFileKindSettings = 1,
    kFileKindPhotoshop = 2,
    kFileKindHtml = 3,
    kFileKindLDraw = 4,
    kFileKindWavefront = 6,
};

// The system's file dialogs for settings files and the other written files (kind 1 presets,
// 2 Photoshop, 3 HTML, 4 LDraw, 6 Wavefront). The file buffer proposes a name and returns the
// chosen path; the folder buffer starts the dialog and returns the chosen folder; all buffers
// hold 260 characters. 1 when a file was chosen, 0 when cancelled or while another is open.
int32_t RunSaveFileDialog(char* fileBuffer, char* titleBuffer, char* folderBuffer, int32_t kind, const char* title);
int32_t RunOpenFileDialog(char* fileBuffer, char* titleBuffer, char* folderBuffer, int32_t kind, const char* title,
                          WorkState* workState);
// Destroys the image lists of the dialog's controls.
void DestroyControlImageLists();

// The texts of the two refusals.
extern const char kMissingHostFeaturesText[];
extern const char kUnsupportedModeText[];

#if !defined(_WIN32)
// Where there is no windowing system: the next file dialog chooses this path (an empty path
// cancels it).
void AnswerNextFileDialog(const char* path);
#endif
