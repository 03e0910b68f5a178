// The brick sphere's model: its sizes, the shell against the closed-form sphere, its mirror
// symmetry, the palette and the colour matching against a brute-force search, the source
// sampling of a cell, the fallback colour, error diffusion and its saturating accumulators.
#include "BrickTestSupport.h"

#include <cmath>
#include <map>
#include <random>
#include <set>
#include <string>

#include "projection/FaceLookupState.h"
#include "projection/InputMapper.h"

namespace {

using BrickGridTest = BrickFixture;

// The uniform source colour for the tests that only check geometry;
// SmallPlateSpheresAreStacksOfVisiblePlates expects it to quantize to kBrickRed.
constexpr Rgba8 kOpaqueRed{242, 0, 42, 255};

// The number of integers z in 0..n-1 whose centre offset ((z + 0.5) / n - 0.5) squares below
// limit: the centres lie within n sqrt(limit) of n / 2.
int32_t CentresWithin(int32_t n, double limit)
{
    // No squared offset can fall below a limit of zero or less, and the square root of a negative
    // limit would give NaN bounds.
    if (limit <= 0.0)
        return 0;
    // An offset squared below limit means |z + 0.5 - n/2| < n sqrt(limit), so half is the allowed
    // distance of a centre from the column's middle.
    const double half = double(n) * std::sqrt(limit);
    // z + 0.5 strictly inside (n/2 - half, n/2 + half).
    const double lo = double(n) / 2.0 - half - 0.5;
    const double hi = double(n) / 2.0 + half - 0.5;
    // floor + 1 and ceil - 1 keep both ends strict even when a bound is an integer. For example, n
    // = 4 and limit = 0.140625 give half = 1.5, lo = 0 and hi = 3, so first = 1 and last = 2. z =
    // 0 is left out because its offset of -0.375 squares to exactly the limit.
    int32_t first = int32_t(std::floor(lo)) + 1;
    int32_t last = int32_t(std::ceil(hi)) - 1;
    // The clamps only come into play for limits above 0.25, where the interval would reach past
    // the column; the callers here pass at most 0.25.
    if (first < 0)
        first = 0;
    if (last > n - 1)
        last = n - 1;
    // An empty interval, with last below first, counts zero.
    return last >= first ? last - first + 1 : 0;
}

// The centre of cell i on a unit axis running from -0.5 to 0.5; for example i = 0, n = 4 gives
// -0.375. The sphere tests use it with radius 0.5.
double Offset(int32_t i, int32_t n)
{
    return (double(i) + 0.5) / double(n) - 0.5;
}

}  // namespace

// BrickLayerWidth and the width BrickGridInit allocates must agree for both brick kinds. Plates
// have a layer height of 8 and bricks of 24.
TEST_F(BrickGridTest, SizesFollowTheLayersAndTheBrickKind)
{
    struct Case {
        int32_t layers;
        bool plates;
        int32_t width;
        int32_t layerHeight;
    };
    // Every width in the table equals layers × layerHeight / 20 rounded down. For example, 4
    // plates give 4 × 8 / 20 = 1.6, so 1; 3 bricks give 3.6, so 3; 150 bricks give 180.
    const Case cases[] = {
        {20, true, 8, 8}, {20, false, 24, 24}, {3, true, 1, 8}, {4, true, 1, 8},
        {5, true, 2, 8},  {3, false, 3, 24},   {150, false, 180, 24}, {150, true, 60, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layers);
        EXPECT_EQ(BrickLayerWidth(c.layers, c.plates ? 1 : 0), c.width);
        BrickGrid grid;
        BrickGridInit(&grid, state_, c.layers, c.plates ? 1 : 0, 0, 63);
        EXPECT_EQ(grid.nx, c.width);
        EXPECT_EQ(grid.ny, c.width);
        EXPECT_EQ(grid.nz, c.layers);
        EXPECT_EQ(grid.layerHeight, c.layerHeight);
        // The grid must own a cell array after init. BrickGridFree sets the pointer back to null,
        // so the grid can be initialised again.
        ASSERT_NE(grid.cells, nullptr);
        BrickGridFree(&grid);
        EXPECT_EQ(grid.cells, nullptr);
    }
}

