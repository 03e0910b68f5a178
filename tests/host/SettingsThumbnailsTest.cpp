// The thumbnail blocks of settings streams: the swatch written as a JPEG block and read back,
// the size rules, the legacy raw block, oversized and damaged blocks, and writers that cannot
// make the picture.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/KernelTable.h"
#include "base/TexelAccess.h"
#include "export/JpegCodec.h"
#include "host/SettingsStream.h"
#include "host/SettingsThumbnails.h"
#include "export/Swatch.h"
#include "render/ImageCopy.h"
#include "StreamTestSupport.h"

namespace {

// Reads the big-endian word that starts at byte offset at, so the bytes 00 00 00 80 give 128.
uint32_t WordAt(const std::vector<uint8_t>& bytes, size_t at)
{
    return (uint32_t(bytes[at]) << 24) | (uint32_t(bytes[at + 1]) << 16) | (uint32_t(bytes[at + 2]) << 8) |
           uint32_t(bytes[at + 3]);
}

// A picture with smooth colour and a sharp edge, so that a wrong or shifted picture shows.
void PaintTestPicture(TiledImage* image)
{
    // Red follows x and green follows y, while blue jumps from 40 to 220 at x 64.
    for (int32_t y = 0; y < image->levelHeight[0]; ++y)
        for (int32_t x = 0; x < image->levelWidth[0]; ++x)
            TiledImagePutRgba8(x, y, image, 0, uint32_t(x * 2), uint32_t(y * 2), x < 64 ? 40u : 220u, 255);
    // Only level 0 is painted, so the other levels are rebuilt from it before anything reads them.
    TiledImageRebuildLevels(image);
}

// Every test works on the state's preview image, which is created here as a kSwatchSide square
// RGBA8 image bound to a Lanczos kernel table and released in TearDown.
class ThumbnailTest : public SettingsFixture {
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        // The table is built before the image is bound to it and created.
        BuildLanczosKernelTable(&table_);
        TiledImageBind(&State()->previewImage, &table_);
        ASSERT_TRUE(TiledImageCreate(&State()->previewImage, kSwatchSide, kSwatchSide, kPixelRgba8, kAddressClamp));
    }
    void TearDown() override
    {
        TiledImageRelease(&State()->previewImage);
        SettingsFixture::TearDown();
    }
    TiledImage* Swatch() { return &State()->previewImage; }
    // The swatch's pixels as packed words.
    std::vector<uint32_t> SwatchPixels()
    {
        // Pixels are collected row by row, so two captures compare pixel for pixel with ==.
        std::vector<uint32_t> pixels;
        for (int32_t y = 0; y < kSwatchSide; ++y)
            for (int32_t x = 0; x < kSwatchSide; ++x)
                pixels.push_back(TiledImageGetTexel32(x, y, Swatch(), 0));
        return pixels;
    }
    // Writes a block with the given writer into a file and returns its bytes.
    template <typename Writer>
    std::vector<uint8_t> WriteBlock(const char* name, Writer write)
    {
        // The file is closed before it is read back, so the result is exactly what the writer
        // left, or empty if the writer wrote nothing.
        FileHandle file;
        EXPECT_EQ(FileOpen(temp_.File(name).c_str(), &file, kFileWrite), kNoErr);
        write(&file);
        FileClose(&file);
        return ReadWholeFile(temp_.File(name));
    }
    // Reads one JPEG block from the bytes (then the word that follows it) and commits it.
    OSErr ReadBlock(const std::vector<uint8_t>& bytes, bool legacy, uint8_t* found, int32_t* next = nullptr)
    {
        // The read goes into a pending thumbnail, and only a kNoErr read is committed to the
        // swatch. found is zeroed first, so callers that preset 9 see a failed read report 0. The
        // word read into next shows whether the reader stopped exactly at the end of the block.
        WriteWholeFile(temp_.File("in.bin"), bytes);
        FileHandle file;
        EXPECT_EQ(FileOpen(temp_.File("in.bin").c_str(), &file, kFileRead), kNoErr);
        PendingThumbnail pending;
        PendingThumbnailInit(&pending, State());
        const OSErr result = legacy ? ReadLegacyThumbnail(State(), &file, &pending)
                                    : ReadThumbnailBlock(State(), &file, &pending);
        if (next)
            FileReadInt32BE(&file, next);
        FileClose(&file);
        *found = 0;
        if (result == kNoErr)
            PendingThumbnailCommit(State(), &pending, found);
        PendingThumbnailRelease(&pending);
        return result;
    }

