#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include "GeneratedSolidSupport.h"
#include "projection/ProjectionCodes.h"
#include "solids/CurvedEdgeSolids.h"
#include "solids/SolidBuilder.h"

TEST(CurvedEdgeSolids, Explore)
{
    for (int kind = 163; kind <= 188; ++kind) {
        SolidPtr record = MakeSolid(false);
        auto t0 = std::chrono::steady_clock::now();
        BuildSolid(record.get(), kind, 0, nullptr, 1);
        auto t1 = std::chrono::steady_clock::now();
        SolidEdges edges(record.get());
        printf("kind %d ms %.2f faces %d verts %zu/%d markers %d err %d closed %d E %d islands %d netfaces %d netpts %d\n", kind,
               std::chrono::duration<double, std::milli>(t1 - t0).count(), record->faceCount,
               edges.vertices.size(), record->vertexCount, record->markerCount, record->errorCode,
               edges.Closed(), edges.EdgeCount(), record->islandCount, record->netFaceCount, record->netPointCount);
    }
}
