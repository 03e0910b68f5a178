// Builders of the Exif block and the IPTC resource, the keyword list and the UTC date.
#include "export/MetadataBlock.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/TempStores.h"

namespace {

// Written as the IPTC caption dataset.
constexpr const char* kCaption = "Made with Tarvola 2";
constexpr uint8_t kExifPrefix[6] = {'E', 'x', 'i', 'f', 0, 0};
constexpr const char* kPhotoshopPrefix = "Photoshop 3.0";  // written with its terminator
constexpr int32_t kIptcResourceId = 0x0404;

// IPTC record 2 dataset numbers.
constexpr uint8_t kDatasetRecordVersion = 0;
constexpr uint8_t kDatasetKeyword = 25;
constexpr uint8_t kDatasetDateCreated = 55;
constexpr uint8_t kDatasetSource = 115;
constexpr uint8_t kDatasetCaption = 120;

// The TIFF structure of the Exif block: one IFD entry, Software, pointing at the product name.
constexpr uint8_t kExifTiff[26] = {
    'M', 'M', 0x00, 0x2A,    // big-endian TIFF
    0x00, 0x00, 0x00, 0x08,  // IFD0 at offset 8
    0x00, 0x01,              // one entry
    0x01, 0x31,              // tag Software
    0x00, 0x02,              // type ASCII
    0x00, 0x00, 0x00, 0x0A,  // count 10
    0x00, 0x00, 0x00, 0x1A,  // value at offset 26
    0x00, 0x00, 0x00, 0x00,  // no next IFD
};

// In measure mode this returns n without touching the block, so a measure pass needs no buffer.
// When writing, a request that would pass capacity is refused whole: it returns 0 and leaves
// cursor and length unchanged, so a builder's total falls short of its measured size instead of
// overrunning the buffer.
int32_t PutBytes(MetadataBlock* block, const void* bytes, int32_t n, bool measure)
{
    if (!block || n < 0)
        return 0;
    if (measure)
        return n;
    // A null cursor means no buffer has been allocated yet.
    if (!block->cursor || block->length + n > block->capacity)
        return 0;
    std::memcpy(block->cursor, bytes, size_t(n));
    block->cursor += n;
    block->length += n;
    return n;
}

int32_t PutByte(MetadataBlock* block, uint8_t value, bool measure) { return PutBytes(block, &value, 1, measure); }

int32_t PutInt32BE(MetadataBlock* block, uint32_t value, bool measure)
{
    // Most significant byte first, so 0x01020304 is written as 01 02 03 04.
    const uint8_t bytes[4] = {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
    return PutBytes(block, bytes, 4, measure);
}

// One dataset of record 2: tag 1C, record, number, 16-bit length, the data.
int32_t PutDataset(MetadataBlock* block, uint8_t number, const void* data, int32_t n, bool measure)
{
    const uint8_t head[3] = {0x1C, 2, number};
    int32_t count = PutBytes(block, head, 3, measure);
    count += MetaPutInt16BE(block, n, measure);
    count += PutBytes(block, data, n, measure);
    return count;
}

// The count leaves out the terminator, so text datasets carry no trailing zero, unlike
// MetaPutCString.
int32_t PutTextDataset(MetadataBlock* block, uint8_t number, const char* text, bool measure)
{
    return PutDataset(block, number, text, int32_t(std::strlen(text)), measure);
}

// Only ASCII A-Z is folded, so the result does not depend on the locale.
char FoldCase(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// True when held begins with word, ignoring the case of A-Z.
bool BeginsWithNoCase(const char* held, const char* word)
{
    // The loop stops at the end of word, so held may be longer: "art" matches a held "Artist".
    for (; *word; ++word, ++held)
        if (*held == 0 || FoldCase(*held) != FoldCase(*word))
            return false;
    return true;
}

// Allocates the block's buffer at the measured size and starts it empty.
bool AllocateMeasured(MetadataBlock* block, int32_t size)
{
    // A size of 0 gets no buffer and a false result, so BuildMeasured then returns 0 and nothing
    // is built.
    block->buffer = size > 0 ? static_cast<uint8_t*>(std::malloc(size_t(size))) : nullptr;
    block->cursor = block->buffer;
    block->length = 0;
    block->capacity = block->buffer ? size : 0;
    return block->buffer != nullptr;
}

// Measures the block's writer, then (unless measuring) allocates that many bytes and writes.
template <typename Writer>
int32_t BuildMeasured(MetadataBlock* block, bool measure, Writer write)
{
    // The writer runs twice on the same inputs, so both passes must produce the same byte count
    // for the allocation to fit. The second result is the count actually written.
    const int32_t size = write(true);
    if (measure)
        return size;
    if (!AllocateMeasured(block, size))
        return 0;
    return write(false);
}

// Year, month, day, hour, minute and second of the UTC time that lies seconds after now.
void UtcFieldsShifted(int64_t seconds, int32_t fields[6])
{
    using namespace std::chrono;
    const auto when = system_clock::now() + std::chrono::seconds(seconds);
    // system_clock counts from the UTC epoch, so flooring to whole days gives UTC midnight, and
    // the remainder splits into the hour, minute and second.
    const auto days = floor<std::chrono::days>(when);
    const year_month_day date{days};
    const hh_mm_ss<system_clock::duration> time{when - days};
    fields[0] = int32_t(int(date.year()));
    fields[1] = int32_t(unsigned(date.month()));
    fields[2] = int32_t(unsigned(date.day()));
    fields[3] = int32_t(time.hours().count());
    fields[4] = int32_t(time.minutes().count());
    fields[5] = int32_t(time.seconds().count());
}

}  // namespace

void MetadataBlockInit(MetadataBlock* block)
{
    if (!block)
        return;
    block->buffer = nullptr;
    block->cursor = nullptr;
    block->length = 0;
    block->capacity = 0;
}

void MetadataBlockInitKeywords(MetadataBlock* block)
{
    if (!block)
        return;
    MetadataBlockInit(block);
    // Clearing the slots makes every unused slot read as an empty keyword.
    std::memset(block->keywords, 0, sizeof block->keywords);
    block->keywordCount = 0;
}

void MetadataBlockFree(MetadataBlock* block, int32_t keep)
{
    // With keep 1 the buffer stays with the caller. Any other value frees it and resets the block,
    // so it can be built again.
    if (!block || keep == 1)
        return;
    std::free(block->buffer);
    MetadataBlockInit(block);
}

int32_t MetaPutInt16BE(MetadataBlock* block, int32_t value, bool measure)
{
    // The value is cast to unsigned before shifting, so only its low 16 bits are kept: 300 is
    // written as 01 2C.
    const uint8_t bytes[2] = {uint8_t(uint32_t(value) >> 8), uint8_t(value)};
    return PutBytes(block, bytes, 2, measure);
}

int32_t MetaPutCString(MetadataBlock* block, const char* text, bool measure)
{
    if (!text)
        return 0;
    // The + 1 writes the terminator as well.
    return PutBytes(block, text, int32_t(std::strlen(text)) + 1, measure);
}

int32_t BuildExifBlock(MetadataBlock* block, uint8_t form, bool measure)
{
    // A non-null buffer means the block is already built, and building it again would overwrite
    // that pointer.
    if (!block || block->buffer)
        return 0;
    return BuildMeasured(block, measure, [&](bool measuring) {
        int32_t count = 0;
        // The resource form has no 6-byte prefix.
        if (form == kMetadataJpeg)
            count += PutBytes(block, kExifPrefix, 6, measuring);
        count += PutBytes(block, kExifTiff, int32_t(sizeof kExifTiff), measuring);
        // The Software entry's value offset, 26, counts from the start of the TIFF table and
        // equals that table's size, so the name must follow it directly.
        count += MetaPutCString(block, kProductName, measuring);
        return count;
    });
}

int32_t WriteIptcDatasets(MetadataBlock* block, bool measure)
{
    if (!block)
        return 0;
    const uint8_t version[2] = {0, 2};
    int32_t count = PutDataset(block, kDatasetRecordVersion, version, 2, measure);
    count += PutTextDataset(block, kDatasetSource, TARVOLA_WEB_ADDRESS, measure);
    int32_t year = 0, month = 0, day = 0, hourMinute = 0;
    GetUtcDateShifted(&year, &month, &day, &hourMinute, 0);
    char date[16];
    // Zero-padded to eight digits, year first; the 16-byte buffer holds them with room to spare.
    std::snprintf(date, sizeof date, "%04d%02d%02d", int(year), int(month), int(day));
    count += PutTextDataset(block, kDatasetDateCreated, date, measure);
    count += PutTextDataset(block, kDatasetCaption, kCaption, measure);
    count += PutTextDataset(block, kDatasetKeyword, kProductName, measure);
    // The loop is bounded by both the count and the slot count. Empty slots are skipped.
    for (int32_t i = 0; i < block->keywordCount && i < kKeywordSlots; ++i)
        if (block->keywords[i][0] != 0)
            count += PutTextDataset(block, kDatasetKeyword, block->keywords[i], measure);
    // Pads the datasets to an even length. The measure pass counts the pad byte too, so the size
    // written in the resource header includes it.
    if (count & 1)
        count += PutByte(block, 0, measure);
    return count;
}

int32_t BuildIptcResource(MetadataBlock* block, uint8_t form, bool measure)
{
    if (!block || block->buffer)
        return 0;
    // Measured first so the 32-bit size field can be written before the datasets. The write pass
    // reads the clock again, but the date is always eight digits, so the two passes agree in size.
    const int32_t datasets = WriteIptcDatasets(block, true);
    return BuildMeasured(block, measure, [&](bool measuring) {
        int32_t count = 0;
        if (form == kMetadataJpeg)
            count += MetaPutCString(block, kPhotoshopPrefix, measuring);
        count += PutBytes(block, "8BIM", 4, measuring);
        count += MetaPutInt16BE(block, kIptcResourceId, measuring);
        count += MetaPutInt16BE(block, 0, measuring);
        count += PutInt32BE(block, uint32_t(datasets), measuring);
        count += WriteIptcDatasets(block, measuring);
        return count;
    });
}

bool MetadataAddKeyword(MetadataBlock* block, const char* word)
{
    // At most 49 characters, so the word and its terminator fit in the 50-byte slot.
    if (!block || !word || word[0] == 0 || std::strlen(word) > size_t(kKeywordChars - 1))
        return false;
    if (block->keywordCount >= kMaxKeywords)
        return false;
    // The new word is rejected when a held keyword begins with it: "Photo" is refused while
    // "photography" is held, but "Photography" is accepted while only "photo" is held.
    for (int32_t i = 0; i < block->keywordCount; ++i)
        if (BeginsWithNoCase(block->keywords[i], word))
            return false;
    // Copies the terminator along with the word.
    std::memcpy(block->keywords[block->keywordCount], word, std::strlen(word) + 1);
    ++block->keywordCount;
    return true;
}

void GetUtcDateShifted(int32_t* year, int32_t* month, int32_t* day, int32_t* hourMinute, int64_t seconds)
{
    int32_t fields[6];
    UtcFieldsShifted(seconds, fields);
    *year = fields[0];
    *month = fields[1];
    *day = fields[2];
    *hourMinute = fields[3] | (fields[4] << 16);
}

void GetUtcDateTime(int32_t* year, int32_t* month, int32_t* day, int32_t* hour, int32_t* minute, int32_t* second)
{
    int32_t fields[6];
    UtcFieldsShifted(0, fields);
    *year = fields[0];
    *month = fields[1];
    *day = fields[2];
    *hour = fields[3];
    *minute = fields[4];
    *second = fields[5];
}
