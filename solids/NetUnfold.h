// The unfolding walk: lays the faces of a generated solid into a net, island by island and
// generation by generation, each face hinged to a laid face across an uncut edge where it
// overlaps nothing of its island.
#pragma once

#include <cstdint>

#include "solids/NetTable.h"
#include "solids/SolidRecord.h"

// Lays out the whole net, then arranges its islands and links the fourth points of its cells.
void UnfoldSolidToNet(SolidRecord* record);
// Starts and grows one island; false when no island could be started.
bool UnfoldIsland(SolidRecord* record, int32_t island);
// Offers the edges of one laid net face; returns how many faces it laid directly.
int32_t UnfoldAround(SolidRecord* record, int32_t netFace, int32_t generation, int32_t island);
// Merges the corners of a flattened face into the net table and adds it as a net face.
int32_t PlaceNetFace(SolidRecord* record, FlatFace* flat, bool atSlot, int32_t slot,
                     int32_t flag);
