// Rectangle and colour conversions.
#include <gtest/gtest.h>

#include "host/RectColor.h"

static bool Same(const VRect& a, const VRect& b)
{
    return VRectEqual(a, b);
}

TEST(RectColor, CenterInScaleLimitAndFriends)
{
    VRect r{0, 0, 3, 5}, out{};
    // Spare room is 5 across and 7 down, and each odd half pixel goes before the rectangle, so it
    // lands at left 3 and top 4 and keeps its 3 x 5 size.
    VRectCenterIn(&out, &r, VRect{0, 0, 10, 10});
    EXPECT_EQ(out.left, 3);
    EXPECT_EQ(out.top, 4);
    EXPECT_EQ(out.right - out.left, 5);
    EXPECT_EQ(out.bottom - out.top, 3);

    // Each coordinate is multiplied by m and divided by d: 999/2 gives 499 and -5/2 gives -2. The
    // last case needs 40000 x 65536, which is beyond 32 bits, and must still come back unchanged.
    struct ScaleCase {
        VRect in;
        int32_t m, d;
        VRect expected;
    } scales[] = {
        {{0, 0, 999, 1001}, 1, 2, {0, 0, 499, 500}},
        {{-3, -5, 7, 9}, 1, 2, {-1, -2, 3, 4}},  // truncation toward zero
        {{1, 2, 3, 4}, 5, 0, {5, 10, 15, 20}},   // a divisor of 0 counts as 1
        {{0, 0, 40000, 65536}, 65536, 65536, {0, 0, 40000, 65536}},
    };
    for (const ScaleCase& c : scales) {
        VRect s = c.in;
        VRectScale(&s, c.m, c.d);
        EXPECT_TRUE(Same(s, c.expected)) << s.top << " " << s.left << " " << s.bottom << " " << s.right;
    }

    VRect big{10, 20, 500, 900}, limited{};
    // The limit's size, 200 tall and 300 wide, caps big, while big's top-left corner at 10, 20
    // stays where it is.
    VRectLimitSize(&limited, VRect{0, 0, 200, 300}, &big);
    EXPECT_TRUE(Same(limited, VRect{10, 20, 210, 320}));

    VRect a{0, 0, 10, 10}, meet{};
    VRectIntersect(&meet, &a, VRect{5, -5, 20, 7});
    EXPECT_TRUE(Same(meet, VRect{5, 0, 10, 7}));
    // The intersection is also left in a, the first source, so a caller that still needs a's old
    // value must copy it first.
    EXPECT_TRUE(Same(a, meet));

    struct EmptyCase {
        VRect r;
        bool empty;
    } empties[] = {{{0, 0, 0, 0}, true}, {{0, 0, 1, 1}, false}, {{5, 0, 4, 9}, true}, {{0, 5, 9, 5}, true}};
    // A rectangle is empty when bottom does not exceed top or right does not exceed left, as the
    // inverted 5..4 case shows.
    for (const EmptyCase& c : empties)
        EXPECT_EQ(VRectIsEmpty(c.r), c.empty);

    VRect made{};
    // The arguments come as left, top, right, bottom while VRect holds top, left, bottom, right,
    // so 1, 2, 3, 4 becomes {2, 1, 4, 3}.
    VRectMake(&made, 1, 2, 3, 4);
    EXPECT_TRUE(Same(made, VRect{2, 1, 4, 3}));
    VRectSet(nullptr, 1, 2, 3, 4);  // ignored

    VRect origin{};
    VRectToOrigin(&origin, VRect{7, 9, 17, 29});
    EXPECT_TRUE(Same(origin, VRect{0, 0, 10, 20}));
    VRect moved{};
    VRectOffset(&moved, VRect{1, 2, 3, 4}, 10, 100);
    EXPECT_TRUE(Same(moved, VRect{101, 12, 103, 14}));
    VRect inset{0, 0, 10, 20};
    VRectInset(&inset, 2, 3);
    EXPECT_TRUE(Same(inset, VRect{3, 2, 7, 18}));
}

TEST(RectColor, SixteenBitAndWindowsShapes)
{
    // Low 16 bits going out, sign extension coming back.
    const Rect narrow = VRectToRect(VRect{70000, -1, 32768, 5});
    // 70000 keeps only its low 16 bits, 4464. 32768 wraps to -32768 and comes back negative rather
    // than as 32768.
    EXPECT_EQ(narrow.top, int16_t(70000 & 0xFFFF));
    EXPECT_EQ(narrow.left, -1);
    EXPECT_EQ(narrow.bottom, -32768);
    VRect wide{};
    RectToVRect(&wide, narrow);
    EXPECT_EQ(wide.bottom, -32768);
    EXPECT_EQ(wide.left, -1);

    WinRect w{};
    Rect16ToWinRect(Rect{1, 2, 3, 4}, &w);
    EXPECT_EQ(w.left, 2);
    EXPECT_EQ(w.top, 1);
    EXPECT_EQ(w.right, 4);
    EXPECT_EQ(w.bottom, 3);
    Rect back{};
    WinRectToRect16(w, &back);
    EXPECT_EQ(back.top, 1);
    EXPECT_EQ(back.right, 4);
    VRect v{};
    WinRectToVRect(WinRect{10, 20, 30, 40}, &v);
    EXPECT_TRUE(Same(v, VRect{20, 10, 40, 30}));
}

TEST(RectColor, ColourValues)
{
    ColorRef ref = 0;
    // Each 16-bit channel becomes one byte, with red lowest and blue in bits 16 to 23: 55255 gives
    // 215 and 44204 gives 172.
    RGBColorToColorRef(RGBColor{55255, 44204, 56540}, &ref);
    EXPECT_EQ(ref & 0xFF, 215u);
    EXPECT_EQ((ref >> 8) & 0xFF, 172u);
    EXPECT_EQ((ref >> 16) & 0xFF, 220u);
    EXPECT_EQ(ref >> 24, 0u);

    for (ColorRef value : {0x000000u, 0xFFFFFFu, 0x123456u, 0xDCACD7u}) {
        RGBColor c{};
        ColorRefToRGBColor(value, &c);
        // Going back, each byte fills the high byte of its 16-bit channel and leaves the low byte
        // zero, so the round trip returns the same value.
        EXPECT_EQ(c.red & 0xFF, 0);
        ColorRef again = 0;
        RGBColorToColorRef(c, &again);
        EXPECT_EQ(again, value);
    }
}

TEST(RectColor, TimeIsSecondsSince1970)
{
    uint32_t now = 0;
    GetTimeNow(&now);
    EXPECT_GT(now, 1700000000u);  // after November 2023
}