// Every solid cell of the shell lies inside the sphere; every cell inside whose 26 neighbours
// are all inside is hollowed; and the shell and the hollow together are exactly as many cells
// as the closed form counts column by column.
TEST_F(BrickGridTest, ShellIsTheClosedFormSphereHollowed)
{
    // With one opaque colour everywhere, every cell the shell keeps is filled, so emptiness
    // reflects only the geometry.
    SetUniformSource(kOpaqueRed);
    struct Case {
        int32_t layers;
        bool plates;
    };
    // Odd and even layer counts of both kinds, so that both a middle layer and a middle plane
    // between layers are covered.
    for (const Case& c : {Case{20, true}, Case{20, false}, Case{7, false}, Case{33, true}, Case{12, false}}) {
        SCOPED_TRACE(testing::Message() << c.layers << (c.plates ? " plates" : " bricks"));
        Build(c.layers, c.plates, false, 63);
        // A cell is inside when its centre lies strictly within radius 0.5 in unit coordinates.
        // Cells off the grid count as outside, so a cell on the grid's border is never enclosed.
        auto inside = [&](int32_t x, int32_t y, int32_t z) {
            if (x < 0 || y < 0 || z < 0 || x >= grid_.nx || y >= grid_.ny || z >= grid_.nz)
                return false;
            const double dx = Offset(x, grid_.nx), dy = Offset(y, grid_.ny), dz = Offset(z, grid_.nz);
            return dx * dx + dy * dy + dz * dz < 0.25;
        };
        // The same strict test as inside, counted per (x, y) column through CentresWithin on z.
        // The two counts can therefore only differ if the grid drops or adds cells.
        int32_t closedForm = 0;
        for (int32_t y = 0; y < grid_.ny; ++y)
            for (int32_t x = 0; x < grid_.nx; ++x) {
                const double dx = Offset(x, grid_.nx), dy = Offset(y, grid_.ny);
                closedForm += CentresWithin(grid_.nz, 0.25 - dx * dx - dy * dy);
            }
        int32_t shell = 0, hollow = 0;
        ForEachCell([&](int32_t x, int32_t y, int32_t z) {
            const bool filled = BrickCellColour(&grid_, x, y, z) != kBrickEmpty;
            // The loops include the offset (0, 0, 0), so enclosed requires the cell itself and all
            // 26 neighbours to be inside.
            bool enclosed = inside(x, y, z);
            for (int32_t dz = -1; dz <= 1; ++dz)
                for (int32_t dy = -1; dy <= 1; ++dy)
                    for (int32_t dx = -1; dx <= 1; ++dx)
                        enclosed = enclosed && inside(x + dx, y + dy, z + dz);
            // A filled cell must be inside the sphere with at least one neighbour outside it. An
            // empty cell inside must have every neighbour inside, so that only the interior is
            // hollowed.
            if (filled) {
                EXPECT_TRUE(inside(x, y, z)) << x << " " << y << " " << z;
                EXPECT_FALSE(enclosed) << x << " " << y << " " << z;
                ++shell;
            } else if (inside(x, y, z)) {
                EXPECT_TRUE(enclosed) << x << " " << y << " " << z;
                ++hollow;
            }
        });
        // Empty cells outside the sphere are counted in neither total. Equality therefore means
        // every inside cell is either shell or hollow, with none lost.
        EXPECT_EQ(shell + hollow, closedForm);
        EXPECT_GT(shell, 0);
    }
}

