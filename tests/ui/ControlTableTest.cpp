// The control table: kinds and slider pairs, captions, layout rectangles and the press hit test.
#include <gtest/gtest.h>

#include <set>

#include "ui/ControlTable.h"

// A slider and its number field share one row, found from either id. The slider is always
// `controlId` and the field `numberFieldId`, with the slider's range and track bitmap 177 in both
// cases. For example, 37 and 86 both give the range -90 to 90.
TEST(ControlTable, SliderPairIsFoundByEitherId)
{
    struct Case {
        int32_t slider, field, minimum, maximum;
    };
    const Case cases[] = {{37, 86, -90, 90}, {57, 91, -180, 180}, {39, 85, -180, 180},
                          {103, 104, 0, 180}, {59, 92, 0, 100},   {61, 93, 0, 100}};
    for (const Case& c : cases) {
        for (int32_t id : {c.slider, c.field}) {
            const ControlTableRow row = LookupControlTable(id);
            EXPECT_EQ(row.controlId, c.slider) << id;
            EXPECT_EQ(row.numberFieldId, c.field) << id;
            EXPECT_EQ(row.minimum, c.minimum) << id;
            EXPECT_EQ(row.maximum, c.maximum) << id;
            EXPECT_EQ(row.trackBitmap, 177) << id;
        }
        EXPECT_EQ(GetControlKind(c.slider), kKindSlider);
        EXPECT_EQ(GetControlKind(c.field), kKindNumberField);
    }
}

TEST(ControlTable, KindsOfTheResourceItems)
{
    struct Case {
        std::set<int32_t> ids;
        int32_t kind;
    };
    // Every id in a set must report that set's kind. The last set collects ids with no kind, -1
    // among them, so a lookup of such an id answers `kKindNone`.
    const Case cases[] = {
        {{4, 28, 30, 48, 71, 90, 105, 118}, kKindCheckBox},
        {{2, 3}, kKindPushButton},
        {{9, 13, 15, 26, 32, 33, 35, 40, 46, 64, 65, 72, 74, 75, 81, 83, 94, 97, 99, 110}, kKindIconButton},
        {{7, 8}, kKindColorSwatch},
        {{12, 21, 51, 52, 73}, kKindPopupList},
        {{25}, kKindLogo},
        {{98}, kKindDotPreview},
        {{10, 47, 113, 112, 111, 108, 80, 78, 27, 6, 29, 20, 68, 66, 42, 87, 77, 44, 24, 88, 95, 89, 19, 14, 16},
         kKindMemoryDot},
        {{18, 34, 1, 119, 150, 199, -1}, kKindNone},
    };
    for (const Case& c : cases)
        for (int32_t id : c.ids)
            EXPECT_EQ(GetControlKind(id), c.kind) << id;
    // Slider 37, logo 25 and memory-dot preview 98 can be dragged, but number field 86 cannot.
    // Popup list 51 takes clicks; label 36 does not.
    EXPECT_TRUE(IsDraggableControl(37));
    EXPECT_TRUE(IsDraggableControl(25));
    EXPECT_TRUE(IsDraggableControl(98));
    EXPECT_FALSE(IsDraggableControl(86));
    EXPECT_TRUE(IsClickableControl(51));
    EXPECT_FALSE(IsClickableControl(36));
}

TEST(ControlTable, LabelsCarryCaptionAndAlignment)
{
    struct Case {
        int32_t id;
        const char* caption;
        int32_t align;
    };
    const Case cases[] = {
        {36, "Latitude", kAlignRight},  {56, "Longitude", kAlignRight},      {102, "FOV", kAlignRight},
        {62, "Background color", kAlignRight}, {70, "Glue", kAlignRight},    {49, "Flip", kAlignLeft},
        {117, "Edges ", kAlignLeft},    {31, "Auto preview", kAlignLeft},    {116, "Transparent gaps", kAlignLeft},
    };
    // For a label row, `GetControlMinimum` returns the alignment, so the minimum field holds
    // alignment for labels. Caption 117 keeps its trailing space.
    for (const Case& c : cases) {
        EXPECT_EQ(GetControlKind(c.id), kKindLabel) << c.id;
        EXPECT_STREQ(GetLabelText(GetControlLabelIndex(c.id)), c.caption) << c.id;
        EXPECT_EQ(GetControlMinimum(c.id), c.align) << c.id;
    }
    // Colour swatches 7 and 8 reach their text through their row's `labelIndex`. Label indexes 1
    // and 99 have no caption and give the placeholder string.
    EXPECT_STREQ(GetLabelText(LookupControlTable(7).labelIndex), "Choose the tab color.");
    EXPECT_STREQ(GetLabelText(LookupControlTable(8).labelIndex), "Choose the backdrop color.");
    EXPECT_STREQ(GetLabelText(1), "-undef string-");
    EXPECT_STREQ(GetLabelText(99), "-undef string-");
}

