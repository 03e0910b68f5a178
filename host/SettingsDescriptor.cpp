// The settings as scripting keys: read from the host's descriptor at start, written into a
// new one at finish.
#include "host/SettingsDescriptor.h"

#include <cmath>

#include "host/EnumCodes.h"
#include "host/HostAccess.h"
#include "host/RectColor.h"
#include "host/SettingsRecord.h"
#include "host/SettingsStream.h"
#include "host/WorkState.h"

namespace {

constexpr FourCC Key(const char (&text)[5])
{
    return MakeFourCC(text[0], text[1], text[2], text[3]);
}

// Hosts that offer descriptor procedures but must not be asked for a descriptor.
constexpr FourCC kHostSigPSP8 = Key("PSP8");
constexpr FourCC kHostSigPSP9 = Key("PSP9");

// The channel's high byte goes into the descriptor, and comes back spread over 16 bits as the
// dialog's colour choosers spread theirs (v x 257): the colour played back renders as the one
// recorded, where v x 256 would come back a level darker. Only the low byte of a colour that no
// chooser made is lost.
int32_t ColorToKey(uint16_t channel) { return channel >> 8; }

// Flags are recorded as booleans; a host that hands one back as an integer is understood too.
void ReadFlag(PIReadDescriptor token, FourCC type, int32_t* field)
{
    if (type == kTypeInteger) {
        int32_t value = 0;
        if (DescriptorGetInteger(token, &value) == kNoErr)
            *field = value != 0 ? 1 : 0;
        return;
    }
    Boolean value = 0;
    if (DescriptorGetBoolean(token, &value) == kNoErr)
        *field = value != 0 ? 1 : 0;
}

void ReadInteger(PIReadDescriptor token, int32_t* field)
{
    int32_t value = 0;
    if (DescriptorGetInteger(token, &value) == kNoErr)
        *field = value;
}

void ReadColorChannel(PIReadDescriptor token, uint16_t* channel)
{
    int32_t value = 0;
    if (DescriptorGetInteger(token, &value) == kNoErr)
        *channel = ColorChannelFrom8Bits(value);
}

// An enumerator without an index keeps the field's value (the default).
void ReadEnumerated(PIReadDescriptor token, FourCC enumType, int32_t* field)
{
    FourCC code = 0;
    int32_t index = 0;
    if (DescriptorGetEnumerated(token, &code) == kNoErr && EnumCodeToIndex(enumType, code, &index))
        *field = index;
}

// The six view values exist twice, as floats (what the render uses) and as whole degrees. A
// float key sets both sides of its pair; a whole-degree key sets both unless the float key of
// its pair is read too, which is the more exact of the two, whatever order the host keeps.
// Read key by key, each would set only its own side; but every other writer of a new value sets
// both sides of its pair, and a side left as it was would go on into the step recorded at finish,
// the settings files and the older readers of both: a played latitude of 30.5 would be recorded
// with whole degrees of 0, and a script that gives only whole degrees would render at the
// defaults' angles.
struct ViewPairs {
    int32_t* whole[6];
    float* exact[6];
    bool exactRead[6];
};

ViewPairs ViewPairsOf(SettingsRecord* s)
{
    return ViewPairs{{&s->latitudeInt, &s->longitudeInt, &s->spinInt, &s->fovInt, &s->tabsInt, &s->sharpenInt},
                     {&s->latitude, &s->longitude, &s->spin, &s->fov, &s->tabs, &s->sharpen},
                     {false, false, false, false, false, false}};
}

void ReadWholeDegrees(PIReadDescriptor token, ViewPairs* pairs, int pair)
{
    int32_t value = 0;
    if (pairs->exactRead[pair] || DescriptorGetInteger(token, &value) != kNoErr)
        return;
    *pairs->whole[pair] = value;
    *pairs->exact[pair] = float(value);
}

void ReadExactDegrees(PIReadDescriptor token, ViewPairs* pairs, int pair)
{
    double value = 0.0;
    if (DescriptorGetFloat(token, &value) != kNoErr || !std::isfinite(float(value)))
        return;
    const float exact = float(value);
    *pairs->exact[pair] = exact;
    // Truncated, as every other writer of a pair makes its whole degrees; held in the int range.
    *pairs->whole[pair] = exact >= 2147483520.0f ? INT32_MAX : exact <= -2147483648.0f ? INT32_MIN : int32_t(exact);
    pairs->exactRead[pair] = true;
}

void ReadKey(PIReadDescriptor token, FourCC key, FourCC type, SettingsRecord* s, ViewPairs* pairs)
{
    switch (key) {
    case Key("Vers"): ReadInteger(token, &s->settingsVersion); break;
    case Key("0001"): ReadColorChannel(token, &s->tabColor.red); break;
    case Key("0002"): ReadColorChannel(token, &s->tabColor.green); break;
    case Key("0003"): ReadColorChannel(token, &s->tabColor.blue); break;
    case Key("0004"): ReadColorChannel(token, &s->backdropColor.red); break;
    case Key("0005"): ReadColorChannel(token, &s->backdropColor.green); break;
    case Key("0006"): ReadColorChannel(token, &s->backdropColor.blue); break;
    case Key("Tiky"): ReadEnumerated(token, kEnumInputType, &s->inputProjection); break;
    case Key("0008"): ReadWholeDegrees(token, pairs, 0); break;
    case Key("0009"): ReadWholeDegrees(token, pairs, 2); break;
    case Key("Toky"): ReadEnumerated(token, kEnumOutputType, &s->outputProjection); break;
    case Key("0011"): ReadFlag(token, type, &s->flip); break;
    case Key("hqpr"):
        // Recorded as an integer; read back as it was recorded.
        if (type == kTypeBoolean)
            ReadFlag(token, type, &s->hqpr);
        else
            ReadInteger(token, &s->hqpr);
        break;
    case Key("0012"): ReadWholeDegrees(token, pairs, 1); break;
    case Key("0013"): ReadWholeDegrees(token, pairs, 4); break;
    case Key("0014"): ReadWholeDegrees(token, pairs, 3); break;
    case Key("GLUE"): ReadEnumerated(token, kEnumGlueType, &s->glueMode); break;
    case Key("0017"): ReadFlag(token, type, &s->showFaces); break;
    case Key("0018"): ReadInteger(token, &s->brickLayers); break;
    case Key("0019"): ReadFlag(token, type, &s->spherePlan); break;
    case Key("0020"): ReadFlag(token, type, &s->sphereStats); break;
    case Key("0021"): ReadInteger(token, &s->cubeSide); break;
    case Key("0022"): ReadFlag(token, type, &s->ldrawFile); break;
    case Key("0023"): ReadFlag(token, type, &s->brickDiffusion); break;
    case Key("0024"): ReadInteger(token, &s->brickColorset); break;
    case Key("0025"): ReadFlag(token, type, &s->brickPlates); break;
    case Key("0026"): ReadInteger(token, &s->faceSize); break;
    case Key("0027"): ReadWholeDegrees(token, pairs, 5); break;
    case Key("0028"): ReadFlag(token, type, &s->transparentGaps); break;
    case Key("0029"): ReadFlag(token, type, &s->showEdges); break;
    case Key("0030"): ReadFlag(token, type, &s->anamorphosis); break;
    case Key("0031"): ReadFlag(token, type, &s->dehalo); break;
    case Key("Tgky"): ReadEnumerated(token, kEnumGridType, &s->gridSpacing); break;
    case Key("0033"): ReadFlag(token, type, &s->indicatrix); break;
    case Key("0034"): ReadExactDegrees(token, pairs, 0); break;
    case Key("0035"): ReadExactDegrees(token, pairs, 1); break;
    case Key("0036"): ReadExactDegrees(token, pairs, 2); break;
    case Key("0037"): ReadExactDegrees(token, pairs, 3); break;
    case Key("0038"): ReadExactDegrees(token, pairs, 4); break;
    case Key("0039"): ReadExactDegrees(token, pairs, 5); break;
    default: break;  // 0015, 0032 and keys of others
    }
}

// Keeps the first error of a run of puts.
void Note(OSErr* result, OSErr err)
{
    if (*result == kNoErr)
        *result = err;
}

void PutEnumerated(OSErr* result, PIWriteDescriptor token, FourCC key, FourCC enumType, int32_t index)
{
    FourCC code = kEnumNoCode;
    EnumIndexToCode(index, enumType, &code);
    Note(result, DescriptorPutEnumerated(token, key, enumType, code));
}

void PutFlag(OSErr* result, PIWriteDescriptor token, FourCC key, int32_t field)
{
    Note(result, DescriptorPutBoolean(token, key, Boolean(uint8_t(field))));
}

}  // namespace

