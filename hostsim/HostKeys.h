// The module's scripting keys as the stand-in host knows them: each key's value type, the
// parsing of KEY=VALUE texts into descriptor items and their formatting back.
#pragma once

#include <string>
#include <string_view>

#include "hostsim/HostDescriptor.h"

struct HostKeyInfo {
    FourCC key;
    FourCC type;      // kTypeInteger, kTypeFloat, kTypeBoolean or kTypeEnumerated
    FourCC enumType;  // for enumerated keys
};

// The key's entry, or null for a key the module does not play back.
const HostKeyInfo* HostKeyFind(FourCC key);

// A four-character code from its four characters or from 0x and eight hex digits.
bool HostFourCCParse(std::string_view text, FourCC* code);
// The code's four characters, or 0x and eight hex digits when one is not printable.
std::string HostFourCCText(FourCC code);

// An enumerator of the given enumeration from its text: a four-character code.
bool HostKeyParseEnumerator(FourCC enumType, std::string_view text, FourCC* value);

// Parses "KEY=VALUE" into an item typed by the key table; on failure a short reason.
bool HostKeyParseSetting(std::string_view setting, DescriptorItem* item, std::string* error);
// "KEY=VALUE" of an item; booleans as true/false, enumerations as their code.
std::string HostKeyFormatItem(const DescriptorItem& item);