TEST_F(BrickGridTest, ShellIsSymmetricUnderTheThreeMirrorPlanes)
{
    SetUniformSource(kOpaqueRed);
    for (bool plates : {true, false}) {
        for (int32_t layers : {9, 20, 31}) {
            SCOPED_TRACE(testing::Message() << layers << (plates ? " plates" : " bricks"));
            Build(layers, plates, false, 63);
            const int32_t nx = grid_.nx, ny = grid_.ny, nz = grid_.nz;
            ForEachCell([&](int32_t x, int32_t y, int32_t z) {
                // Each cell is compared with its reflection across one axis at a time. On an odd
                // axis the middle slice reflects onto itself.
                const int32_t mirrors[3][3] = {{nx - 1 - x, y, z}, {x, ny - 1 - y, z}, {x, y, nz - 1 - z}};
                for (const auto& m : mirrors) {
                    EXPECT_EQ(BrickCellColour(&grid_, x, y, z), BrickCellColour(&grid_, m[0], m[1], m[2]));
                    EXPECT_EQ(BrickCellFlags(&grid_, x, y, z), BrickCellFlags(&grid_, m[0], m[1], m[2]));
                }
            });
        }
    }
}

// Three and four layers of plates are one cell across: a stack of plates, every one visible.
TEST_F(BrickGridTest, SmallPlateSpheresAreStacksOfVisiblePlates)
{
    SetUniformSource(kOpaqueRed);
    for (int32_t layers : {3, 4}) {
        SCOPED_TRACE(layers);
        Build(layers, true, false, 63);
        // By the width rule, 3 × 8 / 20 and 4 × 8 / 20 both round down to one cell, so each layer
        // is a single column.
        ASSERT_EQ(grid_.nx, 1);
        for (int32_t z = 0; z < layers; ++z) {
            EXPECT_EQ(BrickCellColour(&grid_, 0, 0, z), kBrickRed) << z;
            EXPECT_TRUE(Visible(0, 0, z)) << z;
        }
    }
}

TEST_F(BrickGridTest, QuantizeMatchesBruteForceNearestColourWithTies)
{
    int32_t palette[kBrickColourCount][3];
    for (int32_t i = 0; i < kBrickColourCount; ++i)
        BrickPaletteColour(i, &palette[i][0], &palette[i][1], &palette[i][2]);
    // The reference search skips index 0 and enables colour i only when bit i - 1 of the mask is
    // set. It uses squared RGB distance in 64 bits. The loop runs upward and replaces only on a
    // strictly smaller distance, so the first winner is the lowest tied index. ties reports how
    // many colours share the minimum, and an empty mask yields light grey.
    auto bruteForce = [&](int32_t r, int32_t g, int32_t b, int32_t mask, int32_t* ties) {
        int64_t best = -1;
        std::vector<int32_t> winners;
        for (int32_t i = 1; i < kBrickColourCount; ++i) {
            if (!(mask >> (i - 1) & 1))
                continue;
            const int64_t d = int64_t(r - palette[i][0]) * (r - palette[i][0]) +
                              int64_t(g - palette[i][1]) * (g - palette[i][1]) +
                              int64_t(b - palette[i][2]) * (b - palette[i][2]);
            if (best < 0 || d < best) {
                best = d;
                winners.assign(1, i);
            } else if (d == best) {
                winners.push_back(i);
            }
        }
        *ties = int32_t(winners.size());
        return winners.empty() ? int32_t(kBrickLightGrey) : winners.front();
    };
    // A fixed seed keeps the 20000 cases identical on every run, so a failure can be reproduced.
    std::mt19937 random(25);
    int32_t tieCount = 0;
    for (int32_t n = 0; n < 20000; ++n) {
        // The first 200 cases enable all twelve colours. The rest draw random 12-bit masks, which
        // include the empty mask and single colours.
        const int32_t mask = n < 200 ? 0xFFF : int32_t(random() & 0xFFF);
        // A lattice of step 3 from 1 meets many midpoints of palette pairs.
        const int32_t r = n % 3 == 0 ? int32_t(random() % 86) * 3 + 1 : int32_t(random() % 256);
        const int32_t g = int32_t(random() % 256), b = int32_t(random() % 256);
        int32_t ties = 0;
        // ASSERT stops at the first disagreement, reporting the colour and the mask.
        ASSERT_EQ(QuantizeBrickColour(r, g, b, mask), bruteForce(r, g, b, mask, &ties))
            << r << " " << g << " " << b << " mask " << mask;
        // Counts random points where two or more enabled colours were exactly equally near, which
        // are the cases where tie order matters.
        tieCount += ties > 1 ? 1 : 0;
    }
    // Exact ties, found by scanning for points equidistant from two enabled colours.
    int32_t scanned = 0;
    // Every red value with green and blue in steps of 5. Only points with a tie under the full
    // mask are checked against QuantizeBrickColour.
    for (int32_t r = 0; r < 256; r += 1)
        for (int32_t g = 0; g < 256; g += 5)
            for (int32_t b = 0; b < 256; b += 5) {
                int32_t ties = 0;
                const int32_t expected = bruteForce(r, g, b, 0xFFF, &ties);
                if (ties < 2)
                    continue;
                ++scanned;
                ASSERT_EQ(QuantizeBrickColour(r, g, b, 0xFFF), expected) << r << " " << g << " " << b;
            }
    // Guards against a vacuous pass: the random cases and the scan together must have met more
    // than ten exact ties.
    EXPECT_GT(scanned + tieCount, 10);
    // Black and white enabled: mid-grey 127.5 is no integer, but (0, 0, 255) and (0, 255, 0)
    // lie equally far from both and take black, the lower index.
    EXPECT_EQ(QuantizeBrickColour(0, 0, 255, 1 | 16), kBrickBlack);
    EXPECT_EQ(QuantizeBrickColour(255, 0, 0, 1 | 16), kBrickBlack);
    // No colour enabled: light grey.
    EXPECT_EQ(QuantizeBrickColour(10, 200, 30, 0), kBrickLightGrey);
}

