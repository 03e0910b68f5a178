// The property list and the terminology. Integers go least significant byte first, codes as
// their four characters in reverse order, strings with a length byte and no terminator.
#include "host/Terminology.h"

#include <cstring>

#include "host/EnumCodes.h"

namespace {

// Packs the four characters before the terminator with MakeFourCC; being constexpr, it also builds
// the constant codes in the tables below.
constexpr FourCC Code(const char (&text)[5])
{
    return MakeFourCC(text[0], text[1], text[2], text[3]);
}

// The product's scripting class and event.
constexpr FourCC kEventCode = Code("BHt2");
constexpr const char* kEnableExpression =
    "( in (PSHOP_ImageMode, RGBMode, GrayScaleMode, RGB48Mode, Gray16Mode, Gray32Mode, RGB96Mode) ) && "
    "(PSHOP_ImageMode !=  MultichannelMode) ";

// Writes into data while bytes fit; size keeps counting past capacity so that Finish can see the
// overflow.
struct ResourceWriter {
    uint8_t* data;
    int32_t capacity;
    int32_t size;
};

// A piece is copied only if all of it fits; once one is dropped, size exceeds capacity, so every
// later piece is dropped too and Finish returns 0.
void PutBytes(ResourceWriter* w, const void* bytes, int32_t n)
{
    if (w->size + n <= w->capacity)
        std::memcpy(w->data + w->size, bytes, size_t(n));
    w->size += n;  // counted on, so that a short buffer is noticed at the end
}

void PutByte(ResourceWriter* w, uint8_t value) { PutBytes(w, &value, 1); }

// Least significant byte first: kResourceIdentifier, 16000 or 0x3E80, goes out as 0x80 then 0x3E.
void PutInt16(ResourceWriter* w, int32_t value)
{
    const uint8_t bytes[2] = {uint8_t(value), uint8_t(uint32_t(value) >> 8)};
    PutBytes(w, bytes, 2);
}

// Least significant byte first: 10 goes out as 0x0A, 0, 0, 0; PutCode writes a FourCC the same
// way.
void PutInt32(ResourceWriter* w, uint32_t value)
{
    const uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    PutBytes(w, bytes, 4);
}

void PutCode(ResourceWriter* w, FourCC code) { PutInt32(w, code); }

// A length byte, then the characters with no terminator; an empty string is a single zero byte.
void PutPString(ResourceWriter* w, const char* s)
{
    const size_t n = std::strlen(s);
    PutByte(w, uint8_t(n));
    PutBytes(w, s, int32_t(n));
}

void PutZeros(ResourceWriter* w, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        PutByte(w, 0);
}

// Rounds up to a multiple of 4: 13 gives 16, and 16 stays 16.
int32_t PaddedLength(int32_t n) { return (n + 3) & ~3; }

// ---- The property list ----------------------------------------------------------------------

void PutPropertyHead(ResourceWriter* w, FourCC key, int32_t length)
{
    // Each property begins with this signature code, its key, a zero word and the padded length of
    // its data, which the callers then follow with exactly that many bytes.
    PutCode(w, Code("8BIM"));
    PutCode(w, key);
    PutInt32(w, 0);
    PutInt32(w, uint32_t(length));
}

void PutPropertyBytes(ResourceWriter* w, FourCC key, const uint8_t* bytes, int32_t n)
{
    // The length field counts the zero padding; 4 bytes of data take none.
    PutPropertyHead(w, key, PaddedLength(n));
    PutBytes(w, bytes, n);
    PutZeros(w, PaddedLength(n) - n);
}

void PutPropertyPString(ResourceWriter* w, FourCC key, const char* s)
{
    // The length byte plus the characters: "Tarvola 2..." has 12, so n is 13, padded to 16 with 3
    // zeros.
    const int32_t n = int32_t(std::strlen(s)) + 1;
    PutPropertyHead(w, key, PaddedLength(n));
    PutPString(w, s);
    PutZeros(w, PaddedLength(n) - n);
}

void PutPropertyCString(ResourceWriter* w, FourCC key, const char* s)
{
    // The characters plus the terminator: "PluginMain" gives 11, padded to 12 with one zero.
    const int32_t n = int32_t(std::strlen(s)) + 1;
    PutPropertyHead(w, key, PaddedLength(n));
    PutBytes(w, s, n);
    PutZeros(w, PaddedLength(n) - n);
}

// ---- The terminology -------------------------------------------------------------------------

struct TerminologyParameter {
    // Key and type are five-character arrays so that Code can take them as four characters and a
    // terminator.
    char key[5];
    const char* name;
    char type[5];
    const char* description;
    uint16_t flags;
};

// Written in this order; BuildTerminologyResource takes the count from the array's size, so adding
// or removing a row changes the count with it.
const TerminologyParameter kParameters[] = {
    {"Vers", "version", "long", "version", 0x8000},
    {"0001", "tab red", "long", "tab red", 0x8000},
    {"0002", "tab green", "long", "tab green", 0x8000},
    {"0003", "tab blue", "long", "tab blue", 0x8000},
    {"0004", "backdrop red", "long", "backdrop red", 0x8000},
    {"0005", "backdrop green", "long", "backdrop green", 0x8000},
    {"0006", "backdrop blue", "long", "backdrop blue", 0x8000},
    {"Tiky", "input", "Tity", "input", 0xA000},
    {"0008", "latitude integer", "long", "latitude", 0x8000},
    {"0009", "spin integer", "long", "spin", 0x8000},
    {"Toky", "output", "Toty", "output", 0x8000},
    {"0011", "flip", "long", "flip", 0x8000},
    {"0012", "longitude integer", "long", "longitude", 0x8000},
    {"0013", "tabs integer", "long", "tabs", 0x8000},
    {"0014", "FOV integer", "long", "FOV", 0x8000},
    {"0015", "grid", "long", "grid", 0x8000},
    {"GLUE", "glue", "GLty", "glue", 0xA000},
    {"0017", "faces", "long", "faces", 0x8000},
    {"0018", "brick layers", "long", "brick layers", 0x8000},
    {"0019", "sphere plan", "long", "sphere plan", 0x8000},
    {"0020", "sphere stats", "long", "sphere stats", 0x8000},
    {"0021", "cube side", "long", "cube side", 0x8000},
    {"0022", "LDraw", "long", "LDraw", 0x8000},
    {"0023", "brick diffusion", "long", "brick diffusion", 0x8000},
    {"0024", "brick colorset", "long", "brick colorset", 0x8000},
    {"0025", "brick plates", "long", "brick plates", 0x8000},
    {"0026", "face size", "long", "face size", 0x8000},
    {"0027", "sharpening integer", "long", "sharpening", 0x8000},
    {"0028", "transparent gaps", "long", "transparent gaps", 0x8000},
    {"0029", "edges", "long", "edges", 0x8000},
    {"0030", "anamorphosis", "long", "anamorphosis", 0x8000},
    {"0031", "dehalo", "long", "dehalo", 0x8000},
    {"Tgky", "grid2", "Tgty", "grid2", 0xA000},
    {"0032", "preview quality", "long", "preview quality", 0x8000},
    {"0033", "indicatrix", "long", "indicatrix", 0x8000},
    {"0034", "latitude", "doub", "latitude", 0x8000},
    {"0035", "longitude", "doub", "longitude", 0x8000},
    {"0036", "spin", "doub", "spin", 0x8000},
    {"0037", "FOV", "doub", "FOV", 0x8000},
    {"0038", "tabs", "doub", "tabs", 0x8000},
    {"0039", "sharpen", "doub", "sharpen", 0x8000},
};

// The enumerations in the order the terminology lists them.
constexpr FourCC kEnumerationOrder[] = {kEnumGridType, kEnumInputType, kEnumOutputType, kEnumGlueType};

// Returns 0 rather than a partial size when any write overran the buffer, so callers must treat 0
// as failure.
int32_t Finish(const ResourceWriter& w) { return w.size <= w.capacity ? w.size : 0; }

// The enumerators of what the 32-bit module does not have: the input "flat map to sphere" and
// outputs 296 to 300.
constexpr FourCC kAbsentFrom32[] = {Code("Ti34"), Code("Tr98"), Code("Tr99"), Code("Ts00"), Code("Ts01"), Code("Ts02")};

// The 64-bit module lists every enumerator; the 32-bit one skips those in kAbsentFrom32.
bool ModuleHasEnumerator(FourCC code, int32_t module)
{
    if (module != kResourceModule32)
        return true;
    for (FourCC absent : kAbsentFrom32)
        if (code == absent)
            return false;
    return true;
}

// The 64-bit resource spells the degree sign with three bytes; the 32-bit one with the single
// byte of the Windows code page.
constexpr char kDegreeSign64[] = "\xE2\xAE\x9E";
constexpr char kDegreeSign32 = '\xB0';

// For the 32-bit module only, a text ending in kDegreeSign64 is copied into buffer with those
// three bytes replaced by the single byte; other text comes back unchanged. With n = 10, bytes 0
// to 6 are copied, the sign goes at 7 and the terminator at 8.
const char* ModuleEnumeratorText(const char* text, int32_t module, char (&buffer)[256])
{
    const size_t n = std::strlen(text);
    const size_t sign = sizeof kDegreeSign64 - 1;
    // Text of 256 bytes or more is returned as it is, so the copy never passes the end of buffer.
    if (module != kResourceModule32 || n < sign || n >= sizeof buffer ||
        std::strcmp(text + n - sign, kDegreeSign64) != 0)
        return text;
    std::memcpy(buffer, text, n - sign);
    buffer[n - sign] = kDegreeSign32;
    buffer[n - sign + 1] = 0;
    return buffer;
}

}  // namespace