    KernelTable table_;
};

TEST_F(ThumbnailTest, SwatchRoundTripsThroughItsJpegBlock)
{
    PaintTestPicture(Swatch());
    const std::vector<uint32_t> painted = SwatchPixels();
    const std::vector<uint8_t> block = WriteBlock("thumb.bin", [&](FileHandle* file) {
        EXPECT_EQ(WriteThumbnailBlock(State(), file, true, kThumbnailSide, kThumbnailSide, kThumbnailQuality), 0);
    });
    // The block is four words (flag 1, width, height and a byte count n) followed by n bytes of
    // JPEG that open with the FF D8 start marker and close with FF D9.
    ASSERT_GT(block.size(), 16u);
    EXPECT_EQ(WordAt(block, 0), 1u);
    EXPECT_EQ(WordAt(block, 4), 128u);
    EXPECT_EQ(WordAt(block, 8), 128u);
    const uint32_t n = WordAt(block, 12);
    ASSERT_EQ(block.size(), 16u + n);
    EXPECT_EQ(block[16], 0xFF);
    EXPECT_EQ(block[17], 0xD8);
    EXPECT_EQ(block[block.size() - 2], 0xFF);
    EXPECT_EQ(block[block.size() - 1], 0xD9);

    // Overwriting the swatch first means only the read can bring the painted picture back.
    SwatchFillRamp(State());
    uint8_t found = 0;
    ASSERT_EQ(ReadBlock(block, false, &found), kNoErr);
    // found 1 and the 128 x 128 size show that the block was committed and not just parsed.
    EXPECT_EQ(found, 1);
    EXPECT_EQ(State()->thumbWidth, 128);
    EXPECT_EQ(State()->thumbHeight, 128);
    double squares = 0.0;
    const std::vector<uint32_t> read = SwatchPixels();
    for (size_t i = 0; i < read.size(); ++i)
        for (int shift = 8; shift < 32; shift += 8) {
            const double d = double((read[i] >> shift) & 255) - double((painted[i] >> shift) & 255);
            squares += d * d;
        }
    // The low byte of each word is left out. A PSNR of 38 dB is a root-mean-square error of about
    // 3.2 levels out of 255.
    const double psnr = 10.0 * std::log10(255.0 * 255.0 * 3.0 * double(read.size()) / squares);
    EXPECT_GT(psnr, 38.0);
}

TEST_F(ThumbnailTest, SizesOfTheBlock)
{
    // A picture smaller than 16 is raised to 16 on each side.
    std::vector<uint8_t> block = WriteBlock("small.bin", [&](FileHandle* file) {
        WriteThumbnailBlock(State(), file, true, 10, 10, kThumbnailQuality);
    });
    ASSERT_GT(block.size(), 16u);
    EXPECT_EQ(WordAt(block, 4), 16u);
    EXPECT_EQ(WordAt(block, 8), 16u);

    // A reader clamps the recorded sides to 0..128.
    std::vector<uint8_t> odd;
    // Width 300 is clamped to 128 and height -5 to 0. With a zero side nothing is committed, yet
    // the 3 data bytes are still consumed, so the word that follows reads intact.
    for (uint32_t w : {1u, 300u, uint32_t(-5), 3u})
        AppendWordBE(&odd, w);
    odd.insert(odd.end(), {1, 2, 3});
    AppendWordBE(&odd, 0x600DF00Du);
    uint8_t found = 9;
    int32_t next = 0;
    ASSERT_EQ(ReadBlock(odd, false, &found, &next), kNoErr);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(State()->thumbWidth, 128);
    EXPECT_EQ(State()->thumbHeight, 0);
    EXPECT_EQ(uint32_t(next), 0x600DF00Du);
}

