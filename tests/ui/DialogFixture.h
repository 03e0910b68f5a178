// The dialog's logic on a dialog without windows: settings at their defaults, a work state with
// its work buffer, the main dialog's items in memory, and the module's globals pointed at them.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "host/HostAccess.h"
#include "host/SettingsRecord.h"
#include "host/WorkState.h"
#include "ui/ControlEnabling.h"
#include "ui/ControlValues.h"
#include "ui/HeadlessDialog.h"
#include "ui/PopupLists.h"

class DialogFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::memset(static_cast<void*>(&record), 0, sizeof record);
        std::memset(static_cast<void*>(settings.get()), 0, sizeof(SettingsRecord));
        std::memset(static_cast<void*>(workState.get()), 0, sizeof(WorkState));
        std::memset(static_cast<void*>(workBuffer.get()), 0, sizeof(WorkBufferFields));
        record.imageMode = kModeRGBColor;
        record.depth = 8;
        record.planes = 3;
        gFilterRecord = &record;
        gResult = &result;
        gSettings = settings.get();
        gWorkState = workState.get();
        workState->workBuffer = workBuffer.get();
        SetDefaultSettings(gWorkState);
        HeadlessDialogAddMainItems(&dialog);
        ResetControlEnableFlags(gWorkState);
        StoreControlTableColumns();
        SetSliderRanges();
        ResetPopupItemTable();
        FillPopupLists(Window(), gWorkState);
    }
    void TearDown() override
    {
        gFilterRecord = nullptr;
        gResult = nullptr;
        gSettings = nullptr;
        gWorkState = nullptr;
    }

    void* Window() { return &dialog; }
    // Types into an item as a person would: the text, then the edit notice.
    void Type(int32_t id, const char* text)
    {
        dialog.items[id].text = text;
        ApplyNumberFieldEdit(Window(), id);
    }
    std::string Text(int32_t id) const { return dialog.items[id].text; }
    bool TimerRunning() const { return dialog.timers.count(kRerenderTimer) != 0; }

    FilterRecord record;
    int16_t result = 0;
    std::unique_ptr<SettingsRecord> settings = std::make_unique<SettingsRecord>();
    std::unique_ptr<WorkState> workState = std::make_unique<WorkState>();
    std::unique_ptr<WorkBuffer> workBuffer = std::make_unique<WorkBuffer>();
    HeadlessDialog dialog;
};
