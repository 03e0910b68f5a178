// The sections of a layered Photoshop document, each with a measuring mode that counts the
// bytes it would write, so that every length goes out before its data and nothing seeks back.
#include "export/PsdWriter.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "base/TexelAccess.h"
#include "base/TiledImage.h"
#include "export/ExportDescriptor.h"
#include "export/ExportKeywords.h"
#include "export/ExportPasses.h"
#include "export/ExportReport.h"
#include "export/MetadataBlock.h"
#include "host/FilePrimitives.h"
#include "host/HostAccess.h"
#include "host/SettingsRecord.h"
#include "host/WorkState.h"

namespace {

constexpr int16_t kPsdVersion = 1;
constexpr int16_t kPsdModeRgb = 3;
constexpr int32_t kLayerChannels = 4;
// Each layer's channel records list these ids in the same order PsdWriteLayerInfo writes that
// layer's channel data (kChannelAlpha, Red, Green, Blue), so record k describes the k-th block of
// data.
constexpr int16_t kChannelIds[kLayerChannels] = {-1, 0, 1, 2};  // alpha, red, green, blue
constexpr uint8_t kOpacityFull = 255;
// The opacity of layers 2 and up of a kExportSpherePlan document; every other layer is written
// fully opaque.
constexpr uint8_t kOpacityPlanUpperLayers = 230;
constexpr uint8_t kLayerFlagsFloat = 8;
// The flags byte of each layer record: kLayerFlagsFloat in 32-bit documents, kLayerFlags
// otherwise.
constexpr uint8_t kLayerFlags = 40;
// The length field of the blending ranges: five 8-byte ranges, 5 × 8 = 40.
constexpr int32_t kBlendingRangesLength = 40;
// A version-1 file stores every length in 32 bits, so PsdFits refuses any document whose channel
// or layer section would pass this.
constexpr uint64_t kMaxLength = 0xFFFFFFFFull;  // length fields are unsigned 32-bit

// Channel selectors of the channel writers.
enum PsdChannel : int32_t {
    kChannelAlpha = 0,
    kChannelRed = 1,
    kChannelGreen = 2,
    kChannelBlue = 3,
    // Pick and FloatChannelBits send this to the alpha value, as they do kChannelAlpha. Only the
    // merged image of a layered 16-bit document uses it, for its second alpha plane.
    kChannelAlphaAgain = 4,
};

enum PsdResourceId : int16_t {
    kResourcePrintRecord = 1001,
    kResourceResolution = 1005,
    kResourcePrintFlags = 1011,
    kResourceTransferFunctions = 1016,
    kResourceLayerState = 1024,
    kResourceLayerGroups = 1026,
    kResourceIptc = 1028,
    kResourceUrl = 1035,
    kResourceIccProfile = 1039,
    kResourceExif = 1058,
    kResourceLayerSelection = 1069,
    kResourceLayerGroupsEnabled = 1072,
};

// Written as 60 big-endian 16-bit values, so the resource carries sizeof kPrintRecord = 120 bytes
// of data.
constexpr int16_t kPrintRecord[60] = {
    40,   0,    72,   72,    0,  0, 743,  594,  -9, -9, 783, 603, 8194, 1320, 1020, 0, 0, 360, 360, 0,
    0,    3715, 2970, 372,   50, 2970, 18600, 75, 1,  257, 0, 1, 9999, 1, 1, 0, 0, 0, 0, 0,
    0,    0,    0,    0,     0,  1,   100, 768,  0,  0,   0, 515, 8369, 1024, 4608, 768, 17664, 0, 13892, 24864,
};
constexpr int16_t kResolution[8] = {72, 0, 1, 1, 72, 0, 1, 1};  // 72 dpi as 16.16 fixed, inches
// One transfer function: the identity curve (0 at the start, 1000 at the end) and no override.
constexpr int16_t kTransferFunction[14] = {0, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 1000, 0};
// HDR toning of 32-bit documents: "hdrt", version 3, the preset "Default".
constexpr uint8_t kHdrToning[74] = {
    0x68, 0x64, 0x72, 0x74, 0x00, 0x00, 0x00, 0x03, 0x3F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00,
    0x08, 0x00, 0x44, 0x00, 0x65, 0x00, 0x66, 0x00, 0x61, 0x00, 0x75, 0x00, 0x6C, 0x00, 0x74, 0x00, 0x00, 0x00, 0x02,
    0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0xFF, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x41, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x3F, 0x80, 0x00, 0x00,
};

// Bytes go to the file through a 400-byte sink; in measuring mode they are only counted.
struct PsdOut {
    ByteSink sink;
    // When set, nothing reaches the sink and the bytes are only added to count.
    bool measure;
    // Advanced identically in both modes, so a measured length equals the bytes later written.
    uint64_t count;
    // Once set, PutChannel and RenderLayer do nothing more, and WritePsdFile abandons the file
    // with this error.
    OSErr renderError;  // a layer that could not be rendered ends the file
};

// Everything the sections read about the document being written.
struct PsdDocument {
    WorkState* workState;
    ExportDescriptor* descriptor;
    TiledImage* image;
    const MetadataBlock* iptc;
    const MetadataBlock* exif;
    // Null with iccSize 0 when the host has no profile. The profile resource is then left out.
    const uint8_t* icc;
    int32_t iccSize;
    uint8_t* cancel;
    ExportLayerRenderer renderLayer;
    int32_t width;
    int32_t height;
    // Always 1, 2 or 4; WritePsdFile turns any other descriptor value into 1.
    int32_t bytesPerChannel;
    // True when the descriptor is not flat. Only then are layer records, layer channel data and
    // the layer resources written.
    bool layered;
};

void PutByte(PsdOut* out, uint8_t value)
{
    // Counting happens before the sink is touched, so measuring mode and writing mode keep
    // identical counts.
    ++out->count;
    if (!out->measure)
        ByteSinkPutByte(&out->sink, value);
}

void PutBytes(PsdOut* out, const void* bytes, uint64_t n)
{
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    // Measuring only adds n, without visiting the bytes, so measuring a large block costs nothing.
    if (out->measure) {
        out->count += n;
        return;
    }
    for (uint64_t i = 0; i < n; ++i)
        PutByte(out, p[i]);
}

void Put16(PsdOut* out, uint16_t value)
{
    // PSD numbers are big-endian: the high byte goes first.
    PutByte(out, uint8_t(value >> 8));
    PutByte(out, uint8_t(value));
}

void Put32(PsdOut* out, uint32_t value)
{
    Put16(out, uint16_t(value >> 16));
    Put16(out, uint16_t(value));
}

void PutZeros(PsdOut* out, uint64_t n)
{
    if (out->measure) {
        out->count += n;
        return;
    }
    for (uint64_t i = 0; i < n; ++i)
        PutByte(out, 0);
}

void PutTag(PsdOut* out, const char* signature, const char* key)
{
    // Both strings must hold at least four characters. Exactly four of each are written, with no
    // terminator.
    PutBytes(out, signature, 4);
    PutBytes(out, key, 4);
}

// The bytes a section would write.
template <typename Section>
uint64_t Measure(Section section, const PsdDocument& doc)
{
    // The section runs on a fresh PsdOut with no sink and no error, so it reaches neither the file
    // nor the rendered image.
    PsdOut out{};
    out.measure = true;
    section(&out, doc);
    return out.count;
}

// Rounds n up to a multiple of step: RoundUp(5, 4) = 8 and RoundUp(8, 4) = 8.
uint64_t RoundUp(uint64_t n, uint64_t step) { return (n + step - 1) / step * step; }

// ---- Pixels ----------------------------------------------------------------------------------

// The file's 16-bit value of a channel kept on the 0..32768 scale.
uint16_t FileValue16(int32_t v)
{
    // The 0..32768 scale is doubled onto 0..65535. So 16384 becomes 32768, 32768 and above clamp
    // to 65535, and negatives become 0.
    if (v >= 32768)
        return 65535;
    return v <= 0 ? 0 : uint16_t(2 * v);
}

int32_t Pick(int32_t selector, int32_t r, int32_t g, int32_t b, int32_t a)
{
    switch (selector) {
    case kChannelRed:
        return r;
    case kChannelGreen:
        return g;
    case kChannelBlue:
        return b;
    default:
        // Both alpha selectors land here.
        return a;
    }
}

// The square colour of the checkerboard that shows through transparent pixels: 8-pixel squares.
bool CheckerLight(int32_t x, int32_t y) { return ((x ^ y) & 8) == 0; }

// The IEEE bits of one channel of a float pixel.
uint32_t FloatChannelBits(const TiledImage* image, int32_t x, int32_t y, int32_t selector)
{
    float c[4];
    TiledImageGetRgbaF32(x, y, image, 0, &c[0], &c[1], &c[2], &c[3]);
    // The colour selectors start at 1, so kChannelRed reads c[0]. Both alpha selectors read c[3].
    const float value = selector >= kChannelRed && selector <= kChannelBlue ? c[selector - 1] : c[3];
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

// Before each row of pixels: a cancel asked meanwhile, or a write the file refused (a full
// disk), ends the file here rather than after every remaining row.
bool RowMayGoOn(PsdOut* out)
{
    // A cancel is checked first, so it wins over a write error seen on the same row. Both are
    // looked at once per row, not once per pixel.
    if (out->renderError == kNoErr && ExportCancelRequested())
        out->renderError = kUserCanceledErr;
    if (out->renderError == kNoErr && FileHasError(out->sink.file))
        out->renderError = kWriteErr;
    return out->renderError == kNoErr;
}

// One channel of the export image, row by row: in a layer raw; in the merged picture 8- and
// 16-bit colours over the checkerboard (16-bit alpha opaque). Floats are always as they are.
void PutChannel(PsdOut* out, const PsdDocument& doc, int32_t selector, bool merged)
{
    // After an error the channel writes nothing. The file is abandoned anyway, so the short length
    // does no harm.
    if (out->renderError != kNoErr)
        return;
    const TiledImage* image = doc.image;
    const bool alpha = selector == kChannelAlpha || selector == kChannelAlphaAgain;
    for (int32_t y = 0; y < doc.height && RowMayGoOn(out); ++y)
        for (int32_t x = 0; x < doc.width; ++x) {
            int32_t r, g, b, a;
            if (doc.bytesPerChannel == 1) {
                TiledImageGetRgba8(x, y, image, 0, &r, &g, &b, &a);
                const int32_t v = Pick(selector, r, g, b, a);
                // The two checker shades. Compositing gives c when a = 0 and v when a = 255; v =
                // 100, a = 128 over the light shade gives (255·127 + 100·128) / 255 = 177.
                const int32_t c = CheckerLight(x, y) ? 255 : 204;
                PutByte(out, uint8_t(merged ? (c * (255 - a) + v * a) / 255 : v));
            } else if (doc.bytesPerChannel == 2) {
                // In the merged picture a 16-bit alpha plane is always opaque, because the colour
                // planes already hold the checkerboard behind them.
                if (merged && alpha) {
                    Put16(out, 65535);
                    continue;
                }
                TiledImageGetRgba16(x, y, image, 0, &r, &g, &b, &a);
                const int32_t v = Pick(selector, r, g, b, a);
                // These are the 8-bit shades 255 and 204 times 128, on the 0..32768 scale. With a
                // = 0 the light square gives FileValue16(32640) = 65280.
                const int32_t c = CheckerLight(x, y) ? 32640 : 26112;
                Put16(out, FileValue16(merged ? (v * a + c * (32768 - a)) >> 15 : v));
            } else {
                // Float pixels are written as their own IEEE bits, with no checkerboard, even in
                // the merged picture.
                Put32(out, FloatChannelBits(image, x, y, selector));
            }
        }
}

uint64_t ChannelBytes(const PsdDocument& doc)
{
    // Worked in 64 bits: 4 bytes × 30000 × 30000 would overflow a 32-bit product.
    return uint64_t(doc.bytesPerChannel) * uint64_t(doc.width) * uint64_t(doc.height);
}

// ---- Sections --------------------------------------------------------------------------------

void PsdWriteHeader(PsdOut* out, const PsdDocument& doc)
{
    PutBytes(out, "8BPS", 4);
    Put16(out, uint16_t(kPsdVersion));
    PutZeros(out, 6);
    Put16(out, doc.bytesPerChannel == 2 ? 4 : 3);
    Put32(out, uint32_t(doc.height));
    Put32(out, uint32_t(doc.width));
    // The depth is 8, 16 or 32 bits from bytesPerChannel 1, 2 or 4.
    Put16(out, uint16_t(8 * doc.bytesPerChannel));
    Put16(out, uint16_t(kPsdModeRgb));
}

void PsdWriteColorModeData(PsdOut* out, const PsdDocument& doc)
{
    // Only 32-bit documents carry the HDR toning data. The others write a zero length.
    if (doc.bytesPerChannel != 4) {
        Put32(out, 0);
        return;
    }
    Put32(out, uint32_t(sizeof kHdrToning));
    PutBytes(out, kHdrToning, sizeof kHdrToning);
}

// One resource: signature, id, empty name, length, data, and a pad byte after odd data.
template <typename Data>
void PutResource(PsdOut* out, int16_t id, uint64_t length, Data data)
{
    PutBytes(out, "8BIM", 4);
    Put16(out, uint16_t(id));
    Put16(out, 0);
    // The length is that of the data alone. The pad byte that follows odd data is not counted in
    // it.
    Put32(out, uint32_t(length));
    data();
    if (length & 1)
        PutByte(out, 0);
}

void PsdWritePrintInfoResource(PsdOut* out, const PsdDocument&)
{
    PutResource(out, kResourcePrintRecord, sizeof kPrintRecord, [&] {
        for (int16_t v : kPrintRecord)
            Put16(out, uint16_t(v));
    });
}

void PsdWriteLayerGroupsEnabledResource(PsdOut* out, const PsdDocument& doc)
{
    const int32_t layers = doc.descriptor->layerCount;
    PutResource(out, kResourceLayerGroupsEnabled, uint64_t(layers), [&] {
        for (int32_t i = 0; i < layers; ++i)
            PutByte(out, 1);
    });
}

void PsdWriteImageResourceList(PsdOut* out, const PsdDocument& doc)
{
    PsdWritePrintInfoResource(out, doc);
    PutResource(out, kResourceResolution, sizeof kResolution, [&] {
        for (int16_t v : kResolution)
            Put16(out, uint16_t(v));
    });
    // Nine bytes of data, so PutResource adds a pad byte: 10 are written.
    PutResource(out, kResourcePrintFlags, 9, [&] {
        PutZeros(out, 8);
        PutByte(out, 1);
    });
    // The same transfer function is written four times: 4 × 28 = 112 bytes.
    PutResource(out, kResourceTransferFunctions, 4 * sizeof kTransferFunction, [&] {
        for (int i = 0; i < 4; ++i)
            for (int16_t v : kTransferFunction)
                Put16(out, uint16_t(v));
    });
    const char* address = TARVOLA_WEB_ADDRESS;
    // The URL is written without a terminator, and padded when its length is odd.
    PutResource(out, kResourceUrl, std::strlen(address), [&] { PutBytes(out, address, std::strlen(address)); });
    // Without a profile from the host the resource is left out: ImageMagick refuses an empty one.
    const uint64_t iccSize = doc.icc && doc.iccSize > 0 ? uint64_t(doc.iccSize) : 0;
    if (iccSize > 0)
        PutResource(out, kResourceIccProfile, iccSize, [&] { PutBytes(out, doc.icc, iccSize); });
    // The IPTC resource is built whole, with its own head and id 1028.
    if (doc.iptc->buffer)
        PutBytes(out, doc.iptc->buffer, uint64_t(doc.iptc->length));
    if (doc.exif->buffer)
        PutResource(out, kResourceExif, uint64_t(doc.exif->length),
                    [&] { PutBytes(out, doc.exif->buffer, uint64_t(doc.exif->length)); });
    const int32_t layers = doc.descriptor->layerCount;
    // Layer selection and the layer-groups-enabled resource go only into layered 32-bit documents;
    // 6 bytes of data are one 16-bit and one 32-bit value.
    if (doc.layered && doc.bytesPerChannel == 4) {
        PutResource(out, kResourceLayerSelection, 6, [&] {
            Put16(out, 1);
            Put32(out, 12);
        });
        PsdWriteLayerGroupsEnabledResource(out, doc);
    }
    if (doc.layered) {
        // The target layer's index, counted from the bottom layer: the last one.
        PutResource(out, kResourceLayerState, 2, [&] { Put16(out, uint16_t(layers - 1)); });
        // One 16-bit zero per layer, so the length is 2 × layers.
        PutResource(out, kResourceLayerGroups, 2 * uint64_t(layers), [&] {
            for (int32_t i = 0; i < layers; ++i)
                Put16(out, 0);
        });
    }
}

void PsdWriteImageResources(PsdOut* out, const PsdDocument& doc)
{
    // The list is run once in measuring mode to get its exact size, pad bytes included. That way
    // the length goes out before the data without seeking back.
    Put32(out, uint32_t(Measure(PsdWriteImageResourceList, doc)));
    PsdWriteImageResourceList(out, doc);
}

void PsdWriteChannelInfo(PsdOut* out, const PsdDocument& doc)
{
    Put16(out, uint16_t(kLayerChannels));
    for (int16_t id : kChannelIds) {
        Put16(out, uint16_t(id));
        // The data length of each channel is its pixels plus the 2-byte compression word that
        // PsdWriteChannelData writes first. An 8-bit 100 × 50 layer gives 5000 + 2 = 5002.
        Put32(out, uint32_t(ChannelBytes(doc) + 2));
    }
}

void PsdWriteBlendingRanges(PsdOut* out, const PsdDocument&)
{
    static constexpr uint8_t kWholeRange[8] = {0, 0, 255, 255, 0, 0, 255, 255};
    Put32(out, uint32_t(kBlendingRangesLength));
    for (int i = 0; i < 5; ++i)
        PutBytes(out, kWholeRange, sizeof kWholeRange);
}

// A layer's name: its length byte and characters, padded with zeros to a multiple of 4.
uint64_t NameFieldLength(const char* name) { return RoundUp(1 + std::strlen(name), 4); }

void PsdWriteLayerRecord(PsdOut* out, const PsdDocument& doc, int32_t layer)
{
    const ExportDescriptor* d = doc.descriptor;
    char name[256];
    // The name is cut to 255 characters by the buffer, so its length fits the single length byte
    // at 815. Layers are numbered from 1 here and from firstLayer in the descriptor.
    std::snprintf(name, sizeof name, "%s", ExportLayerName(d->firstLayer + layer - 1, d));
    const size_t nameLength = std::strlen(name);
    // The layer's rectangle as top, left, bottom and right: the whole document.
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, uint32_t(doc.height));
    Put32(out, uint32_t(doc.width));
    PsdWriteChannelInfo(out, doc);
    PutTag(out, "8BIM", "norm");
    PutByte(out, d->kind == kExportSpherePlan && layer >= 2 ? kOpacityPlanUpperLayers : kOpacityFull);
    PutByte(out, 0);
    PutByte(out, doc.bytesPerChannel == 4 ? kLayerFlagsFloat : kLayerFlags);
    PutByte(out, 0);
    // The extra data is a zero mask length (4), the blending ranges with their length field (4 +
    // 40) and the name field. So 48 plus the padded name length.
    Put32(out, uint32_t(48 + NameFieldLength(name)));
    Put32(out, 0);
    PsdWriteBlendingRanges(out, doc);
    PutByte(out, uint8_t(nameLength));
    PutBytes(out, name, nameLength);
    // This pads the name field to its rounded length. The name "Sphere" takes 1 + 6 = 7 bytes, so
    // 8 − 1 − 6 = 1 zero follows.
    PutZeros(out, NameFieldLength(name) - 1 - nameLength);
}

void PsdWriteLayerRecords(PsdOut* out, const PsdDocument& doc)
{
    for (int32_t layer = 1; layer <= doc.descriptor->layerCount; ++layer)
        PsdWriteLayerRecord(out, doc, layer);
}

void PsdWriteChannelData(PsdOut* out, const PsdDocument& doc, int32_t selector)
{
    Put16(out, 0);  // raw data
    // Measuring counts the pixels without reading them, so no measurement ever touches the image
    // or needs a rendered layer.
    if (out->measure) {
        out->count += ChannelBytes(doc);
        return;
    }
    PutChannel(out, doc, selector, false);
}

// Renders one layer of the export into the image and counts it done.
void RenderLayer(PsdOut* out, const PsdDocument& doc, int32_t layer)
{
    if (out->renderError != kNoErr)
        return;
    // Without a renderer the image is left as it is, but the layer still counts toward progress.
    if (doc.renderLayer)
        out->renderError = doc.renderLayer(doc.workState, doc.image, layer, doc.cancel, doc.descriptor);
    if (out->renderError == kNoErr)
        ++doc.workState->progressCount;
}

void PsdWriteLayerInfo(PsdOut* out, const PsdDocument& doc)
{
    const ExportDescriptor* d = doc.descriptor;
    // The real length is the measured section minus these 4 bytes of the field itself. Measuring
    // writes a placeholder 0 instead, so Measure does not call itself without end.
    Put32(out, out->measure ? 0 : uint32_t(Measure(PsdWriteLayerInfo, doc) - 4));
    Put16(out, uint16_t(d->layerCount));
    PsdWriteLayerRecords(out, doc);
    const uint64_t start = out->count;
    for (int32_t layer = 1; layer <= d->layerCount; ++layer) {
        // The image holds one layer at a time, so each layer is rendered just before its four
        // channels are read from it.
        if (!out->measure)
            RenderLayer(out, doc, d->firstLayer + layer - 1);
        for (int32_t selector : {kChannelAlpha, kChannelRed, kChannelGreen, kChannelBlue})
            PsdWriteChannelData(out, doc, selector);
    }
    if ((out->count - start) & 1)
        PutByte(out, 0);
}

// The layer information of 16- and 32-bit documents, in a tagged block padded to 4 bytes.
void PutPaddedLayerInfo(PsdOut* out, const PsdDocument& doc, const char* key)
{
    PutTag(out, "8BIM", key);
    // The padding is taken from the measured length: a 1234-byte section gets 2 zeros, making
    // 1236.
    const uint64_t length = Measure(PsdWriteLayerInfo, doc);
    PsdWriteLayerInfo(out, doc);
    PutZeros(out, RoundUp(length, 4) - length);
}

void PsdWriteLr16Block(PsdOut* out, const PsdDocument& doc) { PutPaddedLayerInfo(out, doc, "Lr16"); }
void PsdWriteLr32Block(PsdOut* out, const PsdDocument& doc) { PutPaddedLayerInfo(out, doc, "Lr32"); }

// This block is written only in layered 32-bit documents, after the Lr32 block.
void PsdWriteLMskBlock(PsdOut* out, const PsdDocument&)
{
    PutTag(out, "8BIM", "LMsk");
    Put32(out, 14);
    Put16(out, 0);      // colour space
    Put16(out, 65535);  // colour
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, 50);  // opacity
    PutByte(out, 128);
    PutByte(out, 0);
    PutZeros(out, 2);
}

