// Without a windowing system the module runs as a recorded action does: no dialog, the run
// goes on as if the user had pressed OK, and refusals are reported on the error stream.
#include <cstdio>

#include "host/DialogServices.h"
#include "host/SettingsRecord.h"
#include "host/StringUtils.h"

int16_t ShowAboutBox()
{
    return 0;
}

bool RunMainDialog(WorkState*)
{
    return true;
}

void ShowMissingHostFeaturesBox()
{
    std::fprintf(stderr, "Plug-in error: %s\n", kMissingHostFeaturesText);
}

void ShowUnsupportedModeBox()
{
    std::fprintf(stderr, "Plug-in error: %s\n", kUnsupportedModeText);
}

void DestroyControlImageLists()
{
}

int32_t gCursorState = kCursorArrow;

void SetWaitCursor()
{
    gCursorState = kCursorWait;
}

void SetArrowCursor()
{
    gCursorState = kCursorArrow;
}

void SetPanCursor()
{
    gCursorState = kCursorPan;
}

void SetDragCursor()
{
    gCursorState = kCursorDrag;
}

// Without a windowing system a file dialog answers with the path named beforehand (once), else
// as cancelled.
static char gHeadlessFileChoice[kPathChars] = "";

void AnswerNextFileDialog(const char* path)
{
    StrCopy(gHeadlessFileChoice, path ? path : "", kPathChars);
}

static int32_t AnswerFileDialog(char* fileBuffer, char* titleBuffer, char* folderBuffer)
{
    if (gFileDialogOpen || gHeadlessFileChoice[0] == 0)
        return 0;
    StrCopy(fileBuffer, gHeadlessFileChoice, kPathChars);
    gHeadlessFileChoice[0] = 0;
    if (titleBuffer)
        PathFileName(titleBuffer, fileBuffer);
    if (folderBuffer)
        PathFolder(folderBuffer, fileBuffer);
    return 1;
}

int32_t RunSaveFileDialog(char* fileBuffer, char* titleBuffer, char* folderBuffer, int32_t, const char*)
{
    return AnswerFileDialog(fileBuffer, titleBuffer, folderBuffer);
}

int32_t RunOpenFileDialog(char* fileBuffer, char* titleBuffer, char* folderBuffer, int32_t, const char*,
                          WorkState*)
{
    return AnswerFileDialog(fileBuffer, titleBuffer, folderBuffer);
}
