// Fills a solid record with the solid of one solid kind: the static kinds point the record at
// their constant tables and copy the corner loops into the face records; the generated kinds
// run their generator and unfold the solid into a net, joining small islands where asked.
#pragma once

#include <cstdint>

#include "solids/SolidRecord.h"

struct BufferProcs;

// fineDetail makes the generators take finer steps. Failures stay in errorCode.
void BuildSolid(SolidRecord* record, int32_t kind, int32_t reserved, BufferProcs* hostProcs,
                uint8_t fineDetail);
// Loop f of the net loops, 0-based, into ids (ten entries, preset -1); raises maxCount to the
// largest index + 1 and returns the corner count (0 for a face past the last).
int32_t ReadFaceCornerList(int32_t f, const SolidRecord* record, int32_t* ids, int32_t* maxCount);
int32_t ReadCornerList(int32_t f, const int16_t* loops, int32_t* ids);
// True for the kinds whose solid comes from constant tables.
bool IsStaticSolidKind(int32_t kind);