TEST_F(ThumbnailTest, LegacyRawPictures)
{
    // Flag 0: one word. Flag 1 with s = 64: three words and 12,288 bytes of RGB.
    std::vector<uint8_t> none;
    AppendWordBE(&none, 0);
    AppendWordBE(&none, 0xABCD);
    uint8_t found = 9;
    int32_t next = 0;
    ASSERT_EQ(ReadBlock(none, true, &found, &next), kNoErr);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(next, 0xABCD);

    std::vector<uint8_t> raw;
    for (uint32_t w : {1u, 64u, 77u})
        AppendWordBE(&raw, w);
    for (int i = 0; i < 64 * 64; ++i)
        raw.insert(raw.end(), {30, 160, 250});
    AppendWordBE(&raw, 0xABCD);
    ASSERT_EQ(ReadBlock(raw, true, &found, &next), kNoErr);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(next, 0xABCD);
    EXPECT_EQ(State()->thumbWidth, 64);
    int32_t r, g, b, a;
    // x 100 lies beyond the 64-wide picture, yet it holds the picture's single colour with full
    // alpha, so the picture covers the whole swatch.
    TiledImageGetRgba8(100, 7, Swatch(), 0, &r, &g, &b, &a);
    EXPECT_EQ(r, 30);
    EXPECT_EQ(g, 160);
    EXPECT_EQ(b, 250);
    EXPECT_EQ(a, 255);

    // Without a swatch the picture is skipped whole.
    TiledImageRelease(Swatch());
    // found stays 0, and the next word still lines up.
    ASSERT_EQ(ReadBlock(raw, true, &found, &next), kNoErr);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(next, 0xABCD);
}

TEST_F(ThumbnailTest, OversizedPicturesAreSkippedAndTheStreamGoesOn)
{
    std::vector<uint8_t> big;
    // The length word is one more than kThumbnailReadBuffer, so the data cannot be taken in. It is
    // skipped without an error, the swatch keeps its ramp and the next word still lines up.
    for (uint32_t w : {1u, 128u, 128u, uint32_t(kThumbnailReadBuffer + 1)})
        AppendWordBE(&big, w);
    big.insert(big.end(), size_t(kThumbnailReadBuffer + 1), 0xEE);
    AppendWordBE(&big, 0x12345678);
    SwatchFillRamp(State());
    const std::vector<uint32_t> ramp = SwatchPixels();
    uint8_t found = 9;
    int32_t next = 0;
    ASSERT_EQ(ReadBlock(big, false, &found, &next), kNoErr);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(next, 0x12345678);
    EXPECT_EQ(SwatchPixels(), ramp);
}

