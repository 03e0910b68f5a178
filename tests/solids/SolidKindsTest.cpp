// Which solid, layout, turn and mode each output code draws through, and the predicates.
#include <gtest/gtest.h>

#include "projection/ProjectionCodes.h"
#include "solids/SolidBuilder.h"
#include "solids/SolidKinds.h"

namespace {

// For each output code listed, GetSolidKindInfo must write the solid kind, layout, turn angle and
// kind mode shown in its row, and param must come out as 0 in every case.
TEST(SolidKindsTest, CodesGiveTheirSolids)
{
    struct Case {
        int32_t code;
        int32_t kind;
        int32_t layout;
        float angle;
        int32_t mode;
    };
    const Case cases[] = {
        {kOutputTetrahedron, kSolidTetrahedron, kLayoutTable, 0.0f, kKindModeCallers},
        {kOutputCube, kSolidCube, kLayoutTable, 0.0f, kKindModeCallers},
        {kOutputSquare, kSolidSquare, kLayoutTable, 0.0f, kKindModeTables},
        {kOutputHorizontalCross, kSolidCube, kLayoutComplete, 0.0f, kKindModeTables},
        {kOutputVerticalCross, kSolidVerticalCross, kLayoutComplete, 0.0f, kKindModeTables},
        {kOutputAstercurve5, kSolidAstercurve, kLayoutTable, 0.0f, kKindModeTables},
        {kOutputAstercurve8, kSolidAstercurve, kLayoutTable, 0.0f, kKindModeTables},
        {kOutputSunburst, kSolidSunburst, kLayoutComplete, 0.0f, kKindModeTables},
        {kOutputStarburst, kSolidSunburst, kLayoutComplete, 0.0f, kKindModeTables},
        {kOutputRindPetals, kSolidRindPetalBase3, kLayoutUnfolded, 3.0927236f, kKindModeTables},
        {kOutputThirtysphere, kSolidThirtysphere, kLayoutTable, 0.3926991f, kKindModeCallersButAngle},
        {kOutputGeodesic4I2, kSolidGeodesic4I2, kLayoutTable, 0.9581858f, kKindModeCallersButAngle},
        {kOutputGeodesic20I5, kSolidGeodesic20I5, kLayoutTable, 2.0106194f, kKindModeCallersButAngle},
        {kOutputSphericon3_0, kSolidSphericon3_0, kLayoutUnfolded, 2.5132742f, kKindModeTables},
        {kOutputSphericon4_0H, kSolidSphericon4_0H, kLayoutUnfolded, 1.5184386f, kKindModeTables},
        {kOutputSphericon11_5, kSolidSphericon11_5, kLayoutUnfolded, 1.7802356f, kKindModeTables},
        {kOutputDaycare, kSolidDaycare, kLayoutComplete, -2.3998277f, kKindModeTables},
        {kOutputCalliope, kSolidCalliope, kLayoutComplete, 0.0f, kKindModeTables},
        {kOutputHalimede, kSolidHalimede, kLayoutComplete, 0.0f, kKindModeTables},
        {kOutputSquircleboxBTwin, kSolidSquircleboxBTwin, kLayoutUnfolded, 0.0f, kKindModeTables},
    };
    for (const Case& c : cases) {
        // Each field starts at 99 so that a field the call leaves unwritten fails the check
        // instead of passing by chance.
        SolidKindInfo info{99, 99, 99, 99.0f, 99};
        GetSolidKindInfo(c.code, &info);
        EXPECT_EQ(info.kind, c.kind) << c.code;
        EXPECT_EQ(info.layout, c.layout) << c.code;
        EXPECT_EQ(info.param, 0) << c.code;
        // The angle is compared for exact float equality, so each expected value must be the same
        // float the code produces, not merely close to it.
        EXPECT_EQ(info.angle, c.angle) << c.code;
        EXPECT_EQ(info.mode, c.mode) << c.code;
    }
    // Codes without a solid write the kind only.
    for (int32_t code : {0, 1, 4044, 45}) {
        // Each field gets its own sentinel, so the checks can tell which ones the call writes:
        // only kind becomes -1, while layout keeps 98 and angle keeps 96.
        SolidKindInfo info{99, 98, 97, 96.0f, 95};
        GetSolidKindInfo(code, &info);
        EXPECT_EQ(info.kind, -1);
        EXPECT_EQ(info.layout, 98);
        EXPECT_EQ(info.angle, 96.0f);
        // OutputUsesSolid agrees with GetSolidKindInfo here: a code whose kind comes back as -1
        // also reports no solid.
        EXPECT_FALSE(OutputUsesSolid(code));
    }
}

TEST(SolidKindsTest, Predicates)
{
    // These checks cover kinds on both sides of the procedural test, including the kind just past
    // kSolidTattoo2, which is not procedural.
    EXPECT_FALSE(IsProceduralKind(kSolidVerticalCross));
    EXPECT_FALSE(IsProceduralKind(kSolidTriangularBipyramid));
    EXPECT_TRUE(IsProceduralKind(kSolidUnbuilt80));
    EXPECT_TRUE(IsProceduralKind(kSolidQuatretat));
    EXPECT_TRUE(IsProceduralKind(kSolidHalimede));
    EXPECT_FALSE(IsProceduralKind(kSolidTattoo2 + 1));
    // TracedVariantToBaseKind sends halimede to its cells kind and returns the cells kind
    // unchanged, so applying it twice gives the same result.
    EXPECT_EQ(TracedVariantToBaseKind(kSolidHalimede), kSolidHalimedeCells);
    EXPECT_EQ(TracedVariantToBaseKind(kSolidHalimedeCells), kSolidHalimedeCells);
    // Urania and its cells variant share one flag set, while the cube has no traced flags at all.
    EXPECT_EQ(GetTracedKindFlags(kSolidUrania), GetTracedKindFlags(kSolidUraniaCells));
    EXPECT_EQ(GetTracedKindFlags(kSolidUrania), 2756);
    EXPECT_EQ(GetTracedKindFlags(kSolidCube), 0);
    EXPECT_TRUE(IsTracedKind(kSolidTwistlessRind));
    EXPECT_FALSE(IsTracedKind(kSolidCalliope));
    EXPECT_TRUE(IsTracedVariantOutput(kOutputCalliope));
    EXPECT_TRUE(IsSphericonOutput(kOutputSphericon8_1H));
    EXPECT_TRUE(IsConformalFrontKind(kSolidSquircleboxB));
    EXPECT_TRUE(IsConformalTwinKind(kSolidSquircleboxBTwin));
    EXPECT_FALSE(IsConformalTwinKind(kSolidSquircleboxB));
    // OutputUsesNet and OutputUsesSolid differ: the hexagon output has a solid kind but is drawn
    // whole, not through a net.
    EXPECT_TRUE(OutputUsesNet(kOutputCube));
    EXPECT_FALSE(OutputUsesNet(kOutputHexagon));  // a solid kind, drawn whole
    EXPECT_TRUE(OutputUsesSolid(kOutputHexagon));
    // Petals drawn through a net have a solid but are not drawn as a net.
    EXPECT_TRUE(OutputUsesSolid(kOutputIsleOfMan));
    EXPECT_FALSE(OutputUsesNet(kOutputIsleOfMan));
    EXPECT_FALSE(OutputUsesNet(kOutputQuatretat));
    // An output without a twin returns its own code, so a caller can use the result without
    // checking for a missing twin.
    EXPECT_EQ(GetTwinOutputCode(kOutputYangTet), kOutputYangTetTwin);
    EXPECT_EQ(GetTwinOutputCode(kOutputCube), kOutputCube);
    // Every front kind's export writes its own twin, squarebox B and squirclebox B included.
    EXPECT_EQ(GetTwinOutputCode(kOutputSquareboxB), kOutputSquareboxBTwin);
    EXPECT_EQ(GetTwinOutputCode(kOutputSquircleboxB), kOutputSquircleboxBTwin);
    // The vertical cross has static tables, but the custom net does not.
    EXPECT_TRUE(IsStaticSolidKind(kSolidVerticalCross));
    EXPECT_FALSE(IsStaticSolidKind(kSolidCustomNet));
}

}  // namespace
