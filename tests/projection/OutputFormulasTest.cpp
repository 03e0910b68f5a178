// The special output formulas: gore profile table, anamorphic shift, un-fisheye, folding and
// disc spheres, thorn.
#include <gtest/gtest.h>

#include <cmath>

#include "GridTestSupport.h"
#include "projection/LookupGrids.h"
#include "projection/OutputFormulas.h"

namespace {

TEST(SpecialGoreProfile, ArcTableEndsAndTotalLength)
{
    float table[kGoreProfileEntries];
    table[0] = 999.0f;
    EXPECT_EQ(GoreProfileArcFraction(0.0f, table, 1.0f, kGoreVariantEllipsoid), 0.0f);
    EXPECT_EQ(GoreProfileArcFraction(1.0f, table, 1.0f, kGoreVariantEllipsoid), 1.0f);
    EXPECT_EQ(GoreProfileArcFraction(-3.0f, table, 1.0f, kGoreVariantEllipsoid), 0.0f);
    // The half circle: the chord sum of 399 steps falls short of pi by about pi^3/(24 399^2).
    EXPECT_NEAR(table[400], 3.14159265, 1e-4);
    EXPECT_NEAR(GoreProfileArcFraction(0.25f, table, 1.0f, kGoreVariantEllipsoid), 0.25f, 1e-5f);
    // Twenty halvings resolve the parameter to 2^-20.
    EXPECT_NEAR(GoreProfileParamAt(0.5f, table, 1.0f, kGoreVariantEllipsoid), 0.5f, 2e-6f);
}

TEST(SpecialGoreProfile, EggIsMonotoneAndInvertible)
{
    float table[kGoreProfileEntries];
    table[0] = 999.0f;
    GoreProfileBuildTable(table, 1.5f, kGoreVariantEgg);
    for (int i = 1; i < 400; ++i)
        EXPECT_GT(table[i], table[i - 1]) << i;
    EXPECT_EQ(table[399], 1.0f);
    for (float s : {0.1f, 0.37f, 0.8f}) {
        float t = GoreProfileParamAt(s, table, 1.5f, kGoreVariantEgg);
        EXPECT_NEAR(GoreProfileArcFraction(t, table, 1.5f, kGoreVariantEgg), s, 1e-5f);
    }
    float point[3] = {9, 9, 9};
    GoreProfilePoint(0.0f, point, 1.0f, kGoreVariantEgg);
    EXPECT_NEAR(point[0], 0.0f, 1e-6f);
    EXPECT_NEAR(point[1], std::pow(1.8, 1.5) * 2.0, 1e-5);
    EXPECT_EQ(point[2], 0.0f);
}

TEST(SpecialAnamorphicShift, MovesTowardTheFront)
{
    struct Case {
        Vec3f in, out;
    } cases[] = {{{0, 0, 1}, {0, 0, 1}},
                 {{1, 0, 0}, {0.70710678f, 0, 0.70710678f}},
                 {{0, -1, 0}, {0, -0.70710678f, 0.70710678f}},
                 {{0, 0, -1}, {0, 0, 1}}};
    for (const Case& c : cases) {
        Vec3f d = c.in;
        ApplyAnamorphicShift(&d);
        EXPECT_NEAR(d.x, c.out.x, 1e-6f);
        EXPECT_NEAR(d.y, c.out.y, 1e-6f);
        EXPECT_NEAR(d.z, c.out.z, 1e-6f);
    }
}

TEST(SpecialUnFish, WarpAndDirection)
{
    float x = 0.0f;
    float y = 0.0f;
    uint8_t missed = 0;
    UnFishWarp(0.1f, 0.6f, &x, &y, &missed);
    EXPECT_EQ(missed, 1);
    EXPECT_EQ(x, -1.0f);
    EXPECT_EQ(y, -1.0f);
    missed = 0;
    UnFishWarp(0.0f, 0.1f, &x, &y, &missed);
    EXPECT_EQ(missed, 0);
    EXPECT_EQ(x, 0.0f);
    EXPECT_NEAR(y, std::sin(0.3) / 3.0, 1e-7);
    UnFishWarp(0.2f, 0.0f, &x, &y, &missed);
    EXPECT_NEAR(x, 0.2 * std::atan(0.62) / 0.62, 1e-6);
    EXPECT_EQ(y, 0.0f);

    Vec3f d = {9, 9, 9};
    UnFishToDirection(0.0f, 0.0f, &d, &missed);
    EXPECT_EQ(missed, 0);
    EXPECT_EQ(d.x, 0.0f);
    EXPECT_EQ(d.y, 0.0f);
    EXPECT_EQ(d.z, 1.0f);
    UnFishToDirection(0.25f, 0.0f, &d, &missed);
    EXPECT_NEAR(d.x, -1.0f, 1e-6f);
    EXPECT_NEAR(d.z, 0.0f, 1e-6f);
    UnFishToDirection(0.0f, 0.5f, &d, &missed);
    EXPECT_NEAR(d.y, -1.0f, 1e-6f);
    UnFishToDirection(0.51f, 0.0f, &d, &missed);
    EXPECT_EQ(missed, 1);
}

TEST(SpecialFoldingSphere, WindowAndRegions)
{
    EXPECT_NEAR(FoldingSphereHalfHeight(1.0f), 0.20366667f, 1e-7f);
    EXPECT_NEAR(FoldingSphereGoreWidth(24.0f, 1.0f), 1.0f / 72.0f, 1e-8f);
    const float n = 12.0f;
    const float h = FoldingSphereGoreWidth(n, 1.0f) / 2.0f;
    // xs is the position along the row of gores, 0 to 1; gore j spans j/n to (j + 1)/n, the
    // strip itself its middle third.
    struct Case {
        float xs, y;
        uint8_t miss;
        int32_t status;
        int32_t side;
    } cases[] = {
        {6.6f / 12.0f, 0.0f, 0, kCellSphere, -1},         // on the strip of a middle gore
        {6.6f / 12.0f, 0.11f, 1, kCellNoDirection, -1},   // above the fold margin
        {6.6f / 12.0f, 0.09f, 0, kCellSphere, -1},        // in the fold margin
        {6.1f / 12.0f, 0.07f, 0, kCellBackSide, 1},       // folded back onto the gore before
        {6.95f / 12.0f, 0.0f, 0, kCellSphere, -1},        // the fold margin at the right
        {-0.01f, 0.0f, 1, kCellOnMarker, -1},             // half a gore before the first
        {1.01f, 0.0f, 1, kCellNoDirection, -1},           // beyond the last gore
    };
    for (const Case& c : cases) {
        PixelCell cell = FreshCell();
        Vec3f d;
        uint8_t miss = 9;
        FoldingSpherePoint(c.xs - 0.5f + h, c.y, n, 1.0f, &d, &miss, &cell);
        EXPECT_EQ(miss, c.miss) << c.xs << ", " << c.y;
        EXPECT_EQ(cell.status, c.status) << c.xs << ", " << c.y;
        EXPECT_EQ(cell.sideMarker, c.side) << c.xs << ", " << c.y;
        if (!miss) {
            EXPECT_NEAR(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z), 1.0f, 1e-5f);
        }
    }
    // The centre of gore 0's strip lies on its meridian at the equator, -z (u = 0); the margin
    // above it takes u = 0.5 and looks the other way.
    PixelCell cell = FreshCell();
    Vec3f d;
    uint8_t miss = 0;
    FoldingSpherePoint(0.5f / 12.0f - 0.5f + h, 0.0f, n, 1.0f, &d, &miss, &cell);
    EXPECT_NEAR(d.x, 0.0f, 1e-6f);
    EXPECT_NEAR(d.y, 0.0f, 1e-6f);
    EXPECT_NEAR(d.z, -1.0f, 1e-6f);
    FoldingSpherePoint(0.5f / 12.0f - 0.5f + h, 0.09f, n, 1.0f, &d, &miss, &cell);
    EXPECT_GT(d.z, 0.0f);
}

