// Message texts with their placeholders, and the numbers of the export option dialogs.
#include <gtest/gtest.h>

#include <string>

#include "ui/ExportOptions.h"
#include "ui/MessageText.h"

TEST(MessageText, Placeholders)
{
    struct Case {
        const char* params[4];
        const char* text;
        const char* expanded;
    };
    const Case cases[] = {
        {{"preset", "Sky.r2u", "", ""}, "Can't open the ^0 file \"^1\".", "Can't open the preset file \"Sky.r2u\"."},
        {{"", "", "", ""}, "Can't open the ^0 file.", "Can't open the ^0 file."},
        {{"a", "b", "c", "d"}, "^3^2^1^0", "dcba"},
        {{"^1", "x", "", ""}, "^0", "^1"},  // an inserted text is not expanded again
        {{"a", "", "", ""}, "^4 ^^0 ^", "^4 ^a ^"},
        {{"", "", "", ""}, "", ""},
    };
    char out[kMessageTextChars];
    for (const Case& c : cases) {
        SetMessageParams(c.params[0], c.params[1], c.params[2], c.params[3]);
        ExpandMessagePlaceholders(c.text, out);
        EXPECT_STREQ(out, c.expanded) << c.text;
    }
    // Long parameters are cut at 255 characters, the text at 1,499.
    const std::string long300(300, 'x');
    SetMessageParams(long300.c_str(), "", "", "");
    ExpandMessagePlaceholders("^0^0^0^0^0^0^0", out);
    EXPECT_EQ(std::string(out).size(), 1499u);
    ExpandMessagePlaceholders("^0", out);
    EXPECT_EQ(std::string(out).size(), 255u);
}

// A path as a message parameter: whole up to 255 characters, else its first and last 126 with
// "..." between, so that the drive and the file name both show.
TEST(MessageText, PathParameter)
{
    char out[kMessageParamChars];
    const std::string fits = "C:\\pictures\\" + std::string(255 - 16, 'a') + ".psd";
    ASSERT_EQ(fits.size(), 255u);
    MessagePathParam(fits.c_str(), out);
    EXPECT_EQ(std::string(out), fits);
    const std::string longer = "C:\\" + std::string(300, 'b') + "\\sky_d.psd";
    MessagePathParam(longer.c_str(), out);
    const std::string shown(out);
    EXPECT_EQ(shown.size(), 255u);
    EXPECT_EQ(shown.substr(0, 126), longer.substr(0, 126));
    EXPECT_EQ(shown.substr(126, 3), "...");
    EXPECT_EQ(shown.substr(129), longer.substr(longer.size() - 126));
    MessagePathParam(nullptr, out);
    EXPECT_STREQ(out, "");
}

TEST(ExportOptions, Clamping)
{
    struct Case {
        int32_t typed, side, layers;
    };
    const Case cases[] = {{40000, 30000, 150}, {1, 2, 3}, {2, 2, 3}, {-5, 2, 3}, {200, 200, 150}, {150, 150, 150},
                          {30000, 30000, 150}, {70, 70, 70}, {INT32_MAX, 30000, 150}};
    for (const Case& c : cases) {
        EXPECT_EQ(ClampExportSide(c.typed), c.side) << c.typed;
        EXPECT_EQ(ClampBrickLayers(c.typed), c.layers) << c.typed;
    }
}

TEST(ExportOptions, Proportions)
{
    EXPECT_EQ(KeepProportions(1500, 3000, 2000, true), 1000);
    EXPECT_EQ(KeepProportions(500, 3000, 2000, false), 750);
    EXPECT_EQ(KeepProportions(7, 3, 2, true), 4);
    EXPECT_EQ(KeepProportions(100, 0, 2000, true), -1);
    // A width far beyond 32 bits would wrap when multiplied by the height.
    EXPECT_EQ(KeepProportions(99999999999LL, 3000, 2000, true), 20000);
    EXPECT_EQ(KeepProportions(3000000, 30000, 30000, true), 30000);
    EXPECT_EQ(KeepProportions(-4, 3000, 2000, true), 0);
}

TEST(ExportOptions, ColourSetAndProgress)
{
    bool boxes[kBrickColours] = {};
    boxes[0] = boxes[2] = true;
    EXPECT_EQ(BrickColourSet(boxes), 5);
    bool none[kBrickColours] = {};
    EXPECT_EQ(BrickColourSet(none), 0);
    bool all[kBrickColours];
    for (bool& b : all)
        b = true;
    EXPECT_EQ(BrickColourSet(all), 4095);
    EXPECT_EQ(ProgressPercent(2, 50, 100, 4), 62);
    EXPECT_EQ(ProgressPercent(0, 0, 100, 4), 0);
    EXPECT_EQ(ProgressPercent(3, 100, 100, 4), 100);
    EXPECT_EQ(ProgressPercent(0, 5, 0, 0), 0);
}
