// The glue modes: closed-form modes against a float reference, the telling cases of each mode,
// the range of every mode, and tops above 1.0.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "render/BlendModes.h"

namespace {

constexpr double kStep = 1.0 / 32768.0;

struct Rgb {
    float r, g, b;
};

Rgb Blend(int32_t mode, Rgb top, Rgb under, float topAlpha = 1.0f)
{
    const float t[4] = {top.r, top.g, top.b, topAlpha};
    const float u[4] = {under.r, under.g, under.b, 0.25f};
    float out[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
    BlendPixel(t, u, out, mode);
    EXPECT_EQ(out[3], topAlpha) << "mode " << mode;
    return {out[0], out[1], out[2]};
}

float BlendGrey(int32_t mode, float a, float b)
{
    return Blend(mode, {a, a, a}, {b, b, b}).r;
}

double Pin(double y, double x)
{
    return y < 0.5 ? std::min(x, 2.0 * y) : std::max(x, 2.0 * y - 1.0);
}

double Hard(double y, double x)
{
    return y < 0.5 ? 2.0 * y * x : 1.0 - 2.0 * (1.0 - y) * (1.0 - x);
}

double Clamp01(double v)
{
    return std::min(std::max(v, 0.0), 1.0);
}

struct ClosedForm {
    int32_t mode;
    std::function<double(double a, double b)> value;
    int32_t steps = 2;  // tolerance in units of 1/32768
};

// The per-channel modes in real arithmetic; a is the top, b the under.
const ClosedForm kClosedForms[] = {
    {2, [](double a, double b) { const double w = b <= 0.5 ? b : 1.0 - b; return w * a + (1.0 - w) * b; }},
    {3, [](double a, double b) { return std::min(a + a * b, 1.0); }},
    {4, [](double a, double b) { return a + b - 2.0 * a * b; }},
    {5, [](double a, double b) { return std::max(a, b); }},
    {6, [](double a, double b) { return std::min(a, b); }},
    {7, [](double a, double b) { return std::min(a + b, 1.0); }},
    {8, [](double a, double b) { return std::max(a - b, 0.0); }},
    {9, [](double a, double b) { return a * b; }},
    {10, [](double a, double b) { return 1.0 - (1.0 - a) * (1.0 - b); }},
    {11, [](double a, double b) { return Hard(a, b); }},
    {12, [](double a, double b) { return Hard(b, a); }},
    {13, [](double a, double b) {
         const double q = (1.0 - a * b) * (1.0 - a * b);
         const double t = std::pow((1.0 - a) * (1.0 - b), 2.0);
         return 1.0 - q < 0.5 ? 2.0 * (1.0 - t) * (1.0 - q) : 1.0 - 2.0 * t * q;
     }, 4},  // four truncations in a row, two of them doubled
    {14, [](double a, double b) { return a + b - 2.0 * a * b; }},
    {17, [](double a, double b) { return Clamp01(b + 2.0 * a - 1.0); }},
    {18, [](double a, double b) { return Pin(a, b); }},
    {19, [](double a, double b) { return Pin(b, a); }},
    {21, [](double a, double b) { return Clamp01(2.0 * a - b); }},
    {24, [](double a, double b) { return 1.0 - std::fabs(a + b - 1.0); }},
    {25, [](double a, double b) {
         return Clamp01(1.0 - std::fabs(4.0 * (a - 0.5) * (a - 0.5) - 4.0 * (b - 0.5) * (b - 0.5)));
     }},
    {26, [](double a, double b) { return std::fabs(a - b); }},
    {30, [](double a, double b) { return a >= 1.0 ? 1.0 : std::min(b / (1.0 - a), 1.0); }},
    {31, [](double a, double b) { return std::max(1.0 - (1.0 - b) / (a + kStep), 0.0); }},
    {32, [](double a, double b) { return a * a + (1.0 - a) * b; }},
    {33, [](double a, double b) { return (a - b + 1.0) * b; }},
    {34, [](double a, double b) { return (b - a + 1.0) * a; }},
    {35, [](double a, double b) { return b * b + (1.0 - b) * a; }},
    {39, [](double a, double b) { return (2.0 - a * b) * a * b; }},
    {40, [](double a, double b) { return Pin(Pin(b, a), Pin(b, 1.0 - a)); }},
    {41, [](double a, double b) { return Pin(Pin(a, b), Pin(a, 1.0 - b)); }},
    {42, [](double a, double b) { return Pin(Hard(b, a), 1.0 - Hard(a, 1.0 - b)); }},
    {43, [](double a, double b) { return Pin(Hard(b, 1.0 - a), 1.0 - Hard(1.0 - a, 1.0 - b)); }},
    {44, [](double a, double b) { return Pin(Hard(a, b), Hard(b, a)); }},
    {45, [](double a, double b) { return Pin(Hard(b, a), Hard(a, b)); }},
    {52, [](double a, double b) { return a + b > 1.0 ? 1.0 : 0.0; }},
    {58, [](double a, double b) { return a > b ? b * 0.5 / a : (b > 0.0 ? 1.0 - a * 0.5 / b : 1.0); }},
    {62, [](double a, double b) { const double t = 1.0 - (1.0 - a) * (1.0 - b); return t * t; }},
};

TEST(BlendModes, ClosedFormModesAgreeWithRealArithmetic)
{
    for (const ClosedForm& form : kClosedForms) {
        double worst = 0.0;
        for (int i = 0; i <= 32; ++i) {
            for (int j = 0; j <= 32; ++j) {
                const double a = i / 32.0;
                const double b = j / 32.0;
                const double got = BlendGrey(form.mode, static_cast<float>(a), static_cast<float>(b));
                worst = std::max(worst, std::fabs(got - form.value(a, b)));
            }
        }
        EXPECT_LE(worst, form.steps * kStep) << "mode " << form.mode;
    }
}

// The channel-crossing modes: each channel of the top moves toward the one underneath by a
// weight taken from another channel.
TEST(BlendModes, CrossingModesAgreeWithRealArithmetic)
{
    auto toward = [](double w, double a, double b) { return (1.0 - w) * a + w * b; };
    const float levels[] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};
    for (float tr : levels) for (float tg : levels) for (float tb : levels) {
        for (float ur : {0.0f, 0.5f, 1.0f}) for (float ug : {0.25f, 1.0f}) for (float ub : {0.0f, 0.75f}) {
            const Rgb t = {tr, tg, tb};
            const Rgb u = {ur, ug, ub};
            const Rgb n = Blend(48, t, u);
            const Rgb s = Blend(49, t, u);
            const Rgb e = Blend(50, t, u);
            const Rgb w = Blend(51, t, u);
            EXPECT_NEAR(n.r, toward(tg, tr, ur), kStep);
            EXPECT_NEAR(n.g, toward(tb, tg, ug), kStep);
            EXPECT_NEAR(n.b, toward(tr, tb, ub), kStep);
            EXPECT_NEAR(s.r, toward(tb, tr, ur), kStep);
            EXPECT_NEAR(s.g, toward(tr, tg, ug), kStep);
            EXPECT_NEAR(s.b, toward(tg, tb, ub), kStep);
            EXPECT_NEAR(e.r, toward(ug, tr, ur), kStep);
            EXPECT_NEAR(e.g, toward(ub, tg, ug), kStep);
            EXPECT_NEAR(e.b, toward(ur, tb, ub), kStep);
            EXPECT_NEAR(w.r, toward(ub, tr, ur), kStep);
            EXPECT_NEAR(w.g, toward(ur, tg, ug), kStep);
            EXPECT_NEAR(w.b, toward(ug, tb, ub), kStep);
        }
    }
}

struct GreyCase {
    int32_t mode;
    float top;
    float under;
    float want;
};

TEST(BlendModes, TellingCases)
{
    const float s = 1.0f / 32768.0f;
    const GreyCase cases[] = {
        {1, 0.3f, 0.8f, 9830.0f * s},  // to the nearest step of the fixed point: 9830.4
        {1, 0.7f, 0.8f, 22938.0f * s},  // 22937.6
        {9, 0.5f, 0.5f, 0.25f},
        {7, 0.75f, 0.5f, 1.0f},
        {8, 0.25f, 0.5f, 0.0f},
        {26, 0.25f, 0.75f, 0.5f},
        {30, 1.0f, 0.0f, 1.0f},
        {30, 1.0f, 0.6f, 1.0f},
        {31, 0.0f, 0.999f, 0.0f},
        {31, 0.0f, 1.0f, 1.0f},
        {52, 0.5f, 0.5f, 0.0f},
        {52, 0.5f + s, 0.5f, 1.0f},
        {36, 1.0f, 0.5f, 0.0f},  // 32768 AND 16384
        {37, 0.5f, 0.25f, 0.75f},
        {37, 1.0f, 0.5f, 1.5f},  // bitwise results may pass 1.0; the caller limits them
        {38, 1.0f, 1.0f - s, 65535.0f * s},
        {20, 1.0f, 126.0f * s, 0.0f},
        {20, 1.0f, 127.0f * s, 1.0f},
        {20, 1.0f, 0.5f, 1.0f},
        {20, 0.0f, 0.5f, 0.0f},
        {24, 0.5f, 0.5f, 1.0f},
        {24, 1.0f, 1.0f, 0.0f},
        {27, 0.25f, 0.0f, 0.0f},
        {27, 0.25f, 1.0f, 1.0f},
        {27, 1.0f, 1.0f, 1.0f},
        {27, 1.0f, 0.0f, 128.0f * s},  // the upper half works in 8-bit units
        {27, 0.5f, 0.0f, 0.0f},
        {58, 0.5f, 0.25f, 0.25f},
        {58, 0.25f, 0.5f, 0.75f},
        {58, 0.0f, 0.0f, 1.0f},
    };
    for (const GreyCase& c : cases) {
        EXPECT_FLOAT_EQ(BlendGrey(c.mode, c.top, c.under), c.want)
            << "mode " << c.mode << " top " << c.top << " under " << c.under;
    }
}

TEST(BlendModes, DifferenceIsExclusion)
{
    for (int i = 0; i <= 64; ++i) {
        for (int j = 0; j <= 64; ++j) {
            const float a = i / 64.0f, b = j / 64.0f;
            EXPECT_EQ(BlendGrey(4, a, b), BlendGrey(14, a, b));
        }
    }
}

TEST(BlendModes, UnknownCodesKeepTheTop)
{
    const Rgb top = {0.3f, 0.61f, 0.999f};
    const Rgb under = {0.9f, 0.1f, 0.5f};
    const Rgb normal = Blend(1, top, under);
    for (const int32_t mode : {0, 63, 64, -1, 1000, INT32_MIN, INT32_MAX}) {
        const Rgb got = Blend(mode, top, under);
        EXPECT_EQ(got.r, normal.r) << mode;
        EXPECT_EQ(got.g, normal.g) << mode;
        EXPECT_EQ(got.b, normal.b) << mode;
    }
}

TEST(BlendModes, BrightAndDimSwapWholePixels)
{
    const Rgb dark = {0.9f, 0.0f, 0.0f};   // luma about 0.27
    const Rgb light = {0.0f, 0.5f, 0.5f};  // luma about 0.35
    const Rgb t = Blend(1, dark, dark);
    const Rgb u = Blend(1, light, light);
    const Rgb bright = Blend(28, dark, light);
    EXPECT_EQ(bright.r, u.r);
    EXPECT_EQ(bright.g, u.g);
    EXPECT_EQ(bright.b, u.b);
    const Rgb dim = Blend(29, dark, light);
    EXPECT_EQ(dim.r, t.r);
    EXPECT_EQ(dim.g, t.g);
    EXPECT_EQ(dim.b, t.b);
    // Equal lumas keep the top.
    const Rgb a = {0.5f, 0.5f, 0.5f};
    const Rgb b = {0.5f, 0.5f, 0.5f + 1.0f / 32768.0f};
    EXPECT_EQ(Blend(28, a, {0.5f, 0.5f, 0.5f}).r, 0.5f);
    EXPECT_EQ(Blend(29, b, {0.5f, 0.5f, 0.5f}).b, b.b);
}

TEST(BlendModes, NorthOverBlackAndEastOverWhite)
{
    const Rgb black = {0.0f, 0.0f, 0.0f};
    const Rgb white = {1.0f, 1.0f, 1.0f};
    const Rgb colour = {0.2f, 0.7f, 0.4f};
    const Rgb north = Blend(48, black, colour);
    EXPECT_EQ(north.r + north.g + north.b, 0.0f);
    const Rgb east = Blend(50, colour, white);
    EXPECT_EQ(east.r, 1.0f);
    EXPECT_EQ(east.g, 1.0f);
    EXPECT_EQ(east.b, 1.0f);
}

// The whole-pixel modes through hue, saturation and lightness, where their result is known.
TEST(BlendModes, HslModesTellingCases)
{
    const float s = 1.0f / 32768.0f;
    const Rgb colour = {0.8f, 0.3f, 0.2f};
    const Rgb other = {0.1f, 0.4f, 0.7f};
    const Rgb grey = {0.6f, 0.6f, 0.6f};
    const Rgb midGrey = {0.5f, 0.5f, 0.5f};
    auto luma = [](Rgb c) {
        const int r = static_cast<int>(c.r * 32768), g = static_cast<int>(c.g * 32768), b = static_cast<int>(c.b * 32768);
        return ((77 * r + 150 * g + 28 * b) >> 8) / 32768.0f;
    };
    auto near = [](Rgb got, Rgb want, float tol) {
        EXPECT_NEAR(got.r, want.r, tol);
        EXPECT_NEAR(got.g, want.g, tol);
        EXPECT_NEAR(got.b, want.b, tol);
    };
    // "color" of a grey top: no hue, so only the under's luma is left; "luminance" likewise.
    const float y = luma(other);
    near(Blend(15, grey, other), {y, y, y}, 2 * s);
    const float yc = luma(colour);
    near(Blend(16, colour, grey), {yc, yc, yc}, 2 * s);
    // "hue", "saturation" and "frontal" of a pixel over itself give the pixel back.
    for (const int32_t mode : {22, 23, 53}) {
        SCOPED_TRACE(mode);
        near(Blend(mode, colour, colour), colour, 4 * s);
        near(Blend(mode, other, other), other, 4 * s);
    }
    // "wax" weighs by the top's saturation: a grey top leaves the under. "wane" with a mid-grey
    // top weighs fully toward the top.
    near(Blend(46, grey, other), Blend(1, other, other), 0.0f);
    near(Blend(47, midGrey, other), Blend(1, midGrey, midGrey), 0.0f);
    // "anterior" and "posterior" of two mid greys: v = (2 - m) m with m the product of their
    // lightnesses; near the ends each pulls toward its anchor.
    const float m = 0.5f * 0.6f;
    const float v = (2.0f - m) * m;
    near(Blend(60, midGrey, grey), {v, v, v}, 2 * s);
    near(Blend(61, midGrey, grey), {v, v, v}, 2 * s);
    const Rgb white = {1.0f, 1.0f, 1.0f};
    const Rgb black = {0.0f, 0.0f, 0.0f};
    near(Blend(60, white, black), white, 0.0f);
    near(Blend(61, white, black), black, 0.0f);
    near(Blend(60, black, white), black, 0.0f);
    near(Blend(61, black, white), white, 0.0f);
}

// Through the colour tables: a white top in "parietal" and a black top in "temporal" leave the
// under's colour, up to the tables' round trip.
TEST(BlendModes, TableModesPassTheUnderThrough)
{
    const Rgb white = {1.0f, 1.0f, 1.0f};
    const Rgb black = {0.0f, 0.0f, 0.0f};
    const Rgb unders[] = {{0.5f, 0.5f, 0.5f}, {0.7f, 0.4f, 0.3f}, {0.2f, 0.3f, 0.6f}, {0.9f, 0.9f, 0.2f}};
    for (const Rgb& u : unders) {
        for (const auto& [mode, top] : {std::pair{54, white}, std::pair{55, black}}) {
            const Rgb got = Blend(mode, top, u);
            EXPECT_NEAR(got.r, u.r, 0.06f) << mode;
            EXPECT_NEAR(got.g, u.g, 0.06f) << mode;
            EXPECT_NEAR(got.b, u.b, 0.06f) << mode;
        }
    }
    int32_t a8[3] = {255, 255, 255};
    int32_t b8[3] = {179, 102, 77};
    int32_t out8[3];
    GlueParietal(a8, b8, out8, true);
    EXPECT_NEAR(out8[0], 179, 16);
    EXPECT_NEAR(out8[1], 102, 16);
    EXPECT_NEAR(out8[2], 77, 16);
}

// Every mode keeps in-range colours in 0..1 and keeps the top's alpha. The bitwise "or" and "xor"
// reach 65535/32768, and the 8-bit half of "soft light" 257/255 over a white under; the caller
// limits the colour to 1.0.
TEST(BlendModes, EveryModeStaysInRange)
{
    const float levels[] = {0.0f, 0.3f, 0.5f, 0.77f, 1.0f};
    for (int32_t mode = kGlueModeFirst; mode <= kGlueModeLast; ++mode) {
        float high = 1.0f;
        if (mode == 37 || mode == 38) {
            high = 65535.0f / 32768.0f;
        } else if (mode == 27) {
            high = (257 << 7) / 32768.0f;
        }
        for (float tr : levels) for (float tg : levels) for (float tb : levels) {
            for (float ur : levels) for (float ug : levels) for (float ub : levels) {
                const Rgb got = Blend(mode, {tr, tg, tb}, {ur, ug, ub}, 0.4f);
                ASSERT_TRUE(got.r >= 0.0f && got.r <= high && got.g >= 0.0f && got.g <= high &&
                            got.b >= 0.0f && got.b <= high)
                    << "mode " << mode << " top " << tr << "," << tg << "," << tb << " under " << ur
                    << "," << ug << "," << ub << " gives " << got.r << "," << got.g << "," << got.b;
            }
        }
    }
}

// Spreading and sharpening leave top channels above 1.0; they blend as 1.0 (and a pixel under
// that is out of range is held the same way), so no product overflows and no table is overrun.
TEST(BlendModes, ChannelsOutsideTheRangeBlendAsHeld)
{
    const float tops[] = {1.0001f, 1.4f, 3.0f, 1e9f, INFINITY, -0.5f, -INFINITY, NAN};
    const Rgb under = {0.3f, 0.9f, 0.55f};
    for (int32_t mode = kGlueModeFirst; mode <= kGlueModeLast; ++mode) {
        for (const float t : tops) {
            const float held = t > 1.0f ? 1.0f : 0.0f;
            const Rgb got = Blend(mode, {t, 0.4f, t}, under);
            const Rgb want = Blend(mode, {held, 0.4f, held}, under);
            EXPECT_EQ(got.r, want.r) << "mode " << mode << " top " << t;
            EXPECT_EQ(got.g, want.g) << "mode " << mode << " top " << t;
            EXPECT_EQ(got.b, want.b) << "mode " << mode << " top " << t;
            const Rgb gotUnder = Blend(mode, under, {t, 0.4f, t});
            const Rgb wantUnder = Blend(mode, under, {held, 0.4f, held});
            EXPECT_EQ(gotUnder.r, wantUnder.r) << "mode " << mode << " under " << t;
            EXPECT_EQ(gotUnder.b, wantUnder.b) << "mode " << mode << " under " << t;
        }
    }
    // "similarity" of an unheld 1.4 over 0.9 would be 1 - |1.4 + 0.9 - 1|, below 0.
    EXPECT_FLOAT_EQ(BlendGrey(24, 1.4f, 0.9f), (32768 - 29491) / 32768.0f);
}

}  // namespace
