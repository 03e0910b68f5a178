// The named codes against the terminology they must agree with: every code that scripting can
// record has exactly one enumerator, the terminology code written beside each enumerator is the
// one the code maps to, and the display names match the terminology's enumerator names but for
// the few that the lists shown to users renamed.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host/EnumCodes.h"
#include "projection/ProjectionCodes.h"
#include "projection/ProjectionNames.h"

namespace {

// One line of an enumeration in the header: `kName = value,  // CODE "display name"`.
struct CodeLine {
    std::string identifier;
    int32_t value;
    std::string code;     // the four characters, or "none"
    std::string display;  // empty for "(no display name)"
};

// The enumerations of the header by their type name, read from the source as a reader sees it.
std::map<std::string, std::vector<CodeLine>> ReadHeader()
{
    std::ifstream file(TARVOLA_SOURCE_DIR "/projection/ProjectionCodes.h");
    EXPECT_TRUE(file.good());
    std::map<std::string, std::vector<CodeLine>> enums;
    const std::regex open(R"re(^enum (\w+) : int32_t \{$)re");
    const std::regex line(R"re(^    (k\w+) = (-?\d+), +// (\S+) (?:"([^"]*)"|\(no display name\).*)$)re");
    const std::regex solidLine(R"re(^    (kSolid\w+) = (\d+), +// .+$)re");
    std::string text, current;
    while (std::getline(file, text)) {
        std::smatch m;
        if (std::regex_match(text, m, open)) {
            current = m[1];
            continue;
        }
        if (text == "};") {
            current.clear();
            continue;
        }
        if (current.empty() || text.empty())
            continue;
        if (current == "SolidKind") {
            EXPECT_TRUE(std::regex_match(text, m, solidLine)) << text;
            enums[current].push_back({m[1], std::stoi(m[2]), "", ""});
            continue;
        }
        EXPECT_TRUE(std::regex_match(text, m, line)) << text;
        enums[current].push_back({m[1], std::stoi(m[2]), m[3], m[4]});
    }
    return enums;
}

std::string CodeText(FourCC code)
{
    if (code == kEnumNoCode)
        return "none";
    return std::string{char(code >> 24), char(code >> 16), char(code >> 8), char(code)};
}

// Names compared without letter case, blanks, punctuation or the marks after a name.
std::string Plain(const std::string& name)
{
    std::string plain;
    for (const char c : name)
        if (std::isalnum(static_cast<unsigned char>(c)))
            plain += char(std::tolower(static_cast<unsigned char>(c)));
    return plain;
}

// Every value once, and the code beside it the one the code map gives.
void ExpectCodesMatch(const std::vector<CodeLine>& lines, FourCC type)
{
    std::set<int32_t> values;
    std::set<std::string> identifiers;
    for (const CodeLine& l : lines) {
        EXPECT_TRUE(values.insert(l.value).second) << "two names for " << l.value;
        EXPECT_TRUE(identifiers.insert(l.identifier).second) << l.identifier;
        FourCC code = 0;
        EnumIndexToCode(l.value, type, &code);
        EXPECT_EQ(l.code, CodeText(code)) << l.identifier;
    }
    // Every index that scripting can record has a name.
    for (int32_t index = -1; index <= 5000; ++index) {
        FourCC code = 0;
        EnumIndexToCode(index, type, &code);
        if (code != kEnumNoCode) {
            EXPECT_EQ(values.count(index), 1u) << "no name for " << index;
        }
    }
}

// The display names of the lists shown to users against the enumerator names that scripting
// shows, where the terminology has an enumerator for the code.
void ExpectNamesMatchTerminology(const std::vector<CodeLine>& lines, FourCC type,
                                 const std::map<int32_t, std::string>& renamed)
{
    int32_t compared = 0;
    for (const CodeLine& l : lines) {
        FourCC code = 0;
        EnumIndexToCode(l.value, type, &code);
        const char* recorded = code == kEnumNoCode ? nullptr : EnumCodeToName(type, code);
        if (!recorded || l.display.empty())
            continue;
        // The terminology names the sphericons as rollouts, in an older numbering.
        if (std::string(recorded).rfind("rollout", 0) == 0)
            continue;
        const auto r = renamed.find(l.value);
        EXPECT_EQ(Plain(l.display), Plain(r == renamed.end() ? recorded : r->second)) << l.identifier;
        EXPECT_EQ(r != renamed.end(), Plain(l.display) != Plain(recorded)) << l.identifier;
        ++compared;
    }
    EXPECT_GT(compared, int32_t(lines.size()) / 2);
}

}  // namespace

TEST(ProjectionCodes, InputsMatchTheTerminology)
{
    const auto enums = ReadHeader();
    const std::vector<CodeLine>& inputs = enums.at("InputCode");
    ASSERT_EQ(inputs.size(), 32u);
    for (size_t i = 0; i < inputs.size(); ++i)
        EXPECT_EQ(inputs[i].value, int32_t(i + 1));
    ExpectCodesMatch(inputs, kEnumInputType);
    ExpectNamesMatchTerminology(inputs, kEnumInputType,
                                {{kInputEqualAreaCylinder, "equal-area cylinder"},
                                 {kInputSpinnerGuessWidth, "spinner guess width"}});
}

TEST(ProjectionCodes, OutputsMatchTheTerminology)
{
    const auto enums = ReadHeader();
    const std::vector<CodeLine>& outputs = enums.at("OutputCode");
    std::set<int32_t> internal;
    for (const CodeLine& l : outputs)
        if (l.value > 300)
            internal.insert(l.value);
    EXPECT_EQ(outputs.size(), 300u + internal.size());
    for (int32_t code = 1038; code <= 1050; ++code)
        EXPECT_EQ(internal.count(code), 1u) << code;
    for (int32_t code = 4035; code <= 4043; ++code)
        EXPECT_EQ(internal.count(code), 1u) << code;
    EXPECT_EQ(internal.size(), 22u);
    ExpectCodesMatch(outputs, kEnumOutputType);
    ExpectNamesMatchTerminology(outputs, kEnumOutputType,
                                {{kOutputGores6Of12, "gores 6 of 12"},
                                 {kOutputAdams1, "Adams 1"},
                                 {kOutputAdams2, "Adams 2"},
                                 {kOutputNaphthalene, "naphthalene"},
                                 {kOutputShuriken, "shuriken"},
                                 {kOutputEqualAreaCylinder, "equal-area cylinder"}});

    // Each listed output has its own display name; a twin shares its front's, and only the
    // internal stand-ins have none.
    std::map<std::string, std::string> byName;
    for (const CodeLine& l : outputs) {
        if (l.display.empty()) {
            EXPECT_GE(l.value, 1042) << l.identifier;
            EXPECT_LE(l.value, 1046) << l.identifier;
            continue;
        }
        const std::string twin = "Twin";
        const bool isTwin = l.identifier.size() > twin.size() &&
                            l.identifier.compare(l.identifier.size() - twin.size(), twin.size(), twin) == 0;
        if (!isTwin) {
            EXPECT_TRUE(byName.emplace(l.display, l.identifier).second) << l.display;
            continue;
        }
        const auto front = byName.find(l.display);
        ASSERT_NE(front, byName.end()) << l.identifier;
        EXPECT_EQ(front->second + twin, l.identifier);
    }
}

TEST(ProjectionCodes, BlendModesMatchTheTerminology)
{
    const auto enums = ReadHeader();
    const std::vector<CodeLine>& modes = enums.at("GlueMode");
    ASSERT_EQ(modes.size(), 62u);
    for (size_t i = 0; i < modes.size(); ++i)
        EXPECT_EQ(modes[i].value, int32_t(i + 1));
    ExpectCodesMatch(modes, kEnumGlueType);
    ExpectNamesMatchTerminology(modes, kEnumGlueType, {{kGlueHardDiff, "hard diff"}});
}

// Solid kinds 0 to 228, each once; an output named beside a kind is a named output code.
TEST(ProjectionCodes, SolidKindsEachOnce)
{
    const auto enums = ReadHeader();
    const std::vector<CodeLine>& kinds = enums.at("SolidKind");
    ASSERT_EQ(kinds.size(), 229u);
    std::set<std::string> identifiers;
    for (size_t i = 0; i < kinds.size(); ++i) {
        EXPECT_EQ(kinds[i].value, int32_t(i));
        EXPECT_TRUE(identifiers.insert(kinds[i].identifier).second) << kinds[i].identifier;
    }
    std::set<int32_t> outputs;
    for (const CodeLine& l : enums.at("OutputCode"))
        outputs.insert(l.value);
    std::ifstream file(TARVOLA_SOURCE_DIR "/projection/ProjectionCodes.h");
    const std::regex named(R"re(^    kSolid\w+ = \d+, +// outputs? (\d+).*$)re");
    std::string text;
    int32_t checked = 0;
    while (std::getline(file, text)) {
        std::smatch m;
        if (std::regex_match(text, m, named)) {
            EXPECT_EQ(outputs.count(std::stoi(m[1])), 1u) << text;
            ++checked;
        }
    }
    EXPECT_GT(checked, 150);
}

// The name tables that the lists, the exports and the command line read give every named code
// the display name written beside it, and name nothing else.
TEST(ProjectionCodes, NameTablesGiveTheDisplayNames)
{
    const auto enums = ReadHeader();
    struct List {
        const char* type;
        const char* (*name)(int32_t);
        size_t rows;
    } lists[] = {{"InputCode", InputProjectionName, 32},
                 {"OutputCode", OutputProjectionName, 317},
                 {"GlueMode", BlendModeName, 62}};
    for (const List& list : lists) {
        SCOPED_TRACE(list.type);
        size_t named = 0;
        for (const CodeLine& l : enums.at(list.type)) {
            EXPECT_EQ(list.name(l.value), l.display) << l.identifier;
            named += l.display.empty() ? 0 : 1;
        }
        EXPECT_EQ(named, list.rows);
    }
}
