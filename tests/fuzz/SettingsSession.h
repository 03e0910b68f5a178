// The module's settings and work state for the harnesses that read settings files: the record
// and the work state in place of the host's handles, and a small swatch that a stream's picture
// is read into (the resampling into it is the same at any size, and a small one keeps each read
// quick).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/KernelTable.h"
#include "export/Swatch.h"
#include "host/SettingsRecord.h"
#include "host/WorkState.h"

constexpr int32_t kFuzzSwatchSide = 16;
constexpr size_t kFuzzSwatchBytes = size_t(kFuzzSwatchSide) * kFuzzSwatchSide * 4;

struct SettingsSession {
    KernelTable table;
    SettingsRecord settings;
    WorkState workState;
    uint8_t ramp[kFuzzSwatchBytes];  // the swatch before every read
};

// The swatch's level 0: one tile.
inline uint8_t* SwatchBytes(WorkState* workState)
{
    TiledImage* swatch = &workState->previewImage;
    return swatch->tiles[swatch->firstTile[0]].data;
}

// A session bound to the module's globals, with the defaults set and the swatch's ramp kept.
inline SettingsSession* OpenSettingsSession()
{
    SettingsSession* session = static_cast<SettingsSession*>(std::calloc(1, sizeof(SettingsSession)));
    BuildLanczosKernelTable(&session->table);
    gSettings = &session->settings;
    gWorkState = &session->workState;
    TiledImageBind(&session->workState.previewImage, &session->table);
    TiledImageCreate(&session->workState.previewImage, kFuzzSwatchSide, kFuzzSwatchSide, kPixelRgba8,
                     kAddressClamp);
    SwatchFillRamp(&session->workState);
    SetDefaultSettings(&session->workState);
    std::memcpy(session->ramp, SwatchBytes(&session->workState), kFuzzSwatchBytes);
    return session;
}
