// The header markers of our JPEGs as exiftool reads them: their order, the ICC profile byte for
// byte in one or more chunks, and the markers left out when the format cannot hold them.
#include <cstring>
#include <regex>

#include "export/JpegCodec.h"
#include "export/MetadataBlock.h"
#include "ExportTestSupport.h"
#include "TempFolderTest.h"

namespace {

// A profile of n bytes whose content shows a byte out of place.
std::vector<uint8_t> Profile(size_t n)
{
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i)
        bytes[i] = uint8_t((i * 7 + i / 251) & 255);
    return bytes;
}

// The markers of a JPEG in file order, up to the start of scan: each code and its length field.
struct Marker {
    int code;
    int length;
};

std::vector<Marker> ScanMarkers(const std::vector<uint8_t>& jpeg)
{
    std::vector<Marker> markers;
    size_t at = 2;
    markers.push_back({0xD8, 0});
    while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF) {
        const int code = jpeg[at + 1];
        const int length = (jpeg[at + 2] << 8) | jpeg[at + 3];
        markers.push_back({code, length});
        if (code == 0xDA)
            break;
        at += 2 + size_t(length);
    }
    return markers;
}

class JpegMarkersTest : public TempFolderTest {
protected:
    // Our JPEG of a 32 x 24 picture with the given profile and blocks.
    std::vector<uint8_t> Encode(const std::vector<uint8_t>& profile, MetadataBlock* app13, MetadataBlock* app1,
                                int16_t* result = nullptr)
    {
        TiledImage* image = images.NewRgba8(32, 24, [](int32_t x, int32_t y, uint8_t c[4]) {
            c[0] = uint8_t(x * 8);
            c[1] = uint8_t(y * 10);
            c[2] = 90;
            c[3] = 255;
        });
        const uint64_t capacity = JpegWorkBlockSize(32, 24, profile.size(), app13, app1);
        std::vector<uint8_t> block(capacity);
        uint64_t written = 0;
        const int16_t r = CompressImageToJpeg(image, VRect{0, 0, 24, 32}, block.data(), capacity, 80, &written,
                                              profile.size(), profile.empty() ? nullptr : profile.data(), app13, app1);
        if (result)
            *result = r;
        block.resize(written);
        return block;
    }
    std::string Save(const std::vector<uint8_t>& bytes)
    {
        const std::string path = (folder / ("m" + std::to_string(saved++) + ".jpg")).string();
        WriteFileBytes(path, bytes);
        return path;
    }

    TestImages images;
    int saved = 0;
};

TEST_F(JpegMarkersTest, ExiftoolSeesTheMarkersInOrderBeforeTheTables)
{
    if (!HaveExiftool())
        return;
    MetadataBlock iptc;
    MetadataBlock exif;
    MetadataBlockInitKeywords(&iptc);
    MetadataBlockInit(&exif);
    BuildIptcResource(&iptc, kMetadataJpeg, false);
    BuildExifBlock(&exif, kMetadataJpeg, false);
    const std::string path = Save(Encode(Profile(3144), &iptc, &exif));
    MetadataBlockFree(&iptc, 0);
    MetadataBlockFree(&exif, 0);

    const std::string dump = RunCommand("exiftool -v3 '" + path + "'").output;
    std::vector<std::string> order;
    const std::regex segment("JPEG (APP\\d+|COM|DQT|SOF\\d|DHT|SOS)");
    for (auto it = std::sregex_iterator(dump.begin(), dump.end(), segment); it != std::sregex_iterator(); ++it)
        if (order.empty() || order.back() != (*it)[1].str())
            order.push_back((*it)[1].str());
    ASSERT_GE(order.size(), 6u) << dump;
    const std::vector<std::string> head(order.begin(), order.begin() + 6);
    EXPECT_EQ(head, (std::vector<std::string>{"APP0", "COM", "APP1", "APP2", "APP13", "DQT"})) << dump;
    EXPECT_NE(dump.find("JFIF"), std::string::npos);
    EXPECT_NE(dump.find(TARVOLA_WEB_ADDRESS), std::string::npos);

    // The same order in the file's own bytes, with the lengths the markers must carry.
    const std::vector<Marker> markers = ScanMarkers(ReadFileBytes(path));
    ASSERT_GE(markers.size(), 7u);
    EXPECT_EQ(markers[1].code, 0xE0);
    EXPECT_EQ(markers[2].code, 0xFE);
    EXPECT_EQ(markers[2].length, int(std::strlen(TARVOLA_WEB_ADDRESS)) + 3);
    EXPECT_EQ(markers[3].code, 0xE1);
    EXPECT_EQ(markers[3].length, 42 + 2);
    EXPECT_EQ(markers[4].code, 0xE2);
    EXPECT_EQ(markers[4].length, 3144 + 16);
    EXPECT_EQ(markers[5].code, 0xED);
    EXPECT_EQ(markers[6].code, 0xDB);
}