TEST(ControlTable, LayoutRectangles)
{
    struct Case {
        int32_t id;
        ControlRect rect;
    };
    // Id 0 spans the whole client area, 865 by 644. The rest are left, top, right, bottom, with
    // right and bottom lying just past the last pixel.
    const Case cases[] = {
        {0, {0, 0, 865, 644}},       {37, {61, 20, 301, 32}},     {86, {310, 18, 333, 34}},
        {3, {786, 602, 848, 630}},   {34, {648, 500, 683, 518}},  {51, {61, 444, 195, 461}},
        {18, {347, 0, 863, 488}},    {98, {348, 505, 444, 601}},  {10, {330, 494, 342, 506}},
        {16, {446, 517, 458, 529}},  {76, {483, 548, 854, 566}},  {25, {12, 605, 36, 629}},
    };
    for (const Case& c : cases) {
        const ControlRect r = GetControlRect(c.id);
        EXPECT_EQ(r.left, c.rect.left) << c.id;
        EXPECT_EQ(r.top, c.rect.top) << c.id;
        EXPECT_EQ(r.right, c.rect.right) << c.id;
        EXPECT_EQ(r.bottom, c.rect.bottom) << c.id;
    }
    // Ids without a place, -1 and 500 among them, come back as empty rectangles of zero width and
    // height.
    for (int32_t id : {119, 120, 199, 500, -1}) {
        const ControlRect r = GetControlRect(id);
        EXPECT_EQ(r.right - r.left, 0) << id;
        EXPECT_EQ(r.bottom - r.top, 0) << id;
    }
    // Every control of the table has a place, inside the client area.
    for (int32_t id = 1; id < kControlIdCount; ++id) {
        if (GetControlKind(id) == kKindNone)
            continue;
        const ControlRect r = GetControlRect(id);
        EXPECT_LT(r.left, r.right) << id;
        EXPECT_LT(r.top, r.bottom) << id;
        EXPECT_GE(r.left, 0) << id;
        EXPECT_LE(r.right, kClientWidth) << id;
        EXPECT_LE(r.bottom, kClientHeight) << id;
    }
}

TEST(ControlTable, MemoryDotSlots)
{
    // Slot numbers out of range are clamped: slot -3 gives the id of slot 0 (10), and slot 40
    // gives that of slot 24 (16). Inside the range, `MemoryDotSlotOfControl` undoes the mapping,
    // and a non-dot id such as 18 gives -1.
    EXPECT_EQ(MemoryDotControlId(0), 10);
    EXPECT_EQ(MemoryDotControlId(24), 16);
    EXPECT_EQ(MemoryDotControlId(-3), 10);
    EXPECT_EQ(MemoryDotControlId(40), 16);
    for (int32_t slot = 0; slot < kMemoryDotSlots; ++slot)
        EXPECT_EQ(MemoryDotSlotOfControl(MemoryDotControlId(slot)), slot);
    EXPECT_EQ(MemoryDotSlotOfControl(18), -1);
}

namespace {

// The hit test gets each rectangle through this callback. A rectangle with no width counts as no
// place, so placeless ids never take a press.
bool TableRect(int32_t id, ControlRect* rect, void*)
{
    *rect = GetControlRect(id);
    return rect->right > rect->left;
}

}  // namespace

TEST(ControlTable, PressHitTest)
{
    int32_t enabled[kControlIdCount];
    for (int32_t& flag : enabled)
        flag = 1;
    struct Case {
        int32_t x, y, id;
    };
    // Slider 37 spans {61, 20, 301, 32}: (61, 20) and (300, 31) fall inside and (301, 25) outside,
    // so the right edge is excluded. Field 86 spans {310, 18, 333, 34} and button 3 spans {786,
    // 602, 848, 630}. Their points fall inside those rectangles and still return -1.
    const Case cases[] = {
        {61, 20, 37},    // a slider's top-left corner is inside
        {300, 31, 37},   // its last pixel too
        {301, 25, -1},   // right edge is outside
        {400, 100, 18},  // the preview
        {335, 500, 10},  // a memory dot
        {20, 610, 25},   // the logo
        {400, 550, 98},  // the memory-dot preview
        {320, 25, -1},   // a number field takes no press
        {790, 610, -1},  // nor a push button
    };
    for (const Case& c : cases)
        EXPECT_EQ(HitTestControls(c.x, c.y, enabled, TableRect, nullptr), c.id) << c.x << "," << c.y;
    // Clearing a flag removes the control from the hit test even though its rectangle still covers
    // the point; (100, 25) lies inside slider 37.
    enabled[10] = 0;
    enabled[37] = 0;
    EXPECT_EQ(HitTestControls(335, 500, enabled, TableRect, nullptr), -1);
    EXPECT_EQ(HitTestControls(100, 25, enabled, TableRect, nullptr), -1);
}
