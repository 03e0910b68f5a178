// Shared set-up of the render frame's tests: a temporary folder per test, documents with a
// pattern in every sample, the module's records read back from the stand-in host's handles, and
// a binding of the module's globals to a session for calls made without a selector.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "host/EnumCodes.h"
#include "host/HostAccess.h"
#include "host/RectColor.h"
#include "host/RenderRects.h"
#include "host/SettingsRecord.h"
#include "host/WorkState.h"
#include "hostsim/HostSession.h"
#include "plugin/PluginEntry.h"
#include "TempFolderTest.h"

class RenderFrameFixture : public TempFolderTest {
protected:
    void TearDown() override
    {
        UnbindGlobals();
        TempFolderTest::TearDown();
    }

    // A sample value of every plane that differs from pixel to pixel, in the depth's own units.
    static double PatternSample(int32_t x, int32_t y, int32_t plane, int32_t depth)
    {
        const int32_t n = x * 7 + y * 13 + plane * 61;
        switch (depth) {
        case 16:
            return double((n * 97) % (kHostFull16 + 1));
        case 32:
            return double(n % 1000) / 640.0;  // some values above 1.0
        default:
            return double(n % 256);
        }
    }

    // A smooth equirectangular picture in floats, nowhere white: red follows the longitude,
    // green the latitude.
    static HostDocument SmoothDocument(int32_t width, int32_t height)
    {
        HostDocument doc;
        HostDocumentCreate(&doc, width, height, 3, false, 32);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                const double u = (x + 0.5) / width, v = (y + 0.5) / height;
                HostDocumentSetSample(&doc, x, y, 0, 0.5 + 0.4 * std::sin(6.283185307 * u));
                HostDocumentSetSample(&doc, x, y, 1, 0.5 + 0.4 * std::cos(3.14159265 * v));
                HostDocumentSetSample(&doc, x, y, 2, 0.25);
            }
        return doc;
    }

    // An enumerated descriptor item by the enumeration's index, as scripting records it.
    static DescriptorItem EnumeratedItem(const char* key, FourCC type, int32_t index)
    {
        FourCC code = 0;
        EnumIndexToCode(index, type, &code);
        return DescriptorItemEnumerated(MakeFourCC(key[0], key[1], key[2], key[3]), type, code);
    }

    static HostDocument PatternDocument(int32_t width, int32_t height, int16_t colorPlanes, bool alpha,
                                        int32_t depth)
    {
        HostDocument doc;
        EXPECT_TRUE(HostDocumentCreate(&doc, width, height, colorPlanes, alpha, depth));
        const int32_t planes = HostDocumentPlanes(doc);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                for (int32_t p = 0; p < planes; ++p)
                    HostDocumentSetSample(&doc, x, y, p, PatternSample(x, y, p, depth));
        return doc;
    }

    // Copies of the module's records as the host holds them between calls.
    static void ReadSettings(HostSession& host, SettingsRecord* out)
    {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(host.HandleBytes(host.Record().parameters, &bytes));
        ASSERT_EQ(bytes.size(), sizeof(SettingsRecord));
        std::memcpy(static_cast<void*>(out), bytes.data(), sizeof(SettingsRecord));
    }
    static void ReadWorkState(HostSession& host, WorkState* out)
    {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(host.HandleBytes(reinterpret_cast<Handle>(host.DataSlot()), &bytes));
        ASSERT_EQ(bytes.size(), sizeof(WorkState));
        std::memcpy(static_cast<void*>(out), bytes.data(), sizeof(WorkState));
    }

    // Points the module's globals at the session's record and at records of the test, as a
    // selector would, for operations called one by one.
    void BindGlobals(HostSession& host)
    {
        settings = std::make_unique<SettingsRecord>();
        workState = std::make_unique<WorkState>();
        std::memset(static_cast<void*>(settings.get()), 0, sizeof(SettingsRecord));
        std::memset(static_cast<void*>(workState.get()), 0, sizeof(WorkState));
        settings->glueMode = 1;
        settings->zoomDivisor = 1;
        gFilterRecord = &host.Record();
        gResult = &result;
        gSettings = settings.get();
        gWorkState = workState.get();
        workState->filterRect = HostGetFilterRect();
        gRenderRect = workState->filterRect;
    }
    // Enters a run the way a selector does (after the start selector has set it up), so that
    // the render entries can be called one by one in the same run.
    void EnterRun(HostSession& host)
    {
        gFilterRecord = &host.Record();
        gDataHandle = &host.DataSlot();
        gResult = &result;
        ASSERT_TRUE(LockPluginHandles());
    }
    void LeaveRun(HostSession& host)
    {
        HostUnlockHandle(reinterpret_cast<Handle>(host.DataSlot()));
        HostUnlockHandle(host.Record().parameters);
    }
    void UnbindGlobals()
    {
        gDataHandle = nullptr;
        gFilterRecord = nullptr;
        gResult = nullptr;
        gSettings = nullptr;
        gWorkState = nullptr;
    }

    int16_t result = 0;
    std::unique_ptr<SettingsRecord> settings;
    std::unique_ptr<WorkState> workState;
};
