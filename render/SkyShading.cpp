// Sky shading of the globes, the folding and disc spheres, the cosine falloff and the
// zenith-and-nadir input.
#include "render/SkyShading.h"

#include <algorithm>
#include <cmath>

#include "projection/PixelCell.h"
#include "projection/ProjectionCodes.h"
#include "projection/ProjectionContext.h"
#include "render/BlendColourSpaces.h"
#include "render/CellShading.h"
#include "render/ColourRamps.h"

// Relative refractive index of the globes' glaze, and its inverse square.
constexpr double kGlazeIndex = 1.58;
constexpr double kGlazeInverseSquare = 0.40057683063611593;
constexpr float kBelowHorizonReflectance = 0.3364f;
constexpr float kHalfPi = 1.5707964f;

// Incidence cosines of the globes' two lights with a unit direction.
static float GlobeLightFirst(const Vec3f& d)
{
    return 0.54f * d.x + 0.42f * d.y + 0.7293833f * d.z;
}

static float GlobeLightSecond(const Vec3f& d)
{
    return -0.48f * d.x + 0.66f * d.y - 0.5779273f * d.z;
}

// What one light gives a globe pixel: the falloff per channel and the highlight.
struct GlobeLight {
    float red;
    float green;
    float blue;
    float glow;
};

static GlobeLight GlobeLightAt(float s)
{
    // A unit direction's cosine can round a little past 1, where acos has no value.
    s = std::clamp(s, -1.0f, 1.0f);
    const float t = 1.0f - std::acos(s) / kHalfPi;
    GlobeLight light;
    light.red = RampValue201(t, GlobeFalloff.red);
    light.green = RampValue201(t, GlobeFalloff.green);
    light.blue = RampValue201(t, GlobeFalloff.blue);
    // The highlight exists only within about 8 degrees of the light.
    const float q = std::max(0.0f, (s - 0.99f) * 100.0f);
    light.glow = 0.7f * q * q * q * q * q;
    return light;
}

static void ShadeGlobe(float colour[4], const PixelCell* cell)
{
    const Vec3f& d = cell->direction;
    const GlobeLight l1 = GlobeLightAt(GlobeLightFirst(d));
    const GlobeLight l2 = GlobeLightAt(GlobeLightSecond(d));
    colour[0] = (((1.0f - l1.red) * l2.red + l1.red) * 0.76f + 0.24f) * colour[0] + l1.glow + l2.glow;
    colour[1] = (((1.0f - l1.green) * l2.green + l1.green) * 0.76f + 0.24f) * colour[1] + l1.glow + l2.glow;
    // The second light is bluish: its falloff and highlight count 1.7 times in blue.
    colour[2] = (((1.0f - l1.blue) * l2.blue * 1.7f + l1.blue) * 0.76f + 0.24f) * colour[2] + l1.glow +
                1.7f * l2.glow;

    const float direction[3] = {d.x, d.y, d.z};
    const float f = FresnelReflectance(direction);
    float sky[3];
    RampColour21Wrap(d.y, sky);
    for (int32_t k = 0; k < 3; ++k) {
        const float s = sky[k] * 0.5f;
        colour[k] = colour[k] + (s - colour[k]) * f;
    }
}

#if TARVOLA_OUTPUTS_296_TO_300
static void ShadeDiscSphere(float colour[4], const PixelCell* cell)
{
    static const float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    static const float kBlack[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    const float v = cell->foldDistance;
    const float q = v * v * v * v;
    if (q < 0.5f) {
        LerpGammaSpace(colour, kWhite, colour, 2.0f * q);
    } else {
        const float e = (q - 0.5f) * 2.0f;
        LerpGammaSpace(colour, colour, kBlack, e * e);
    }
}
#endif

float FresnelReflectance(const float direction[3])
{
    const double z = direction[2];
    if (z <= 0.0)
        return kBelowHorizonReflectance;
    const double c = z / kGlazeIndex;
    const double k = kGlazeInverseSquare;
    const double g = std::sqrt(c * c + 1.0 - k);
    const double a = (g - c) / (g + c);
    const double b = (c * (g + c) - k) / (c * (g - c) + k);
    return float(0.5 * a * a * (1.0 + b * b));
}

void ShadeSkyPixel(float colour[4], const ProjectionContext* context, const PixelCell* cell)
{
    const int32_t output = context->outputCode;
    const int32_t kind = cell->status;
    if ((output == kOutputQuickGlobe || output == kOutputGilbertGlobe) && kind == kCellSphere)
        ShadeGlobe(colour, cell);
    if (context->inputCode == kInputZenithAndNadir && kind == kCellSphere)
        colour[3] *= cell->blendWeight;
    if (output == kOutputFoldingSphere && kind == kCellBackSide) {
        for (int32_t k = 0; k < 3; ++k)
            colour[k] = colour[k] + (1.0f - colour[k]) * 0.6f;
    }
#if TARVOLA_OUTPUTS_296_TO_300
    if (output == kOutputDiscSphere && kind == kCellBackSide)
        ShadeDiscSphere(colour, cell);
    if (output == kOutputCosineFalloff && kind == kCellSphere) {
        const float p = PixelToPlane(cell->mappedY, context);
        const float w = std::cos(((p + 0.25f) * 2.0f - 0.5f) * 3.141592653f);
        for (int32_t k = 0; k < 3; ++k)
            colour[k] *= w;
    }
#endif
}
