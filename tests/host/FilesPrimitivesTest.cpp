// File primitives: byte orders, opening without truncation, cutting, short reads, skipping
// and the buffered little-endian writer.
#include <gtest/gtest.h>

#include "StreamTestSupport.h"
#include "host/FilePrimitives.h"

namespace {

// Each test gets its own scratch folder from temp_, and Path joins a file name onto it, so files
// never collide between tests.
class FilesTest : public ::testing::Test {
protected:
    std::string Path(const char* name) { return temp_.File(name); }
    ScopedTempFolder temp_;
};

// The expected bytes follow the writes in order: 47 is 0x2F, so big-endian gives 0,0,0,0x2F and
// little-endian gives 0x2F,0,0,0. The value 258 is 0x0102, giving 1,2, and 1.0f is 0x3F800000,
// giving 0x3F,0x80,0,0. Then come two zeros and the two string bytes, 18 in all.
TEST_F(FilesTest, IntegersInBothByteOrders)
{
    FileHandle file;
    ASSERT_EQ(FileOpen(Path("a").c_str(), &file, kFileWrite), kNoErr);
    EXPECT_EQ(FileWriteInt32BE(&file, 47), kNoErr);
    EXPECT_EQ(FileWriteInt32LE(&file, 47), kNoErr);
    EXPECT_EQ(FileWriteInt16BE(&file, 258), kNoErr);
    EXPECT_EQ(FileWriteFloatBE(&file, 1.0f), kNoErr);
    EXPECT_EQ(FileWriteZeros(&file, 2), kNoErr);
    // A negative count writes nothing and still reports success.
    EXPECT_EQ(FileWriteZeros(&file, -3), kNoErr);
    EXPECT_EQ(FileWriteCString(&file, "ab"), kNoErr);
    // A null string is refused with kFileOpenErr and adds no bytes.
    EXPECT_EQ(FileWriteCString(&file, nullptr), kFileOpenErr);
    EXPECT_EQ(FileClose(&file), kNoErr);
    // The string is written without its terminating zero, so the file ends at 'b'.
    const std::vector<uint8_t> expected = {0, 0, 0, 0x2F, 0x2F, 0, 0, 0, 1, 2, 0x3F, 0x80, 0, 0, 0, 0, 'a', 'b'};
    EXPECT_EQ(ReadWholeFile(Path("a")), expected);
    EXPECT_EQ(ByteSwap32(0x01020304u), 0x04030201u);
    EXPECT_EQ(ByteSwap16(0x0102), 0x0201);
}

// Opening with kFileWrite does not truncate: four bytes written over ten leave the size at 10.
// Only FileSetEnd cuts the file at the current position, leaving the four zero bytes.
TEST_F(FilesTest, WritingKeepsTheOldTailUntilCut)
{
    WriteWholeFile(Path("b"), std::vector<uint8_t>(10, 0xAA));
    FileHandle file;
    ASSERT_EQ(FileOpen(Path("b").c_str(), &file, kFileWrite), kNoErr);
    FileWriteInt32BE(&file, 0);
    FileClose(&file);
    EXPECT_EQ(ReadWholeFile(Path("b")).size(), 10u);
    ASSERT_EQ(FileOpen(Path("b").c_str(), &file, kFileWrite), kNoErr);
    FileWriteInt32BE(&file, 0);
    EXPECT_EQ(FileSetEnd(&file), kNoErr);
    FileClose(&file);
    EXPECT_EQ(ReadWholeFile(Path("b")), std::vector<uint8_t>(4, 0));
}

TEST_F(FilesTest, ReadsAtTheEndLeaveTheirDestination)
{
    // A missing file fails the same way whether or not a handle is given to receive it.
    EXPECT_EQ(FileOpen(Path("missing").c_str(), nullptr, kFileRead), kFileOpenErr);
    FileHandle file;
    EXPECT_EQ(FileOpen(Path("missing").c_str(), &file, kFileRead), kFileOpenErr);
    WriteWholeFile(Path("c"), {0, 0, 1, 0, 9, 9});
    ASSERT_EQ(FileOpen(Path("c").c_str(), &file, kFileRead), kNoErr);
    int32_t value = -1;
    // The bytes 0,0,1,0 read big-endian make 256.
    EXPECT_EQ(FileReadInt32BE(&file, &value), kNoErr);
    EXPECT_EQ(value, 256);
    // The short read still reports success and leaves value unchanged, but it consumes the two 9s.
    // The byte read after it therefore finds nothing and keeps its 5.
    EXPECT_EQ(FileReadInt32BE(&file, &value), kNoErr);  // only two bytes remain
    EXPECT_EQ(value, 256);
    uint8_t byte = 5;
    EXPECT_EQ(FileReadByte(&file, &byte), kNoErr);
    EXPECT_EQ(byte, 5);
    FileClose(&file);
}

// Byte i holds i modulo 256, so the byte after skipping 600 is uint8_t(600), which is 88.
TEST_F(FilesTest, SkipStopsAtTheEnd)
{
    std::vector<uint8_t> bytes(700);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i);
    WriteWholeFile(Path("d"), bytes);
    FileHandle file;
    ASSERT_EQ(FileOpen(Path("d").c_str(), &file, kFileRead), kNoErr);
    EXPECT_EQ(FileSkipBytes(&file, 600), kNoErr);
    uint8_t byte = 0;
    FileReadByte(&file, &byte);
    EXPECT_EQ(byte, uint8_t(600));
    // A skip far past the end stops there and still reports success.
    EXPECT_EQ(FileSkipBytes(&file, 2000000000), kNoErr);
    FileClose(&file);
}

