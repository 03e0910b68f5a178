// The status codes the output mapper leaves in a cell, the drawable test that reads them, and
// the unit length of the direction handed to the input mapper.
#include <gtest/gtest.h>

#include <cmath>

#include "MapperTestSupport.h"

namespace {

// One output point mapped through an output and input pair, with the status its cell must end
// with; what labels a failure.
struct StatusCase {
    const char* what;
    int32_t outputCode;
    int32_t inputCode;
    float aspect;
    float x;
    float y;
    int32_t status;
};

// Zenith and nadir squares come back as the plain statuses 1 and 2, and a solid output without its
// solid built yet has no direction.
TEST(MapperStatusTest, StatusFollowsTheMapping)
{
    const StatusCase cases[] = {
        {"plain direction", 1, 1, 0.5f, 0.5f, 0.5f, kCellSphere},
        {"off the figure", 1, 1, 1.0f, 0.5f, 0.05f, kCellNoDirection},
        {"upper disc is the back side", 297, 1, 1.0f, 0.5f, 0.25f, kCellBackSide},
        {"lower disc is the front", 297, 1, 1.0f, 0.5f, 0.75f, kCellSphere},
        {"up and down, lower half", 298, 1, 1.0f, 0.5f, 0.5f, kCellBackSide},
        {"zenith square", 171, 1, 0.5f, 0.25f, 0.5f, 1},
        {"nadir square", 171, 1, 0.5f, 0.75f, 0.5f, 2},
        {"input does not show it", 1, 4, 0.5f, 0.02f, 0.5f, kCellNoSource},
        {"solid without its solid yet", 6, 1, 1.0f, 0.5f, 0.5f, kCellNoDirection},
    };
    for (const StatusCase& c : cases) {
        MapperFixtureContext fixture(c.outputCode, c.inputCode, c.aspect);
        // Mesh output is set only for codes routed to the tail family, the solids, as the build
        // would set it.
        fixture.ctx.meshOutput = OutputFamilyOf(c.outputCode) == kFamilyTail ? 1 : 0;
        PixelCell cell = fixture.Map(c.x, c.y);
        EXPECT_EQ(cell.status, c.status) << c.what;
        // A cell with no direction must also carry u and v of -1.
        if (c.status == kCellNoDirection) {
            EXPECT_EQ(cell.u, -1.0f) << c.what;
            EXPECT_EQ(cell.v, -1.0f) << c.what;
        }
    }
}

// Point (0.5, 0.02) lies off the figure of output 1 at aspect 1, so the mapping misses; the face
// and direction set beforehand must survive, while gridU is set to -1.
TEST(MapperStatusTest, MissLeavesFaceAndDirectionAlone)
{
    MapperFixtureContext fixture(1, 1, 1.0f);
    PixelCell cell;
    std::memset(&cell, 0, sizeof(cell));
    cell.face = 17;
    cell.direction = Vec3f{0.25f, 0.5f, 0.75f};
    MapOutputProjection(0.5f, 0.02f, &fixture.ctx, &cell, &fixture.lookups);
    EXPECT_EQ(cell.status, kCellNoDirection);
    EXPECT_EQ(cell.face, 17);
    EXPECT_EQ(cell.direction.y, 0.5f);
    EXPECT_EQ(cell.gridU, -1.0f);
}

TEST(MapperStatusTest, DirectionReachesTheInputAtUnitLength)
{
    // For 18 output codes over nine points each, every direction that reaches the input must have
    // squared length within 1e-4 of 1; misses are skipped.
    for (int32_t code : {1, 2, 3, 11, 14, 15, 16, 17, 43, 46, 56, 62, 69, 80, 82, 85, 135, 255}) {
        MapperFixtureContext fixture(code, 1, 0.5f);
        for (float x : {0.2f, 0.45f, 0.7f}) {
            for (float y : {0.3f, 0.5f, 0.65f}) {
                PixelCell cell = fixture.Map(x, y);
                if (cell.status == kCellNoDirection)
                    continue;
                const Vec3f& d = cell.direction;
                EXPECT_NEAR(d.x * d.x + d.y * d.y + d.z * d.z, 1.0f, 1e-4f) << code;
            }
        }
    }
}

// By this table, no source, a status four below it, no direction and on a marker are drawable;
// sphere and back side are not, except sphere in brick-sphere rendering; status 3 only with faces
// set, -10000 not even then.
TEST(MapperStatusTest, DrawableStatuses)
{
    struct Case {
        int32_t status;
        uint8_t faces;
        int32_t renderMode;
        bool drawable;
    } cases[] = {
        {kCellNoSource, 0, 0, true}, {kCellNoSource - 4, 0, 0, true},
        {kCellNoDirection, 0, 0, true}, {kCellOnMarker, 0, 0, true},
        {kCellSphere, 0, 0, false},  {kCellBackSide, 0, 0, false},
        {3, 0, 0, false},            {3, 1, 0, true},
        {-10000, 1, 0, false},       {kCellSphere, 0, kRenderBrickSphere, true},
    };
    for (const Case& c : cases) {
        MapperFixtureContext fixture(1, 1, 0.5f);
        fixture.ctx.faces = c.faces;
        fixture.ctx.renderMode = c.renderMode;
        PixelCell cell;
        std::memset(&cell, 0, sizeof(cell));
        cell.status = c.status;
        EXPECT_EQ(MarkCellDrawable(&cell, &fixture.ctx), c.drawable) << c.status;
        // The fill flag must mirror the returned answer.
        EXPECT_EQ(cell.fill, c.drawable ? 1 : 0);
    }
}

TEST(MapperStatusTest, EveryCodeRoutesToItsFamily)
{
    // 104 codes from 1 to 255 have bodies of their own; the other 151 are solids.
    int32_t withBody = 0;
    // Counts the codes from 1 to 255 routed anywhere but the tail; the checks after it show codes
    // above 255 reaching the gore and world-map families, and 1045 and 0 the tail.
    for (int32_t code = 1; code <= 255; code++)
        withBody += OutputFamilyOf(code) != kFamilyTail ? 1 : 0;
    EXPECT_EQ(withBody, 104);
    EXPECT_EQ(OutputFamilyOf(1042), kFamilyGore);
    EXPECT_EQ(OutputFamilyOf(1044), kFamilyGore);
    EXPECT_EQ(OutputFamilyOf(299), kFamilyWorldMap);
    EXPECT_EQ(OutputFamilyOf(300), kFamilyGore);
    EXPECT_EQ(OutputFamilyOf(1045), kFamilyTail);
    EXPECT_EQ(OutputFamilyOf(0), kFamilyTail);
}

}  // namespace