FourCC gSettingsKeyList[43] = {
    Key("Vers"), Key("0001"), Key("0002"), Key("0003"), Key("0004"), Key("0005"), Key("0006"),
    Key("Tiky"), Key("0008"), Key("0009"), Key("Toky"), Key("0011"), Key("hqpr"), Key("0012"),
    Key("0013"), Key("0014"), Key("0015"), Key("GLUE"), Key("0017"), Key("0018"), Key("0019"),
    Key("0020"), Key("0021"), Key("0022"), Key("0023"), Key("0024"), Key("0025"), Key("0026"),
    Key("0027"), Key("0028"), Key("0029"), Key("0030"), Key("0031"), Key("Tgky"), Key("0032"),
    Key("0033"), Key("0034"), Key("0035"), Key("0036"), Key("0037"), Key("0038"), Key("0039"),
    0,
};

PIReadDescriptor OpenReadDescriptor(FourCC* keyList)
{
    ReadDescriptorProcs* procs = HostGetReadDescriptorProcs();
    PIDescriptorParameters* params = HostGetDescriptorParameters();
    if (!procs || !params || !procs->openReadDescriptorProc)
        return nullptr;
    return procs->openReadDescriptorProc(params->descriptor, keyList);
}

bool DescriptorGetKey(PIReadDescriptor token, FourCC* key, FourCC* type, int32_t* flags)
{
    ReadDescriptorProcs* procs = HostGetReadDescriptorProcs();
    if (!procs || !procs->getKeyProc)
        return false;
    return procs->getKeyProc(token, key, type, flags) != 0;
}

