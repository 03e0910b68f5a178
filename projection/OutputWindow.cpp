// The output window per output code. The steps run in a fixed order and a later step that
// names the same code overrides the window of an earlier one.
#include "projection/OutputWindow.h"

#include <cmath>

namespace {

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

void SetFaceGrid(int32_t outputCode, int32_t faceCount, OutputWindowFields* fields, Window* window)
{
    // A solid without faces still gets a one-cell grid rather than a division by zero.
    int32_t rows = int32_t(std::floor(std::sqrt(float(faceCount))));
    if (rows < 1)
        rows = 1;
    int32_t columns = faceCount / rows;
    if (columns * rows < faceCount)
        columns++;
    if (columns < 1)
        columns = 1;
    if (outputCode == 78) {
        columns = 10;
        rows = 6;
    }
    fields->gridColumns = columns;
    fields->gridRows = rows;
    *window = Symmetric(columns / 2.0, rows / 2.0);
}

void FirstFixedWindow(int32_t outputCode, Window* window)
{
    switch (outputCode) {
    case 13: case 4: case 11: case 46: case 1: case 299: case 20: case 40: case 81: case 138:
    case 171:
    case 119:
        *window = Symmetric(0.5, 0.25);
        break;
    case 43:
    case 1042:
        *window = Window{-0.5, -0.5, 0.5, 0.23};
        break;
    case 69: case 89: case 94: case 140: case 141: case 142:
        *window = Symmetric(1.0, 1.0);
        break;
    case 120: case 92: case 99:
        *window = Symmetric(1.0, 0.5);
        break;
    case 93:
        *window = Symmetric(1.0, 0.944);
        break;
    case 95:
        *window = Symmetric(1.0, 0.95);
        break;
    case 96:
        *window = Symmetric(1.0, 0.867);
        break;
    case 128:
        *window = Window{-1.414213562373095, -1.414213562373095, 1.414213562373095,
                         0.7071067811865475};
        break;
    case 90: case 91:
        *window = Symmetric(0.5, 0.5);
        break;
    case 118:
        *window = Symmetric(2.0, 0.5);
        break;
    case 121:
        *window = Symmetric(0.662304544626003, 0.4343354807430048);
        break;
    case 35:
        *window = Symmetric(2.570796326312263, 1.5707963267948966);
        break;
    default:
        break;
    }
}

void SecondFixedWindow(int32_t outputCode, Window* window)
{
    switch (outputCode) {
    case 84:
        *window = Symmetric(2.416, 1.416);
        break;
    case 85: case 88:
        *window = Symmetric(0.5, 0.5);
        break;
    case 80:
        *window = Symmetric(1.0, 0.5);
        break;
    default:
        break;
    }
}

bool IsGoreOutput(int32_t outputCode)
{
    switch (outputCode) {
    case 36: case 1044: case 37: case 38: case 53: case 61: case 63: case 73: case 74: case 288:
    case 300:
        return true;
    default:
        return false;
    }
}

float GoreCount(int32_t outputCode, float fov)
{
    switch (outputCode) {
    case 1044:
        return 18.0f;
    case 37:
        return 24.0f;
    case 38: case 300: case 288: {
        double count = std::floor(double(fov) / 5.0);
        return float(count < 3.0 ? 3.0 : count);
    }
    case 63:
        return 8.0f;
    default:  // 36, 53, 61, 73, 74
        return 12.0f;
    }
}

void SetGoreWindow(int32_t outputCode, OutputWindowFields* fields, int32_t anamorphosis,
                   float fov, Window* window)
{
    if (anamorphosis != 0)
        fields->anamorphosisMode = 2;
    fields->goreScale = float(std::pow(2.0, double(fov) / 90.0 - 1.0));
    fields->goreCount = GoreCount(outputCode, fov);
    fields->goreShift = 0.0f;
    double shift = fields->goreShift;
    *window = Window{-0.5 - shift, -0.25, 0.5 - shift, 0.25};
    if (outputCode == 53 || outputCode == 63) {
        window->ymin = -0.5;
        window->ymax = 0.5;
    } else if (outputCode == 61) {
        window->ymin = -1.0;
        window->ymax = 1.0;
    }
}

void ThirdFixedWindow(int32_t outputCode, Window* window)
{
    switch (outputCode) {
    case 22:
        *window = Symmetric(0.391, 0.298);
        break;
    case 23:
        *window = Symmetric(0.4625, 0.1855);
        break;
    case 48:
        *window = Window{-0.434, -0.5, 0.434, 0.308};
        break;
    default:
        break;
    }
}

// The folding sphere: one gore's width to the left of the strip and a band of fixed height.
void SetFoldingSphereWindow(const OutputWindowFields& fields, Window* window)
{
    float h = 0.5f / float(2 * 1 + 1) + 0.037f;
    double w = 1.0 / ((2 * 1 + 1) * double(fields.goreCount));
    *window = Window{-(w + 0.5), -double(h) / 2.0, 0.5, double(h) / 2.0};
}

void FinalFixedWindow(int32_t outputCode, Window* window)
{
    switch (outputCode) {
    case 300:
        *window = Symmetric(1.0, 1.0);
        break;
    case 49:
        *window = Window{-0.477, -0.5, 0.477, 0.405};
        break;
    case 159:
        *window = Symmetric(2.221441468662136, 2.221441468662136);
        break;
    case 160:
        *window = Window{-3.141592653, -1.5707963265, 3.92699081625, 1.5707963265};
        break;
    default:
        break;
    }
}

}  // namespace

void SetOutputWindow(int32_t outputCode, int32_t faceCount, Viewport* viewport, float aspect,
                     OutputWindowFields* fields, int32_t anamorphosis, float fov,
                     const PetalWindow* petal)
{
    Window window = Symmetric(0.5, 0.5);
    switch (outputCode) {
    case 75: case 76: case 77: case 78: case 79:
        SetFaceGrid(outputCode, faceCount, fields, &window);
        break;
    case 83: case 87:
        fields->gridColumns = 4;
        fields->gridRows = 4;
        window = Symmetric(2.0, 2.0);
        break;
    default:
        break;
    }
    FirstFixedWindow(outputCode, &window);
    if (petal)
        window = Window{petal->d[0] / 1000.0 - 0.5, petal->d[1] / 1000.0 - 0.5,
                        petal->d[2] / 1000.0 - 0.5, petal->d[3] / 1000.0 - 0.5};
    SecondFixedWindow(outputCode, &window);
    if (IsGoreOutput(outputCode))
        SetGoreWindow(outputCode, fields, anamorphosis, fov, &window);
    ThirdFixedWindow(outputCode, &window);
    if (outputCode == 288)
        SetFoldingSphereWindow(*fields, &window);
    FinalFixedWindow(outputCode, &window);
    ViewportInit(viewport, double(aspect), window.xmin, window.ymin, window.xmax, window.ymax);
}
