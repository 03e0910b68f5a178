// The glue modes' colour tables and their tetrahedral lookup.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "render/BlendTables.h"

namespace {

struct CellBytes {
    int i0, i1, i2;
    int v0, v1, v2;
};

// The tables are 16×16×16 cells of three bytes, with i0 varying fastest: a stride of 3 per i0, 48
// per i1 and 768 per i2. For example, cell (1, 2, 3) channel 0 sits at 3 + 96 + 2304 = 2403.
// Indices must be 0..15 and c must be 0..2; nothing checks them.
int CellByte(const uint8_t* table, int i0, int i1, int i2, int c)
{
    return table[3 * i0 + 48 * i1 + 768 * i2 + c];
}

TEST(BlendTables, KeepTheirFixedRows)
{
    // Along the diagonal of equal indices, channel 0 of the forward table climbs from 0 to 255
    // while channels 1 and 2 stay at 128.
    const int greyL[16] = {0, 17, 48, 72, 93, 112, 130, 147, 163, 177, 191, 204, 218, 230, 243, 255};
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(CellByte(GlueForwardTable, i, i, i, 0), greyL[i]) << i;
        EXPECT_EQ(CellByte(GlueForwardTable, i, i, i, 1), 128) << i;
        EXPECT_EQ(CellByte(GlueForwardTable, i, i, i, 2), 128) << i;
    }
    const CellBytes forward[] = {
        {15, 0, 0, 144, 208, 208}, {0, 15, 0, 214, 51, 207},  {0, 0, 15, 104, 158, 33},
        {0, 15, 15, 228, 75, 111}, {15, 0, 15, 170, 204, 77}, {15, 15, 0, 243, 119, 222},
    };
    // The expected inverse-table bytes along i0 with i1 and i2 fixed at the middle cell 8, one row
    // of three channels per i0.
    const int line[16][3] = {{15, 0, 1},      {25, 14, 8},     {35, 23, 18},    {46, 33, 28},
                             {60, 45, 39},    {74, 57, 51},    {90, 72, 65},    {107, 87, 79},
                             {125, 104, 95},  {144, 121, 112}, {164, 140, 131}, {185, 159, 149},
                             {208, 181, 170}, {230, 202, 191}, {254, 225, 213}, {255, 249, 237}};
    const CellBytes inverse[] = {{0, 0, 0, 0, 0, 181}, {15, 15, 15, 255, 7, 7}};
    // The six corners of the cube that lie off the diagonal must hold these exact forward bytes.
    for (const CellBytes& c : forward) {
        EXPECT_EQ(CellByte(GlueForwardTable, c.i0, c.i1, c.i2, 0), c.v0);
        EXPECT_EQ(CellByte(GlueForwardTable, c.i0, c.i1, c.i2, 1), c.v1);
        EXPECT_EQ(CellByte(GlueForwardTable, c.i0, c.i1, c.i2, 2), c.v2);
    }
    for (const CellBytes& c : inverse) {
        EXPECT_EQ(CellByte(GlueInverseTable, c.i0, c.i1, c.i2, 0), c.v0);
        EXPECT_EQ(CellByte(GlueInverseTable, c.i0, c.i1, c.i2, 1), c.v1);
        EXPECT_EQ(CellByte(GlueInverseTable, c.i0, c.i1, c.i2, 2), c.v2);
    }
    for (int i = 0; i < 16; ++i) {
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(CellByte(GlueInverseTable, i, 8, 8, c), line[i][c]) << i << " " << c;
        }
    }
}

TEST(BlendTables, GridPointLookupsReturnTheStoredByte)
{
    // Every one of the 4096 cells of both tables is checked at both scales.
    for (const uint8_t* table : {GlueForwardTable, GlueInverseTable}) {
        for (int i2 = 0; i2 < 16; ++i2) {
            for (int i1 = 0; i1 < 16; ++i1) {
                for (int i0 = 0; i0 < 16; ++i0) {
                    // The 8-bit grid step is 255 / 15 = 17, so 17 × i lands exactly on grid point
                    // i with no fraction left to interpolate.
                    const int32_t in8[3] = {17 * i0, 17 * i1, 17 * i2};
                    // The smallest 15-bit inputs of the cell: no fraction left.
                    const int32_t in15[3] = {(32768 * i0 + 14) / 15, (32768 * i1 + 14) / 15,
                                             (32768 * i2 + 14) / 15};
                    int32_t out8[3];
                    int32_t out15[3];
                    LutTetrahedralLookup(in8, out8, table, kGlueLutScale8);
                    LutTetrahedralLookup(in15, out15, table, kGlueLutScale15);
                    for (int c = 0; c < 3; ++c) {
                        const int stored = CellByte(table, i0, i1, i2, c);
                        ASSERT_EQ(out8[c], stored) << i0 << " " << i1 << " " << i2;
                        // At the 15-bit scale a byte is expected as stored × 2184 / 17, truncated.
                        // For example, 255 gives 32760 and 128 gives 16444.
                        ASSERT_EQ(out15[c], stored * 2184 / 17) << i0 << " " << i1 << " " << i2;
                    }
                }
            }
        }
    }
}

