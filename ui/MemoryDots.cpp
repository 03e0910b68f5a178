// The memory dots' slots and looks.
#include "ui/MemoryDots.h"

#include <cstdio>

#include "host/SettingsRecord.h"
#include "host/StringUtils.h"
#include "host/TempStores.h"
#include "host/WorkState.h"
#include "base/TiledImage.h"
#include "ui/ControlValues.h"
#include "ui/DialogPlatform.h"
#include "ui/Swatch.h"

// Every slot starts empty, and both slot indices start at -1, meaning none.
MemoryDotSlots gMemoryDots = {{}, -1, -1};

int32_t MemoryDotBitmaps(int32_t state, bool saved, bool highlighted)
{
    // The bitmap depends on the state, the saved mark and the highlight. Empty and any unknown
    // state ignore the saved mark.
    switch (state) {
    case kDotFilled:
        return saved ? (highlighted ? 216 : 215) : (highlighted ? 214 : 213);
    case kDotSelected:
        return saved ? (highlighted ? 212 : 208) : (highlighted ? 211 : 202);
    default:
        return highlighted ? 210 : 203;
    }
}

bool MemoryDotSaved(int32_t slot)
{
    return slot >= 0 && slot < kMemoryDotSlots && gMemoryDotMap[slot] != 0;
}

void SetMemoryDotSaved(int32_t slot, bool saved)
{
    if (slot >= 0 && slot < kMemoryDotSlots)
        gMemoryDotMap[slot] = saved ? 1 : 0;
}

namespace {

constexpr int32_t kDotPreviewSide = 88;

TiledImage* DotPreviewImage(WorkState* workState)
{
    return workState && workState->workBuffer ? workState->workBuffer->dotPreviewImage : nullptr;
}

void ReleaseDotPreview(WorkState* workState)
{
    if (TiledImage* image = DotPreviewImage(workState))
        TiledImageRelease(image);
}

bool ValidSlot(int32_t slot)
{
    return slot >= 0 && slot < kMemoryDotSlots;
}

}  // namespace

void RedrawMemoryDot(void* dialog, int32_t slot)
{
    DlgRedrawControl(dialog, MemoryDotControlId(slot));
}

void ClearMemoryDots(WorkState* workState, void* dialog)
{
    // Only the states are reset; the saved marks in gMemoryDotMap stay. The preview is released
    // only when there is a dialog.
    for (uint16_t& state : gMemoryDots.state)
        state = kDotEmpty;
    gMemoryDots.previewedSlot = -1;
    gMemoryDots.currentSlot = -1;
    if (dialog) {
        ReleaseDotPreview(workState);
        DlgRedrawControl(dialog, kIdDotPreview);
    }
}

void RefreshMemoryDots(void* dialog, WorkState*)
{
    for (int32_t slot = 0; slot < kMemoryDotSlots; ++slot) {
        // Saved slots become filled. Any other slot keeps its state, and every dot is redrawn.
        if (MemoryDotSaved(slot))
            gMemoryDots.state[slot] = kDotFilled;
        RedrawMemoryDot(dialog, slot);
    }
}

void UnselectMemoryDots(WorkState*, void* dialog)
{
    for (int32_t slot = 0; slot < kMemoryDotSlots; ++slot) {
        // At most the dots that were selected change to filled and are redrawn.
        if (gMemoryDots.state[slot] != kDotSelected)
            continue;
        gMemoryDots.state[slot] = kDotFilled;
        RedrawMemoryDot(dialog, slot);
    }
}

int32_t FindFreeMemoryDot(WorkState* workState)
{
    if (!workState)
        return -1;
    // Returns the first slot without a saved mark, even one whose dot shows filled. Returns -1
    // with no work state or when every slot is saved.
    for (int32_t slot = 0; slot < kMemoryDotSlots; ++slot)
        if (!MemoryDotSaved(slot))
            return slot;
    return -1;
}

