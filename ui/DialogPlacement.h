// Where the plug-in's dialogs open: centred across their parent (or the screen), a third of the
// way down, and kept on the screen.
#pragma once

#include <cstdint>

struct PlacementInput {
    int32_t parentLeft, parentTop, parentWidth, parentHeight;  // the parent's client area on the screen
    int32_t dialogWidth, dialogHeight;
    int32_t captionButtonWidth;
    bool hasSystemMenu;
    int32_t screenWidth, screenHeight;
};

// The dialog's top-left corner; never left of or above the screen's origin.
void CenterDialogPosition(const PlacementInput& in, int32_t* x, int32_t* y);
