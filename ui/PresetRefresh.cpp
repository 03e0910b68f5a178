// The batch refresh of a folder of presets.
#include "ui/PresetRefresh.h"

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "host/DialogServices.h"
#include "host/PresetFiles.h"
#include "host/PreviewBuffer.h"
#include "host/SettingsRecord.h"
#include "host/StringUtils.h"
#include "host/TempStores.h"
#include "host/WorkState.h"
#include "render/RenderEntry.h"
#include "ui/ControlTable.h"
#include "ui/ControlValues.h"
#include "ui/DialogPlatform.h"
#include "ui/Swatch.h"

namespace {

// The folder's entries in the order the file system lists them, taken before any is renamed.
std::vector<std::string> ListFolder(const char* folder)
{
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        names.push_back(it->path().filename().string());
    return names;
}

void RefreshOnePreset(WorkState* workState, void* window, const char* folder, const char* name)
{
    SwatchFillRamp(workState);
    if (PresetRefreshLoad(workState, folder, name) != 0)
        return;
    TransferSettingsToControls(workState, window);
    TransferControlsToSettings(window, workState);
    RebuildPreviewSource(workState);
    for (int32_t id = 0; id < kControlIdCount; ++id)
        DlgRedrawControl(window, id);
    if (gSettings->previewEnabled)
        DlgDrawPreviewPane(window, true);
    SwatchMakeSourceThumbnail(workState);
    // A file that cannot be written or renamed is passed over.
    PresetRefreshRewrite(workState, folder, name);
}

}  // namespace

void RefreshPresetFolder(WorkState* workState, void* window)
{
    if (gPresetRefreshBusy)
        return;
    gPresetRefreshBusy = 1;
    if (!ChooseSourceFolderDialog(workState, gSettings->sourceFolder, kFileKindSettings)) {
        gPresetRefreshBusy = 0;
        return;
    }
    SaveMemoryDot(workState, kScratchMemoryDot);
    const int32_t autoPreview = gSettings->autoPreview;
    gSettings->autoPreview = 1;
    DlgRedrawControl(window, kIdPreview);
    char folder[kPathChars];
    StrCopy(folder, gSettings->sourceFolder, kPathChars);
    for (const std::string& name : ListFolder(folder)) {
        SetWaitCursor();
        if (PresetRefreshWantsFile(folder, name.c_str()))
            RefreshOnePreset(workState, window, folder, name.c_str());
    }
    gSettings->autoPreview = autoPreview;
    LoadMemoryDot(workState, kScratchMemoryDot);
    // The controls showed the last preset: they show the dialog's own settings again, lest the
    // next command take the preset's values back into them.
    TransferSettingsToControls(workState, window);
    DlgRedrawControl(window, kIdSettingsName);
    gPresetRefreshBusy = 0;
    SetArrowCursor();
}
