// The thin layer between the dialog's logic and its windows: item texts, check marks, list
// selections, enabling, the dialog's own painting and timers. One function, one contract; the
// Windows twin drives real windows, the other keeps the items in memory (a dialog without a
// windowing system, as the tests drive it). A null window does nothing and reads as empty.
#pragma once

#include <cstdint>

#include "protocol/FilterProtocol.h"
#include "ui/ControlTable.h"

bool DlgItemExists(void* window, int32_t id);
void DlgSetItemText(void* window, int32_t id, const char* text);
// Copies the item's text (cut to size - 1 characters); false and "" when there is no item.
bool DlgGetItemText(void* window, int32_t id, char* buffer, int32_t size);
void DlgSetCheck(void* window, int32_t id, bool checked);
bool DlgGetCheck(void* window, int32_t id);
// A list: emptied, an item appended, an item selected (-1 selects none), the selection (-1 none).
void DlgListReset(void* window, int32_t id);
void DlgListAdd(void* window, int32_t id, const char* text);
void DlgListSelect(void* window, int32_t id, int32_t index);
int32_t DlgListSelection(void* window, int32_t id);
void DlgEnableItem(void* window, int32_t id, bool enabled);
// Paints one control the dialog draws itself, now.
void DlgRedrawControl(void* window, int32_t id);
// A timer of the dialog window, started again when it runs; stopping a stopped one is harmless.
void DlgStartTimer(void* window, int32_t timer, int32_t milliseconds);
void DlgStopTimer(void* window, int32_t timer);
// Draws the preview pane through the host (with the white surround when asked).
void DlgDrawPreviewPane(void* window, bool fillSurround);
// Hands a pixel map to the host's display procedure, its source rectangle centred in the
// preview pane; on the first call of a render the pane is first cleared to white and framed.
void DlgDrawPixelsInPreviewPane(void* window, const PSPixelMap* map, const VRect* source, bool clearFirst);
// Ends the modal dialog with a code.
void DlgEndDialog(void* window, int32_t code);
// An item's rectangle in the dialog's client pixels; false when there is no item.
bool DlgGetItemRect(void* window, int32_t id, ControlRect* rect);
// Closes the secondary windows that are open (option dialogs, about and info boxes).
void DlgCloseSecondaryWindows();
// The mouse stays with the dialog while a button is held; released again.
void DlgCaptureMouse(void* window);
void DlgReleaseMouse(void* window);
// Queues a mouse move to (x, y), and a button click of a control, for the dialog's own loop.
void DlgPostMouseMove(void* window, int32_t x, int32_t y);
void DlgPostCommand(void* window, int32_t id);
// The system's colour chooser over an 8-bit red, green and blue; false when cancelled.
bool DlgChooseColor(uint8_t rgb[3]);
void DlgBeep();
// Runs the message dialog of a resource name, its texts expanded with the message parameters.
void DlgShowMessage(const char* resourceName);
