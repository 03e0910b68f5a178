// The scripting descriptor: every key recorded and played back through a small descriptor
// store of the test's own, the host checks, and what a hostile descriptor can do.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "StreamTestSupport.h"
#include "host/EnumCodes.h"
#include "host/HostAccess.h"
#include "host/SettingsDescriptor.h"

namespace {

// Builds a key from the first four characters of text in order, so every literal passed must have
// at least four.
FourCC Code(const char* text) { return MakeFourCC(text[0], text[1], text[2], text[3]); }

// One entry of the store. Integers, booleans and enumerated values share integer (an enumerated
// value is cast into it), floats use real, and enumType is filled only for enumerated entries.
struct StoredValue {
    FourCC key;
    FourCC type;
    int32_t integer;
    double real;
    FourCC enumType;
};

// The descriptor store: what the write procedures put, the read procedures hand back.
std::vector<StoredValue> gStore;
// Index of the next entry GetKey hands out. The value getters read the entry just before it, so
// they only make sense after GetKey has returned 1.
size_t gReadAt = 0;
// Counted so a test can prove the reader never opened the descriptor.
int gOpenCount = 0;
// Returned by every close, so a test can choose which error the reader sees on closing.
OSErr gCloseError = kNoErr;
// Non-null tokens that are never dereferenced: every procedure works on the global store,
// whichever token it is given.
auto* const kToken = reinterpret_cast<PIReadDescriptor>(0x1);
auto* const kWriteToken = reinterpret_cast<PIWriteDescriptor>(0x2);

// Rewinds to the first entry so each read plays the whole store back. The key list is ignored, so
// every stored key is offered, wanted or not, duplicates included.
PIReadDescriptor OpenRead(Handle, FourCC*)
{
    ++gOpenCount;
    gReadAt = 0;
    return kToken;
}
// Stands for a host that has no descriptor to play back.
PIReadDescriptor OpenReadNothing(Handle, FourCC*) { return nullptr; }
OSErr CloseRead(PIReadDescriptor) { return gCloseError; }
// Returns 0 once the store is exhausted, which ends the reader's loop. Otherwise it copies the
// entry's key and type and then advances.
Boolean GetKey(PIReadDescriptor, FourCC* key, FourCC* type, int32_t* flags)
{
    if (gReadAt >= gStore.size())
        return 0;
    *key = gStore[gReadAt].key;
    *type = gStore[gReadAt].type;
    *flags = 0;
    ++gReadAt;
    return 1;
}
// The entry the last GetKey handed out.
const StoredValue& Current() { return gStore[gReadAt - 1]; }
// Refuses an entry of another type with kMissingParameterErr, as GetBoolean does. GetFloat and
// GetEnumerated do no such check, so a mistyped entry yields its unused field (0.0 or 0).
OSErr GetInteger(PIReadDescriptor, int32_t* value)
{
    if (Current().type != kTypeInteger)
        return kMissingParameterErr;
    *value = Current().integer;
    return kNoErr;
}
OSErr GetFloat(PIReadDescriptor, double* value)
{
    *value = Current().real;
    return kNoErr;
}
OSErr GetBoolean(PIReadDescriptor, Boolean* value)
{
    if (Current().type != kTypeBoolean)
        return kMissingParameterErr;
    *value = Boolean(Current().integer);
    return kNoErr;
}
// Hands back only the value. The enumeration type stored beside it never reaches the reader.
OSErr GetEnumerated(PIReadDescriptor, FourCC* value)
{
    *value = FourCC(Current().integer);
    return kNoErr;
}

PIWriteDescriptor OpenWrite() { return kWriteToken; }
// Hands the host no handle. The recorded entries stay in gStore, where the read procedures find
// them.
OSErr CloseWrite(PIWriteDescriptor, Handle* created)
{
    *created = nullptr;
    return kNoErr;
}
// Each put appends in call order, so the store's order is the order in which the writer recorded
// its keys.
OSErr PutInteger(PIWriteDescriptor, FourCC key, int32_t value)
{
    gStore.push_back({key, kTypeInteger, value, 0.0, 0});
    return kNoErr;
}
OSErr PutFloat(PIWriteDescriptor, FourCC key, const double* value)
{
    gStore.push_back({key, kTypeFloat, 0, *value, 0});
    return kNoErr;
}
OSErr PutBoolean(PIWriteDescriptor, FourCC key, Boolean value)
{
    gStore.push_back({key, kTypeBoolean, value, 0.0, 0});
    return kNoErr;
}
OSErr PutEnumerated(PIWriteDescriptor, FourCC key, FourCC type, FourCC value)
{
    gStore.push_back({key, kTypeEnumerated, int32_t(value), 0.0, type});
    return kNoErr;
}

// Wires both procedure sets into a descriptor-parameters block hung off a filter record, and
// points gFilterRecord and gResult at the fixture's members. TearDown nulls them again before the
// base teardown, so no later test is left holding pointers into a destroyed fixture.
class DescriptorTest : public SettingsFixture {
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        gStore.clear();
        gOpenCount = 0;
        gCloseError = kNoErr;
        readProcs_ = {};
        readProcs_.readDescriptorProcsVersion = kReadDescriptorProcsVersion;
        readProcs_.numReadDescriptorProcs = kReadDescriptorProcsCount;
        readProcs_.openReadDescriptorProc = OpenRead;
        readProcs_.closeReadDescriptorProc = CloseRead;
        readProcs_.getKeyProc = GetKey;
        readProcs_.getIntegerProc = GetInteger;
        readProcs_.getFloatProc = GetFloat;
        readProcs_.getBooleanProc = GetBoolean;
        readProcs_.getEnumeratedProc = GetEnumerated;
        writeProcs_ = {};
        writeProcs_.writeDescriptorProcsVersion = kWriteDescriptorProcsVersion;
        writeProcs_.numWriteDescriptorProcs = kWriteDescriptorProcsCount;
        writeProcs_.openWriteDescriptorProc = OpenWrite;
        writeProcs_.closeWriteDescriptorProc = CloseWrite;
        writeProcs_.putIntegerProc = PutInteger;
        writeProcs_.putFloatProc = PutFloat;
        writeProcs_.putBooleanProc = PutBoolean;
        writeProcs_.putEnumeratedProc = PutEnumerated;
        params_ = {};
        params_.playInfo = kPlayDisplay;
        params_.readDescriptorProcs = &readProcs_;
        params_.writeDescriptorProcs = &writeProcs_;
        record_ = {};
        record_.descriptorParameters = &params_;
        gFilterRecord = &record_;
        result_ = 0;
        gResult = &result_;
    }
    void TearDown() override
    {
        gFilterRecord = nullptr;
        gResult = nullptr;
        SettingsFixture::TearDown();
    }
    void Record() { ASSERT_EQ(WriteSettingsDescriptor(State(), kWriteToken), kNoErr); }

