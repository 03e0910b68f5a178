// A tree for the parameter-count check: one function past the limit, and eight-parameter ones
// whose template arguments, record fields, nested calls and comments hold more commas.
#pragma once

#include <cstdint>
#include <utility>

struct Pair {
    int32_t a;
    int32_t b;
};

void NineParameters(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f,
                    int32_t g, int32_t h, int32_t i);

// One, two, three, four, five, six, seven, eight, nine, ten.
void EightParameters(std::pair<int32_t, int32_t> a, int32_t b, int32_t c, int32_t d,
                     int32_t e, int32_t f, int32_t g, const char* h = "x, y, z, w");

inline void EightArguments()
{
    EightParameters(std::pair<int32_t, int32_t>{1, 2}, Pair{3, 4}.a, int32_t(5), 6, 7, 8,
                    static_cast<int32_t>(9), "10, 11");
}
