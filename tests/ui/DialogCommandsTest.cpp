// The main dialog's commands in a live run: when they render, the undo steps they take, the
// cycle, random, reset and little-planet buttons, the colour choosers, the slider drag, OK and
// Cancel.
#include <cstring>

#include "DialogRunFixture.h"
#include "host/DialogServices.h"
#include "projection/ProjectionNames.h"
#include "ui/ControlTable.h"
#include "ui/DialogServices.h"

using DialogCommands = DialogRunFixture;

namespace {

// A raw byte copy of the global settings as they stand, used to record states for later
// comparison.
SettingsRecord Copy()
{
    SettingsRecord s;
    std::memcpy(static_cast<void*>(&s), gSettings, sizeof s);
    return s;
}

// The settings a user sees: the view, the lists and the boxes.
void ExpectSameView(const SettingsRecord& a, const SettingsRecord& b, int step)
{
    // step is streamed into every failure so a loop's round can be told apart.
    EXPECT_EQ(a.latitude, b.latitude) << step;
    EXPECT_EQ(a.longitude, b.longitude) << step;
    EXPECT_EQ(a.spin, b.spin) << step;
    EXPECT_EQ(a.fov, b.fov) << step;
    EXPECT_EQ(a.outputProjection, b.outputProjection) << step;
    EXPECT_EQ(a.inputProjection, b.inputProjection) << step;
    EXPECT_EQ(a.glueMode, b.glueMode) << step;
    EXPECT_EQ(a.flip, b.flip) << step;
    EXPECT_EQ(a.gridSpacing, b.gridSpacing) << step;
}

}  // namespace

TEST_F(DialogCommands, TypingRendersOnceAfterTheTimer)
{
    OpenDialog();
    // Both auto-preview states are covered: in each, the timer and not the edit causes the render.
    for (bool autoPreview : {true, false}) {
        dialog.items[kIdAutoPreview].checked = autoPreview;
        gSettings->autoPreview = autoPreview;
        const size_t advances = Advances();
        const int32_t draws = dialog.paneDraws;
        Type(kIdLatitudeField, "3");
        // The second edit restarts the one timer, so the two edits give a single render.
        Type(kIdLatitudeField, "33");
        EXPECT_TRUE(TimerRunning());
        EXPECT_EQ(Advances(), advances) << "typing itself renders nothing";
        // The timer's stored period is 1000.
        EXPECT_EQ(dialog.timers[kRerenderTimer], 1000);
        // Firing the timer transfers the typed text, draws the pane once and removes the timer.
        Tick();
        EXPECT_FALSE(TimerRunning()) << "the timer is one-shot";
        EXPECT_EQ(dialog.paneDraws, draws + 1);
        EXPECT_GT(Advances(), advances) << "one preview render";
        // The setting comes from the last text typed, "33".
        EXPECT_EQ(gSettings->latitude, 33.0f);
    }
}

TEST_F(DialogCommands, AutoPreviewDecidesWhoRenders)
{
    OpenDialog();
    struct Case {
        int32_t id;
        bool rendersWithAutoPreviewOff;
    };
    // With auto preview off, only zoom out redraws the pane. The other commands leave the pane as
    // it is.
    const Case cases[] = {
        {kIdCycleOutput, false}, {kIdReset, false}, {kIdFlip, false}, {kIdZoomOut, true}, {kIdSave, false},
    };
    gWorkState->fitDivisor = 2;  // room to zoom out
    // A zoom divisor below the fit divisor, so zoom out has a step to take.
    gSettings->zoomDivisor = 1;
    dialog.items[kIdAutoPreview].checked = false;
    gSettings->autoPreview = 0;
    for (const Case& c : cases) {
        const int32_t draws = dialog.paneDraws;
        Click(c.id);
        EXPECT_EQ(dialog.paneDraws > draws, c.rendersWithAutoPreviewOff) << c.id;
    }
    // Turning auto preview on renders; turning it off renders once more, the flag still set.
    dialog.items[kIdAutoPreview].checked = true;
    int32_t draws = dialog.paneDraws;
    Click(kIdAutoPreview);
    EXPECT_EQ(dialog.paneDraws, draws + 1);
    dialog.items[kIdAutoPreview].checked = false;
    // The flag still reads 1 while the box is unchecked, so the click handles turning the preview
    // off.
    gSettings->autoPreview = 1;
    draws = dialog.paneDraws;
    Click(kIdAutoPreview);
    EXPECT_EQ(dialog.paneDraws, draws + 1);
}

