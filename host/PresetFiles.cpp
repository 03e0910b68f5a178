// Opening presets and the batch refresh of a folder of presets.
#include "host/PresetFiles.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#include "host/DialogServices.h"
#include "host/FilePrimitives.h"
#include "host/SettingsRecord.h"
#include "host/SettingsStream.h"
#include "host/TempStores.h"

namespace {

// PresetRefreshWantsFile takes a name holding either mark, but PresetRefreshRewrite renames only a
// name holding kRefreshMark, replacing its extension with kRefreshedExtension, so the renamed file
// still holds kRefreshedMark and stays a refresh candidate.
constexpr const char* kRefreshMark = "q9q";
constexpr const char* kRefreshedMark = "q5q";
constexpr const char* kRefreshedExtension = ".q5q";

}  // namespace

// The probe open and the version check both run before SetDefaultSettings, so a file that cannot
// be opened or is no settings stream leaves the settings untouched; a failure inside
// ReadSettingsFile comes after the defaults are already in place.
OSErr LoadPresetFile(WorkState* workState, const PathRecord* path)
{
    FileHandle probe;
    if (!path || FileOpen(path->path, &probe, kFileRead) != kNoErr)
        return kFileOpenErr;
    FileClose(&probe);
    if (SettingsFileVersion(path->path) < 1)
        return kReadErr;
    SetDefaultSettings(workState);
    return ReadSettingsFile(workState, path);
}

bool PresetRefreshWantsFile(const char* folder, const char* fileName)
{
    // A name without either mark is refused before the file system is touched.
    if (StrFind(kRefreshMark, fileName, true) < 0 && StrFind(kRefreshedMark, fileName, true) < 0)
        return false;
    PathRecord path;
    PathRecordJoin(&path, folder, fileName, kPathChars);
    std::error_code error;
    // The error_code overload reports a failure through error instead of throwing, and status
    // follows a symbolic link to its target.
    const std::filesystem::file_status status = std::filesystem::status(path.path, error);
    if (error || !std::filesystem::is_regular_file(status))
        return false;
    // The file is skipped when its owner-write bit is clear, since the refresh writes it back.
    if ((status.permissions() & std::filesystem::perms::owner_write) == std::filesystem::perms::none)
        return false;
    // The file is rewritten: only versions this writer knows are, lest a later one lose words.
    const int32_t version = SettingsFileVersion(path.path);
    return version >= 1 && version <= kSettingsVersion;
}

OSErr PresetRefreshLoad(WorkState* workState, const char* folder, const char* fileName)
{
    PathRecord path;
    PathRecordJoin(&path, folder, fileName, kPathChars);
    const OSErr result = LoadPresetFile(workState, &path);
    // Only the bare file name, not the joined path, becomes the settings name, and only after a
    // successful load.
    if (result == kNoErr)
        StrCopy(gSettings->settingsName, fileName, kPathChars);
    return result;
}

OSErr PresetRefreshRewrite(WorkState* workState, const char* folder, const char* fileName)
{
    PathRecord path;
    PathRecordJoin(&path, folder, fileName, kPathChars);
    // The write comes first; a failed write returns its error with the file left under its old
    // name, and a file without kRefreshMark ends here with the write's result.
    const OSErr result = WriteSettingsFile(workState, &path);
    if (result != kNoErr || StrFind(kRefreshMark, fileName, true) < 0)
        return result;
    char renamed[kPathChars];
    StrCopy(renamed, fileName, kPathChars);
    PathStripExtension(renamed);
    StrAppend(renamed, kRefreshedExtension, kPathChars);
    PathRecord target;
    PathRecordJoin(&target, folder, renamed, kPathChars);
    std::error_code error;
    // An empty joined target or an existing file of the new name gives kWriteErr, leaving the
    // rewritten file under its old name.
    if (target.path[0] == 0 || std::filesystem::exists(target.path, error))
        return kWriteErr;
    std::filesystem::rename(path.path, target.path, error);
    return error ? kWriteErr : kNoErr;
}

bool HasSettingsExtension(const char* path)
{
    if (!path)
        return false;
    const int32_t length = StrLenBounded(path);
    const int32_t extension = StrLenBounded(kPresetExtension);
    // The name must be longer than the extension, so a bare ".r2u" is refused; the match starts at
    // length minus extension length, e.g. index 1 for "a.r2u".
    return length > extension && StrMatchAtNoCase(kPresetExtension, path, extension, length - extension);
}

void SaveSettingsFileDialog(WorkState* workState)
{
    char file[kPathChars];
    // The dialog proposes the current settings name without its extension and writes the chosen
    // path back into file.
    StrCopy(file, gSettings->settingsName, kPathChars);
    PathStripExtension(file);
    if (!RunSaveFileDialog(file, nullptr, gSettings->settingsFolder, kFileKindSettings, "Save a settings file"))
        return;
    PathRecord path;
    PathRecordFromBuffer(&path, file, StrLenBounded(file));
    WriteSettingsFile(workState, &path);
}

int32_t OpenSettingsFileDialog(WorkState* workState)
{
    char file[kPathChars];
    StrCopy(file, gSettings->settingsName, kPathChars);
    if (!RunOpenFileDialog(file, nullptr, gSettings->settingsFolder, kFileKindSettings, "Open a settings file",
                           workState))
        return 0;
    // Any file the user names is read: the dialog's filter proposes presets, and a settings
    // stream under another name is read as well; what is no stream leaves the settings alone.
    PathRecord path;
    PathRecordFromBuffer(&path, file, StrLenBounded(file));
    // Loading starts from the defaults: a file that fails on the way must not leave them.
    SettingsRecord kept;
    // The whole record is copied bytewise because LoadPresetFile resets it to defaults before
    // reading; on any failure the copy goes back, so a stream that breaks part-way leaves the
    // previous settings.
    std::memcpy(static_cast<void*>(&kept), gSettings, sizeof kept);
    if (LoadPresetFile(workState, &path) != kNoErr) {
        std::memcpy(static_cast<void*>(gSettings), &kept, sizeof kept);
        return 0;
    }
    return 1;
}

bool ChooseSourceFolderDialog(WorkState* workState, char* folder, int32_t kind)
{
    // Only folder carries the result; the file buffer starts empty and its contents are dropped.
    char file[kPathChars] = "";
    return RunOpenFileDialog(file, nullptr, folder, kind, "Choose any file in the source folder", workState) != 0;
}
