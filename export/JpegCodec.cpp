// The JPEG encoder and decoder on libjpeg: memory destination and source managers, an error
// manager that abandons the operation instead of ending the process, the encoder's own tables.
#include "export/JpegCodec.h"

#include <csetjmp>
#include <cstring>
#include <initializer_list>

#include "base/TexelAccess.h"
#include "base/TiledImage.h"
#include "export/ExportPasses.h"
#include "export/JpegLibrary.h"
#include "export/MetadataBlock.h"

namespace {

constexpr size_t kJpegPieceBytes = 4096;
constexpr int32_t kJpegMinSide = 16;
// Room for the file's own markers and tables beyond the compressed picture and our markers.
constexpr uint64_t kJpegHeaderSlack = 4096;
// Bytes of an ICC chunk's marker beyond its profile bytes: code, length, identifier, numbers.
constexpr uint64_t kIccChunkOverhead = 18;
// A damaged header may claim a progressive picture of 65,500 x 65,500; the library then fails
// cleanly instead of asking for gigabytes.
constexpr long kDecodeMemoryLimit = 256L * 1024 * 1024;

// The library's errors end the whole operation: the error exit jumps back into it.
struct JpegErrorMgr {
    jpeg_error_mgr library;
    std::jmp_buf escape;
};

struct JpegMemoryDest {
    jpeg_destination_mgr library;
    uint8_t* block;
    uint64_t capacity;
    uint64_t written;
    JOCTET* workBuffer;
};

struct JpegMemorySource {
    jpeg_source_mgr library;
    const uint8_t* block;
    uint64_t size;
    uint64_t offset;
    JOCTET* buffer;
};

[[noreturn]] void JpegErrorExit(j_common_ptr info)
{
    JpegErrorMgr* manager = reinterpret_cast<JpegErrorMgr*>(info->err);
    std::longjmp(manager->escape, 1);
}

// Warnings and traces are neither shown nor logged; warnings (corrupt data that the library
// would paper over) are counted, so that the decoder can refuse the picture.
void JpegEmitMessage(j_common_ptr info, int level)
{
    if (level < 0)
        ++info->err->num_warnings;
}
void JpegOutputMessage(j_common_ptr) {}
void JpegFormatMessage(j_common_ptr, char* buffer) { buffer[0] = 0; }

void JpegResetErrorMgr(j_common_ptr info)
{
    info->err->msg_code = 0;
    info->err->num_warnings = 0;
}

// Heard by the library at every row it takes and every step of its later passes: an export the
// user cancelled stops the compression there, through the error exit.
void JpegCancelMonitor(j_common_ptr info)
{
    if (ExportCancelRequested())
        JpegErrorExit(info);
}

jpeg_error_mgr* JpegErrorMgrSetup(JpegErrorMgr* manager)
{
    jpeg_std_error(&manager->library);
    manager->library.error_exit = JpegErrorExit;
    manager->library.emit_message = JpegEmitMessage;
    manager->library.output_message = JpegOutputMessage;
    manager->library.format_message = JpegFormatMessage;
    manager->library.reset_error_mgr = JpegResetErrorMgr;
    manager->library.trace_level = 0;
    manager->library.jpeg_message_table = nullptr;
    manager->library.last_jpeg_message = 0;
    manager->library.addon_message_table = nullptr;
    return &manager->library;
}

// ---- Destination -----------------------------------------------------------------------------

// Copies the work buffer's first n bytes into the caller's block; the library's write error
// when the block has no room for them.
void JpegMemDestCopy(j_compress_ptr info, JpegMemoryDest* dest, size_t n)
{
    if (n > dest->capacity || dest->written > dest->capacity - n)
        ERREXIT(info, JERR_FILE_WRITE);
    std::memcpy(dest->block + dest->written, dest->workBuffer, n);
    dest->written += n;
}

void JpegMemDestInit(j_compress_ptr info)
{
    JpegMemoryDest* dest = reinterpret_cast<JpegMemoryDest*>(info->dest);
    dest->workBuffer = static_cast<JOCTET*>(
        (*info->mem->alloc_small)(reinterpret_cast<j_common_ptr>(info), JPOOL_IMAGE, kJpegPieceBytes));
    dest->library.next_output_byte = dest->workBuffer;
    dest->library.free_in_buffer = kJpegPieceBytes;
}

boolean JpegMemDestEmpty(j_compress_ptr info)
{
    JpegMemoryDest* dest = reinterpret_cast<JpegMemoryDest*>(info->dest);
    JpegMemDestCopy(info, dest, kJpegPieceBytes);
    dest->library.next_output_byte = dest->workBuffer;
    dest->library.free_in_buffer = kJpegPieceBytes;
    return TRUE;
}

void JpegMemDestTerm(j_compress_ptr info)
{
    JpegMemoryDest* dest = reinterpret_cast<JpegMemoryDest*>(info->dest);
    JpegMemDestCopy(info, dest, kJpegPieceBytes - dest->library.free_in_buffer);
}

void JpegMemDestSetup(j_compress_ptr info, uint8_t* block, uint64_t capacity)
{
    if (!info->dest)
        info->dest = static_cast<jpeg_destination_mgr*>((*info->mem->alloc_small)(
            reinterpret_cast<j_common_ptr>(info), JPOOL_PERMANENT, sizeof(JpegMemoryDest)));
    JpegMemoryDest* dest = reinterpret_cast<JpegMemoryDest*>(info->dest);
    dest->library.init_destination = JpegMemDestInit;
    dest->library.empty_output_buffer = JpegMemDestEmpty;
    dest->library.term_destination = JpegMemDestTerm;
    dest->block = block;
    dest->capacity = capacity;
    dest->written = 0;
    dest->workBuffer = nullptr;
}

void JpegMemDestWrittenSize(j_compress_ptr info, uint64_t* out)
{
    *out = reinterpret_cast<JpegMemoryDest*>(info->dest)->written;
}

// ---- Source ----------------------------------------------------------------------------------

void JpegMemSrcInit(j_decompress_ptr) {}

// Offers the next piece of the block, the last one shorter; the library's read error once the
// block is used up, so that a truncated JPEG fails instead of being padded.
boolean JpegMemSrcFill(j_decompress_ptr info)
{
    JpegMemorySource* source = reinterpret_cast<JpegMemorySource*>(info->src);
    if (source->offset >= source->size)
        ERREXIT(info, JERR_FILE_READ);
    const uint64_t left = source->size - source->offset;
    const size_t n = left < kJpegPieceBytes ? size_t(left) : kJpegPieceBytes;
    std::memcpy(source->buffer, source->block + source->offset, n);
    source->offset += n;
    source->library.next_input_byte = source->buffer;
    source->library.bytes_in_buffer = n;
    return TRUE;
}

void JpegMemSrcSkip(j_decompress_ptr info, long n)
{
    if (n <= 0)
        return;
    JpegMemorySource* source = reinterpret_cast<JpegMemorySource*>(info->src);
    while (size_t(n) > source->library.bytes_in_buffer) {
        n -= long(source->library.bytes_in_buffer);
        JpegMemSrcFill(info);
    }
    source->library.next_input_byte += n;
    source->library.bytes_in_buffer -= size_t(n);
}

void JpegMemSrcTerm(j_decompress_ptr) {}

void JpegMemSrcSetup(j_decompress_ptr info, const uint8_t* block, uint64_t size)
{
    if (!info->src) {
        info->src = static_cast<jpeg_source_mgr*>((*info->mem->alloc_small)(
            reinterpret_cast<j_common_ptr>(info), JPOOL_PERMANENT, sizeof(JpegMemorySource)));
        reinterpret_cast<JpegMemorySource*>(info->src)->buffer = static_cast<JOCTET*>(
            (*info->mem->alloc_small)(reinterpret_cast<j_common_ptr>(info), JPOOL_PERMANENT, kJpegPieceBytes));
    }
    JpegMemorySource* source = reinterpret_cast<JpegMemorySource*>(info->src);
    source->library.init_source = JpegMemSrcInit;
    source->library.fill_input_buffer = JpegMemSrcFill;
    source->library.skip_input_data = JpegMemSrcSkip;
    source->library.resync_to_restart = jpeg_resync_to_restart;
    source->library.term_source = JpegMemSrcTerm;
    source->library.next_input_byte = nullptr;
    source->library.bytes_in_buffer = 0;
    source->block = block;
    source->size = size;
    source->offset = 0;
}

// ---- Pixels ----------------------------------------------------------------------------------

// The nearest level: an 8-bit picture's own levels come back as they are, and a 16-bit or float
// one's take the level they are nearest rather than the one below.
uint8_t ChannelToByte(float value)
{
    if (!(value > 0.0f))
        return 0;
    if (value >= 1.0f)
        return 255;
    return uint8_t(value * 255.0f + 0.5f);
}

// Row y of the picture as RGB bytes; columns and rows past the image repeat its last ones.
void ReadRgbRow(const TiledImage* image, int32_t y, int32_t width, JSAMPROW row)
{
    const int32_t lastX = image->levelWidth[0] - 1;
    const int32_t yy = ClampCoord(y, image->levelHeight[0] - 1);
    for (int32_t x = 0; x < width; ++x) {
        float rgba[4];
        TiledImageGetPixelFloat(ClampCoord(x, lastX), yy, image, 0, rgba);
        row[3 * x] = ChannelToByte(rgba[0]);
        row[3 * x + 1] = ChannelToByte(rgba[1]);
        row[3 * x + 2] = ChannelToByte(rgba[2]);
    }
}

// One decoded row into row y of an 8-bit RGBA or grey image; other pairs store nothing.
void StoreDecodedRow(TiledImage* image, int32_t y, const JSAMPLE* row, int32_t width, int32_t components)
{
    if (width > image->levelWidth[0])
        width = image->levelWidth[0];
    const bool rgba = image->pixelFormat == kPixelRgba8;
    const bool grey = image->pixelFormat == kPixelGray8;
    for (int32_t x = 0; x < width; ++x) {
        if (components == 3 && rgba) {
            TiledImagePutRgba8(x, y, image, 0, row[3 * x], row[3 * x + 1], row[3 * x + 2], 255);
        } else if (components == 3 && grey) {
            const uint32_t luma = (77u * row[3 * x] + 150u * row[3 * x + 1] + 28u * row[3 * x + 2]) >> 8;
            TiledImagePutGrey8(x, y, image, 0, uint8_t(luma));
        } else if (components == 1 && grey) {
            TiledImagePutGrey8(x, y, image, 0, row[x]);
        } else if (components == 1 && rgba) {
            TiledImagePutRgba8(x, y, image, 0, row[x], row[x], row[x], 255);
        } else {
            return;
        }
    }
}

int32_t RaisedSide(int32_t side) { return side < kJpegMinSide ? kJpegMinSide : side; }

}  // namespace