TEST_F(DialogCommands, UndoWalksBackAndForth)
{
    OpenDialog();
    std::vector<SettingsRecord> states{Copy()};
    Type(kIdLatitudeField, "12.25");
    // The tick commits the typed latitude, making it a state that undo can return to.
    Tick();
    states.push_back(Copy());
    // ChooseItem selects index 15, so outputProjection becomes 16.
    ChooseItem(kIdOutputList, 16);
    states.push_back(Copy());
    Click(kIdCycleBlend);
    states.push_back(Copy());
    Click(kIdReset);
    states.push_back(Copy());
    ASSERT_EQ(states[1].latitude, 12.25f);
    ASSERT_EQ(states[2].outputProjection, 16);
    ASSERT_EQ(states[3].glueMode, 2);
    // Undo goes to the state before the last change, and undo again comes back.
    for (int round = 0; round < 3; ++round) {
        Click(kIdUndo);
        ExpectSameView(Copy(), states[3], round);
        Click(kIdUndo);
        ExpectSameView(Copy(), states[4], round);
    }
    // The controls show what undo restored.
    Click(kIdUndo);
    EXPECT_EQ(dialog.items[kIdBlendList].selection, 1);
}

TEST_F(DialogCommands, CycleButtonsWrap)
{
    OpenDialog();
    struct Case {
        int32_t id;
        // A pointer to member lets one loop drive five different int32_t fields.
        int32_t SettingsFields::*field;
        int32_t last;
    };
    const Case cases[] = {{kIdCycleBlend, &SettingsFields::glueMode, 62},
                          {kIdCycleGrid, &SettingsFields::gridSpacing, 7},
                          {kIdCycleQuality, &SettingsFields::previewQuality, 3},
                          {kIdCycleInput, &SettingsFields::inputProjection, 32},
                          {kIdCycleOutput, &SettingsFields::outputProjection, 300}};
    for (const Case& c : cases) {
        // Starting one below the last value, two clicks show the step up to the last value and
        // then the wrap to 1.
        gSettings->*c.field = c.last - 1;
        // The controls must show the start value before the click, since the cycle works from the
        // dialog.
        TransferSettingsToControls(gWorkState, Window());
        Click(c.id);
        EXPECT_EQ(gSettings->*c.field, c.last) << c.id;
        Click(c.id);
        EXPECT_EQ(gSettings->*c.field, 1) << c.id;
    }
    // The 32-bit module's outputs end at 295: its output button wraps there.
    UseOutputListCount(295);
    gSettings->outputProjection = 294;
    TransferSettingsToControls(gWorkState, Window());
    Click(kIdCycleOutput);
    EXPECT_EQ(gSettings->outputProjection, 295);
    Click(kIdCycleOutput);
    EXPECT_EQ(gSettings->outputProjection, 1);
    // Restores the 64-bit count so later tests see the full list.
    UseOutputListCount(kOutputListCount64);
}

TEST_F(DialogCommands, ResetLittlePlanetAndRandom)
{
    OpenDialog();
    Type(kIdLatitudeField, "45.5");
    Type(kIdSpinField, "-30");
    // The tick commits both typed fields before the reset.
    Tick();
    // Reset zeroes latitude and spin, both their floats and their integer copies, and rewrites the
    // field text.
    Click(kIdReset);
    EXPECT_EQ(gSettings->latitude, 0.0f);
    EXPECT_EQ(gSettings->latitudeInt, 0);
    EXPECT_EQ(gSettings->spin, 0.0f);
    EXPECT_EQ(gSettings->spinInt, 0);
    EXPECT_EQ(dialog.items[kIdLatitudeField].text, "0");
    // The little-planet button also names the settings and selects the output list item for its
    // projection.
    Click(kIdLittlePlanet);
    EXPECT_STREQ(gSettings->settingsName, "little planet.r2u");
    EXPECT_EQ(gSettings->latitude, -90.0f);
    EXPECT_EQ(dialog.items[kIdOutputList].selection, gSettings->outputProjection - 1);
    Click(kIdConstrained);
    EXPECT_STREQ(gSettings->settingsName, "random settings");
    // The int32_t cast truncates, so a fractional random latitude such as 45.5 would give 45,
    // which fails the check. The check holds only when the latitude is a multiple of 90.
    EXPECT_EQ(int32_t(gSettings->latitude) % 90, 0);
}

