// The readers of the module's stores in the temporary folder (the cached settings, the memory
// dots and their map, the undo files), each on a damaged or hostile file under its fixed name, as
// another user of a shared folder may leave one: nothing may crash or read outside its buffers, a
// load that fails leaves the settings as they were, and the map holds the file's words as they
// stand, no more of them than the file holds.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "SettingsSession.h"
#include "host/RenderSnapshot.h"
#include "host/SettingsStream.h"
#include "host/TempStores.h"

namespace {

// A folder of the harness's own as the temporary folder, with the undo snapshots' work buffer.
struct Stores {
    SettingsSession* session;
    WorkBuffer* buffer;
    char folder[64];
};

Stores* OpenStores()
{
    Stores* stores = static_cast<Stores*>(std::calloc(1, sizeof(Stores)));
    std::snprintf(stores->folder, sizeof stores->folder, "/tmp/tarvola-fuzz-stores-XXXXXX");
    if (!mkdtemp(stores->folder) || setenv("TMPDIR", stores->folder, 1) != 0)
        std::abort();
    static std::string folder = stores->folder;
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    });
    stores->session = OpenSettingsSession();
    stores->buffer = static_cast<WorkBuffer*>(std::calloc(1, sizeof(WorkBuffer)));
    stores->session->workState.workBuffer = stores->buffer;
    return stores;
}

void WriteStore(const PathRecord& path, const uint8_t* data, size_t size)
{
    std::FILE* file = std::fopen(path.path, "wb");
    if (!file || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Stores* stores = OpenStores();
    if (size < 1)
        return 0;
    // The first byte chooses the store (and the dot or undo slot); the rest is its file.
    const uint8_t choice = data[0];
    data += 1;
    size -= 1;
    WorkState* workState = &stores->session->workState;
    SetDefaultSettings(workState);
    const SettingsRecord before = stores->session->settings;
    PathRecord path;
    OSErr result = kNoErr;
    switch (choice % 4) {
    case 0:
        MakeTempPath(&path, gTempStoreNames->cachedSettings);
        WriteStore(path, data, size);
        result = LoadCachedSettings(workState);
        break;
    case 1: {
        const int32_t dot = (choice / 4) % (kScratchMemoryDot + 1);
        MakeMemoryDotPath(&path, dot);
        WriteStore(path, data, size);
        result = LoadMemoryDot(workState, dot);
        break;
    }
    case 2: {
        MakeTempPath(&path, kMemoryDotMapName);
        WriteStore(path, data, size);
        constexpr int32_t kUnread = 0x5A5A5A5A;
        for (int32_t& entry : gMemoryDotMap)
            entry = kUnread;
        LoadMemoryDotMap();
        // Entry k is the big-endian word after the version and k words; one the file does not
        // hold whole keeps its value.
        for (int32_t k = 0; k < kMemoryDotCount; ++k) {
            const size_t at = 4 + 4 * size_t(k);
            const int32_t expected =
                at + 4 <= size ? int32_t(uint32_t(data[at]) << 24 | uint32_t(data[at + 1]) << 16 |
                                         uint32_t(data[at + 2]) << 8 | uint32_t(data[at + 3]))
                               : kUnread;
            if (gMemoryDotMap[k] != expected)
                std::abort();
        }
        return 0;
    }
    default: {
        // The undo slot restored is the one before the current: both are made valid with a file.
        const int32_t slot = (choice / 4) % 2;
        MakeUndoPath(&path, slot);
        WriteStore(path, data, size);
        workState->undoSlot = int16_t(1 - slot);
        for (UndoSnapshot& snapshot : stores->buffer->undoSnapshots) {
            SaveRenderSnapshot(&snapshot.settings);
            UndoSnapshotSetValid(&snapshot, true);
            UndoSnapshotSetHasFile(&snapshot, true);
        }
        RestoreUndoSnapshot(workState);
        return 0;
    }
    }
    if (result != kNoErr && std::memcmp(&before, &stores->session->settings, sizeof before) != 0)
        std::abort();  // a load that failed changed the settings
    return 0;
}
