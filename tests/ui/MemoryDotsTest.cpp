// The memory dots in a live run against the test's temporary folder.
#include <filesystem>

#include "DialogRunFixture.h"
#include "host/StringUtils.h"
#include "ui/ControlTable.h"

using MemoryDots = DialogRunFixture;

namespace {

std::string DotFile(int32_t slot)
{
    PathRecord path;
    MakeMemoryDotPath(&path, slot);
    return path.path;
}

// Marks slots as saved in the map file the next start reads.
void SaveMap(std::initializer_list<int32_t> slots)
{
    for (int32_t& entry : gMemoryDotMap)
        entry = 0;
    for (int32_t slot : slots)
        gMemoryDotMap[slot] = 1;
    SaveMemoryDotMap();
}

}  // namespace

TEST_F(MemoryDots, OpeningSettingsGoIntoTheFirstFreeSlot)
{
    SaveMap({0, 1});
    OpenDialog();
    EXPECT_EQ(gMemoryDots.state[0], kDotFilled);
    EXPECT_EQ(gMemoryDots.state[1], kDotFilled);
    EXPECT_EQ(gMemoryDots.state[2], kDotSelected);
    EXPECT_EQ(MemoryDotControlId(2), 113);
    EXPECT_FALSE(MemoryDotSaved(2)) << "the opening settings are kept, not saved for later runs";
    EXPECT_EQ(MemoryDotBitmaps(gMemoryDots.state[2], MemoryDotSaved(2), false), 202);
    EXPECT_TRUE(std::filesystem::exists(DotFile(2)));
    EXPECT_EQ(gMemoryDots.currentSlot, 2);
    for (int32_t slot = 3; slot < kMemoryDotSlots; ++slot)
        EXPECT_EQ(gMemoryDots.state[slot], kDotEmpty) << slot;
}

TEST_F(MemoryDots, AllSavedStoresNothing)
{
    std::initializer_list<int32_t> all = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12,
                                          13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};
    SaveMap(all);
    OpenDialog();
    for (int32_t slot = 0; slot < kMemoryDotSlots; ++slot)
        EXPECT_EQ(gMemoryDots.state[slot], kDotFilled) << slot;
    EXPECT_FALSE(std::filesystem::exists(DotFile(0)));
    EXPECT_EQ(FindFreeMemoryDot(gWorkState), -1);
}

TEST_F(MemoryDots, PressRules)
{
    OpenDialog();  // the opening settings sit in slot 0
    const int32_t dot4 = MemoryDotControlId(4);
    // An empty dot stores the current settings, saved for later runs.
    Type(kIdLatitudeField, "40");
    Tick();
    MainDialogPress(Window(), gWorkState, GetControlRect(dot4).left + 2, GetControlRect(dot4).top + 2, false, false);
    FinishControlDrag(Window(), gWorkState);
    ASSERT_EQ(dialog.postedCommands.size(), 1u) << "a dot press is a click when released";
    Click(dialog.postedCommands.back());
    EXPECT_EQ(gMemoryDots.state[4], kDotSelected);
    EXPECT_TRUE(MemoryDotSaved(4));
    EXPECT_EQ(gMemoryDots.state[0], kDotFilled) << "storing unselects the others";

    // A filled dot recalls its settings and names them after the dot.
    Type(kIdLatitudeField, "-10");
    Tick();
    Click(dot4);
    EXPECT_EQ(gSettings->latitude, 40.0f);
    EXPECT_STREQ(gSettings->settingsName, "dot 5");
    EXPECT_EQ(dialog.items[kIdLatitudeField].text, "40");

    // The control key forgets the saved flag; the right button empties the dot.
    gWorkState->dialogFlags[1] = 1;
    Click(dot4);
    EXPECT_FALSE(MemoryDotSaved(4));
    EXPECT_NE(gMemoryDots.state[4], kDotEmpty);
    gWorkState->dialogFlags[1] = 0;
    gWorkState->dialogFlags[0] = 1;
    Click(dot4);
    EXPECT_EQ(gMemoryDots.state[4], kDotEmpty);
    EXPECT_EQ(gMemoryDots.previewedSlot, -1);
    gWorkState->dialogFlags[0] = 0;

    // An empty dot pressed with the control key stores without saving.
    gWorkState->dialogFlags[1] = 1;
    Click(MemoryDotControlId(7));
    EXPECT_EQ(gMemoryDots.state[7], kDotSelected);
    EXPECT_FALSE(MemoryDotSaved(7));
}

TEST_F(MemoryDots, ReleasedOutsideStillRunsAndHighlightFollowsThePointer)
{
    OpenDialog();
    const int32_t id = MemoryDotControlId(9);
    const ControlRect r = GetControlRect(id);
    MainDialogPress(Window(), gWorkState, r.left + 1, r.top + 1, false, false);
    TrackControlDrag(Window(), gWorkState, r.left + 1, r.top + 1);
    EXPECT_TRUE(gControlValues.value[id] & kDotHighlightBit);
    TrackControlDrag(Window(), gWorkState, r.left + 100, r.top + 100);
    EXPECT_FALSE(gControlValues.value[id] & kDotHighlightBit);
    FinishControlDrag(Window(), gWorkState);
    ASSERT_EQ(dialog.postedCommands.size(), 1u);
    EXPECT_EQ(dialog.postedCommands[0], id);
}

TEST_F(MemoryDots, RecallNamesAndHoverReadsOnce)
{
    OpenDialog();
    bool request = false;
    StoreMemoryDot(gWorkState, Window(), 4);
    Type(kIdLatitudeField, "5");
    Tick();
    RecallMemoryDot(gWorkState, Window(), 4, &request);
    EXPECT_TRUE(request);
    EXPECT_STREQ(gSettings->settingsName, "dot 5");
    // Hovering the dot already previewed changes nothing; an empty one clears the preview.
    HoverMemoryDot(gWorkState, Window(), true, 4);
    EXPECT_EQ(gMemoryDots.previewedSlot, 4);
    HoverMemoryDot(gWorkState, Window(), false, 6);
    EXPECT_EQ(gMemoryDots.previewedSlot, -1);
    // A slot whose file was deleted shows no thumbnail and leaves the preview as it was.
    std::filesystem::remove(DotFile(0));
    HoverMemoryDot(gWorkState, Window(), true, 0);
    EXPECT_EQ(gMemoryDots.previewedSlot, 0);
    EXPECT_FALSE(gWorkState->workBuffer->dotPreviewImage->tiles);
}

TEST_F(MemoryDots, EscapeLeavesTheDotsAsBefore)
{
    SaveMap({3});
    OpenDialog();
    Click(kIdCancel);
    host->CallSelector(kSelectorFinish);
    LoadMemoryDotMap();
    for (int32_t slot = 0; slot < kMemoryDotSlots; ++slot)
        EXPECT_EQ(gMemoryDotMap[slot], slot == 3 ? 1 : 0) << slot;
}
