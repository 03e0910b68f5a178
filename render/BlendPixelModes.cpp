// The glue modes that combine whole pixels: through hue, saturation and lightness, and through
// the opponent-colour tables.
#include "projection/SphereCoords.h"
#include "render/BlendColourSpaces.h"
#include "render/BlendFixed.h"
#include "render/BlendModes.h"
#include "render/BlendTables.h"

namespace {

// Channels are integers whose full value is `full`; colour functions take them as 0..1 floats.
float Unit(int32_t c, int32_t full)
{
    // Multiplies by the reciprocal of full, so with full 32768 the channel 16384 becomes 0.5, and
    // with full 255 the channel 255 becomes 1.0.
    return static_cast<float>(c) * (1.0f / static_cast<float>(full));
}

// Lightness of a pixel from the luma weights (77, 150, 28) / 256, as 0..1.
float LumaUnit(const int32_t c[3], int32_t full)
{
    // The weights sum to 255, not 256, so white stays just under 1: with full 32768 each channel
    // gives (255 x 32768) >> 8 = 32640, about 0.996.
    return Unit((77 * c[0] + 150 * c[1] + 28 * c[2]) >> 8, full);
}

HslColour PixelHsl(const int32_t c[3], int32_t full)
{
    return RgbToHsl(Unit(c[0], full), Unit(c[1], full), Unit(c[2], full));
}

HslColour PixelHslPerceptual(const int32_t c[3], int32_t full)
{
    return RgbToHslPerceptual(Unit(c[0], full), Unit(c[1], full), Unit(c[2], full));
}

void StoreColour(RgbColour c, int32_t out[3], int32_t full)
{
    const float scale = static_cast<float>(full);
    // The casts truncate toward zero rather than round, so 0.5 at full 255 stores 127.
    out[0] = static_cast<int32_t>(scale * c.r);
    out[1] = static_cast<int32_t>(scale * c.g);
    out[2] = static_cast<int32_t>(scale * c.b);
}

// A tent over lightness peaking at 0.5, eased: 1 - (1 - x)^4, the power as three products.
float LightnessEase(float l)
{
    // Folds lightness into a tent: l = 0.25 gives x = 0.5, y = 0.5 and 1 - 0.0625 = 0.9375; l =
    // 0.5 gives 1; black and white give 0.
    float x = 2.0f * l;
    if (x > 1.0f) {
        x = 2.0f - x;
    }
    const float y = 1.0f - x;
    return 1.0f - y * y * y * y;
}

void GlueWaxWane(const int32_t a[3], const int32_t b[3], int32_t out[3], bool wax, int32_t full)
{
    const HslColour t = PixelHsl(a, full);
    // The top's weight in the mix. With wax a grey top (s = 0) gives w = 0 and keeps the under;
    // wane does the reverse. Either way, a black or white top leaves the under.
    const float w = (wax ? t.s : 1.0f - t.s) * LightnessEase(t.l);
    for (int c = 0; c < 3; ++c) {
        // Linear mix per channel between under (w = 0) and top (w = 1), truncated back to an
        // integer.
        out[c] = static_cast<int32_t>(static_cast<float>(b[c]) * (1.0f - w) + static_cast<float>(a[c]) * w);
    }
}

// The opponent-colour modes: both pixels into lightness and opponent components, combined,
// and back to RGB. Channel 0 of the combination is the lightness.
enum GlueTableKind { kParietal, kTemporal, kOccipital, kLimbic };

void GlueThroughTables(const int32_t a[3], const int32_t b[3], int32_t out[3], bool eightBit,
                       GlueTableKind kind)
{
    // The scale of the channels: full and half values, and shifts that divide by half or by full.
    const int32_t full = eightBit ? 255 : kGlueFull;
    const int32_t half = eightBit ? 128 : kGlueHalf;
    const int32_t hardShift = eightBit ? 7 : 14;
    const int32_t productShift = eightBit ? 8 : 15;
    int32_t ta[3];
    int32_t tb[3];
    // Each pixel becomes a lightness and two opponent components before they are combined.
    LutLookupFirstTable(a[0], a[1], a[2], ta, eightBit);
    LutLookupFirstTable(b[0], b[1], b[2], tb, eightBit);
    int32_t c[3];
    switch (kind) {
    case kParietal:
        // Multiplies the lightnesses: half by half in 1.15 gives (16384 x 16384) >> 15 = 8192.
        c[0] = (ta[0] * tb[0]) >> productShift;
        break;
    case kTemporal:
        // Inverted multiply, so the lightness only rises: full minus the product of the two
        // darknesses.
        c[0] = full - (((full - tb[0]) * (full - ta[0])) >> productShift);
        break;
    case kOccipital:
        c[0] = GluePin(tb[0], ta[0], full, half);
        break;
    case kLimbic:
        // Occipital and limbic call GluePin with the pixels in opposite order.
        c[0] = GluePin(ta[0], tb[0], full, half);
        break;
    }
    // Channels 1 and 2 are the opponent components, which take a different rule from the
    // lightness.
    for (int k = 1; k < 3; ++k) {
        switch (kind) {
        case kParietal:
        case kTemporal:
            c[k] = GlueHard(tb[k], ta[k], full, half, hardShift);
            break;
        case kOccipital:
            c[k] = GluePin(tb[k], ta[k], full, half);
            break;
        case kLimbic:
            c[k] = GluePin(ta[k], tb[k], full, half);
            break;
        }
    }
    // The combined triple goes back to RGB through the second table.
    LutLookupSecondTable(c[0], c[1], c[2], out, eightBit);
}

}  // namespace

