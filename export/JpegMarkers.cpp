// The program's JPEG header markers, written through the library's marker interface right
// after compression starts, so that they follow the library's SOI and JFIF markers and come
// before its quantisation tables.
#include <cstring>

#include "export/JpegCodec.h"
#include "export/JpegLibrary.h"
#include "export/MetadataBlock.h"

namespace {

constexpr int kMarkerCom = JPEG_COM;
constexpr int kMarkerApp1 = JPEG_APP0 + 1;
constexpr int kMarkerApp2 = JPEG_APP0 + 2;
constexpr int kMarkerApp13 = JPEG_APP0 + 13;
constexpr char kIccIdentifier[12] = "ICC_PROFILE";  // with its terminator: 12 bytes

// One block as one marker; a block too large for a marker is left out and said so.
void WriteBlockMarker(JpegCompressExt* ext, int marker, const MetadataBlock* block)
{
    if (!block || !block->buffer)
        return;
    if (block->length > kJpegMaxMarkerData || block->length < 0) {
        ext->markersOmitted = true;
        return;
    }
    jpeg_write_marker(&ext->library, marker, block->buffer, unsigned(block->length));
}

}  // namespace

void WriteJpegFileHeader(JpegCompressExt* ext)
{
    const char* address = TARVOLA_WEB_ADDRESS;
    jpeg_write_marker(&ext->library, kMarkerCom, reinterpret_cast<const JOCTET*>(address),
                      unsigned(std::strlen(address) + 1));
    WriteBlockMarker(ext, kMarkerApp1, ext->app1);
    if (ext->iccLength != 0)
        WriteIccProfileMarkers(ext, ext->iccData, ext->iccLength);
    WriteBlockMarker(ext, kMarkerApp13, ext->app13);
}

void WriteIccProfileMarkers(JpegCompressExt* ext, const uint8_t* data, uint64_t length)
{
    if (!data || length == 0)
        return;
    const uint64_t chunks = (length + kIccChunkBytes - 1) / kIccChunkBytes;
    // The sequence number and the count are single bytes.
    if (chunks > kIccMaxChunks) {
        ext->markersOmitted = true;
        return;
    }
    uint64_t offset = 0;
    for (uint64_t sequence = 1; sequence <= chunks; ++sequence) {
        const uint64_t size = length - offset < kIccChunkBytes ? length - offset : kIccChunkBytes;
        jpeg_write_m_header(&ext->library, kMarkerApp2, unsigned(size + sizeof kIccIdentifier + 2));
        for (char c : kIccIdentifier)
            jpeg_write_m_byte(&ext->library, uint8_t(c));
        jpeg_write_m_byte(&ext->library, int(sequence));
        jpeg_write_m_byte(&ext->library, int(chunks));
        for (uint64_t i = 0; i < size; ++i)
            jpeg_write_m_byte(&ext->library, data[offset + i]);
        offset += size;
    }
}