TEST_F(BrickGridTest, PaletteLookupsClampTheIndexAndSandRedMatchesWhatItDraws)
{
    int32_t r, g, b, dr, dg, db;
    // The plan palette and the model palette must give sand red the same RGB. Its blue channel is
    // pinned at 137.
    BrickPaletteColour(kBrickSandRed, &r, &g, &b);
    BrickPlanPaletteColour(kBrickSandRed, &dr, &dg, &db);
    EXPECT_EQ(r, dr);
    EXPECT_EQ(g, dg);
    EXPECT_EQ(b, db);
    EXPECT_EQ(b, 137);
    // A negative index is clamped to a colour whose channels sum to 3 × 255.
    BrickPlanPaletteColour(-4, &r, &g, &b);
    EXPECT_EQ(r + g + b, 3 * 255);
    // An index past the end reads the same as kBrickGreenGray, the colour the clamp lands on.
    BrickPlanPaletteColour(99, &dr, &dg, &db);
    BrickPlanPaletteColour(kBrickGreenGray, &r, &g, &b);
    EXPECT_EQ(std::make_tuple(r, g, b), std::make_tuple(dr, dg, db));
    // Index -1 maps to 16, the code the LDraw table below gives Main_Colour.
    EXPECT_EQ(BrickLDrawColour(-1), 16);
    EXPECT_EQ(BrickLDrawColour(40), BrickLDrawColour(kBrickGreenGray));
}

// The LDraw colour table (LDConfig.ldr of the LDraw parts library) numbers its solid colours;
// each palette colour must carry the number of the colour of its name.
TEST_F(BrickGridTest, LDrawCodesAreTheStandardNumbersOfTheNamedColours)
{
    const std::map<std::string, int32_t> ldconfig = {
        {"Black", 0},       {"Blue", 1},       {"Green", 2},     {"Red", 4},        {"Brown", 6},
        {"Light_Grey", 7},  {"Dark_Grey", 8},  {"Bright_Green", 10}, {"Salmon", 12}, {"Pink", 13},
        {"Yellow", 14},     {"White", 15},     {"Main_Colour", 16},  {"Tan", 19},    {"Sand_Red", 335},
        {"Sand_Green", 378},
    };
    const std::pair<int32_t, const char*> named[] = {
        {kBrickEmpty, "Main_Colour"}, {kBrickBlack, "Black"},         {kBrickBlue, "Blue"},
        {kBrickGreen, "Green"},       {kBrickRed, "Red"},             {kBrickWhite, "White"},
        {kBrickYellow, "Yellow"},     {kBrickLightGrey, "Light_Grey"}, {kBrickDarkGrey, "Dark_Grey"},
        {kBrickBrown, "Brown"},       {kBrickSandRed, "Sand_Red"},    {kBrickTan, "Tan"},
        {kBrickGreenGray, "Sand_Green"},
    };
    // map::at throws if a name were missing from the table, so a misspelt name fails the test
    // instead of comparing against 0.
    for (const auto& [index, name] : named)
        EXPECT_EQ(BrickLDrawColour(index), ldconfig.at(name)) << BrickColourName(index);
}

