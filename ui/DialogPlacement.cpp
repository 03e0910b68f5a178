// The placement rule of the plug-in's dialogs.
#include "ui/DialogPlacement.h"

namespace {

// Keeps [position, position + size) on a screen side: moved back when it runs past the end,
// and never before 0 (a dialog larger than the screen shows its top-left part).
int32_t KeepOnScreen(int32_t position, int32_t size, int32_t screen)
{
    if (int64_t(position) + size > screen)
        position = screen - size;
    return position < 0 ? 0 : position;
}

}  // namespace

void CenterDialogPosition(const PlacementInput& in, int32_t* x, int32_t* y)
{
    int32_t k = in.captionButtonWidth;
    if (!in.hasSystemMenu)
        k -= k / 3;
    const int32_t spareX = in.parentWidth - in.dialogWidth > 0 ? in.parentWidth - in.dialogWidth : 0;
    const int32_t spareY = in.parentHeight - in.dialogHeight > 0 ? in.parentHeight - in.dialogHeight : 0;
    *x = KeepOnScreen(spareX / 2 - k + in.parentLeft, in.dialogWidth, in.screenWidth);
    *y = KeepOnScreen(spareY / 3 + in.parentTop, in.dialogHeight, in.screenHeight);
}
