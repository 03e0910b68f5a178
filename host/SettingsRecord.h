// The persisted settings of the filter, kept in the host's parameter handle, with their
// defaults, the per-run reset, the "little planet" preset and the random settings.
#pragma once

#include <cstdint>

#include "protocol/FilterProtocol.h"

struct WorkState;

constexpr int32_t kSettingsVersion = 47;
constexpr int32_t kSettingsRecordSize = 2568;
constexpr int32_t kPathChars = 260;

// The main dialog's drag state in its custom controls; only the dialog reads it.
struct DialogWorkingArea {
    int32_t dragControl;  // -1 for none
    int32_t pressTime;
    int32_t flags;
    uint8_t pressed;
    uint8_t moved;
    int16_t pressX;
    int16_t pressY;
    int16_t lastX;
    int16_t lastY;
};

struct SettingsFields {
    DialogWorkingArea dialogArea;
    uint8_t previewEnabled;
    float legacyScaled[6];
    int32_t dialogField1;
    int32_t glueMode;
    int32_t zoomDivisor;
    int32_t runMode;
    int32_t autoPreview;
    int32_t scrollX;
    int32_t scrollY;
    int32_t settingsVersion;
    int32_t legacyInt1;
    int32_t facesExportChoice;
    int32_t psdSizeChoice;
    int32_t psdWidth;
    int32_t psdHeight;
    uint8_t sourceLoaded;
    RGBColor tabColor;
    RGBColor backdropColor;
    uint16_t legacyShorts1[3];
    uint16_t legacyShorts2[6];
    RGBColor legacyColor;
    uint16_t legacyShorts3[3];
    uint16_t legacyShorts4[3];
    int32_t inputProjection;
    int32_t legacyInts1[3];
    int32_t latitudeInt;
    int32_t spinInt;
    int32_t legacyInts2[4];
    int32_t outputProjection;
    int32_t flip;
    int32_t hqpr;
    int32_t oldGrid;
    int32_t legacyInt2;
    int32_t longitudeInt;
    int32_t tabsInt;
    int32_t sharpenInt;
    int32_t legacyInt3;
    int32_t fovInt;
    int32_t legacyInts3[6];
    int32_t showFaces;
    int32_t legacyInts4[3];
    int32_t brickLayers;
    int32_t legacyInt4;
    int32_t brickColorset;
    int32_t spherePlan;
    int32_t sphereStats;
    int32_t ldrawFile;
    int32_t brickDiffusion;
    int32_t brickPlates;
    int32_t cubeSide;
    int32_t faceSize;
    int32_t legacyInt5;
    float latitude;
    float longitude;
    float spin;
    float fov;
    float tabs;
    float sharpen;
    int32_t transparentGaps;
    int32_t indicatrix;
    int32_t showEdges;
    int32_t anamorphosis;
    int32_t textureExportMode;
    int32_t dehalo;
    int32_t gridSpacing;
    int32_t previewQuality;
    int32_t facesMapOutput;
    int32_t exportKind;
    char settingsFolder[kPathChars];
    char exportFolder[kPathChars];
    char sourceFolder[kPathChars];
    char settingsName[kPathChars];
    int32_t dialogField2;
};

// The record fills the handle exactly; the tail is spare room that streams never see.
struct SettingsRecord : SettingsFields {
    uint8_t spare[kSettingsRecordSize - sizeof(SettingsFields)];
};
static_assert(sizeof(SettingsRecord) == kSettingsRecordSize);

extern SettingsRecord* gSettings;

void SetDefaultSettings(WorkState* workState);
void ResetRunSettings();
void SetLittlePlanetSettings();
void NameRandomSettings();
void RandomizeOrientation();
void RandomizeQuarterTurns();
int32_t RandomInRange(int32_t lo, int32_t hi);
void SeedRandomFromTime();
void UpgradeSettingsAngles();

// The runtime generator behind RandomInRange: 15-bit values, seeded explicitly.
void RandomSeed(uint32_t seed);
int32_t RandomNext();

// Sets both sides of a view pair: the float the render uses and its whole-degree mirror.
void SetLatitude(float degrees);
void SetLongitude(float degrees);
void SetSpin(float degrees);
