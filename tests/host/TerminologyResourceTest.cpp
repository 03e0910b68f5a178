// The property list and the terminology resources: their exact bytes, and the committed
// resource files that the Windows modules embed.
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/Terminology.h"

namespace {

std::vector<uint8_t> Built(int32_t (*build)(uint8_t*, int32_t))
{
    std::vector<uint8_t> bytes(20000);
    bytes.resize(size_t(build(bytes.data(), int32_t(bytes.size()))));
    return bytes;
}

std::vector<uint8_t> Committed(const char* name)
{
    std::ifstream in(std::string(TARVOLA_SOURCE_DIR) + "/resources/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// An independent little-endian builder of the expected bytes.
struct Bytes {
    std::vector<uint8_t> v;
    void U16(uint32_t x) { v.insert(v.end(), {uint8_t(x), uint8_t(x >> 8)}); }
    void U32(uint32_t x) { v.insert(v.end(), {uint8_t(x), uint8_t(x >> 8), uint8_t(x >> 16), uint8_t(x >> 24)}); }
    void Code(const char* c) { v.insert(v.end(), {uint8_t(c[3]), uint8_t(c[2]), uint8_t(c[1]), uint8_t(c[0])}); }
    void Raw(const std::string& s) { v.insert(v.end(), s.begin(), s.end()); }
    void Pad(size_t to) { v.resize(to, 0); }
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

TEST(TerminologyResources, PropertyListIsByteExact)
{
    const std::string enable =
        "( in (PSHOP_ImageMode, RGBMode, GrayScaleMode, RGB48Mode, Gray16Mode, Gray32Mode, RGB96Mode) ) "
        "&& (PSHOP_ImageMode !=  MultichannelMode) ";
    Bytes e;
    e.U16(1);
    e.U32(0);
    e.U32(10);
    e.Property("kind", "MFB8");
    e.Property("name", std::string("\x0CTarvola 2..."));
    e.Property("catg", std::string("\x0C" "Bramble Hook"));
    e.Property("vers", std::string("\0\0\x04\0", 4));
    e.Property("8664", std::string("PluginMain\0", 11));
    e.Property("hstm", std::string("\0\0\0\0" "2tHB" "2tHB" "\x80\x3E" "Bramble Hook Tarvola 2\0", 37));
    e.Property("mode", std::string("\x50\0\0\0", 4));
    e.Property("enbl", enable + std::string(1, '\0'));
    e.Property("enbl", enable + std::string(1, '\0'));
    std::string cases;
    for (int i = 0; i < 7; ++i)
        cases += std::string("\x01\x01\x01\0", 4);
    e.Property("fici", cases);

    const std::vector<uint8_t> pipl = Built(BuildPiplResource);
    EXPECT_EQ(pipl.size(), size_t(kPiplResourceSize));
    EXPECT_EQ(pipl, e.v);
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
            if (c == "Ti08") {
                EXPECT_EQ(name, "circular 180\xE2\xAE\x9E");
            }
        }
    }
    EXPECT_EQ(at, t.size());
}

TEST(TerminologyResources, CommittedResourceFilesMatchTheCode)
{
    EXPECT_EQ(Committed("tarvola.pipl"), Built(BuildPiplResource));
    EXPECT_EQ(Committed("tarvola.terminology"), Built(BuildTerminologyResource));
}

TEST(TerminologyResources, ShortBufferGivesNothing)
{
    uint8_t small[100];
    EXPECT_EQ(BuildPiplResource(small, sizeof small), 0);
    EXPECT_EQ(BuildTerminologyResource(small, sizeof small), 0);
}

}  // namespace
