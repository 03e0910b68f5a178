// The output codes' solid kinds and the predicates over codes and kinds.
#include "solids/SolidKinds.h"

#include <iterator>

#include "projection/PetalParams.h"
#include "projection/ProjectionCodes.h"

namespace {

// One output code's solid. kind is the solid kind built, layout and mode are copied into
// SolidKindInfo unchanged, and angle is copied with them.
struct KindRow {
    int32_t code;
    int32_t kind;
    int32_t layout;
    float angle;
    int32_t mode;
};

// Static solids and flat shapes, then the generated single solids.
constexpr KindRow kKindRows[] = {
    {kOutputTetrahedron, kSolidTetrahedron, kLayoutTable, 0.0f, kKindModeCallers},
    {kOutputCube, kSolidCube, kLayoutTable, 0.0f, kKindModeCallers},
    {kOutputOctahedron, kSolidOctahedron, kLayoutTable, 0.0f, kKindModeCallers},
    {kOutputDodecahedron, kSolidDodecahedron, kLayoutTable, 0.0f, kKindModeCallers},
    {kOutputIcosahedron, kSolidIcosahedron, kLayoutTable, 0.0f, kKindModeCallers},
    {kOutputSquare, kSolidSquare, kLayoutTable, 0.0f, kKindModeTables},
    {kOutput14Faces, kSolidCuboctahedron, kLayoutTable, 0.0f, kKindModeCallers},
    {kOutput24FacesA, kSolidDeltoidalIcositetrahedron, kLayoutTable, 0.0f, kKindModeCallers},
    {kOutput24FacesB, kSolidPentagonalIcositetrahedron, kLayoutTable, 0.0f, kKindModeCallers},
    {kOutput26Faces, kSolidRhombicuboctahedron, kLayoutTable, 0.0f, kKindModeCallers},
    {kOutput30Faces, kSolidRhombicTriacontahedron, kLayoutTable, 0.0f, kKindModeCallers},
    {kOutputSoccerBall, kSolidTruncatedIcosahedron, kLayoutTable, 0.0f, kKindModeCallers},
    {kOutput32Faces, kSolidIcosidodecahedron, kLayoutTable, 0.0f, kKindModeCallers},
    {kOutput38Faces, kSolidSnubCube, kLayoutTable, 0.0f, kKindModeCallers},
    {kOutput60Faces, kSolidDeltoidalHexecontahedron, kLayoutTable, 0.0f, kKindModeCallers},
    {kOutput62Faces, kSolidRhombicosidodecahedron, kLayoutTable, 0.0f, kKindModeCallers},
    {kOutputBalloon, kSolidBalloon, kLayoutTable, 0.0f, kKindModeTables},
    {kOutputPaperlock, kSolidPaperlock, kLayoutTable, 0.0f, kKindModeTables},
    {kOutputSpikeball, kSolidSpikeball, kLayoutTable, 0.0f, kKindModeCallers},
    {kOutputIcomap, kSolidIcomap, kLayoutTable, 0.0f, kKindModeCallers},
    {kOutputDodo, kSolidDodo, kLayoutTable, 0.0f, kKindModeCallers},
    {kOutputGID, kSolidGID, kLayoutTable, 0.0f, kKindModeCallers},
    {kOutputTetraTile, kSolidTetraTile, kLayoutTiling, 0.0f, kKindModeTables},
    {kOutputBox, kSolidBox, kLayoutTable, 0.0f, kKindModeTables},
    {kOutput5Star, kSolid5Star, kLayoutTable, 0.0f, kKindModeTables},
    {kOutputPentagon, kSolidPentagon, kLayoutTable, 0.0f, kKindModeTables},
    {kOutput3Star, kSolid3Star, kLayoutTable, 0.0f, kKindModeTables},
    {kOutputTriangle, kSolidTriangle, kLayoutTable, 0.0f, kKindModeTables},
    {kOutputRhombus1, kSolidRhombus1, kLayoutTable, 0.0f, kKindModeTables},
    {kOutputRhombus2, kSolidRhombus2, kLayoutTable, 0.0f, kKindModeTables},
    {kOutput6Star, kSolid6Star, kLayoutTable, 0.0f, kKindModeTables},
    {kOutputHexagon, kSolidHexagon, kLayoutTable, 0.0f, kKindModeTables},
    {kOutputLeeTetrahedric, kSolidLeeTetrahedric, kLayoutTable, 0.0f, kKindModeTables},
    {kOutputRectangularTet, kSolidRectangularTet, kLayoutTable, 0.0f, kKindModeTables},
    {kOutputPentalene, kSolidPentalene, kLayoutTable, 0.0f, kKindModeTables},
    {kOutputNaphthalene, kSolidNaphthalene, kLayoutTable, 0.0f, kKindModeTables},
    {kOutputPhenathene, kSolidPhenathene, kLayoutTable, 0.0f, kKindModeTables},
    {kOutputShuriken, kSolidShuriken, kLayoutTable, 0.0f, kKindModeTables},
    {kOutputCross, kSolidCross, kLayoutTable, 0.0f, kKindModeTables},
    {kOutputReuleaux1, kSolidReuleaux1, kLayoutTable, 0.0f, kKindModeTables},
    {kOutputReuleaux2, kSolidReuleaux2, kLayoutTable, 0.0f, kKindModeTables},
    {kOutputReuleaux4, kSolidReuleaux4, kLayoutTable, 0.0f, kKindModeTables},
    {kOutputReuleaux8, kSolidReuleaux8, kLayoutTable, 0.0f, kKindModeTables},
    {kOutputOctreleaux, kSolidOctreleaux, kLayoutTable, 0.0f, kKindModeTables},
    {kOutputZigzag, kSolidZigzag, kLayoutTable, 0.0f, kKindModeTables},
    {kOutputMonozag, kSolidMonozag, kLayoutTable, 0.0f, kKindModeTables},
    {kOutputAdamsDiamonds, kSolidAdamsDiamonds, kLayoutTable, 0.0f, kKindModeTables},
    {kOutputPointy, kSolidPointy, kLayoutTable, 0.0f, kKindModeTables},
    {kOutputShurikenStar, kSolidShurikenStar, kLayoutTable, 0.0f, kKindModeTables},
    {kOutputWaffle, kSolidWaffle, kLayoutTable, 0.0f, kKindModeTables},
    {kOutputTrident, kSolidTrident, kLayoutTable, 0.0f, kKindModeTables},
    {kOutputAstercurve5, kSolidAstercurve, kLayoutTable, 0.0f, kKindModeTables},
    {kOutputAstercurve7, kSolidAstercurve, kLayoutTable, 0.0f, kKindModeTables},
    {kOutputAstercurve8, kSolidAstercurve, kLayoutTable, 0.0f, kKindModeTables},
    {kOutputTrizag, kSolidTrizag, kLayoutTable, 0.0f, kKindModeTables},
    {kOutputShark3, kSolidShark, kLayoutComplete, 0.0f, kKindModeTables},
    {kOutputShark4, kSolidShark, kLayoutComplete, 0.0f, kKindModeTables},
    {kOutputSunburst, kSolidSunburst, kLayoutComplete, 0.0f, kKindModeTables},
    {kOutputIsleOfMan, kSolidIsleOfMan, kLayoutUnfolded, 0.0f, kKindModeTables},
    {kOutputShard, kSolidShard, kLayoutComplete, 0.0f, kKindModeTables},
    {kOutputStarburst, kSolidSunburst, kLayoutComplete, 0.0f, kKindModeTables},
    {kOutputPhenylCross, kSolidPhenylCross, kLayoutTable, 0.0f, kKindModeTables},
    {kOutputAnthracene, kSolidAnthracene, kLayoutTable, 0.0f, kKindModeTables},
    {kOutputConformalDodecahedron, kSolidConformalDodecahedron, kLayoutTable, 0.0f, kKindModeCallers},
    {kOutputHorizontalCross, kSolidCube, kLayoutComplete, 0.0f, kKindModeTables},
    {kOutputVerticalCross, kSolidVerticalCross, kLayoutComplete, 0.0f, kKindModeTables},
    {kOutputCustomNet, kSolidCustomNet, kLayoutTable, 0.0f, kKindModeCallers},
    {kOutputRind1, kSolidRind1, kLayoutUnfolded, 3.0927236f, kKindModeTables},
    {kOutputRind2, kSolidRind2, kLayoutUnfolded, 4.1940265f, kKindModeTables},
    {kOutputRind3, kSolidRind3, kLayoutUnfolded, 5.0789084f, kKindModeTables},
    {kOutputRindPetals, kSolidRindPetalBase3, kLayoutUnfolded, 3.0927236f, kKindModeTables},
    {kOutputTattoo1, kSolidTattoo1, kLayoutUnfolded, 0.3490659f, kKindModeTables},
    {kOutputTattoo2, kSolidTattoo2, kLayoutUnfolded, 0.1396263f, kKindModeTables},
    {kOutputThirtysphere, kSolidThirtysphere, kLayoutTable, 0.3926991f, kKindModeCallersButAngle},
    {kOutputDevtet, kSolidDevtet, kLayoutUnfolded, -0.0392699f, kKindModeTables},
    {kOutputConictet, kSolidConictet, kLayoutUnfolded, 5.4035397f, kKindModeTables},
    {kOutputQuatretat, kSolidQuatretat, kLayoutComplete, 0.0f, kKindModeTables},
    {kOutputRhombicHexecontahedronA, kSolidRhombicHexecontahedronA, kLayoutTabbed, 0.0f, kKindModeTables},
    {kOutputRhombicHexecontahedronB, kSolidRhombicHexecontahedronB, kLayoutTabbed, 0.0f, kKindModeTables},
    // Traced solids.
    {kOutputTwistlessRind, kSolidTwistlessRind, kLayoutComplete, 0.0f, kKindModeTables},
    {kOutputCurvyCube, kSolidCurvyCube, kLayoutComplete, 0.0f, kKindModeTables},
    {kOutputBaseball, kSolidBaseball, kLayoutComplete, 0.0f, kKindModeTables},
    {kOutputDaycare, kSolidDaycare, kLayoutComplete, -2.3998277f, kKindModeTables},
    {kOutputShortRind, kSolidShortRind, kLayoutComplete, -2.687807f, kKindModeTables},
    {kOutputTriskelionFat, kSolidTriskelionFat, kLayoutComplete, -0.148353f, kKindModeTables},
    {kOutputTriskelionMeso, kSolidTriskelionMeso, kLayoutComplete, -0.5235988f, kKindModeTables},
    {kOutputTriskelionSkinny, kSolidTriskelionSkinny, kLayoutComplete, -0.3525565f, kKindModeTables},
    {kOutputTriskelionPlain, kSolidTriskelionPlain, kLayoutComplete, 0.6283185f, kKindModeTables},
    {kOutputTriskelionStraight, kSolidTriskelionStraight, kLayoutComplete, -1.9442968f, kKindModeTables},
    // Conformal polygon solids, front and twin.
    {kOutputYangTet, kSolidYangTet, kLayoutUnfolded, 0.0f, kKindModeTables},
    {kOutputYangTetTwin, kSolidYangTetTwin, kLayoutUnfolded, 0.0f, kKindModeTables},
#if TARVOLA_OUTPUTS_296_TO_300
    {kOutputYangTetWide, kSolidYangTetWide, kLayoutUnfolded, 0.0f, kKindModeTables},
    {kOutputYangTetWideTwin, kSolidYangTetWideTwin, kLayoutUnfolded, 0.0f, kKindModeTables},
#endif
    {kOutputTribox, kSolidTribox, kLayoutUnfolded, 0.0f, kKindModeTables},
    {kOutputTriboxTwin, kSolidTriboxTwin, kLayoutUnfolded, 0.0f, kKindModeTables},
    {kOutputPentbox, kSolidPentbox, kLayoutUnfolded, 0.0f, kKindModeTables},
    {kOutputPentboxTwin, kSolidPentboxTwin, kLayoutUnfolded, 0.0f, kKindModeTables},
    {kOutputYangOct, kSolidYangOct, kLayoutUnfolded, 0.0f, kKindModeTables},
    {kOutputYangOctTwin, kSolidYangOctTwin, kLayoutUnfolded, 0.0f, kKindModeTables},
    {kOutputYangCube, kSolidYangCube, kLayoutUnfolded, 0.0f, kKindModeTables},
    {kOutputYangCubeTwin, kSolidYangCubeTwin, kLayoutUnfolded, 0.0f, kKindModeTables},
    {kOutputSquirclecube, kSolidSquirclecube, kLayoutUnfolded, 0.0f, kKindModeTables},
    {kOutputSquirclecubeTwin, kSolidSquirclecubeTwin, kLayoutUnfolded, 0.0f, kKindModeTables},
    {kOutputYangDodecahedron, kSolidYangDodecahedron, kLayoutUnfolded, 0.0f, kKindModeTables},
    {kOutputYangDodecahedronTwin, kSolidYangDodecahedronTwin, kLayoutUnfolded, 0.0f, kKindModeTables},
    {kOutputYangIcosahedron, kSolidYangIcosahedron, kLayoutUnfolded, 0.0f, kKindModeTables},
    {kOutputYangIcosahedronTwin, kSolidYangIcosahedronTwin, kLayoutUnfolded, 0.0f, kKindModeTables},
    {kOutputSquareboxA, kSolidSquareboxA, kLayoutUnfolded, 0.0f, kKindModeTables},
    {kOutputSquareboxATwin, kSolidSquareboxATwin, kLayoutUnfolded, 0.0f, kKindModeTables},
    {kOutputSquareboxB, kSolidSquareboxB, kLayoutUnfolded, 0.0f, kKindModeTables},
    {kOutputSquareboxBTwin, kSolidSquareboxBTwin, kLayoutUnfolded, 0.0f, kKindModeTables},
    {kOutputSquircleboxA, kSolidSquircleboxA, kLayoutUnfolded, 0.0f, kKindModeTables},
    {kOutputSquircleboxATwin, kSolidSquircleboxATwin, kLayoutUnfolded, 0.0f, kKindModeTables},
    {kOutputSquircleboxB, kSolidSquircleboxB, kLayoutUnfolded, 0.0f, kKindModeTables},
    {kOutputSquircleboxBTwin, kSolidSquircleboxBTwin, kLayoutUnfolded, 0.0f, kKindModeTables},
};

// Geodesic solids, codes 177 to 198: kind = code - 95.
constexpr float kGeodesicAngles[] = {
    0.9581858f, 1.3508849f, 1.1938052f, 1.7907078f, 2.670354f,  0.2984513f,
    1.3508849f, 2.4033184f, 2.3876104f, 1.8221238f, 1.7435839f, 1.7121681f,
    1.6807522f, 2.1205752f, 2.3876104f, 2.3719025f, 2.2933626f, 0.0f,
    1.5550884f, 1.8692477f, 1.7435839f, 2.0106194f,
};

// Sphericons, codes 199 to 246: kind and angle.
struct SphericonRow {
    int32_t kind;
    float angle;
};
// Indexed by code minus kFirstSphericonCode, so order matters: the nth row answers the nth
// sphericon code, and the table length sets the last code taken. Each row names its kind, so the
// kinds need not be consecutive.
constexpr SphericonRow kSphericons[] = {
    {kSolidSphericon3_0, 2.5132742f},
    {kSolidSphericon3_1, 4.712389f},
    {kSolidSphericon4_0, 5.340708f},
    {kSolidSphericon4_0Plus, 0.0f},
    {kSolidSphericon4_0H, 1.5184386f},
    {kSolidSphericon4_1, 1.5707964f},
    {kSolidSphericon4_1Plus, 1.0471997f},
    {kSolidSphericon5_0, 0.4712389f},
    {kSolidSphericon5_1, 0.9948356f},
    {kSolidSphericon5_2, 1.738348f},
    {kSolidSphericon6_0, 0.0f},
    {kSolidSphericon6_0Plus, 4.017582f},
    {kSolidSphericon6_0H, 1.3613527f},
    {kSolidSphericon6_1, 4.712389f},
    {kSolidSphericon6_1Plus, 1.1519152f},
    {kSolidSphericon6_1H, 1.5707964f},
    {kSolidSphericon7_0, 0.4523894f},
    {kSolidSphericon7_1, 1.1519173f},
    {kSolidSphericon7_2, 1.4660766f},
    {kSolidSphericon7_3, 1.7802359f},
    {kSolidSphericon8_0, 3.874631f},
    {kSolidSphericon8_0Plus, 0.0f},
    {kSolidSphericon8_0H, 4.502949f},
    {kSolidSphericon8_1, 1.5707964f},
    {kSolidSphericon8_1Plus, 1.0995574f},
    {kSolidSphericon8_1H, 4.5029497f},
    {kSolidSphericon8_2, 1.5707964f},
    {kSolidSphericon8_2Plus, 0.0058622f},
    {kSolidSphericon9_0, 0.5529203f},
    {kSolidSphericon9_1, 1.1519173f},
    {kSolidSphericon9_2, 1.5306538f},
    {kSolidSphericon9_3, 1.5707964f},
    {kSolidSphericon9_4, 4.9218283f},
    {kSolidSphericon10_0, 0.0f},
    {kSolidSphericon10_0Plus, 0.6283185f},
    {kSolidSphericon10_0H, 4.5029078f},
    {kSolidSphericon10_1, 1.5707964f},
    {kSolidSphericon10_1Plus, 1.1519152f},
    {kSolidSphericon10_1H, 1.7278761f},
    {kSolidSphericon10_2, 1.5707964f},
    {kSolidSphericon10_2Plus, 1.3613527f},
    {kSolidSphericon10_2H, 0.7853982f},
    {kSolidSphericon11_0, 0.5759545f},
    {kSolidSphericon11_1, 1.106846f},
    {kSolidSphericon11_2, 1.5184361f},
    {kSolidSphericon11_3, 1.8849556f},
    {kSolidSphericon11_4, 1.7278761f},
    {kSolidSphericon11_5, 1.7802356f},
};

// The first code of each numbered range. GetSolidKindInfo subtracts these to index kGeodesicAngles
// and kSphericons, and the variant codes map by the same offset onto kinds from kSolidCalliope.
constexpr int32_t kFirstGeodesicCode = kOutputGeodesic4I2;
constexpr int32_t kFirstSphericonCode = kOutputSphericon3_0;
constexpr int32_t kFirstVariantCode = kOutputCalliope;
constexpr int32_t kLastVariantCode = kOutputHalimede;

// The flat outputs drawn whole rather than through a net, though they have a solid kind.
constexpr int32_t kWholeShapeCodes[] = {
    kOutputSquare, kOutputBalloon, kOutputPaperlock, kOutputTetraTile, kOutputBox, kOutput5Star,
    kOutputPentagon, kOutput3Star, kOutputTriangle, kOutputRhombus1, kOutputRhombus2, kOutput6Star,
    kOutputHexagon, kOutputLeeTetrahedric, kOutputRectangularTet, kOutputPentalene,
    kOutputNaphthalene, kOutputPhenathene, kOutputShuriken, kOutputCross, kOutputReuleaux1,
    kOutputReuleaux2, kOutputReuleaux4, kOutputReuleaux8, kOutputOctreleaux, kOutputZigzag,
    kOutputChevron, kOutputMonozag, kOutputAdamsDiamonds, kOutputPointy, kOutputWaffle,
    kOutputAnthracene,
};

// A conformal front output code and its twin output code.
struct TwinRow {
    int32_t front;
    int32_t twin;
};
// Read only from front to twin, so a twin's own code has no row. The wide tetrahedron pair is
// listed only when TARVOLA_OUTPUTS_296_TO_300 is set, matching its rows in kKindRows.
constexpr TwinRow kTwins[] = {
    {kOutputYangTet, kOutputYangTetTwin},
    {kOutputYangOct, kOutputYangOctTwin},
    {kOutputTribox, kOutputTriboxTwin},
    {kOutputSquareboxA, kOutputSquareboxATwin},
    {kOutputSquareboxB, kOutputSquareboxBTwin},
    {kOutputSquircleboxA, kOutputSquircleboxATwin},
    {kOutputSquircleboxB, kOutputSquircleboxBTwin},
    {kOutputYangCube, kOutputYangCubeTwin},
    {kOutputYangDodecahedron, kOutputYangDodecahedronTwin},
    {kOutputYangIcosahedron, kOutputYangIcosahedronTwin},
    {kOutputPentbox, kOutputPentboxTwin},
    {kOutputSquirclecube, kOutputSquirclecubeTwin},
#if TARVOLA_OUTPUTS_296_TO_300
    {kOutputYangTetWide, kOutputYangTetWideTwin},
#endif
};

// One value per traced base kind, in kind order from kSolidCalliopeCells. GetTracedKindFlags
// indexes it by that offset, so it needs one entry for each base kind up to kSolidHalimedeCells.
constexpr int32_t kTracedFlags[] = {560,  1514, 2756, 3841, 3,   3938, 454,  3552, 2756, 3938,
                                    1312, 548,  817,  976,  1315, 3664, 3795, 3978, 4074, 48};

// param is always cleared, since no table here supplies it.
void SetInfo(SolidKindInfo* info, int32_t kind, int32_t layout, float angle, int32_t mode)
{
    info->kind = kind;
    info->layout = layout;
    info->param = 0;
    info->angle = angle;
    info->mode = mode;
}

}  // namespace

