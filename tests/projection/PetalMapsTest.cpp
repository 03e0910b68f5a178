// The petal table and the petal construction: rows as the table gives them and the rule that
// completes them, the sector each plane point falls in, the disc base's rim, the florets' petal
// counts and that every petal figure fits the window its row gives.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "MapperTestSupport.h"
#include "projection/PetalMaps.h"
#include "projection/ProjectionCodes.h"

namespace {

constexpr double kPi = 3.141592653589793;

TEST(PetalParams, RowsAndTheBaseKindRule)
{
    struct Case {
        int32_t code;
        int32_t baseKind;
        int32_t count;
        double angle;
        double scale;
        double luneFactor;
        double petalTurn;
        double turnY;
        int32_t solid;
        int32_t layout;
    } cases[] = {
        {kOutputSprocket6, kPetalBaseThorn, 6, -2 * kPi / 3, 9, 1.5, 1, 0, -1, 0},
        {kOutput4Clover, kPetalBaseDisc, 4, -kPi / 2, 4, 1, 1, 0, -1, 0},
        {kOutputCalyx5, kPetalBaseLune, 5, -7 * kPi / 10, 8.5, 1, 1, 0, -1, 0},
        {kOutputShurikenStar, kPetalBaseShurikenStar, 5, kPi / 10, 2.5, 2, 1, 0, 61, 0},
        {kOutputTrident, kPetalBaseTrident, 3, kPi / 2, 1.75, 2, 2, kPi, 62, 0},
        {kOutputAstercurve8, kPetalBaseAstercurve, 8, 0, 2.6, 3, 1, 0, 63, 0},
        {kOutputShark4, kPetalBaseShark, 4, -0.8115781021773633, 3.2, 1, 1, 0, 65, 6},
        {kOutputSunburst, kPetalBaseSunburst, 8, -kPi / 2, 3.3, 2.5, 1, 0, 66, 6},
        {kOutputIsleOfMan, kPetalBaseRind2, 3, -0.6235987755982988, 3, 1, 1, 0, 48, 2},
        {kOutputShard, kPetalBaseShard, 3, -0.5235987755, 3, 1, 1, 0, 67, 6},
        {kOutputPhenylCross, kPetalBasePhenylCross, 4, 0, 2.7, 1.5, 1, 0, 68, 0},
        {kOutputQuatretat, kPetalBaseQuatretat, 4, 1.41371669385, 2.6, 1, 1, 0, 152, 6},
        {kOutputRindPetals, kPetalBaseRind3, 5, 0, 1.005, 1, 1, 0, 49, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        PetalParams p;
        GetPetalParams(c.code, &p);
        EXPECT_EQ(p.baseKind, c.baseKind);
        EXPECT_EQ(p.petalCount, c.count);
        EXPECT_DOUBLE_EQ(p.rotation.re, std::cos(c.angle));
        EXPECT_DOUBLE_EQ(p.rotation.im, std::sin(c.angle));
        EXPECT_DOUBLE_EQ(p.petalScale, c.scale);
        EXPECT_DOUBLE_EQ(p.luneFactor, c.luneFactor);
        EXPECT_DOUBLE_EQ(p.petalTurn, c.petalTurn);
        EXPECT_DOUBLE_EQ(p.turnY, c.turnY);
        EXPECT_EQ(p.baseSolidKind, c.solid);
        EXPECT_EQ(p.baseNetLayout, c.layout);
        EXPECT_TRUE(HasPetalParams(c.code));
        EXPECT_EQ(HasPetalBaseProjection(c.code), c.solid != -1);
    }
}

TEST(PetalParams, OtherCodesHaveNoPetalsAndKeepTheCount)
{
    const int32_t codes[] = {0,           kOutputEquirectangular, kOutputPeirceQuincunx,
                             kOutputAdamsDiamonds, kOutputFacesMap, 5000, -3};
    for (int32_t code : codes) {
        SCOPED_TRACE(code);
        PetalParams p;
        p.petalCount = 77;
        GetPetalParams(code, &p);
        EXPECT_EQ(p.baseKind, kPetalBaseNone);
        EXPECT_EQ(p.baseSolidKind, -1);
        EXPECT_EQ(p.petalCount, 77);
        EXPECT_EQ(p.windowMax.re, 1000.0);
        EXPECT_FALSE(HasPetalParams(code));
        EXPECT_FALSE(HasPetalBaseProjection(code));
    }
}

TEST(PetalParams, EachFloretHasThePetalsItsNameSays)
{
    const int32_t florets[] = {kOutput3Floret, kOutput4Floret, kOutput5Floret, kOutput6Floret};
    for (int32_t i = 0; i < 4; ++i) {
        PetalParams floret, clover;
        GetPetalParams(florets[i], &floret);
        GetPetalParams(kOutput3Clover + i, &clover);
        EXPECT_EQ(floret.baseKind, kPetalBaseEllipse);
        EXPECT_EQ(floret.petalCount, i + 3);
        // The clover with as many petals gives the turns, scale and shift.
        EXPECT_EQ(floret.rotation.re, clover.rotation.re);
        EXPECT_EQ(floret.rotation.im, clover.rotation.im);
        EXPECT_EQ(floret.petalScale, clover.petalScale);
        EXPECT_EQ(floret.moebiusShift, clover.moebiusShift);
        EXPECT_EQ(floret.turnZ, clover.turnZ);
    }
}

TEST(PetalMaps, SectorOfAPlanePoint)
{
    // 4-clover: the turn by -pi/2 puts 1, i, -1 and -i at the centres of petals 1, 0, 3, 2.
    PetalParams clover;
    GetPetalParams(kOutput4Clover, &clover);
    EXPECT_EQ(PetalSectorIndex(Complex{1, 0}, clover), 1);
    EXPECT_EQ(PetalSectorIndex(Complex{0, 1}, clover), 0);
    EXPECT_EQ(PetalSectorIndex(Complex{-1, 0}, clover), 3);
    EXPECT_EQ(PetalSectorIndex(Complex{0, -1}, clover), 2);
    for (int k = 0; k < 64; ++k) {
        const double a = 2.0 * kPi * k / 64.0 + 0.01;
        const int32_t petal = PetalSectorIndex(Complex{std::cos(a), std::sin(a)}, clover);
        EXPECT_GE(petal, 0);
        EXPECT_LT(petal, 4);
    }
    // 2-clover, not turned: the border along the positive imaginary axis belongs to the petal
    // of larger sector parameter, 2 before its wrap to 0; just beside it lies petal 1.
    PetalParams two;
    GetPetalParams(kOutput2Clover, &two);
    EXPECT_EQ(PetalSectorIndex(Complex{0, 1}, two), 0);
    EXPECT_EQ(PetalSectorIndex(Complex{-1e-9, 1}, two), 1);
    EXPECT_EQ(PetalSectorIndex(Complex{1e-9, 1}, two), 0);
    EXPECT_EQ(PetalSectorIndex(Complex{std::nan(""), 0}, two), -1);
    PetalParams none;
    GetPetalParams(kOutputEquirectangular, &none);
    none.petalCount = 0;
    EXPECT_EQ(PetalSectorIndex(Complex{1, 0}, none), -1);
}

TEST(PetalMaps, DiscBase)
{
    // w = 0 is the rim of the disc of diameter [0, 1]: on the hemisphere's edge, not a miss.
    uint8_t miss = 0;
    Vec3 d{9, 9, 9};
    MapPetalBaseDisc(Complex{0, 0}, &miss, &d);
    EXPECT_EQ(miss, 0);
    EXPECT_NEAR(d.z, 0.0, 1e-15);
    EXPECT_NEAR(Vec3Length(d), 1.0, 1e-15);
    // The centre of the disc faces the hemisphere's pole; beyond the disc is a miss.
    MapPetalBaseDisc(Complex{0.5, 0}, &miss, &d);
    EXPECT_EQ(miss, 0);
    EXPECT_NEAR(d.z, 1.0, 1e-15);
    MapPetalBaseDisc(Complex{1.01, 0}, &miss, &d);
    EXPECT_EQ(miss, 1);
}

TEST(PetalMaps, PetalIndexOfTheLookupState)
{
    // The bases without a solid leave the lookup state's petal at 0; a point that is not a
    // number leaves it at -1 and misses.
    PetalParams clover;
    GetPetalParams(kOutput3Clover, &clover);
    FaceLookupState state;
    FaceLookupStateInit(&state);
    uint8_t miss = 0;
    Vec3 d{0, 0, 1};
    MapPetalPoint(Complex{0.1, 0.05}, &miss, &d, nullptr, clover, nullptr, &state);
    EXPECT_EQ(state.petalIndex, 0);
    MapPetalPoint(Complex{std::nan(""), 0.0}, &miss, &d, nullptr, clover, nullptr, &state);
    EXPECT_EQ(miss, 1);
    EXPECT_EQ(state.petalIndex, -1);
}

TEST(PetalMaps, EveryFigureFitsItsWindow)
{
    // Mapped over a window twice as large, every hit lies inside the row's own window (to a
    // sample's width). The 6-clover's given window cuts its side petals, as the table has it.
    const int32_t codes[] = {kOutputSprocket6, kOutput2Clover, kOutput3Clover, kOutput4Clover,
                             kOutput5Clover,   kOutput3Malta,  kOutput4Malta,  kOutput5Malta,
                             kOutput6Malta,    kOutputCalyx3,  kOutputCalyx4,  kOutputCalyx5,
                             kOutputCalyx6,    kOutput3Incurvate, kOutput4Incurvate,
                             kOutputSprocket4, kOutputSprocket5, kOutput3Floret, kOutput4Floret,
                             kOutput5Floret,   kOutput6Floret};
    const int n = 200;
    for (int32_t code : codes) {
        SCOPED_TRACE(code);
        MapperFixtureContext f(code, 1, 1.0f);
        const PetalParams& p = f.ctx.petal;
        const double x0 = p.windowMin.re / 1000.0 - 0.5, x1 = p.windowMax.re / 1000.0 - 0.5;
        const double y0 = p.windowMin.im / 1000.0 - 0.5, y1 = p.windowMax.im / 1000.0 - 0.5;
        const double cx = (x0 + x1) / 2.0, cy = (y0 + y1) / 2.0;
        const double half = std::max(x1 - x0, y1 - y0);
        ViewportInit(&f.ctx.viewport, 1.0, cx - half, cy - half, cx + half, cy + half);
        const double slack = 2.0 * half / n;
        int hits = 0, outside = 0;
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                const float x = (i + 0.5f) / n, y = (j + 0.5f) / n;
                if (f.Map(x, y).status == kCellNoDirection)
                    continue;
                ++hits;
                Complex q;
                ViewportToPlane(x, y, &q, f.ctx.viewport);
                if (!(q.re > x0 - slack && q.re < x1 + slack && q.im > y0 - slack &&
                      q.im < y1 + slack) && outside++ == 0)
                    ADD_FAILURE() << "drawn outside the window at " << q.re << ", " << q.im;
            }
        EXPECT_EQ(outside, 0);
        EXPECT_GT(hits, n * n / 20);
    }
}

}  // namespace