    ReadDescriptorProcs readProcs_{};
    WriteDescriptorProcs writeProcs_{};
    PIDescriptorParameters params_{};
    FilterRecord record_{};
    int16_t result_ = 0;
};

// Colours are multiples of 257 so that they survive the high-byte round trip. The float angles
// carry fractions, so a value can only come back through its float key and not through its whole
// degrees.
void FillEveryKey(SettingsRecord* s)
{
    s->tabColor = {215 * 257, 3 * 257, 255 * 257};
    s->backdropColor = {0, 128 * 257, 1 * 257};
    s->inputProjection = 31;
    s->latitudeInt = -45;
    s->spinInt = 12;
    s->outputProjection = 1043;
    s->flip = 1;
    s->hqpr = 5;
    s->longitudeInt = 100;
    s->tabsInt = 40;
    s->fovInt = 150;
    s->glueMode = 62;
    s->showFaces = 1;
    s->brickLayers = 40;
    s->spherePlan = 0;
    s->sphereStats = 0;
    s->cubeSide = 512;
    s->ldrawFile = 1;
    s->brickDiffusion = 1;
    s->brickColorset = 4095;
    s->brickPlates = 1;
    s->faceSize = 800;
    s->sharpenInt = 7;
    s->transparentGaps = 0;
    s->showEdges = 1;
    s->anamorphosis = 1;
    s->dehalo = 1;
    s->gridSpacing = 7;
    s->previewQuality = 2;
    s->indicatrix = 1;
    s->latitude = -45.125f;
    s->longitude = 100.5f;
    s->spin = 12.25f;
    s->fov = 150.75f;
    s->tabs = 40.5f;
    s->sharpen = 7.125f;
}