void PsdWriteLayerMaskSection(PsdOut* out, const PsdDocument& doc)
{
    // A flat document writes an empty layer section (a length of 8 over two zero lengths). It
    // renders just the current layer, for the merged picture to read.
    if (!doc.layered) {
        Put32(out, 8);
        Put32(out, 0);
        Put32(out, 0);
        if (!out->measure)
            RenderLayer(out, doc, doc.descriptor->currentLayer);
        return;
    }
    // The tagged layer blocks are padded to 4 bytes, and the section length is built from that
    // padded size.
    const uint64_t padded = RoundUp(Measure(PsdWriteLayerInfo, doc), 4);
    switch (doc.bytesPerChannel) {
    case 2:
        // 28 is the bytes before the layer data: two zero lengths (8), the Mt16 tag and its length
        // (12), and the Lr16 tag (8).
        Put32(out, uint32_t(padded + 28));
        Put32(out, 0);
        Put32(out, 0);
        PutTag(out, "8BIM", "Mt16");
        Put32(out, 0);
        PsdWriteLr16Block(out, doc);
        break;
    case 4:
        // 68 is the same 28, plus the LMsk block (8 + 4 + 16) and the Pat3 tag with its length
        // (12).
        Put32(out, uint32_t(padded + 68));
        Put32(out, 0);
        Put32(out, 0);
        PutTag(out, "8BIM", "Mt32");
        Put32(out, 0);
        PsdWriteLr32Block(out, doc);
        PsdWriteLMskBlock(out, doc);
        PutTag(out, "8BIM", "Pat3");
        Put32(out, 0);
        break;
    default:
        // An 8-bit document carries its layer information directly: its measured length, which
        // includes its own length field, plus the trailing 4-byte zero.
        Put32(out, uint32_t(Measure(PsdWriteLayerInfo, doc) + 4));
        PsdWriteLayerInfo(out, doc);
        Put32(out, 0);
        break;
    }
}

