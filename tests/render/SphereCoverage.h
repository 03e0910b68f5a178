// A float source that carries each pixel's own direction, and what an output drawn from it tells:
// the direction that an output pixel shows, and the share of the sphere that the output covers.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "hostsim/HostDocument.h"

// Blue of every pixel of the direction source: an output pixel that still has it shows the
// source alone (not the backdrop, nor a blend with it at the figure's rim).
constexpr double kDirectionSourceBlue = 0.25;

// An equirectangular float document whose red is the longitude fraction u and whose green is
// the fraction v from the north pole of each pixel's centre.
inline HostDocument DirectionDocument(int32_t width, int32_t height)
{
    HostDocument doc;
    HostDocumentCreate(&doc, width, height, 3, false, 32);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            HostDocumentSetSample(&doc, x, y, 0, (x + 0.5) / width);
            HostDocumentSetSample(&doc, x, y, 1, (y + 0.5) / height);
            HostDocumentSetSample(&doc, x, y, 2, kDirectionSourceBlue);
        }
    return doc;
}

// The source's u and v that the output pixel shows; false where it shows something else.
inline bool DirectionShownAt(const HostDocument& out, int32_t x, int32_t y, double* u, double* v)
{
    *u = HostDocumentGetSample(out, x, y, 0);
    *v = HostDocumentGetSample(out, x, y, 1);
    const double blue = HostDocumentGetSample(out, x, y, 2);
    return std::isfinite(*u) && std::isfinite(*v) &&
           std::fabs(blue - kDirectionSourceBlue) < 1e-3;
}

// The share of the sphere's cells that some pixel of the output shows. The cells are about ten
// degrees on a side: eighteen bands of latitude, each cut into as many cells as thirty-six times
// the cosine of its middle latitude (412 cells in all), so that every cell has about the same
// area. An output must be drawn large enough that each cell it shows gets pixels.
inline double SphereCoverage(const HostDocument& out)
{
    constexpr int32_t kBands = 18;
    int32_t cells[kBands];
    int32_t first[kBands];
    int32_t total = 0;
    for (int32_t b = 0; b < kBands; ++b) {
        const double middle = (-90.0 + 10.0 * (b + 0.5)) * M_PI / 180.0;
        cells[b] = std::max(1, int32_t(std::lround(36.0 * std::cos(middle))));
        first[b] = total;
        total += cells[b];
    }
    std::vector<bool> hit(size_t(total), false);
    for (int32_t y = 0; y < out.height; ++y)
        for (int32_t x = 0; x < out.width; ++x) {
            double u = 0.0;
            double v = 0.0;
            if (!DirectionShownAt(out, x, y, &u, &v))
                continue;
            const int32_t b = std::clamp(int32_t((1.0 - v) * kBands), 0, kBands - 1);
            const int32_t c = std::clamp(int32_t(u * cells[b]), 0, cells[b] - 1);
            hit[size_t(first[b] + c)] = true;
        }
    int32_t covered = 0;
    for (const bool h : hit)
        covered += h ? 1 : 0;
    return double(covered) / double(total);
}
