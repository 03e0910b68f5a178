// The command line takes the names the dialog's lists show: every input, output and blend-mode
// name becomes the enumerator of an index with that name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/EnumCodes.h"
#include "hostsim/HostKeys.h"
#include "projection/ProjectionNames.h"

namespace {

void ExpectEveryNameAccepted(const char* key, FourCC type, const char* (*name)(int32_t),
                             int32_t last)
{
    int accepted = 0;
    for (int32_t i = 1; i <= last; ++i) {
        const std::string text = name(i);
        FourCC code = kEnumNoCode;
        EnumIndexToCode(i, type, &code);
        // The internal outputs without an enumerator cannot be recorded; their names are their
        // fronts' names.
        if (text.empty() || code == kEnumNoCode)
            continue;
        DescriptorItem item;
        std::string error;
        ASSERT_TRUE(HostKeyParseSetting(std::string(key) + "=" + text, &item, &error))
            << error;
        int32_t index = 0;
        ASSERT_TRUE(EnumCodeToIndex(type, item.enumValue, &index)) << text;
        EXPECT_EQ(name(index), text) << i;
        ++accepted;
    }
    EXPECT_GT(accepted, 0);
}

TEST(DisplayNames, TheCommandLineAcceptsEveryName)
{
    ExpectEveryNameAccepted("Tiky", kEnumInputType, InputProjectionName, 32);
    ExpectEveryNameAccepted("Toky", kEnumOutputType, OutputProjectionName, 4043);
    ExpectEveryNameAccepted("GLUE", kEnumGlueType, BlendModeName, 62);
}

TEST(DisplayNames, DisplayNamesComeBeforeTheTerminologysOwn)
{
    // The terminology lists "3-star" under the code of output 99; the display name is output
    // 100's.
    DescriptorItem item;
    std::string error;
    ASSERT_TRUE(HostKeyParseSetting("Toky=3-star", &item, &error)) << error;
    int32_t index = 0;
    ASSERT_TRUE(EnumCodeToIndex(kEnumOutputType, item.enumValue, &index));
    EXPECT_EQ(index, 100);
    // A terminology name that no list shows still works.
    ASSERT_TRUE(HostKeyParseSetting("Toky=Adams I", &item, &error)) << error;
    ASSERT_TRUE(EnumCodeToIndex(kEnumOutputType, item.enumValue, &index));
    EXPECT_EQ(index, 90);
}

// A name the module does not take is refused with the nearest names it does take, never with
// itself nor with another name of the terminology that it refuses too ("flat map to sphere" is a
// name of the terminology whose input the module does not have).
TEST(DisplayNames, ARefusedNameIsOfferedOnlyNamesTheModuleTakes)
{
    const struct {
        const char* key;
        FourCC type;
    } enumerations[] = {{"Tiky", kEnumInputType}, {"Toky", kEnumOutputType}, {"GLUE", kEnumGlueType},
                        {"Tgky", kEnumGridType}};
    int refused = 0;
    for (const auto& enumeration : enumerations) {
        int32_t count = 0;
        const EnumItem* items = EnumTerminologyItems(enumeration.type, &count);
        std::vector<std::string> texts = {"no such name"};
        for (int32_t i = 0; i < count; ++i)
            texts.push_back(items[i].name);
        for (const std::string& text : texts) {
            DescriptorItem item;
            std::string error;
            if (HostKeyParseSetting(std::string(enumeration.key) + "=" + text, &item, &error))
                continue;
            SCOPED_TRACE(error);
            ++refused;
            const size_t offered = error.find("nearest names: ");
            ASSERT_NE(offered, std::string::npos);
            std::vector<std::string> names;
            for (size_t open = error.find('"', offered); open != std::string::npos;) {
                const size_t close = error.find('"', open + 1);
                names.push_back(error.substr(open + 1, close - open - 1));
                open = error.find('"', close + 1);
            }
            EXPECT_EQ(names.size(), 3u);
            for (const std::string& name : names) {
                EXPECT_NE(name, text);
                EXPECT_TRUE(HostKeyParseSetting(std::string(enumeration.key) + "=" + name, &item, &error)) << name;
            }
        }
    }
    EXPECT_GE(refused, 5);
}

}  // namespace
