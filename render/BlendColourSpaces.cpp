// Colour functions shared by the glue modes and the sky shading.
#include "render/BlendColourSpaces.h"

#include <cmath>

HslColour RgbToHsl(float r, float g, float b)
{
    float max = r > g ? r : g;
    max = max > b ? max : b;
    float min = r < g ? r : g;
    min = min < b ? min : b;
    HslColour out = {0.0f, 0.0f, (min + max) * 0.5f};
    if (out.l <= 0.0f) {
        return out;
    }
    const float d = max - min;
    if (d <= 0.0f) {
        return out;
    }
    out.s = out.l <= 0.5f ? d / (min + max) : d / (2.0f - max - min);
    const float rr = (max - r) / d;
    const float gg = (max - g) / d;
    const float bb = (max - b) / d;
    float h;
    if (r == max) {
        h = g == min ? 5.0f + bb : 1.0f - gg;
    } else if (g == max) {
        h = b == min ? 1.0f + rr : 3.0f - bb;
    } else {
        h = r == min ? 3.0f + gg : 5.0f - rr;
    }
    out.h = h * 0.16666667f;
    return out;
}

RgbColour HslToRgb(float h, float s, float l)
{
    const float v = l <= 0.5f ? l * (1.0f + s) : l + s - l * s;
    if (v <= 0.0f) {
        return {0.0f, 0.0f, 0.0f};
    }
    // A negative hue would give a negative sextant that no case serves; one turn is a full
    // circle, so such a hue is wrapped into 0..1.
    if (h < 0.0f) {
        h -= std::floor(h);
    }
    const float m = 2.0f * l - v;
    const float x = h * 6.0f;
    int sextant = static_cast<int>(x);
    const float f = x - static_cast<float>(sextant);
    const float vsf = (v - m) / v * v * f;
    const float mid1 = v - vsf;
    const float mid2 = m + vsf;
    if (sextant > 5) {
        sextant = 0;
    }
    switch (sextant) {
    case 0:
        return {v, mid2, m};
    case 1:
        return {mid1, v, m};
    case 2:
        return {m, v, mid2};
    case 3:
        return {m, mid1, v};
    case 4:
        return {mid2, m, v};
    default:
        return {v, m, mid1};
    }
}

float HueBrightness(float h, float s)
{
    const RgbColour c = HslToRgb(h, s, 0.5f);
    const double q = 0.52 * c.g + 0.28 * c.r + 0.2 * c.b;
    return static_cast<float>(q);
}

float CurveLightness(float q, float lightness)
{
    q = q < 0.0f ? 0.0f : (q > 1.0f ? 1.0f : q);
    if (lightness >= 1.0f) {
        return 1.0f;
    }
    if (lightness <= 0.0f) {
        return 0.0f;
    }
    const double dq = q;
    const double dl = lightness;
    if (lightness <= q) {
        return static_cast<float>(dl / dq * 0.5);
    }
    return static_cast<float>((dl - dq) / (1.0 - dq) * 0.5 + 0.5);
}

HslColour RgbToHslPerceptual(float r, float g, float b)
{
    HslColour c = RgbToHsl(r, g, b);
    const double q = HueBrightness(c.h, c.s);
    const double l = c.l;
    c.l = static_cast<float>(l <= 0.5 ? l * 2.0 * q : (l - 0.5) * 2.0 * (1.0 - q) + q);
    return c;
}

RgbColour HslToRgbPerceptual(float h, float s, float lightness)
{
    return HslToRgb(h, s, CurveLightness(HueBrightness(h, s), lightness));
}

float GlueDextrousChannel(float b, float a)
{
    double w;
    if (a > b) {
        if (!(a > 0.0f)) {
            return 1.0f;
        }
        w = static_cast<double>(b) * 0.5 / a;
    } else {
        if (!(b > 0.0f)) {
            return 1.0f;
        }
        w = 1.0 - static_cast<double>(a) * 0.5 / b;
    }
    return static_cast<float>(w > 1.0 ? 1.0 : w);
}

// A channel below 0 (a float source's own value, or the undershoot of the resampling kernel at a
// sharp edge) has no square root: it goes through the lerp as the root of its magnitude with its
// sign, so that it comes back unchanged at the ends instead of as a NaN.
static float SignedRoot(float c)
{
    return c < 0.0f ? -std::sqrt(-c) : std::sqrt(c);
}

void LerpGammaSpace(float* out, const float* c1, const float* c2, float t)
{
    for (int k = 0; k < 3; ++k) {
        const float r1 = SignedRoot(c1[k]);
        const float r = r1 + (SignedRoot(c2[k]) - r1) * t;
        out[k] = r < 0.0f ? -(r * r) : r * r;
    }
}
