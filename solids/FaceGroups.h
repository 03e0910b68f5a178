// The group queries of the faces: the value a face's group has, the group index that a net
// face reports, and how many groups a solid has.
#pragma once

#include <cstdint>

#include "solids/SolidRecord.h"

// groupValues of the face's group; a group above 199 reads row 199, a negative one row 0.
int32_t GetFaceGroupColour(int32_t face, const SolidRecord* record);
// The group index of net face f; -1 for f < 0 or a record without net faces.
int32_t GetFaceGroupIndex(int32_t face, const SolidRecord* record);
int32_t CountFaceGroups(const SolidRecord* record);
// Pairs the markers whose groups share a group value: valueMarkers of each value get the first
// two such markers.
void SolidPairItemsByGroup(SolidRecord* record);