TEST_F(DialogCommands, HostPickerAppliesOnlyAChoice)
{
    HostConfig config;
    config.colorServicesAnswer = RGBColor{65535, 0, 32768};
    OpenDialog(config);
    Click(kIdTabColor);
    EXPECT_EQ(gSettings->tabColor.red, 65535) << "255 from the picker is full white again";
    EXPECT_EQ(gSettings->tabColor.green, 0);
    // The host's 16-bit answer goes through 8 bits and back by ×257: 32768 becomes 128, which
    // becomes 32896.
    EXPECT_EQ(gSettings->tabColor.blue, 128 * 257);
    const RGBColor before = gSettings->tabColor;
    // The host now reports a cancel, so the next pick must leave the colour alone.
    host->Config().colorServicesResult = kUserCanceledErr;
    Click(kIdTabColor);
    EXPECT_EQ(gSettings->tabColor.blue, before.blue) << "a cancelled pick changes nothing";
    // Both clicks reach the host picker, the cancelled one included.
    EXPECT_EQ(host->Counters().colorServicesCalls, 2);
}

TEST_F(DialogCommands, SystemChooserWithoutHostPicker)
{
    HostConfig config;
    config.colorServices = false;
    OpenDialog(config);
    const RGBColor before = gSettings->backdropColor;
    // The system chooser declines this time.
    dialog.chooserAnswers = false;
    const int32_t draws = dialog.paneDraws;
    Click(kIdBackdropColor);
    EXPECT_EQ(gSettings->backdropColor.red, before.red);
    EXPECT_EQ(dialog.paneDraws, draws) << "a cancelled choice asks for no render";
    dialog.chooserAnswers = true;
    // The chooser answers in 8 bits, which become 16 bits by ×257: 255 gives 65535 and 1 gives
    // 257.
    dialog.chooserColour[0] = 255;
    dialog.chooserColour[1] = 1;
    dialog.chooserColour[2] = 0;
    Click(kIdBackdropColor);
    EXPECT_EQ(gSettings->backdropColor.red, 65535);
    EXPECT_EQ(gSettings->backdropColor.green, 257);
    EXPECT_EQ(dialog.chooserCalls, 2);
}

TEST(SliderFormula, PixelToValue)
{
    // The latitude slider: 61 to 301, -90 to 90; value = -90 + (x - 62) x 180 / 226, truncated.
    const ControlRect slider = GetControlRect(kIdLatitudeSlider);
    struct Case {
        int32_t x, value;
    };
    // The arithmetic is integer and divides last. x = 64 gives 2 × 180 / 226 = 1, so -89. x = 177
    // gives 20700 / 226 = 91, so 1. x = 288 gives exactly 180, so 90. Pixels outside the track
    // clamp to -90 or 90.
    const Case cases[] = {{0, -90}, {61, -90}, {62, -90}, {63, -90}, {64, -89}, {175, 0},
                          {176, 0}, {177, 1}, {287, 89}, {288, 90}, {300, 90}, {900, 90}};
    for (const Case& c : cases)
        EXPECT_EQ(SliderValueAt(slider, -90, 90, c.x), c.value) << c.x;
    const ControlRect tabs = GetControlRect(kIdTabsSlider);
    // The same track with range 0 to 100: 113 × 100 / 226 = 50.
    EXPECT_EQ(SliderValueAt(tabs, 0, 100, 62 + 113), 50);
}

TEST_F(DialogCommands, SliderDragGivesTheFormulaValue)
{
    OpenDialog();
    const ControlRect r = GetControlRect(kIdLongitudeSlider);
    const int32_t y = r.top + 5;
    // A press on the slider starts the drag, captures the pointer and posts one move.
    MainDialogPress(Window(), gWorkState, r.left + 10, y, false, false);
    EXPECT_EQ(gSettings->dialogArea.dragControl, kIdLongitudeSlider);
    EXPECT_TRUE(dialog.captured);
    ASSERT_EQ(dialog.postedMoves.size(), 1u);
    for (int32_t x : {r.left + 10, r.left + 100, r.right + 50}) {
        TrackControlDrag(Window(), gWorkState, x, y);
        // The expected value is the formula taken 4 pixels left of the pointer.
        const int32_t want = SliderValueAt(r, -180, 180, x - 4);
        EXPECT_EQ(GetStoredValue(kIdLongitudeSlider), want) << x;
        EXPECT_EQ(dialog.items[kIdLongitudeField].text, std::to_string(want)) << x;
        // Drag updates write the slider and field directly, so no re-render timer starts.
        EXPECT_FALSE(TimerRunning());
    }
    FinishControlDrag(Window(), gWorkState);
    EXPECT_FALSE(dialog.captured);
    // The last move, 50 pixels past the right end, clamps to 180, and finishing the drag commits
    // that value.
    EXPECT_EQ(gSettings->longitude, 180.0f);
    // -1 marks that no drag is in progress.
    EXPECT_EQ(gSettings->dialogArea.dragControl, -1);
}