// Resolves a code in a fixed order. The explicit rows come first, and several codes may share a
// kind there: the three astercurve codes, both shark codes, sunburst with starburst, and the
// horizontal cross with the cube. Next come the geodesic and sphericon ranges by index, then the
// variant range, then the petal table. kind is set to -1 up front and stays so when nothing
// matches, leaving the other fields as they were. A code the rows list never reaches the ranges or
// the petal table.
void GetSolidKindInfo(int32_t code, SolidKindInfo* info)
{
    info->kind = -1;
    for (const KindRow& row : kKindRows) {
        if (row.code == code) {
            SetInfo(info, row.kind, row.layout, row.angle, row.mode);
            return;
        }
    }
    // Subtracting first lets one signed comparison reject codes below the range, and the end comes
    // from the table length. For example, code kFirstGeodesicCode + 5 gives kind kSolidGeodesic4I2
    // + 5, angle kGeodesicAngles[5], table layout and the callers-but-angle mode.
    const int32_t geodesic = code - kFirstGeodesicCode;
    if (geodesic >= 0 && geodesic < int32_t(std::size(kGeodesicAngles))) {
        SetInfo(info, code - kFirstGeodesicCode + kSolidGeodesic4I2, kLayoutTable, kGeodesicAngles[geodesic], kKindModeCallersButAngle);
        return;
    }
    const int32_t sphericon = code - kFirstSphericonCode;
    // The sphericon's kind comes from its row, not from an offset, and every sphericon gets the
    // unfolded layout.
    if (sphericon >= 0 && sphericon < int32_t(std::size(kSphericons))) {
        SetInfo(info, kSphericons[sphericon].kind, kLayoutUnfolded, kSphericons[sphericon].angle,
                kKindModeTables);
        return;
    }
    // Inclusive at both ends. For example, code kFirstVariantCode + 2 gives kind kSolidCalliope +
    // 2 with the complete layout and no angle.
    if (code >= kFirstVariantCode && code <= kLastVariantCode) {
        SetInfo(info, code - kFirstVariantCode + kSolidCalliope, kLayoutComplete, 0.0f,
                kKindModeTables);
        return;
    }
    // Other petals drawn through a net take their solid and layout from the petal table; the
    // rows above name the same solids and keep the turn of the rind petals (output 1043).
    PetalParams petal;
    // GetPetalParams is asked last, so only codes that none of the tables above know are looked up
    // here. A baseSolidKind of -1 leaves the code unresolved.
    GetPetalParams(code, &petal);
    if (petal.baseSolidKind != -1)
        SetInfo(info, petal.baseSolidKind, petal.baseNetLayout, 0.0f, kKindModeTables);
}

