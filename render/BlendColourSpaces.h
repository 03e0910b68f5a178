// Pure colour functions of the glue modes and the sky shading: RGB <-> HSL, the perceptual
// variant whose lightness follows the brightness of the hue, the dextrous weight, and the
// interpolation of two colours in square-root space. Channels are floats from 0 to 1.
#pragma once

struct HslColour {
    float h;  // one turn from 0 to 1: red, yellow, green, cyan, blue, magenta by sixths
    float s;
    float l;  // plain lightness, or the perceptual lightness L for the perceptual functions
};

struct RgbColour {
    float r;
    float g;
    float b;
};

HslColour RgbToHsl(float r, float g, float b);
RgbColour HslToRgb(float h, float s, float l);
float HueBrightness(float h, float s);
float CurveLightness(float q, float lightness);
HslColour RgbToHslPerceptual(float r, float g, float b);
RgbColour HslToRgbPerceptual(float h, float s, float lightness);
float GlueDextrousChannel(float b, float a);

// out[0..2] = per channel (sqrt(c1) + (sqrt(c2) - sqrt(c1)) x t)^2, a negative channel taken as
// -sqrt(-c) and squared back with its sign; out[3], if any, is left alone.
void LerpGammaSpace(float* out, const float* c1, const float* c2, float t);
