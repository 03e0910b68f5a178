// The five pop-up lists of the main dialog (blend mode, input and output projection, grid,
// preview quality), their item texts, and the table that gives every item a command id.
#pragma once

#include <cstdint>

struct WorkState;

constexpr int32_t kPopupItemCount = 404;  // 62 + 32 + 300 + 7 + 3
constexpr int32_t kPopupCommandBase = 2000;

struct PopupItemEntry {
    int32_t controlId;
    int32_t value;
    int32_t commandId;
};

struct PopupItemTable {
    PopupItemEntry entries[kPopupItemCount];
    int32_t lastIndex;  // -1 when empty
};

extern PopupItemTable gPopupItems;

void ResetPopupItemTable();
void FillPopupLists(void* window, WorkState* workState);
void AddPopupItem(void* window, int32_t controlId, int32_t value);
// The text of an item of any of the five lists; "*" for another list or a grid or quality value
// out of range.
const char* GetPopupItemText(int32_t controlId, int32_t value);
// The list whose item carries the command id, with the item's value set as the list's (its window
// selects the item, so that the next transfer reads it); -1 for a command id no item carries.
int32_t FindPopupItemCommand(void* window, WorkState* workState, int32_t commandId);
