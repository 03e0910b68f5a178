// A heap solid record for the tests, initialised and released like the run's own.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "solids/SolidRecord.h"

struct SolidRecordDeleter {
    void operator()(SolidRecord* record) const
    {
        SolidFreeArrays(record, nullptr);
        delete record;
    }
};
using SolidPtr = std::unique_ptr<SolidRecord, SolidRecordDeleter>;

inline SolidPtr MakeSolid(bool withArrays = true)
{
    SolidPtr record(new SolidRecord);
    SolidRecordInit(record.get(), nullptr);
    if (withArrays)
        SolidAllocArrays(record.get(), nullptr, 0, kMaxFaces);
    return record;
}

#include <cmath>

#include "solids/FaceInsertion.h"

// A unit cube made face by face: vertex i at (+-0.5, +-0.5, +-0.5) with x from bit 2, y from
// bit 1 and z from bit 0; each face's corners run clockwise seen from outside.
inline void AddCubeFaces(SolidRecord* record, uint8_t deferAdjacency = 1)
{
    for (int32_t i = 0; i < 8; ++i)
        FindOrAddVertexDefault(record, Vec3{(i & 4) ? 0.5 : -0.5, (i & 2) ? 0.5 : -0.5,
                                            (i & 1) ? 0.5 : -0.5});
    const int32_t faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                 {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& face : faces)
        AddFaceFromList(record, face, 4, -1, deferAdjacency, 0, -1, -1, -1);
}

inline Vec3 FaceNormal(const SolidRecord* record, int32_t f)
{
    return Vec3{record->faces[f].normal[0], record->faces[f].normal[1], record->faces[f].normal[2]};
}

// Runs a shell command and returns what it printed on both outputs; status gets its exit status.
inline std::string RunCommand(const std::string& command, int* status)
{
    std::string output;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) {
        *status = -1;
        return output;
    }
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe))
        output += buffer;
    *status = pclose(pipe);
    return output;
}
