// The system's common dialogs (file open, file save, colour chooser) behind one door: the 64-bit
// module finds them in the system's own comdlg32 when first asked, the 32-bit module calls them
// as linked. The records are the system's; a dialog that cannot be had reads as cancelled.
#pragma once

#include <cstdint>

struct tagOFNA;
struct tagCHOOSECOLORA;

bool CommonDialogOpenFile(tagOFNA* record);
bool CommonDialogSaveFile(tagOFNA* record);
bool CommonDialogChooseColor(tagCHOOSECOLORA* record);
// The extended error of the last of them that returned false; 0 after a plain cancel.
uint32_t CommonDialogError();
