// Settings file names, filter extensions, colours from 8 bits.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/PresetFiles.h"
#include "host/RectColor.h"
#include "ui/DialogPlacement.h"
#include "ui/DialogServices.h"

TEST(SettingsFileName, OneExtensionAlways)
{
    struct Case {
        const char* name;
        const char* file;
    };
    const Case cases[] = {{"", "Tarvola 2 settings.r2u"},
                          {"sky", "sky.r2u"},
                          {"sky.r2u", "sky.r2u"},
                          {"my.best.view.r2u", "my.best.view.r2u"},
                          {"little planet.q9q", "little planet.r2u"}};
    for (const Case& c : cases) {
        char name[260];
        std::strcpy(name, c.name);
        MakeSettingsFileName(name, int32_t(sizeof name));
        EXPECT_STREQ(name, c.file);
    }
    // A name that fills its buffer makes room for the extension.
    char full[260];
    std::memset(full, 'x', 259);
    full[259] = 0;
    MakeSettingsFileName(full, int32_t(sizeof full));
    EXPECT_EQ(std::strlen(full), 259u);
    EXPECT_STREQ(full + 255, ".r2u");
    char small[8] = "abcdefg";
    MakeSettingsFileName(small, int32_t(sizeof small));
    EXPECT_STREQ(small, "abc.r2u");
}

TEST(SettingsFileName, ExtensionTest)
{
    EXPECT_TRUE(HasSettingsExtension("C:\\presets\\Sky.r2u"));
    EXPECT_TRUE(HasSettingsExtension("/x/SKY.R2U"));
    EXPECT_FALSE(HasSettingsExtension("/x/sky.r2u.txt"));
    EXPECT_FALSE(HasSettingsExtension("/x.r2u/sky.txt"));
    EXPECT_FALSE(HasSettingsExtension(".r2u"));
    EXPECT_FALSE(HasSettingsExtension(nullptr));
}

TEST(FilterExtension, PatternAfterItsStar)
{
    const char presets[] = "Tarvola 2 presets (*.r2u)\0*.r2u\0";
    const char two[] = "Photoshop files (*.psd)\0*.psd\0All files\0*.*\0";
    EXPECT_STREQ(GetFilterExtension(0, presets), "r2u");
    EXPECT_STREQ(GetFilterExtension(0, two), "psd");
    EXPECT_EQ(GetFilterExtension(1, two), nullptr);
    EXPECT_EQ(GetFilterExtension(1, presets), nullptr);
    EXPECT_EQ(GetFilterExtension(0, nullptr), nullptr);
}

TEST(ColourChannels, EightBitsSpreadOverSixteen)
{
    EXPECT_EQ(ColorChannelFrom8Bits(255), 65535);
    EXPECT_EQ(ColorChannelFrom8Bits(0), 0);
    EXPECT_EQ(ColorChannelFrom8Bits(128), 32896);
    EXPECT_EQ(ColorChannelFrom8Bits(300), 65535);
    EXPECT_EQ(ColorChannelFrom8Bits(-4), 0);
    // The high byte gives the 8-bit value back.
    for (int32_t v = 0; v < 256; ++v)
        EXPECT_EQ(ColorChannelFrom8Bits(v) >> 8, v);
}

TEST(DialogPlacement, CentredAThirdDownAndOnScreen)
{
    struct Case {
        PlacementInput in;
        int32_t x, y;
    };
    const Case cases[] = {
        // 400 wide over a 1000-wide parent at x 100, caption buttons 18 wide, a system menu.
        {{100, 50, 1000, 600, 400, 300, 18, true, 1920, 1080}, 100 + 300 - 18, 50 + 100},
        // Without a system menu the caption width counts two thirds.
        {{100, 50, 1000, 600, 400, 300, 18, false, 1920, 1080}, 100 + 300 - 12, 150},
        // Larger than its parent: x would be negative, kept at the screen's left edge.
        {{0, 0, 300, 200, 500, 400, 18, true, 1920, 1080}, 0, 0},
        // Running past the screen's right and bottom edges: moved back.
        {{1700, 900, 400, 400, 300, 300, 18, true, 1920, 1080}, 1620, 780},
        // Larger than the screen: the top-left part shows.
        {{0, 0, 1920, 1080, 2500, 1500, 18, true, 1920, 1080}, 0, 0},
    };
    for (const Case& c : cases) {
        int32_t x, y;
        CenterDialogPosition(c.in, &x, &y);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
    }
}
