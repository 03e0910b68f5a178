// A projection context built by hand for the mapper tests: codes, sizes, the output window of
// the code, a level view and the two lazily built tables, without a host or work state.
#pragma once

#include <cstring>
#include <vector>

#include "base/TiledImage.h"
#include "projection/MapFormulas.h"
#include "projection/OutputMapper.h"
#include "projection/OutputWindow.h"
#include "projection/PixelCell.h"
#include "projection/ProjectionContext.h"
#include "projection/ViewRotation.h"
#include "render/MapperPrep.h"

// Builds a ProjectionContext for the mapper tests without a host: the constructor zeroes the
// context and lookup states, fills in codes, a 1000-wide output and the field-of-view factor,
// marks both tables unbuilt, takes the window and grid size from SetOutputWindow, binds a 50 by 50
// grid image and primes the caches last. Map then runs one output point through
// MapOutputProjection on a freshly reset cell. The context keeps raw pointers into this object's
// own vectors and image, so copying is deleted and the fixture must outlive every Map call.
struct MapperFixtureContext {
    ProjectionContext ctx;
    // One entry longer than the other table; both get kTableNotBuilt in their first entry in the
    // constructor.
    std::vector<float> robinsonTable = std::vector<float>(kMapTableEntries + 1, 0.0f);
    std::vector<float> mollweideTable = std::vector<float>(kMapTableEntries, 0.0f);
    PieceLookupStates lookups;
    TiledImage lookupGrid;

    MapperFixtureContext(int32_t outputCode, int32_t inputCode, float aspect, float fov = 90.0f)
    {
        // Zeroing first means every context field not set below reads as zero.
        std::memset(&ctx, 0, sizeof(ctx));
        std::memset(&lookups, 0, sizeof(lookups));
        // The searches are initialised after the memset, which would otherwise wipe them.
        FaceLookupStateInit(&lookups.outputSearch);
        FaceLookupStateInit(&lookups.inputSearch);
        robinsonTable[0] = kTableNotBuilt;
        mollweideTable[0] = kTableNotBuilt;
        ctx.outputCode = outputCode;
        ctx.inputCode = inputCode;
        ctx.aspect = aspect;
        ctx.filterAspect = aspect;
        ctx.outputWidth = 1000.0f;
        ctx.outputHeight = 1000.0f * aspect;
        ctx.fov = fov;
        // Example: fov 90 gives t = 0.5 and a factor of 2 tan(pi/4) = 2; clamping t at 0.999 keeps
        // the tangent finite at 180 degrees and beyond.
        float t = fov / 180.0f;
        ctx.fovFactor = 2.0f * std::tan((t > 0.999f ? 0.999f : t) * 1.5707964f);
        ctx.outputTableCache = robinsonTable.data();
        ctx.inputTableCache = mollweideTable.data();
        BuildViewRotationDegrees(0.0f, 0.0f, 0.0f, &ctx.rotation);
        OutputWindowFields fields{};
        PetalWindow petal;
        // A petal window is passed on only when PetalWindowOf reports one for the code.
        const bool hasPetal = PetalWindowOf(outputCode, &petal);
        SetOutputWindow(outputCode, 0, &ctx.viewport, aspect, &fields, 0, fov,
                        hasPetal ? &petal : nullptr);
        GetPetalParams(outputCode, &ctx.petal);
        // fields starts zeroed, so codes that write no grid leave 0 columns and rows.
        ctx.gridColumns = fields.gridColumns;
        ctx.gridRows = fields.gridRows;
        // The shared grid image exists before a render; priming fills what the codes read.
        std::memset(&lookupGrid, 0, sizeof(lookupGrid));
        TiledImageBind(&lookupGrid, nullptr);
        TiledImageCreateNoBorder(&lookupGrid, 50, 50, kPixelRgbaFloat, kAddressClamp);
        ctx.lookupGridImage = &lookupGrid;
        // Runs last, once the grid image pointer is in the context.
        PrimeProjectionCaches(nullptr, &ctx);
    }
    ~MapperFixtureContext() { TiledImageRelease(&lookupGrid); }
    MapperFixtureContext(const MapperFixtureContext&) = delete;
    MapperFixtureContext& operator=(const MapperFixtureContext&) = delete;

    PixelCell Map(float x, float y)
    {
        PixelCell cell;
        std::memset(&cell, 0, sizeof(cell));
        // The cell is zeroed before the reset so no field is left indeterminate.
        PixelCellReset(&cell, x, y);
        MapOutputProjection(x, y, &ctx, &cell, &lookups);
        return cell;
    }
};
