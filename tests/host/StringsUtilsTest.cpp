// String and path utilities: the cases of their definitions, and the bounds of every writer.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "host/StringUtils.h"

namespace {

// Builds a length-prefixed string, one length byte and then the characters, so "-42" becomes the
// bytes 3, '-', '4', '2'.
std::string PString(const std::string& text) { return std::string(1, char(text.size())) + text; }

TEST(Strings, PathParts)
{
    // The folder part keeps its trailing backslash, and a name with no backslash is its own file
    // name. Only the last dot counts: "x.tar.gz" gives ".gz" and "a.b.c" loses just ".c".
    char out[kPathChars];
    PathFileName(out, "C:\\a\\b.txt");
    EXPECT_STREQ(out, "b.txt");
    PathFolder(out, "C:\\a\\b.txt");
    EXPECT_STREQ(out, "C:\\a\\");
    PathFileName(out, "plain");
    EXPECT_STREQ(out, "plain");
    PathCopyExtension(out, "x.tar.gz");
    EXPECT_STREQ(out, ".gz");
    PathCopyExtension(out, "noext");
    EXPECT_STREQ(out, "");
    char name[kPathChars] = "a.b.c";
    PathStripExtension(name);
    EXPECT_STREQ(name, "a.b");
}

TEST(Strings, SiblingPaths)
{
    struct Case {
        int32_t number;
        int32_t count;
        const char* extension;
        const char* suffix;
        int32_t blank;
        const char* expected;
    };
    // From the expected paths: with count 6 and blank 1, number 3 is added as " 003". A suffix
    // takes the number's place, blank 0 drops the space, count 0 swaps in the extension alone, and
    // count 1 adds no number.
    const Case cases[] = {
        {3, 6, "", "", 1, "C:\\out\\Cube map 003.psd"},
        {3, 6, "", "_f", 1, "C:\\out\\Cube map _f.psd"},
        {3, 6, "", "", 0, "C:\\out\\Cube map003.psd"},
        {0, 0, ".obj", "", 0, "C:\\out\\Cube map.obj"},
        {3, 1, "", "", 1, "C:\\out\\Cube map.psd"},
    };
    PathRecord in;
    StrCopy(in.path, "C:\\out\\Cube map.psd", kPathChars);
    for (const Case& c : cases) {
        PathRecord out;
        DeriveSiblingPath(&in, &out, c.number, c.count, c.extension, 0, c.suffix, c.blank);
        EXPECT_STREQ(out.path, c.expected);
    }
    PathRecord out;
    // Besides giving the new extension, a last argument of 1 turns the space in the name into an
    // underscore.
    DeriveSiblingPathWithExtension(".jpg", &out, &in, 1);
    EXPECT_STREQ(out.path, "C:\\out\\Cube_map.jpg");
    // This name leaves no room for the added number, so the result is an empty path rather than a
    // cut one.
    std::string longPath = "C:\\" + std::string(250, 'x') + ".psd";
    StrCopy(in.path, longPath.c_str(), kPathChars);
    DeriveSiblingPath(&in, &out, 3, 6, "", 0, "", 1);
    EXPECT_STREQ(out.path, "");
}

TEST(Strings, JoinCountsSeparatorAndTerminator)
{
    PathRecord record;
    // Two characters, the separator and two more characters, plus the terminator, come to exactly
    // the limit of 6.
    PathRecordJoin(&record, "ab", "cd", 6);
    EXPECT_EQ(std::string(record.path), std::string("ab") + kPathSeparator + "cd");
    PathRecordJoin(&record, "ab", "cde", 6);  // 6 characters and the terminator do not fit
    EXPECT_STREQ(record.path, "");
    // A first part that already ends in a backslash gets no second separator, and an empty first
    // part gives the second part alone.
    PathRecordJoin(&record, "ab\\", "cd", 6);
    EXPECT_STREQ(record.path, "ab\\cd");
    PathRecordJoin(&record, "", "cd", 6);
    EXPECT_STREQ(record.path, "cd");
}

TEST(Strings, ParseLengthPrefixedIntegers)
{
    struct Case {
        const char* text;
        bool ok;
        int32_t value;
    };
    // Spaces around the digits pass but spaces inside them do not, and a too-large number clamps
    // to 2147483647. An empty text, a lone sign, a trailing letter or a doubled sign fails and
    // leaves the -7 untouched.
    const Case cases[] = {
        {"  -42 ", true, -42}, {"4 2", false, 0},         {"12345678901", true, 2147483647},
        {"9999999999", true, 2147483647}, {"", false, 0}, {"-", false, 0},
        {"7x", false, 0},      {"--1", false, 0},       {" 15", true, 15},
    };
    for (const Case& c : cases) {
        std::string p = PString(c.text);
        int32_t value = -7;
        EXPECT_EQ(PStrParseInt(p.data(), &value), c.ok) << c.text;
        EXPECT_EQ(value, c.ok ? c.value : -7) << c.text;
    }
}

TEST(Strings, BoundedCopiesAndLengthPrefixes)
{
    char small[6];
    // A size of 6 keeps five characters and the terminator, and the appends below stop at the same
    // limit.
    StrCopy(small, "abcdefgh", sizeof small);
    EXPECT_STREQ(small, "abcde");
    StrCopy(small, "ab", sizeof small);
    StrAppend(small, "cdefg", sizeof small);
    EXPECT_STREQ(small, "abcde");
    StrAppendChar(small, 'z', sizeof small);
    EXPECT_STREQ(small, "abcde");
    char html[16] = "x";
    StrAppendHtmlBreak(html, sizeof html);
    EXPECT_STREQ(html, "x<br>\r");

    // 280 characters are more than one length byte can hold, so the prefix stays at 255. Once the
    // prefix is set to 3, converting back keeps only three characters.
    char text[300];
    std::memset(text, 'q', 280);
    text[280] = 0;
    CStrToPStr(text);
    EXPECT_EQ(uint8_t(text[0]), 255);
    text[0] = 3;
    PStrToCStr(text);
    EXPECT_STREQ(text, "qqq");
}

TEST(Strings, SearchesAndFilters)
{
    // True makes the search ignore case, which finds the needle at index 4. An empty needle, or
    // one longer than the text, gives -1.
    EXPECT_EQ(StrFind("Q9Q", "sky q9q.r2u", true), 4);
    EXPECT_EQ(StrFind("Q9Q", "sky q9q.r2u", false), -1);
    EXPECT_EQ(StrFind("", "abc", false), -1);
    EXPECT_EQ(StrFind("abcd", "abc", false), -1);
    EXPECT_EQ(StrFindLastChar("abc", '\\'), 2);
    EXPECT_EQ(StrFindLastChar("a\\bc", '\\'), 1);
    EXPECT_EQ(StrFindLastChar("", 'a'), -1);
    EXPECT_FALSE(StrMatchAt("abc", "xab", 3, 1));
    EXPECT_TRUE(StrMatchAtNoCase("AB", "xab", 2, 1));

    char name[] = "a:b/c";
    SanitizeFileNameChars(name);
    EXPECT_STREQ(name, "a_b_c");
    // Besides the characters above, one high byte is mapped to another, the other high byte and
    // the tab become underscores, and the space stays.
    char odd[] = {'x', char(0x8E), char(0xE9), '\t', ' ', 0};
    SanitizeFileName(odd);
    EXPECT_STREQ(odd, "x_\x89 _");
    // High bytes that would fold onto a character Windows refuses in file names: " * < > ? |.
    char refused[] = {char(0x82), char(0x8A), char(0x9C), char(0x9E), char(0x9F), char(0xDC), '?', 'a', 0};
    SanitizeFileNameChars(refused);
    EXPECT_STREQ(refused, "_______a");
    char number[] = "a-1.5e+3";
    // True keeps the signs and the dot beside the digits and drops the letters; StrKeepInteger
    // then drops the dot as well.
    StrKeepNumeric(number, true);
    EXPECT_STREQ(number, "-1.5+3");
    StrKeepInteger(number);
    EXPECT_STREQ(number, "-15+3");
}

}  // namespace