TEST_F(JpegMarkersTest, WithoutMetadataOnlyTheCommentFollowsJfif)
{
    const std::vector<Marker> markers = ScanMarkers(Encode({}, nullptr, nullptr));
    ASSERT_GE(markers.size(), 4u);
    EXPECT_EQ(markers[1].code, 0xE0);
    EXPECT_EQ(markers[2].code, 0xFE);
    EXPECT_EQ(markers[3].code, 0xDB);
}

TEST_F(JpegMarkersTest, ProfilesComeBackByteForByteInTheirChunks)
{
    if (!HaveExiftool())
        return;
    struct Case {
        size_t size;
        std::vector<int> lengths;  // the length field of each APP2 chunk
    } cases[] = {
        {3144, {3160}},
        {65519, {65535}},
        {65520, {65535, 17}},
        {200000, {65535, 65535, 65535, 3459}},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> profile = Profile(c.size);
        int16_t result = -1;
        const std::vector<uint8_t> jpeg = Encode(profile, nullptr, nullptr, &result);
        EXPECT_EQ(result, kJpegDone);
        std::vector<int> lengths;
        for (const Marker& m : ScanMarkers(jpeg))
            if (m.code == 0xE2)
                lengths.push_back(m.length);
        EXPECT_EQ(lengths, c.lengths) << c.size;
        const std::string path = Save(jpeg);
        const std::string extracted = RunCommand("exiftool -icc_profile -b '" + path + "'").output;
        EXPECT_EQ(extracted.size(), profile.size()) << c.size;
        EXPECT_TRUE(extracted.size() == profile.size() &&
                    std::memcmp(extracted.data(), profile.data(), profile.size()) == 0)
            << c.size;
    }
}

TEST_F(JpegMarkersTest, WhatAMarkerCannotHoldIsLeftOutAndSaid)
{
    // 255 chunks is the most the one-byte count can say; one byte more leaves the profile out.
    const size_t largest = size_t(kIccChunkBytes * kIccMaxChunks);
    int16_t result = -1;
    std::vector<uint8_t> jpeg = Encode(Profile(largest), nullptr, nullptr, &result);
    EXPECT_EQ(result, kJpegDone);
    int chunks = 0;
    for (const Marker& m : ScanMarkers(jpeg))
        chunks += m.code == 0xE2;
    EXPECT_EQ(chunks, 255);

    jpeg = Encode(Profile(largest + 1), nullptr, nullptr, &result);
    EXPECT_EQ(result, kJpegDoneWithoutMarkers);
    for (const Marker& m : ScanMarkers(jpeg))
        EXPECT_NE(m.code, 0xE2);

    // An APP1 block over 65,533 bytes is left out, and said so; the rest of the file is whole.
    MetadataBlock big;
    MetadataBlockInit(&big);
    big.buffer = static_cast<uint8_t*>(std::malloc(70000));
    std::memset(big.buffer, 'x', 70000);
    big.length = 70000;
    big.capacity = 70000;
    jpeg = Encode({}, nullptr, &big, &result);
    EXPECT_EQ(result, kJpegDoneWithoutMarkers);
    for (const Marker& m : ScanMarkers(jpeg))
        EXPECT_NE(m.code, 0xE1);
    EXPECT_EQ(ScanMarkers(jpeg).back().code, 0xDA);
    MetadataBlockFree(&big, 0);

    // A block whose pointer is set but whose buffer is not is simply not written.
    MetadataBlock unbuilt;
    MetadataBlockInit(&unbuilt);
    jpeg = Encode({}, &unbuilt, &unbuilt, &result);
    EXPECT_EQ(result, kJpegDone);
    for (const Marker& m : ScanMarkers(jpeg))
        EXPECT_TRUE(m.code != 0xE1 && m.code != 0xED);
}

}  // namespace
