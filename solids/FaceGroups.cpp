// Face group queries.
#include "solids/FaceGroups.h"

#include "solids/SolidKinds.h"

namespace {

// Clamps a group into [0, kMaxGroups - 1], so -3 reads row 0.
int32_t GroupRow(int32_t group)
{
    return group < 0 ? 0 : (group > kMaxGroups - 1 ? kMaxGroups - 1 : group);
}

}  // namespace

int32_t GetFaceGroupColour(int32_t face, const SolidRecord* record)
{
    // A face outside [0, kMaxFaces) reads row 0.
    if (face < 0 || face >= kMaxFaces)
        return record->groupValues[0];
    return record->groupValues[GroupRow(record->faces[face].group)];
}

int32_t GetFaceGroupIndex(int32_t face, const SolidRecord* record)
{
    if (!record)
        return 0;
    // Without net faces there is no face to clamp to.
    if (face < 0 || record->netFaceCount < 1)
        return -1;
    // A face past the last net face reports the last net face.
    if (face > record->netFaceCount - 1)
        face = record->netFaceCount - 1;
    // Conformal kinds report the group value of the net face's source face. A source outside range
    // falls back to group 0.
    if (IsConformalFrontKind(record->kind) || IsConformalTwinKind(record->kind)) {
        const int32_t source = record->faces[face].sourceFace;
        const int32_t group = source >= 0 && source < kMaxFaces ? record->faces[source].group : 0;
        return record->groupValues[GroupRow(group)];
    }
    if (record->faceGroupTable)
        return record->faceGroupTable[face];
    return face;
}

// Loops over faceCount rather than netFaceCount, and faces past the net clamp to the last one. If
// every face reports -1, the result is 1.
int32_t CountFaceGroups(const SolidRecord* record)
{
    int32_t highest = 0;
    for (int32_t f = 0; f < record->faceCount; ++f) {
        const int32_t index = GetFaceGroupIndex(f, record);
        highest = index > highest ? index : highest;
    }
    return highest + 1;
}

void SolidPairItemsByGroup(SolidRecord* record)
{
    // Every pair is reset first, so values with no markers end as -1, -1.
    for (auto& pair : record->valueMarkers)
        pair[0] = pair[1] = -1;
    for (int32_t m = 0; m < kMaxGroups; ++m) {
        const int32_t marker = record->groupMarker[m];
        const int32_t value = record->groupValues[m];
        // Groups are scanned in index order, so a value keeps its first two markers and any later
        // ones are dropped.
        if (marker == -1 || value < 0 || value >= kMaxGroups)
            continue;
        int32_t* pair = record->valueMarkers[value];
        if (pair[0] == -1)
            pair[0] = marker;
        else if (pair[1] == -1)
            pair[1] = marker;
    }
}