// The expected keys are the key list without "0015", which is not recorded. Comparing four-digit
// keys as strings orders them numerically, so the ranges "0034" to "0039" and "0028" to "0031"
// pick out the float and boolean keys.
TEST_F(DescriptorTest, EveryKeyIsRecordedInOrderWithItsType)
{
    Record();
    std::vector<FourCC> expectedKeys;
    for (int i = 0; gSettingsKeyList[i] != 0; ++i)
        if (gSettingsKeyList[i] != Code("0015"))
            expectedKeys.push_back(gSettingsKeyList[i]);
    ASSERT_EQ(gStore.size(), expectedKeys.size());
    for (size_t i = 0; i < gStore.size(); ++i) {
        EXPECT_EQ(gStore[i].key, expectedKeys[i]) << i;
        // Rebuilt from the key's bytes, high byte first, so the key can be compared as text.
        const std::string key{char(gStore[i].key >> 24), char(gStore[i].key >> 16), char(gStore[i].key >> 8),
                              char(gStore[i].key)};
        FourCC type = kTypeInteger;
        if (key == "Tiky" || key == "Toky" || key == "GLUE" || key == "Tgky")
            type = kTypeEnumerated;
        else if (key >= "0034" && key <= "0039")
            type = kTypeFloat;
        else if (key == "0011" || key == "0017" || key == "0019" || key == "0020" || key == "0022" ||
                 key == "0023" || key == "0025" || (key >= "0028" && key <= "0031") || key == "0033")
            type = kTypeBoolean;
        EXPECT_EQ(gStore[i].type, type) << key;
    }
    EXPECT_EQ(gStore[0].integer, 47);
}

TEST_F(DescriptorTest, RecordedSettingsPlayBackKeyForKey)
{
    FillEveryKey(&Settings());
    Record();
    const SettingsRecord recorded = Settings();
    SetDefaultSettings(State());
    EXPECT_EQ(ReadSettingsDescriptor(State()), 1);

    SettingsRecord expected = recorded;
    // Copied from the played-back record because playback leaves it alone. The memcmp covers only
    // the first sizeof(SettingsFields) bytes of the record.
    expected.previewQuality = Settings().previewQuality;  // recorded, never played back
    EXPECT_EQ(std::memcmp(&expected, &Settings(), sizeof(SettingsFields)), 0);
    // 255 x 257 = 65535, so a chooser's full blue returns unchanged.
    EXPECT_EQ(Settings().tabColor.blue, 65535);
    EXPECT_EQ(Settings().hqpr, 5);
    EXPECT_EQ(result_, 0);
}

// A colour goes out as its high byte and comes back spread as a chooser spreads it (v x 257):
// a chooser's colour survives whole, the low byte of any other is lost.
TEST_F(DescriptorTest, ColoursComeBackAsAChooserSpreadsThem)
{
    Settings().tabColor.red = 55255;  // 215 x 257
    // High byte 0, so it comes back as 0 and the low 255 is lost.
    Settings().tabColor.green = 255;
    // 215 x 256 = 55040. Its high byte is 215, which spreads back to 215 x 257 = 55255.
    Settings().tabColor.blue = 215 * 256;
    Record();
    ReadSettingsDescriptor(State());
    EXPECT_EQ(Settings().tabColor.red, 55255);
    EXPECT_EQ(Settings().tabColor.green, 0);
    EXPECT_EQ(Settings().tabColor.blue, 55255);
}

