// The window, face-grid size and gore settings of each output code, overrides included.
#include <gtest/gtest.h>

#include <cmath>

#include "projection/OutputWindow.h"

namespace {

// Expected window bounds for one output code.
struct WindowCase {
    int32_t code;
    double xmin;
    double ymin;
    double xmax;
    double ymax;
};

// A tolerance of 0.0 demands exact equality.
void ExpectWindow(const Viewport& v, const WindowCase& c, double tolerance)
{
    EXPECT_NEAR(v.xmin, c.xmin, tolerance) << "code " << c.code;
    EXPECT_NEAR(v.ymin, c.ymin, tolerance) << "code " << c.code;
    EXPECT_NEAR(v.xmax, c.xmax, tolerance) << "code " << c.code;
    EXPECT_NEAR(v.ymax, c.ymax, tolerance) << "code " << c.code;
}

// Every field starts at -1, the last at 0, so a test can tell which ones SetOutputWindow wrote.
OutputWindowFields UntouchedFields()
{
    return OutputWindowFields{-1.0f, -1, -1, -1.0f, -1.0f, 0};
}

TEST(OutputWindowTest, FixedWindows)
{
    // Fixed windows, checked exactly at aspect 0.5 with anamorphosis requested; some are not
    // centred on the origin.
    const WindowCase cases[] = {
        {2, -0.5, -0.5, 0.5, 0.5},       {1, -0.5, -0.25, 0.5, 0.25},
        {13, -0.5, -0.25, 0.5, 0.25},    {299, -0.5, -0.25, 0.5, 0.25},
        {171, -0.5, -0.25, 0.5, 0.25},   {43, -0.5, -0.5, 0.5, 0.23},
        {1042, -0.5, -0.5, 0.5, 0.23},   {69, -1.0, -1.0, 1.0, 1.0},
        {120, -1.0, -0.5, 1.0, 0.5},     {93, -1.0, -0.944, 1.0, 0.944},
        {142, -1.0, -1.0, 1.0, 1.0},     {95, -1.0, -0.95, 1.0, 0.95},
        {96, -1.0, -0.867, 1.0, 0.867},  {90, -0.5, -0.5, 0.5, 0.5},
        {99, -1.0, -0.5, 1.0, 0.5},      {118, -2.0, -0.5, 2.0, 0.5},
        {119, -0.5, -0.25, 0.5, 0.25},   {121, -0.662304544626003, -0.4343354807430048, 0.662304544626003, 0.4343354807430048},
        {35, -2.570796326312263, -M_PI / 2.0, 2.570796326312263, M_PI / 2.0},
        {84, -2.416, -1.416, 2.416, 1.416}, {85, -0.5, -0.5, 0.5, 0.5},
        {80, -1.0, -0.5, 1.0, 0.5},      {22, -0.391, -0.298, 0.391, 0.298},
        {23, -0.4625, -0.1855, 0.4625, 0.1855}, {48, -0.434, -0.5, 0.434, 0.308},
        {49, -0.477, -0.5, 0.477, 0.405},
        {159, -2.221441468662136, -2.221441468662136, 2.221441468662136, 2.221441468662136},
        {160, -3.141592653, -1.5707963265, 3.92699081625, 1.5707963265},
        {128, -1.414213562373095, -1.414213562373095, 1.414213562373095, 0.7071067811865475},
    };
    for (const WindowCase& c : cases) {
        Viewport v;
        OutputWindowFields fields = UntouchedFields();
        // Anamorphosis 1 is passed, yet these codes keep anamorphosisMode at 0.
        SetOutputWindow(c.code, 0, &v, 0.5f, &fields, 1, 90.0f, nullptr);
        ExpectWindow(v, c, 0.0);
        // Codes without grids or gores leave those fields alone.
        EXPECT_EQ(fields.goreCount, -1.0f);
        EXPECT_EQ(fields.gridRows, -1);
        EXPECT_EQ(fields.anamorphosisMode, 0);
    }
    Viewport v;
    OutputWindowFields fields = UntouchedFields();
    SetOutputWindow(128, 0, &v, 1.0f, &fields, 0, 90.0f, nullptr);
    EXPECT_EQ(v.cx, 0.0);
    // The centre is the middle of the window: (-1.4142136 + 0.7071068) / 2 = -0.3535534.
    EXPECT_NEAR(v.cy, -0.3535534, 1e-7);
}

TEST(OutputWindowTest, WindowIsFittedToTheAspect)
{
    Viewport v;
    OutputWindowFields fields = UntouchedFields();
    // Code 1's window is 1 by 0.5, and both aspects give a scale of 1; the second call reports
    // aspect 1.
    SetOutputWindow(1, 0, &v, 0.5f, &fields, 0, 90.0f, nullptr);
    EXPECT_EQ(v.scale, 1.0);
    SetOutputWindow(1, 0, &v, 1.0f, &fields, 0, 90.0f, nullptr);
    EXPECT_EQ(v.scale, 1.0);
    EXPECT_EQ(v.aspect, 1.0);
}

TEST(OutputWindowTest, FaceGrids)
{
    struct Case {
        int32_t code;
        int32_t faces;
        int32_t columns;
        int32_t rows;
    };
    // Face counts become columns by rows, e.g. 12 gives 4x3 and 5 gives 3x2; codes 78, 83 and 87
    // keep one grid whatever the count.
    const Case cases[] = {
        {75, 4, 2, 2},   {76, 12, 4, 3},  {77, 24, 6, 4},  {79, 72, 9, 8},
        {77, 5, 3, 2},   {78, 60, 10, 6}, {78, 4, 10, 6},  {83, 20, 4, 4},
        {87, 0, 4, 4},
        // A solid with no faces gets one cell instead of a division by zero.
        {75, 0, 1, 1},
    };
    for (const Case& c : cases) {
        Viewport v;
        OutputWindowFields fields = UntouchedFields();
        SetOutputWindow(c.code, c.faces, &v, 1.0f, &fields, 0, 90.0f, nullptr);
        EXPECT_EQ(fields.gridColumns, c.columns) << c.code << " with " << c.faces;
        EXPECT_EQ(fields.gridRows, c.rows) << c.code << " with " << c.faces;
        // One unit per cell, centred: a 4x3 grid spans -2 to 2 and -1.5 to 1.5.
        ExpectWindow(v, WindowCase{c.code, -c.columns / 2.0, -c.rows / 2.0, c.columns / 2.0, c.rows / 2.0}, 0.0);
        // Finite even for the zero-face case.
        EXPECT_TRUE(std::isfinite(v.scale));
    }
}

TEST(OutputWindowTest, Gores)
{
    struct Case {
        int32_t code;
        float fov;
        float count;
        float scale;
        WindowCase window;
    };
    // Every case fits a scale of 2^(fov/90 - 1), e.g. fov 120 gives 2^(1/3); for 38, 288 and 300
    // the count fits fov/5 rounded down, raised to at least 3: 120 gives 24, 12 gives 2.4 and so
    // 3.
    const Case cases[] = {
        {36, 90.0f, 12.0f, 1.0f, {36, -0.5, -0.25, 0.5, 0.25}},
        {1044, 180.0f, 18.0f, 2.0f, {1044, -0.5, -0.25, 0.5, 0.25}},
        {37, 45.0f, 24.0f, float(std::pow(2.0, -0.5)), {37, -0.5, -0.25, 0.5, 0.25}},
        {38, 12.0f, 3.0f, float(std::pow(2.0, 12.0 / 90.0 - 1.0)), {38, -0.5, -0.25, 0.5, 0.25}},
        {38, 120.0f, 24.0f, float(std::pow(2.0, 120.0 / 90.0 - 1.0)), {38, -0.5, -0.25, 0.5, 0.25}},
        {53, 90.0f, 12.0f, 1.0f, {53, -0.5, -0.5, 0.5, 0.5}},
        {61, 90.0f, 12.0f, 1.0f, {61, -0.5, -1.0, 0.5, 1.0}},
        {63, 90.0f, 8.0f, 1.0f, {63, -0.5, -0.5, 0.5, 0.5}},
        {73, 90.0f, 12.0f, 1.0f, {73, -0.5, -0.25, 0.5, 0.25}},
        {74, 90.0f, 12.0f, 1.0f, {74, -0.5, -0.25, 0.5, 0.25}},
        // The folding sphere: one gore's width more on the left, a band 0.2036667 high.
        {288, 120.0f, 24.0f, float(std::pow(2.0, 120.0 / 90.0 - 1.0)),
         {288, -(1.0 / 72.0 + 0.5), -0.10183333, 0.5, 0.10183333}},
        // A later fixed window overrides the gore window but keeps the gore settings.
        {300, 60.0f, 12.0f, float(std::pow(2.0, 60.0 / 90.0 - 1.0)), {300, -1.0, -1.0, 1.0, 1.0}},
    };
    for (const Case& c : cases) {
        // Each case runs without and with anamorphosis; a request sets mode 2 on these codes.
        for (int32_t anamorphosis : {0, 1}) {
            Viewport v;
            OutputWindowFields fields = UntouchedFields();
            SetOutputWindow(c.code, 0, &v, 0.5f, &fields, anamorphosis, c.fov, nullptr);
            EXPECT_EQ(fields.goreCount, c.count) << c.code;
            EXPECT_FLOAT_EQ(fields.goreScale, c.scale) << c.code;
            EXPECT_EQ(fields.goreShift, 0.0f);
            EXPECT_EQ(fields.anamorphosisMode, anamorphosis ? 2 : 0) << c.code;
            ExpectWindow(v, c.window, 1e-7);
        }
    }
}

// The chosen gore count follows any field of view a descriptor can hand over and stays a count
// that converts to an int: at least 3, at most 2^20, 3 for a value that is not a number.
TEST(OutputWindowTest, ChosenGoreCountIsBounded)
{
    const struct {
        float fov;
        float count;
    } cases[] = {
        {3.4e38f, 1048576.0f}, {5242880.0f, 1048576.0f}, {5242874.0f, 1048574.0f},
        {-3.4e38f, 3.0f},      {-0.0f, 3.0f},            {std::nanf(""), 3.0f},
    };
    // The three codes whose count follows the field of view.
    for (const int32_t code : {38, 288, 300}) {
        for (const auto& c : cases) {
            Viewport v;
            OutputWindowFields fields = UntouchedFields();
            SetOutputWindow(code, 0, &v, 0.5f, &fields, 0, c.fov, nullptr);
            EXPECT_EQ(fields.goreCount, c.count) << code << " with " << c.fov;
        }
    }
}

TEST(OutputWindowTest, PetalWindowComesBetweenTheFixedSteps)
{
    // The cases fit each bound divided by 1000 less 0.5: x 100 to 900 gives -0.4 to 0.4, y 200 to
    // 700 gives -0.3 to 0.2.
    PetalWindow petal{{100.0, 200.0, 900.0, 700.0}};
    Viewport v;
    OutputWindowFields fields = UntouchedFields();
    SetOutputWindow(2, 0, &v, 1.0f, &fields, 0, 90.0f, &petal);
    ExpectWindow(v, WindowCase{2, -0.4, -0.3, 0.4, 0.2}, 1e-15);
    // It overrides the first fixed windows and yields to the later ones.
    SetOutputWindow(1, 0, &v, 1.0f, &fields, 0, 90.0f, &petal);
    ExpectWindow(v, WindowCase{1, -0.4, -0.3, 0.4, 0.2}, 1e-15);
    // Code 80 keeps its fixed window despite the petal.
    SetOutputWindow(80, 0, &v, 1.0f, &fields, 0, 90.0f, &petal);
    ExpectWindow(v, WindowCase{80, -1.0, -0.5, 1.0, 0.5}, 0.0);
}

}  // namespace
