// The keywords that describe an export, added to a metadata block's list.
#pragma once

#include <cstdint>

struct ExportDescriptor;
struct MetadataBlock;
struct WorkState;

// The page kinds that add words of their own besides the export's.
enum KeywordPageKind : int32_t {
    kKeywordPageTexture = 4,
    kKeywordPagePreset = 5,
};

// The output's name and "HDR" (with a descriptor), "panorama", the words of the export kind,
// then those of the page kind. The descriptor may be null.
void AddExportKeywords(MetadataBlock* block, const ExportDescriptor* descriptor, int32_t pageKind);
// The words of the current settings: the output's name and family (not for plans and cube
// maps), bricks or plates (plans), grid, anamorphosis, and the blend mode when not normal.
void AddSettingsKeywords(MetadataBlock* block, WorkState* workState);