OSErr DescriptorGetInteger(PIReadDescriptor token, int32_t* value)
{
    ReadDescriptorProcs* procs = HostGetReadDescriptorProcs();
    return procs && procs->getIntegerProc ? procs->getIntegerProc(token, value) : OSErr(kMissingParameterErr);
}

OSErr DescriptorGetFloat(PIReadDescriptor token, double* value)
{
    ReadDescriptorProcs* procs = HostGetReadDescriptorProcs();
    return procs && procs->getFloatProc ? procs->getFloatProc(token, value) : OSErr(kMissingParameterErr);
}

OSErr DescriptorGetBoolean(PIReadDescriptor token, Boolean* value)
{
    ReadDescriptorProcs* procs = HostGetReadDescriptorProcs();
    return procs && procs->getBooleanProc ? procs->getBooleanProc(token, value) : OSErr(kMissingParameterErr);
}

OSErr DescriptorGetEnumerated(PIReadDescriptor token, FourCC* value)
{
    ReadDescriptorProcs* procs = HostGetReadDescriptorProcs();
    return procs && procs->getEnumeratedProc ? procs->getEnumeratedProc(token, value) : OSErr(kMissingParameterErr);
}

OSErr DescriptorPutInteger(PIWriteDescriptor token, FourCC key, int32_t value)
{
    WriteDescriptorProcs* procs = HostGetWriteDescriptorProcs();
    return procs && procs->putIntegerProc ? procs->putIntegerProc(token, key, value) : OSErr(kMissingParameterErr);
}

OSErr DescriptorPutFloat(PIWriteDescriptor token, FourCC key, double value)
{
    WriteDescriptorProcs* procs = HostGetWriteDescriptorProcs();
    return procs && procs->putFloatProc ? procs->putFloatProc(token, key, &value) : OSErr(kMissingParameterErr);
}

OSErr DescriptorPutBoolean(PIWriteDescriptor token, FourCC key, Boolean value)
{
    WriteDescriptorProcs* procs = HostGetWriteDescriptorProcs();
    return procs && procs->putBooleanProc ? procs->putBooleanProc(token, key, value) : OSErr(kMissingParameterErr);
}

OSErr DescriptorPutEnumerated(PIWriteDescriptor token, FourCC key, FourCC type, FourCC value)
{
    WriteDescriptorProcs* procs = HostGetWriteDescriptorProcs();
    return procs && procs->putEnumeratedProc ? procs->putEnumeratedProc(token, key, type, value)
                                             : OSErr(kMissingParameterErr);
}

bool HostIsWithoutDescriptors()
{
    const FourCC sig = HostGetHostSig();
    return sig == kHostSigPSP8 || sig == kHostSigPSP9;
}

bool BeginReadSettingsDescriptor(WorkState* /*workState*/)
{
    if (HostIsWithoutDescriptors() || !HostReadDescriptorProcsAvailable())
        return false;
    PIReadDescriptor token = OpenReadDescriptor(gSettingsKeyList);
    if (!token)
        return false;
    // Only a test: closed again without disposing of the descriptor, which is read later.
    HostGetReadDescriptorProcs()->closeReadDescriptorProc(token);
    return true;
}