TEST_F(ThumbnailTest, DamagedBlocksAreErrorsAndLeaveTheSwatchAlone)
{
    PaintTestPicture(Swatch());
    const std::vector<uint8_t> good = WriteBlock("good.bin", [&](FileHandle* file) {
        WriteThumbnailBlock(State(), file, true, kThumbnailSide, kThumbnailSide, kThumbnailQuality);
    });
    SwatchFillRamp(State());
    const std::vector<uint32_t> ramp = SwatchPixels();

    // Every case must return kReadErr with found 0 and the ramp untouched, because a failed read
    // is never committed from the pending thumbnail.
    std::vector<uint8_t> negative;
    for (uint32_t w : {1u, 128u, 128u, uint32_t(-100)})
        AppendWordBE(&negative, w);
    std::vector<uint8_t> flipped = good;
    // Every seventh byte from offset 200 is flipped, stopping short of the final two bytes, so the
    // end marker survives and the damage sits in the data.
    for (size_t i = 200; i < flipped.size() - 2; i += 7)
        flipped[i] ^= 0x5A;
    std::vector<uint8_t> legacyShort;
    // A legacy picture of side 64 needs 12,288 bytes but gets only 1000.
    for (uint32_t w : {1u, 64u, 0u})
        AppendWordBE(&legacyShort, w);
    legacyShort.resize(legacyShort.size() + 1000, 0x11);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool legacy;
    } cases[] = {
        {"a negative length", negative, false},
        {"JPEG data cut short", std::vector<uint8_t>(good.begin(), good.end() - 300), false},
        {"header cut short", std::vector<uint8_t>(good.begin(), good.begin() + 10), false},
        {"an empty file", {}, false},
        {"corrupt JPEG data", flipped, false},
        {"a legacy picture cut short", legacyShort, true},
    };
    for (const Case& c : cases) {
        uint8_t found = 9;
        EXPECT_EQ(ReadBlock(c.bytes, c.legacy, &found), kReadErr) << c.what;
        EXPECT_EQ(found, 0) << c.what;
        EXPECT_EQ(SwatchPixels(), ramp) << c.what;
    }
}

TEST_F(ThumbnailTest, APictureWhoseFrameIsNotTheBlocksSizeIsRefusedUndecoded)
{
    PaintTestPicture(Swatch());
    const std::vector<uint8_t> good = WriteBlock("good.bin", [&](FileHandle* file) {
        WriteThumbnailBlock(State(), file, true, kThumbnailSide, kThumbnailSide, kThumbnailQuality);
    });
    SwatchFillRamp(State());
    const std::vector<uint32_t> ramp = SwatchPixels();

    // A frame claiming 65,312 x 63,510 pixels in 394 bytes: decoding it took a minute.
    const std::vector<uint8_t> claims = ReadWholeFile(
        std::string(TARVOLA_SOURCE_DIR) + "/tests/fuzz/corpus/jpeg_decoder/frame-claims-65312x63510-arithmetic.jpg");
    ASSERT_FALSE(claims.empty());
    // The block records 128 x 128, which disagrees with the frame the file claims, so it must be
    // refused before any decoding starts.
    std::vector<uint8_t> huge;
    for (uint32_t w : {1u, 128u, 128u, uint32_t(claims.size())})
        AppendWordBE(&huge, w);
    huge.insert(huge.end(), claims.begin(), claims.end());
    // Our own 128 x 128 picture in a block that says 64 x 64, and one that says 128 x 100.
    std::vector<uint8_t> smaller = good;
    // Bytes 7 and 11 are the low bytes of the width and height words.
    smaller[7] = 64;
    smaller[11] = 64;
    std::vector<uint8_t> shorter = good;
    shorter[11] = 100;
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"a frame claiming 65312 x 63510", huge},
        {"a 128 x 128 frame in a 64 x 64 block", smaller},
        {"a 128 x 128 frame in a 128 x 100 block", shorter},
    };
    for (const Case& c : cases) {
        // Each refusal is timed, so a reader that decodes before checking the frame shows up as a
        // stall.
        const auto started = std::chrono::steady_clock::now();
        uint8_t found = 9;
        EXPECT_EQ(ReadBlock(c.bytes, false, &found), kReadErr) << c.what;
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        EXPECT_EQ(found, 0) << c.what;
        EXPECT_EQ(SwatchPixels(), ramp) << c.what;
        // A guard against the stall, not a measure of speed: the refusal takes well under 10 ms.
        EXPECT_LT(seconds, 1.0) << c.what;
    }
}

