// The solid kinds: which solid, net layout and net turn an output code draws through, and the
// predicates over output codes and kinds that the builders, mappers and exporters ask.
#pragma once

#include <cstdint>

// How the cached net build combines the table's values with the caller's.
enum SolidKindMode : int32_t {
    kKindModeCallers = 0,
    kKindModeTables = 1,
    kKindModeCallersButAngle = 2,
};

// Net layouts: which steps of the net build a net goes through.
enum NetLayout : int32_t {
    kLayoutTable = 0,
    kLayoutTabbed = 1,
    kLayoutUnfolded = 2,
    kLayoutSingleFace = 3,
    kLayoutRaw = 4,
    kLayoutTiling = 5,
    kLayoutComplete = 6,
};

struct SolidKindInfo {
    int32_t kind;  // -1: the code draws through no solid
    int32_t layout;
    int32_t param;
    float angle;  // radians
    int32_t mode;
};
static_assert(sizeof(SolidKindInfo) == 20);

// Always writes kind; the other fields only for codes that have a solid.
void GetSolidKindInfo(int32_t code, SolidKindInfo* info);
bool OutputUsesSolid(int32_t code);
// Drawn through a net: a solid kind, but not one of the flat outputs that are drawn whole.
bool OutputUsesNet(int32_t code);
bool IsSphericonOutput(int32_t code);
bool IsTracedVariantOutput(int32_t code);
bool IsTracedOutput(int32_t code);
bool IsSphericonKind(int32_t kind);
bool IsTracedBaseKind(int32_t kind);
bool IsTracedVariantKind(int32_t kind);
bool IsTracedKind(int32_t kind);
int32_t TracedVariantToBaseKind(int32_t kind);
bool IsConformalFrontKind(int32_t kind);
bool IsConformalTwinKind(int32_t kind);
bool IsProceduralKind(int32_t kind);
int32_t GetTracedKindFlags(int32_t kind);
int32_t GetTwinOutputCode(int32_t code);
