// What the tests that hold exports to what OK gives share: a document of noise, the comparison
// of an export's picture with the OK document, and the settings of a cube face's view, which OK
// renders for the face's reference.
#pragma once

#include <cstdint>
#include <functional>
#include <random>
#include <string>

#include "export/ExportPasses.h"
#include "host/SettingsRecord.h"
#include "hostsim/HostDocument.h"
#include "projection/ProjectionCodes.h"

// A document of noise, each value drawn by a fixed generator from the lower half of the depth's
// range, where laying a pixel over the white backdrop may move its float's last bit (one above
// half comes through as it was).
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

// How an export's picture agrees with the OK document: the pixels it draws opaque, the values of
// those that differ from what OK gives (the first of them named), and the pixels it leaves
// translucent, which OK lays over the backdrop.
struct OkAgreement {
    int32_t opaque = 0;
    int32_t translucent = 0;
    int32_t differ = 0;
    std::string first;
};

// exported(x, y, c): the export's value; expected(v): what it must be for OK's value v;
// opaque(x, y): whether the export draws the pixel fully opaque.
inline OkAgreement CompareWithOk(const HostDocument& ok,
                                 const std::function<int32_t(int32_t, int32_t, int32_t)>& exported,
                                 const std::function<int32_t(int32_t)>& expected,
                                 const std::function<bool(int32_t, int32_t)>& opaque)
{
    OkAgreement a;
    for (int32_t y = 0; y < ok.height; ++y)
        for (int32_t x = 0; x < ok.width; ++x) {
            if (!opaque(x, y)) {
                ++a.translucent;
                continue;
            }
            ++a.opaque;
            for (int32_t c = 0; c < 3; ++c) {
                const int32_t want = expected(int32_t(HostDocumentGetSample(ok, x, y, c)));
                const int32_t got = exported(x, y, c);
                if (got != want && a.differ++ == 0)
                    a.first = std::to_string(x) + "," + std::to_string(y) + " channel " + std::to_string(c) +
                              ": OK " + std::to_string(want) + ", exported " + std::to_string(got);
            }
        }
    return a;
}

// The settings of cube face 1 to 6's view: a 90-degree rectilinear view turned to the face.
inline void SetCubeFaceView(int32_t face)
{
    const CubeFaceView& view = kCubeFaceViews[face - 1];
    gSettings->outputProjection = kOutputRectilinear;
    gSettings->fov = 90.0f;
    gSettings->fovInt = 90;
    SetLatitude(view.latitude);
    SetLongitude(view.longitude);
    SetSpin(view.spin);
}
