// The property list and the terminology resources: their exact bytes, and the committed
// resource files that the Windows modules embed.
#include <array>
#include <cstring>
#include <set>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/Terminology.h"

namespace {

// Builds into a 20000-byte buffer and shrinks the vector to the size the builder returns, so a
// builder that returns 0 gives an empty vector. The module defaults to the 64-bit one.
std::vector<uint8_t> Built(int32_t (*build)(uint8_t*, int32_t, int32_t), int32_t module = kResourceModule64)
{
    std::vector<uint8_t> bytes(20000);
    bytes.resize(size_t(build(bytes.data(), int32_t(bytes.size()), module)));
    return bytes;
}

std::vector<uint8_t> Committed(const char* name)
{
    // A missing committed file reads as empty, which fails the comparison rather than throwing.
    std::ifstream in(std::string(TARVOLA_SOURCE_DIR) + "/resources/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// An independent little-endian builder of the expected bytes.
struct Bytes {
    std::vector<uint8_t> v;
    void U16(uint32_t x) { v.insert(v.end(), {uint8_t(x), uint8_t(x >> 8)}); }
    void U32(uint32_t x) { v.insert(v.end(), {uint8_t(x), uint8_t(x >> 8), uint8_t(x >> 16), uint8_t(x >> 24)}); }
    // Writes the four characters last first, as a little-endian word of a code packed first
    // character high, so "8BIM" is stored as M, I, B, 8.
    void Code(const char* c) { v.insert(v.end(), {uint8_t(c[3]), uint8_t(c[2]), uint8_t(c[1]), uint8_t(c[0])}); }
    void Raw(const std::string& s) { v.insert(v.end(), s.begin(), s.end()); }
    void Pad(size_t to) { v.resize(to, 0); }
    // Writes the signature, the key, a zero word, the data length rounded up to four, then the
    // data and zero padding. A 13-byte value is recorded as 16 and followed by three zero bytes.
    void Property(const char* key, const std::string& data)
    {
        Code("8BIM");
        Code(key);
        U32(0);
        const size_t padded = (data.size() + 3) / 4 * 4;
        U32(uint32_t(padded));
        Raw(data);
        Pad(v.size() + padded - data.size());
    }
};

// The expected list from its properties in order; each module's list holds the same values.
std::vector<uint8_t> ExpectedPipl(const std::vector<const char*>& keys)
{
    const std::string enable =
        "( in (PSHOP_ImageMode, RGBMode, GrayScaleMode, RGB48Mode, Gray16Mode, Gray32Mode, RGB96Mode) ) "
        "&& (PSHOP_ImageMode !=  MultichannelMode) ";
    std::string cases;
    for (int i = 0; i < 7; ++i)
        cases += std::string("\x01\x01\x01\0", 4);
    // A key listed twice takes the same value each time, and values.at throws on a key missing
    // from this map, which fails the test.
    const std::map<std::string, std::string> values = {
        {"kind", "MFB8"},
        {"name", std::string("\x0CTarvola 2...")},
        {"catg", std::string("\x0C" "Bramble Hook")},
        {"vers", std::string("\0\0\x04\0", 4)},
        {"8664", std::string("PluginMain\0", 11)},
        {"wx86", std::string("ENTRYPOINT\0\0", 12)},
        {"hstm", std::string("\0\0\0\0" "2tHB" "2tHB" "\x80\x3E" "Bramble Hook Tarvola 2\0", 37)},
        {"mode", std::string("\x50\0\0\0", 4)},
        {"enbl", enable + std::string(1, '\0')},
        {"fici", cases},
    };
    Bytes e;
    // Writes the header: a 16-bit 1, a 32-bit 0, and the number of properties that follow.
    e.U16(1);
    e.U32(0);
    e.U32(uint32_t(keys.size()));
    for (const char* key : keys)
        e.Property(key, values.at(key));
    return e.v;
}

TEST(TerminologyResources, PropertyListIsByteExact)
{
    const std::vector<uint8_t> pipl = Built(BuildPiplResource);
    EXPECT_EQ(pipl.size(), size_t(kPiplResourceSize));
    // Ten properties, with the enable property twice in a row; the size must also equal
    // kPiplResourceSize.
    EXPECT_EQ(pipl, ExpectedPipl({"kind", "name", "catg", "vers", "8664", "hstm", "mode", "enbl", "enbl", "fici"}));
}

// The 32-bit module's list: eleven properties, entered through ENTRYPOINT, mode and enable before
// and after the terminology property.
TEST(TerminologyResources, PropertyListOf32BitModuleIsByteExact)
{
    EXPECT_EQ(Built(BuildPiplResource, kResourceModule32),
              ExpectedPipl({"kind", "name", "catg", "vers", "wx86", "mode", "enbl", "hstm", "mode", "enbl", "fici"}));
}

// A terminology resource cut at its enumerations: the bytes before them, and each enumeration's
// type with its (name, code, description) entries.
struct TerminologyParts {
    std::vector<uint8_t> head;
    std::vector<std::pair<std::string, std::vector<std::array<std::string, 3>>>> enumerations;
};

// Skips everything before the enumerations using the same steps that
// TerminologyHasTheDeclaredShape checks one by one. Each parameter is a name, 8 bytes of key and
// type codes, a string and 2 bytes of flags, and codes read back first character first.
TerminologyParts SplitTerminology(const std::vector<uint8_t>& t)
{
    TerminologyParts parts;
    size_t at = 0;
    auto u16 = [&] { at += 2; return uint32_t(t[at - 2]) | uint32_t(t[at - 1]) << 8; };
    auto code = [&] { at += 4; return std::string{char(t[at - 1]), char(t[at - 2]), char(t[at - 3]), char(t[at - 4])}; };
    auto pstr = [&] { const size_t n = t[at]; at += 1 + n; return std::string(t.begin() + long(at - n), t.begin() + long(at)); };
    // Skips five 16-bit header words. The skips below stand for three words, three codes, a word
    // and a code, one word, and finally the two zero words after the parameters.
    at = 2 + 2 + 2 + 2 + 2;
    pstr();
    pstr();
    code();
    at += 6;
    pstr();
    pstr();
    at += 12;
    pstr();
    at += 2 + 4;
    pstr();
    at += 2;
    const uint32_t parameters = u16();
    for (uint32_t i = 0; i < parameters; ++i) {
        pstr();
        at += 8;
        pstr();
        at += 2;
    }
    at += 4;
    // The head stops just before the enumeration count, so equal heads mean every earlier byte is
    // the same.
    parts.head.assign(t.begin(), t.begin() + long(at));
    const uint32_t count = u16();
    for (uint32_t e = 0; e < count; ++e) {
        const std::string type = code();
        std::vector<std::array<std::string, 3>> items(u16());
        for (auto& item : items) {
            item[0] = pstr();
            item[1] = code();
            item[2] = pstr();
        }
        parts.enumerations.emplace_back(type, items);
    }
    // Landing exactly on the end shows that the skips match the layout and that nothing follows
    // the last enumeration.
    EXPECT_EQ(at, t.size());
    return parts;
}

TEST(TerminologyResources, The32BitTerminologyDiffersOnlyInItsEnumerators)
{
    const TerminologyParts t64 = SplitTerminology(Built(BuildTerminologyResource));
    const TerminologyParts t32 = SplitTerminology(Built(BuildTerminologyResource, kResourceModule32));
    EXPECT_EQ(t32.head, t64.head);
    const std::set<std::string> absent = {"Ti34", "Tr98", "Tr99", "Ts00", "Ts01", "Ts02"};
    ASSERT_EQ(t32.enumerations.size(), t64.enumerations.size());
    for (size_t e = 0; e < t64.enumerations.size(); ++e) {
        EXPECT_EQ(t32.enumerations[e].first, t64.enumerations[e].first);
        std::vector<std::array<std::string, 3>> expected;
        // The item is taken by value, so the rewrite below edits a copy and not the 64-bit parts.
        for (auto item : t64.enumerations[e].second) {
            if (absent.count(item[1]))
                continue;
            if (item[1] == "Ti08" || item[1] == "Ti09") {
                // Three bytes of the degree sign become the one byte 0xB0.
                for (std::string* text : {&item[0], &item[2]}) {
                    ASSERT_EQ(text->substr(text->size() - 3), "\xE2\xAE\x9E");
                    *text = text->substr(0, text->size() - 3) + "\xB0";
                }
            }
            expected.push_back(item);
        }
        EXPECT_EQ(t32.enumerations[e].second, expected) << t64.enumerations[e].first;
    }
    // The loop alone would pass if the left-out codes were missing from the 64-bit build as well.
    // These counts show that five output items and one input item are really dropped.
    EXPECT_EQ(t32.enumerations[2].second.size(), t64.enumerations[2].second.size() - 5);
    EXPECT_EQ(t32.enumerations[1].second.size(), t64.enumerations[1].second.size() - 1);
}

// Walks the terminology as a host would and checks its counts and a few entries.
TEST(TerminologyResources, TerminologyHasTheDeclaredShape)
{
    const std::vector<uint8_t> t = Built(BuildTerminologyResource);
    ASSERT_EQ(t.size(), size_t(kTerminologyResourceSize));
    size_t at = 0;
    auto u16 = [&] { at += 2; return uint32_t(t[at - 2]) | uint32_t(t[at - 1]) << 8; };
    auto code = [&] { at += 4; return std::string{char(t[at - 1]), char(t[at - 2]), char(t[at - 3]), char(t[at - 4])}; };
    auto pstr = [&] { const size_t n = t[at]; at += 1 + n; return std::string(t.begin() + long(at - n), t.begin() + long(at)); };

    // Each call advances the read position, so the order of these expectations is the file's
    // layout.
    EXPECT_EQ(u16(), 1u);
    EXPECT_EQ(t[at], 1);
    EXPECT_EQ(t[at + 1], 0);
    at += 2;
    EXPECT_EQ(u16(), 0u);
    EXPECT_EQ(u16(), 0u);
    EXPECT_EQ(u16(), 1u);
    EXPECT_EQ(pstr(), "Bramble Hook");
    EXPECT_EQ(pstr(), "Tarvola 2");
    EXPECT_EQ(code(), "BHt2");
    EXPECT_EQ(u16(), 1u);
    EXPECT_EQ(u16(), 1u);
    EXPECT_EQ(u16(), 1u);
    EXPECT_EQ(pstr(), "Tarvola 2");
    EXPECT_EQ(pstr(), "Reprojects spherical panoramas");
    EXPECT_EQ(code(), "BHt2");
    EXPECT_EQ(code(), "BHt2");
    EXPECT_EQ(code(), "null");
    EXPECT_EQ(pstr(), "");
    EXPECT_EQ(u16(), 0u);
    EXPECT_EQ(code(), "#ImR");
    EXPECT_EQ(pstr(), "");
    EXPECT_EQ(u16(), 0xB000u);
    // Each of the 41 parameters is a name, a key code, a type code, a string and 16-bit flags. Two
    // keys are checked closely, and the first and last keys pin the ends of the order.
    ASSERT_EQ(u16(), 41u);
    std::vector<std::string> keys;
    for (int i = 0; i < 41; ++i) {
        const std::string name = pstr();
        keys.push_back(code());
        const std::string type = code();
        pstr();
        const uint32_t flags = u16();
        if (keys.back() == "Tiky") {
            EXPECT_EQ(name, "input");
            EXPECT_EQ(type, "Tity");
            EXPECT_EQ(flags, 0xA000u);
        }
        if (keys.back() == "0039") {
            EXPECT_EQ(type, "doub");
        }
    }
    EXPECT_EQ(keys.front(), "Vers");
    EXPECT_EQ(keys.back(), "0039");
    EXPECT_EQ(u16(), 0u);
    EXPECT_EQ(u16(), 0u);
    ASSERT_EQ(u16(), 4u);
    // Lists grid, input, output and glue in that order, with the item counts that
    // EnumTerminologyItems reports in the enumeration-code tests.
    const std::pair<const char*, uint32_t> enumerations[] = {{"Tgty", 7}, {"Tity", 33}, {"Toty", 296}, {"GLty", 60}};
    for (const auto& [type, count] : enumerations) {
        EXPECT_EQ(code(), type);
        ASSERT_EQ(u16(), count);
        for (uint32_t i = 0; i < count; ++i) {
            const std::string name = pstr();
            const std::string c = code();
            const std::string description = pstr();
            if (c == "Tp75") {
                EXPECT_EQ(description, "Isle of Man");
            }
            // In the 64-bit build this name ends in the three bytes that the 32-bit build replaces
            // with one.
            if (c == "Ti08") {
                EXPECT_EQ(name, "circular 180\xE2\xAE\x9E");
            }
        }
    }
    EXPECT_EQ(at, t.size());
}

TEST(TerminologyResources, CommittedResourceFilesMatchTheCode)
{
    // A change to either builder fails this test until the four files under resources are
    // rewritten from the builder's output.
    EXPECT_EQ(Committed("tarvola.pipl"), Built(BuildPiplResource));
    EXPECT_EQ(Committed("tarvola.terminology"), Built(BuildTerminologyResource));
    EXPECT_EQ(Committed("tarvola32.pipl"), Built(BuildPiplResource, kResourceModule32));
    EXPECT_EQ(Committed("tarvola32.terminology"), Built(BuildTerminologyResource, kResourceModule32));
}

TEST(TerminologyResources, ShortBufferGivesNothing)
{
    uint8_t small[100];
    // 100 bytes is too small for either resource, and each builder then returns 0 rather than a
    // partial size.
    EXPECT_EQ(BuildPiplResource(small, sizeof small), 0);
    EXPECT_EQ(BuildTerminologyResource(small, sizeof small), 0);
    EXPECT_EQ(BuildTerminologyResource(small, sizeof small, kResourceModule32), 0);
}

}  // namespace
