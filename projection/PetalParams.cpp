// The petal table: one row per output code with a petal construction. The base solid, its net
// layout and the lune factor follow from the base kind by one rule applied after the row.
#include "projection/PetalParams.h"

#include <cmath>

#include "projection/ProjectionCodes.h"

namespace {

constexpr double kPi = 3.141592653589793;

// One row of the table: base kind, petal count, the turn of the plane point, the scale of the
// opened petal, the Moebius shift inside the lune, the final turn about z and the window
// corners in thousandths.
struct PetalRow {
    PetalBaseKind baseKind;
    int32_t count;
    // The turn of the plane point, stored as the unit complex number that ComplexFromAngle gives
    // for it.
    double angle;
    double scale;
    double shift;
    double turnZ;
    // Window corners in thousandths, which may lie outside 0 to 1000: the two-clover's x runs from
    // -500 to 1500.
    double x0;
    double y0;
    double x1;
    double y1;
};

// Copies only the row's fields; petalTurn, turnY, luneFactor and the base solid keep their
// defaults until a case or ApplyBaseKindRule sets them.
void SetRow(PetalParams* p, const PetalRow& row)
{
    p->baseKind = row.baseKind;
    p->petalCount = row.count;
    p->rotation = ComplexFromAngle(row.angle);
    p->petalScale = row.scale;
    p->moebiusShift = row.shift;
    p->turnZ = row.turnZ;
    p->windowMin = Complex{row.x0, row.y0};
    p->windowMax = Complex{row.x1, row.y1};
}

// Records the base solid and the index of its net layout; the rule uses layouts 0, 2 and 6.
void SetBase(PetalParams* p, int32_t solidKind, int32_t layout)
{
    p->baseSolidKind = solidKind;
    p->baseNetLayout = layout;
}

// What the base kind implies: the solid of the mesh bases and how far each petal opens.
void ApplyBaseKindRule(PetalParams* p)
{
    // Disc, lune, ellipse and Guyou bases fall through untouched, so their baseSolidKind stays -1
    // and their lune factor stays 1; the thorn sets a lune factor but no solid. The lune factor
    // divides the opening power n / 2 in MapPetalPoint, so eight sunburst petals open by 8 / 2 /
    // 2.5 = 1.6.
    switch (p->baseKind) {
    case kPetalBaseThorn:
        p->luneFactor = 1.5;
        break;
    case kPetalBaseRind2:
        SetBase(p, kSolidIsleOfMan, 2);
        break;
    case kPetalBaseRind3:
        SetBase(p, kSolidRindPetalBase3, 2);
        break;
    case kPetalBaseRind4:
        SetBase(p, kSolidRindPetalBase4, 2);
        break;
    case kPetalBaseMonozag:
        SetBase(p, kSolidMonozagPetalBase, 0);
        break;
    case kPetalBaseShurikenStar:
        SetBase(p, kSolidShurikenStar, 0);
        p->luneFactor = 2.0;
        break;
    case kPetalBaseTrident:
        SetBase(p, kSolidTrident, 0);
        p->luneFactor = 2.0;
        // Doubles the per-petal turn about y that MapPetalPoint applies, making it 2 times -2 pi k
        // / n.
        p->petalTurn = 2.0;
        break;
    case kPetalBaseAstercurve:
        SetBase(p, kSolidAstercurve, 0);
        p->luneFactor = 3.0;
        break;
    case kPetalBaseTrizag:
        SetBase(p, kSolidTrizag, 0);
        break;
    case kPetalBaseShark:
        SetBase(p, kSolidShark, 6);
        break;
    case kPetalBaseSunburst:
        SetBase(p, kSolidSunburst, 6);
        p->luneFactor = 2.5;
        p->petalTurn = 1.0;
        break;
    case kPetalBaseShard:
        SetBase(p, kSolidShard, 6);
        break;
    case kPetalBasePhenylCross:
        SetBase(p, kSolidPhenylCross, 0);
        p->luneFactor = 1.5;
        break;
    case kPetalBaseQuatretat:
        SetBase(p, kSolidQuatretat, 6);
        p->luneFactor = 1.0;
        break;
    default:
        break;
    }
}

}  // namespace

// The defaults describe a code with no petals: an identity rotation (1, 0), a window of 0 to 1000
// thousandths that SetOutputWindow turns into ±0.5, and no base solid (-1).
void PetalParamsSetDefaults(PetalParams* params)
{
    params->baseKind = kPetalBaseNone;
    params->moebiusShift = 0.0;
    params->petalScale = 1.0;
    params->turnZ = 0.0;
    params->turnY = 0.0;
    params->rotation = Complex{1.0, 0.0};
    params->windowMin = Complex{0.0, 0.0};
    params->windowMax = Complex{1000.0, 1000.0};
    params->petalTurn = 1.0;
    params->luneFactor = 1.0;
    params->baseSolidKind = -1;
    params->baseNetLayout = 0;
}