int32_t BuildPiplResource(uint8_t* buffer, int32_t capacity, int32_t module)
{
    const bool module32 = module == kResourceModule32;
    ResourceWriter w{buffer, capacity, 0};
    PutInt16(&w, 1);
    PutInt32(&w, 0);
    // This property count must match the properties written below: 11 for the 32-bit module and 10
    // for the 64-bit one, repeated keys each counting.
    PutInt32(&w, module32 ? 11 : 10);

    const uint8_t filterKind[4] = {'M', 'F', 'B', '8'};  // the code 8BFM, reversed
    PutPropertyBytes(&w, Code("kind"), filterKind, 4);
    PutPropertyPString(&w, Code("name"), "Tarvola 2...");
    PutPropertyPString(&w, Code("catg"), "Bramble Hook");
    const uint8_t version[4] = {0, 0, 4, 0};
    PutPropertyBytes(&w, Code("vers"), version, 4);
    const uint8_t modes[4] = {0x50, 0, 0, 0};  // greyscale and RGB
    // The 32-bit module names its entry point and adds its mode and enable properties ahead of the
    // scripting property.
    if (module32) {
        PutPropertyCString(&w, Code("wx86"), "ENTRYPOINT");
        PutPropertyBytes(&w, Code("mode"), modes, 4);
        PutPropertyCString(&w, Code("enbl"), kEnableExpression);
    } else {
        PutPropertyCString(&w, Code("8664"), "PluginMain");
    }

    const char* scriptingName = "Bramble Hook Tarvola 2";
    // The 14 bytes are the zero word, the two event codes and the identifier; the name adds 22
    // characters and a terminator, so the length is 37, padded to 40 with 3 zeros.
    const int32_t scriptingLength = 14 + int32_t(std::strlen(scriptingName)) + 1;
    PutPropertyHead(&w, Code("hstm"), PaddedLength(scriptingLength));
    PutInt32(&w, 0);
    PutCode(&w, kEventCode);
    PutCode(&w, kEventCode);
    PutInt16(&w, kResourceIdentifier);
    PutBytes(&w, scriptingName, int32_t(std::strlen(scriptingName)) + 1);
    PutZeros(&w, PaddedLength(scriptingLength) - scriptingLength);

    PutPropertyBytes(&w, Code("mode"), modes, 4);
    PutPropertyCString(&w, Code("enbl"), kEnableExpression);
    if (!module32)
        PutPropertyCString(&w, Code("enbl"), kEnableExpression);

    // Seven filter cases, each: straight input, straight output, do not copy source to target.
    uint8_t filterCases[28];
    for (int32_t i = 0; i < 7; ++i) {
        filterCases[4 * i] = 1;
        filterCases[4 * i + 1] = 1;
        filterCases[4 * i + 2] = 1;
        filterCases[4 * i + 3] = 0;
    }
    // Seven four-byte cases make 28 bytes, already a multiple of 4, so no padding follows.
    PutPropertyBytes(&w, Code("fici"), filterCases, 28);
    return Finish(w);
}

