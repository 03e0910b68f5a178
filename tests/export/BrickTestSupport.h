// Shared set-up of the brick sphere's tests: a temporary folder of their own (the module played
// through the host keeps its stores there), settings, a work state with its work buffer and a
// source picture in image slot 0, and a grid built from them.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

#include "TempFolderTest.h"
#include "base/TexelAccess.h"
#include "host/BrickGrid.h"
#include "host/SettingsRecord.h"
#include "host/WorkState.h"
#include "projection/MapFormulas.h"
#include "projection/ProjectionCodes.h"

struct Rgba8 {
    int32_t r;
    int32_t g;
    int32_t b;
    int32_t a;
};

class BrickFixture : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        settings_ = std::make_unique<SettingsRecord>();
        std::memset(static_cast<void*>(settings_.get()), 0, sizeof(SettingsRecord));
        state_ = static_cast<WorkState*>(std::calloc(1, sizeof(WorkState)));
        buffer_ = static_cast<WorkBuffer*>(std::calloc(1, sizeof(WorkBuffer)));
        state_->workBuffer = buffer_;
        state_->filterRect = VRect{0, 0, 64, 128};
        buffer_->mollweideAngleTable[0] = kTableNotBuilt;
        savedSettings_ = gSettings;
        gSettings = settings_.get();
        settings_->inputProjection = kInputEquirectangular;
        settings_->brickLayers = 20;
        settings_->brickColorset = kBrickDefaultColourMask;
        BuildViewRotationDegrees(0.0f, 0.0f, 0.0f, &rotation_);
    }
    void TearDown() override
    {
        BrickGridFree(&grid_);
        TiledImageRelease(&state_->imageSlots[0]);
        gSettings = savedSettings_;
        std::free(buffer_);
        std::free(state_);
        TempFolderTest::TearDown();
    }

    // An 8-bit RGBA source whose texel (x, y) is colour(x, y).
    void SetSource(int32_t width, int32_t height, const std::function<Rgba8(int32_t, int32_t)>& colour)
    {
        TiledImage* source = &state_->imageSlots[0];
        ASSERT_TRUE(TiledImageCreate(source, width, height, kPixelRgba8, kAddressClamp));
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                const Rgba8 c = colour(x, y);
                TiledImagePutRgba8(x, y, source, 0, uint32_t(c.r), uint32_t(c.g), uint32_t(c.b), uint32_t(c.a));
            }
    }
    void SetUniformSource(Rgba8 colour)
    {
        SetSource(16, 8, [colour](int32_t, int32_t) { return colour; });
    }

    void Build(int32_t layers, bool plates, bool diffusion, int32_t mask)
    {
        BrickGridFree(&grid_);
        BrickGridInit(&grid_, state_, layers, plates ? 1 : 0, diffusion ? 1 : 0, mask);
        ASSERT_NE(grid_.cells, nullptr);
        BuildBrickGrid(&grid_, state_, rotation_);
    }

    // Every cell in z, y, x order.
    void ForEachCell(const std::function<void(int32_t, int32_t, int32_t)>& visit) const
    {
        for (int32_t z = 0; z < grid_.nz; ++z)
            for (int32_t y = 0; y < grid_.ny; ++y)
                for (int32_t x = 0; x < grid_.nx; ++x)
                    visit(x, y, z);
    }
    bool Visible(int32_t x, int32_t y, int32_t z) const
    {
        return (BrickCellFlags(&grid_, x, y, z) & kBrickFlagVisible) != 0;
    }

    std::unique_ptr<SettingsRecord> settings_;
    SettingsRecord* savedSettings_ = nullptr;
    WorkState* state_ = nullptr;
    WorkBuffer* buffer_ = nullptr;
    ViewRotation rotation_{};
    BrickGrid grid_{};
};
