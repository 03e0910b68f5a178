// The JPEG pictures of the exports (the OBJ texture, the pictures of the HTML pages): the image
// compressed at quality 80 with the keywords of its kind, the Exif block that names the program
// and the host's colour profile, written whole or not at all.
#pragma once

#include <cstdint>

#include "host/FilePrimitives.h"
#include "protocol/FilterProtocol.h"

struct TiledImage;

constexpr int16_t kExportJpegQuality = 80;

// Writes the image into the file, opened by FileOpenReplacing for target, and puts it in the
// target's place; on any failure the file is removed instead. 0; -99 for an image without
// pixels; -108 without memory to compress; -20 when the picture could not be made or written.
OSErr WriteJpegExport(const TiledImage* image, FileHandle* file, const char* target, int32_t keywordKind);
// The same, opening the path first: 99 when it cannot be opened.
OSErr WriteJpegExportFile(const TiledImage* image, const char* path, int32_t keywordKind);