// True when GetSolidKindInfo resolves the code by any of its routes, the petal table included.
bool OutputUsesSolid(int32_t code)
{
    SolidKindInfo info;
    GetSolidKindInfo(code, &info);
    return info.kind != -1;
}

// A code drawn through a net needs a solid, and it must be neither a petal-base projection nor one
// of kWholeShapeCodes. Those two tests come first and skip the lookup when they match.
bool OutputUsesNet(int32_t code)
{
    if (HasPetalBaseProjection(code))
        return false;
    for (int32_t whole : kWholeShapeCodes) {
        if (whole == code)
            return false;
    }
    return OutputUsesSolid(code);
}

// This and the two output predicates below resolve the code to its kind first, then test that
// kind. They therefore share GetSolidKindInfo's lookup order, so a code listed in kKindRows is
// judged by that row's kind.
bool IsSphericonOutput(int32_t code)
{
    SolidKindInfo info;
    GetSolidKindInfo(code, &info);
    return IsSphericonKind(info.kind);
}

bool IsTracedVariantOutput(int32_t code)
{
    SolidKindInfo info;
    GetSolidKindInfo(code, &info);
    return IsTracedVariantKind(info.kind);
}

bool IsTracedOutput(int32_t code)
{
    SolidKindInfo info;
    GetSolidKindInfo(code, &info);
    return IsTracedKind(info.kind);
}

