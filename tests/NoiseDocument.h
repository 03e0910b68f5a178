// A document of noise for the tests that hold exports to what OK gives: each value drawn by a
// fixed generator from the lower half of the depth's range, where laying a pixel over the white
// backdrop may move its float's last bit (one above half comes through as it was).
#pragma once

#include <cstdint>
#include <random>

#include "hostsim/HostDocument.h"

inline HostDocument NoiseDocument(int32_t width, int32_t height, int32_t depth, uint32_t seed)
{
    HostDocument doc;
    HostDocumentCreate(&doc, width, height, 3, false, depth);
    std::mt19937 values(seed);
    const uint32_t half = depth == 16 ? 16384 : 128;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            for (int32_t p = 0; p < 3; ++p)
                HostDocumentSetSample(&doc, x, y, p, double(values() % half));
    return doc;
}
