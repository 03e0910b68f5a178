// Which solid face each net face of a table net shows: one matching pair of neighbouring faces
// found by corner angles and vertex valences, spread across the net along its links.
#pragma once

#include <cstdint>

#include "solids/SolidRecord.h"

// Angles within 0.0025 of each other are equal.
bool AnglesNearlyEqual(float a, float b);
bool MatchNetFacesToSolid(SolidRecord* record);
bool NetFaceMatchesSolidFace(int32_t netFace, int32_t netStart, int32_t solidFace,
                             int32_t solidStart, const SolidRecord* record);
int32_t FindMatchingSolidFace(int32_t s, int32_t i, int32_t k, int32_t j, int32_t kj,
                              int32_t* edge, const SolidRecord* record, bool strict);
void PropagateSourceFaces(int32_t netFace, SolidRecord* record);
bool FaceIsRegular(const SolidRecord* record, int32_t face);
void MatchSixFaceGroup(SolidRecord* record, int32_t g, int32_t s);
// Net face m shows solid face s with its edge e on edge f of s; false when the angles differ.
void AssignSourceFace(SolidRecord* record, int32_t m, int32_t s, int32_t e, int32_t f);