TEST_F(DescriptorTest, OldDescriptorTakesTheWholeDegrees)
{
    // Version 40 with only the whole-degree key: latitude is taken as 30.0.
    gStore = {{Code("Vers"), kTypeInteger, 40, 0, 0}, {Code("0008"), kTypeInteger, 30, 0, 0}};
    ReadSettingsDescriptor(State());
    EXPECT_EQ(Settings().latitude, 30.0f);
}

// Both sides of a view pair agree after playback: a float key sets its whole degrees, a
// whole-degree key its float unless the float key is there too; a descriptor without Vers is
// one of this version, so its float keys are kept.
TEST_F(DescriptorTest, ViewPairsAgreeAfterPlayback)
{
    // For example, "negative float" stores -12.5 and expects latitudeInt -12, which is truncation
    // rather than flooring. fov stays at the 120 it holds whenever no fov key comes. In both order
    // cases the float wins, whichever side comes first.
    struct Case {
        const char* name;
        std::vector<StoredValue> store;
        float latitude, fov;
        int32_t latitudeInt, fovInt;
    } cases[] = {
        {"no Vers",
         {{Code("0034"), kTypeFloat, 0, -90.0, 0}, {Code("0037"), kTypeFloat, 0, 110.0, 0}},
         -90.0f, 110.0f, -90, 110},
        {"float only",
         {{Code("Vers"), kTypeInteger, 47, 0, 0}, {Code("0034"), kTypeFloat, 0, 30.75, 0}},
         30.75f, 120.0f, 30, 120},
        {"negative float truncates toward zero",
         {{Code("Vers"), kTypeInteger, 47, 0, 0}, {Code("0034"), kTypeFloat, 0, -12.5, 0}},
         -12.5f, 120.0f, -12, 120},
        {"whole degrees only",
         {{Code("Vers"), kTypeInteger, 47, 0, 0}, {Code("0008"), kTypeInteger, 30, 0, 0},
          {Code("0014"), kTypeInteger, 95, 0, 0}},
         30.0f, 95.0f, 30, 95},
        {"float before whole degrees",
         {{Code("0034"), kTypeFloat, 0, 12.5, 0}, {Code("0008"), kTypeInteger, 30, 0, 0}},
         12.5f, 120.0f, 12, 120},
        {"whole degrees before float",
         {{Code("0008"), kTypeInteger, 30, 0, 0}, {Code("0034"), kTypeFloat, 0, 12.5, 0}},
         12.5f, 120.0f, 12, 120},
        {"old version takes the whole degrees",
         {{Code("Vers"), kTypeInteger, 40, 0, 0}, {Code("0034"), kTypeFloat, 0, 12.5, 0},
          {Code("0014"), kTypeInteger, 95, 0, 0}},
         12.0f, 95.0f, 12, 95},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset for each case, since the version decides which side of a pair wins, as the
        // old-version case shows.
        Settings().settingsVersion = 0;  // a new handle's
        gStore = c.store;
        ReadSettingsDescriptor(State());
        EXPECT_EQ(Settings().latitude, c.latitude);
        EXPECT_EQ(Settings().latitudeInt, c.latitudeInt);
        EXPECT_EQ(Settings().fov, c.fov);
        EXPECT_EQ(Settings().fovInt, c.fovInt);
    }
}