TEST(SpecialDiscSphere, RimAndFold)
{
    PixelCell cell = FreshCell();
    Vec3f d;
    uint8_t miss = 9;
    DiscSpherePoint(1.0f, 0.0f, 8.0f, 1.0f, &d, &miss, &cell);
    EXPECT_EQ(miss, 0);
    DiscSpherePoint(0.8f, 0.61f, 8.0f, 1.0f, &d, &miss, &cell);
    EXPECT_EQ(miss, 1);
    EXPECT_EQ(cell.status, kCellNoDirection);
    int backSide = 0;
    for (float r = 0.05f; r < 1.0f; r += 0.1f)
        for (float a = 0.0f; a < 6.28f; a += 0.05f) {
            cell = FreshCell();
            DiscSpherePoint(r * std::cos(a), r * std::sin(a), 8.0f, 1.1f, &d, &miss, &cell);
            ASSERT_EQ(miss, 0);
            EXPECT_FALSE(std::isnan(d.x) || std::isnan(d.y) || std::isnan(d.z));
            if (cell.status == kCellBackSide) {
                ++backSide;
                EXPECT_EQ(cell.sideMarker, 1);
                EXPECT_GE(cell.foldDistance, 0.0f);
            }
        }
    EXPECT_GT(backSide, 0);
}

