// The main dialog's logic in a live run of the stand-in host, on a dialog without windows: the
// run started as a host starts it, the module's records locked as during the dialog, the
// temporary folder the test's own, the dialog's start made as its window would make it.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "TempFolderTest.h"
#include "host/DialogServices.h"
#include "host/HostAccess.h"
#include "plugin/PluginEntry.h"
#include "host/SettingsRecord.h"
#include "host/TempStores.h"
#include "host/WorkState.h"
#include "hostsim/HostSession.h"
#include "ui/ControlValues.h"
#include "ui/DialogPlatform.h"
#include "ui/HeadlessDialog.h"
#include "ui/MainDialog.h"
#include "ui/MemoryDots.h"

class DialogRunFixture : public TempFolderTest {
protected:
    // A 300 x 200 document with a gradient in every plane.
    static HostDocument Document()
    {
        HostDocument doc;
        HostDocumentCreate(&doc, 300, 200, 3, false, 8);
        for (int32_t y = 0; y < 200; ++y)
            for (int32_t x = 0; x < 300; ++x)
                for (int32_t p = 0; p < 3; ++p)
                    HostDocumentSetSample(&doc, x, y, p, double((x + y * 2 + p * 50) % 256));
        return doc;
    }

    // The run up to the dialog: the selectors, then the records locked, then the dialog's start.
    void OpenDialog(HostConfig config = HostConfig())
    {
        host = std::make_unique<HostSession>(PluginDispatch, Document(), config);
        ASSERT_EQ(host->CallSelector(kSelectorParameters), 0);
        ASSERT_EQ(host->CallSelector(kSelectorPrepare), 0);
        ASSERT_EQ(host->CallSelector(kSelectorStart), 0);
        gFilterRecord = &host->Record();
        gDataHandle = &host->DataSlot();
        gResult = &result;
        ASSERT_TRUE(LockPluginHandles());
        HeadlessDialogAddMainItems(&dialog);
        dialog.editNotice = ApplyNumberFieldEdit;
        gHeadlessChooser = &dialog;
        gSettings->previewEnabled = 1;
        gMainDialogWindow = Window();
        MainDialogStart(Window(), gWorkState);
        ASSERT_EQ(result, 0);
    }
    void TearDown() override
    {
        if (host) {
            HostUnlockHandle(reinterpret_cast<Handle>(host->DataSlot()));
            HostUnlockHandle(host->Record().parameters);
            host->CallSelector(kSelectorFinish);
        }
        host.reset();
        gHeadlessChooser = nullptr;
        gMainDialogWindow = nullptr;
        gFilterRecord = nullptr;
        gDataHandle = nullptr;
        gResult = nullptr;
        gSettings = nullptr;
        gWorkState = nullptr;
        TempFolderTest::TearDown();
    }

    void* Window() { return &dialog; }
    void Click(int32_t id) { MainDialogCommand(Window(), gWorkState, id, kCodeClicked); }
    void Type(int32_t id, const char* text) { DlgSetItemText(Window(), id, text); }
    void ChooseItem(int32_t list, int32_t value)
    {
        dialog.items[list].selection = value - 1;
        MainDialogCommand(Window(), gWorkState, list, kCodeListChanged);
    }
    // The re-render timer fires.
    void Tick() { MainDialogTimer(Window(), gWorkState, kRerenderTimer); }
    bool TimerRunning() const { return dialog.timers.count(kRerenderTimer) != 0; }
    size_t Advances() const { return host->AdvanceLog().size(); }

    std::unique_ptr<HostSession> host;
    int16_t result = 0;
    HeadlessDialog dialog;
};
