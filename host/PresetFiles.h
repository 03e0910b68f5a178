// The file side of the preset commands: opening a preset over the settings, and the batch
// refresh that saves every marked preset of a folder again (its listing, preview and cursor
// are the dialog's).
#pragma once

#include <cstdint>

#include "host/StringUtils.h"
#include "protocol/FilterProtocol.h"

struct WorkState;

// Loads a preset over the defaults. A file that cannot be opened (99) or is not a settings
// stream (-19) leaves the settings as they were.
OSErr LoadPresetFile(WorkState* workState, const PathRecord* path);

// True for a writable file of the folder whose name holds "q9q" or "q5q" (in any case) and
// whose content is a settings stream of a version from 1 to 47.
bool PresetRefreshWantsFile(const char* folder, const char* fileName);
// Loads a refresh candidate over the defaults and names the settings after the file.
OSErr PresetRefreshLoad(WorkState* workState, const char* folder, const char* fileName);
// Writes the settings back into the file; a "q9q" file is then renamed to its name with the
// extension ".q5q" unless a file of that name exists.
OSErr PresetRefreshRewrite(WorkState* workState, const char* folder, const char* fileName);

// True for a path whose extension is a settings file's (".r2u", in any case).
bool HasSettingsExtension(const char* path);
// The save dialog for the current settings, named after them, in the settings folder.
void SaveSettingsFileDialog(WorkState* workState);
// The open dialog for a settings file: 1 when one was chosen and read. A file that cannot be read
// as settings (whatever its name) leaves the settings as they were and gives 0.
int32_t OpenSettingsFileDialog(WorkState* workState);
// An open dialog that only chooses a folder (that of the file picked in it).
bool ChooseSourceFolderDialog(WorkState* workState, char* folder, int32_t kind);
