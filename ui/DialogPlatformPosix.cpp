// The platform layer without a windowing system: the window is a HeadlessDialog.
#include <cstring>

#include "ui/ControlTable.h"
#include "ui/DialogPlatform.h"
#include "ui/HeadlessDialog.h"
#include "ui/PreviewPane.h"

namespace {

// Resolves an id to its item only when the window is non-null, the id lies in 0 to 200, and the
// item is marked as existing. Every accessor below goes through it, so an absent item is ignored
// or reads as empty.
HeadlessItem* Item(void* window, int32_t id)
{
    if (!window || id < 0 || id > 200)
        return nullptr;
    HeadlessItem* item = &static_cast<HeadlessDialog*>(window)->items[id];
    return item->exists ? item : nullptr;
}

}  // namespace

// Marks the items the main dialog has: each id from 1 below kControlIdCount whose control kind is
// not kKindNone. The preview and zoom-percent ids are added as well, since they exist without a
// kind. Id 0 is not touched.
void HeadlessDialogAddMainItems(HeadlessDialog* dialog)
{
    for (int32_t id = 1; id < kControlIdCount; ++id)
        dialog->items[id].exists = GetControlKind(id) != kKindNone || id == kIdPreview || id == kIdZoomPercent;
}

bool DlgItemExists(void* window, int32_t id)
{
    return Item(window, id) != nullptr;
}

void DlgSetItemText(void* window, int32_t id, const char* text)
{
    HeadlessItem* item = Item(window, id);
    if (!item || !text)
        return;
    // The text is stored before editNotice runs, so a handler that reads the item back sees the
    // new text.
    item->text = text;
    HeadlessDialog* dialog = static_cast<HeadlessDialog*>(window);
    if (dialog->editNotice)
        dialog->editNotice(window, id);
}

bool DlgGetItemText(void* window, int32_t id, char* buffer, int32_t size)
{
    if (size < 1)
        return false;
    buffer[0] = 0;
    const HeadlessItem* item = Item(window, id);
    if (!item)
        return false;
    // At most size - 1 characters leave room for the terminator. With size 4 and the text "hello",
    // n is 3 and the buffer holds "hel".
    const size_t n = item->text.size() < size_t(size - 1) ? item->text.size() : size_t(size - 1);
    std::memcpy(buffer, item->text.data(), n);
    buffer[n] = 0;
    return true;
}

void DlgSetCheck(void* window, int32_t id, bool checked)
{
    if (HeadlessItem* item = Item(window, id))
        item->checked = checked;
}

bool DlgGetCheck(void* window, int32_t id)
{
    const HeadlessItem* item = Item(window, id);
    return item && item->checked;
}

void DlgListReset(void* window, int32_t id)
{
    if (HeadlessItem* item = Item(window, id)) {
        item->list.clear();
        item->selection = -1;
    }
}

void DlgListAdd(void* window, int32_t id, const char* text)
{
    if (HeadlessItem* item = Item(window, id))
        item->list.push_back(text ? text : "");
}

void DlgListSelect(void* window, int32_t id, int32_t index)
{
    // An index outside the list clears the selection: with two entries, index 5 reads back as -1.
    if (HeadlessItem* item = Item(window, id))
        item->selection = index >= 0 && index < int32_t(item->list.size()) ? index : -1;
}

int32_t DlgListSelection(void* window, int32_t id)
{
    const HeadlessItem* item = Item(window, id);
    return item ? item->selection : -1;
}

void DlgEnableItem(void* window, int32_t id, bool enabled)
{
    if (HeadlessItem* item = Item(window, id))
        item->enabled = enabled;
}

void DlgRedrawControl(void* window, int32_t id)
{
    // Counts a redraw for any id in 0 to 200, whether or not the item exists.
    if (window && id >= 0 && id <= 200)
        ++static_cast<HeadlessDialog*>(window)->items[id].redraws;
}

void DlgStartTimer(void* window, int32_t timer, int32_t milliseconds)
{
    // Starting a running timer only replaces its interval, because the map holds one entry per
    // timer id.
    if (window)
        static_cast<HeadlessDialog*>(window)->timers[timer] = milliseconds;
}

void DlgStopTimer(void* window, int32_t timer)
{
    if (window)
        static_cast<HeadlessDialog*>(window)->timers.erase(timer);
}

void DlgDrawPreviewPane(void* window, bool)
{
    if (window)
        ++static_cast<HeadlessDialog*>(window)->paneDraws;
}

void DlgDrawPixelsInPreviewPane(void* window, const PSPixelMap* map, const VRect* source, bool clearFirst)
{
    ControlRect item{};
    // Nothing is counted or drawn unless both pointers are given and the preview item exists.
    if (!map || !source || !DlgGetItemRect(window, kIdPreview, &item))
        return;
    if (clearFirst)
        ++static_cast<HeadlessDialog*>(window)->paneClears;
    int32_t left = 0;
    int32_t top = 0;
    // The image's offset comes from the preview rectangle and the source's width and height. The
    // host call then takes top before left.
    PreviewImagePlacement(item, source->right - source->left, source->bottom - source->top, &left, &top);
    DisplayPixelsThroughHost(map, source, top, left, nullptr);
}

void DlgEndDialog(void* window, int32_t code)
{
    if (window)
        static_cast<HeadlessDialog*>(window)->endCode = code;
}

// Items sit at their layout rectangles, as the layout places them.
bool DlgGetItemRect(void* window, int32_t id, ControlRect* rect)
{
    if (!Item(window, id))
        return false;
    *rect = GetControlRect(id);
    return true;
}

// Without windows no secondary dialog is ever open.
void DlgCloseSecondaryWindows()
{
}

// The dialog that answers DlgChooseColor and counts beeps. While it is null, the chooser reports a
// cancel and beeps are dropped.
HeadlessDialog* gHeadlessChooser = nullptr;

void DlgCaptureMouse(void* window)
{
    if (window)
        static_cast<HeadlessDialog*>(window)->captured = true;
}

void DlgReleaseMouse(void* window)
{
    if (window)
        static_cast<HeadlessDialog*>(window)->captured = false;
}

void DlgPostMouseMove(void* window, int32_t x, int32_t y)
{
    if (window)
        static_cast<HeadlessDialog*>(window)->postedMoves.emplace_back(x, y);
}

void DlgPostCommand(void* window, int32_t id)
{
    if (window)
        static_cast<HeadlessDialog*>(window)->postedCommands.push_back(id);
}

bool DlgChooseColor(uint8_t rgb[3])
{
    HeadlessDialog* dialog = gHeadlessChooser;
    if (!dialog)
        return false;
    ++dialog->chooserCalls;
    // The call is counted even when the dialog is set to refuse, so a test can see that the
    // chooser was asked.
    if (!dialog->chooserAnswers)
        return false;
    for (int k = 0; k < 3; ++k)
        rgb[k] = dialog->chooserColour[k];
    return true;
}

void DlgBeep()
{
    if (gHeadlessChooser)
        ++gHeadlessChooser->beeps;
}

// Each DlgShowMessage call appends its resource name here in call order; a null name is stored as
// an empty string.
std::vector<std::string> gHeadlessMessages;

void DlgShowMessage(const char* resourceName)
{
    gHeadlessMessages.push_back(resourceName ? resourceName : "");
}
