// The command line takes the names the dialog's lists show: every input, output and blend-mode
// name becomes the enumerator of an index with that name.
#include <gtest/gtest.h>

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

}  // namespace
