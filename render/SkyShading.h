// The shading of the outputs that tint their sky regions: the lit, glossy globes that mirror a
// sky, the folding and disc spheres, the cosine falloff, and the zenith-and-nadir input's
// per-cell opacity; applied to a sample's colour before it is composited.
#pragma once

#include <cstdint>

struct PixelCell;
struct ProjectionContext;

// Reflectance of unpolarised light on glass of index 1.58 at incidence cosine dz (the third
// component of the unit direction); 0.3364 when dz <= 0.
float FresnelReflectance(const float direction[3]);
// Shades colour (R, G, B, A) in place for the cell it was sampled at; cells outside the sky
// regions of the context's output and input leave it untouched.
void ShadeSkyPixel(float colour[4], const ProjectionContext* context, const PixelCell* cell);
