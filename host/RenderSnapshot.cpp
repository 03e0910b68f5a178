// The fields of the render snapshot and their copy in either direction.
#include "host/RenderSnapshot.h"

#include <cstddef>
#include <cstring>

#include "host/SettingsRecord.h"

// The 29 integers from the input projection to the two integers after the faces flag lie
// together in the record and travel as one run.
constexpr size_t kProjectionRunBytes = 29 * sizeof(int32_t);
// The run copied as one block below must be exactly 29 packed integers, from inputProjection to
// the end of legacyInts4's second element. If a field is inserted, moved or resized inside that
// range, this check fails at compile time instead of the copy quietly taking the wrong bytes. The
// third legacyInts4 element and brickLayers onward lie outside the run.
static_assert(offsetof(SettingsFields, legacyInts4) + 2 * sizeof(int32_t) -
                  offsetof(SettingsFields, inputProjection) ==
              kProjectionRunBytes);

// Only kSnapshotFromSettings copies settings into the snapshot; any other direction copies the
// snapshot back into settings. Because sizeof(T) is used, arrays and RGBColor fields move whole.
template <typename T>
static void CopyField(T* settingsField, T* snapshotField, int32_t direction)
{
    if (direction == kSnapshotFromSettings)
        std::memcpy(snapshotField, settingsField, sizeof(T));
    else
        std::memcpy(settingsField, snapshotField, sizeof(T));
}

// Follows the same direction rule as CopyField, but for a byte count that is not tied to one
// field's type.
static void CopyBytes(void* settingsField, void* snapshotField, size_t bytes, int32_t direction)
{
    if (direction == kSnapshotFromSettings)
        std::memcpy(snapshotField, settingsField, bytes);
    else
        std::memcpy(settingsField, snapshotField, bytes);
}

// Copies at most kPathChars - 1 = 259 characters and always writes a terminator, even if the
// source has none within its buffer. Bytes after the terminator in the destination keep their old
// contents.
static void CopyName(char* settingsName, char* snapshotName, int32_t direction)
{
    char* to = direction == kSnapshotFromSettings ? snapshotName : settingsName;
    const char* from = direction == kSnapshotFromSettings ? settingsName : snapshotName;
    const size_t length = strnlen(from, kPathChars - 1);
    std::memcpy(to, from, length);
    to[length] = 0;
}

// Both sides are full SettingsRecords, and gSettings must already point at the live record. The
// whole-degree members of the view pairs (latitudeInt, spinInt, longitudeInt, tabsInt, sharpenInt,
// fovInt) travel inside the projection run, while their floats are copied one by one. Each pair
// therefore comes back consistent.
void CopyRenderSnapshot(SettingsRecord* snapshot, int32_t direction)
{
    SettingsRecord* s = gSettings;
    SettingsRecord* c = snapshot;
    CopyName(s->settingsName, c->settingsName, direction);
    CopyField(&s->legacyScaled, &c->legacyScaled, direction);
    CopyField(&s->glueMode, &c->glueMode, direction);
    CopyField(&s->legacyInt1, &c->legacyInt1, direction);
    CopyField(&s->tabColor, &c->tabColor, direction);
    CopyField(&s->backdropColor, &c->backdropColor, direction);
    CopyField(&s->legacyShorts1, &c->legacyShorts1, direction);
    CopyField(&s->legacyShorts2, &c->legacyShorts2, direction);
    CopyField(&s->legacyColor, &c->legacyColor, direction);
    CopyField(&s->legacyShorts3, &c->legacyShorts3, direction);
    CopyField(&s->legacyShorts4, &c->legacyShorts4, direction);
    CopyBytes(&s->inputProjection, &c->inputProjection, kProjectionRunBytes, direction);
    CopyField(&s->latitude, &c->latitude, direction);
    CopyField(&s->longitude, &c->longitude, direction);
    CopyField(&s->spin, &c->spin, direction);
    CopyField(&s->fov, &c->fov, direction);
    CopyField(&s->tabs, &c->tabs, direction);
    CopyField(&s->sharpen, &c->sharpen, direction);
    CopyField(&s->transparentGaps, &c->transparentGaps, direction);
    CopyField(&s->indicatrix, &c->indicatrix, direction);
    CopyField(&s->showEdges, &c->showEdges, direction);
    CopyField(&s->anamorphosis, &c->anamorphosis, direction);
    CopyField(&s->dehalo, &c->dehalo, direction);
    CopyField(&s->gridSpacing, &c->gridSpacing, direction);
}

// Call this before the pass, and call RestoreRenderSnapshot with the same record afterwards.
void SaveRenderSnapshot(SettingsRecord* snapshot)
{
    CopyRenderSnapshot(snapshot, kSnapshotFromSettings);
}

void RestoreRenderSnapshot(SettingsRecord* snapshot)
{
    CopyRenderSnapshot(snapshot, kSnapshotToSettings);
}
