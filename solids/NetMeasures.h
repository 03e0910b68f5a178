// Where each face of a net lies, and at which turn it is narrowest, when the faces are laid out
// one by one for the face images of the polyhedron export.
#pragma once

#include <cstdint>

#include "solids/SolidRecord.h"

struct BufferProcs;

// Per face (or face group) of the last layout: the centre of its laid-out box and the turn
// (radians) at which it is narrowest; and 1 / the largest least width of them all.
struct FaceLayoutTables {
    float centreX[kMaxFaces];
    float centreY[kMaxFaces];
    float turn[kMaxFaces];
    float inverseLargestWidth;
};

// What every net build of a layout is handed besides the turn.
struct FaceLayoutRequest {
    float tabSize;       // the tabs setting x 0.005
    uint8_t fullRender;  // the render target is not the dialog preview
    BufferProcs* hostProcs;
};

// Lays out the face groups 0 to groupCount - 1 of the output's net one by one at each turn
// that lays one of their edges upright, keeps the narrowest, and returns the height / width of
// the largest box (0 without a group). A group is a face where the net has no face groups.
float LayOutFacesForExport(int32_t outputCode, int32_t groupCount, const FaceLayoutRequest& request,
                           SolidRecord* record, FaceLayoutTables* tables);
// The same on the record's second solid when it has one (on a record of its own); 1.0 when that
// record cannot be allocated.
float MeasureNetAspect(int32_t outputCode, int32_t groupCount, const FaceLayoutRequest& request,
                       SolidRecord* record, FaceLayoutTables* tables);
