// The cached settings, the memory dots and their map, and the undo snapshots with their files,
// all in the temporary folder.
#include "host/TempStores.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "host/FilePrimitives.h"
#include "host/RenderSnapshot.h"
#include "host/SettingsStream.h"

// The map of memory dots, saved and loaded whole; a load whose file cannot be opened leaves it as
// it was.
int32_t gMemoryDotMap[kMemoryDotCount];
const TempStoreNames kTempStoreNames64 = {"Tarvola 2 cached settings D", "%s A memory dot %d%s"};
// Every cached-settings and memory-dot name is read through this pointer, so pointing it at other
// names changes all those paths at once.
const TempStoreNames* gTempStoreNames = &kTempStoreNames64;

namespace {

#if defined(_WIN32)
// Taken when the system gives no folder, an empty one or one too long; it already ends in a
// separator.
constexpr const char* kFallbackTempFolder = "C:\\Windows\\Temp\\";
#else
constexpr const char* kFallbackTempFolder = "/tmp/";
#endif

// Slot 0 gives 1 and any other value gives 0, so successive calls alternate between the two undo
// slots.
int32_t OtherSlot(int16_t slot) { return slot == 0 ? 1 : 0; }

// The folder is shared with other users, who may plant a link under one of our fixed names: such
// a name reads as missing. (The writes put a new file of their own in the name's place, which
// replaces a link and never follows it.)
OSErr ReadTempSettings(WorkState* workState, const PathRecord* path)
{
    return ReadSettingsFileEx(workState, path, int16_t(kReadLoad | kReadUnlessLink), nullptr);
}

}  // namespace

int16_t MakeTempPath(PathRecord* record, const char* name)
{
    if (!record)
        return 1;
    char folder[kPathChars];
    std::error_code error;
    const std::string found = std::filesystem::temp_directory_path(error).string();
    // Only a folder of at most kPathChars - 2 characters is taken, leaving room for the separator
    // added below and the terminator.
    if (error || found.empty() || found.size() > size_t(kPathChars - 2))
        StrCopy(folder, kFallbackTempFolder, kPathChars);
    else
        StrCopy(folder, found.c_str(), kPathChars);
    const int32_t length = StrLenBounded(folder);
    if (!PathIsSeparator(folder[length - 1]))
        StrAppendChar(folder, kPathSeparator, kPathChars);
    // A null name joins an empty one, giving the folder alone; the result stays 0 even when the
    // join leaves the path empty.
    PathRecordJoin(record, folder, name ? name : "", kPathChars);
    return 0;
}

void MakeMemoryDotPath(PathRecord* record, int32_t dot)
{
    char name[kPathChars];
    // With the 64-bit names and dot 3 this gives "Tarvola 2 A memory dot 3.r2u"; snprintf cuts a
    // longer name to the buffer.
    std::snprintf(name, sizeof name, gTempStoreNames->memoryDotFormat, kProductName, int(dot), kPresetExtension);
    MakeTempPath(record, name);
}

void MakeUndoPath(PathRecord* record, int32_t slot)
{
    char name[kPathChars];
    std::snprintf(name, sizeof name, "%s undo %d", kProductName, int(slot));
    MakeTempPath(record, name);
}

OSErr SaveCachedSettings(WorkState* workState)
{
    PathRecord path;
    MakeTempPath(&path, gTempStoreNames->cachedSettings);
    return WriteSettingsFile(workState, &path);
}

OSErr LoadCachedSettings(WorkState* workState)
{
    PathRecord path;
    MakeTempPath(&path, gTempStoreNames->cachedSettings);
    return ReadTempSettings(workState, &path);
}

OSErr SaveMemoryDot(WorkState* workState, int32_t dot)
{
    PathRecord path;
    MakeMemoryDotPath(&path, dot);
    return WriteSettingsFile(workState, &path);
}

OSErr LoadMemoryDot(WorkState* workState, int32_t dot)
{
    PathRecord path;
    MakeMemoryDotPath(&path, dot);
    return ReadTempSettings(workState, &path);
}

void SaveMemoryDotMap()
{
    PathRecord path;
    MakeTempPath(&path, kMemoryDotMapName);
    FileHandle file;
    if (FileOpenStore(path.path, &file) != kNoErr)
        return;
    // A version word precedes the entries, all big-endian; LoadMemoryDotMap reads them back in
    // this order.
    FileWriteInt32BE(&file, kSettingsVersion);
    for (int32_t entry : gMemoryDotMap)
        FileWriteInt32BE(&file, entry);
    FileFinishStore(&file, path.path);
}

void LoadMemoryDotMap()
{
    PathRecord path;
    MakeTempPath(&path, kMemoryDotMapName);
    FileHandle file;
    if (FileOpenRecord(&path, &file, kFileReadUnlessLink) != kNoErr)
        return;
    int32_t version = 0;
    // The version is read only to step past it; its value is not checked.
    FileReadInt32BE(&file, &version);
    for (int32_t& entry : gMemoryDotMap)
        FileReadInt32BE(&file, &entry);
    FileClose(&file);
}

void SaveUndoSnapshot(WorkState* workState, bool toFile)
{
    if (!workState->workBuffer)
        return;
    // The snapshot goes into the slot that is not current, which then becomes current, so the
    // previous snapshot survives in the other one.
    const int32_t slot = OtherSlot(workState->undoSlot);
    workState->undoSlot = int16_t(slot);
    UndoSnapshot* snapshot = &workState->workBuffer->undoSnapshots[slot];
    SaveRenderSnapshot(&snapshot->settings);
    bool written = false;
    if (toFile) {
        PathRecord path;
        MakeUndoPath(&path, slot);
        // Only a file that was written whole may be read back over the settings.
        written = WriteSettingsFile(workState, &path) == kNoErr;
    }
    UndoSnapshotSetHasFile(snapshot, written);
    UndoSnapshotSetValid(snapshot, true);
}

void RestoreUndoSnapshot(WorkState* workState)
{
    if (!workState->workBuffer)
        return;
    // The slot other than undoSlot is restored and made current: saves into 1 then 0 leave
    // undoSlot 0, so a restore reads 1, and a second restore reads 0.
    const int32_t slot = OtherSlot(workState->undoSlot);
    UndoSnapshot& snapshot = workState->workBuffer->undoSnapshots[slot];
    // A slot not saved since the work buffer was cleared has a zero valid flag, restores nothing
    // and leaves undoSlot as it was.
    if (!UndoSnapshotIsValid(snapshot))
        return;
    RestoreRenderSnapshot(&snapshot.settings);
    if (UndoSnapshotHasFile(snapshot)) {
        PathRecord path;
        MakeUndoPath(&path, slot);
        // The file's settings are read after the render snapshot; the read's result is not
        // checked, and undoSlot moves either way.
        ReadTempSettings(workState, &path);
    }
    workState->undoSlot = int16_t(slot);
}