// Resets every field first, so a call never carries values over from an earlier code; an unknown
// code returns before the base rule and keeps kPetalBaseNone.
void GetPetalParams(int32_t outputCode, PetalParams* p)
{
    PetalParamsSetDefaults(p);
    switch (outputCode) {
    case kOutputSprocket6:
        // Six petals, turned by -2 pi / 3 and opened to scale 9, with a final turn of pi / 20
        // about z; the thorn base then sets a lune factor of 1.5, so each petal opens by 6 / 2 /
        // 1.5 = 2.
        SetRow(p, {kPetalBaseThorn, 6, -2 * kPi / 3, 9, 0, kPi / 20, 39, 11, 961, 989});
        break;
    case kOutput2Clover:
        // Two petals with no turn of the point; the window's x from -500 to 1500 becomes -1 to 1
        // in SetOutputWindow, and y becomes ±0.5.
        SetRow(p, {kPetalBaseDisc, 2, 0, 1, 0, -kPi / 2, -500, 0, 1500, 1000});
        break;
    case kOutput3Clover:
        SetRow(p, {kPetalBaseDisc, 3, -kPi / 6, 3, -0.12, -kPi / 3, 57, 18, 942, 838});
        break;
    case kOutput4Clover:
        SetRow(p, {kPetalBaseDisc, 4, -kPi / 2, 4, -0.15, 0, 0, 0, 1000, 1000});
        break;
    case kOutput5Clover:
        SetRow(p, {kPetalBaseDisc, 5, -7 * kPi / 10, 6, -0.165, kPi / 5, 28, 11, 973, 925});
        break;
    case kOutput6Clover:
        SetRow(p, {kPetalBaseDisc, 6, 0, 6, -0.165, -kPi / 2, 0, 0, 1000, 1000});
        break;
    case kOutput3Malta:
        SetRow(p, {kPetalBaseDisc, 3, -kPi / 6, 2, -0.12, -kPi / 3, 68, 151, 931, 898});
        break;
    case kOutput4Malta:
        SetRow(p, {kPetalBaseDisc, 4, -kPi / 2, 4, -0.15, 0, 202, 202, 798, 798});
        break;
    case kOutput5Malta:
        SetRow(p, {kPetalBaseDisc, 5, -7 * kPi / 10, 3, -0.165, kPi / 5, 58, 97, 941, 940});
        break;
    case kOutput6Malta:
        SetRow(p, {kPetalBaseDisc, 6, 0, 6, -0.165, -kPi / 2, 144, 116, 856, 884});
        break;
    case kOutputShurikenStar:
        SetRow(p, {kPetalBaseShurikenStar, 5, kPi / 10, 2.5, 0, -kPi / 5, 41, 18, 959, 890});
        break;
    case kOutputCalyx3:
        SetRow(p, {kPetalBaseLune, 3, kPi / 6, 4.5, 0.12, -kPi / 3, 59, 146, 941, 972});
        break;
    case kOutputCalyx4:
        SetRow(p, {kPetalBaseLune, 4, -kPi / 2, 6, 0.06, kPi / 4, 5, 5, 995, 995});
        break;
    case kOutputCalyx5:
        SetRow(p, {kPetalBaseLune, 5, -7 * kPi / 10, 8.5, 0, 2 * kPi / 5, 20, 5, 980, 934});
        break;
    case kOutputCalyx6:
        SetRow(p, {kPetalBaseLune, 6, 0, 12, -0.06, -kPi / 3, 3, 47, 997, 953});
        break;
    case kOutputTrident:
        SetRow(p, {kPetalBaseTrident, 3, kPi / 2, 1.75, 0, 0, 28, 118, 972, 975});
        // Set after SetRow because the row has no field for a turn about y; MapPetalPoint applies
        // this turn as its last step.
        p->turnY = kPi;
        break;
    case kOutputAstercurve5:
        SetRow(p, {kPetalBaseAstercurve, 5, kPi / 10, 1.9, 0, 0, 59, 36, 941, 876});
        break;
    case kOutputAstercurve7:
        SetRow(p, {kPetalBaseAstercurve, 7, -kPi / 14, 2.3, 0, 0, 22, 9, 978, 942});
        break;
    case kOutputAstercurve8:
        SetRow(p, {kPetalBaseAstercurve, 8, 0, 2.6, 0, -kPi / 8, 11, 11, 989, 989});
        break;
    case kOutputTrizag:
        SetRow(p, {kPetalBaseTrizag, 3, -kPi / 6, 2.9, 0, -3 * kPi / 10, 96, 6, 950, 837});
        break;
    case kOutputShark3:
        SetRow(p, {kPetalBaseShark, 3, -31 * kPi / 180, 2.9, 0, 0, 31, 6, 919, 869});
        break;
    case kOutputShark4:  // the turn is -46.5 degrees
        SetRow(p, {kPetalBaseShark, 4, -0.8115781021773633, 3.2, -0.15, 0, 22, 22, 978, 978});
        break;
    case kOutputSunburst:
        SetRow(p, {kPetalBaseSunburst, 8, -kPi / 2, 3.3, -0.1, 0, 10, 10, 990, 990});
        break;
    case kOutputIsleOfMan:  // the turn is -(pi/6 + 0.1), the final turn -93 degrees
        SetRow(p, {kPetalBaseRind2, 3, -0.6235987755982988, 3, -0.12, -1.6231562043547265, 63,
                   14, 943, 816});
        break;
    case kOutputShard:
        SetRow(p, {kPetalBaseShard, 3, -0.5235987755, 3, -0.1, -2 * kPi / 9, 40, 15, 882, 897});
        break;
    case kOutputStarburst:
        SetRow(p, {kPetalBaseSunburst, 5, -kPi / 2, 2.2, 0, 0, 82, 51, 986, 975});
        break;
    case kOutput3Incurvate:
        SetRow(p, {kPetalBaseGuyou, 3, -kPi / 6, 3.3, 0, 0, 24, 36, 976, 860});
        break;
    case kOutput4Incurvate:
        SetRow(p, {kPetalBaseGuyou, 4, 0, 4.6, 0, -kPi / 4, 18, 18, 982, 982});
        break;
    case kOutputPhenylCross:
        SetRow(p, {kPetalBasePhenylCross, 4, 0, 2.7, 0, kPi, 25, 25, 975, 975});
        break;
    case kOutputQuatretat:
        SetRow(p, {kPetalBaseQuatretat, 4, 1.41371669385, 2.6, -0.15, -3.270747018237374, 1,
                   1, 999, 999});
        break;
    case kOutputSprocket4:
        SetRow(p, {kPetalBaseThorn, 4, -27 * kPi / 40, 5, 0, 0, 18, 18, 982, 982});
        break;
    case kOutputSprocket5:
        SetRow(p, {kPetalBaseThorn, 5, -kPi / 10, 8, 0, -97 * kPi / 180, 43, 46, 918, 915});
        break;
    // The florets: ellipses for petals, each showing the whole sphere squeezed into its lune.
    // They take the clover's turn, scale, shift and final turn for their petal count, and the
    // windows that tests/projection/floret_windows.py computes from their outlines.
    case kOutput3Floret:
        SetRow(p, {kPetalBaseEllipse, 3, -kPi / 6, 3, -0.12, -kPi / 3, 62, 62, 938, 884});
        break;
    case kOutput4Floret:
        SetRow(p, {kPetalBaseEllipse, 4, -kPi / 2, 4, -0.15, 0, 0, 0, 1000, 1000});
        break;
    case kOutput5Floret:
        SetRow(p, {kPetalBaseEllipse, 5, -7 * kPi / 10, 6, -0.165, kPi / 5, 37, 38, 963, 938});
        break;
    case kOutput6Floret:
        // This window reaches past 0 to 1000 on every side, so the plane region extends slightly
        // beyond ±0.5.
        SetRow(p, {kPetalBaseEllipse, 6, 0, 6, -0.165, -kPi / 2, -26, -6, 1026, 1006});
        break;
    // Sets three fields by hand, leaving the rotation at (1, 0), the window at 0 to 1000, and the
    // shift and final turn at 0; the base rule then gives it the Rind3 solid with net layout 2.
    case kOutputRindPetals:  // no turn of the plane point
        p->baseKind = kPetalBaseRind3;
        p->petalCount = 5;
        p->petalScale = 1.005;
        break;
    default:
        return;
    }
    // Runs after the row so that the solid, layout, lune factor and petal turn follow from the
    // row's base kind; a turnY set by a case is left alone.
    ApplyBaseKindRule(p);
}

// Builds the full record only to read the base kind; true for each code that has a case in the
// switch.
bool HasPetalParams(int32_t outputCode)
{
    PetalParams p;
    GetPetalParams(outputCode, &p);
    return p.baseKind != kPetalBaseNone;
}

// True only for the mesh base kinds that ApplyBaseKindRule gives a solid; false for disc, lune,
// ellipse, Guyou and thorn bases and for unknown codes.
bool HasPetalBaseProjection(int32_t outputCode)
{
    PetalParams p;
    GetPetalParams(outputCode, &p);
    return p.baseSolidKind != -1;
}
