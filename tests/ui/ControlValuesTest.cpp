// Control values, the number fields and the transfer between controls and settings, on a
// dialog without windows.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "DialogFixture.h"
#include "host/SettingsRecord.h"

using ControlValues = DialogFixture;

// Each case types into one number field and checks two stages: what the paired slider stores while
// the text is still being edited, and what the setting and the field hold after the controls are
// transferred to the settings.
TEST_F(ControlValues, TypedTextGivesKnobAndSetting)
{
    struct Case {
        int32_t field;
        const char* typed;
        // The typed value truncated toward zero and kept to the slider's range: "12.5" stores 12,
        // "200" stores 90, and text that reads as no number, such as "abc", stores 0.
        int32_t knob;           // the slider's stored value while typing
        float setting;          // what the transfer takes
        const char* afterText;  // the field after the transfer
    };
    // In field 86, "200" gives the setting 90 and the transfer rewrites the text to "90". "12.5"
    // keeps its fraction in the setting, so its text stays as typed. Field 92's "-5" becomes 0 and
    // the field is rewritten to "0". "nan" and "inf" give 0 but leave their text. "  45xyz" reads
    // 45 from its leading digits.
    const Case cases[] = {
        {86, "200", 90, 90.0f, "90"},
        {86, "-91.5", -90, -90.0f, "-90"},
        {85, "12.5", 12, 12.5f, "12.5"},
        {85, "-12.5", -12, -12.5f, "-12.5"},
        {91, "abc", 0, 0.0f, "abc"},
        {104, "abc", 0, 0.0f, "abc"},
        {92, "-5", 0, 0.0f, "0"},
        {93, "1e2", 100, 100.0f, "1e2"},
        {91, "  45xyz", 45, 45.0f, "  45xyz"},
        {86, "nan", 0, 0.0f, "nan"},
        {86, "inf", 0, 0.0f, "inf"},
        {91, "12.3456789", 12, 12.3456789f, "12.3456789"},
    };
    for (const Case& c : cases) {
        // The slider is looked up from the field, so every case checks whichever slider belongs to
        // that field.
        const int32_t slider = SliderOfPair(c.field);
        Type(c.field, c.typed);
        EXPECT_EQ(GetStoredValue(slider), c.knob) << c.typed;
        // Every edit starts the re-render timer, whether or not the text parses.
        EXPECT_TRUE(TimerRunning()) << c.typed;
        EXPECT_EQ(Text(c.field), c.typed) << "the field keeps what was typed until a transfer";
        TransferControlsToSettings(Window(), gWorkState);
        // Picks the setting that the field feeds: 86 latitude, 91 longitude, 85 spin, 104 fov, 92
        // tabs, and any other id (here 93) sharpen.
        const float got = c.field == 86 ? gSettings->latitude : c.field == 91 ? gSettings->longitude
                        : c.field == 85 ? gSettings->spin : c.field == 104 ? gSettings->fov
                        : c.field == 92 ? gSettings->tabs : gSettings->sharpen;
        EXPECT_EQ(got, c.setting) << c.typed;
        EXPECT_EQ(Text(c.field), c.afterText) << c.typed;
        // Clearing the timers lets the next case's timer check see only its own edit.
        dialog.timers.clear();
    }
}

TEST_F(ControlValues, FormatRoundTripsEveryFloat)
{
    // Shown texts read back as the same float: the whole float range, in strides, plus the
    // values people type.
    char text[32];
    uint32_t bits = 0;
    // 200000 steps of 21473 cover 4,294,600,000 bit patterns, just under 2^32. One pass therefore
    // samples every exponent, both signs and subnormals.
    for (int i = 0; i < 200000; ++i, bits += 21473) {
        float value;
        // memcpy reinterprets the bits as a float without breaking aliasing rules.
        std::memcpy(&value, &bits, sizeof value);
        // NaN is skipped because it never compares equal to itself. Infinities are skipped along
        // with it.
        if (!std::isfinite(value))
            continue;
        FormatNumberFieldValue(value, text, int32_t(sizeof text));
        // The text is read back as a double and narrowed to float. ASSERT stops at the first float
        // that fails, so the log shows that value's text.
        ASSERT_EQ(float(std::strtod(text, nullptr)), value) << text;
    }
    struct Case {
        float value;
        const char* text;
    };
    // Texts carry no trailing zeros. 12.3456789f shows eight significant digits, and 1e-7 takes
    // the exponent form.
    const Case cases[] = {{0.1f, "0.1"}, {90.0f, "90"}, {-12.5f, "-12.5"}, {12.3456789f, "12.345679"},
                          {120.0f, "120"}, {33.3333f, "33.3333"}, {1e-7f, "1e-07"}};
    for (const Case& c : cases) {
        FormatNumberFieldValue(c.value, text, int32_t(sizeof text));
        EXPECT_STREQ(text, c.text);
    }
}