// The kind predicates are ranges of the kind enumeration, so adding a kind inside one of these
// bounds changes the answer for it.
bool IsSphericonKind(int32_t kind)
{
    return kind >= kSolidSphericon3_0 && kind <= kSolidSphericon11_5;
}

bool IsTracedBaseKind(int32_t kind)
{
    return kind >= kSolidCalliopeCells && kind <= kSolidHalimedeCells;
}

bool IsTracedVariantKind(int32_t kind)
{
    return kind >= kSolidCalliope && kind <= kSolidHalimede;
}

// Covers the traced solids from the twistless rind to the straight triskelion, plus the cell base
// kinds. It does not cover the variant kinds, which IsTracedVariantKind answers.
bool IsTracedKind(int32_t kind)
{
    return (kind >= kSolidTwistlessRind && kind <= kSolidTriskelionStraight) ||
           IsTracedBaseKind(kind);
}

// Shifts a variant kind by its offset from kSolidCalliope onto the base range, so kSolidCalliope +
// 3 gives kSolidCalliopeCells + 3. Any other kind is returned as it is.
int32_t TracedVariantToBaseKind(int32_t kind)
{
    return IsTracedVariantKind(kind) ? kind - kSolidCalliope + kSolidCalliopeCells : kind;
}

// Listed case by case rather than by range. The wide tetrahedron is here whether or not its output
// rows are compiled, and the twin list below does the same.
bool IsConformalFrontKind(int32_t kind)
{
    switch (kind) {
    case kSolidYangTet: case kSolidYangTetWide: case kSolidTribox: case kSolidPentbox:
    case kSolidYangOct: case kSolidYangCube: case kSolidSquirclecube:
    case kSolidYangDodecahedron: case kSolidYangIcosahedron: case kSolidSquareboxA:
    case kSolidSquareboxB: case kSolidSquircleboxA: case kSolidSquircleboxB:
        return true;
    default:
        return false;
    }
}

