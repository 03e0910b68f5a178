// Shared set-up of the shading tests: a work state and settings bound to the module's globals, a
// source image with its levels, one piece of the output render with its cell grid, and stand-in
// point mappers that replace the projection engine.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

#include "base/KernelTable.h"
#include "base/TexelAccess.h"
#include "base/TiledImage.h"
#include "host/HostAccess.h"
#include "host/SettingsRecord.h"
#include "host/WorkState.h"
#include "projection/PixelCell.h"
#include "projection/ProjectionContext.h"
#include "render/JobScheduler.h"
#include "render/LevelReduction.h"
#include "render/PieceCells.h"
#include "render/PiecePlan.h"
#include "render/PieceRecord.h"
#include "render/SamplePoints.h"

// What a stand-in mapper decides for one output point in piece coordinates.
struct StandInPoint {
    int32_t status;
    int32_t sourceRegion;
    float u;
    float v;
    int32_t cubeFace;
};

// The stand-in of the running test and the number of points mapped through it.
inline std::function<StandInPoint(double x, double y)> gStandIn;
inline int64_t gStandInCalls = 0;

inline void StandInMapper(float px, float py, const TiledImage*, const ProjectionContext*,
                          PixelCell* cell, PieceLookupStates*)
{
    ++gStandInCalls;
    std::memset(static_cast<void*>(cell), 0, sizeof(PixelCell));
    const StandInPoint p = gStandIn(px, py);
    PixelCellReset(cell, px, py);
    cell->status = p.status;
    cell->sourceRegion = p.sourceRegion;
    cell->u = p.u;
    cell->v = p.v;
    cell->cubeFace = p.cubeFace;
    cell->gridU = -1.0f;
    cell->gridV = -1.0f;
    cell->rawX = px;
    cell->rawY = py;
    PixelCellMarkOutside(cell);
}

class ShadingFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        settings = std::make_unique<SettingsRecord>();
        workState = std::make_unique<WorkState>();
        std::memset(static_cast<void*>(settings.get()), 0, sizeof(SettingsRecord));
        std::memset(static_cast<void*>(workState.get()), 0, sizeof(WorkState));
        settings->zoomDivisor = 1;
        settings->previewQuality = 3;
        settings->gridSpacing = 1;
        // A host without buffer procedures: cell grids come from the heap.
        filterRecord = std::make_unique<FilterRecord>();
        std::memset(static_cast<void*>(filterRecord.get()), 0, sizeof(FilterRecord));
        gFilterRecord = filterRecord.get();
        gResult = &result;
        gSettings = settings.get();
        gWorkState = workState.get();
        BuildLanczosKernelTable(&kernel);
        for (TiledImage& slot : workState->imageSlots)
            TiledImageBind(&slot, &kernel);
        std::memset(static_cast<void*>(&piece), 0, sizeof piece);
        gStandInCalls = 0;
    }
    void TearDown() override
    {
        ReleasePiece();
        for (TiledImage& slot : workState->imageSlots)
            TiledImageRelease(&slot);
        gPiecePointMapper = MapOutputPoint;
        gStandIn = nullptr;
        gSettings = nullptr;
        gWorkState = nullptr;
        gFilterRecord = nullptr;
        gResult = nullptr;
    }

    // Slot `slot` becomes a w x h RGBA 8-bit image filled by fill(x, y, rgba 0..255), with its
    // levels built.
    TiledImage* MakeImage(int32_t slot, int32_t w, int32_t h, int32_t addressing, int32_t fold,
                          const std::function<void(int32_t, int32_t, uint32_t*)>& fill)
    {
        TiledImage* image = &workState->imageSlots[slot];
        EXPECT_TRUE(TiledImageCreate(image, w, h, kPixelRgba8, addressing));
        image->edgeFoldMode = fold;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                uint32_t c[4];
                fill(x, y, c);
                TiledImagePutRgba8(x, y, image, 0, c[0], c[1], c[2], c[3]);
            }
        for (int32_t level = 0; level < image->topLevel; ++level) {
            VRect rect = TiledImageLevelRect(image, level + 1);
            ReduceLevelInt(image, level, &rect);
        }
        return image;
    }

    // One piece over the rectangle (piece coordinates) with its context left as the frame sets it
    // up and then cleared into an ordinary context that keeps transparency and reads slot 0.
    ProjectionContext* MakePiece(const VRect& rect)
    {
        piece.jobCode = JobRenderOutput;
        PlanPieces(&piece.plan, rect);
        piece.plan.pieceIndex = 0;
        PlanPieceRect(&piece.plan);
        piece.plan.pieceRect = VRect{0, 0, rect.bottom - rect.top, rect.right - rect.left};
        piece.workState = workState.get();
        EXPECT_TRUE(PieceSetUpForRender(&piece));
        pieceMade = true;
        PieceRenderParts* part = PieceGetRenderParts(&piece);
        ProjectionContext* context = &part->contexts[0];
        PixelCell* grid = context->cellGrid;
        const int64_t token = context->cellGridToken;
        std::memset(static_cast<void*>(context), 0, sizeof(ProjectionContext));
        context->cellGrid = grid;
        context->cellGridToken = token;
        context->piece = &piece;
        context->sourceImage = &workState->imageSlots[0];
        context->zoomDivisor = 1;
        context->gaps = 1;
        context->transparentGaps = 1;
        part->workingImage = &workState->imageSlots[0];
        gPiecePointMapper = StandInMapper;
        return context;
    }
    void ReleasePiece()
    {
        if (!pieceMade)
            return;
        PieceRecordFree(&piece);
        pieceMade = false;
    }
    PieceRenderParts* Part() { return PieceGetRenderParts(&piece); }

    std::unique_ptr<FilterRecord> filterRecord;
    int16_t result = 0;
    std::unique_ptr<SettingsRecord> settings;
    std::unique_ptr<WorkState> workState;
    KernelTable kernel;
    PieceRecord piece;
    bool pieceMade = false;
};