TEST(SpecialThorn, CellsAndTurns)
{
    GridImage g;
    Vec3f d;
    uint8_t missed = 0;
    // Cell 9 (column 1, row 2 of four): axis (0, 0, -1), turned by pi about it.
    ThornTile(-0.5f, 0.5f, 4, 4, &d, &missed, &g.image, 0);
    EXPECT_EQ(missed, 0);
    // At the cell's centre the warp gives (0, 0, 1): flipped to (0, 0, -1); the half turn about
    // the z axis keeps it.
    EXPECT_NEAR(d.x, 0.0f, 1e-6f);
    EXPECT_NEAR(d.y, 0.0f, 1e-6f);
    EXPECT_NEAR(d.z, -1.0f, 1e-6f);
    // Cell 10, axis (1, 0, 0), no turn: the centre looks along +x.
    ThornTile(0.5f, 0.5f, 4, 4, &d, &missed, &g.image, 0);
    EXPECT_EQ(missed, 0);
    EXPECT_NEAR(d.x, 1.0f, 1e-6f);
    // Cell 8 is the thorn's, cell 11 the levo's.
    ThornTile(-1.5f, 0.5f, 4, 4, &d, &missed, &g.image, 0);
    EXPECT_EQ(missed, 0);
    ThornTile(-1.5f, 0.5f, 4, 4, &d, &missed, &g.image, 1);
    EXPECT_EQ(missed, 1);
    ThornTile(1.5f, 0.5f, 4, 4, &d, &missed, &g.image, 1);
    EXPECT_EQ(missed, 0);
    // Cell 0 is never drawn; the pattern's border misses.
    ThornTile(-1.5f, -1.5f, 4, 4, &d, &missed, &g.image, 0);
    EXPECT_EQ(missed, 1);
    ThornTile(-2.0f, 0.5f, 4, 4, &d, &missed, &g.image, 0);
    EXPECT_EQ(missed, 1);
}

TEST(SpecialFaceGrid, Codes)
{
    EXPECT_FALSE(IsFaceGridOutput(74));
    EXPECT_TRUE(IsFaceGridOutput(75));
    EXPECT_TRUE(IsFaceGridOutput(79));
    EXPECT_FALSE(IsFaceGridOutput(80));
}

}  // namespace
