// The display names of projections, families and blend modes: the lists' sizes and ends, the
// internal outputs that share a listed output's name, the family rows in their order, and the
// lookup of a name back to its index.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "projection/ProjectionNames.h"

namespace {

// Counts the indexes from -10 to last whose name is non-empty. It dereferences each result, so
// every index, including negative and unlisted ones, must yield a string rather than null.
// Starting below zero means a stray name at a negative index would raise the totals checked below.
int CountNamed(const char* (*name)(int32_t), int32_t last)
{
    int count = 0;
    for (int32_t i = -10; i <= last; ++i)
        count += name(i)[0] != 0 ? 1 : 0;
    return count;
}

TEST(ProjectionNames, ListsHaveTheirSizesAndEnds)
{
    // The scan runs to 5000 so names outside the listed ranges would also be counted. For outputs,
    // if 1 to 300 are all named, the four florets 1038 to 1041 and the thirteen internal outputs
    // of the next test make up the other 17 of 317.
    EXPECT_EQ(CountNamed(InputProjectionName, 5000), 32);
    EXPECT_EQ(CountNamed(OutputProjectionName, 5000), 317);
    EXPECT_EQ(CountNamed(BlendModeName, 5000), 62);
    // Each list is checked at index 0, at its first and last names, and one past its end; output
    // gaps are checked at both sides.
    struct Case {
        const char* (*name)(int32_t);
        int32_t index;
        const char* expected;
    } cases[] = {
        {InputProjectionName, 0, ""},
        {InputProjectionName, 1, "equirectangular"},
        {InputProjectionName, 32, "spinner guess width"},
        {InputProjectionName, 33, ""},
        {OutputProjectionName, 0, ""},
        {OutputProjectionName, 1, "equirectangular"},
        {OutputProjectionName, 94, "Peirce quincunx"},
        {OutputProjectionName, 299, "cosine falloff"},
        {OutputProjectionName, 300, "disc sphere"},
        {OutputProjectionName, 301, ""},
        {OutputProjectionName, 1037, ""},
        {OutputProjectionName, 1038, "3-floret"},
        {OutputProjectionName, 1041, "6-floret"},
        {OutputProjectionName, 1042, ""},
        {OutputProjectionName, 1043, ""},
        {OutputProjectionName, 4043, "YangTet wide"},
        {OutputProjectionName, 4044, ""},
        {BlendModeName, 0, ""},
        {BlendModeName, 1, "normal"},
        {BlendModeName, 62, "screendim"},
        {BlendModeName, 63, ""},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(c.name(c.index), c.expected) << c.index;
}

TEST(ProjectionNames, InternalOutputsShareTheirFrontsNames)
{
    // Each pair is an internal output index and the listed output whose name it must repeat; 4043
    // pairs with 296, so both read "YangTet wide".
    const int32_t pairs[][2] = {{1047, 289}, {1048, 290}, {1049, 291}, {1050, 295},
                                {4035, 256}, {4036, 258}, {4037, 257}, {4038, 259},
                                {4039, 260}, {4040, 261}, {4041, 262}, {4042, 294},
                                {4043, 296}};
    for (const auto& pair : pairs) {
        // Without the non-empty check, two empty names would pass the string comparison below.
        EXPECT_NE(OutputProjectionName(pair[0])[0], 0) << pair[0];
        EXPECT_STREQ(OutputProjectionName(pair[0]), OutputProjectionName(pair[1])) << pair[0];
    }
}

// The indexes sit at the edges of family rows, for example 35 and 38 inside "globe" and 39 just
// past it; index -1 has no family.
TEST(ProjectionNames, FamiliesTakeTheFirstMatchingRow)
{
    struct Case {
        int32_t index;
        const char* family;
    } cases[] = {
        {3, "azimuthal"},      {16, "conformal"},      {35, "globe"},
        {38, "globe"},         {39, ""},               {51, "conformal"},
        {85, ""},              {88, "orthoapsidal"},   {89, "conformal"},
        {134, ""},             {137, "conformal"},     {139, "orthographic"},
        {140, "equal-area"},   {143, ""},              {145, "conformal"},
        {161, ""},             {199, "sphericon"},     {246, "sphericon"},
        {247, ""},             {251, "conformal"},     {1038, "conformal"},
        {1041, "conformal"},   {1042, ""},             {-1, ""},
        {33, "deltoidal hexecontehedron"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(OutputFamilyName(c.index), c.family) << c.index;
}

TEST(ProjectionNames, NamesLeadBackToTheirIndexes)
{
    // Inputs and blend modes round-trip exactly, so each name is unique within its own list.
    for (int32_t i = 1; i <= 32; ++i)
        EXPECT_EQ(InputProjectionIndex(InputProjectionName(i)), i);
    for (int32_t i = 1; i <= 62; ++i)
        EXPECT_EQ(BlendModeIndex(BlendModeName(i)), i);
    for (int32_t i = 1; i <= 5000; ++i) {
        const char* name = OutputProjectionName(i);
        if (name[0] == 0)
            continue;
        // A shared name leads to the listed output that has it first.
        const int32_t index = OutputProjectionIndex(name);
        EXPECT_STREQ(OutputProjectionName(index), name);
        // For example, 4043 shares its name with 296, so looking up that name gives at most 296.
        EXPECT_LE(index, i);
    }
    // 4035 also carries this name, but the lookup returns the lower listed index, 256.
    EXPECT_EQ(OutputProjectionIndex("YangTet"), 256);
    EXPECT_EQ(OutputProjectionIndex("5-floret"), 1040);
    EXPECT_EQ(OutputProjectionIndex("adams 1"), 90);
    EXPECT_EQ(BlendModeIndex("Hard Light"), 11);
    // A different spelling of the name found just above is not found; 0 is the not-found result,
    // matching the unnamed index 0.
    EXPECT_EQ(OutputProjectionIndex("Adams I"), 0);
    EXPECT_EQ(OutputProjectionIndex(""), 0);
    // A null name is accepted and gives 0, the same as an empty one.
    EXPECT_EQ(OutputProjectionIndex(nullptr), 0);
    // A name the input list lacks gives 0 from the input lookup.
    EXPECT_EQ(InputProjectionIndex("gores 12"), 0);
}

}  // namespace
