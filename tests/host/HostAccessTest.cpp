// Accessors, image-mode tests, host procedures and the 16/32-bit rectangle fields.
#include "HostFixture.h"

#include <vector>

#include "render/HostPixelOutput.h"

using HostAccessTest = BareHostTest;

static OSErr AdvanceOk() { return 0; }
static OSErr AdvanceFails() { return -36; }
static OSErr DisplayNothing(const PSPixelMap*, const VRect*, int32_t, int32_t, void*) { return 0; }

// The list is static, so the test that uses it clears it first. RecordProgress appends each (done,
// total) pair it is given.
static std::vector<std::pair<int32_t, int32_t>> gProgressCalls;
static void RecordProgress(int32_t done, int32_t total) { gProgressCalls.push_back({done, total}); }

// Each row gives a mode and depth with the expected depth-class predicates and the mode's 8-bit
// counterpart. Lab, CMYK, multichannel and duotone rows belong to no class.
TEST_F(HostAccessTest, ImageModePredicates)
{
    struct Case {
        int16_t mode;
        int32_t depth;
        bool is8, is16, is32;
        int32_t to8;
    } cases[] = {
        {kModeGrayScale, 8, true, false, false, 1}, {kModeRGBColor, 8, true, false, false, 3},
        {kModeGray16, 16, false, true, false, 1},   {kModeRGB48, 16, false, true, false, 3},
        {kModeRGB96, 32, false, false, true, 3},    {kModeGray32, 32, false, false, true, 1},
        {kModeLab48, 16, false, false, false, 9},   {kModeCMYK64, 16, false, false, false, 4},
        {kModeDeepMultichannel, 16, false, false, false, 7},
        {kModeDuotone16, 16, false, false, false, 8}, {kModeMultichannel, 8, false, false, false, 7},
        {kModeCMYKColor, 8, false, false, false, 4},
    };
    for (const Case& c : cases) {
        record.imageMode = c.mode;
        record.depth = c.depth;
        EXPECT_EQ(HostIs8BitImage(), c.is8) << c.mode;
        EXPECT_EQ(HostIs16BitImage(), c.is16) << c.mode;
        EXPECT_EQ(HostIs32BitImage(), c.is32) << c.mode;
        EXPECT_EQ(ImageModeTo8Bit(c.mode), c.to8) << c.mode;
    }
    // Two planes count as grayscale and three do not.
    record.planes = 2;
    EXPECT_TRUE(HostIsGrayscale());
    record.planes = 3;
    EXPECT_FALSE(HostIsGrayscale());
    // Of filter cases 1 to 7, only 4 and 5 are editable transparency.
    for (int16_t filterCase = 1; filterCase <= 7; ++filterCase) {
        record.filterCase = filterCase;
        EXPECT_EQ(HostIsEditableTransparency(), filterCase == 4 || filterCase == 5);
    }
}

TEST_F(HostAccessTest, PreviewProcsAndFloatOutput)
{
    // The preview procedures count as present only when advanceState, displayPixels and
    // samplingSupport are all set. Clearing any one of them reports them lacking again.
    EXPECT_TRUE(HostLacksPreviewProcs());
    record.advanceState = AdvanceOk;
    record.samplingSupport = 1;
    EXPECT_TRUE(HostLacksPreviewProcs());  // no displayPixels
    record.displayPixels = DisplayNothing;
    EXPECT_FALSE(HostLacksPreviewProcs());
    record.samplingSupport = 0;
    EXPECT_TRUE(HostLacksPreviewProcs());

    // Float output needs a 32-bit RGB image and run mode 0. Run modes 1 and 2 both report false.
    record.imageMode = kModeRGB96;
    record.depth = 32;
    settings->runMode = 0;
    EXPECT_TRUE(IsFloatOutput());
    settings->runMode = 1;
    EXPECT_FALSE(IsFloatOutput());
    settings->runMode = 2;
    EXPECT_FALSE(IsFloatOutput());  // no export image
}

TEST_F(HostAccessTest, ProceduresReportThroughTheResultWord)
{
    gProgressCalls.clear();
    record.progressProc = RecordProgress;
    // A done count of 0 reaches the host procedure as 1, with the total unchanged.
    HostReportProgress(0, 10);
    ASSERT_EQ(gProgressCalls.size(), 1u);
    EXPECT_EQ(gProgressCalls[0], std::make_pair(1, 10));

    // The host procedure's error is stored in the fixture's result word through gResult.
    record.advanceState = AdvanceFails;
    HostAdvanceState();
    EXPECT_EQ(result, -36);
    // With no abort procedure in the record, HostTestAbort reports no abort.
    EXPECT_FALSE(HostTestAbort());  // no abort procedure
}

// Until bigDocumentData is set, the 16-bit filterRect and inRect are read and written. Once it is
// set, the 32-bit fields are used, so a bound of 65536, which no int16_t can hold, survives.
TEST_F(HostAccessTest, RectanglesUseTheBigDocumentFieldsWhenOffered)
{
    record.filterRect = Rect{1, 2, 3, 4};
    EXPECT_EQ(HostGetFilterRect().right, 4);
    HostSetInRect(VRect{0, 0, 10, 20});
    EXPECT_EQ(record.inRect.right, 20);

    BigDocumentData big{};
    big.filterRect32 = VRect{0, 0, 40000, 65536};
    record.bigDocumentData = &big;
    EXPECT_EQ(HostGetFilterRect().right, 65536);
    HostSetOutRect(VRect{0, 0, 40000, 65536});
    // VRect order is top, left, bottom, right, so the bottom of 40000 shows in outRect32.bottom.
    EXPECT_EQ(big.outRect32.bottom, 40000);
    EXPECT_EQ(big.PluginUsing32BitCoordinates, 1);
    EXPECT_EQ(record.outRect.right, 0);  // the 16-bit field is left alone
}
