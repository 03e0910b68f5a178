// The maps between the settings' enumerated indexes and the terminology's codes, and the
// enumerator names the command-line host uses.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "host/EnumCodes.h"

namespace {

// Spells a code out high byte first, which is the inverse of Code below, so indexes without a code
// read as "<NO>" in the messages.
std::string CodeText(FourCC code)
{
    return {char(code >> 24), char(code >> 16), char(code >> 8), char(code)};
}

FourCC Code(const char* text) { return MakeFourCC(text[0], text[1], text[2], text[3]); }

// Walks indexes -5 to 2000 of each type and skips those with no code. Every code must map back to
// its own index, so no two indexes share a code; each count is how many indexes have a code.
TEST(EnumCodes, IndexesAndCodesAreInversesOverEveryIndex)
{
    struct Case {
        FourCC type;
        int32_t count;
    };
    for (const Case& c : {Case{kEnumOutputType, 308}, Case{kEnumInputType, 32}, Case{kEnumGlueType, 62},
                          Case{kEnumGridType, 7}}) {
        SCOPED_TRACE(CodeText(c.type));
        int32_t withCode = 0;
        for (int32_t index = -5; index <= 2000; ++index) {
            FourCC code = 0;
            EnumIndexToCode(index, c.type, &code);
            if (code == kEnumNoCode)
                continue;
            ++withCode;
            int32_t back = -1;
            EXPECT_TRUE(EnumCodeToIndex(c.type, code, &back)) << index;
            EXPECT_EQ(back, index) << CodeText(code);
        }
        EXPECT_EQ(withCode, c.count);
    }
}

TEST(EnumCodes, CodesOfSingledOutIndexes)
{
    struct Case {
        FourCC type;
        int32_t index;
        const char* code;
    };
    // The output map does not simply turn an index into digits: 16 gives To70, 17 gives To16 and
    // 70 gives To71. Indexes 35 and 137 take another prefix, indexes run past 1000 with gaps such
    // as 1044, and 0, 301 or an unknown type give no code.
    const Case cases[] = {
        {kEnumOutputType, 1, "To01"},   {kEnumOutputType, 15, "To15"},  {kEnumOutputType, 16, "To70"},
        {kEnumOutputType, 17, "To16"},  {kEnumOutputType, 35, "BH46"},  {kEnumOutputType, 69, "To69"},
        {kEnumOutputType, 70, "To71"},  {kEnumOutputType, 98, "To99"},  {kEnumOutputType, 117, "Tp41"},
        {kEnumOutputType, 137, "BH45"}, {kEnumOutputType, 300, "Ts02"}, {kEnumOutputType, 1043, "Tp##"},
        {kEnumOutputType, 1047, "Tp87"}, {kEnumOutputType, 301, "<NO>"}, {kEnumOutputType, 0, "<NO>"},
        {kEnumOutputType, 1044, "<NO>"}, {kEnumInputType, 16, "Ti16"},  {kEnumInputType, 17, "Ti18"},
        {kEnumInputType, 31, "Ti33"},   {kEnumInputType, 32, "Ti32"},  {kEnumInputType, 33, "<NO>"},
        {kEnumGlueType, 62, "GL62"},    {kEnumGlueType, 63, "<NO>"},   {kEnumGridType, 7, "Tgr7"},
        {kEnumGridType, 8, "<NO>"},     {Code("Xxty"), 1, "<NO>"},
    };
    for (const Case& c : cases) {
        FourCC code = 0;
        EnumIndexToCode(c.index, c.type, &code);
        EXPECT_EQ(CodeText(code), c.code) << CodeText(c.type) << " " << c.index;
    }
}

TEST(EnumCodes, CodesWithoutIndexGiveZero)
{
    for (const char* code : {"Ti17", "Ti34", "To00", "Tp07", "GL00", "GL63", "Tgr0", "Tgr8", "<NO>"}) {
        int32_t index = 99;
        // Picks the type from the code's letters: a second letter 'i' means input, a first letter
        // 'G' glue, a second letter 'g' grid, and anything else output. So "Tgr0" is read as grid
        // and "<NO>" as output.
        const FourCC type = code[1] == 'i' ? kEnumInputType
                            : code[0] == 'G' ? kEnumGlueType
                            : code[1] == 'g' ? kEnumGridType
                                             : kEnumOutputType;
        EXPECT_FALSE(EnumCodeToIndex(type, Code(code), &index)) << code;
        // A failed lookup still writes 0 over the 99, for a known type and, below, for an unknown
        // one.
        EXPECT_EQ(index, 0) << code;
    }
    int32_t index = 99;
    EXPECT_FALSE(EnumCodeToIndex(Code("Xxty"), Code("To01"), &index));
    EXPECT_EQ(index, 0);
}

TEST(EnumCodes, TerminologyEnumeratorsAndTheirIndexes)
{
    struct Case {
        FourCC type;
        int32_t items;
    };
    // These enumerator counts differ from the indexed counts above (296 against 308 for output, 60
    // against 62 for glue). That is why each enumerator is looked up: all of them must have an
    // index except the eight listed.
    for (const Case& c : {Case{kEnumGridType, 7}, Case{kEnumInputType, 33}, Case{kEnumOutputType, 296},
                          Case{kEnumGlueType, 60}}) {
        int32_t count = 0;
        const EnumItem* items = EnumTerminologyItems(c.type, &count);
        ASSERT_EQ(count, c.items);
        for (int32_t i = 0; i < count; ++i) {
            int32_t index = 0;
            const bool known = EnumCodeToIndex(c.type, items[i].code, &index);
            // These enumerators of the terminology name no index of the settings.
            bool unindexed = false;
            for (const char* orphan : {"Ti17", "Ti34", "To34", "Tp19", "Tp52", "Tp74", "Tp75", "Tp91"})
                unindexed = unindexed || items[i].code == Code(orphan);
            EXPECT_EQ(known, !unindexed) << CodeText(items[i].code);
        }
    }
}

TEST(EnumCodes, NamesToCodesAndBack)
{
    struct Case {
        FourCC type;
        const char* name;
        const char* code;
    };
    const Case cases[] = {
        {kEnumOutputType, "Mollweide", "To45"},
        {kEnumOutputType, "stereographic", "To70"},
        {kEnumOutputType, "Winkel Tripel", "BH46"},
        {kEnumInputType, "Robinson", "Ti18"},
        {kEnumInputType, "circular 180", "Ti08"},
        {kEnumInputType, "equirectangular", "Ti01"},
        {kEnumGlueType, "screen", "GL10"},
        {kEnumGlueType, "Hard Light", "GL11"},
        {kEnumGridType, "15 degrees", "Tgr5"},
    };
    for (const Case& c : cases) {
        FourCC code = 0;
        // The name given back is looked up again and only the codes are compared, so the stored
        // spelling need not match the one asked for.
        ASSERT_TRUE(EnumNameToCode(c.type, c.name, &code)) << c.name;
        EXPECT_EQ(CodeText(code), c.code);
        const char* name = EnumCodeToName(c.type, code);
        ASSERT_NE(name, nullptr);
        FourCC again = 0;
        EXPECT_TRUE(EnumNameToCode(c.type, name, &again));
        EXPECT_EQ(again, code);
    }
    FourCC code = 0;
    EXPECT_FALSE(EnumNameToCode(kEnumOutputType, "no such projection", &code));
    // Tp00 has no index yet has a name, while GL62 has an index yet no name, so names do not
    // follow the indexes.
    EXPECT_STREQ(EnumCodeToName(kEnumOutputType, Code("Tp00")), "Guyou");
    EXPECT_EQ(EnumCodeToName(kEnumGlueType, Code("GL62")), nullptr);
}

}  // namespace
