// Defaults, the per-run reset, the "little planet" preset and the random settings.
#include "host/SettingsRecord.h"

#include <cstdio>
#include <cstring>

#include "host/DialogServices.h"
#include "host/RectColor.h"
#include "host/WorkState.h"
#include "projection/ProjectionCodes.h"

// Null until the host's parameter record is attached; every function in this file dereferences it
// without checking.
SettingsRecord* gSettings = nullptr;

static const char kDefaultSettingsName[] = "Tarvola 2 settings";
static const char kRandomSettingsName[] = "random settings";

// snprintf truncates the name to 259 characters and always terminates it.
static void SetName(const char* name)
{
    std::snprintf(gSettings->settingsName, sizeof gSettings->settingsName, "%s", name);
}

// Sets each view pair's integer and float to the same value (fovInt 120, fov 120.0f), so the pairs
// agree. Fields not listed keep their current values, including name, folders, version, zoom,
// scroll and run mode.
void SetDefaultSettings(WorkState*)
{
    SettingsRecord* s = gSettings;
    s->glueMode = kGlueNormal;
    s->legacyInt1 = 21;
    s->tabColor = RGBColor{55255, 44204, 56540};
    s->backdropColor = RGBColor{65535, 65535, 65535};
    s->inputProjection = kInputEquirectangular;
    s->latitudeInt = 0;
    s->spinInt = 0;
    s->outputProjection = kOutputEquirectangular;
    s->flip = 0;
    s->hqpr = 0;
    s->oldGrid = 0;
    s->longitudeInt = 0;
    s->tabsInt = 33;
    s->sharpenInt = 30;
    s->fovInt = 120;
    s->showFaces = 0;
    s->brickLayers = 20;
    s->legacyInt4 = 0;
    s->brickColorset = 63;
    s->spherePlan = 1;
    s->sphereStats = 1;
    s->ldrawFile = 0;
    s->brickDiffusion = 0;
    s->brickPlates = 0;
    s->cubeSide = 256;
    s->faceSize = 500;
    s->latitude = 0.0f;
    s->longitude = 0.0f;
    s->spin = 0.0f;
    s->fov = 120.0f;
    s->tabs = 33.0f;
    s->sharpen = 30.0f;
    s->transparentGaps = 1;
    s->indicatrix = 0;
    s->showEdges = 0;
    s->anamorphosis = 0;
    s->textureExportMode = 0;
    s->dehalo = 0;
    s->gridSpacing = 1;
    s->previewQuality = 3;
    s->facesMapOutput = kOutputTetrahedron;
}

void ResetRunSettings()
{
    ResetWorkImages(gWorkState);
    gSettings->previewEnabled = 0;
    gSettings->zoomDivisor = 1;
    gSettings->runMode = 0;
    gSettings->autoPreview = 1;
    gSettings->glueMode = kGlueNormal;
    gMainDialogWindow = nullptr;
    SetName(kDefaultSettingsName);
    SetDefaultSettings(gWorkState);
}

// int32_t() truncates toward zero, so -30.7 gives latitudeInt -30, as in the other pair setters.
void SetLatitude(float degrees)
{
    gSettings->latitude = degrees;
    gSettings->latitudeInt = int32_t(degrees);
}

void SetLongitude(float degrees)
{
    gSettings->longitude = degrees;
    gSettings->longitudeInt = int32_t(degrees);
}

void SetSpin(float degrees)
{
    gSettings->spin = degrees;
    gSettings->spinInt = int32_t(degrees);
}

// Changes only the listed fields; tabs, sharpen, colours and the brick and cube options keep their
// current values.
void SetLittlePlanetSettings()
{
    SettingsRecord* s = gSettings;
    s->inputProjection = kInputEquirectangular;
    s->outputProjection = kOutputStereographic;
    SetLatitude(-90.0f);
    SetLongitude(0.0f);
    SetSpin(0.0f);
    s->fovInt = 110;
    s->fov = 110.0f;
    s->flip = 0;
    s->glueMode = kGlueNormal;
    s->oldGrid = 0;
    s->indicatrix = 0;
    s->showEdges = 0;
    s->anamorphosis = 0;
    s->gridSpacing = 1;
}

void NameRandomSettings()
{
    SetName(kRandomSettingsName);
}

// The runtime generator: a linear congruential sequence giving 15-bit values, the same on
// every platform so that a seed always draws the same settings.
static uint32_t gRandomState = 1;

void RandomSeed(uint32_t seed)
{
    gRandomState = seed;
}

// Unsigned arithmetic wraps modulo 2^32, so the sequence depends only on the seed. Bits 16 to 30
// give 0 to 32767. With seed 1, the state becomes 2745024 and the result is 41.
int32_t RandomNext()
{
    gRandomState = gRandomState * 214013u + 2531011u;
    return int32_t((gRandomState >> 16) & 0x7FFF);
}

void SeedRandomFromTime()
{
    uint32_t now = 0;
    GetTimeNow(&now);
    RandomSeed(now);
}

// The mask grows to the smallest 2^k - 1 that reaches the span, and masked draws above hi are
// rejected and drawn again. For the range 0 to 180, the mask is 255, so draws from 181 to 255 are
// retried. For 0 to 2, the mask is 3, and a 3 is retried. Reversed bounds are swapped first.
int32_t RandomInRange(int32_t lo, int32_t hi)
{
    if (lo > hi) {
        const int32_t t = lo;
        lo = hi;
        hi = t;
    }
    const int64_t d = int64_t(hi) - int64_t(lo);
    int64_t mask = 1;
    if (d >= 2) {
        while (mask < d && mask < 2147483647)
            mask = 2 * mask + 1;
    }
    for (;;) {
        const int32_t r = int16_t(RandomNext());
        const int64_t v = int64_t(lo) + ((r >> 4) & mask);
        if (v <= hi)
            return int32_t(v);
    }
}

// Latitude falls in -90 to 90. Longitude and spin are each the sum of two draws, one from -180 to
// 0 and one from 0 to 180, so they span -180 to 180 with middle values more likely. The fixed
// order of draws lets a seed reproduce the same angles.
void RandomizeOrientation()
{
    const int32_t latitude = RandomInRange(0, 180) - 90;
    const int32_t longitudeBase = RandomInRange(0, 180) - 180;
    const int32_t longitude = longitudeBase + RandomInRange(0, 180);
    const int32_t spinBase = RandomInRange(0, 180) - 180;
    const int32_t spin = spinBase + RandomInRange(0, 180);
    SetLatitude(float(latitude));
    SetLongitude(float(longitude));
    SetSpin(float(spin));
}

// Latitude is -90, 0 or 90; longitude and spin are each -180, -90, 0 or 90.
void RandomizeQuarterTurns()
{
    const int32_t latitude = RandomInRange(0, 2) * 90 - 90;
    const int32_t longitude = (RandomInRange(0, 3) - 2) * 90;
    const int32_t spin = (RandomInRange(0, 3) - 2) * 90;
    SetLatitude(float(latitude));
    SetLongitude(float(longitude));
    SetSpin(float(spin));
}

// Records older than kSettingsVersion get their floats rebuilt from the whole degrees. Current
// records are left untouched.
void UpgradeSettingsAngles()
{
    SettingsRecord* s = gSettings;
    if (s->settingsVersion >= kSettingsVersion)
        return;
    s->latitude = float(s->latitudeInt);
    s->longitude = float(s->longitudeInt);
    s->spin = float(s->spinInt);
    s->fov = float(s->fovInt);
    s->tabs = float(s->tabsInt);
    s->sharpen = float(s->sharpenInt);
}
