// The colours of mapped points that show no source: tabs of nets, gaps between faces, faces in
// false colours and nothing at all.
#pragma once

#include <cstdint>

struct ProjectionContext;

// Writes the colour of a region status; a status that none of its cases takes leaves the colour
// as the caller set it.
void ColourFromMapStatus(int32_t status, const ProjectionContext* context, float colour[4]);