// Between grid points the lookup is linear along each edge of the walk: halfway along one
// channel gives the mean of the two cells.
TEST(BlendTables, LookupInterpolatesAlongAnEdge)
{
    // Channel 0 is 59 = 17 × 3 + 8, which is 8/17 of the way from cell 3 to cell 4. Channels 1 and
    // 2 sit exactly on cells 9 and 12.
    const int32_t in[3] = {17 * 3 + 8, 17 * 9, 17 * 12};
    int32_t out[3];
    LutTetrahedralLookup(in, out, GlueForwardTable, kGlueLutScale8);
    for (int c = 0; c < 3; ++c) {
        // The expected value weighs cell 3 by 9/17 and cell 4 by 8/17 and truncates. For example,
        // bytes 100 and 117 give (900 + 936) / 17 = 108.
        const int sum = CellByte(GlueForwardTable, 3, 9, 12, c) * 9 + CellByte(GlueForwardTable, 4, 9, 12, c) * 8;
        EXPECT_EQ(out[c], sum / 17);
    }
}

TEST(BlendTables, InputsOutsideTheRangeAreHeldToIt)
{
    // Each case pairs an input with the in-range input it must match. eightBit selects the 0..255
    // range; otherwise the range is 0..32768.
    struct Case {
        int32_t in[3];
        int32_t held[3];
        bool eightBit;
    } const cases[] = {
        {{255, 255, 255}, {255, 255, 255}, true},
        {{300, 1000, 256}, {255, 255, 255}, true},
        {{-5, 128, 70000}, {0, 128, 255}, true},
        {{40000, 65535, 32768}, {32768, 32768, 32768}, false},
        {{-1, 1 << 30, 12345}, {0, 32768, 12345}, false},
    };
    // Each channel is held to the range on its own: -5 becomes 0 and 70000 becomes 255. Both
    // lookups must give the same result as they give for the held input.
    for (const Case& c : cases) {
        int32_t got[3];
        int32_t want[3];
        LutLookupFirstTable(c.in[0], c.in[1], c.in[2], got, c.eightBit);
        LutLookupFirstTable(c.held[0], c.held[1], c.held[2], want, c.eightBit);
        EXPECT_EQ(got[0], want[0]);
        EXPECT_EQ(got[1], want[1]);
        EXPECT_EQ(got[2], want[2]);
        LutLookupSecondTable(c.in[0], c.in[1], c.in[2], got, c.eightBit);
        LutLookupSecondTable(c.held[0], c.held[1], c.held[2], want, c.eightBit);
        EXPECT_EQ(got[0], want[0]);
        EXPECT_EQ(got[1], want[1]);
        EXPECT_EQ(got[2], want[2]);
    }
    int32_t white[3];
    // White reads the forward table's top diagonal cell, which holds 255, 128, 128.
    LutLookupFirstTable(255, 255, 255, white, true);
    EXPECT_EQ(white[0], 255);
    EXPECT_EQ(white[1], 128);
    EXPECT_EQ(white[2], 128);
}

// The two tables are near inverses: RGB through both comes back close to where it started. The
// coarse grid interpolates a curved map, so saturated colours near the gamut's surface stray most.
TEST(BlendTables, ForwardThenInverseComesBack)
{
    int worst = 0;
    int total = 0;
    int count = 0;
    // A step of 15 gives 18 values per channel, from 0 to 255, so 5832 round trips in all.
    for (int r = 0; r <= 255; r += 15) {
        for (int g = 0; g <= 255; g += 15) {
            for (int b = 0; b <= 255; b += 15) {
                int32_t lab[3];
                int32_t rgb[3];
                LutLookupFirstTable(r, g, b, lab, true);
                LutLookupSecondTable(lab[0], lab[1], lab[2], rgb, true);
                // The error of a round trip is its largest per-channel difference.
                const int d = std::max({std::abs(rgb[0] - r), std::abs(rgb[1] - g), std::abs(rgb[2] - b)});
                worst = std::max(worst, d);
                total += d;
                ++count;
            }
        }
    }
    EXPECT_LE(worst, 48);
    // The mean error may be at most 8 levels, while a single colour may stray by up to 48.
    EXPECT_LE(total, 8 * count);
    int32_t lab[3];
    int32_t rgb[3];
    // The same at the 15-bit scale, for a mid grey.
    LutLookupFirstTable(16384, 16384, 16384, lab, false);
    LutLookupSecondTable(lab[0], lab[1], lab[2], rgb, false);
    // One 8-bit level is about 128.5 at the 15-bit scale, so the grey may stray by about four
    // levels.
    EXPECT_NEAR(rgb[0], 16384, 4 * 128);
    EXPECT_NEAR(rgb[1], 16384, 4 * 128);
    EXPECT_NEAR(rgb[2], 16384, 4 * 128);
}

}  // namespace
