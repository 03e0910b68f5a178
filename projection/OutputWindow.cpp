// The output window per output code. The steps run in a fixed order and a later step that
// names the same code overrides the window of an earlier one.
#include "projection/OutputWindow.h"

#include <cmath>

#include "projection/PetalParams.h"
#include "projection/ProjectionCodes.h"

namespace {

// A region of the projection plane given by its lower and upper corners; SetOutputWindow hands
// whichever one it holds last to ViewportInit.
struct Window {
    double xmin;
    double ymin;
    double xmax;
    double ymax;
};

Window Symmetric(double halfWidth, double halfHeight)
{
    return Window{-halfWidth, -halfHeight, halfWidth, halfHeight};
}

// Lays the faces out in a near-square grid of one-unit cells centred on the origin: 20 faces give
// rows = floor(sqrt 20) = 4 and columns = 20 / 4 = 5, so the window is ±2.5 by ±2.
void SetFaceGrid(int32_t outputCode, int32_t faceCount, OutputWindowFields* fields, Window* window)
{
    // A solid without faces still gets a one-cell grid rather than a division by zero.
    int32_t rows = int32_t(std::floor(std::sqrt(float(faceCount))));
    if (rows < 1)
        rows = 1;
    int32_t columns = faceCount / rows;
    // Rounds the column count up so that every face gets a cell: 7 faces give rows 2 and columns
    // 3, and since 6 < 7, columns becomes 4.
    if (columns * rows < faceCount)
        columns++;
    if (columns < 1)
        columns = 1;
    // The 60-view output takes a fixed 10 by 6 grid whatever the face count, so its window is ±5
    // by ±3.
    if (outputCode == kOutput60Views) {
        columns = 10;
        rows = 6;
    }
    fields->gridColumns = columns;
    fields->gridRows = rows;
    *window = Symmetric(columns / 2.0, rows / 2.0);
}

// Replaces the window only for the codes it names and leaves any other code's window as it came,
// including the face-grid and thorn windows set before it.
void FirstFixedWindow(int32_t outputCode, Window* window)
{
    switch (outputCode) {
    case kOutputSinusoidal:
    case kOutputHalfPolar:
    case kOutputHammer:
    case kOutputMollweide:
    case kOutputEquirectangular:
#if TARVOLA_OUTPUTS_296_TO_300
    case kOutputCosineFalloff:
#endif
    case kOutputLozenge:
    case kOutputTwoCircles:
    case kOutputEquiTall:
    case kOutputEqualAreaCylinder:
    case kOutputZenithAndNadir:
    case kOutputWideRect:
        *window = Symmetric(0.5, 0.25);
        break;
    case kOutputOmnimax:
    case kOutputPolarDisc:
        *window = Window{-0.5, -0.5, 0.5, 0.23};
        break;
    case kOutputLagrange:
    case kOutputLagrangePlus:
    case kOutputPeirceQuincunx:
    case kOutputEqualSquarea:
    case kOutputSquareFish1:
    case kOutputSquareFish2:
        *window = Symmetric(1.0, 1.0);
        break;
    case kOutputSemicircle:
    case kOutputTrecunx:
    case kOutputGuyou:
        *window = Symmetric(1.0, 0.5);
        break;
    case kOutputQuadracunx:
        *window = Symmetric(1.0, 0.944);
        break;
    case kOutputSexacunx:
        *window = Symmetric(1.0, 0.95);
        break;
    case kOutputSeptecunx:
        *window = Symmetric(1.0, 0.867);
        break;
    case kOutputChevron:
        *window = Window{-1.414213562373095, -1.414213562373095, 1.414213562373095,
                         0.7071067811865475};
        break;
    case kOutputAdams1:
    case kOutputAdams2:
        *window = Symmetric(0.5, 0.5);
        break;
    case kOutputDoubleGuyou:
        *window = Symmetric(2.0, 0.5);
        break;
    case kOutputEllipse:
        *window = Symmetric(0.662304544626003, 0.4343354807430048);
        break;
    case kOutputWinkelTripel:
        *window = Symmetric(2.570796326312263, 1.5707963267948966);
        break;
    default:
        break;
    }
}

// Runs after the petal window, so for its three codes it takes precedence over any petal window
// passed in.
void SecondFixedWindow(int32_t outputCode, Window* window)
{
    switch (outputCode) {
    case kOutputLagrange3_4:
        *window = Symmetric(2.416, 1.416);
        break;
    case kOutputSquoculus:
    case kOutputUnFish:
        *window = Symmetric(0.5, 0.5);
        break;
    case kOutputRobinson:
        *window = Symmetric(1.0, 0.5);
        break;
    default:
        break;
    }
}

// The codes that get gore fields and a gore window; the folding sphere's window, and the disc
// sphere's where it is compiled in, are replaced by later steps.
bool IsGoreOutput(int32_t outputCode)
{
    switch (outputCode) {
    case kOutputGores12:
    case kOutputGores18:
    case kOutputGores24:
    case kOutputGoresMulti:
    case kOutputGores6Of12:
    case kOutputGores3Of12:
    case kOutputUmbrella:
    case kOutputTunableEllipsoid:
    case kOutputTunableEgg:
    case kOutputFoldingSphere:
#if TARVOLA_OUTPUTS_296_TO_300
    case kOutputDiscSphere:
#endif
        return true;
    default:
        return false;
    }
}

// For the codes driven by the field of view, the count is fov / 5 rounded down and held between 3
// and 2^20: fov 90 gives 18, and fov 10 gives 2, which becomes 3.
float GoreCount(int32_t outputCode, float fov)
{
    switch (outputCode) {
    case kOutputGores18:
        return 18.0f;
    case kOutputGores24:
        return 24.0f;
    case kOutputGoresMulti:
#if TARVOLA_OUTPUTS_296_TO_300
    case kOutputDiscSphere:
#endif
    case kOutputFoldingSphere: {
        // Bounded on both sides (a field of view that is not a number gives the least), so that
        // the gore formulas can take the count as an int whatever the setting: a million gores
        // are more than any output has pixel columns.
        constexpr double kMostGores = 1 << 20;
        const double count = std::floor(double(fov) / 5.0);
        return float(count >= 3.0 ? std::fmin(count, kMostGores) : 3.0);
    }
    case kOutputUmbrella:
        return 8.0f;
    default:  // gores 12, 6 of 12 and 3 of 12, the tunable ellipsoid and egg
        return 12.0f;
    }
}

// Sets the gore fields, then the strip window; anamorphosisMode is written only when anamorphosis
// is nonzero, and otherwise keeps its earlier value.
void SetGoreWindow(int32_t outputCode, OutputWindowFields* fields, int32_t anamorphosis,
                   float fov, Window* window)
{
    if (anamorphosis != 0)
        fields->anamorphosisMode = 2;
    // Doubles for every 90 degrees of fov: fov 90 gives 1, fov 180 gives 2 and fov 0 gives 0.5.
    fields->goreScale = float(std::pow(2.0, double(fov) / 90.0 - 1.0));
    fields->goreCount = GoreCount(outputCode, fov);
    fields->goreShift = 0.0f;
    // The window is offset to the left by the shift just stored; with the shift at 0, x spans -0.5
    // to 0.5.
    double shift = fields->goreShift;
    *window = Window{-0.5 - shift, -0.25, 0.5 - shift, 0.25};
    // Taller strips for the partial gore sets: ±0.5 for 6 of 12 and the umbrella, and ±1 for 3 of
    // 12, against ±0.25 for the rest.
    if (outputCode == kOutputGores6Of12 || outputCode == kOutputUmbrella) {
        window->ymin = -0.5;
        window->ymax = 0.5;
    } else if (outputCode == kOutputGores3Of12) {
        window->ymin = -1.0;
        window->ymax = 1.0;
    }
}

void ThirdFixedWindow(int32_t outputCode, Window* window)
{
    switch (outputCode) {
    case kOutputCurvy:
        *window = Symmetric(0.391, 0.298);
        break;
    case kOutputGoggles:
        *window = Symmetric(0.4625, 0.1855);
        break;
    case kOutputStar3:
        *window = Window{-0.434, -0.5, 0.434, 0.308};
        break;
    default:
        break;
    }
}

// The folding sphere: one gore's width to the left of the strip and a band of fixed height.
void SetFoldingSphereWindow(const OutputWindowFields& fields, Window* window)
{
    // Reads goreCount, so it must run after SetGoreWindow. With 18 gores, h = 0.5 / 3 + 0.037 ≈
    // 0.204 and w = 1 / 54 ≈ 0.0185, so x spans -0.5185 to 0.5 and y spans ±0.102.
    float h = 0.5f / float(2 * 1 + 1) + 0.037f;
    double w = 1.0 / ((2 * 1 + 1) * double(fields.goreCount));
    *window = Window{-(w + 0.5), -double(h) / 2.0, 0.5, double(h) / 2.0};
}

// The last override before the viewport: the disc sphere was set up as a gore output earlier and
// keeps its gore fields, but takes a ±1 window here.
void FinalFixedWindow(int32_t outputCode, Window* window)
{
    switch (outputCode) {
#if TARVOLA_OUTPUTS_296_TO_300
    case kOutputDiscSphere:
        *window = Symmetric(1.0, 1.0);
        break;
#endif
    case kOutputStar5:
        *window = Window{-0.477, -0.5, 0.477, 0.405};
        break;
    case kOutputTwoCylinders:
        *window = Symmetric(2.221441468662136, 2.221441468662136);
        break;
    case kOutputThreeCylinders:
        *window = Window{-3.141592653, -1.5707963265, 3.92699081625, 1.5707963265};
        break;
    default:
        break;
    }
}

}  // namespace

