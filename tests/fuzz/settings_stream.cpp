// The settings-stream reader, thumbnail blocks included, on damaged files: a read that fails
// must leave the settings and the swatch exactly as they were; nothing may crash or read
// outside its buffers.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "ScratchFile.h"
#include "base/KernelTable.h"
#include "host/SettingsRecord.h"
#include "host/SettingsStream.h"
#include "export/Swatch.h"
#include "host/WorkState.h"

namespace {

const ScratchFile& StreamFile()
{
    static ScratchFile file("stream");
    return file;
}

// A small swatch keeps each read quick; the resampling into it is the same at any size.
constexpr int32_t kFuzzSwatchSide = 16;
constexpr size_t kSwatchBytes = size_t(kFuzzSwatchSide) * kFuzzSwatchSide * 4;

struct Session {
    KernelTable table;
    SettingsRecord settings;
    WorkState workState;
    PathRecord path;
    uint8_t ramp[kSwatchBytes];  // the swatch before every read
};

// The swatch's level 0: one tile.
uint8_t* SwatchBytes(WorkState* workState)
{
    TiledImage* swatch = &workState->previewImage;
    return swatch->tiles[swatch->firstTile[0]].data;
}

Session* Open()
{
    Session* session = static_cast<Session*>(std::calloc(1, sizeof(Session)));
    BuildLanczosKernelTable(&session->table);
    gSettings = &session->settings;
    gWorkState = &session->workState;
    TiledImageBind(&session->workState.previewImage, &session->table);
    TiledImageCreate(&session->workState.previewImage, kFuzzSwatchSide, kFuzzSwatchSide, kPixelRgba8,
                     kAddressClamp);
    SwatchFillRamp(&session->workState);
    std::snprintf(session->path.path, sizeof session->path.path, "%s", StreamFile().Path());
    std::memcpy(session->ramp, SwatchBytes(&session->workState), kSwatchBytes);
    return session;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Session* session = Open();
    StreamFile().Write(data, size);

    for (int16_t mode : {int16_t(kReadLoad), int16_t(kReadThumbnailOnly)}) {
        SetDefaultSettings(&session->workState);
        const SettingsRecord before = session->settings;
        uint8_t found = 0;
        const OSErr result = ReadSettingsStream(&session->workState, &session->path, mode, &found);
        const bool settingsKept = std::memcmp(&before, &session->settings, sizeof before) == 0;
        if (mode == kReadThumbnailOnly && !settingsKept)
            std::abort();  // a thumbnail read changed the settings
        uint8_t* swatch = SwatchBytes(&session->workState);
        if (result != kNoErr && (!settingsKept || found != 0 || std::memcmp(swatch, session->ramp, kSwatchBytes) != 0))
            std::abort();  // a failed read changed the settings or the swatch
        if (found)
            std::memcpy(swatch, session->ramp, kSwatchBytes);  // level 0 is all that is compared
    }
    return 0;
}