TEST_F(BrickGridTest, CellsOutsideTheGridReadEmptyAndTakeNoWrites)
{
    SetUniformSource(kOpaqueRed);
    Build(20, true, false, 63);
    // A byte copy of the first cell, which is the stored cell nearest the out-of-range coordinates
    // written below.
    const BrickCell first = grid_.cells[0];
    // Writes at x = -1 and x = nx, and marking around (-2, -2, -2), must all leave the stored
    // cells untouched.
    BrickCellSetColour(&grid_, -1, 0, 0, kBrickBlue);
    BrickCellSetColour(&grid_, grid_.nx, 0, 0, kBrickBlue);
    BrickMarkNearCells(&grid_, -2, -2, -2);
    EXPECT_EQ(std::memcmp(&first, &grid_.cells[0], sizeof first), 0);
    // Reads outside the grid report an empty colour and zero flags.
    EXPECT_EQ(BrickCellColour(&grid_, 0, 0, -3), kBrickEmpty);
    EXPECT_EQ(BrickCellFlags(&grid_, grid_.nx, 2, 2), 0);

    // A zero-initialised grid has no cell array. Both reads return kBrickNoCellsRead, and building
    // into it allocates nothing.
    BrickGrid none{};
    EXPECT_EQ(BrickCellColour(&none, 0, 0, 0), kBrickNoCellsRead);
    EXPECT_EQ(BrickCellFlags(&none, 0, 0, 0), kBrickNoCellsRead);
    BuildBrickGrid(&none, state_, rotation_);
    EXPECT_EQ(none.cells, nullptr);
}

TEST_F(BrickGridTest, VisibleCellsTakeTheirColourAndHiddenOnesTheirNeighbours)
{
    // The upper half of the equirectangular source (directions above the horizon) blue, the
    // lower yellow.
    SetSource(64, 32, [](int32_t, int32_t y) { return y < 16 ? Rgba8{52, 77, 153, 255} : Rgba8{251, 225, 11, 255}; });
    Build(20, false, false, 63);
    std::set<int32_t> seen;
    int32_t hidden = 0;
    ForEachCell([&](int32_t x, int32_t y, int32_t z) {
        const int32_t c = BrickCellColour(&grid_, x, y, z);
        if (c == kBrickEmpty)
            return;
        // Only palette indices 1 to 12 may appear in a filled cell.
        ASSERT_GE(c, 1);
        ASSERT_LE(c, 12);
        seen.insert(c);
        // Filled cells that Visible reports as hidden are counted. The test requires some to exist
        // and still requires them to be blue or yellow.
        hidden += Visible(x, y, z) ? 0 : 1;
        // The layer axis is the source's up: layers well above the middle are blue, well
        // below yellow.
        if (z >= 14) {
            EXPECT_EQ(c, kBrickBlue) << x << " " << y << " " << z;
        }
        if (z <= 5) {
            EXPECT_EQ(c, kBrickYellow) << x << " " << y << " " << z;
        }
    });
    // The set must hold exactly the two source colours, so no cell, hidden or not, fell back to
    // another colour.
    EXPECT_EQ(seen, (std::set<int32_t>{kBrickBlue, kBrickYellow}));
    EXPECT_GT(hidden, 0);
}

