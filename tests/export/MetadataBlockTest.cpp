// The Exif block and the IPTC resource: their fixed bytes, their sizes, the keyword rules, and
// exiftool reading Software, the keywords, the UTC creation date and the caption back.
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <sstream>

#include "export/ExportDescriptor.h"
#include "export/ExportKeywords.h"
#include "export/JpegCodec.h"
#include "export/MetadataBlock.h"
#include "ExportTestSupport.h"
#include "TempFolderTest.h"

namespace {

const int32_t kAddressLength = int32_t(std::strlen(TARVOLA_WEB_ADDRESS));

// Rounds up to an even count by adding the low bit, so 13 becomes 14 and 14 stays 14; the IPTC
// datasets below are padded this way.
int32_t Even(int32_t n) { return n + (n & 1); }

TEST(MetadataBlock, ExifBlockNamesTheSoftwareAtOffset26)
{
    // Both forms are checked with the same bytes; the JPEG form differs only by the 6-byte prefix
    // checked further down.
    for (uint8_t form : {kMetadataJpeg, kMetadataResource}) {
        MetadataBlock block;
        MetadataBlockInit(&block);
        const int32_t prefix = form == kMetadataJpeg ? 6 : 0;
        // Measuring with true returns the size but does not count as the build: the following
        // build with false still succeeds, while a second real build returns 0.
        EXPECT_EQ(BuildExifBlock(&block, form, true), 36 + prefix);
        ASSERT_EQ(BuildExifBlock(&block, form, false), 36 + prefix);
        ASSERT_EQ(block.length, 36 + prefix);
        // Pointing past the prefix lets one set of offset checks serve both forms.
        const uint8_t* tiff = block.buffer + prefix;
        EXPECT_EQ(std::memcmp(tiff, "MM\0\x2A\0\0\0\x08\0\x01\x01\x31\0\x02\0\0\0\x0A\0\0\0\x1A\0\0\0\0", 26), 0);
        // The string starting at offset 26 must be NUL-terminated. Its 9 characters plus the
        // terminator fill exactly the 10 bytes up to the block length of 36.
        EXPECT_STREQ(reinterpret_cast<const char*>(tiff + 26), "Tarvola 2");
        if (form == kMetadataJpeg) {
            EXPECT_EQ(std::memcmp(block.buffer, "Exif\0\0", 6), 0);
        }
        // A block is built once.
        EXPECT_EQ(BuildExifBlock(&block, form, false), 0);
        MetadataBlockFree(&block, 0);
        // Freeing resets the buffer to null, so a freed block reads as unbuilt.
        EXPECT_EQ(block.buffer, nullptr);
    }
    // A null block is not an error; it builds nothing and reports 0.
    EXPECT_EQ(BuildExifBlock(nullptr, kMetadataJpeg, false), 0);
}

TEST(MetadataBlock, IptcResourceSizesFollowTheDatasets)
{
    // Record version, source, date, caption and the product keyword, padded to even.
    const int32_t datasets = Even(7 + 5 + kAddressLength + 13 + 24 + 14);
    struct Case {
        uint8_t form;
        int32_t head;
    } cases[] = {{kMetadataJpeg, 14 + 12}, {kMetadataResource, 12}};
    for (const Case& c : cases) {
        MetadataBlock block;
        MetadataBlockInitKeywords(&block);
        EXPECT_EQ(WriteIptcDatasets(&block, true), datasets);
        EXPECT_EQ(BuildIptcResource(&block, c.form, true), c.head + datasets);
        ASSERT_EQ(BuildIptcResource(&block, c.form, false), c.head + datasets);
        const uint8_t* resource = block.buffer + c.head - 12;
        EXPECT_EQ(std::memcmp(resource, "8BIM\x04\x04\0\0", 8), 0);
        // The last four header bytes hold the padded dataset length as a big-endian 32-bit value.
        EXPECT_EQ((resource[8] << 24) | (resource[9] << 16) | (resource[10] << 8) | resource[11], datasets);
        EXPECT_EQ(std::memcmp(resource + 12, "\x1C\x02\x00\x00\x02\x00\x02", 7), 0);
        MetadataBlockFree(&block, 0);
    }
}

TEST(MetadataBlock, KeywordRules)
{
    const std::string longest(49, 'k');
    struct Case {
        const char* what;
        std::vector<std::string> offered;
        std::vector<std::string> held;
    } cases[] = {
        {"49 characters fit, 50 do not", {longest, std::string(50, 'z')}, {longest}},
        {"the case of a held word's start is ignored", {"panorama", "Panorama", "pan", "panoramas"},
         {"panorama", "panoramas"}},
        {"the check runs one way", {"cube", "cubemap", "cubemap", "cub"}, {"cube", "cubemap"}},
        {"empty words are ignored", {"", "a"}, {"a"}},
    };
    for (const Case& c : cases) {
        MetadataBlock block;
        MetadataBlockInitKeywords(&block);
        for (const std::string& word : c.offered)
            MetadataAddKeyword(&block, word.c_str());
        // The held keywords come back in the order they were accepted, which is what the cases
        // compare against.
        std::vector<std::string> held(block.keywords, block.keywords + block.keywordCount);
        EXPECT_EQ(held, c.held) << c.what;
    }
    MetadataBlock block;
    MetadataBlockInitKeywords(&block);
    // Offering 100 to 119 keeps every word the same length, so none is a prefix of another. Only
    // the count limit decides which are held.
    for (int i = 0; i < 20; ++i)
        MetadataAddKeyword(&block, ("word" + std::to_string(100 + i)).c_str());
    // At most 19 keywords are held; offers past that are dropped, and MetadataAddKeyword reports
    // false for them.
    EXPECT_EQ(block.keywordCount, 19);
    EXPECT_FALSE(MetadataAddKeyword(&block, "another"));
    EXPECT_FALSE(MetadataAddKeyword(&block, nullptr));
}

class MetadataExiftoolTest : public TempFolderTest {
protected:
    // A JPEG with the Exif block and the IPTC resource of the given keyword block.
    std::string WriteJpeg(MetadataBlock* iptc)
    {
        MetadataBlock exif;
        MetadataBlockInit(&exif);
        // The caller's keyword block is built here and must not have been built already, since a
        // block builds only once. The caller still frees it, while the Exif block is local and
        // freed below.
        BuildIptcResource(iptc, kMetadataJpeg, false);
        BuildExifBlock(&exif, kMetadataJpeg, false);
        TiledImage* image = images.NewRgba8(16, 16, [](int32_t x, int32_t y, uint8_t c[4]) {
            c[0] = c[1] = c[2] = uint8_t(x * 16 + y);
            c[3] = 255;
        });
        const uint64_t capacity = JpegWorkBlockSize(16, 16, 0, iptc, &exif);
        std::vector<uint8_t> bytes(capacity);
        uint64_t written = 0;
        EXPECT_EQ(CompressImageToJpeg(image, VRect{0, 0, 16, 16}, bytes.data(), capacity, 80, &written, 0, nullptr,
                                      iptc, &exif),
                  kJpegDone);
        // The work buffer is sized for the worst case; trimming to the written count leaves just
        // the JPEG bytes.
        bytes.resize(written);
        MetadataBlockFree(&exif, 0);
        const std::string path = (folder / ("meta" + std::to_string(count++) + ".jpg")).string();
        WriteFileBytes(path, bytes);
        return path;
    }
    // The IPTC and Exif tags exiftool reads from each file, by tag name (lists joined by "|").
    std::vector<std::map<std::string, std::string>> Tags(const std::vector<std::string>& paths)
    {
        // With -S each tag prints as "Name: value", and -sep joins list tags such as Keywords with
        // "|".
        std::string command = "exiftool -S -sep '|' -EXIF:Software -IPTC:all";
        for (const std::string& path : paths)
            command += " '" + path + "'";
        std::istringstream out(RunCommand(command).output);
        // For several files exiftool starts each file's output with a "========" line, which opens
        // a new map below. A single file gets no such line, so its one map is created up front.
        std::vector<std::map<std::string, std::string>> tags(paths.size() == 1 ? 1 : 0);
        std::string line;
        while (std::getline(out, line)) {
            if (line.rfind("========", 0) == 0) {
                tags.emplace_back();
                continue;
            }
            const size_t colon = line.find(": ");
            if (colon != std::string::npos && !tags.empty())
                tags.back()[line.substr(0, colon)] = line.substr(colon + 2);
        }
        EXPECT_EQ(tags.size(), paths.size());
        // Even when the count differs from the number of paths, resizing keeps the callers'
        // indexing in range; the mismatch is still reported above.
        tags.resize(paths.size());
        return tags;
    }
    static std::string UtcToday()
    {
        const std::time_t now = std::time(nullptr);
        std::tm utc{};
        gmtime_r(&now, &utc);
        char text[16];
        // This matches exiftool's colon-separated date layout, so the result compares directly
        // with DateCreated; 16 bytes holds the 10 characters and the terminator.
        std::strftime(text, sizeof text, "%Y:%m:%d", &utc);
        return text;
    }