TEST_F(ThumbnailTest, APictureThatCannotBeMadeWritesNoJpeg)
{
    // A side beyond what a JPEG holds: the library refuses; the stream's block says "none".
    const std::vector<uint8_t> block = WriteBlock("wide.bin", [&](FileHandle* file) {
        // The block writer reports kNoErr and writes one zero word, while the bare JPEG writer
        // below returns kThumbnailEncodeFailed and writes no bytes at all.
        EXPECT_EQ(WriteThumbnailBlock(State(), file, true, kJpegMaxSide + 1, 16, kThumbnailQuality), kNoErr);
    });
    EXPECT_EQ(block, std::vector<uint8_t>(4, 0));

    TiledImage wide;
    TiledImageBind(&wide, &table_);
    ASSERT_TRUE(TiledImageCreateNoBorder(&wide, kJpegMaxSide + 1, 16, kPixelRgba8, kAddressClamp));
    const std::vector<uint8_t> bare = WriteBlock("bare.jpg", [&](FileHandle* file) {
        EXPECT_EQ(WriteThumbnailJpeg(&wide, file, false, 80, 0, nullptr, nullptr, nullptr), kThumbnailEncodeFailed);
    });
    EXPECT_TRUE(bare.empty());
    TiledImageRelease(&wide);

    // Without a swatch the block is the word 0 too.
    TiledImageRelease(Swatch());
    EXPECT_EQ(WriteBlock("none.bin", [&](FileHandle* file) {
                  WriteThumbnailBlock(State(), file, true, kThumbnailSide, kThumbnailSide, kThumbnailQuality);
              }),
              std::vector<uint8_t>(4, 0));
}

TEST_F(ThumbnailTest, WorkBlockSizeIsCountedIn64Bits)
{
    // A texture map of the largest face size needs 5.4 GB of work block: no 32-bit wrap.
    EXPECT_EQ(JpegWorkBlockSize(30000, 30000, 0, nullptr, nullptr), 30000ull * 30000ull * 6ull + 4096ull);
    // Sides below 16 count as 16, so 3 x 5 gives 16 x 16 x 6 + 4096 = 5632 bytes.
    EXPECT_EQ(JpegWorkBlockSize(3, 5, 0, nullptr, nullptr), 16ull * 16ull * 6ull + 4096ull);
}

TEST_F(ThumbnailTest, NoRoomForTheWorkBlockWritesNothing)
{
    TiledImage picture;
    TiledImageBind(&picture, &table_);
    // 3000 x 3000 x 6 + 4096 comes to 54,004,096 bytes.
    ASSERT_TRUE(TiledImageCreateNoBorder(&picture, 3000, 3000, kPixelRgba8, kAddressClamp));
    // EXPECT_EXIT runs the block in a child process, so the address-space limit set there never
    // reaches the other tests. The child caps its address space at its current size from
    // /proc/self/statm, counted in 4096-byte pages, plus 16 MiB. It exits with 90 if statm cannot
    // be read and with 91 for any result other than kMemFullErr.
    const std::string path = temp_.File("nomemory.jpg");
    // In a child whose address space cannot take the 54 MB work block.
    EXPECT_EXIT(
        {
            FileHandle file;
            FileOpen(path.c_str(), &file, kFileWrite);
            rlimit limit{};
            getrlimit(RLIMIT_AS, &limit);
            std::FILE* statm = std::fopen("/proc/self/statm", "r");
            unsigned long pages = 0;
            if (!statm || std::fscanf(statm, "%lu", &pages) != 1)
                std::_Exit(90);
            std::fclose(statm);
            limit.rlim_cur = rlim_t(pages) * 4096 + (16u << 20);
            setrlimit(RLIMIT_AS, &limit);
            const int16_t result = WriteThumbnailJpeg(&picture, &file, true, 80, 0, nullptr, nullptr, nullptr);
            FileClose(&file);
            std::_Exit(result == kMemFullErr ? 0 : 91);
        },
        testing::ExitedWithCode(0), "");
    // The failed write must leave the file empty.
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
    TiledImageRelease(&picture);
}

