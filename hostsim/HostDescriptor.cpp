// The stand-in host's descriptor store and its byte form.
#include "hostsim/HostDescriptor.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr FourCC kDescriptorMagic = MakeFourCC('T', 'v', 'D', 's');
// Longest text an item may carry (1 MiB); DescriptorDecode refuses a longer length before it
// copies any of it.
constexpr uint32_t kMaxTextBytes = 1u << 20;

// Appends v as four bytes, most significant first: 0x01020304 becomes 01 02 03 04, the order
// ByteReader::U32 reads back.
void PutU32(std::vector<uint8_t>* out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out->push_back(uint8_t(v >> shift));
}

// Reads big-endian words from bytes[0, size); pos only moves forward and never passes size, so
// size - pos cannot wrap.
struct ByteReader {
    const uint8_t* bytes;
    size_t size;
    size_t pos = 0;

    bool U32(uint32_t* v)
    {
        // A short read leaves pos where it was, so the caller sees false with nothing consumed.
        if (size - pos < 4)
            return false;
        *v = uint32_t(bytes[pos]) << 24 | uint32_t(bytes[pos + 1]) << 16 | uint32_t(bytes[pos + 2]) << 8 |
             bytes[pos + 3];
        pos += 4;
        return true;
    }
};

}  // namespace

// Each builder sets the key, the type and only the fields that type uses; the others keep their
// zero defaults.
DescriptorItem DescriptorItemInteger(FourCC key, int32_t value)
{
    DescriptorItem item;
    item.key = key;
    item.type = kTypeInteger;
    item.integer = value;
    return item;
}

DescriptorItem DescriptorItemFloat(FourCC key, double value)
{
    DescriptorItem item;
    item.key = key;
    item.type = kTypeFloat;
    item.number = value;
    return item;
}

DescriptorItem DescriptorItemBoolean(FourCC key, bool value)
{
    DescriptorItem item;
    item.key = key;
    item.type = kTypeBoolean;
    item.integer = value ? 1 : 0;
    return item;
}

DescriptorItem DescriptorItemEnumerated(FourCC key, FourCC enumType, FourCC value)
{
    DescriptorItem item;
    item.key = key;
    item.type = kTypeEnumerated;
    item.enumType = enumType;
    item.enumValue = value;
    return item;
}

DescriptorItem DescriptorItemText(FourCC key, const std::string& value)
{
    DescriptorItem item;
    item.key = key;
    item.type = kTypeText;
    item.text = value;
    return item;
}

// Layout: magic, count, then per item key, type and the value: integer and boolean one word,
// float two words (IEEE bits, high word first), enumeration type and value, text length and bytes.
std::vector<uint8_t> DescriptorEncode(const std::vector<DescriptorItem>& items)
{
    std::vector<uint8_t> out;
    PutU32(&out, kDescriptorMagic);
    PutU32(&out, uint32_t(items.size()));
    for (const DescriptorItem& item : items) {
        PutU32(&out, item.key);
        PutU32(&out, item.type);
        switch (item.type) {
        // The double's bits are copied out whole: 1.0 is 0x3FF0000000000000, written as the words
        // 3FF00000 then 00000000.
        case kTypeFloat: {
            uint64_t bits;
            std::memcpy(&bits, &item.number, 8);
            PutU32(&out, uint32_t(bits >> 32));
            PutU32(&out, uint32_t(bits));
            break;
        }
        case kTypeEnumerated:
            PutU32(&out, item.enumType);
            PutU32(&out, item.enumValue);
            break;
        case kTypeText:
            // The length counts the string's bytes, not its characters; DescriptorDecode takes
            // back at most kMaxTextBytes.
            PutU32(&out, uint32_t(item.text.size()));
            out.insert(out.end(), item.text.begin(), item.text.end());
            break;
        // Integer, boolean and any type not listed write the integer field as one word;
        // DescriptorDecode accepts only integer and boolean among these.
        default:
            PutU32(&out, uint32_t(item.integer));
            break;
        }
    }
    return out;
}

