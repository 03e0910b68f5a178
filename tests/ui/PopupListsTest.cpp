// The pop-up lists: items in order, command ids, texts.
#include "DialogFixture.h"
#include "projection/ProjectionNames.h"

using PopupLists = DialogFixture;

TEST_F(PopupLists, ItemsAndCommandIdsInFillingOrder)
{
    // The five lists below hold 62 + 32 + 300 + 7 + 3 = 404 entries, so the last filled index is
    // 403.
    ASSERT_EQ(gPopupItems.lastIndex, 403);
    struct Range {
        int32_t list, count, firstCommand;
    };
    // Each range's first command is the previous one's plus its count: 2000 + 62 = 2062, 2062 + 32
    // = 2094, and so on up to 2401.
    const Range ranges[] = {{73, 62, 2000}, {12, 32, 2062}, {51, 300, 2094}, {21, 7, 2394}, {52, 3, 2401}};
    int32_t index = 0;
    for (const Range& r : ranges) {
        ASSERT_EQ(int32_t(dialog.items[r.list].list.size()), r.count) << r.list;
        // The value starts again at 1 in each list, while index runs on across all lists without
        // resetting.
        for (int32_t value = 1; value <= r.count; ++value, ++index) {
            const PopupItemEntry& e = gPopupItems.entries[index];
            EXPECT_EQ(e.controlId, r.list);
            EXPECT_EQ(e.value, value);
            EXPECT_EQ(e.commandId, r.firstCommand + value - 1);
            // The dialog's list is 0-based, so value k is at position k - 1, and its text must
            // match the table's text for value k.
            EXPECT_EQ(dialog.items[r.list].list[size_t(value - 1)], GetPopupItemText(r.list, value));
            EXPECT_STRNE(GetPopupItemText(r.list, value), "") << r.list << " " << value;
        }
    }
    // Index 403 is value 3 of list 52, whose command is 2401 + 3 - 1 = 2403.
    EXPECT_EQ(gPopupItems.entries[403].controlId, 52);
    EXPECT_EQ(gPopupItems.entries[403].commandId, 2403);
    EXPECT_STREQ(GetPopupItemText(52, 3), "best");
}

TEST_F(PopupLists, Texts)
{
    // A value past a list's count (21 has 7 items), a value of 0, or an unknown list (99) each
    // give "*".
    EXPECT_STREQ(GetPopupItemText(21, 1), "none");
    EXPECT_STREQ(GetPopupItemText(21, 7), "45'");
    EXPECT_STREQ(GetPopupItemText(21, 8), "*");
    EXPECT_STREQ(GetPopupItemText(52, 0), "*");
    EXPECT_STREQ(GetPopupItemText(52, 1), "good");
    EXPECT_STREQ(GetPopupItemText(99, 1), "*");
    EXPECT_STREQ(GetPopupItemText(12, 1), "equirectangular");
    EXPECT_STREQ(GetPopupItemText(12, 29), "soccer");
    EXPECT_STREQ(GetPopupItemText(12, 26), "zenith & nadir");
    EXPECT_STREQ(GetPopupItemText(73, 1), "normal");
    EXPECT_STREQ(GetPopupItemText(51, 300), "disc sphere");
}

TEST_F(PopupLists, CommandChoosesTheItem)
{
    // 2094 + 4 is the fifth command of list 51: its selection is 4 and its value is 5.
    EXPECT_EQ(FindPopupItemCommand(Window(), gWorkState, 2094 + 4), 51);
    EXPECT_EQ(dialog.items[51].selection, 4);
    EXPECT_EQ(GetControlValue(Window(), 51), 5.0) << "item k of the output list is output k + 1";
    EXPECT_EQ(FindPopupItemCommand(Window(), gWorkState, 2403), 52);
    EXPECT_EQ(GetControlValue(Window(), 52), 3.0);
    // An id no item carries chooses nothing (it must not fall back to the first blend mode).
    SetControlValue(Window(), 73, 5.0f);
    // 2404 is one past the last command id.
    EXPECT_EQ(FindPopupItemCommand(Window(), gWorkState, 2404), -1);
    EXPECT_EQ(FindPopupItemCommand(Window(), gWorkState, 5000), -1);
    EXPECT_EQ(GetControlValue(Window(), 73), 5.0);
}

TEST_F(PopupLists, SecondFillGivesTheSameIds)
{
    // Refilling after a reset numbers from 2000 again rather than continuing, so entry 100 still
    // carries 2100.
    ResetPopupItemTable();
    EXPECT_EQ(gPopupItems.lastIndex, -1);
    FillPopupLists(Window(), gWorkState);
    EXPECT_EQ(gPopupItems.lastIndex, 403);
    EXPECT_EQ(dialog.items[51].list.size(), 300u);
    EXPECT_EQ(gPopupItems.entries[100].commandId, 2100);
}

// The 32-bit module lists outputs 1 to 295: its output list ends with "squirclecube" and the
// lists after it take their command ids five earlier.
TEST_F(PopupLists, TheOutputListEndsWhereTheModulesOutputsEnd)
{
    // With 295 outputs, list 51 fills indexes 94 to 388, list 21 starts at index 389 with command
    // 2094 + 295 = 2389, and the last index is 403 - 5 = 398.
    UseOutputListCount(295);
    ResetPopupItemTable();
    FillPopupLists(Window(), gWorkState);
    // The count is restored before the checks, which read the table and controls already filled.
    UseOutputListCount(kOutputListCount64);
    ASSERT_EQ(dialog.items[51].list.size(), 295u);
    EXPECT_EQ(dialog.items[51].list.back(), "squirclecube");
    EXPECT_EQ(gPopupItems.lastIndex, 398);
    EXPECT_EQ(gPopupItems.entries[94 + 294].value, 295);
    EXPECT_EQ(gPopupItems.entries[94 + 295].controlId, 21);
    EXPECT_EQ(gPopupItems.entries[94 + 295].commandId, 2389);
}