uint64_t JpegWorkBlockSize(int32_t width, int32_t height, uint64_t iccLength, const MetadataBlock* app13,
                           const MetadataBlock* app1)
{
    uint64_t size = uint64_t(RaisedSide(width)) * uint64_t(RaisedSide(height)) * 6u + kJpegHeaderSlack;
    if (iccLength > 0)
        size += iccLength + kIccChunkOverhead * ((iccLength + kIccChunkBytes - 1) / kIccChunkBytes);
    for (const MetadataBlock* block : {app13, app1})
        if (block && block->buffer && block->length > 0)
            size += uint64_t(block->length) + 4u;
    return size;
}

int16_t CompressImageToJpeg(const TiledImage* image, const VRect& rect, uint8_t* block, uint64_t capacity,
                            int16_t quality, uint64_t* written, uint64_t iccLength, const uint8_t* iccData,
                            MetadataBlock* app13, MetadataBlock* app1)
{
    if (written)
        *written = 0;
    if (!image || image->tileCount == 0 || !block)
        return kJpegFailed;
    if (quality < 0)
        quality = 0;
    if (quality > 99)
        quality = 99;
    const int32_t entry = quality / 10;
    const int32_t width = RaisedSide(rect.right - rect.left);
    const int32_t height = RaisedSide(rect.bottom - rect.top);
    if (width > kJpegMaxSide || height > kJpegMaxSide)
        return kJpegFailed;

    // Nothing with a destructor lives in this frame: an error jumps back to the setjmp.
    JpegCompressExt ext;
    JpegErrorMgr errors;
    ext.library.err = JpegErrorMgrSetup(&errors);
    if (setjmp(errors.escape)) {
        jpeg_destroy_compress(&ext.library);
        return kJpegFailed;
    }
    jpeg_create_compress(&ext.library);
    jpeg_progress_mgr progress{};
    progress.progress_monitor = JpegCancelMonitor;
    ext.library.progress = &progress;
    JpegMemDestSetup(&ext.library, block, capacity);
    ext.library.image_width = JDIMENSION(width);
    ext.library.image_height = JDIMENSION(height);
    ext.library.input_components = 3;
    ext.library.in_color_space = JCS_RGB;
    ext.library.data_precision = 8;
    jpeg_set_defaults(&ext.library);

    ext.iccData = iccData;
    ext.iccLength = iccData ? iccLength : 0;
    ext.app13 = app13;
    ext.app1 = app1;
    ext.markersOmitted = false;

    ext.library.optimize_coding = TRUE;
    for (int i = 0; i < MAX_COMPONENTS; ++i) {
        ext.library.comp_info[i].h_samp_factor = 1;
        ext.library.comp_info[i].v_samp_factor = 1;
    }
    ext.library.comp_info[0].h_samp_factor = kJpegSamplingTable[entry][0];
    ext.library.comp_info[0].v_samp_factor = kJpegSamplingTable[entry][1];
    jpeg_add_quant_table(&ext.library, 0, kJpegQuantTables[entry].luminance, 100, FALSE);
    jpeg_add_quant_table(&ext.library, 1, kJpegQuantTables[entry].chrominance, 100, FALSE);

    jpeg_start_compress(&ext.library, TRUE);
    WriteJpegFileHeader(&ext);
    JSAMPARRAY rows = (*ext.library.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&ext.library), JPOOL_IMAGE,
                                                       JDIMENSION(width) * 3, 1);
    for (int32_t y = 0; y < height; ++y) {
        ReadRgbRow(image, y, width, rows[0]);
        jpeg_write_scanlines(&ext.library, rows, 1);
    }
    jpeg_finish_compress(&ext.library);
    uint64_t size = 0;
    JpegMemDestWrittenSize(&ext.library, &size);
    jpeg_destroy_compress(&ext.library);
    if (written)
        *written = size;
    return ext.markersOmitted ? kJpegDoneWithoutMarkers : kJpegDone;
}

