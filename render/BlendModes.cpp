// BlendPixel and the glue modes that work channel by channel in 1.15 fixed point.
#include "render/BlendModes.h"

#include <cstdlib>

#include "projection/ProjectionCodes.h"
#include "render/BlendColourSpaces.h"
#include "render/BlendFixed.h"

namespace {

// Blends a top pixel over an under pixel by a glue mode in 1.15 fixed point, then returns floats.
// BlendPixel turns each colour channel into an integer from 0 to F and, for any mode but Normal,
// passes both triples to BlendFixedChannels. That function starts from a copy of the top, then
// either runs a whole-pixel mode or, for a code in the per-channel range, runs GlueChannel on each
// channel alone. A code that no branch handles leaves the top as it is, and alpha always comes
// from the top unchanged.
constexpr int32_t F = kGlueFull;
constexpr int32_t H = kGlueHalf;

// The top can carry light above 1.0 after spreading, and the under comes from the host or the
// export image: both are held to 0..1 so that every formula stays in its range and every
// product fits in 32 bits. The nearest step is taken, so that a 16-bit level a render left a
// hair below itself keeps its value.
int32_t GlueFixedFromFloat(float v)
{
    // Written as !(v > 0) so that a NaN maps to 0 along with zero and negatives.
    if (!(v > 0.0f)) {
        return 0;
    }
    if (v >= 1.0f) {
        return F;
    }
    // Example: 0.49999 gives 16383.67, and adding 0.5 truncates to 16384, the same step that 0.5
    // gives.
    return static_cast<int32_t>(v * 32768.0f + 0.5f);
}

int32_t Pin(int32_t y, int32_t x)
{
    return GluePin(y, x, F, H);
}

int32_t Hard(int32_t y, int32_t x)
{
    return GlueHard(y, x, F, H, 14);
}

int32_t Clamp(int32_t v, int32_t lo, int32_t hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

int32_t Min(int32_t x, int32_t y)
{
    return x < y ? x : y;
}

int32_t Max(int32_t x, int32_t y)
{
    return x > y ? x : y;
}

int32_t Luma(const int32_t c[3])
{
    // The weights sum to 255 of 256, so full white (32768 on each channel) gives 32640. Only the
    // order of two lumas is compared, so the scale does not matter.
    return (77 * c[0] + 150 * c[1] + 28 * c[2]) >> 8;
}

void CopyChannels(const int32_t from[3], int32_t to[3])
{
    to[0] = from[0];
    to[1] = from[1];
    to[2] = from[2];
}

int32_t GlueVividA(int32_t a, int32_t b)
{
    // Each channel is rounded to 8 bits. A full 32768 gives 256, which Min holds to 255.
    const int32_t a8 = Min(((a + 1) >> 7) & 511, 255);
    const int32_t b8 = Min(((b + 1) >> 7) & 511, 255);
    // With a8 = 255 the divisor 511 - 2 × a8 is 1, and with a8 = 0 the divisor 2 × a8 + 1 is 1, so
    // neither branch divides by zero.
    const int32_t v = a8 >= 128 ? (b8 * 256) / (511 - 2 * a8) : ((b8 - 255) * 256) / (2 * a8 + 1) + 255;
    if (v < 0) {
        return 0;
    }
    if (v >= 255) {
        return F;
    }
    // Widens the 8-bit value back to 15 bits by repeating its top bits. For example, 254 gives
    // 32512 | 127 = 32639.
    return (v << 7) | (v >> 1);
}

int32_t GlueSuperlay(int32_t a, int32_t b)
{
    const int32_t m = (b * a) >> 15;
    const int32_t q = ((F - m) * (F - m)) >> 15;
    const int32_t p = F - q;
    // This equals (F - a)(F - b) / F, the complement of the screen of a and b. t is its square.
    const int32_t s = F - (((F - a) * b) >> 15) - a;
    const int32_t t = (s * s) >> 15;
    return p < H ? ((F - t) * p) >> 14 : F - ((t * q) >> 14);
}

int32_t GlueSoftLight(int32_t a, int32_t b)
{
    if (a < H) {
        // Every product fits in 32 bits: b × a is at most 2^30, and (b²/F) × (H - a) is at most
        // 2^29. Example: a = 0 and b = 16384 give 8192, which is b squared.
        return (b * a + ((b * b) / F) * (H - a)) >> 14;
    }
    // The upper half works in 8-bit units.
    const int32_t n = 255 - b / 128;
    const int32_t a8 = a / 128;
    const int32_t q = (n * n) / 256;
    const int32_t t = (q * (a8 - 130) + (258 - a8) * n) >> 7;
    return (255 - t) << 7;
}

int32_t GlueMultibright(int32_t a, int32_t b)
{
    // The constant is 2^-30, so t is a × b on a 0 to 1 scale. (2 - t) × t is t screened with
    // itself.
    const double t = static_cast<float>(static_cast<double>(a * b) * 9.3132257462e-10);
    return static_cast<int32_t>((2.0 - t) * 32768.0 * t);
}

int32_t GlueScreendim(int32_t a, int32_t b)
{
    // t is the screen of a and b on a 0 to 1 scale, and the result is its square.
    const float t = static_cast<float>(1.0 - static_cast<double>((F - a) * (F - b)) * 9.3132257462e-10);
    return static_cast<int32_t>(t * t * 32768.0f);
}

int32_t GlueDextrous(int32_t a, int32_t b)
{
    const float scale = 1.0f / 32768.0f;
    // The under is the first argument and the top the second, the order GlueDextrousChannel takes.
    const float d = GlueDextrousChannel(static_cast<float>(b) * scale, static_cast<float>(a) * scale);
    return static_cast<int32_t>(d * 32768.0f);
}

// One channel of a per-channel mode; a is the top, b the under.
int32_t GlueChannel(int32_t mode, int32_t a, int32_t b)
{
    switch (mode) {
    case kGlueProceduralPlus: {
        // w rises from 0 to 8191 as the under goes to 16383, then falls back to 0 at 32768.
        // Example: b = 16384 gives w = 8192, so the result is a/2 + 8192.
        const int32_t w = b <= 16383 ? b / 2 : 16384 - b / 2;
        return (w * a + (16384 - w) * b) >> 14;
    }
    case kGlueProceduralMinus:
        return Min(a + ((a * b) >> 15), F);
    case kGlueDifference:
    case kGlueExclusion:
        // This is a + b - 2ab/F. Difference and Exclusion share it.
        return ((F - b) * a + (F - a) * b) >> 15;
    case kGlueLighten:
        return Max(a, b);
    case kGlueDarken:
        return Min(a, b);
    case kGlueAdd:
        return Min(a + b, F);
    case kGlueSubtract:
        return Max(a - b, 0);
    case kGlueMultiply:
        return (a * b) >> 15;
    case kGlueScreen:
        return a + (((F - a) * b) >> 15);
    case kGlueHardLight:
        return Hard(a, b);
    case kGlueOverlay:
        return Hard(b, a);
    case kGlueSuperlay:
        return GlueSuperlay(a, b);
    case kGlueLinearLight: {
        const int32_t v = b + 2 * a - F;
        return a >= H ? Min(v, F) : Max(v, 0);
    }
    case kGluePinLight:
        return Pin(a, b);
    case kGlueSpinLight:
        return Pin(b, a);
    case kGlueVividA:
        return GlueVividA(a, b);
    case kGlueVividB:
        return Clamp(2 * a - b, 0, F);
    case kGlueSimilarity:
        return F - std::abs(a + b - F);
    case kGlueCross:
        // Each squared distance from the middle is scaled so that 16384² / 8192 = 32768. The
        // result is full scale minus the gap between the two distances, held to 0..F.
        return Clamp(F - std::abs((a - H) * (a - H) / 8192 - (b - H) * (b - H) / 8192), 0, F);
    case kGlueHardDiff:
        return std::abs(a - b);
    case kGlueSoftLight:
        return GlueSoftLight(a, b);
    case kGlueDodge:
        // A full top would divide by zero, so it gives full scale directly.
        return a == F ? F : Clamp((b * F) / (F - a), 0, F);
    case kGlueBurn:
        // The + 1 keeps the divisor above zero when the top is 0.
        return Clamp(((b - F) * F) / (a + 1) + F, 0, F);
    case kGlueAce:
        return (a * a + (F - a) * b) >> 15;
    case kGlueKing:
        return ((a - b + F) * b) >> 15;
    case kGlueQueen:
        return ((b - a + F) * a) >> 15;
    case kGlueJack:
        return (b * b + (F - b) * a) >> 15;
    case kGlueAnd:
        return a & b;
    case kGlueOr:
        return a | b;
    case kGlueXor:
        return a ^ b;
    case kGlueMultibright:
        return GlueMultibright(a, b);
    // From hot to down both arguments of the outer pin come from a and b themselves.
    case kGlueHot:
        return Pin(Pin(b, a), Pin(b, F - a));
    case kGlueCold:
        return Pin(Pin(a, b), Pin(a, F - b));
    case kGlueWet:
        return Pin(Hard(b, a), F - Hard(a, F - b));
    case kGlueDry:
        return Pin(Hard(b, F - a), F - Hard(F - a, F - b));
    case kGlueUp:
        return Pin(Hard(a, b), Hard(b, a));
    case kGlueDown:
        return Pin(Hard(b, a), Hard(a, b));
    case kGlueHardMix:
        // The threshold is a + b > F: 16384 and 16385 give F, while 16384 and 16384 give 0.
        return a + b > F ? F : 0;
    case kGlueDextrous:
        return GlueDextrous(a, b);
    case kGlueScreendim:
        return GlueScreendim(a, b);
    default:
        return a;
    }
}

// One channel of the top moves toward the same channel underneath by the weight w.
int32_t GlueCross(int32_t w, int32_t a, int32_t b)
{
    // w = 0 keeps the top and w = F gives the under; values between mix the two linearly.
    return ((F - w) * a + w * b) >> 15;
}

}  // namespace

void GlueNorth(const int32_t a[3], const int32_t b[3], int32_t out[3])
{
    // Each channel's weight is the top's next channel: red by green, green by blue, blue by red.
    // South uses the previous channel, and East and West take the weight from the under instead.
    out[0] = GlueCross(a[1], a[0], b[0]);
    out[1] = GlueCross(a[2], a[1], b[1]);
    out[2] = GlueCross(a[0], a[2], b[2]);
}

void GlueSouth(const int32_t a[3], const int32_t b[3], int32_t out[3])
{
    out[0] = GlueCross(a[2], a[0], b[0]);
    out[1] = GlueCross(a[0], a[1], b[1]);
    out[2] = GlueCross(a[1], a[2], b[2]);
}

void GlueEast(const int32_t a[3], const int32_t b[3], int32_t out[3])
{
    out[0] = GlueCross(b[1], a[0], b[0]);
    out[1] = GlueCross(b[2], a[1], b[1]);
    out[2] = GlueCross(b[0], a[2], b[2]);
}

void GlueWest(const int32_t a[3], const int32_t b[3], int32_t out[3])
{
    out[0] = GlueCross(b[2], a[0], b[0]);
    out[1] = GlueCross(b[0], a[1], b[1]);
    out[2] = GlueCross(b[1], a[2], b[2]);
}

void BlendFixedChannels(const int32_t a[3], const int32_t b[3], int32_t r[3], int32_t mode)
{
    // The copy is the result for Bright and Dim when the top wins. It also stands for codes that
    // no case or range handles.
    CopyChannels(a, r);
    switch (mode) {
    case kGlueColor:
        GlueColor(a, b, r);
        break;
    case kGlueLuminance:
        GlueLuminance(a, b, r);
        break;
    case kGlueSaturation:
        GlueSaturation(a, b, r);
        break;
    case kGlueHue:
        GlueHue(a, b, r);
        break;
    case kGlueBright:
        if (Luma(a) < Luma(b)) {
            CopyChannels(b, r);
        }
        break;
    case kGlueDim:
        if (Luma(a) > Luma(b)) {
            CopyChannels(b, r);
        }
        break;
    case kGlueWax:
        GlueWax(a, b, r);
        break;
    case kGlueWane:
        GlueWane(a, b, r);
        break;
    case kGlueNorth:
        GlueNorth(a, b, r);
        break;
    case kGlueSouth:
        GlueSouth(a, b, r);
        break;
    case kGlueEast:
        GlueEast(a, b, r);
        break;
    case kGlueWest:
        GlueWest(a, b, r);
        break;
    case kGlueFrontal:
        GlueFrontal(a, b, r);
        break;
    case kGlueParietal:
        GlueParietal(a, b, r, false);
        break;
    case kGlueTemporal:
        GlueTemporal(a, b, r, false);
        break;
    case kGlueOccipital:
        GlueOccipital(a, b, r, false);
        break;
    case kGlueLimbic:
        GlueLimbic(a, b, r, false);
        break;
    case kGlueSinister:
        GlueSinister(a, b, r);
        break;
    case kGlueAnterior:
        GlueAnteriorPosterior(a, b, r, true);
        break;
    case kGluePosterior:
        GlueAnteriorPosterior(a, b, r, false);
        break;
    default:
        // Only codes from kGlueProceduralPlus to kGlueModeLast go channel by channel.
        if (mode >= kGlueProceduralPlus && mode <= kGlueModeLast) {
            for (int c = 0; c < 3; ++c) {
                r[c] = GlueChannel(mode, a[c], b[c]);
            }
        }
        break;
    }
}

void BlendPixel(const float top[4], const float under[4], float out[4], int32_t mode)
{
    // The top is converted before the Normal test, so Normal too returns channels held to 0..1 on
    // the 1.15 grid.
    const int32_t a[3] = {GlueFixedFromFloat(top[0]), GlueFixedFromFloat(top[1]),
                          GlueFixedFromFloat(top[2])};
    const float scale = 1.0f / 32768.0f;
    // Normal keeps the top's channels: the pixel beneath is not read.
    if (mode == kGlueNormal) {
        for (int32_t c = 0; c < 3; ++c)
            out[c] = static_cast<float>(a[c]) * scale;
        out[3] = top[3];
        return;
    }
    const int32_t b[3] = {GlueFixedFromFloat(under[0]), GlueFixedFromFloat(under[1]),
                          GlueFixedFromFloat(under[2])};
    int32_t r[3];
    BlendFixedChannels(a, b, r, mode);
    out[0] = static_cast<float>(r[0]) * scale;
    out[1] = static_cast<float>(r[1]) * scale;
    out[2] = static_cast<float>(r[2]) * scale;
    out[3] = top[3];
}
