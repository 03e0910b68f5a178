// A bare host record with the module's globals pointed at it, for tests of the host frame's
// operations that need no stand-in host.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "host/HostAccess.h"
#include "host/SettingsRecord.h"
#include "host/WorkState.h"

// Before each test, SetUp zeroes the filter record, settings and work state, then points the
// module's globals at this fixture's members. TearDown nulls the globals, so code run after the
// fixture is destroyed finds no stale pointers.
class BareHostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // memset clears every byte, padding included, so fields a test never sets read as zero.
        std::memset(static_cast<void*>(&record), 0, sizeof record);
        std::memset(static_cast<void*>(settings.get()), 0, sizeof(SettingsRecord));
        std::memset(static_cast<void*>(workState.get()), 0, sizeof(WorkState));
        gFilterRecord = &record;
        gResult = &result;
        gDataHandle = &dataSlot;
        gSettings = settings.get();
        gWorkState = workState.get();
    }
    void TearDown() override
    {
        gFilterRecord = nullptr;
        gResult = nullptr;
        gDataHandle = nullptr;
        gSettings = nullptr;
        gWorkState = nullptr;
    }
    // The arguments follow Rect's order: top, left, bottom, right.
    void SetFilterRect(int16_t top, int16_t left, int16_t bottom, int16_t right)
    {
        record.filterRect = Rect{top, left, bottom, right};
    }

    FilterRecord record;
    int16_t result = 0;
    intptr_t dataSlot = 0;
    // Settings and work state live on the heap and are owned by the fixture for the test's life.
    std::unique_ptr<SettingsRecord> settings = std::make_unique<SettingsRecord>();
    std::unique_ptr<WorkState> workState = std::make_unique<WorkState>();
};
