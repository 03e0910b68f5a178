// The traced variants: the duals of the cube-arc cell solids, whose vertices are the seeds and
// whose faces surround the cell solid's vertices, with the arcs the seeds were laid along
// marked as cuts so that the net opens along those curves.
#pragma once

#include <cstdint>

#include "projection/RingList.h"
#include "solids/SolidRecord.h"
#include "solids/TracedOutlines.h"

struct BufferProcs;

// The dual of a variant kind's cell solid with its seams, and the variant's unfolding options.
void BuildTracedVariantSolid(SolidRecord* record, BufferProcs* hostProcs, int32_t kind);
// The same from the base kind's cells that BuildTracedCells made, which stay as they are for
// another use: the cell build is the dearest step.
void BuildTracedVariantFromCells(SolidRecord* record, BufferProcs* hostProcs, int32_t kind,
                                 SolidRecord* cells);
// The base kind's cell solid, as the variants take it: built and unfolded.
void BuildTracedCells(SolidRecord* cells, int32_t baseKind, BufferProcs* hostProcs);
// The dual of the base kind's cell solid, built into the record.
void BuildEdgeTracedSolid(SolidRecord* record, BufferProcs* hostProcs, int32_t baseKind,
                          const OutlineParams& params);
// The dual of cells made by BuildTracedCells, built into the record.
void BuildDualOfCells(SolidRecord* cells, SolidRecord* record, BufferProcs* hostProcs,
                      const OutlineParams& params);
// The dual face round the vertex at the end of edge k of face f of the cell solid.
void BuildDualFace(SolidRecord* cells, int32_t f, int32_t k, SolidRecord* record,
                   const OutlineParams& params, int32_t number);
// Cuts the edge between the vertices of each segment's two seeds, with the marks of an arc's
// first and last segment.
void MarkSeams(RingNode* seeds, RingNode* segments, SolidRecord* record);
void MarkSeamSegment(RingNode* seeds, const RingNode* segment, SolidRecord* record);