bool IsConformalTwinKind(int32_t kind)
{
    switch (kind) {
    case kSolidYangTetTwin: case kSolidYangTetWideTwin: case kSolidTriboxTwin:
    case kSolidPentboxTwin: case kSolidYangOctTwin: case kSolidYangCubeTwin:
    case kSolidSquirclecubeTwin: case kSolidYangDodecahedronTwin:
    case kSolidYangIcosahedronTwin: case kSolidSquareboxATwin: case kSolidSquareboxBTwin:
    case kSolidSquircleboxATwin: case kSolidSquircleboxBTwin:
        return true;
    default:
        return false;
    }
}

// Decides whether BuildSolid takes the generated path. The last range reaches from the first
// geodesic kind to kSolidHalimede, so every kind the enumeration places between them counts as
// procedural.
bool IsProceduralKind(int32_t kind)
{
    return (kind >= kSolidRind1 && kind <= kSolidRind3) ||
           (kind >= kSolidIsleOfMan && kind <= kSolidRindPetalBase4) || kind == kSolidTattoo1 ||
           kind == kSolidTattoo2 || (kind >= kSolidThirtysphere && kind <= kSolidUnbuilt80) ||
           (kind >= kSolidGeodesic4I2 && kind <= kSolidHalimede);
}

// A variant is first mapped to its base kind, so it shares its base's flags: kSolidCalliope reads
// kTracedFlags[0]. Kinds outside the traced base range give 0.
int32_t GetTracedKindFlags(int32_t kind)
{
    const int32_t base = TracedVariantToBaseKind(kind);
    return IsTracedBaseKind(base) ? kTracedFlags[base - kSolidCalliopeCells] : 0;
}

// Gives the twin code for a front code. Any other code, a twin's included, comes back unchanged,
// so applying this twice does not flip back to the front.
int32_t GetTwinOutputCode(int32_t code)
{
    for (const TwinRow& row : kTwins) {
        if (row.front == code)
            return row.twin;
    }
    return code;
}