// The folding sphere marks the margin before its first gore: there the cell has no direction
// and lies on a marker.
TEST(MapperStatusTest, TheFoldingSphereMarginIsOnAMarker)
{
    for (const int32_t code : {288}) {
        MapperFixtureContext fixture(code, 1, 0.5f);
        // Six gores and a tab size of 33 are set after construction, before any point is mapped.
        fixture.ctx.goreCount = 6;
        fixture.ctx.tabSize = 33.0f;
        int32_t onMarker = 0, withDirection = 0;
        for (int32_t j = 0; j < 60; ++j)
            for (int32_t i = 0; i < 120; ++i) {
                // Samples a 120 by 60 grid at cell centres, so no point lies on a grid line.
                const PixelCell cell = fixture.Map((i + 0.5f) / 120.0f, (j + 0.5f) / 60.0f);
                if (cell.status == kCellOnMarker) {
                    ++onMarker;
                    // Each marker cell must have set the output search's marker hit and left u at
                    // -1.
                    EXPECT_EQ(fixture.lookups.outputSearch.markerHit, 1);
                    EXPECT_EQ(cell.u, -1.0f);
                } else if (cell.status == kCellSphere || cell.status == kCellBackSide) {
                    ++withDirection;
                }
            }
        // Both kinds must occur, so the margin neither swallows nor misses the whole output.
        EXPECT_GT(onMarker, 0) << code;
        EXPECT_GT(withDirection, 0) << code;
    }
}
