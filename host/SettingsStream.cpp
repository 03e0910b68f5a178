// Writer and reader of the settings stream, with the upgrades of every older version.
#include "host/SettingsStream.h"

#include <cmath>
#include <cstring>

#include "host/EnumCodes.h"
#include "host/SettingsDescriptor.h"
#include "host/SettingsThumbnails.h"
#include "host/WorkState.h"
#include "projection/ProjectionCodes.h"
#include "projection/ProjectionNames.h"

namespace {

// Old streams' arithmetic wraps instead of overflowing.
int32_t WrapAdd(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
int32_t WrapSub(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }

// trunc(value) held inside the int32 range; NaN gives 0.
int32_t TruncToInt32(double value)
{
    if (!(value == value))
        return 0;
    if (value >= 2147483647.0)
        return 2147483647;
    if (value <= -2147483648.0)
        return -2147483647 - 1;
    return int32_t(value);
}

int32_t ClampInt(int32_t value, int32_t lo, int32_t hi) { return value < lo ? lo : (value > hi ? hi : value); }

// ---- Writing ---------------------------------------------------------------------------------

void WriteColor(FileHandle* file, const RGBColor& color)
{
    FileWriteInt32BE(file, color.red);
    FileWriteInt32BE(file, color.green);
    FileWriteInt32BE(file, color.blue);
}

void WriteShorts(FileHandle* file, const uint16_t* values, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        FileWriteInt32BE(file, values[i]);
}

OSErr WriteStreamWords(WorkState* workState, FileHandle* file)
{
    SettingsRecord* s = gSettings;
    s->settingsVersion = kSettingsVersion;
    FileWriteInt32BE(file, s->settingsVersion);
    WriteColor(file, s->tabColor);
    WriteColor(file, s->backdropColor);
    WriteShorts(file, s->legacyShorts1, 3);
    FileWriteInt32BE(file, s->inputProjection);
    for (int32_t v : s->legacyInts1)
        FileWriteInt32BE(file, v);
    FileWriteInt32BE(file, s->latitudeInt);
    FileWriteInt32BE(file, s->spinInt);
    for (int32_t v : s->legacyInts2)
        FileWriteInt32BE(file, v);
    FileWriteInt32BE(file, s->outputProjection);
    FileWriteInt32BE(file, s->flip);
    FileWriteInt32BE(file, s->hqpr);
    FileWriteInt32BE(file, s->legacyInt2);
    FileWriteInt32BE(file, s->longitudeInt);
    FileWriteInt32BE(file, s->tabsInt);
    FileWriteInt32BE(file, s->legacyInt5);
    FileWriteInt32BE(file, s->legacyInt3);
    FileWriteInt32BE(file, s->legacyInts3[1]);
    FileWriteInt32BE(file, s->legacyInts3[2]);
    WriteColor(file, s->legacyColor);
    WriteColor(file, s->legacyColor);
    WriteShorts(file, s->legacyShorts4, 3);
    FileWriteInt32BE(file, s->fovInt);
    FileWriteInt32BE(file, s->legacyInts3[0]);
    FileWriteInt32BE(file, s->oldGrid);
    FileWriteInt32BE(file, s->glueMode);
    FileWriteInt32BE(file, 1);
    FileWriteInt32BE(file, s->legacyInts3[3]);
    FileWriteInt32BE(file, s->legacyInts3[4]);
    FileWriteInt32BE(file, s->showFaces);
    FileWriteInt32BE(file, s->legacyInts4[0]);
    FileWriteInt32BE(file, s->legacyInts4[1]);
    for (float v : s->legacyScaled)
        FileWriteInt32BE(file, TruncToInt32(double(v) * 100.0));
    FileWriteInt32BE(file, s->legacyInt1);
    FileWriteInt32BE(file, s->legacyInts3[5]);
    FileWriteInt32BE(file, 1);
    FileWriteInt32BE(file, s->legacyInts4[2]);
    WriteShorts(file, s->legacyShorts2, 6);
    WriteThumbnailPlaceholder(workState, file);
    WriteShorts(file, s->legacyShorts3, 3);
    FileWriteInt32BE(file, -1);
    FileWriteInt32BE(file, -1);
    FileWriteInt32BE(file, s->brickLayers);
    FileWriteInt32BE(file, s->legacyInt4);
    FileWriteInt32BE(file, s->spherePlan);
    FileWriteInt32BE(file, s->sphereStats);
    FileWriteInt32BE(file, s->cubeSide);
    FileWriteInt32BE(file, s->ldrawFile);
    FileWriteInt32BE(file, s->brickDiffusion);
    FileWriteInt32BE(file, s->brickColorset);
    FileWriteInt32BE(file, s->brickPlates);
    FileWriteInt32BE(file, s->faceSize);
    FileWriteInt32BE(file, s->sharpenInt);
    FileWriteInt32BE(file, s->transparentGaps);
    FileWriteInt32BE(file, s->showEdges);
    WriteThumbnailBlock(workState, file, true, kThumbnailSide, kThumbnailSide, kThumbnailQuality);
    FileWriteInt32BE(file, s->anamorphosis);
    FileWriteInt32BE(file, s->dehalo);
    FileWriteInt32BE(file, s->gridSpacing);
    FileWriteInt32BE(file, s->previewQuality);
    FileWriteInt32BE(file, s->indicatrix);
    FileWriteFloatBE(file, s->latitude);
    FileWriteFloatBE(file, s->longitude);
    FileWriteFloatBE(file, s->spin);
    FileWriteFloatBE(file, s->fov);
    FileWriteFloatBE(file, s->tabs);
    return FileWriteFloatBE(file, s->sharpen);
}

// ---- Reading ---------------------------------------------------------------------------------

// One stream being read: the file, and whether every word and block its version promises was
// there. A stream that ends early is damaged; nothing read from it is kept.
struct StreamReader {
    FileHandle* file;
    bool complete;
};

// One word into *word (untouched when the file ends before it).
bool ReadWord(FileHandle* file, int32_t* word)
{
    uint8_t bytes[4];
    int32_t n = 4;
    FileReadBytes(file, bytes, &n);
    if (n < 4)
        return false;
    *word = int32_t((uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) |
                    uint32_t(bytes[3]));
    return true;
}

bool ReaderWord(StreamReader* reader, int32_t* word)
{
    if (ReadWord(reader->file, word))
        return true;
    reader->complete = false;
    return false;
}

void ReadInt(StreamReader* reader, int32_t* field) { ReaderWord(reader, field); }

void ReadFloat(StreamReader* reader, float* field)
{
    int32_t bits = 0;
    if (ReaderWord(reader, &bits))
        std::memcpy(field, &bits, 4);
}

void ReadShort(StreamReader* reader, uint16_t* field)
{
    int32_t value = 0;
    if (ReaderWord(reader, &value))
        *field = uint16_t(value);
}

void ReadShorts(StreamReader* reader, uint16_t* fields, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        ReadShort(reader, &fields[i]);
}

void ReadColor(StreamReader* reader, RGBColor* color)
{
    ReadShort(reader, &color->red);
    ReadShort(reader, &color->green);
    ReadShort(reader, &color->blue);
}

void ReadIgnored(StreamReader* reader)
{
    int32_t ignored = 0;
    ReaderWord(reader, &ignored);
}

// The two thumbnail blocks: their pictures are decoded aside and reach the swatch only when the
// whole stream was read; a damaged block (cut short, a negative length, a JPEG that does not
// decode) leaves the words after it nowhere to be found.
void ReadLegacyThumbnailBlock(StreamReader* reader, WorkState* workState, PendingThumbnail* thumbnail)
{
    if (reader->complete && ReadLegacyThumbnail(workState, reader->file, thumbnail) != kNoErr)
        reader->complete = false;
}

void ReadJpegThumbnailBlock(StreamReader* reader, WorkState* workState, PendingThumbnail* thumbnail)
{
    if (reader->complete && ReadThumbnailBlock(workState, reader->file, thumbnail) != kNoErr)
        reader->complete = false;
}

// The field-of-view conversion of streams older than 34 for the rectilinear output.
void ConvertOldFieldOfView(SettingsRecord* s)
{
    float t = float(double(s->fovInt) / 180.0);
    if (t < 0.0f)
        t = 0.0f;
    if (t >= 1.0f)
        return;
    const float r = float(std::atan(std::tan(double(t) * 1.5707963265) * 0.5) * 0.6366197724870984);
    s->fovInt = TruncToInt32(double(r) * 180.0);
    s->fov = float(double(r) * 180.0);
}

// Reads the words that version v holds into s, with the upgrades at their places; the reader
// says afterwards whether the stream held them all.
void ReadStreamWords(StreamReader* file, SettingsRecord* s, int32_t v, WorkState* workState,
                     PendingThumbnail* thumbnail)
{
    ReadColor(file, &s->tabColor);
    ReadColor(file, &s->backdropColor);
    ReadShorts(file, s->legacyShorts1, 3);
    ReadInt(file, &s->inputProjection);
    for (int32_t& field : s->legacyInts1)
        ReadInt(file, &field);
    ReadInt(file, &s->latitudeInt);
    ReadInt(file, &s->spinInt);
    for (int32_t& field : s->legacyInts2)
        ReadInt(file, &field);
    ReadInt(file, &s->outputProjection);
    ReadInt(file, &s->flip);
    ReadInt(file, &s->hqpr);
    ReadInt(file, &s->legacyInt2);
    ReadInt(file, &s->longitudeInt);
    if (v < 15)
        s->longitudeInt = WrapSub(100, s->longitudeInt);
    ReadInt(file, &s->tabsInt);
    ReadInt(file, &s->legacyInt5);
    ReadInt(file, &s->legacyInt3);
    ReadInt(file, &s->legacyInts3[1]);
    ReadInt(file, &s->legacyInts3[2]);
    ReadColor(file, &s->legacyColor);
    ReadColor(file, &s->legacyColor);
    if (v >= 2) {
        ReadShorts(file, s->legacyShorts4, 3);
        ReadInt(file, &s->fovInt);
        ReadInt(file, &s->legacyInts3[0]);
        ReadInt(file, &s->oldGrid);
    }
    if (v < 11)
        s->oldGrid = WrapAdd(s->oldGrid, 1);
    if (v >= 3) {
        ReadInt(file, &s->glueMode);
        ReadIgnored(file);
    }
    if (v >= 4) {
        ReadInt(file, &s->legacyInts3[3]);
        ReadInt(file, &s->legacyInts3[4]);
        ReadInt(file, &s->showFaces);
    }
    if (v >= 5) {
        ReadInt(file, &s->legacyInts4[0]);
        ReadInt(file, &s->legacyInts4[1]);
    }
    if (v < 13)
        s->legacyInts4[1] = WrapSub(100, s->legacyInts4[1]);
    if (v < 7) {
        s->legacyColor = s->tabColor;
        s->legacyInts4[0] = 100;
        s->outputProjection = kOutputMagnipolar;
    }
    if (v < 9)
        s->fovInt = 0;
    if (v >= 8)
        for (float& field : s->legacyScaled) {
            int32_t scaled = 0;
            if (ReaderWord(file, &scaled))
                field = float(double(scaled) * 0.01);
        }
    if (v >= 12)
        ReadInt(file, &s->legacyInt1);
    if (v >= 14)
        ReadInt(file, &s->legacyInts3[5]);
    if (v >= 16)
        ReadIgnored(file);
    if (v >= 17)
        ReadInt(file, &s->legacyInts4[2]);
    if (v >= 18)
        ReadShorts(file, s->legacyShorts2, 6);
    if (v < 19)
        s->spinInt = 57;
    if (v < 20)
        s->tabsInt = 0;
    if (v < 21)
        s->fovInt = 50;
    if (v < 27)
        s->showFaces = 0;
    if (v < 28)
        s->outputProjection = WrapAdd(s->outputProjection, 1);
    if (v < 29 && s->outputProjection >= 25)
        s->outputProjection = WrapAdd(s->outputProjection, 1);
    if (v < 32 && s->outputProjection >= 34)
        s->outputProjection = WrapAdd(s->outputProjection, 1);
    if (v < 24) {
        s->legacyInts3[3] = 0;
        // In double: in single precision every multiple of 3 would come out one low.
        s->inputProjection = TruncToInt32(double(s->inputProjection) / 0.3);
    }
    if (v < 40 && s->outputProjection >= 16)
        s->outputProjection = WrapAdd(s->outputProjection, 1);
    if (s->outputProjection == kOutputRectilinear && v < 34)
        ConvertOldFieldOfView(s);
    if (v >= 22)
        ReadLegacyThumbnailBlock(file, workState, thumbnail);
    if (v == 30)
        return;  // version 30 ended after its picture
    if (v >= 23)
        ReadShorts(file, s->legacyShorts3, 3);
    if (v >= 26)
        for (int32_t i = 0; i < 2; ++i) {
            int32_t word = 0;
            if (ReaderWord(file, &word))
                s->legacyInts4[2] = word / 65536;
        }
    if (v >= 30) {
        ReadInt(file, &s->brickLayers);
        ReadInt(file, &s->legacyInt4);
        ReadInt(file, &s->spherePlan);
        ReadInt(file, &s->sphereStats);
    }
    if (v >= 33)
        ReadInt(file, &s->cubeSide);
    if (v >= 35) {
        ReadInt(file, &s->ldrawFile);
        ReadInt(file, &s->brickDiffusion);
        ReadInt(file, &s->brickColorset);
        ReadInt(file, &s->brickPlates);
    }
    if (v >= 36)
        ReadInt(file, &s->faceSize);
    if (v >= 37)
        ReadInt(file, &s->sharpenInt);
    if (v >= 38) {
        ReadInt(file, &s->transparentGaps);
        ReadInt(file, &s->showEdges);
    }
    if (v >= 40)
        ReadJpegThumbnailBlock(file, workState, thumbnail);
    if (v >= 41)
        ReadInt(file, &s->anamorphosis);
    if (v >= 42)
        ReadInt(file, &s->dehalo);
    if (v >= 43)
        ReadInt(file, &s->gridSpacing);
    if (v >= 44)
        ReadInt(file, &s->previewQuality);
    if (v < 45 && s->outputProjection == kOutputWinkelTripel) {
        s->outputProjection = kOutputGoresMulti;
        s->fovInt = 33;
    }
    if (v >= 46)
        ReadInt(file, &s->indicatrix);
    if (v >= 47) {
        ReadFloat(file, &s->latitude);
        ReadFloat(file, &s->longitude);
        ReadFloat(file, &s->spin);
        ReadFloat(file, &s->fov);
        ReadFloat(file, &s->tabs);
        ReadFloat(file, &s->sharpen);
    }
}

// The first word of a stream: its version, 0 when the file holds none.
int32_t ReadStreamVersion(FileHandle* file)
{
    int32_t version = 0;
    ReadWord(file, &version);
    return version;
}

float FiniteOr(float value, int32_t mirror) { return std::isfinite(value) ? value : float(mirror); }

// A view angle of some ten million degrees and more holds no whole degree a user could mean, and
// its radians overflow a float near the largest values: it is brought within a turn, which
// fmod does exactly.
float BoundedAngle(float value, int32_t mirror)
{
    constexpr float kLargestMeantAngle = 16777216.0f;  // 2^24: a float's last whole step of one
    value = FiniteOr(value, mirror);
    return std::fabs(value) >= kLargestMeantAngle ? std::fmod(value, 360.0f) : value;
}

}  // namespace

OSErr WriteSettingsStream(WorkState* workState, FileHandle* file, int16_t mode, PIWriteDescriptor token)
{
    if (mode == kStreamDescriptor)
        return WriteSettingsDescriptor(workState, token);
    return WriteStreamWords(workState, file);
}

OSErr WriteSettingsFile(WorkState* workState, const PathRecord* path)
{
    if (!path)
        return kFileOpenErr;
    FileHandle file;
    if (FileOpenStore(path->path, &file) != kNoErr)
        return kFileOpenErr;
    WriteSettingsStream(workState, &file, kStreamFile, nullptr);
    return FileFinishStore(&file, path->path);
}

OSErr ReadSettingsStream(WorkState* workState, const PathRecord* path, int16_t mode, uint8_t* found)
{
    const bool refuseLink = (mode & kReadUnlessLink) != 0;
    mode = int16_t(mode & ~kReadUnlessLink);
    FileHandle file;
    if (!path || FileOpen(path->path, &file, refuseLink ? kFileReadUnlessLink : kFileRead) != kNoErr)
        return kFileOpenErr;
    if (found)
        *found = 0;
    int32_t version = ReadStreamVersion(&file);
    if (version < 1) {
        FileClose(&file);
        return kReadErr;
    }
    // Later versions only add words at the end, which are not read.
    if (version > kSettingsVersion)
        version = kSettingsVersion;

    // Everything is read aside and taken over only when the whole stream was there, so that a
    // damaged file changes nothing.
    SettingsRecord scratch = *gSettings;
    scratch.settingsVersion = version;
    PendingThumbnail thumbnail;
    PendingThumbnailInit(&thumbnail, workState);
    StreamReader reader{&file, true};
    ReadStreamWords(&reader, &scratch, version, workState, &thumbnail);
    FileClose(&file);
    if (reader.complete)
        PendingThumbnailCommit(workState, &thumbnail, found);
    PendingThumbnailRelease(&thumbnail);
    if (!reader.complete)
        return kReadErr;
    if (mode == kReadThumbnailOnly)
        return kNoErr;
    const SettingsRecord before = *gSettings;
    *gSettings = scratch;
    // Every older stream, version 30 too (it ends after its picture, before its later fields),
    // has its render angles set from its whole degrees. Leaving a version-30 stream's as they were
    // would render the previous settings' view under this preset's whole degrees, which the
    // descriptor records and the next save writes beside them: two angles that disagree.
    UpgradeSettingsAngles();
    SettingsClampToValidRanges(gSettings, &before);
    return kNoErr;
}

OSErr ReadSettingsFile(WorkState* workState, const PathRecord* path)
{
    return ReadSettingsStream(workState, path, kReadLoad, nullptr);
}

OSErr ReadSettingsFileEx(WorkState* workState, const PathRecord* path, int16_t mode, uint8_t* found)
{
    return ReadSettingsStream(workState, path, mode, found);
}

int32_t SettingsFileVersion(const char* path)
{
    FileHandle file;
    if (FileOpen(path, &file, kFileRead) != kNoErr)
        return 0;
    const int32_t version = ReadStreamVersion(&file);
    FileClose(&file);
    return version;
}

void SettingsClampToValidRanges(SettingsRecord* settings, const SettingsRecord* fallback)
{
    FourCC code = 0;
    EnumIndexToCode(settings->inputProjection, kEnumInputType, &code);
    if (code == kEnumNoCode) {
        EnumIndexToCode(fallback->inputProjection, kEnumInputType, &code);
        settings->inputProjection = code == kEnumNoCode ? kInputEquirectangular : fallback->inputProjection;
    }
    EnumIndexToCode(settings->outputProjection, kEnumOutputType, &code);
    if (code == kEnumNoCode) {
        EnumIndexToCode(fallback->outputProjection, kEnumOutputType, &code);
        settings->outputProjection =
            code == kEnumNoCode ? kOutputEquirectangular : fallback->outputProjection;
    }
    // Settings of the 64-bit module (its presets, actions, memory dots) can name an output the
    // running module lacks: the 32-bit module holds 296 to 300 to its last, 295. The internal
    // codes above 300 that settings may hold are the same in both modules.
    if (settings->outputProjection > OutputListCount() && settings->outputProjection <= kOutputListCount64)
        settings->outputProjection = OutputListCount();
    settings->glueMode = ClampInt(settings->glueMode, kGlueNormal, kGlueScreendim);
    settings->gridSpacing = ClampInt(settings->gridSpacing, 1, 7);
    settings->previewQuality = ClampInt(settings->previewQuality, 1, 3);
    settings->brickLayers = ClampInt(settings->brickLayers, 3, 150);
    settings->brickColorset &= 0xFFF;
    settings->cubeSide = ClampInt(settings->cubeSide, 2, 30000);
    settings->faceSize = ClampInt(settings->faceSize, 2, 30000);
    settings->latitude = BoundedAngle(settings->latitude, settings->latitudeInt);
    settings->longitude = BoundedAngle(settings->longitude, settings->longitudeInt);
    settings->spin = BoundedAngle(settings->spin, settings->spinInt);
    settings->fov = FiniteOr(settings->fov, settings->fovInt);
    settings->tabs = FiniteOr(settings->tabs, settings->tabsInt);
    settings->sharpen = FiniteOr(settings->sharpen, settings->sharpenInt);
    for (float& value : settings->legacyScaled)
        value = FiniteOr(value, 0);
}
