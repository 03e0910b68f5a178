// Settings record: sizes, defaults, the "little planet" preset, the random settings and the
// angle upgrade of old records.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>

#include "host/SettingsRecord.h"
#include "host/WorkState.h"

namespace {

// Each test gets a fresh record filled with the byte 0xA5 and published through gSettings, so any
// field a function does not write keeps that pattern. TearDown clears gSettings before the record
// is freed.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::memset(static_cast<void*>(record.get()), 0xA5, sizeof(SettingsRecord));
        gSettings = record.get();
    }
    void TearDown() override { gSettings = nullptr; }
    std::unique_ptr<SettingsRecord> record = std::make_unique<SettingsRecord>();
};

}  // namespace

TEST(SettingsRecordLayout, SizesFixedByTheHandles)
{
    // These byte counts are pinned, so adding, removing or resizing any field of the three
    // structures fails here.
    EXPECT_EQ(sizeof(SettingsRecord), 2568u);
    EXPECT_EQ(sizeof(WorkState), 22280u);
    EXPECT_EQ(sizeof(WorkBuffer), 6661392u);
}

TEST_F(SettingsTest, DefaultsSetBothSidesOfTheViewPairs)
{
    // Passing nullptr still fills the record behind gSettings, which is what every check below
    // reads.
    SetDefaultSettings(nullptr);
    const SettingsRecord& s = *record;
    EXPECT_EQ(s.glueMode, 1);
    EXPECT_EQ(s.legacyInt1, 21);
    EXPECT_EQ(s.tabColor.red, 55255);
    EXPECT_EQ(s.tabColor.green, 44204);
    EXPECT_EQ(s.tabColor.blue, 56540);
    EXPECT_EQ(s.backdropColor.red, 65535);
    EXPECT_EQ(s.backdropColor.green, 65535);
    EXPECT_EQ(s.backdropColor.blue, 65535);
    EXPECT_EQ(s.inputProjection, 1);
    EXPECT_EQ(s.outputProjection, 1);
    // Each view value is held twice, as a whole number and as a float, and the defaults must give
    // both forms the same value: 0 for the angles, 120 for the field of view, 33 for tabs.
    struct Pair {
        int32_t whole;
        float value;
        int32_t expected;
    } pairs[] = {{s.latitudeInt, s.latitude, 0}, {s.longitudeInt, s.longitude, 0}, {s.spinInt, s.spin, 0},
                 {s.fovInt, s.fov, 120},         {s.tabsInt, s.tabs, 33},           {s.sharpenInt, s.sharpen, 30}};
    for (const Pair& p : pairs) {
        EXPECT_EQ(p.whole, p.expected);
        EXPECT_EQ(p.value, float(p.expected));
    }
    EXPECT_EQ(s.flip, 0);
    EXPECT_EQ(s.hqpr, 0);
    EXPECT_EQ(s.brickLayers, 20);
    EXPECT_EQ(s.brickColorset, 63);
    EXPECT_EQ(s.spherePlan, 1);
    EXPECT_EQ(s.sphereStats, 1);
    EXPECT_EQ(s.ldrawFile, 0);
    EXPECT_EQ(s.cubeSide, 256);
    EXPECT_EQ(s.faceSize, 500);
    EXPECT_EQ(s.transparentGaps, 1);
    EXPECT_EQ(s.gridSpacing, 1);
    EXPECT_EQ(s.previewQuality, 3);
    EXPECT_EQ(s.facesMapOutput, 6);
    // Fields set at prepare, at start or on a first run are not defaults.
    EXPECT_NE(s.zoomDivisor, 1);
    EXPECT_NE(s.psdWidth, 100);
    EXPECT_NE(s.exportKind, 3);
}

TEST_F(SettingsTest, LittlePlanetChangesOnlyTheView)
{
    SetDefaultSettings(nullptr);
    record->glueMode = 7;
    record->previewQuality = 2;
    record->tabColor = RGBColor{1, 2, 3};
    record->cubeSide = 1024;
    record->longitudeInt = 45;
    record->longitude = 45.5f;
    // The preset sets output projection 16, latitude -90, longitude 0 and a field of view of 110,
    // each in both forms, and it also puts glueMode back to 1. Preview quality, tab colour and
    // cube side keep the values set above.
    SetLittlePlanetSettings();
    const SettingsRecord& s = *record;
    EXPECT_EQ(s.inputProjection, 1);
    EXPECT_EQ(s.outputProjection, 16);
    EXPECT_EQ(s.latitudeInt, -90);
    EXPECT_EQ(s.latitude, -90.0f);
    EXPECT_EQ(s.longitudeInt, 0);
    EXPECT_EQ(s.longitude, 0.0f);
    EXPECT_EQ(s.fovInt, 110);
    EXPECT_EQ(s.fov, 110.0f);
    EXPECT_EQ(s.glueMode, 1);
    EXPECT_EQ(s.previewQuality, 2);
    EXPECT_EQ(s.tabColor.red, 1);
    EXPECT_EQ(s.cubeSide, 1024);
}

