// The settings stream: the exact bytes of a version-47 stream, the round trip, the upgrades of
// older versions, and files that are damaged, hostile or not streams at all.
#include <cmath>
#include <cstring>
#include <filesystem>

#include <gtest/gtest.h>

#include "StreamTestSupport.h"
#include "TempFolderTest.h"
#include "host/SettingsStream.h"
#include "projection/ProjectionNames.h"

namespace {

// Tests the settings stream reader and writer against hand-built byte images. FillDistinct gives
// each field its own value, ExpectedVersion47 turns a record into the big-endian 384-byte image
// the writer must produce, and OldStream with MakeOldStream builds older-version streams by
// appending each word only when the version being built already has it. The StreamTest fixture
// writes such bytes into its temporary folder and hands that file to ReadSettingsFile. Results are
// then checked field by field, or by memcmp of whole records, to show that a failed read leaves
// the record untouched.
uint32_t FloatBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

// Every stream field gets a value of its own, so that a word in the wrong place shows.
void FillDistinct(SettingsRecord* s)
{
    s->tabColor = {1001, 1002, 1003};
    s->backdropColor = {2001, 2002, 65535};
    for (int i = 0; i < 3; ++i) {
        s->legacyShorts1[i] = uint16_t(3001 + i);
        s->legacyShorts3[i] = uint16_t(3101 + i);
        s->legacyShorts4[i] = uint16_t(3201 + i);
        s->legacyInts1[i] = 4001 + i;
        s->legacyInts4[i] = 4101 + i;
    }
    for (int i = 0; i < 6; ++i) {
        s->legacyShorts2[i] = uint16_t(3301 + i);
        s->legacyInts3[i] = 4201 + i;
        // Multiples of 1.25 are exact in binary, so the scaled word ExpectedVersion47 derives is
        // exactly 125 * (i + 1): 125, 250, up to 750.
        s->legacyScaled[i] = 1.25f * float(i + 1);
    }
    for (int i = 0; i < 4; ++i)
        s->legacyInts2[i] = 4301 + i;
    s->legacyColor = {5001, 5002, 5003};
    s->inputProjection = 7;
    s->latitudeInt = -33;
    s->spinInt = 44;
    s->outputProjection = 137;
    s->flip = 1;
    s->hqpr = 5;
    s->legacyInt1 = 21;
    s->legacyInt2 = 6002;
    s->legacyInt3 = 6003;
    s->legacyInt4 = 6004;
    s->legacyInt5 = 6005;
    s->longitudeInt = -170;
    s->tabsInt = 12;
    s->fovInt = 95;
    s->oldGrid = 2;
    s->glueMode = 61;
    s->showFaces = 1;
    s->brickLayers = 77;
    s->spherePlan = 0;
    s->sphereStats = 1;
    s->cubeSide = 1024;
    s->ldrawFile = 1;
    s->brickDiffusion = 1;
    // 0x5A5 fits in 12 bits, below the 0xFFF that HostileValuesAreClamped expects a read to clamp
    // to.
    s->brickColorset = 0x5A5;
    s->brickPlates = 1;
    s->faceSize = 640;
    s->sharpenInt = 17;
    s->transparentGaps = 0;
    s->showEdges = 1;
    s->anamorphosis = 1;
    s->dehalo = 1;
    s->gridSpacing = 6;
    s->previewQuality = 2;
    s->indicatrix = 1;
    // The float view values differ from their whole-degree fields (-33.25 against -33), so a
    // reader or writer that derives one from the other would show.
    s->latitude = -33.25f;
    s->longitude = -170.5f;
    s->spin = 44.125f;
    s->fov = 95.75f;
    s->tabs = 12.5f;
    s->sharpen = 17.0625f;
}

// The version-47 layout, word by word at its byte offset, built from the format's table.
std::vector<uint8_t> ExpectedVersion47(const SettingsRecord& s)
{
    // Offsets are in bytes from the start of the stream. Signed fields are cast to uint32_t, so a
    // negative value such as -33 appears as its two's complement word 0xFFFFFFDF.
    struct Word {
        int32_t offset;
        uint32_t value;
    };
    // Fields do not follow array order: legacyInts3 is split over offsets 160, 112, 116, 176, 180
    // and 224, and legacyColor is written twice, at 120 and 132. Offsets 172 and 228 always hold
    // 1, 260 and 336 hold 0, and 276 and 280 hold -1.
    std::vector<Word> words = {
        {0, 47},
        {4, s.tabColor.red}, {8, s.tabColor.green}, {12, s.tabColor.blue},
        {16, s.backdropColor.red}, {20, s.backdropColor.green}, {24, s.backdropColor.blue},
        {28, s.legacyShorts1[0]}, {32, s.legacyShorts1[1]}, {36, s.legacyShorts1[2]},
        {40, uint32_t(s.inputProjection)},
        {44, uint32_t(s.legacyInts1[0])}, {48, uint32_t(s.legacyInts1[1])}, {52, uint32_t(s.legacyInts1[2])},
        {56, uint32_t(s.latitudeInt)}, {60, uint32_t(s.spinInt)},
        {64, uint32_t(s.legacyInts2[0])}, {68, uint32_t(s.legacyInts2[1])},
        {72, uint32_t(s.legacyInts2[2])}, {76, uint32_t(s.legacyInts2[3])},
        {80, uint32_t(s.outputProjection)}, {84, uint32_t(s.flip)}, {88, uint32_t(s.hqpr)},
        {92, uint32_t(s.legacyInt2)}, {96, uint32_t(s.longitudeInt)}, {100, uint32_t(s.tabsInt)},
        {104, uint32_t(s.legacyInt5)}, {108, uint32_t(s.legacyInt3)},
        {112, uint32_t(s.legacyInts3[1])}, {116, uint32_t(s.legacyInts3[2])},
        {120, s.legacyColor.red}, {124, s.legacyColor.green}, {128, s.legacyColor.blue},
        {132, s.legacyColor.red}, {136, s.legacyColor.green}, {140, s.legacyColor.blue},
        {144, s.legacyShorts4[0]}, {148, s.legacyShorts4[1]}, {152, s.legacyShorts4[2]},
        {156, uint32_t(s.fovInt)}, {160, uint32_t(s.legacyInts3[0])}, {164, uint32_t(s.oldGrid)},
        {168, uint32_t(s.glueMode)}, {172, 1},
        {176, uint32_t(s.legacyInts3[3])}, {180, uint32_t(s.legacyInts3[4])}, {184, uint32_t(s.showFaces)},
        {188, uint32_t(s.legacyInts4[0])}, {192, uint32_t(s.legacyInts4[1])},
        {220, uint32_t(s.legacyInt1)}, {224, uint32_t(s.legacyInts3[5])}, {228, 1},
        {232, uint32_t(s.legacyInts4[2])},
        {260, 0},
        {264, s.legacyShorts3[0]}, {268, s.legacyShorts3[1]}, {272, s.legacyShorts3[2]},
        {276, 0xFFFFFFFFu}, {280, 0xFFFFFFFFu},
        {284, uint32_t(s.brickLayers)}, {288, uint32_t(s.legacyInt4)}, {292, uint32_t(s.spherePlan)},
        {296, uint32_t(s.sphereStats)}, {300, uint32_t(s.cubeSide)}, {304, uint32_t(s.ldrawFile)},
        {308, uint32_t(s.brickDiffusion)}, {312, uint32_t(s.brickColorset)}, {316, uint32_t(s.brickPlates)},
        {320, uint32_t(s.faceSize)}, {324, uint32_t(s.sharpenInt)}, {328, uint32_t(s.transparentGaps)},
        {332, uint32_t(s.showEdges)},
        {336, 0},
        {340, uint32_t(s.anamorphosis)}, {344, uint32_t(s.dehalo)}, {348, uint32_t(s.gridSpacing)},
        {352, uint32_t(s.previewQuality)}, {356, uint32_t(s.indicatrix)},
        {360, FloatBits(s.latitude)}, {364, FloatBits(s.longitude)}, {368, FloatBits(s.spin)},
        {372, FloatBits(s.fov)}, {376, FloatBits(s.tabs)}, {380, FloatBits(s.sharpen)},
    };
    // Offsets 196 to 216 hold the scaled values, computed in double and truncated toward zero:
    // 2.5f gives 250.
    for (int i = 0; i < 6; ++i)
        words.push_back({196 + 4 * i, uint32_t(int32_t(std::trunc(double(s.legacyScaled[i]) * 100.0)))});
    for (int i = 0; i < 6; ++i)
        words.push_back({236 + 4 * i, s.legacyShorts2[i]});
    // With the two loops, the table covers all 96 words of the 384 bytes. An offset missing from
    // it would leave 0xEE bytes and fail the comparison.
    std::vector<uint8_t> bytes(384, 0xEE);
    for (const Word& w : words) {
        // High byte first: version 47 is written as 00 00 00 2F.
        bytes[size_t(w.offset)] = uint8_t(w.value >> 24);
        bytes[size_t(w.offset) + 1] = uint8_t(w.value >> 16);
        bytes[size_t(w.offset) + 2] = uint8_t(w.value >> 8);
        bytes[size_t(w.offset) + 3] = uint8_t(w.value);
    }
    return bytes;
}

// A stream of an older version, holding the words that version holds, in table order.
struct OldStream {
    int32_t version;
    std::vector<uint8_t> bytes;
    // The version word opens every stream, whatever the version.
    explicit OldStream(int32_t v) : version(v) { AppendWordBE(&bytes, uint32_t(v)); }
    // `from` is the first version whose layout has this word, so one call sequence yields each
    // version's layout. With version 10, Word(12, 21) appends nothing.
    void Word(int32_t from, int32_t value)
    {
        if (version >= from)
            AppendWordBE(&bytes, uint32_t(value));
    }
};

// Every word up to the legacy picture block; the fields picked out are given by the caller.
struct OldFields {
    int32_t input = 1;
    int32_t latitude = 10;
    int32_t spin = 20;
    int32_t output = 1;
    int32_t longitude = 30;
    int32_t tabs = 33;
    int32_t fov = 120;
    int32_t oldGrid = 0;
    int32_t brickLayers = 20;
    int32_t anamorphosis = 1;
};

// Words are counted with the version word as word 0, so longitude is word 24, at byte 96 as in
// version 47. With legacyPicture, versions from 22 get a 1 word, a side of 64 and a 0 word,
// followed by 64 * 64 * 3 bytes of 0x7F.
std::vector<uint8_t> MakeOldStream(int32_t version, const OldFields& f, bool legacyPicture = false)
{
    OldStream s(version);
    for (int i = 0; i < 9; ++i)
        s.Word(1, 100 * (i + 1));  // tab, backdrop, legacy shorts
    s.Word(1, f.input);
    for (int i = 0; i < 3; ++i)
        s.Word(1, 0);
    s.Word(1, f.latitude);
    s.Word(1, f.spin);
    for (int i = 0; i < 4; ++i)
        s.Word(1, 0);
    s.Word(1, f.output);
    s.Word(1, 0);  // flip
    s.Word(1, 0);  // hqpr
    s.Word(1, 0);
    s.Word(1, f.longitude);
    s.Word(1, f.tabs);
    for (int i = 0; i < 10; ++i)
        s.Word(1, 0);  // words 26 to 35
    for (int i = 0; i < 3; ++i)
        s.Word(2, 0);
    s.Word(2, f.fov);
    s.Word(2, 0);
    s.Word(2, f.oldGrid);
    // From here on, each group lines up with a version-47 offset: glue at 168, showFaces at 184,
    // the six version-8 words at 196 to 216, and the version-22 word at 260.
    s.Word(3, 1);  // glue
    s.Word(3, 1);
    s.Word(4, 0);
    s.Word(4, 0);
    s.Word(4, 1);  // showFaces
    s.Word(5, 0);
    s.Word(5, 0);
    for (int i = 0; i < 6; ++i)
        s.Word(8, 0);
    s.Word(12, 21);
    s.Word(14, 0);
    s.Word(16, 1);
    s.Word(17, 0);
    for (int i = 0; i < 6; ++i)
        s.Word(18, 0);
    if (legacyPicture && version >= 22) {
        s.Word(22, 1);
        s.Word(22, 64);
        s.Word(22, 0);
        s.bytes.insert(s.bytes.end(), 64 * 64 * 3, 0x7F);
    } else {
        s.Word(22, 0);
    }
    // A version-30 stream ends right after the picture part, so none of the later fields below
    // appear in it.
    if (version == 30)
        return s.bytes;
    for (int i = 0; i < 3; ++i)
        s.Word(23, 0);
    // The two -1 words sit at offsets 276 and 280 of the version-47 layout.
    s.Word(26, -1);
    s.Word(26, -1);
    s.Word(30, f.brickLayers);
    s.Word(30, 0);
    s.Word(30, 1);
    s.Word(30, 1);
    // A cubeSide of 256 lets LegacyPictureIsSkippedWhole see that the reader lands on the right
    // word after the picture bytes.
    s.Word(33, 256);
    for (int i = 0; i < 4; ++i)
        s.Word(35, 0);
    s.Word(36, 500);
    s.Word(37, 30);
    s.Word(38, 1);
    s.Word(38, 0);
    s.Word(40, 0);  // no picture
    s.Word(41, f.anamorphosis);
    s.Word(42, 0);
    s.Word(43, 1);
    s.Word(44, 3);
    // No version below 47 gets the six float words, so for older streams the reader must derive
    // the float view values from the whole-degree fields.
    s.Word(46, 0);
    return s.bytes;
}

class StreamTest : public SettingsFixture {
protected:
    // Each call overwrites the same stream.r2u in the temporary folder, so a test can load several
    // streams in turn.
    OSErr Load(const std::vector<uint8_t>& bytes)
    {
        WriteWholeFile(temp_.File("stream.r2u"), bytes);
        return ReadSettingsFile(State(), Path("stream.r2u"));
    }
    // Every call rewrites the one path_ member and returns its address, so the result of an
    // earlier call then names the latest file.
    const PathRecord* Path(const std::string& name)
    {
        StrCopy(path_.path, temp_.File(name).c_str(), kPathChars);
        return &path_;
    }
    PathRecord path_{};
};

TEST_F(StreamTest, Version47StreamIsTheTableByteForByte)
{
    FillDistinct(&Settings());
    // The stale version 12 must be replaced by 47 in the record itself when writing, as the next
    // check shows.
    Settings().settingsVersion = 12;
    ASSERT_EQ(WriteSettingsFile(State(), Path("out.r2u")), kNoErr);
    EXPECT_EQ(Settings().settingsVersion, 47);
    EXPECT_EQ(ReadWholeFile(temp_.File("out.r2u")), ExpectedVersion47(Settings()));
}

TEST_F(StreamTest, WrittenStreamReadsBackToTheSameRecord)
{
    FillDistinct(&Settings());
    ASSERT_EQ(WriteSettingsFile(State(), Path("out.r2u")), kNoErr);
    const SettingsRecord written = Settings();
    // Starting from defaults before reading means every matching field must have come from the
    // file.
    SetDefaultSettings(State());
    Settings().oldGrid = 0;
    ASSERT_EQ(ReadSettingsFile(State(), Path("out.r2u")), kNoErr);

    SettingsRecord expected = written;
    expected.legacyInts4[2] = 0;  // the two -1 words of the format overwrite it
    // legacyScaled goes through trunc(x * 100) and back, so it is only checked to within 0.01. The
    // read values are then copied into expected so the memcmp covers every other byte.
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(Settings().legacyScaled[i], written.legacyScaled[i], 0.01f);
    std::memcpy(expected.legacyScaled, Settings().legacyScaled, sizeof expected.legacyScaled);
    // Only the first sizeof(SettingsFields) bytes of the two records are compared.
    EXPECT_EQ(std::memcmp(&expected, &Settings(), sizeof(SettingsFields)), 0);
}

TEST_F(StreamTest, ShorterRewriteLeavesNoOldBytes)
{
    // The 1000-byte file is longer than a stream, so any of its bytes left past 384 would change
    // the size.
    WriteWholeFile(temp_.File("out.r2u"), std::vector<uint8_t>(1000, 0x55));
    ASSERT_EQ(WriteSettingsFile(State(), Path("out.r2u")), kNoErr);
    EXPECT_EQ(std::filesystem::file_size(temp_.File("out.r2u")), 384u);
    EXPECT_FALSE(LeftBeside(temp_.Path(), "out.r2u"));
}

// The size limit applies only in the child, so the 384-byte write fails there with kWriteErr,
// mapped to exit code 0. The parent then checks that the 500 old bytes are intact and that nothing
// else was left beside the file.
TEST_F(StreamTest, FailedWriteKeepsTheOldFile)
{
    const std::vector<uint8_t> old(500, 0x42);
    WriteWholeFile(temp_.File("keep.r2u"), old);
    // A full disk: no file may grow past 100 bytes; the write fails in a child process.
    EXPECT_EXIT(
        {
            LimitFileSize(100);
            std::_Exit(WriteSettingsFile(State(), Path("keep.r2u")) == kWriteErr ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EQ(ReadWholeFile(temp_.File("keep.r2u")), old);
    EXPECT_FALSE(LeftBeside(temp_.Path(), "keep.r2u"));
}

TEST_F(StreamTest, UpgradesOfOlderVersions)
{
    // `output`, `oldGrid` and `fovInt` are the values expected after the load, not the ones
    // written.
    struct Case {
        const char* what;
        int32_t version;
        OldFields fields;
        int32_t output;
        int32_t oldGrid;
        int32_t fovInt;
    };
    OldFields grid2;
    grid2.oldGrid = 2;
    OldFields out30;
    out30.output = 30;
    OldFields out14;
    out14.output = 14;
    out14.fov = 90;
    OldFields out35;
    out35.output = 35;
    // The version 10 and 11 rows store the same fields: oldGrid 2 is read as 3 from version 10 but
    // kept from 11, and version 6 turns the stored 0 into 1. Output 30 reads as 54 from version 6
    // and as 33 from version 27, while 35 becomes 38 from version 44 and stays from version 45.
    const Case cases[] = {
        {"version 10 adds one to the grid", 10, grid2, 2, 3, 50},
        {"version 11 keeps the grid", 11, grid2, 2, 2, 50},
        {"version 27 output 30", 27, out30, 33, 0, 120},
        {"version 6 output", 6, out30, 54, 1, 50},
        {"version 33 rectilinear field of view", 33, out14, 14, 0, 53},
        {"version 44 output 35", 44, out35, 38, 0, 33},
        {"version 45 output 35 stays", 45, out35, 35, 0, 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from defaults, so one case's upgrades cannot leak into the next.
        SetDefaultSettings(State());
        ASSERT_EQ(Load(MakeOldStream(c.version, c.fields)), kNoErr);
        EXPECT_EQ(Settings().outputProjection, c.output);
        EXPECT_EQ(Settings().oldGrid, c.oldGrid);
        EXPECT_EQ(Settings().fovInt, c.fovInt);
        // The float view values follow the whole-degree fields of every older stream.
        EXPECT_EQ(Settings().fov, float(Settings().fovInt));
        EXPECT_EQ(Settings().latitude, float(Settings().latitudeInt));
    }
}

TEST_F(StreamTest, OldInputProjectionsAreScaledInDouble)
{
    // trunc(n / 0.3) in single precision gives one less for every multiple of 3.
    for (int32_t input : {3, 6, 9}) {
        OldFields f;
        f.input = input;
        SetDefaultSettings(State());
        ASSERT_EQ(Load(MakeOldStream(23, f)), kNoErr);
        // The version-23 stream is expected to give 3 → 10, 6 → 20 and 9 → 30.
        EXPECT_EQ(Settings().inputProjection, input * 10 / 3) << input;
    }
}

TEST_F(StreamTest, OldLongitudeAndSpinUpgrades)
{
    OldFields f;
    f.longitude = 30;
    // From version 14, longitude 30 is expected as 70, spin 20 as 57 and tabs 33 as 0. The
    // version-15 load keeps the longitude of 30 as written.
    ASSERT_EQ(Load(MakeOldStream(14, f)), kNoErr);
    EXPECT_EQ(Settings().longitudeInt, 70);
    EXPECT_EQ(Settings().spinInt, 57);
    EXPECT_EQ(Settings().tabsInt, 0);
    ASSERT_EQ(Load(MakeOldStream(15, f)), kNoErr);
    EXPECT_EQ(Settings().longitudeInt, 30);
}

TEST_F(StreamTest, Version30StopsAfterItsPictureButUpgradesTheAngles)
{
    OldFields f;
    f.brickLayers = 99;
    f.anamorphosis = 1;
    // Values set before the load must survive, because the version-30 stream ends before
    // anamorphosis and brickLayers.
    Settings().anamorphosis = 0;
    Settings().brickLayers = 20;
    Settings().latitude = 5.5f;
    ASSERT_EQ(Load(MakeOldStream(30, f, true)), kNoErr);
    EXPECT_EQ(Settings().anamorphosis, 0);
    EXPECT_EQ(Settings().brickLayers, 20);
    EXPECT_EQ(Settings().latitudeInt, 10);
    // The float latitude of 5.5 is replaced by the stored whole degrees, 10, even though reading
    // stops early.
    EXPECT_EQ(Settings().latitude, 10.0f);
    // The 64 is the side word of the legacy picture part.
    EXPECT_EQ(State()->thumbWidth, 64);
}

TEST_F(StreamTest, LegacyPictureIsSkippedWhole)
{
    OldFields f;
    f.brickLayers = 99;
    // The 12288 picture bytes must be skipped exactly for brickLayers 99 and cubeSide 256 to land
    // in their fields.
    ASSERT_EQ(Load(MakeOldStream(35, f, true)), kNoErr);
    EXPECT_EQ(Settings().brickLayers, 99);
    EXPECT_EQ(Settings().cubeSide, 256);
}

TEST_F(StreamTest, ThumbnailBlockIsSkippedByItsLength)
{
    std::vector<uint8_t> bytes = ExpectedVersion47(Settings());
    // The image is cut at 336, dropping its 0 picture word. The block that follows is a 1 word,
    // width 300, height -5 and stated length 10, then 10 bytes.
    bytes.resize(336);
    for (uint32_t w : {1u, 300u, uint32_t(-5), 10u})
        AppendWordBE(&bytes, w);
    bytes.insert(bytes.end(), 10, 0xFF);
    // These five words are anamorphosis 1, dehalo 0, gridSpacing 4, previewQuality 2 and
    // indicatrix 0, followed by six floats 0 to 5.
    for (uint32_t w : {1u, 0u, 4u, 2u, 0u})
        AppendWordBE(&bytes, w);
    for (int i = 0; i < 6; ++i)
        AppendWordBE(&bytes, FloatBits(float(i)));
    ASSERT_EQ(Load(bytes), kNoErr);
    // The stated 300 is expected as 128 and -5 as 0, while the 10 bytes are skipped by the stated
    // length.
    EXPECT_EQ(State()->thumbWidth, 128);
    EXPECT_EQ(State()->thumbHeight, 0);
    EXPECT_EQ(Settings().anamorphosis, 1);
    EXPECT_EQ(Settings().gridSpacing, 4);
    // The sixth float, sharpen, is 5, which shows the reader resumed right after the 10 skipped
    // bytes.
    EXPECT_EQ(Settings().sharpen, 5.0f);
}

TEST_F(StreamTest, HostileValuesAreClamped)
{
    SettingsRecord hostile = Settings();
    FillDistinct(&hostile);
    hostile.outputProjection = 5000;
    hostile.inputProjection = -4;
    hostile.glueMode = 1000;
    hostile.gridSpacing = 0;
    hostile.previewQuality = 99;
    hostile.brickLayers = 2000000000;
    hostile.cubeSide = -7;
    hostile.faceSize = 1 << 30;
    hostile.brickColorset = -1;
    hostile.latitude = std::nanf("");
    hostile.fov = INFINITY;
    // View angles far beyond any meant turn come within one, exactly; 2^24 - 1 degrees stays.
    hostile.longitude = 3.4e38f;
    hostile.spin = -16777215.0f;
    const SettingsRecord saved = Settings();
    // The hostile values go through the writer, so whatever limits it applies are tested together
    // with the reader's.
    Settings() = hostile;
    ASSERT_EQ(WriteSettingsFile(State(), Path("hostile.r2u")), kNoErr);
    // Restoring the record before reading lets a field that was refused be told apart from one
    // that was read.
    Settings() = saved;
    ASSERT_EQ(ReadSettingsFile(State(), Path("hostile.r2u")), kNoErr);
    // Out-of-range projections are expected to keep the values held before the read, while the
    // other fields are expected at their limits: glue 62, grid 1, quality 3, layers 150, cube side
    // 2, face size 30000 and colour set 0xFFF.
    EXPECT_EQ(Settings().outputProjection, saved.outputProjection);
    EXPECT_EQ(Settings().inputProjection, saved.inputProjection);
    EXPECT_EQ(Settings().glueMode, 62);
    EXPECT_EQ(Settings().gridSpacing, 1);
    EXPECT_EQ(Settings().previewQuality, 3);
    EXPECT_EQ(Settings().brickLayers, 150);
    EXPECT_EQ(Settings().cubeSide, 2);
    EXPECT_EQ(Settings().faceSize, 30000);
    EXPECT_EQ(Settings().brickColorset, 0xFFF);
    // A NaN latitude and an infinite fov are expected to fall back to their whole-degree fields.
    EXPECT_EQ(Settings().latitude, float(hostile.latitudeInt));
    EXPECT_EQ(Settings().fov, float(hostile.fovInt));
    EXPECT_EQ(Settings().longitude, std::fmod(3.4e38f, 360.0f));
    EXPECT_GT(Settings().longitude, 0.0f);
    EXPECT_LT(Settings().longitude, 360.0f);
    EXPECT_EQ(Settings().spin, -16777215.0f);
}

// A preset of the 64-bit module naming one of its outputs 296 to 300 loads in the 32-bit module
// (outputs 1 to 295) as its last output; the 64-bit module keeps it.
TEST_F(StreamTest, OutputsBeyondTheModulesListAreHeldToItsLast)
{
    // `listed` is the output-list count in effect while reading, `stored` is the value written,
    // and `loaded` is the value expected. Stored values outside 296 to 300, such as 7 or 1043,
    // pass through even with 295 listed.
    struct Case {
        int32_t listed;
        int32_t stored;
        int32_t loaded;
    } cases[] = {{300, 296, 296}, {300, 300, 300}, {295, 296, 295}, {295, 300, 295},
                 {295, 295, 295}, {295, 7, 7}, {295, 1043, 1043}};
    for (const Case& c : cases) {
        Settings().outputProjection = c.stored;
        ASSERT_EQ(WriteSettingsFile(State(), Path("preset.r2u")), kNoErr);
        Settings().outputProjection = 1;
        UseOutputListCount(c.listed);
        EXPECT_EQ(ReadSettingsFile(State(), Path("preset.r2u")), kNoErr);
        // The 64-bit count is restored before the check, so a failing case cannot leave a short
        // list for the next write.
        UseOutputListCount(kOutputListCount64);
        EXPECT_EQ(Settings().outputProjection, c.loaded) << c.listed << " listed, " << c.stored << " stored";
    }
}

TEST_F(StreamTest, FilesThatAreNoStreamsChangeNothing)
{
    FillDistinct(&Settings());
    const SettingsRecord before = Settings();
    EXPECT_EQ(ReadSettingsFile(State(), Path("missing.r2u")), kFileOpenErr);
    EXPECT_EQ(Load({}), kReadErr);
    // Version 0 followed by four more bytes is refused.
    EXPECT_EQ(Load({0, 0, 0, 0, 1, 2, 3, 4}), kReadErr);
    // 0xFFFFFFF0 is version -16 as a signed word.
    EXPECT_EQ(Load({0xFF, 0xFF, 0xFF, 0xF0}), kReadErr);
    // The whole record, not just its leading fields, must be unchanged.
    EXPECT_EQ(std::memcmp(&before, &Settings(), sizeof before), 0);
}

// A version-47 stream with a picture block of the given stated length and its bytes.
std::vector<uint8_t> StreamWithPicture(const SettingsRecord& s, uint32_t statedLength, size_t pictureBytes)
{
    std::vector<uint8_t> bytes = ExpectedVersion47(s);
    // The tail from byte 340 holds anamorphosis through the six floats, 44 bytes in all.
    std::vector<uint8_t> tail(bytes.begin() + 340, bytes.end());
    bytes.resize(336);
    // The block is a 1 word, width 128, height 96 and stated length. Its actual size,
    // pictureBytes, may differ from the stated length so damaged blocks can be built.
    for (uint32_t w : {1u, 128u, 96u, statedLength})
        AppendWordBE(&bytes, w);
    bytes.insert(bytes.end(), pictureBytes, 0xD8);
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    return bytes;
}

// A damaged stream changes nothing, whatever was read before the damage: streams cut at every
// word and inside words (also inside a picture block and inside an old stream's legacy
// picture), picture lengths that are negative or run past the end, and versions that are none.
TEST_F(StreamTest, DamagedStreamsLeaveTheRecordByteIdentical)
{
    SettingsRecord source = Settings();
    FillDistinct(&source);
    source.outputProjection = 12;
    // Here the stated length and the actual bytes agree at 40, so this stream reads, as checked at
    // the end of the test.
    const std::vector<uint8_t> whole = StreamWithPicture(source, 40, 40);
    const std::vector<uint8_t> old = MakeOldStream(35, OldFields{}, true);

    struct Case {
        std::string name;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    // The step is 3 after a multiple of 4 and 1 otherwise, so cuts fall at 1, 2, 3, 4, 7, 8, 11,
    // 12 and so on. Each word boundary and the last byte inside each word are covered.
    for (size_t cut = 1; cut < whole.size(); cut += cut % 4 == 0 ? 3 : 1)
        cases.push_back({"cut at " + std::to_string(cut), std::vector<uint8_t>(whole.begin(), whole.begin() + cut)});
    // In the old stream, the picture words sit at 260 to 268 and its 12288 bytes start at 272. A
    // cut at 264 falls between those words, 276 falls four bytes into the pixels, and 5000 falls
    // well inside them.
    for (size_t cut : {size_t(8), size_t(264), size_t(276), size_t(5000), old.size() - 4, old.size() - 1})
        cases.push_back({"old cut at " + std::to_string(cut), std::vector<uint8_t>(old.begin(), old.begin() + cut)});
    cases.push_back({"negative picture length", StreamWithPicture(source, uint32_t(-100), 40)});
    cases.push_back({"picture length past the end", StreamWithPicture(source, 1u << 30, 40)});
    // The stated 400 exceeds the 40 picture bytes plus the 44-byte tail.
    cases.push_back({"picture longer than stated end", StreamWithPicture(source, 400, 40)});
    std::vector<uint8_t> badVersion = whole;
    // A top byte of 0x80 makes the version word 0x8000002F, which is negative.
    badVersion[0] = 0x80;
    cases.push_back({"negative version", badVersion});
    badVersion[0] = 0;
    badVersion[3] = 0;
    cases.push_back({"version 0", badVersion});

    const SettingsRecord before = Settings();
    // A reader that set the thumbnail width before finding the damage would change this 17.
    State()->thumbWidth = 17;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Load(c.bytes), kReadErr);
        EXPECT_EQ(std::memcmp(&before, &Settings(), sizeof before), 0);
        EXPECT_EQ(State()->thumbWidth, 17);
    }
    // The same stream whole reads, picture block and all.
    ASSERT_EQ(Load(whole), kNoErr);
    EXPECT_EQ(Settings().outputProjection, 12);
    // Matching sharpen shows the float tail was found after the 40 picture bytes.
    EXPECT_EQ(Settings().sharpen, source.sharpen);
    EXPECT_EQ(State()->thumbWidth, 128);
    EXPECT_EQ(State()->thumbHeight, 96);
}

TEST_F(StreamTest, LaterVersionReadsAsVersion47)
{
    std::vector<uint8_t> bytes = ExpectedVersion47(Settings());
    // The version byte becomes 60, and the extra word after the version-47 layout must be ignored.
    bytes[3] = 60;
    AppendWordBE(&bytes, 12345);
    Settings().spin = 9.0f;
    ASSERT_EQ(Load(bytes), kNoErr);
    EXPECT_EQ(Settings().settingsVersion, 47);
}

TEST_F(StreamTest, ThumbnailModeLeavesTheSettingsAlone)
{
    FillDistinct(&Settings());
    ASSERT_EQ(WriteSettingsFile(State(), Path("out.r2u")), kNoErr);
    SetDefaultSettings(State());
    Settings().settingsVersion = 3;
    const SettingsRecord before = Settings();
    uint8_t found = 7;
    for (int32_t version : {47, 30, 6}) {
        // Version 47 reads the file written above; the other versions replace it with an older
        // stream.
        if (version != 47)
            WriteWholeFile(temp_.File("out.r2u"), MakeOldStream(version, OldFields{}, true));
        EXPECT_EQ(ReadSettingsFileEx(State(), Path("out.r2u"), kReadThumbnailOnly, &found), kNoErr);
        // `found` starts at 7, so the read must store 0 in it for each of the three streams.
        EXPECT_EQ(found, 0);
        // Even the settingsVersion of 3 must survive a thumbnail-only read.
        EXPECT_EQ(std::memcmp(&before, &Settings(), sizeof before), 0) << version;
    }
}

}  // namespace