TEST_F(DialogCommands, DisabledSliderTakesNoPress)
{
    OpenDialog();
    ChooseItem(kIdOutputList, 1);  // no field of view
    const ControlRect r = GetControlRect(kIdFovSlider);
    MainDialogPress(Window(), gWorkState, r.left + 10, r.top + 5, false, false);
    // Neither a drag nor a capture starts on the disabled slider.
    EXPECT_EQ(gSettings->dialogArea.dragControl, -1);
    EXPECT_FALSE(dialog.captured);
}

TEST_F(DialogCommands, OkKeepsAPendingHostErrorAndCancelRestores)
{
    OpenDialog();
    Type(kIdLatitudeField, "20");
    // A pending host error is planted before OK. OK must keep it and still commit the untimed
    // typed latitude.
    result = -30;
    EXPECT_TRUE(EndMainDialog(gWorkState, kIdOk, Window()));
    EXPECT_EQ(result, -30);
    EXPECT_EQ(dialog.endCode, kDialogEndOk);
    EXPECT_EQ(gSettings->latitude, 20.0f);
}

TEST_F(DialogCommands, CancelPutsBackTheOpeningSettings)
{
    OpenDialog();
    const SettingsRecord opening = Copy();
    Type(kIdLatitudeField, "20");
    ChooseItem(kIdOutputList, 5);
    Click(kIdCancel);
    EXPECT_EQ(dialog.endCode, kDialogEndCancel);
    // Cancel reports the user-cancel result and restores the opening view.
    EXPECT_EQ(result, kUserCanceledErr);
    ExpectSameView(Copy(), opening, 0);
}

TEST_F(DialogCommands, OkAndCancelWaitForThePresetRefresh)
{
    OpenDialog();
    gPresetRefreshBusy = 1;
    // While the preset refresh is busy, both OK and Cancel decline to end the dialog, and no end
    // code is set.
    EXPECT_FALSE(EndMainDialog(gWorkState, kIdOk, Window()));
    EXPECT_FALSE(EndMainDialog(gWorkState, kIdCancel, Window()));
    EXPECT_EQ(dialog.endCode, 0);
    // The global is cleared so later tests are not blocked.
    gPresetRefreshBusy = 0;
}

TEST_F(DialogCommands, UnknownItemCommandChangesNothing)
{
    OpenDialog();
    const SettingsRecord before = Copy();
    // Neither command id maps to a control, and the blend setting stays unchanged.
    MainDialogCommand(Window(), gWorkState, 2404, 0);
    MainDialogCommand(Window(), gWorkState, 9000, 0);
    EXPECT_EQ(gSettings->glueMode, before.glueMode);
    // Command 2000 + 2 selects item index 2, so glueMode becomes 3.
    MainDialogCommand(Window(), gWorkState, 2000 + 2, 0);
    EXPECT_EQ(gSettings->glueMode, 3) << "a listed item's command chooses it";
}

// A list closed without a choice shows the setting in force again, whatever item its selection
// followed meanwhile, and OK keeps that setting; nothing renders for it.
TEST_F(DialogCommands, AListClosedWithoutAChoiceShowsTheSettingInForce)
{
    OpenDialog();
    ChooseItem(kIdOutputList, 5);
    const size_t advances = Advances();
    dialog.items[kIdOutputList].selection = 40;  // the item under the pointer while the list was open
    // The cancelled list returns to selection 4, the setting in force (5) minus one.
    MainDialogCommand(Window(), gWorkState, kIdOutputList, kCodeListCancelled);
    EXPECT_EQ(dialog.items[kIdOutputList].selection, 4);
    EXPECT_EQ(Advances(), advances);
    Click(kIdOk);
    EXPECT_EQ(gSettings->outputProjection, 5);
}
