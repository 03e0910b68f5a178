// Shared pieces of the lookup-grid and output-family tests: a grid image of its own, a context
// for one output code, and the centred sample of a unit point.
#pragma once

#include <cmath>
#include <cstring>

#include "base/TiledImage.h"
#include "projection/OutputMapper.h"
#include "projection/OutputWindow.h"
#include "projection/PixelCell.h"
#include "projection/ProjectionContext.h"

struct GridImage {
    TiledImage image;
    GridImage()
    {
        std::memset(&image, 0, sizeof image);
        TiledImageBind(&image, nullptr);
        TiledImageCreate(&image, 50, 50, kPixelRgbaFloat, kAddressClamp);
    }
    ~GridImage() { TiledImageRelease(&image); }
    GridImage(const GridImage&) = delete;
    GridImage& operator=(const GridImage&) = delete;
};

// A context as the build leaves it for a non-polyhedral output: window, gore fields, FOV
// factors, the grid image and the gore profile table.
struct OutputFixture {
    ProjectionContext ctx;
    GridImage grid;
    float profileTable[401];
    FaceLookupState search;

    explicit OutputFixture(int32_t code, float aspect = 0.5f, float fov = 90.0f)
    {
        std::memset(&ctx, 0, sizeof ctx);
        std::memset(&search, 0, sizeof search);
        profileTable[0] = 999.0f;
        ctx.outputCode = code;
        ctx.aspect = aspect;
        ctx.fov = fov;
        ctx.outputWidth = 400.0f;
        ctx.outputHeight = 400.0f * aspect;
        ctx.filterHeight = ctx.outputHeight;
        double t = std::fmin(double(fov) / 180.0, 0.999);
        ctx.fovFactor = float(2.0 * std::tan(t * 1.5707963267948966));
        double h = std::fmin(double(fov) / 360.0, 0.999);
        ctx.halfAngleFactor = float(2.0 * std::tan(h * 1.5707963267948966));
        OutputWindowFields fields = {};
        PetalWindow petal;
        const bool hasPetal = PetalWindowOf(code, &petal);
        SetOutputWindow(code, 0, &ctx.viewport, aspect, &fields, 0, fov,
                        hasPetal ? &petal : nullptr);
        GetPetalParams(code, &ctx.petal);
        ctx.goreCount = fields.goreCount;
        ctx.gridColumns = fields.gridColumns;
        ctx.gridRows = fields.gridRows;
        ctx.goreScale = fields.goreScale;
        ctx.lookupGridImage = &grid.image;
        ctx.outputTableCache = profileTable;
    }

    // The sample the output mapper hands a case body for the unit point (x, y).
    OutputSample Sample(float x, float y) const
    {
        OutputSample s;
        s.x = x;
        s.y = y;
        s.centredX = (double(x) - 0.5 - ctx.viewport.cx) * ctx.viewport.inverseScale;
        s.centredY = (double(y) - 0.5) * ctx.viewport.inverseScale * double(ctx.aspect);
        s.d = Vec3f{0.0f, 0.0f, 0.0f};
        s.miss = 0;
        s.forcedStatus = -1;
        return s;
    }

    // The sample whose viewport plane point is (px, py).
    OutputSample SampleAtPlane(double px, double py) const
    {
        const Viewport& v = ctx.viewport;
        double x = (px - v.cx) / v.inverseScale + 0.5;
        double y = (py - v.cy) / (v.inverseScale * v.aspect) + 0.5;
        return Sample(float(x), float(y));
    }
};

inline bool DirectionIsFinite(Vec3f d)
{
    return std::isfinite(d.x) && std::isfinite(d.y) && std::isfinite(d.z) &&
           d.x * d.x + d.y * d.y + d.z * d.z > 0.0f;
}

inline PixelCell FreshCell()
{
    PixelCell cell;
    std::memset(&cell, 0, sizeof cell);
    cell.status = kCellSphere;
    cell.sideMarker = -1;
    cell.foldDistance = -1.0f;
    return cell;
}
