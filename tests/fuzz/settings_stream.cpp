// The settings-stream reader, thumbnail blocks included, on damaged files: a read that fails
// must leave the settings and the swatch exactly as they were; nothing may crash or read
// outside its buffers.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/SettingsRecord.h"
#include "host/SettingsStream.h"
#include "host/Swatch.h"
#include "host/WorkState.h"
#include "render/KernelTable.h"
#include "render/TexelAccess.h"

namespace {

char gStreamPath[64];

struct Session {
    KernelTable table;
    SettingsRecord settings;
    WorkState workState;
    PathRecord path;
    std::vector<uint32_t>* ramp;  // the swatch before every read
};

std::vector<uint32_t> SwatchPixels(const WorkState* workState)
{
    std::vector<uint32_t> pixels;
    for (int32_t y = 0; y < kSwatchSide; ++y)
        for (int32_t x = 0; x < kSwatchSide; ++x)
            pixels.push_back(TiledImageGetTexel32(x, y, &workState->previewImage, 0));
    return pixels;
}

Session* Open()
{
    Session* session = static_cast<Session*>(std::calloc(1, sizeof(Session)));
    BuildLanczosKernelTable(&session->table);
    gSettings = &session->settings;
    gWorkState = &session->workState;
    TiledImageBind(&session->workState.previewImage, &session->table);
    TiledImageCreate(&session->workState.previewImage, kSwatchSide, kSwatchSide, kPixelRgba8, kAddressClamp);
    SwatchFillRamp(&session->workState);
    std::snprintf(gStreamPath, sizeof gStreamPath, "/tmp/tarvola-fuzz-stream-XXXXXX");
    const int fd = mkstemp(gStreamPath);
    if (fd < 0)
        std::abort();
    close(fd);
    std::atexit([] { std::remove(gStreamPath); });
    std::snprintf(session->path.path, sizeof session->path.path, "%s", gStreamPath);
    session->ramp = new std::vector<uint32_t>(SwatchPixels(&session->workState));
    return session;
}

// Puts the ramp back into the swatch's level 0 (the levels below do not take part).
void RestoreSwatch(Session* session)
{
    size_t i = 0;
    for (int32_t y = 0; y < kSwatchSide; ++y)
        for (int32_t x = 0; x < kSwatchSide; ++x)
            TiledImagePutTexel32(x, y, &session->workState.previewImage, 0, (*session->ramp)[i++]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Session* session = Open();
    std::FILE* file = std::fopen(session->path.path, "wb");
    if (!file || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0)
        std::abort();

    for (int16_t mode : {int16_t(kReadLoad), int16_t(kReadThumbnailOnly)}) {
        SetDefaultSettings(&session->workState);
        const SettingsRecord before = session->settings;
        uint8_t found = 0;
        const OSErr result = ReadSettingsStream(&session->workState, &session->path, mode, &found);
        const bool settingsKept = std::memcmp(&before, &session->settings, sizeof before) == 0;
        if (mode == kReadThumbnailOnly && !settingsKept)
            std::abort();  // a thumbnail read changed the settings
        if (result != kNoErr && (!settingsKept || found != 0 || SwatchPixels(&session->workState) != *session->ramp))
            std::abort();  // a failed read changed the settings or the swatch
        if (found)
            RestoreSwatch(session);
    }
    return 0;
}
