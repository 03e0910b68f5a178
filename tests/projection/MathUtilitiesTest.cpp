// Size fitting (including documents whose products overflow 32 bits) and the keyed sort.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

#include "projection/MathUtilities.h"

namespace {

// Traced cases: 1000x500 into 300 scales the longer side to 300 and the other to 500 * 300 / 1000
// = 150; 200x100 is enlarged the same way; 4000x10 gives a short side of 1, not 0; a limit of 0 or
// below leaves the size unchanged.
TEST(MathUtilitiesTest, FitSizeToLongestSide)
{
    struct Case {
        int32_t width;
        int32_t height;
        int32_t limit;
        int32_t expectedWidth;
        int32_t expectedHeight;
    };
    const Case cases[] = {
        {4000, 10, 300, 300, 1},
        {10, 4000, 300, 1, 300},
        {1000, 500, 300, 300, 150},
        {200, 100, 300, 300, 150},
        {123, 456, 0, 123, 456},
        {123, 456, -5, 123, 456},
        // 300000 x 30000 overflows 32 bits.
        {300000, 200000, 30000, 30000, 20000},
        {2000000000, 1999999999, 2000000000, 2000000000, 1999999999},
    };
    // The function writes through the pointers, so it works on copies of the case.
    for (const Case& c : cases) {
        int32_t w = c.width;
        int32_t h = c.height;
        FitSizeToLongestSide(&w, &h, c.limit);
        EXPECT_EQ(w, c.expectedWidth) << c.width << "x" << c.height << " into " << c.limit;
        EXPECT_EQ(h, c.expectedHeight) << c.width << "x" << c.height << " into " << c.limit;
    }
}

// With byWidth the height follows the width: 800 * 300 / 400 = 600; otherwise the width follows:
// 301 * 400 / 300 = 401.3, giving 401. A zero reference side leaves both values as given.
TEST(MathUtilitiesTest, KeepAspectSize)
{
    struct Case {
        int32_t referenceWidth;
        int32_t referenceHeight;
        int32_t width;
        int32_t height;
        bool byWidth;
        int32_t expectedWidth;
        int32_t expectedHeight;
    };
    const Case cases[] = {
        {400, 300, 800, 0, true, 800, 600},
        {400, 300, 0, 301, false, 401, 301},
        {0, 300, 800, 7, true, 800, 7},
        {400, 0, 9, 301, false, 9, 301},
        // Products beyond 32 bits.
        {300000, 200000, 90000, 0, true, 90000, 60000},
        {300000, 200000, 0, 60000, false, 90000, 60000},
    };
    for (const Case& c : cases) {
        int32_t w = c.width;
        int32_t h = c.height;
        KeepAspectSize(c.referenceWidth, c.referenceHeight, &w, &h, c.byWidth);
        EXPECT_EQ(w, c.expectedWidth);
        EXPECT_EQ(h, c.expectedHeight);
    }
}

// Checks SortFloatKeysWithPayload on the inclusive range first to last: keys end non-decreasing,
// each payload still sits beside its own key, and entries outside the range keep both key and
// payload.
void ExpectSortedWithPayloads(std::vector<float> keys, int32_t first, int32_t last)
{
    // Payloads are the index times 1000003, distinct for every index, so each one names its
    // original slot.
    std::vector<int64_t> payloads(keys.size());
    for (size_t i = 0; i < keys.size(); i++)
        payloads[i] = int64_t(i) * 1000003;
    std::vector<std::pair<float, int64_t>> expected;
    for (int32_t i = first; i <= last; i++)
        expected.push_back({keys[i], payloads[i]});
    const std::vector<float> original = keys;

    SortFloatKeysWithPayload(keys.data(), payloads.data(), first, last);

    for (int32_t i = first; i < last; i++)
        ASSERT_LE(keys[i], keys[i + 1]);
    // Every payload still travels with its key, and nothing outside the range moved.
    std::vector<std::pair<float, int64_t>> actual;
    for (int32_t i = first; i <= last; i++)
        actual.push_back({keys[i], payloads[i]});
    // Both lists are sorted before comparison, so the order among equal keys is not checked.
    std::sort(expected.begin(), expected.end());
    std::sort(actual.begin(), actual.end());
    EXPECT_EQ(actual, expected);
    for (int32_t i = 0; i < int32_t(keys.size()); i++) {
        if (i < first || i > last) {
            EXPECT_EQ(keys[i], original[i]);
            EXPECT_EQ(payloads[i], int64_t(i) * 1000003);
        }
    }
}

TEST(MathUtilitiesTest, SortMovesPayloadsWithKeys)
{
    // A fixed seed keeps every run on the same keys.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> any(-100.0f, 100.0f);
    std::uniform_int_distribution<int> few(0, 4);
    for (int size : {1, 2, 3, 4, 5, 17, 100, 1000}) {
        std::vector<float> keys(size);
        for (float& k : keys)
            k = any(random);
        ExpectSortedWithPayloads(keys, 0, size - 1);
        for (float& k : keys)
            k = float(few(random));  // many equal keys
        ExpectSortedWithPayloads(keys, 0, size - 1);
    }
    std::vector<float> keys(50);
    for (float& k : keys)
        k = any(random);
    // A middle range of a larger array exercises the untouched-outside check.
    ExpectSortedWithPayloads(keys, 10, 30);
    // All keys equal, a large block of ties.
    ExpectSortedWithPayloads(std::vector<float>(3000, 1.5f), 0, 2999);
    std::vector<float> descending(500);
    for (int i = 0; i < 500; i++)
        descending[i] = float(500 - i);
    ExpectSortedWithPayloads(descending, 0, 499);
}

TEST(MathUtilitiesTest, SortOfOneElementOrAnEmptyRangeChangesNothing)
{
    float keys[] = {3.0f, 1.0f, 2.0f};
    int64_t payloads[] = {30, 10, 20};
    // A range of one element, then a range whose first lies past its last; neither may move
    // anything.
    SortFloatKeysWithPayload(keys, payloads, 1, 1);
    SortFloatKeysWithPayload(keys, payloads, 2, 0);
    EXPECT_EQ(keys[0], 3.0f);
    EXPECT_EQ(keys[1], 1.0f);
    EXPECT_EQ(payloads[2], 20);
}

}  // namespace
