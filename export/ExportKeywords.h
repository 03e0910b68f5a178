// The keywords that describe an export, added to a metadata block's list.
#pragma once

#include <cstdint>

struct ExportDescriptor;
struct MetadataBlock;

// The page kinds that add words of their own besides the export's.
enum KeywordPageKind : int32_t {
    kKeywordPageTexture = 4,
    kKeywordPagePreset = 5,
};

// The output's name and "HDR" (with a descriptor), "panorama", the words of the export kind,
// then those of the page kind. The descriptor may be null.
void AddExportKeywords(MetadataBlock* block, const ExportDescriptor* descriptor, int32_t pageKind);