int32_t BuildTerminologyResource(uint8_t* buffer, int32_t capacity, int32_t module)
{
    ResourceWriter w{buffer, capacity, 0};
    PutInt16(&w, 1);
    PutByte(&w, 1);  // version 1.0
    PutByte(&w, 0);
    PutInt16(&w, 0);  // language
    PutInt16(&w, 0);  // script
    // One suite, holding the single event whose parameters and enumerations follow.
    PutInt16(&w, 1);  // suites

    PutPString(&w, "Bramble Hook");
    PutPString(&w, "Tarvola 2");
    PutCode(&w, kEventCode);
    PutInt16(&w, 1);  // level
    PutInt16(&w, 1);  // version
    PutInt16(&w, 1);  // events

    PutPString(&w, "Tarvola 2");
    PutPString(&w, "Reprojects spherical panoramas");
    PutCode(&w, kEventCode);
    PutCode(&w, kEventCode);
    PutCode(&w, Code("null"));
    PutPString(&w, "");
    PutInt16(&w, 0);
    PutCode(&w, Code("#ImR"));
    PutPString(&w, "");
    PutInt16(&w, 0xB000);
    // The count goes before the parameters, each then written as name, key code, type code,
    // description and flags.
    const int32_t parameterCount = int32_t(sizeof kParameters / sizeof kParameters[0]);
    PutInt16(&w, parameterCount);
    for (const TerminologyParameter& parameter : kParameters) {
        PutPString(&w, parameter.name);
        PutCode(&w, Code(parameter.key));
        PutCode(&w, Code(parameter.type));
        PutPString(&w, parameter.description);
        PutInt16(&w, parameter.flags);
    }

    PutInt16(&w, 0);  // classes
    PutInt16(&w, 0);  // comparison operators
    PutInt16(&w, int32_t(sizeof kEnumerationOrder / sizeof kEnumerationOrder[0]));
    for (FourCC type : kEnumerationOrder) {
        // The count is written before the enumerators, so a first pass counts those the module has
        // and the second writes the same ones, keeping the two in step.
        int32_t count = 0;
        const EnumItem* items = EnumTerminologyItems(type, &count);
        int32_t listed = 0;
        for (int32_t i = 0; i < count; ++i)
            listed += ModuleHasEnumerator(items[i].code, module) ? 1 : 0;
        PutCode(&w, type);
        PutInt16(&w, listed);
        for (int32_t i = 0; i < count; ++i) {
            if (!ModuleHasEnumerator(items[i].code, module))
                continue;
            // Buffers for ModuleEnumeratorText, which may return them in place of the item's own
            // text.
            char name[256];
            char description[256];
            PutPString(&w, ModuleEnumeratorText(items[i].name, module, name));
            PutCode(&w, items[i].code);
            // An item without a description repeats its name.
            PutPString(&w, ModuleEnumeratorText(items[i].description ? items[i].description : items[i].name,
                                                module, description));
        }
    }
    // 0 when the buffer was too small, as in BuildPiplResource.
    return Finish(w);
}
