// Scripting descriptors of the stand-in host: a typed key store, its byte form inside a host
// handle, and the read and write tokens the descriptor procedures hand to a module.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "protocol/FilterProtocol.h"

// One keyed value. Booleans and integers use `integer`; enumerations `enumType` and `enumValue`.
struct DescriptorItem {
    FourCC key = 0;
    FourCC type = 0;
    int32_t integer = 0;
    double number = 0.0;
    FourCC enumType = 0;
    FourCC enumValue = 0;
    std::string text;
};

DescriptorItem DescriptorItemInteger(FourCC key, int32_t value);
DescriptorItem DescriptorItemFloat(FourCC key, double value);
DescriptorItem DescriptorItemBoolean(FourCC key, bool value);
DescriptorItem DescriptorItemEnumerated(FourCC key, FourCC enumType, FourCC value);
DescriptorItem DescriptorItemText(FourCC key, const std::string& value);

// The bytes a descriptor handle holds, and back; false for bytes that are not a descriptor.
std::vector<uint8_t> DescriptorEncode(const std::vector<DescriptorItem>& items);
bool DescriptorDecode(const uint8_t* bytes, size_t size, std::vector<DescriptorItem>* items);

// What a module holds between opening and closing a read descriptor.
struct DescriptorReadToken {
    std::vector<DescriptorItem> items;
    size_t next = 0;       // the item getKey hands out next
    size_t current = 0;    // the item the getters read (valid once getKey has handed one out)
    bool haveCurrent = false;
    std::vector<FourCC> wanted;  // the module's key list; delivered keys are crossed off
};

struct DescriptorWriteToken {
    std::vector<DescriptorItem> items;
};

// Getters on the token's current item, with the conversions a host allows (an integer read as a
// float or a boolean, a boolean read as an integer). Other type mismatches give -30100.
OSErr DescriptorTokenGetInteger(const DescriptorReadToken& token, int32_t* value);
OSErr DescriptorTokenGetFloat(const DescriptorReadToken& token, double* value);
OSErr DescriptorTokenGetBoolean(const DescriptorReadToken& token, Boolean* value);
OSErr DescriptorTokenGetEnumerated(const DescriptorReadToken& token, FourCC* value);
// Crosses the key off the token's wanted list; true when a key remained to be handed out.
bool DescriptorTokenNextKey(DescriptorReadToken* token, FourCC* key, FourCC* type);
// -1715 when a key of the module's list was not in the descriptor, else 0.
OSErr DescriptorTokenCloseResult(const DescriptorReadToken& token);