// A cell's 27 sub-samples sit at 1/6, 3/6 and 5/6 of it on each axis and average only what the
// source shows: a sub-sample that misses a partial source adds nothing.
TEST_F(BrickGridTest, CellSampleAveragesItsWholeCellAndSkipsMisses)
{
    const int32_t w = 96, h = 48;
    // The texel pattern changes with x and y, so a sub-sample read from the wrong place changes
    // the average.
    auto texel = [](int32_t x, int32_t y) { return Rgba8{(x * 5) % 256, (y * 11) % 256, (x * y) % 256, 255}; };
    SetSource(w, h, texel);
    for (int32_t input : {int32_t(kInputEquirectangular), int32_t(kInputHalfEqui)}) {
        SCOPED_TRACE(input);
        // The projection is set before the grid and sampler are made for this pass.
        settings_->inputProjection = input;
        BrickGridFree(&grid_);
        // 21 layers of bricks are 25 cells across: the middle cells straddle the half-equi's edge.
        BrickGridInit(&grid_, state_, 21, 0, 0, 0xFFF);
        BrickSourceSampler sampler;
        BrickSamplerInit(&sampler, state_, rotation_);
        InputView view{0, 64.0f / 128.0f, buffer_->mollweideAngleTable, nullptr};
        int32_t checked = 0, partial = 0;
        // Steps of 4, 3 and 2 check a spread of cells while keeping the 27-sample recomputation
        // affordable.
        for (int32_t z = 0; z < grid_.nz; z += 4) {
            for (int32_t y = 0; y < grid_.ny; y += 3) {
                for (int32_t x = 0; x < grid_.nx; x += 2) {
                    int64_t sums[3] = {0, 0, 0};
                    int32_t hits = 0, misses = 0;
                    for (int32_t a = 0; a < 3; ++a)
                        for (int32_t b = 0; b < 3; ++b)
                            for (int32_t c = 0; c < 3; ++c) {
                                const float o[3] = {(2 * a + 1) / 6.0f, (2 * b + 1) / 6.0f, (2 * c + 1) / 6.0f};
                                // The sub-sample direction takes grid y as its first component,
                                // grid z (the layer axis) as its second and grid x as its third.
                                // It is normalised and mapped with a fresh FaceLookupState each
                                // time.
                                Vec3f d = Vec3fMake((float(y) + o[1]) / float(grid_.ny) - 0.5f,
                                                    (float(z) + o[2]) / float(grid_.nz) - 0.5f,
                                                    (float(x) + o[0]) / float(grid_.nx) - 0.5f);
                                Vec3fNormalizeSafe(&d);
                                FaceLookupState search;
                                FaceLookupStateInit(&search);
                                const InputPoint p = MapDirectionToInput(input, view, d, &search);
                                if (p.missed) {
                                    ++misses;
                                    continue;
                                }
                                // u and v are scaled by the last texel index and truncated to pick
                                // the texel.
                                const Rgba8 t = texel(int32_t(p.u * float(w - 1)), int32_t(p.v * float(h - 1)));
                                sums[0] += t.r;
                                sums[1] += t.g;
                                sums[2] += t.b;
                                ++hits;
                            }
                    // SampleBrickCell returns the palette index and leaves the averaged RGB in
                    // grid_.sample.
                    const int32_t index = SampleBrickCell(&grid_, &sampler, x, y, z);
                    // When every sub-sample misses, the cell takes light grey and the sample's red
                    // is pinned at 193.
                    if (hits == 0) {
                        EXPECT_EQ(index, kBrickLightGrey);
                        EXPECT_EQ(grid_.sample[0], 193);
                        continue;
                    }
                    partial += misses > 0 ? 1 : 0;
                    for (int32_t i = 0; i < 3; ++i)
                        EXPECT_EQ(grid_.sample[i], int32_t(sums[i] / hits)) << x << " " << y << " " << z;
                    ++checked;
                }
            }
        }
        EXPECT_GT(checked, 50);
        // The half-equirectangular source must produce cells with some misses, so the skipping
        // path is actually exercised.
        if (input == kInputHalfEqui) {
            EXPECT_GT(partial, 0);
        }
    }
}

