// The four enumerations of the scripting terminology (input and output projections, blend
// modes, grid spacing): the enumerator codes of the settings' indexes and back, and the
// enumerators' names. Depends on nothing else of the module, so the stand-in host can use it.
#pragma once

#include <cstdint>

#include "protocol/FilterProtocol.h"

constexpr FourCC kEnumInputType = MakeFourCC('T', 'i', 't', 'y');
constexpr FourCC kEnumOutputType = MakeFourCC('T', 'o', 't', 'y');
constexpr FourCC kEnumGlueType = MakeFourCC('G', 'L', 't', 'y');
constexpr FourCC kEnumGridType = MakeFourCC('T', 'g', 't', 'y');
// Stored for an index that has no code.
constexpr FourCC kEnumNoCode = MakeFourCC('<', 'N', 'O', '>');

void EnumIndexToCode(int32_t index, FourCC type, FourCC* code);
bool EnumCodeToIndex(FourCC type, FourCC code, int32_t* index);

// One enumerator of the terminology, in resource order; a null description equals the name.
struct EnumItem {
    FourCC code;
    const char* name;
    const char* description;
};

// The terminology's enumerators of a type; null and a count of 0 for another type.
const EnumItem* EnumTerminologyItems(FourCC type, int32_t* count);

// The code of an enumerator's name: an exact match first, else one that ignores letter case,
// trailing blanks and the marks after a name's plain characters. False when no name matches.
bool EnumNameToCode(FourCC type, const char* name, FourCC* code);
// The name of the first enumerator with the code, in resource order; null when none has it.
const char* EnumCodeToName(FourCC type, FourCC code);
