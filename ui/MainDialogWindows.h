// Window operations of the dialogs that other dialog files call: the placement of one item of
// the main dialog at its layout rectangle, and the placement rule every dialog opens with.
#pragma once

#include <cstdint>

void PlaceDialogControl(void* window, int32_t id);
void CenterDialogOnParent(void* window);