TEST_F(BrickGridTest, SourceChannelsOfEveryDepthBecomeEightBit)
{
    struct Case {
        int32_t format;
        uint32_t raw[4];
        int32_t expected[3];
    };
    // Copies a float's bit pattern into the raw 32-bit channel value that TiledImagePutPixel
    // takes.
    auto bits = [](float f) {
        uint32_t u;
        std::memcpy(&u, &f, sizeof u);
        return u;
    };
    // The float cases expect channels scaled by 255 and truncated (0.5 gives 127, 0.1 gives 25),
    // clamped to 0 to 255, with NaN reading 0.
    const Case cases[] = {
        {kPixelRgba16, {32768, 16384, 127, 32768}, {255, 128, 1}},
        {kPixelRgba16, {126, 32767, 255, 200}, {0, 255, 2}},
        {kPixelRgbaFloat, {bits(0.5f), bits(2.0f), bits(-1.0f), bits(1.0f)}, {127, 255, 0}},
        {kPixelRgbaFloat, {bits(NAN), bits(1.0f), bits(0.1f), bits(0.5f)}, {0, 255, 25}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        TiledImage* source = &state_->imageSlots[0];
        // Slot 0 holds the source, so it is released before being recreated in each format.
        TiledImageRelease(source);
        ASSERT_TRUE(TiledImageCreate(source, 8, 4, c.format, kAddressClamp));
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 8; ++x)
                TiledImagePutPixel(x, y, source, 0, c.raw[0], c.raw[1], c.raw[2], c.raw[3]);
        BrickGridFree(&grid_);
        BrickGridInit(&grid_, state_, 10, 0, 0, 63);
        BrickSourceSampler sampler;
        BrickSamplerInit(&sampler, state_, rotation_);
        // The image is uniform, so any cell that hits gives the same sample; only grid_.sample is
        // checked.
        SampleBrickCell(&grid_, &sampler, 1, 1, 1);
        for (int32_t i = 0; i < 3; ++i)
            EXPECT_EQ(grid_.sample[i], c.expected[i]) << i;
    }
}

// Where the source gives no colour (transparent, or none at all), cells take the enabled
// colour nearest light grey; light grey itself only when it is enabled or nothing is.
TEST_F(BrickGridTest, FallbackColourHonoursTheColourMask)
{
    // Alpha 0 makes the whole source transparent, so no sub-sample contributes a colour.
    SetUniformSource(Rgba8{200, 10, 10, 0});
    struct Case {
        int32_t mask;
        bool diffusion;
        int32_t expected;
    };
    // Mask 63 lacks light grey and falls back to white. Mask 0xFFF and mask 0 give light grey. A
    // blue-only mask gives blue. With diffusion on, dark grey plus black still gives dark grey
    // everywhere.
    const Case cases[] = {
        {63, false, kBrickWhite},    {0xFFF, false, kBrickLightGrey}, {0, false, kBrickLightGrey},
        {1 << (kBrickBlue - 1), false, kBrickBlue}, {(1 << (kBrickDarkGrey - 1)) | 1, true, kBrickDarkGrey},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mask " << c.mask << (c.diffusion ? " diffused" : ""));
        Build(12, false, c.diffusion, c.mask);
        int32_t filled = 0;
        ForEachCell([&](int32_t x, int32_t y, int32_t z) {
            const int32_t colour = BrickCellColour(&grid_, x, y, z);
            if (colour == kBrickEmpty)
                return;
            ++filled;
            EXPECT_EQ(colour, c.expected) << x << " " << y << " " << z;
        });
        EXPECT_GT(filled, 0);
    }
    // Diffused, light grey against the default colours gives white, and the difference spread
    // darkens some cells into other enabled colours, never into light grey.
    Build(12, false, true, 63);
    int32_t white = 0, other = 0;
    ForEachCell([&](int32_t x, int32_t y, int32_t z) {
        const int32_t colour = BrickCellColour(&grid_, x, y, z);
        if (colour == kBrickEmpty)
            return;
        EXPECT_TRUE(colour >= kBrickBlack && colour <= kBrickYellow) << colour;
        (colour == kBrickWhite ? white : other) += 1;
    });
    EXPECT_GT(white, 0);
    EXPECT_GT(other, 0);
    // No source loaded at all: every sample misses.
    TiledImageRelease(&state_->imageSlots[0]);
    Build(12, false, false, 63);
    ForEachCell([&](int32_t x, int32_t y, int32_t z) {
        const int32_t colour = BrickCellColour(&grid_, x, y, z);
        EXPECT_TRUE(colour == kBrickEmpty || colour == kBrickWhite) << colour;
    });
}