TEST(RandomSettings, RangesMasksAndRejection)
{
    struct Case {
        int32_t lo, hi;
    } cases[] = {{0, 180}, {5, 5}, {10, 3}, {0, 2}, {0, 3}, {-7, 7}, {0, 2047}};
    // Reversed bounds such as 10, 3 draw from 3..10, and equal bounds always give 5. The 20000
    // draws must reach every value of the range, up to all 2048 values of 0..2047.
    for (const Case& c : cases) {
        // Reseeding for each case makes every run draw the same numbers.
        RandomSeed(12345);
        const int32_t lo = std::min(c.lo, c.hi), hi = std::max(c.lo, c.hi);
        std::set<int32_t> seen;
        for (int i = 0; i < 20000; ++i) {
            const int32_t v = RandomInRange(c.lo, c.hi);
            ASSERT_GE(v, lo);
            ASSERT_LE(v, hi);
            seen.insert(v);
        }
        EXPECT_EQ(int32_t(seen.size()), hi - lo + 1) << c.lo << ".." << c.hi;
    }
}

TEST(RandomSettings, DrawsFollowTheMaskedGenerator)
{
    // Independent model of one draw from 0 to 180: 15-bit values, shifted by 4, masked by 255,
    // values above 180 drawn again.
    uint32_t state = 777;
    auto next = [&] {
        state = state * 214013u + 2531011u;
        return int32_t((state >> 16) & 0x7FFF);
    };
    // Both start from the same seed, so the model and RandomInRange part at the first draw if the
    // multiplier, increment, shift, mask or rejection differ.
    RandomSeed(777);
    for (int i = 0; i < 1000; ++i) {
        int32_t expected;
        do
            expected = (next() >> 4) & 255;
        while (expected > 180);
        ASSERT_EQ(RandomInRange(0, 180), expected);
    }
}

TEST_F(SettingsTest, RandomOrientationRanges)
{
    SetDefaultSettings(nullptr);
    RandomSeed(99);
    for (int i = 0; i < 2000; ++i) {
        // Each whole-number copy must equal its float cut toward zero, as the int32_t cast does.
        RandomizeOrientation();
        const SettingsRecord& s = *record;
        ASSERT_GE(s.latitude, -90.0f);
        ASSERT_LE(s.latitude, 90.0f);
        ASSERT_GE(s.longitude, -180.0f);
        ASSERT_LE(s.longitude, 180.0f);
        ASSERT_GE(s.spin, -180.0f);
        ASSERT_LE(s.spin, 180.0f);
        ASSERT_EQ(s.latitudeInt, int32_t(s.latitude));
        ASSERT_EQ(s.longitudeInt, int32_t(s.longitude));
        ASSERT_EQ(s.spinInt, int32_t(s.spin));
    }
    std::set<int32_t> latitudes, longitudes;
    for (int i = 0; i < 2000; ++i) {
        // Quarter turns give a latitude of only -90, 0 or 90 and a longitude of -180, -90, 0 or
        // 90, never 180, and spin's float must equal its whole number.
        RandomizeQuarterTurns();
        latitudes.insert(record->latitudeInt);
        longitudes.insert(record->longitudeInt);
        ASSERT_EQ(record->spin, float(record->spinInt));
    }
    EXPECT_EQ(latitudes, (std::set<int32_t>{-90, 0, 90}));
    EXPECT_EQ(longitudes, (std::set<int32_t>{-180, -90, 0, 90}));

    NameRandomSettings();
    EXPECT_STREQ(record->settingsName, "random settings");
}

TEST_F(SettingsTest, AngleUpgradeOnlyForOldRecords)
{
    SetDefaultSettings(nullptr);
    record->latitudeInt = 30;
    record->fovInt = 90;
    record->sharpenInt = 12;
    record->settingsVersion = 47;
    // At version 47 the floats keep their defaults, 0 and 120, whatever the whole-number fields
    // hold.
    UpgradeSettingsAngles();
    EXPECT_EQ(record->latitude, 0.0f);
    EXPECT_EQ(record->fov, 120.0f);

    record->settingsVersion = 40;
    // At version 40 each float is taken from its whole-number copy, giving 30, 90 and 12.
    UpgradeSettingsAngles();
    EXPECT_EQ(record->latitude, 30.0f);
    EXPECT_EQ(record->fov, 90.0f);
    EXPECT_EQ(record->sharpen, 12.0f);
}
