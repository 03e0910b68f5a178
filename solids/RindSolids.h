// Solids whose faces follow curves drawn on the sphere, so that their nets come out as long
// strips: the rinds (a spiral peel), the strip-and-cap solids (a zigzag between the poles),
// the thirtysphere (a sphere cut by meridians and parallels) and a cap cut along one turn of a
// spiral.
#pragma once

#include <cstdint>

#include "solids/SolidRecord.h"

struct BufferProcs;

// A spiral peel of n strands; fine takes the finer peel of final renders.
void BuildRindSolid(SolidRecord* record, BufferProcs* hostProcs, int32_t strands, uint8_t fine);
// A start cap, n - 1 strips and an end cap; records the meridian edges the strips meet along.
void BuildStripCapSolid(SolidRecord* record, BufferProcs* hostProcs, int32_t strands);
void BuildThirtysphereSolid(SolidRecord* record, BufferProcs* hostProcs);
void BuildKind77Solid(SolidRecord* record, BufferProcs* hostProcs);