void StoreMemoryDot(WorkState* workState, void* dialog, int32_t slot)
{
    if (!ValidSlot(slot))
        return;
    // The thumbnail is made before the slot's file is written.
    SwatchMakeSourceThumbnail(workState);
    SaveMemoryDot(workState, slot);
    UnselectMemoryDots(workState, dialog);
    gMemoryDots.state[slot] = kDotSelected;
    RedrawMemoryDot(dialog, slot);
    gMemoryDots.previewedSlot = -1;
    ShowMemoryDotPreview(workState, slot, dialog);
    // Once current and previewed point at this slot, HoverMemoryDot over it does not read the file
    // again.
    gMemoryDots.currentSlot = slot;
    gMemoryDots.previewedSlot = slot;
}

void StoreFirstFreeMemoryDot(void* dialog, WorkState* workState)
{
    const int32_t slot = FindFreeMemoryDot(workState);
    if (slot < 0)
        return;
    StoreMemoryDot(workState, dialog, slot);
    SelectMemoryDot(workState, dialog, slot);
}

void RecallMemoryDot(WorkState* workState, void* dialog, int32_t slot, bool* request)
{
    if (!ValidSlot(slot))
        return;
    // The name is 1-based: slot 0 gives "dot 1".
    std::snprintf(gSettings->settingsName, sizeof gSettings->settingsName, "dot %d", int(slot + 1));
    LoadMemoryDot(workState, slot);
    UnselectMemoryDots(workState, dialog);
    gMemoryDots.state[slot] = kDotSelected;
    RedrawMemoryDot(dialog, slot);
    TransferSettingsToControls(workState, dialog);
    // The request flag is optional and may be null.
    if (request)
        *request = true;
}

void ShowMemoryDotPreview(WorkState* workState, int32_t slot, void* dialog)
{
    if (!ValidSlot(slot))
        return;
    // The swatch is filled with the ramp first. ReadPresetThumbnail then replaces it with the
    // file's picture, or the function returns without changing the preview.
    SwatchFillRamp(workState);
    PathRecord path;
    MakeMemoryDotPath(&path, slot);
    if (!ReadPresetThumbnail(workState, path.path))
        return;
    TiledImage* image = DotPreviewImage(workState);
    // The preview image is created at 88 by 88 each time. If it cannot be made, nothing is
    // redrawn.
    if (!image || !TiledImageCreate(image, kDotPreviewSide, kDotPreviewSide, kPixelRgba8, kAddressClamp))
        return;
    SwatchCopyTo(workState, image);
    DlgRedrawControl(dialog, kIdDotPreview);
}

void SelectMemoryDot(WorkState* workState, void* dialog, int32_t slot)
{
    if (!ValidSlot(slot))
        return;
    ShowMemoryDotPreview(workState, slot, dialog);
    gMemoryDots.currentSlot = slot;
    gMemoryDots.previewedSlot = slot;
}

void ClearMemoryDotPreview(WorkState* workState, void* dialog)
{
    ReleaseDotPreview(workState);
    DlgRedrawControl(dialog, kIdDotPreview);
    gMemoryDots.currentSlot = -1;
    gMemoryDots.previewedSlot = -1;
}

void HoverMemoryDot(WorkState* workState, void* dialog, bool filled, int32_t slot)
{
    if (filled) {
        // Hovering over the slot already previewed does not read its file again.
        if (slot != gMemoryDots.previewedSlot && slot >= 0 && slot < kMemoryDotSlots) {
            ShowMemoryDotPreview(workState, slot, dialog);
            gMemoryDots.currentSlot = slot;
            gMemoryDots.previewedSlot = slot;
        }
    } else if (dialog) {
        // Leaving the filled dots releases the preview and clears both indices, but only when
        // there is a dialog.
        ReleaseDotPreview(workState);
        DlgRedrawControl(dialog, kIdDotPreview);
        gMemoryDots.currentSlot = -1;
        gMemoryDots.previewedSlot = -1;
    }
}