TEST_F(ControlValues, FloatSettingsSurviveTheOpeningTransfer)
{
    gSettings->latitude = 12.3456789f;
    gSettings->longitude = -179.99999f;
    gSettings->spin = 0.1f;
    gSettings->fov = 97.123456f;
    gSettings->tabs = 33.333333f;
    gSettings->sharpen = 1e-6f;
    SettingsRecord before;
    // A raw byte snapshot of the settings, taken before any transfer touches them.
    std::memcpy(static_cast<void*>(&before), gSettings, sizeof before);
    // Three round trips, so a rounding drift that grows with each pass would show.
    for (int run = 0; run < 3; ++run) {
        TransferSettingsToControls(gWorkState, Window());
        TransferControlsToSettings(Window(), gWorkState);
    }
    // The checks use exact equality: a one-ulp change in any float fails.
    EXPECT_EQ(gSettings->latitude, before.latitude);
    EXPECT_EQ(gSettings->longitude, before.longitude);
    EXPECT_EQ(gSettings->spin, before.spin);
    EXPECT_EQ(gSettings->fov, before.fov);
    EXPECT_EQ(gSettings->tabs, before.tabs);
    EXPECT_EQ(gSettings->sharpen, before.sharpen);
}

TEST_F(ControlValues, IntegerViewAnglesFollowTheFloats)
{
    // 77 matches none of the expected results, so an integer the transfer did not rewrite is
    // caught.
    gSettings->latitudeInt = 77;
    gSettings->longitudeInt = 77;
    gSettings->spinInt = 77;
    TransferSettingsToControls(gWorkState, Window());
    Type(86, "-45.7");
    Type(91, "130.2");
    Type(85, "-0.5");
    TransferControlsToSettings(Window(), gWorkState);
    // The integers truncate toward zero: -45.7 gives -45, 130.2 gives 130, and -0.5 gives 0.
    EXPECT_EQ(gSettings->latitudeInt, -45);
    EXPECT_EQ(gSettings->longitudeInt, 130);
    EXPECT_EQ(gSettings->spinInt, 0);
}