void PsdWriteFloatChannelData(PsdOut* out, const PsdDocument& doc, int32_t selector)
{
    PutChannel(out, doc, selector, true);
}

void PsdWriteMergedImage(PsdOut* out, const PsdDocument& doc)
{
    // One compression word serves the whole merged image, and the planes follow in red, green,
    // blue order.
    Put16(out, 0);  // raw data
    static constexpr int32_t kColours[3] = {kChannelRed, kChannelGreen, kChannelBlue};
    for (int32_t selector : kColours)
        if (doc.bytesPerChannel == 4)
            PsdWriteFloatChannelData(out, doc, selector);
        else
            PutChannel(out, doc, selector, true);
    // Layered documents and 16-bit ones carry alpha too (a 16-bit layered one twice).
    if (doc.layered || doc.bytesPerChannel == 2)
        PutChannel(out, doc, kChannelAlpha, true);
    if (doc.layered && doc.bytesPerChannel == 2)
        PutChannel(out, doc, kChannelAlphaAgain, true);
}

// Whether the document fits a version-1 file: its sides, and every length field.
bool PsdFits(const PsdDocument& doc)
{
    if (doc.width < 1 || doc.height < 1 || doc.width > kExportMaxSide || doc.height > kExportMaxSide)
        return false;
    // The layer count goes into a 16-bit field written as a signed count, so it may be 1 to
    // 0x7FFF.
    if (doc.descriptor->layerCount < 1 || doc.descriptor->layerCount > 0x7FFF)
        return false;
    // The whole layer section is measured without rendering. Its length must fit in 32 bits, as
    // must each channel's data length.
    return ChannelBytes(doc) + 2 <= kMaxLength && Measure(PsdWriteLayerMaskSection, doc) <= kMaxLength;
}

}  // namespace