TEST_F(FilesTest, ByteSinkWritesInBlocks)
{
    FileHandle file;
    ASSERT_EQ(FileOpen(Path("e").c_str(), &file, kFileWrite), kNoErr);
    ByteSink sink;
    ByteSinkInit(&sink, &file);
    for (int i = 0; i < 997; ++i)
        ByteSinkPutByte(&sink, uint8_t(i));
    // After 997 puts, 197 bytes are still buffered, so 800 bytes have already gone to the file.
    EXPECT_EQ(sink.count, 197);
    // Little-endian puts 0x0102 as 2,1 at offsets 997 and 998. 0xFF follows at 999.
    ByteSinkPutInt16LE(&sink, 0x0102);
    ByteSinkPutByte(&sink, 0xFF);
    ByteSinkFlush(&sink);
    EXPECT_EQ(sink.count, 0);
    // After the flush the count is zero, and 0x01020304 lands as 4,3,2,1 at offsets 1000 to 1003,
    // giving 1004 bytes.
    ByteSinkPutInt32LE(&sink, 0x01020304);
    ByteSinkFlush(&sink);
    FileClose(&file);
    const std::vector<uint8_t> bytes = ReadWholeFile(Path("e"));
    ASSERT_EQ(bytes.size(), 1004u);
    EXPECT_EQ(bytes[997], 2);
    EXPECT_EQ(bytes[998], 1);
    EXPECT_EQ(bytes[1000], 4);
}

// The made path ends with a slash. Making a folder that already exists still returns kNoErr, and a
// null name or a null record each has its own error code.
TEST_F(FilesTest, SubfolderIsMadeOnce)
{
    PathRecord folder;
    StrCopy(folder.path, temp_.Path().c_str(), kPathChars);
    PathRecord out;
    EXPECT_EQ(PathRecordMakeSubfolder(&folder, "faces", &out), kNoErr);
    EXPECT_EQ(std::string(out.path), temp_.Path() + "/faces/");
    EXPECT_TRUE(std::filesystem::is_directory(out.path));
    EXPECT_EQ(PathRecordMakeSubfolder(&folder, "faces", &out), kNoErr);
    EXPECT_EQ(PathRecordMakeSubfolder(&folder, nullptr, &out), kMissingFolderNameErr);
    EXPECT_EQ(PathRecordFolderOf(nullptr, &out), kMissingPathRecordErr);
}

}  // namespace
