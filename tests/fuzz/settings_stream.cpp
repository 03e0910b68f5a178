// The settings-stream reader, thumbnail blocks included, on damaged files: a read that fails
// must leave the settings and the swatch exactly as they were; nothing may crash or read
// outside its buffers.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "ScratchFile.h"
#include "SettingsSession.h"
#include "host/SettingsStream.h"

namespace {

const ScratchFile& StreamFile()
{
    static ScratchFile file("stream");
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static SettingsSession* session = OpenSettingsSession();
    static PathRecord path = [] {
        PathRecord record{};
        std::snprintf(record.path, sizeof record.path, "%s", StreamFile().Path());
        return record;
    }();
    StreamFile().Write(data, size);

    for (int16_t mode : {int16_t(kReadLoad), int16_t(kReadThumbnailOnly)}) {
        SetDefaultSettings(&session->workState);
        const SettingsRecord before = session->settings;
        uint8_t found = 0;
        const OSErr result = ReadSettingsStream(&session->workState, &path, mode, &found);
        const bool settingsKept = std::memcmp(&before, &session->settings, sizeof before) == 0;
        if (mode == kReadThumbnailOnly && !settingsKept)
            std::abort();  // a thumbnail read changed the settings
        uint8_t* swatch = SwatchBytes(&session->workState);
        if (result != kNoErr && (!settingsKept || found != 0 || std::memcmp(swatch, session->ramp, kFuzzSwatchBytes) != 0))
            std::abort();  // a failed read changed the settings or the swatch
        if (found)
            std::memcpy(swatch, session->ramp, kFuzzSwatchBytes);  // level 0 is all that is compared
    }
    return 0;
}