TEST_F(DescriptorTest, UnknownOrHostileValuesKeepTheDefaults)
{
    SettingsRecord defaults = Settings();
    // The three enumerators are unknown to their types. NaN and 1e300 are not valid angles, and
    // Xtra is not a settings key. The three huge or negative integers end at 150, 2 and 65535, not
    // at the values given.
    gStore = {
        {Code("Vers"), kTypeInteger, 47, 0, 0},
        {Code("Toky"), kTypeEnumerated, int32_t(Code("Zzzz")), 0, kEnumOutputType},
        {Code("Tiky"), kTypeEnumerated, int32_t(Code("Ti17")), 0, kEnumInputType},
        {Code("GLUE"), kTypeEnumerated, int32_t(Code("<NO>")), 0, kEnumGlueType},
        {Code("0018"), kTypeInteger, 100000000, 0, 0},
        {Code("0021"), kTypeInteger, -3, 0, 0},
        {Code("0001"), kTypeInteger, 100000, 0, 0},
        {Code("0034"), kTypeFloat, 0, NAN, 0},
        {Code("0035"), kTypeFloat, 0, 1e300, 0},
        {Code("Xtra"), kTypeInteger, 5, 0, 0},
    };
    ReadSettingsDescriptor(State());
    EXPECT_EQ(Settings().outputProjection, defaults.outputProjection);
    EXPECT_EQ(Settings().inputProjection, defaults.inputProjection);
    EXPECT_EQ(Settings().glueMode, defaults.glueMode);
    EXPECT_EQ(Settings().brickLayers, 150);
    EXPECT_EQ(Settings().cubeSide, 2);
    EXPECT_EQ(Settings().tabColor.red, 65535);
    EXPECT_EQ(Settings().latitude, defaults.latitude);
    EXPECT_EQ(Settings().longitude, defaults.longitude);
}

TEST_F(DescriptorTest, PlayInfoDecidesTheDialog)
{
    for (int16_t play : {int16_t(0), int16_t(1), int16_t(2)}) {
        params_.playInfo = play;
        // Seeded with 7 so the test can see that it is overwritten in every case. Only play 1
        // leaves it 1, and only play 1 makes the read return 1.
        State()->showDialog = 7;
        EXPECT_EQ(ReadSettingsDescriptor(State()), play == 1 ? 1 : 0);
        EXPECT_EQ(State()->showDialog, play == 1 ? 1 : 0);
    }
}

TEST_F(DescriptorTest, HostsWithoutDescriptorsOrProcedures)
{
    State()->showDialog = 1;
    // A host with this signature is treated as having no descriptors. The read returns 0 without
    // ever opening the store.
    record_.hostSig = Code("PSP9");
    EXPECT_TRUE(HostIsWithoutDescriptors());
    EXPECT_FALSE(BeginReadSettingsDescriptor(State()));
    EXPECT_EQ(ReadSettingsDescriptor(State()), 0);
    EXPECT_EQ(gOpenCount, 0);

    record_.hostSig = Code("8BIM");
    EXPECT_TRUE(BeginReadSettingsDescriptor(State()));
    // A descriptor-aware host without read procedures: begin fails, yet the read returns 1 and
    // leaves showDialog at 1.
    params_.readDescriptorProcs = nullptr;
    EXPECT_FALSE(BeginReadSettingsDescriptor(State()));
    EXPECT_EQ(ReadSettingsDescriptor(State()), 1);
    EXPECT_EQ(State()->showDialog, 1);
}

TEST_F(DescriptorTest, NoDescriptorStillUpgradesTheAngles)
{
    readProcs_.openReadDescriptorProc = OpenReadNothing;
    // A version-40 record with no descriptor still gets its float latitude derived from
    // latitudeInt (12 becomes 12.0). oldGrid stays as it was.
    Settings().settingsVersion = 40;
    Settings().latitudeInt = 12;
    Settings().oldGrid = 9;
    EXPECT_FALSE(BeginReadSettingsDescriptor(State()));
    ReadSettingsDescriptor(State());
    EXPECT_EQ(Settings().latitude, 12.0f);
    EXPECT_EQ(Settings().oldGrid, 9);
}

TEST_F(DescriptorTest, CloseErrorsReachTheResultWord)
{
    // A close that reports kMissingParameterErr leaves the result word at 0. Any other close
    // error, here -50, is written into it.
    gCloseError = kMissingParameterErr;
    ReadSettingsDescriptor(State());
    EXPECT_EQ(result_, 0);
    gCloseError = -50;
    ReadSettingsDescriptor(State());
    EXPECT_EQ(result_, -50);
}

}  // namespace
