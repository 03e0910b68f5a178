// Which controls each output enables.
#include "DialogFixture.h"

using ControlEnabling = DialogFixture;

// The trait sets build on one another from the default `plain`: `net` adds `usesNet` and
// `usesSolid`, `sphericon` adds one flag to `net`, and `petal` and `grid` each add one flag to
// `plain`. Each row can then show what a single trait changes for an output code.
TEST(OutputControlFlags, StepsInOrder)
{
    const OutputTraits plain{};
    OutputTraits net = plain;
    net.usesNet = true;
    net.usesSolid = true;
    OutputTraits sphericon = net;
    sphericon.sphericon = true;
    OutputTraits petal = plain;
    petal.petalBase = true;
    OutputTraits grid = plain;
    grid.faceGrid = true;
    struct Case {
        int32_t output;
        OutputTraits traits;
        bool fov, tabs, faces, facesExport;
    };
    // The same code with different traits shows that the traits alone move the flags. Output 288
    // enables only fov when plain, but with `net` it also enables faces and facesExport. Output
    // 300 enables fov and tabs when plain, and nothing with `petal`. The last row fills its traits
    // by position.
    const Case cases[] = {
        {1, plain, false, false, false, false},
        {14, plain, true, false, false, false},
        {298, plain, true, false, false, false},
        {300, plain, true, true, false, false},
        {288, plain, true, false, false, false},
        {288, net, true, false, true, true},
        {177, plain, false, true, false, false},
        {198, net, false, true, true, true},
        {190, sphericon, false, false, true, true},
        {70, net, false, false, true, true},
        {256, net, false, false, true, true},
        {159, net, false, false, true, true},
        {120, net, false, true, true, true},
        {16, petal, false, false, false, false},
        {300, petal, false, false, false, false},
        {76, grid, true, false, false, false},
        {76, OutputTraits{false, false, false, false, false, true, true}, true, false, false, false},
    };
    for (const Case& c : cases) {
        const OutputControlFlags f = ComputeOutputControlFlags(c.output, c.traits);
        EXPECT_EQ(f.fov, c.fov) << c.output;
        EXPECT_EQ(f.tabs, c.tabs) << c.output;
        EXPECT_EQ(f.faces, c.faces) << c.output;
        EXPECT_EQ(f.facesExport, c.facesExport) << c.output;
        // Blend is expected to be on for every row, whatever the output or traits.
        EXPECT_TRUE(f.blend) << c.output;
    }
}

// Control 51 takes the output code as its value. After each transfer, 102 to 104 must follow fov
// and 58, 59 and 92 must follow tabs.
TEST_F(ControlEnabling, ChoosingAnOutputGreysItsGroups)
{
    struct Case {
        int32_t output;
        bool fov, tabs;
    };
    const Case cases[] = {{14, true, false}, {300, true, true}, {288, true, false}, {180, false, true},
                          {77, true, false}, {1, false, false}, {297, true, false}};
    for (const Case& c : cases) {
        SetControlValue(Window(), 51, float(c.output));
        // The count is read before the transfer, so the check below proves that this transfer
        // redrew item 58.
        const int32_t redraws = dialog.items[58].redraws;
        TransferControlsToSettings(Window(), gWorkState);
        EXPECT_EQ(gSettings->outputProjection, c.output);
        for (int32_t id : {102, 103, 104})
            EXPECT_EQ(IsControlEnabled(id), c.fov) << c.output << " id " << id;
        for (int32_t id : {58, 59, 92})
            EXPECT_EQ(IsControlEnabled(id), c.tabs) << c.output << " id " << id;
        EXPECT_GT(dialog.items[58].redraws, redraws) << "the tab label is redrawn at once";
        // With the fixture's default image, 73 and 81 stay on for every output here; the
        // float-image test below turns them off.
        EXPECT_TRUE(IsControlEnabled(73));
        EXPECT_TRUE(IsControlEnabled(81));
    }
    // Check boxes are disabled as windows.
    SetControlValue(Window(), 51, 1.0f);
    TransferControlsToSettings(Window(), gWorkState);
    // Output 1 leaves fov and tabs off in the rows above. Whatever state 105 ends in, its window
    // must agree with the flag table.
    EXPECT_EQ(dialog.items[105].enabled, IsControlEnabled(105));
}

TEST_F(ControlEnabling, FlagsCoverIdTwoHundred)
{
    // The 77 is a sentinel in another array of the work buffer. The reset must set entry 200 back
    // to 1 and leave the sentinel as it was.
    workBuffer->controlEnabled[200] = 0;
    workBuffer->rampTable[0] = 77;
    ResetControlEnableFlags(gWorkState);
    EXPECT_EQ(workBuffer->controlEnabled[200], 1);
    EXPECT_EQ(workBuffer->rampTable[0], 77) << "the reset stays inside its array";
}

TEST_F(ControlEnabling, BlendStaysOffForFloatImages)
{
    // For a 32-bit `kModeRGB96` image, enabling turns off 73, 70 and 81. A later transfer must not
    // turn them back on, yet item 73's window itself stays enabled.
    record.imageMode = kModeRGB96;
    record.depth = 32;
    ApplyAllControlEnabling(Window());
    EXPECT_FALSE(IsControlEnabled(73));
    EXPECT_FALSE(IsControlEnabled(70));
    EXPECT_FALSE(IsControlEnabled(81));
    TransferControlsToSettings(Window(), gWorkState);
    EXPECT_FALSE(IsControlEnabled(70)) << "a later transfer keeps them off";
    EXPECT_TRUE(dialog.items[73].enabled) << "the list stays a usable window";
}