TEST_F(BrickGridTest, DiffusionMixesBlackAndWhiteForMidGrey)
{
    SetUniformSource(Rgba8{128, 128, 128, 255});
    // Bits kBrickBlack - 1 and kBrickWhite - 1, so only black and white are enabled.
    const int32_t blackAndWhite = (1 << (kBrickBlack - 1)) | (1 << (kBrickWhite - 1));
    for (bool diffusion : {false, true}) {
        SCOPED_TRACE(diffusion);
        Build(30, false, diffusion, blackAndWhite);
        int32_t black = 0, white = 0;
        ForEachCell([&](int32_t x, int32_t y, int32_t z) {
            // Only visible cells are counted, so hidden cells do not shift the black share.
            if (!Visible(x, y, z))
                return;
            const int32_t c = BrickCellColour(&grid_, x, y, z);
            ASSERT_TRUE(c == kBrickBlack || c == kBrickWhite) << c;
            (c == kBrickBlack ? black : white) += 1;
        });
        if (!diffusion) {
            EXPECT_EQ(black, 0);  // 128 is nearer white
        } else {
            // Half and half within a few per cent.
            const double share = double(black) / double(black + white);
            EXPECT_NEAR(share, 0.5, 0.1) << black << " " << white;
        }
    }
}

TEST_F(BrickGridTest, SpreadErrorSaturatesTheAccumulators)
{
    // A ten-layer brick grid with the fifth argument set, whose cells are then overwritten by
    // hand.
    BrickGridInit(&grid_, state_, 10, 0, 1, 63);
    ASSERT_NE(grid_.cells, nullptr);
    // A 3 x 3 x 3 block whose outer cells wait to be coloured, one open face each.
    for (int32_t z = 0; z < 3; ++z)
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 3; ++x) {
                BrickCell* cell = BrickCellAt(&grid_, x, y, z);
                // Each of the 27 cells is marked solid with an open face. The accumulators are set
                // near the 16-bit limits on red and green, and to 5 on blue.
                cell->bits = kBrickBuildSolid;
                cell->openFaces = 1;
                cell->error[0] = 32000;
                cell->error[1] = -32000;
                cell->error[2] = 5;
            }
    BrickCell* far = BrickCellAt(&grid_, 2, 2, 2);
    far->openFaces = 6;
    // Of the 26 neighbours of (1, 1, 1), 25 weigh 1 and the far corner weighs its 6 open faces, so
    // the sum is 31.
    EXPECT_EQ(BrickNeighbourWeightSum(&grid_, 1, 1, 1), 25 + 6);
    // The red error is 9180 and green -9180; the blue error of 31 makes each weight-1 share
    // exactly 1.
    const int32_t error[3] = {6 * 255 * 6, -6 * 255 * 6, 31};
    BrickSpreadError(&grid_, 1, 1, 1, error, 31);
    // The far corner's share is 6 × 9180 / 31 = 1776. Added to 32000 that exceeds 32767, so red
    // saturates high and green saturates at -32768.
    EXPECT_EQ(far->error[0], 32767);
    EXPECT_EQ(far->error[1], -32768);
    // The blue share is 6 × 31 / 31 = 6, giving 11.
    EXPECT_EQ(far->error[2], 5 + 6 * 31 / 31);
    const BrickCell* near = BrickCellAt(&grid_, 0, 0, 0);
    // A corner of weight 1 gets 9180 / 31 = 296, which leaves 32296, under the limit, with no
    // saturation.
    EXPECT_EQ(near->error[0], 32000 + 9180 / 31);
    EXPECT_EQ(near->error[2], 5 + 31 / 31);
}
