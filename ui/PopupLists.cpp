// The pop-up lists' items and the command id of every item.
#include "ui/PopupLists.h"

#include "projection/ProjectionNames.h"
#include "ui/ControlTable.h"
#include "ui/ControlValues.h"
#include "ui/DialogPlatform.h"

PopupItemTable gPopupItems;

namespace {

struct PopupList {
    int32_t controlId;
    int32_t count;
};

// The lists in filling order, which fixes every item's command id. The output list holds the
// running module's outputs (OutputListCount: 295 in the 32-bit module).
constexpr PopupList kLists[] = {
    {kIdBlendList, 62}, {kIdInputList, 32}, {kIdOutputList, kOutputListCount64}, {kIdGridList, 7}, {kIdQualityList, 3},
};

// Grid and quality texts are indexed by value minus one; values start at 1.
constexpr const char* kGridTexts[] = {"none", "5'", "6'", "10'", "15'", "30'", "45'"};
constexpr const char* kQualityTexts[] = {"good", "better", "best"};

}  // namespace

void ResetPopupItemTable()
{
    // Every entry gets command id 0 and the table counts as empty, so FindPopupItemCommand matches
    // nothing until the lists are filled again.
    for (PopupItemEntry& entry : gPopupItems.entries)
        entry = PopupItemEntry{1, 0, 0};
    gPopupItems.lastIndex = -1;
}

void FillPopupLists(void* window, WorkState*)
{
    // Numbering restarts, so the lists get the same command ids on each fill: blend items 2000 to
    // 2061, input 2062 to 2093, output from 2094.
    gPopupItems.lastIndex = -1;
    for (const PopupList& list : kLists) {
        DlgListReset(window, list.controlId);
        // The output list's length comes from the running module, not from kLists.
        const int32_t count = list.controlId == kIdOutputList ? OutputListCount() : list.count;
        for (int32_t value = 1; value <= count; ++value)
            AddPopupItem(window, list.controlId, value);
    }
}

void AddPopupItem(void* window, int32_t controlId, int32_t value)
{
    // Once 404 items are numbered, further items are neither numbered nor added to their list.
    if (gPopupItems.lastIndex + 1 >= kPopupItemCount)
        return;
    const int32_t index = ++gPopupItems.lastIndex;
    // The command id is 2000 plus the item's index in the table.
    gPopupItems.entries[index] = PopupItemEntry{controlId, value, kPopupCommandBase + index};
    DlgListAdd(window, controlId, GetPopupItemText(controlId, value));
}

const char* GetPopupItemText(int32_t controlId, int32_t value)
{
    switch (controlId) {
    case kIdBlendList:
        return BlendModeName(value);
    case kIdInputList:
        return InputProjectionName(value);
    case kIdOutputList:
        return OutputProjectionName(value);
    case kIdGridList:
        return value >= 1 && value <= 7 ? kGridTexts[value - 1] : "*";
    case kIdQualityList:
        return value >= 1 && value <= 3 ? kQualityTexts[value - 1] : "*";
    default:
        return "*";
    }
}

int32_t FindPopupItemCommand(void* window, WorkState*, int32_t commandId)
{
    // Only the numbered entries are searched, and the first with the command id wins.
    for (int32_t i = 0; i <= gPopupItems.lastIndex; ++i) {
        const PopupItemEntry& entry = gPopupItems.entries[i];
        if (entry.commandId != commandId)
            continue;
        SetControlValue(window, entry.controlId, float(entry.value));
        return entry.controlId;
    }
    return -1;
}