bool DescriptorDecode(const uint8_t* bytes, size_t size, std::vector<DescriptorItem>* items)
{
    // Cleared first; on false, *items keeps the items decoded before the failure.
    items->clear();
    ByteReader in{bytes, size};
    uint32_t magic, count;
    if (!in.U32(&magic) || magic != kDescriptorMagic || !in.U32(&count))
        return false;
    // Nothing is reserved from count, so a count larger than the bytes can hold fails when the
    // words run out, not when space is claimed.
    for (uint32_t i = 0; i < count; ++i) {
        DescriptorItem item;
        if (!in.U32(&item.key) || !in.U32(&item.type))
            return false;
        switch (item.type) {
        case kTypeFloat: {
            uint32_t high, low;
            if (!in.U32(&high) || !in.U32(&low))
                return false;
            const uint64_t bits = uint64_t(high) << 32 | low;
            std::memcpy(&item.number, &bits, 8);
            break;
        }
        case kTypeEnumerated:
            if (!in.U32(&item.enumType) || !in.U32(&item.enumValue))
                return false;
            break;
        case kTypeText: {
            uint32_t length;
            // The last test bounds the copy below: length never exceeds the bytes left after the
            // length word.
            if (!in.U32(&length) || length > kMaxTextBytes || in.size - in.pos < length)
                return false;
            item.text.assign(reinterpret_cast<const char*>(bytes + in.pos), length);
            in.pos += length;
            break;
        }
        case kTypeInteger:
        case kTypeBoolean: {
            uint32_t v;
            if (!in.U32(&v))
                return false;
            // The word turns back into the signed value written: 0xFFFFFFFF reads as -1.
            item.integer = int32_t(v);
            break;
        }
        // An unknown type has no known value size, so decoding cannot go on past it.
        default:
            return false;
        }
        items->push_back(item);
    }
    // Bytes left over after the last item make the whole input no descriptor.
    return in.pos == size;
}

// Null before the first DescriptorTokenNextKey, so every getter gives kFilterBadParameters until a
// key has been handed out.
static const DescriptorItem* CurrentItem(const DescriptorReadToken& token)
{
    return token.haveCurrent && token.current < token.items.size() ? &token.items[token.current] : nullptr;
}

OSErr DescriptorTokenGetInteger(const DescriptorReadToken& token, int32_t* value)
{
    const DescriptorItem* item = CurrentItem(token);
    if (!item || (item->type != kTypeInteger && item->type != kTypeBoolean))
        return kFilterBadParameters;
    *value = item->integer;
    return kNoErr;
}

OSErr DescriptorTokenGetFloat(const DescriptorReadToken& token, double* value)
{
    const DescriptorItem* item = CurrentItem(token);
    if (!item || (item->type != kTypeFloat && item->type != kTypeInteger))
        return kFilterBadParameters;
    *value = item->type == kTypeFloat ? item->number : double(item->integer);
    return kNoErr;
}

OSErr DescriptorTokenGetBoolean(const DescriptorReadToken& token, Boolean* value)
{
    const DescriptorItem* item = CurrentItem(token);
    if (!item || (item->type != kTypeBoolean && item->type != kTypeInteger))
        return kFilterBadParameters;
    *value = item->integer != 0 ? 1 : 0;
    return kNoErr;
}

OSErr DescriptorTokenGetEnumerated(const DescriptorReadToken& token, FourCC* value)
{
    const DescriptorItem* item = CurrentItem(token);
    if (!item || item->type != kTypeEnumerated)
        return kFilterBadParameters;
    *value = item->enumValue;
    return kNoErr;
}

bool DescriptorTokenNextKey(DescriptorReadToken* token, FourCC* key, FourCC* type)
{
    if (token->next >= token->items.size())
        return false;
    // Every item is handed out in stored order, wanted or not, and current follows it for the
    // getters.
    token->current = token->next++;
    token->haveCurrent = true;
    const DescriptorItem& item = token->items[token->current];
    *key = item.key;
    *type = item.type;
    // Only the first matching entry is crossed off: a key listed twice needs two items of that
    // key, else DescriptorTokenCloseResult reports it missing.
    const auto found = std::find(token->wanted.begin(), token->wanted.end(), item.key);
    if (found != token->wanted.end())
        token->wanted.erase(found);
    return true;
}

OSErr DescriptorTokenCloseResult(const DescriptorReadToken& token)
{
    return token.wanted.empty() ? kNoErr : kMissingParameterErr;
}
