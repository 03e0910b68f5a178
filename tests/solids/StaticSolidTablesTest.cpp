// The static solid tables: the values the solid builder's table gives outright, the shape of
// the tables as the builder reads them, and the independent check of every solid and net
// (tests/solids/check_static_solids.py: counts, bounds, Euler, orientation, published radii,
// congruent nets without overlaps).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "SolidTestSupport.h"
#include "TempFolderTest.h"
#include "solids/StaticSolidTables.h"

namespace {

// A static kind paired with its face count; the count has to come from here because Loops needs it
// to know how many zero-terminated loops to read from a table.
struct KindFaces {
    int32_t kind;
    size_t faces;
};

// Reads the whole file as raw bytes, so the comparison with a fresh generator run is byte for byte
// with no newline translation; a file that cannot be opened gives an empty string, which is why
// the committed text is checked for emptiness.
std::string FileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every static kind that is a solid rather than a flat shape, with its face count (the tables
// carry none: the builder's table gives it).
const KindFaces kSolidKinds[] = {
    {0, 24},  {1, 26},  {2, 32},  {3, 32},  {4, 38},  {5, 60},  {6, 62},  {7, 14},
    {8, 30},  {9, 12},  {10, 33}, {11, 13}, {12, 24}, {13, 60}, {15, 4},  {16, 4},
    {17, 20}, {18, 6},  {19, 8},  {20, 72}, {21, 4},  {23, 20}, {28, 8},  {29, 3},
    {65, 20}, {66, 20}, {67, 8},  {70, 120}, {73, 6}, {81, 6},
};

// Splits a table of 1-based indices, where 0 closes each loop, into zero-based loops: {1, 2, 3, 0,
// 3, 2, 4, 0} with faceCount 2 gives {0, 1, 2} and {2, 1, 3}. Reading stops only after faceCount
// zeros, so the table must hold at least that many.
std::vector<std::vector<int>> Loops(const int16_t* table, size_t faceCount)
{
    std::vector<std::vector<int>> loops;
    std::vector<int> loop;
    for (size_t i = 0; loops.size() < faceCount; i++) {
        if (table[i] == 0) {
            loops.push_back(loop);
            loop.clear();
        } else {
            loop.push_back(table[i] - 1);
        }
    }
    return loops;
}

class StaticSolidKind : public testing::TestWithParam<KindFaces> {};

// Finding the tables first makes a kind missing from them fail here. Then the Python checker runs
// on that one kind; a nonzero exit status fails the test and prints the checker's output.
TEST_P(StaticSolidKind, PassesTheIndependentCheck)
{
    StaticSolidTables t{};
    ASSERT_TRUE(FindStaticSolidTables(GetParam().kind, &t));
    int status = 0;
    std::string output = RunCommand(std::string("/usr/bin/python3 ") + TARVOLA_SOURCE_DIR +
                                        "/tests/solids/check_static_solids.py --kind " +
                                        std::to_string(GetParam().kind),
                                    &status);
    EXPECT_EQ(status, 0) << output;
}

TEST_P(StaticSolidKind, LoopsNameOnlyTheirTables)
{
    StaticSolidTables t{};
    ASSERT_TRUE(FindStaticSolidTables(GetParam().kind, &t));
    ASSERT_NE(t.netTable, nullptr);
    ASSERT_NE(t.netLoops, nullptr);
    size_t faces = GetParam().faces;
    // Every net face must have 3 to 10 corners, and each corner must index a point inside
    // netTable.
    for (const std::vector<int>& loop : Loops(t.netLoops, faces)) {
        EXPECT_GE(loop.size(), 3u);
        EXPECT_LE(loop.size(), 10u);
        for (int i : loop)
            EXPECT_LT(i, t.netTableCount);
    }
    // Solids with their own vertex loops must match the net face by face in corner count, and each
    // solid corner must name an existing vertex.
    if (t.vertexLoops) {
        ASSERT_NE(t.vertexTable, nullptr);
        std::vector<std::vector<int>> net = Loops(t.netLoops, faces);
        std::vector<std::vector<int>> solid = Loops(t.vertexLoops, faces);
        for (size_t f = 0; f < faces; f++) {
            EXPECT_EQ(net[f].size(), solid[f].size()) << "face " << f;
            for (int v : solid[f])
                EXPECT_LT(v, t.vertexCount);
        }
    }
    // Where each net point maps to a solid vertex, every entry must lie in [0, vertexCount).
    if (t.netTableVertices) {
        ASSERT_NE(t.vertexTable, nullptr);
        for (int32_t i = 0; i < t.netTableCount; i++) {
            EXPECT_GE(t.netTableVertices[i], 0);
            EXPECT_LT(t.netTableVertices[i], t.vertexCount);
        }
    }
}

// Names each instance after its kind, for example Kind18, so a failure shows which solid broke.
INSTANTIATE_TEST_SUITE_P(Kinds, StaticSolidKind, testing::ValuesIn(kSolidKinds),
                         [](const testing::TestParamInfo<KindFaces>& info) {
                             return "Kind" + std::to_string(info.param.kind);
                         });

using StaticSolidGenerator = TempFolderTest;

// The committed tables are the generator's output, not hand edits of it.
TEST_F(StaticSolidGenerator, RerunGivesTheCommittedTables)
{
    // The generator writes into the test's temporary folder, so the committed file is never
    // overwritten.
    std::string fresh = (folder / "StaticSolidTables.cpp").string();
    int status = 0;
    std::string output = RunCommand(std::string("/usr/bin/python3 ") + TARVOLA_SOURCE_DIR +
                                        "/tests/solids/static_solid_tables.py " + fresh,
                                    &status);
    ASSERT_EQ(status, 0) << output;
    std::string committed = FileText(std::string(TARVOLA_SOURCE_DIR) + "/solids/StaticSolidTables.cpp");
    EXPECT_FALSE(committed.empty());
    // Comparing with == keeps a failure down to the short note, instead of printing both whole
    // files.
    EXPECT_TRUE(FileText(fresh) == committed) << "solids/StaticSolidTables.cpp differs from a fresh run";
}

// Covers a negative kind as well as kinds inside and past the table's range that have no entry.
TEST(StaticSolidTables, KindsWithoutTablesFindNone)
{
    // No tables: the unbuilt kind 22, generated solids and kinds past the table.
    for (int32_t kind : {-1, 14, 22, 25, 71, 74, 75, 80, 82, 152, 228, 229}) {
        StaticSolidTables t{};
        EXPECT_FALSE(FindStaticSolidTables(kind, &t)) << kind;
    }
}

TEST(StaticSolidTables, CubeVerticesFollowTheIndexBits)
{
    StaticSolidTables t{};
    ASSERT_TRUE(FindStaticSolidTables(18, &t));
    ASSERT_EQ(t.vertexCount, 8);
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(t.vertexTable[3 * i], (i & 4) ? 0.5 : -0.5) << i;
        EXPECT_EQ(t.vertexTable[3 * i + 1], (i & 2) ? 0.5 : -0.5) << i;
        EXPECT_EQ(t.vertexTable[3 * i + 2], (i & 1) ? 0.5 : -0.5) << i;
    }
}

// Kinds 18 and 73 point at the very same net, vertex and vertex-loop arrays, so a change to one
// changes both; only their net loops are separate arrays.
TEST(StaticSolidTables, CrossesShareAllButTheirNetLoops)
{
    StaticSolidTables h{};
    StaticSolidTables v{};
    ASSERT_TRUE(FindStaticSolidTables(18, &h));
    ASSERT_TRUE(FindStaticSolidTables(73, &v));
    EXPECT_EQ(h.netTable, v.netTable);
    EXPECT_EQ(h.vertexTable, v.vertexTable);
    EXPECT_EQ(h.vertexLoops, v.vertexLoops);
    EXPECT_NE(h.netLoops, v.netLoops);
}

// The table has five vertices, but the four faces use only four of them. These are the cube
// corners whose coordinates multiply to +1.
TEST(StaticSolidTables, TetrahedronUsesFourCornersOfTheCube)
{
    StaticSolidTables t{};
    ASSERT_TRUE(FindStaticSolidTables(16, &t));
    ASSERT_EQ(t.vertexCount, 5);
    std::set<int> used;
    for (const std::vector<int>& loop : Loops(t.vertexLoops, 4))
        used.insert(loop.begin(), loop.end());
    ASSERT_EQ(used.size(), 4u);
    std::set<std::vector<double>> corners;
    for (int v : used)
        corners.insert({t.vertexTable[3 * v], t.vertexTable[3 * v + 1], t.vertexTable[3 * v + 2]});
    std::set<std::vector<double>> expected = {{1, -1, -1}, {1, 1, 1}, {-1, 1, -1}, {-1, -1, 1}};
    EXPECT_EQ(corners, expected);
}

// Kind 28 has no vertex loops; each of its nine net points on the 3×3 grid of 0, 0.5 and 1 maps to
// the vertex with the same index.
TEST(StaticSolidTables, SquareFoldsItsCornersOntoTheNorthPole)
{
    StaticSolidTables t{};
    ASSERT_TRUE(FindStaticSolidTables(28, &t));
    ASSERT_EQ(t.netTableCount, 9);
    ASSERT_EQ(t.vertexLoops, nullptr);
    ASSERT_NE(t.netTableVertices, nullptr);
    const double r2 = std::sqrt(2.0);
    int north = 0, south = 0, equator = 0;
    for (int i = 0; i < 9; i++) {
        EXPECT_EQ(t.netTableVertices[i], i);
        double x = t.netTable[2 * i];
        double y = t.netTable[2 * i + 1];
        EXPECT_TRUE(x == 0.0 || x == 0.5 || x == 1.0) << x;
        EXPECT_TRUE(y == 0.0 || y == 0.5 || y == 1.0) << y;
        const double* v = t.vertexTable + 3 * i;
        // A corner has neither coordinate at 0.5, for example (0, 1), and goes to (0, √2, ·). The
        // centre (0.5, 0.5) goes to y = -√2, and each edge midpoint such as (0.5, 0) lands on the
        // equator with |x| = |z| = 1.
        bool corner = (x != 0.5 && y != 0.5);
        bool centre = (x == 0.5 && y == 0.5);
        if (corner) {
            EXPECT_EQ(v[0], 0.0);
            EXPECT_EQ(v[1], r2);
            north++;
        } else if (centre) {
            EXPECT_EQ(v[1], -r2);
            south++;
        } else {
            EXPECT_EQ(std::fabs(v[0]), 1.0);
            EXPECT_EQ(v[1], 0.0);
            EXPECT_EQ(std::fabs(v[2]), 1.0);
            equator++;
        }
    }
    // The tally must come out as four north, one south and four on the equator, which accounts for
    // all nine points.
    EXPECT_EQ(north, 4);
    EXPECT_EQ(south, 1);
    EXPECT_EQ(equator, 4);
}

}  // namespace