int32_t ExportPixelFormat(int32_t bytesPerChannel)
{
    // 2 and 4 bytes per channel pick the 16-bit and float formats; anything else is 8-bit.
    switch (bytesPerChannel) {
    case 2:
        return kPixelRgba16;
    case 4:
        return kPixelRgbaFloat;
    default:
        return kPixelRgba8;
    }
}

int16_t WritePsdFile(WorkState* workState, const PathRecord* path, uint8_t* cancel, ExportDescriptor* descriptor,
                     ExportLayerRenderer renderLayer)
{
    WorkBuffer* buffer = workState ? workState->workBuffer : nullptr;
    if (!buffer || !descriptor)
        return kPsdNoImage;
    if (!path)
        return kFileOpenErr;
    TiledImage* image = &buffer->exportImage;
    TiledImageBind(image, &buffer->kernelTable);

    // Both metadata blocks are built before the size check and freed at the end on every path.
    MetadataBlock iptc;
    MetadataBlock exif;
    MetadataBlockInitKeywords(&iptc);
    AddExportKeywords(&iptc, descriptor, descriptor->kind);
    AddSettingsKeywords(&iptc, workState);
    MetadataBlockInit(&exif);
    BuildIptcResource(&iptc, kMetadataResource, false);
    BuildExifBlock(&exif, kMetadataResource, false);

    PsdDocument doc{};
    doc.workState = workState;
    doc.descriptor = descriptor;
    doc.image = image;
    doc.iptc = &iptc;
    doc.exif = &exif;
    doc.cancel = cancel;
    doc.renderLayer = renderLayer;
    doc.width = descriptor->width;
    doc.height = descriptor->height;
    // Any depth other than 2 or 4 is written as 8-bit.
    doc.bytesPerChannel = descriptor->bytesPerChannel == 2 || descriptor->bytesPerChannel == 4
                              ? descriptor->bytesPerChannel
                              : 1;
    doc.layered = descriptor->flat == 0;

    int16_t result = kPsdWritten;
    Handle profile = HostGetICCprofileData();
    if (!PsdFits(doc)) {
        result = kPsdTooLarge;
        ExportReportFailed(path->path, result, 0);
    } else if (!TiledImageCreateNoBorder(image, doc.width, doc.height, ExportPixelFormat(doc.bytesPerChannel),
                                         kAddressClamp)) {
        result = kPsdNoImage;
        ExportReportFailed(path->path, result, 0);
    } else {
        gSettings->runMode = 2;
        buffer->outputImage = image;
        FileHandle file;
        if (ExportFileOpen(path->path, &file) != kNoErr) {
            result = kFileOpenErr;
        } else {
            // The profile is locked only while the file is written, and unlocked after the flush.
            if (profile) {
                doc.icc = reinterpret_cast<const uint8_t*>(HostLockHandle(profile, false));
                doc.iccSize = doc.icc ? HostGetICCprofileSize() : 0;
            }
            PsdOut out{};
            ByteSinkInit(&out.sink, &file);
            // The sections go out in file order. Each one writes its lengths before its data, so
            // the sink only ever appends.
            PsdWriteHeader(&out, doc);
            PsdWriteColorModeData(&out, doc);
            PsdWriteImageResources(&out, doc);
            PsdWriteLayerMaskSection(&out, doc);
            PsdWriteMergedImage(&out, doc);
            // Flushing before the checks lets a last failed write show up in ExportFileFinish.
            ByteSinkFlush(&out.sink);
            if (doc.icc)
                HostUnlockHandle(profile);
            // A render failure, a cancel or a refused row write throws the file away with that
            // error. Only a clean write is finished, and a failed finish reports kWriteErr.
            if (out.renderError != kNoErr) {
                ExportFileAbandon(&file, path->path, out.renderError);
                result = out.renderError;
            } else if (ExportFileFinish(&file, path->path) != kNoErr) {
                result = kWriteErr;
            }
        }
        // The image is released on every path after it was created, whether or not the file
        // opened.
        TiledImageRelease(image);
    }
    MetadataBlockFree(&iptc, 0);
    MetadataBlockFree(&exif, 0);
    return result;
}