int16_t DecompressJpegToImage(TiledImage* image, const VRect& rect, const uint8_t* block, uint64_t size)
{
    if (!image || image->tileCount == 0 || !block)
        return kJpegFailed;

    jpeg_decompress_struct info;
    JpegErrorMgr errors;
    info.err = JpegErrorMgrSetup(&errors);
    if (setjmp(errors.escape)) {
        jpeg_destroy_decompress(&info);
        return kJpegFailed;
    }
    jpeg_create_decompress(&info);
    info.mem->max_memory_to_use = kDecodeMemoryLimit;
    JpegMemSrcSetup(&info, block, size);
    jpeg_read_header(&info, TRUE);
    // A picture is decoded only into an image of its own size. The header of a tiny file may
    // claim a frame of 65,000 x 65,000 pixels, every row of which the library would decode from
    // nothing for seconds or minutes; such a picture is refused before any row is decoded.
    if (int64_t(info.image_width) != int64_t(rect.right) - rect.left ||
        int64_t(info.image_height) != int64_t(rect.bottom) - rect.top) {
        jpeg_destroy_decompress(&info);
        return kJpegFailed;
    }
    jpeg_start_decompress(&info);
    const int32_t components = info.output_components;
    JSAMPARRAY rows = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                                info.output_width * JDIMENSION(components), 1);
    while (info.output_scanline < info.output_height) {
        const int32_t y = int32_t(info.output_scanline);
        jpeg_read_scanlines(&info, rows, 1);
        StoreDecodedRow(image, y, rows[0], int32_t(info.output_width), components);
    }
    jpeg_finish_decompress(&info);
    const bool damaged = errors.library.num_warnings > 0;
    jpeg_destroy_decompress(&info);
    return damaged ? kJpegFailed : kJpegDone;
}