// Copies the corners from the code's petal parameters, still in thousandths; the base kind alone
// decides whether the code counts as a petal code.
bool PetalWindowOf(int32_t outputCode, PetalWindow* window)
{
    PetalParams params;
    GetPetalParams(outputCode, &params);
    if (params.baseKind == kPetalBaseNone)
        return false;
    *window = PetalWindow{{params.windowMin.re, params.windowMin.im, params.windowMax.re,
                           params.windowMax.im}};
    return true;
}

// Starts from a unit square centred on the origin, then applies the grid, fixed, petal, gore and
// folding-sphere steps in that order, each free to replace the window the earlier ones set.
void SetOutputWindow(int32_t outputCode, int32_t faceCount, Viewport* viewport, float aspect,
                     OutputWindowFields* fields, int32_t anamorphosis, float fov,
                     const PetalWindow* petal)
{
    Window window = Symmetric(0.5, 0.5);
    switch (outputCode) {
    case kOutput4Views:
    case kOutput12Views:
    case kOutput24Views:
    case kOutput60Views:
    case kOutput72Views:
        SetFaceGrid(outputCode, faceCount, fields, &window);
        break;
    case kOutputThorn:
    case kOutputThornLevo:
        fields->gridColumns = 4;
        fields->gridRows = 4;
        window = Symmetric(2.0, 2.0);
        break;
    default:
        break;
    }
    FirstFixedWindow(outputCode, &window);
    // Turns thousandths into plane units centred on the origin: the default 0 to 1000 gives ±0.5,
    // and the six-sprocket's 39, 11, 961, 989 gives x from -0.461 to 0.461 and y from -0.489 to
    // 0.489.
    if (petal)
        window = Window{petal->d[0] / 1000.0 - 0.5, petal->d[1] / 1000.0 - 0.5,
                        petal->d[2] / 1000.0 - 0.5, petal->d[3] / 1000.0 - 0.5};
    SecondFixedWindow(outputCode, &window);
    if (IsGoreOutput(outputCode))
        SetGoreWindow(outputCode, fields, anamorphosis, fov, &window);
    ThirdFixedWindow(outputCode, &window);
    if (outputCode == kOutputFoldingSphere)
        SetFoldingSphereWindow(*fields, &window);
    FinalFixedWindow(outputCode, &window);
    ViewportInit(viewport, double(aspect), window.xmin, window.ymin, window.xmax, window.ymax);
}