    TestImages images;
    int count = 0;
};

TEST_F(MetadataExiftoolTest, ExiftoolReadsSoftwareCaptionSourceAndTheUtcDate)
{
    if (!HaveExiftool())
        return;
    // Fourteen hours ahead of UTC and twelve behind: the date is UTC's either way.
    for (const char* zone : {"Pacific/Kiritimati", "Etc/GMT+12"}) {
        ::setenv("TZ", zone, 1);
        ::tzset();
        MetadataBlock iptc;
        MetadataBlockInitKeywords(&iptc);
        const std::string path = WriteJpeg(&iptc);
        MetadataBlockFree(&iptc, 0);
        std::map<std::string, std::string> tags = Tags({path})[0];
        EXPECT_EQ(tags["Software"], "Tarvola 2");
        EXPECT_EQ(tags["Caption-Abstract"], "Made with Tarvola 2");
        EXPECT_EQ(tags["Source"], TARVOLA_WEB_ADDRESS);
        EXPECT_EQ(tags["ApplicationRecordVersion"], "2");
        EXPECT_EQ(tags["DateCreated"], UtcToday()) << zone;
    }
    ::unsetenv("TZ");
    ::tzset();
}

TEST_F(MetadataExiftoolTest, ExiftoolReadsTheKeywordsOfEachCase)
{
    if (!HaveExiftool())
        return;
    const std::string longest(49, 'k');
    ExportDescriptor cube;
    ExportDescriptorInit(&cube);
    cube.kind = kExportCubeMap;
    cube.currentLayer = 3;
    cube.bytesPerChannel = 4;
    ExportDescriptor texture;
    ExportDescriptorInit(&texture);
    texture.kind = kExportTextureMap;
    texture.keywordOutputCode = 46;
    struct Case {
        const char* what;
        const ExportDescriptor* descriptor;
        // A page kind of -1 means no page, so only the descriptor and the extra words add
        // keywords.
        int32_t pageKind;
        std::vector<std::string> extra;
        std::string keywords;
    } cases[] = {
        {"a preset page without descriptor", nullptr, kKeywordPagePreset, {}, "Tarvola 2|panorama|gallery|preset"},
        {"a 32-bit cube face, layer 3", &cube, -1, {},
         "Tarvola 2|HDR|high dynamic range|panorama|cube|cubemap|left|270"},
        {"a texture with its output named, on a texture page", &texture, kKeywordPageTexture, {},
         "Tarvola 2|Mollweide|panorama|3D|texturemap|obj"},
        {"case-blind prefixes", nullptr, -1, {"Panorama", "pan", "panoramas", longest, longest + "z"},
         "Tarvola 2|panorama|panoramas|" + longest},
    };
    std::vector<std::string> paths;
    for (const Case& c : cases) {
        MetadataBlock iptc;
        MetadataBlockInitKeywords(&iptc);
        AddExportKeywords(&iptc, c.descriptor, c.pageKind);
        for (const std::string& word : c.extra)
            MetadataAddKeyword(&iptc, word.c_str());
        paths.push_back(WriteJpeg(&iptc));
        MetadataBlockFree(&iptc, 0);
    }
    // All files go through one exiftool run, and the maps come back in the order of the paths.
    const std::vector<std::map<std::string, std::string>> tags = Tags(paths);
    for (size_t i = 0; i < paths.size(); ++i)
        EXPECT_EQ(tags[i].count("Keywords") ? tags[i].at("Keywords") : "", cases[i].keywords) << cases[i].what;
}

TEST_F(MetadataExiftoolTest, AFullListOfTheLongestKeywordsFitsItsMeasuredBuffer)
{
    if (!HaveExiftool())
        return;
    MetadataBlock iptc;
    MetadataBlockInitKeywords(&iptc);
    std::string expected = "Tarvola 2";
    for (int i = 0; i < 19; ++i) {
        // 47 repeated letters plus a two-digit number make 49 characters, the longest accepted. A
        // different first letter for each word keeps any of them from being a prefix of another.
        const std::string word = std::string(47, char('a' + i)) + std::to_string(10 + i);
        ASSERT_TRUE(MetadataAddKeyword(&iptc, word.c_str()));
        expected += "|" + word;
    }
    const int32_t measured = BuildIptcResource(&iptc, kMetadataJpeg, true);
    // Each keyword dataset costs 5 bytes of header plus its 49 characters, so 19 of them add 1026.
    // The 26 is the JPEG form's 14-byte lead plus the 12-byte resource header.
    EXPECT_EQ(measured, 26 + Even(7 + 5 + kAddressLength + 13 + 24 + 14 + 19 * (5 + 49)));
    const std::string path = WriteJpeg(&iptc);
    // Building inside WriteJpeg must fill exactly the size measured beforehand.
    EXPECT_EQ(iptc.length, measured);
    MetadataBlockFree(&iptc, 0);
    EXPECT_EQ(Tags({path})[0]["Keywords"], expected);
}

TEST(MetadataBlock, UtcDateWordsAgreeWithTheSystemClock)
{
    int32_t year, month, day, hourMinute;
    const std::time_t now = std::time(nullptr);
    // Shifting by 86400 seconds asks for the UTC date one day ahead. The packed word holds the
    // hour in its low 16 bits and the minute in its high 16 bits.
    GetUtcDateShifted(&year, &month, &day, &hourMinute, 86400);
    std::tm tomorrow{};
    const std::time_t later = now + 86400;
    gmtime_r(&later, &tomorrow);
    EXPECT_EQ(year, tomorrow.tm_year + 1900);
    EXPECT_EQ(month, tomorrow.tm_mon + 1);
    EXPECT_EQ(day, tomorrow.tm_mday);
    EXPECT_EQ(hourMinute & 0xFFFF, tomorrow.tm_hour);
    // The minute may tick over between the two clock reads, so one minute of difference is
    // allowed.
    EXPECT_NEAR(hourMinute >> 16, tomorrow.tm_min, 1);
    int32_t hour, minute, second;
    GetUtcDateTime(&year, &month, &day, &hour, &minute, &second);
    std::tm today{};
    gmtime_r(&now, &today);
    // Only day and hour are compared, which stay equal unless the clock crosses an hour between
    // the two reads.
    EXPECT_EQ(day, today.tm_mday);
    EXPECT_EQ(hour, today.tm_hour);
}

}  // namespace
