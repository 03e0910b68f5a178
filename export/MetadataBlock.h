// The metadata that exported pictures carry: the Exif block that names the software and the
// IPTC resource (record version, source address, creation date, caption, keywords). JPEG files
// take both as markers, layered Photoshop documents as image resources. Every builder has a
// measure mode that counts the bytes without writing them.
#pragma once

#include <cstdint>

constexpr int32_t kKeywordSlots = 20;
constexpr int32_t kKeywordChars = 50;  // a keyword holds at most 49 characters
constexpr int32_t kMaxKeywords = 19;

// The two forms of each block: the JPEG marker payload carries a prefix ("Exif" 00 00, or
// "Photoshop 3.0" 00) that the Photoshop resource leaves out.
enum MetadataForm : uint8_t {
    kMetadataResource = 0,
    kMetadataJpeg = 1,
};

struct MetadataBlock {
    int32_t length;    // bytes written into the buffer so far
    uint8_t* buffer;   // null until a builder allocates it
    uint8_t* cursor;   // where the next byte goes
    int32_t capacity;  // bytes the buffer holds; writes beyond it are refused
    char keywords[kKeywordSlots][kKeywordChars];
    int32_t keywordCount;
};

void MetadataBlockInit(MetadataBlock* block);
void MetadataBlockInitKeywords(MetadataBlock* block);
// Frees the buffer unless keep is 1.
void MetadataBlockFree(MetadataBlock* block, int32_t keep);

// Appends; the result is the byte count (0 for a null block or text, or when there is no room).
// In measure mode nothing is written and no buffer is needed.
int32_t MetaPutInt16BE(MetadataBlock* block, int32_t value, bool measure);
int32_t MetaPutCString(MetadataBlock* block, const char* text, bool measure);

// Each builds its block once, into a buffer sized by a measure pass, and returns its size; 0
// for a null block, one already built, or when the buffer cannot be had (the marker or resource
// is then left out).
int32_t BuildExifBlock(MetadataBlock* block, uint8_t form, bool measure);
int32_t BuildIptcResource(MetadataBlock* block, uint8_t form, bool measure);
int32_t WriteIptcDatasets(MetadataBlock* block, bool measure);

// Adds a keyword unless it is empty, longer than 49 characters, the list is full, or a held
// keyword begins with it (ignoring the case of A-Z). True when it was added.
bool MetadataAddKeyword(MetadataBlock* block, const char* word);

// The UTC date and time that lies the given number of seconds after now; hourMinute holds the
// hour in its low 16 bits and the minute in its high 16 bits.
void GetUtcDateShifted(int32_t* year, int32_t* month, int32_t* day, int32_t* hourMinute, int64_t seconds);
void GetUtcDateTime(int32_t* year, int32_t* month, int32_t* day, int32_t* hour, int32_t* minute,
                    int32_t* second);