int32_t ReadSettingsDescriptor(WorkState* workState)
{
    if (HostIsWithoutDescriptors())
        return 0;
    if (!HostReadDescriptorProcsAvailable())
        return 1;
    PIReadDescriptor token = OpenReadDescriptor(gSettingsKeyList);
    if (token) {
        SetDefaultSettings(workState);
        // A descriptor without Vers is taken as one of this version: a recorded action or a
        // script that gives only some keys keeps its float view values.
        gSettings->settingsVersion = kSettingsVersion;
        const SettingsRecord defaults = *gSettings;
        ViewPairs pairs = ViewPairsOf(gSettings);
        FourCC key = 0;
        FourCC type = 0;
        int32_t flags = 0;
        while (DescriptorGetKey(token, &key, &type, &flags))
            ReadKey(token, key, type, gSettings, &pairs);
        const OSErr err = HostCloseReadDescriptor(token);
        if (err != kNoErr && err != kMissingParameterErr)
            HostSetResult(err);
        UpgradeSettingsAngles();
        SettingsClampToValidRanges(gSettings, &defaults);
    } else {
        UpgradeSettingsAngles();
    }
    workState->showDialog = HostGetDescriptorParameters()->playInfo == kPlayDisplay ? 1 : 0;
    return workState->showDialog;
}

int16_t WriteSettingsDescriptor(WorkState* /*workState*/, PIWriteDescriptor token)
{
    SettingsRecord* s = gSettings;
    s->settingsVersion = kSettingsVersion;
    OSErr result = kNoErr;
    Note(&result, DescriptorPutInteger(token, Key("Vers"), s->settingsVersion));
    Note(&result, DescriptorPutInteger(token, Key("0001"), ColorToKey(s->tabColor.red)));
    Note(&result, DescriptorPutInteger(token, Key("0002"), ColorToKey(s->tabColor.green)));
    Note(&result, DescriptorPutInteger(token, Key("0003"), ColorToKey(s->tabColor.blue)));
    Note(&result, DescriptorPutInteger(token, Key("0004"), ColorToKey(s->backdropColor.red)));
    Note(&result, DescriptorPutInteger(token, Key("0005"), ColorToKey(s->backdropColor.green)));
    Note(&result, DescriptorPutInteger(token, Key("0006"), ColorToKey(s->backdropColor.blue)));
    PutEnumerated(&result, token, Key("Tiky"), kEnumInputType, s->inputProjection);
    Note(&result, DescriptorPutInteger(token, Key("0008"), s->latitudeInt));
    Note(&result, DescriptorPutInteger(token, Key("0009"), s->spinInt));
    PutEnumerated(&result, token, Key("Toky"), kEnumOutputType, s->outputProjection);
    PutFlag(&result, token, Key("0011"), s->flip);
    Note(&result, DescriptorPutInteger(token, Key("hqpr"), s->hqpr));
    Note(&result, DescriptorPutInteger(token, Key("0012"), s->longitudeInt));
    Note(&result, DescriptorPutInteger(token, Key("0013"), s->tabsInt));
    Note(&result, DescriptorPutInteger(token, Key("0014"), s->fovInt));
    PutEnumerated(&result, token, Key("GLUE"), kEnumGlueType, s->glueMode);
    PutFlag(&result, token, Key("0017"), s->showFaces);
    Note(&result, DescriptorPutInteger(token, Key("0018"), s->brickLayers));
    PutFlag(&result, token, Key("0019"), s->spherePlan);
    PutFlag(&result, token, Key("0020"), s->sphereStats);
    Note(&result, DescriptorPutInteger(token, Key("0021"), s->cubeSide));
    PutFlag(&result, token, Key("0022"), s->ldrawFile);
    PutFlag(&result, token, Key("0023"), s->brickDiffusion);
    Note(&result, DescriptorPutInteger(token, Key("0024"), s->brickColorset));
    PutFlag(&result, token, Key("0025"), s->brickPlates);
    Note(&result, DescriptorPutInteger(token, Key("0026"), s->faceSize));
    Note(&result, DescriptorPutInteger(token, Key("0027"), s->sharpenInt));
    PutFlag(&result, token, Key("0028"), s->transparentGaps);
    PutFlag(&result, token, Key("0029"), s->showEdges);
    PutFlag(&result, token, Key("0030"), s->anamorphosis);
    PutFlag(&result, token, Key("0031"), s->dehalo);
    PutEnumerated(&result, token, Key("Tgky"), kEnumGridType, s->gridSpacing);
    Note(&result, DescriptorPutInteger(token, Key("0032"), s->previewQuality));
    PutFlag(&result, token, Key("0033"), s->indicatrix);
    Note(&result, DescriptorPutFloat(token, Key("0034"), double(s->latitude)));
    Note(&result, DescriptorPutFloat(token, Key("0035"), double(s->longitude)));
    Note(&result, DescriptorPutFloat(token, Key("0036"), double(s->spin)));
    Note(&result, DescriptorPutFloat(token, Key("0037"), double(s->fov)));
    Note(&result, DescriptorPutFloat(token, Key("0038"), double(s->tabs)));
    Note(&result, DescriptorPutFloat(token, Key("0039"), double(s->sharpen)));
    return result;
}