TEST_F(ControlValues, TransferWritesEveryControlInOrder)
{
    gSettings->autoPreview = 0;
    gSettings->flip = 1;
    gSettings->previewQuality = 2;
    gSettings->showFaces = 1;
    gSettings->transparentGaps = 0;
    gSettings->indicatrix = 1;
    gSettings->showEdges = 1;
    gSettings->anamorphosis = 1;
    gSettings->tabColor = RGBColor{1, 2, 3};
    gSettings->backdropColor = RGBColor{65535, 0, 32768};
    gSettings->inputProjection = 32;
    gSettings->outputProjection = 300;
    gSettings->glueMode = 62;
    gSettings->dehalo = 1;
    gSettings->oldGrid = 3;
    gSettings->gridSpacing = 5;
    TransferSettingsToControls(gWorkState, Window());
    // Lists show a setting as its zero-based selection, setting minus one: 2 gives 1, 32 gives 31,
    // 300 gives 299 and 62 gives 61. Checkboxes follow 0 or 1.
    EXPECT_FALSE(dialog.items[30].checked);
    EXPECT_TRUE(dialog.items[48].checked);
    EXPECT_EQ(dialog.items[52].selection, 1);
    EXPECT_EQ(dialog.items[12].selection, 31);
    EXPECT_EQ(dialog.items[51].selection, 299);
    EXPECT_EQ(dialog.items[73].selection, 61);
    // oldGrid 3 and gridSpacing 5 both write item 21. The later write, 5, leaves selection 4.
    EXPECT_EQ(dialog.items[21].selection, 4) << "the second grid field wins";
    EXPECT_EQ(GetControlColor(8).blue, 32768);

    SettingsRecord shown;
    std::memcpy(static_cast<void*>(&shown), gSettings, sizeof shown);
    // With the settings zeroed, every value checked below can only have come from the controls.
    std::memset(static_cast<void*>(gSettings), 0, sizeof(SettingsRecord));
    TransferControlsToSettings(Window(), gWorkState);
    EXPECT_EQ(gSettings->autoPreview, 0);
    EXPECT_EQ(gSettings->flip, 1);
    EXPECT_EQ(gSettings->previewQuality, 2);
    EXPECT_EQ(gSettings->showFaces, 1);
    EXPECT_EQ(gSettings->indicatrix, 1);
    EXPECT_EQ(gSettings->showEdges, 1);
    EXPECT_EQ(gSettings->anamorphosis, 1);
    EXPECT_EQ(gSettings->tabColor.green, 2);
    EXPECT_EQ(gSettings->inputProjection, 32);
    EXPECT_EQ(gSettings->outputProjection, 300);
    EXPECT_EQ(gSettings->glueMode, 62);
    EXPECT_EQ(gSettings->dehalo, 1);
    // The old grid field reads 5 rather than its 3, because both fields take the single list.
    EXPECT_EQ(gSettings->oldGrid, 5) << "both grid fields take the list's selection";
    EXPECT_EQ(gSettings->gridSpacing, 5);
    // fov was left at its default, which the controls must hand back unchanged.
    EXPECT_EQ(gSettings->fov, shown.fov);
}

TEST_F(ControlValues, ProgramWritesLeaveNoTimerRunning)
{
    // With the edit notice hooked up, a program write that raised the notice would start the
    // timer. The checks below show that program writes raise none.
    dialog.editNotice = ApplyNumberFieldEdit;
    TransferSettingsToControls(gWorkState, Window());
    EXPECT_FALSE(TimerRunning());
    // Setting slider 37 to 45.5 writes "45.5" into its field, while the slider itself stores the
    // truncated 45.
    SetControlValue(Window(), 37, 45.5f);
    EXPECT_FALSE(TimerRunning());
    EXPECT_EQ(Text(86), "45.5");
    EXPECT_EQ(GetStoredValue(37), 45);
}

TEST_F(ControlValues, ListAndCheckValues)
{
    // A list value of 0 clears the selection to -1 and reads back as 0. Value 7 selects index 6.
    SetControlValue(Window(), 51, 0.0f);
    EXPECT_EQ(dialog.items[51].selection, -1);
    EXPECT_EQ(GetControlValue(Window(), 51), 0.0);
    SetControlValue(Window(), 51, 7.0f);
    EXPECT_EQ(dialog.items[51].selection, 6);
    EXPECT_EQ(GetControlValue(Window(), 51), 7.0);
    // Checkbox 48 given 2.9 is checked and stores the truncated 2, but reads back as 1.
    SetControlValue(Window(), 48, 2.9f);
    EXPECT_TRUE(dialog.items[48].checked);
    EXPECT_EQ(GetStoredValue(48), 2);
    EXPECT_EQ(GetControlValue(Window(), 48), 1.0);
}

TEST_F(ControlValues, ItemIntegers)
{
    struct Case {
        const char* typed;
        int32_t value;
    };
    // The cases show leading non-digits skipped ("x12y" gives 12), empty text giving 0, and an
    // overflow clamped to INT32_MAX or INT32_MIN.
    const Case cases[] = {{"1500", 1500}, {"x12y", 12}, {"", 0},
                          {"99999999999", INT32_MAX}, {"-99999999999", INT32_MIN}, {"-7", -7}};
    for (const Case& c : cases) {
        dialog.items[86].text = c.typed;
        EXPECT_EQ(GetItemInt(Window(), 86), c.value) << c.typed;
    }
    SetItemInt(Window(), 86, -42);
    EXPECT_EQ(Text(86), "-42");
    // A null window reads as 0.
    EXPECT_EQ(GetItemInt(nullptr, 86), 0);
}