void GlueColor(const int32_t a[3], const int32_t b[3], int32_t out[3], int32_t full)
{
    const HslColour t = PixelHslPerceptual(a, full);
    // Top's hue and saturation with the under's luma as the lightness.
    StoreColour(HslToRgbPerceptual(t.h, t.s, LumaUnit(b, full)), out, full);
}

void GlueLuminance(const int32_t a[3], const int32_t b[3], int32_t out[3], int32_t full)
{
    const HslColour u = PixelHslPerceptual(b, full);
    // The reverse of GlueColor: under's hue and saturation with the top's luma.
    StoreColour(HslToRgbPerceptual(u.h, u.s, LumaUnit(a, full)), out, full);
}

void GlueSaturation(const int32_t a[3], const int32_t b[3], int32_t out[3], int32_t full)
{
    const HslColour t = PixelHslPerceptual(a, full);
    const HslColour u = PixelHslPerceptual(b, full);
    StoreColour(HslToRgbPerceptual(u.h, t.s, u.l), out, full);
}

void GlueHue(const int32_t a[3], const int32_t b[3], int32_t out[3], int32_t full)
{
    const HslColour t = PixelHslPerceptual(a, full);
    const HslColour u = PixelHslPerceptual(b, full);
    StoreColour(HslToRgbPerceptual(t.h, u.s, u.l), out, full);
}

void GlueWax(const int32_t a[3], const int32_t b[3], int32_t out[3], int32_t full)
{
    GlueWaxWane(a, b, out, true, full);
}

void GlueWane(const int32_t a[3], const int32_t b[3], int32_t out[3], int32_t full)
{
    GlueWaxWane(a, b, out, false, full);
}

void GlueFrontal(const int32_t a[3], const int32_t b[3], int32_t out[3], int32_t full)
{
    const HslColour t = PixelHsl(a, full);
    const HslColour u = PixelHsl(b, full);
    // Hue and saturation as points of the colour wheel plane.
    float ax, ay, bx, by;
    // Hue (0..1 turns) becomes an angle and saturation a radius, so the two colours can be mixed
    // as points.
    PolarToCartesianF(&ax, &ay, t.h * kTwoPiF, t.s);
    PolarToCartesianF(&bx, &by, u.h * kTwoPiF, u.s);
    // Where both are mid-tones the top's colour moves all the way to the under's.
    const float w = LightnessEase(u.l) * LightnessEase(t.l);
    float angle, saturation;
    CartesianToPolarF(ax + (bx - ax) * w, ay + (by - ay) * w, &angle, &saturation);
    const float hue = static_cast<float>(static_cast<double>(angle) / 6.283185307);
    // The result takes the darker of the two lightnesses.
    StoreColour(HslToRgb(hue, saturation, t.l < u.l ? t.l : u.l), out, full);
}

void GlueSinister(const int32_t a[3], const int32_t b[3], int32_t out[3], int32_t full)
{
    const HslColour t = PixelHslPerceptual(a, full);
    const float v = GlueDextrousChannel(LumaUnit(b, full), t.l);
    StoreColour(HslToRgbPerceptual(t.h, t.s, v), out, full);
}

void GlueAnteriorPosterior(const int32_t a[3], const int32_t b[3], int32_t out[3], bool anterior,
                           int32_t full)
{
    const HslColour t = PixelHslPerceptual(a, full);
    const HslColour u = PixelHslPerceptual(b, full);
    const float m = u.l * t.l;
    // (2 - m) m equals 1 - (1 - m)^2. Two lightnesses of 0.5 give m = 0.25 and v = 0.4375.
    float v = static_cast<float>((2.0 - static_cast<double>(m)) * m);
    const float anchor = anterior ? t.l : u.l;
    // Near black and near white the result is drawn back toward the anchor's own lightness.
    if (anchor > 0.8) {
        // At anchor 0.9 v moves halfway to the anchor; at 1.0 it becomes the anchor.
        v = static_cast<float>((anchor - 0.8) * 5.0 * static_cast<float>(anchor - v) + v);
    }
    if (anchor < 0.2) {
        // Likewise below 0.2: an anchor of 0 makes v 0.
        v = static_cast<float>((0.2 - anchor) * 5.0 * static_cast<float>(anchor - v) + v);
    }
    v = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
    // Hue and saturation come from the same pixel as the anchor: the top for anterior, else the
    // under.
    const HslColour& hs = anterior ? t : u;
    StoreColour(HslToRgbPerceptual(hs.h, hs.s, v), out, full);
}

void GlueParietal(const int32_t a[3], const int32_t b[3], int32_t out[3], bool eightBit)
{
    GlueThroughTables(a, b, out, eightBit, kParietal);
}

void GlueTemporal(const int32_t a[3], const int32_t b[3], int32_t out[3], bool eightBit)
{
    GlueThroughTables(a, b, out, eightBit, kTemporal);
}

void GlueOccipital(const int32_t a[3], const int32_t b[3], int32_t out[3], bool eightBit)
{
    GlueThroughTables(a, b, out, eightBit, kOccipital);
}

void GlueLimbic(const int32_t a[3], const int32_t b[3], int32_t out[3], bool eightBit)
{
    GlueThroughTables(a, b, out, eightBit, kLimbic);
}
