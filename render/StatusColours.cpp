// Colours of the statuses the output mapper gives instead of a source point.
#include "render/StatusColours.h"

#include "projection/ProjectionContext.h"
#include "render/BrickPreview.h"

namespace {

constexpr int32_t kStatusTab = -3;
constexpr int32_t kStatusNothing = -5;
constexpr int32_t kStatusGapsBelow = -10000;

void SetRgba(float colour[4], float r, float g, float b, float a)
{
    colour[0] = r;
    colour[1] = g;
    colour[2] = b;
    colour[3] = a;
}

// A distinct colour per face: steps through the channels with strides that repeat rarely.
void FaceFalseColour(int32_t face, float colour[4])
{
    const int64_t s = face;
    SetRgba(colour, float((((s + 1) * 5 + 5) * 4) % 256) / 255.0f, float(((s + 2) * 37) % 256) / 255.0f,
            float(((s + 2) * 49) % 256) / 255.0f, 1.0f);
}

}  // namespace

void ColourFromMapStatus(int32_t status, const ProjectionContext* context, float colour[4])
{
    if (status == kStatusTab) {
        SetRgba(colour, context->tabColour[0], context->tabColour[1], context->tabColour[2], 1.0f);
        return;
    }
    if (status < kStatusGapsBelow) {
        // Opaque gaps take the context's mid colour, which its build makes the tab colour, not
        // the backdrop colour: the context holds that colour as the gaps' own, so a net shows one
        // colour between its faces and on its tabs, and the backdrop stays the figure's
        // surroundings.
        if (context->transparentGaps)
            SetRgba(colour, 0.0f, 0.0f, 0.0f, 0.0f);
        else
            SetRgba(colour, context->midColour[0], context->midColour[1], context->midColour[2], 1.0f);
        return;
    }
    if (status >= 0 && context->renderMode == kRenderBrickSphere) {
        BrickFaceColour(status, colour);
        return;
    }
    if (status >= 0 && context->faces) {
        FaceFalseColour(status, colour);
        return;
    }
    if (status == kStatusNothing)
        SetRgba(colour, 0.0f, 0.0f, 0.0f, 0.0f);
}
