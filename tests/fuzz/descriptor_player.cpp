// The settings read from a scripting descriptor that a host plays back: any keys, of any type,
// with any values (NaN, infinities, unknown enumerators, keys twice or missing). Nothing may
// crash, and what is read must come out within the settings' valid ranges: clamping it once more
// changes nothing. The host side is the stand-in host's descriptor store.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "host/HostAccess.h"
#include "host/SettingsDescriptor.h"
#include "host/SettingsRecord.h"
#include "host/SettingsStream.h"
#include "host/WorkState.h"
#include "hostsim/HostDescriptor.h"

namespace {

DescriptorReadToken gToken;
std::vector<DescriptorItem> gItems;

DescriptorReadToken* TokenOf(PIReadDescriptor token) { return reinterpret_cast<DescriptorReadToken*>(token); }

PIReadDescriptor OpenRead(Handle, FourCC* keyList)
{
    gToken = DescriptorReadToken{};
    gToken.items = gItems;
    for (; keyList && *keyList != 0; ++keyList)
        gToken.wanted.push_back(*keyList);
    return reinterpret_cast<PIReadDescriptor>(&gToken);
}
OSErr CloseRead(PIReadDescriptor token) { return DescriptorTokenCloseResult(*TokenOf(token)); }
Boolean GetKey(PIReadDescriptor token, FourCC* key, FourCC* type, int32_t* flags)
{
    *flags = 0;
    return DescriptorTokenNextKey(TokenOf(token), key, type) ? 1 : 0;
}
OSErr GetInteger(PIReadDescriptor token, int32_t* value) { return DescriptorTokenGetInteger(*TokenOf(token), value); }
OSErr GetFloat(PIReadDescriptor token, double* value) { return DescriptorTokenGetFloat(*TokenOf(token), value); }
OSErr GetBoolean(PIReadDescriptor token, Boolean* value) { return DescriptorTokenGetBoolean(*TokenOf(token), value); }
OSErr GetEnumerated(PIReadDescriptor token, FourCC* value)
{
    return DescriptorTokenGetEnumerated(*TokenOf(token), value);
}

struct Session {
    SettingsRecord settings;
    WorkState workState;
    FilterRecord record;
    PIDescriptorParameters parameters;
    ReadDescriptorProcs procs;
    int16_t result;
};

Session* Open()
{
    Session* session = static_cast<Session*>(std::calloc(1, sizeof(Session)));
    gSettings = &session->settings;
    gWorkState = &session->workState;
    gFilterRecord = &session->record;
    gResult = &session->result;
    session->record.descriptorParameters = &session->parameters;
    session->parameters.descriptorParametersVersion = kDescriptorParametersVersion;
    session->parameters.readDescriptorProcs = &session->procs;
    ReadDescriptorProcs& procs = session->procs;
    procs.readDescriptorProcsVersion = kReadDescriptorProcsVersion;
    procs.numReadDescriptorProcs = kReadDescriptorProcsCount;
    procs.openReadDescriptorProc = OpenRead;
    procs.closeReadDescriptorProc = CloseRead;
    procs.getKeyProc = GetKey;
    procs.getIntegerProc = GetInteger;
    procs.getFloatProc = GetFloat;
    procs.getBooleanProc = GetBoolean;
    procs.getEnumeratedProc = GetEnumerated;
    return session;
}

// Reads little-endian bytes, zero past the end.
uint64_t Take(const uint8_t* data, size_t size, size_t* at, size_t n)
{
    uint64_t value = 0;
    for (size_t i = 0; i < n; ++i, ++*at)
        value |= uint64_t(*at < size ? data[*at] : 0) << (8 * i);
    return value;
}

// The input as descriptor items, 14 bytes each: a key (one of the settings' keys, or any four
// bytes when the selector's top bit is set), a type, the enumeration type, and the value.
std::vector<DescriptorItem> ItemsFrom(const uint8_t* data, size_t size)
{
    constexpr size_t kKeyCount = sizeof gSettingsKeyList / sizeof gSettingsKeyList[0] - 1;  // without the 0 ending it
    std::vector<DescriptorItem> items;
    size_t at = 0;
    while (at < size) {
        DescriptorItem item;
        const uint8_t selector = uint8_t(Take(data, size, &at, 1));
        item.key = (selector & 0x80) != 0 ? FourCC(Take(data, size, &at, 4)) : gSettingsKeyList[selector % kKeyCount];
        const uint8_t type = uint8_t(Take(data, size, &at, 1));
        const uint64_t bits = Take(data, size, &at, 8);
        switch (type % 4) {
        case 0:
            item.type = kTypeInteger;
            item.integer = int32_t(uint32_t(bits));
            break;
        case 1:
            item.type = kTypeFloat;
            std::memcpy(&item.number, &bits, sizeof item.number);
            break;
        case 2:
            item.type = kTypeBoolean;
            item.integer = int32_t(bits & 1);
            break;
        default:
            item.type = kTypeEnumerated;
            item.enumType = FourCC(bits >> 32);
            item.enumValue = FourCC(uint32_t(bits));
            break;
        }
        items.push_back(item);
    }
    return items;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Session* session = Open();
    gItems = ItemsFrom(data, size);
    session->parameters.playInfo = 0;
    ReadSettingsDescriptor(&session->workState);
    const SettingsRecord read = session->settings;
    SettingsClampToValidRanges(&session->settings, &read);
    if (std::memcmp(&read, &session->settings, sizeof read) != 0)
        std::abort();  // the descriptor left a setting outside its range
    return 0;
}