TEST_F(ThumbnailTest, SettingsFilesCarryTheirThumbnailAndOlderFilesStillRead)
{
    PaintTestPicture(Swatch());
    const std::vector<uint32_t> painted = SwatchPixels();
    Settings().outputProjection = 16;
    Settings().latitude = -90.0f;
    PathRecord path{};
    StrCopy(path.path, temp_.File("preset.r2u").c_str(), kPathChars);
    // A file without a picture is 384 bytes, so the picture must add more than 12 bytes on top of
    // that.
    ASSERT_EQ(WriteSettingsFile(State(), &path), kNoErr);
    EXPECT_GT(std::filesystem::file_size(path.path), 384u + 12u);

    // Loading brings back the settings and the picture.
    SetDefaultSettings(State());
    SwatchFillRamp(State());
    ASSERT_EQ(ReadSettingsFile(State(), &path), kNoErr);
    EXPECT_EQ(Settings().outputProjection, 16);
    EXPECT_EQ(Settings().latitude, -90.0f);
    EXPECT_EQ(State()->thumbWidth, 128);
    const std::vector<uint32_t> read = SwatchPixels();
    int32_t worst = 0;
    for (size_t i = 0; i < read.size(); ++i)
        for (int shift = 8; shift < 32; shift += 8)
            worst = std::max(worst, std::abs(int32_t((read[i] >> shift) & 255) - int32_t((painted[i] >> shift) & 255)));
    // No colour byte may be off by more than 24 levels.
    EXPECT_LE(worst, 24);

    // The picture alone, as the file dialogs and memory dots ask for it.
    SwatchFillRamp(State());
    const SettingsRecord before = Settings();
    uint8_t found = 0;
    ASSERT_EQ(ReadSettingsFileEx(State(), &path, kReadThumbnailOnly, &found), kNoErr);
    EXPECT_EQ(found, 1);
    // kReadThumbnailOnly must leave the whole settings record byte for byte as it was.
    EXPECT_EQ(std::memcmp(&before, &Settings(), sizeof before), 0);
    TiledImage dot;
    TiledImageBind(&dot, &table_);
    // The picture is scaled to 88 wide, and at x 80, past the sharp edge, blue is near 220.
    ASSERT_TRUE(LoadSettingsThumbnail(path.path, &dot, State(), 88));
    EXPECT_EQ(dot.levelWidth[0], 88);
    int32_t r, g, b, a;
    TiledImageGetRgba8(80, 44, &dot, 0, &r, &g, &b, &a);
    EXPECT_NEAR(b, 220, 24);
    TiledImageRelease(&dot);
    // A memory dot's name that is a link, planted in the shared temporary folder, shows nothing.
    const std::string link = std::string(path.path) + " link";
    std::filesystem::create_symlink(path.path, link);
    // The link points at the same readable file, yet the load is refused.
    EXPECT_FALSE(LoadSettingsThumbnail(link.c_str(), &dot, State(), 88));

    // A file written without a picture reads all the same and leaves the swatch as it was.
    TiledImageRelease(Swatch());
    ASSERT_EQ(WriteSettingsFile(State(), &path), kNoErr);
    EXPECT_EQ(std::filesystem::file_size(path.path), 384u);
    ASSERT_TRUE(TiledImageCreate(Swatch(), kSwatchSide, kSwatchSide, kPixelRgba8, kAddressClamp));
    SwatchFillRamp(State());
    const std::vector<uint32_t> ramp = SwatchPixels();
    Settings().outputProjection = 3;
    // The projection is changed to 3 first, so reading back 16 proves the load took place. found 0
    // and the unchanged ramp show that no picture was read.
    ASSERT_EQ(ReadSettingsFileEx(State(), &path, kReadLoad, &found), kNoErr);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(Settings().outputProjection, 16);
    EXPECT_EQ(SwatchPixels(), ramp);
    // A file without a picture gives no thumbnail.
    EXPECT_FALSE(LoadSettingsThumbnail(path.path, &dot, State(), 88));
}

}  // namespace
