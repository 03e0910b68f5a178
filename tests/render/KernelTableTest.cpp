// The sampler kernel tables against an independent derivation, their telling rows and the
// invariants the integer samplers rely on.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/KernelTable.h"

namespace {

// The 2,560 entries as derived by the reference script, as 32-bit patterns.
std::vector<uint32_t> ReferenceTable(const char* kind)
{
    // The reference derivation is a Python script in the source tree, run with the kind's name as
    // its only argument and read back through a pipe.
    std::string command = std::string("/usr/bin/python3 ") + TARVOLA_SOURCE_DIR +
                          "/tests/render/kernel_table_reference.py " + kind;
    std::vector<uint32_t> values;
    FILE* pipe = popen(command.c_str(), "r");
    // If the pipe cannot be opened, the vector comes back empty, so the caller's size check of
    // 2,560 fails before any comparison.
    if (!pipe)
        return values;
    unsigned int value = 0;
    // Reads hex words separated by whitespace until the stream ends or a token fails to parse;
    // each word is one entry's bit pattern.
    while (fscanf(pipe, "%x", &value) == 1)
        values.push_back(value);
    pclose(pipe);
    return values;
}

std::vector<uint32_t> TableBits(const KernelTable& table)
{
    // The table is compared as raw 32-bit words, so a difference in the last bit or in the sign of
    // a zero counts as a mismatch.
    std::vector<uint32_t> bits(2560);
    std::memcpy(bits.data(), &table, sizeof table);
    return bits;
}

KernelTable Built(int32_t kind)
{
    KernelTable table;
    // Filling with 0xAB first means an entry the builder fails to write shows up as a mismatch
    // instead of passing on a leftover zero.
    std::memset(&table, 0xAB, sizeof table);
    SelectKernelTable(&table, kind);
    return table;
}

TEST(KernelTable, EveryEntryMatchesTheIndependentDerivation)
{
    struct Case {
        const char* name;
        int32_t kind;
    } cases[] = {{"lanczos", 0}, {"gaussian", 1}};
    for (const Case& c : cases) {
        std::vector<uint32_t> expected = ReferenceTable(c.name);
        ASSERT_EQ(expected.size(), 2560u) << c.name;
        std::vector<uint32_t> actual = TableBits(Built(c.kind));
        int32_t mismatches = 0;
        for (size_t i = 0; i < expected.size(); ++i) {
            // Every mismatch is counted, but only the first five are reported, so a wholesale
            // difference doesn't flood the output.
            if (expected[i] != actual[i] && mismatches++ < 5)
                ADD_FAILURE() << c.name << " entry " << i << ": expected " << std::hex
                              << expected[i] << " got " << actual[i];
        }
        EXPECT_EQ(mismatches, 0) << c.name;
    }
}

TEST(KernelTable, TellingRows)
{
    struct Row {
        int32_t kind;
        int32_t phase;
        float weights[5];
        int32_t weights2048[5];
    } rows[] = {
        {0, 0, {0.0f, -0.04649f, 0.59439f, 0.49727f, -0.04517f}, {0, -95, 1217, 1018, -92}},
        {0, 64, {-0.01351f, 0.11643f, 0.84850f, 0.05623f, -0.00765f}, {-27, 238, 1737, 115, -15}},
        {1, 0, {0.0f, 0.00193f, 0.49807f, 0.49807f, 0.00193f}, {0, 3, 1020, 1020, 5}},
        {1, 64, {0.0f, 0.05554f, 0.88891f, 0.05554f, 0.0f}, {0, 113, 1820, 113, 2}},
    };
    for (const Row& row : rows) {
        KernelTable table = Built(row.kind);
        for (int32_t k = 0; k < kKernelTaps; ++k) {
            // Entries are laid out tap-major: tap k of phase p sits at kKernelPhases * k + p, for
            // example phase 64 of tap 2 at 2 * kKernelPhases + 64.
            int32_t index = kKernelPhases * k + row.phase;
            // The tolerance covers the five decimals the expected float weights are written with;
            // the integer weights must match exactly.
            EXPECT_NEAR(table.weights[index], row.weights[k], 0.000006f)
                << "kind " << row.kind << " phase " << row.phase << " tap " << k;
            EXPECT_EQ(table.weights2048[index], row.weights2048[k])
                << "kind " << row.kind << " phase " << row.phase << " tap " << k;
        }
    }
}

TEST(KernelTable, IntegerGroupsSumExactlyAndFloatCopyMatches)
{
    for (int32_t kind : {0, 1}) {
        KernelTable table = Built(kind);
        for (int32_t p = 0; p < kKernelPhases; ++p) {
            int32_t sum2048 = 0;
            int32_t sum32768 = 0;
            for (int32_t k = 0; k < kKernelTaps; ++k) {
                int32_t index = kKernelPhases * k + p;
                sum2048 += table.weights2048[index];
                sum32768 += table.weights32768[index];
                // The float copy is compared byte for byte, so it must repeat even a negative
                // zero.
                EXPECT_EQ(std::memcmp(&table.weights[index], &table.weightsCopy[index], 4), 0);
                if (kind == 1) {
                    EXPECT_GE(table.weights2048[index], 0);
                    EXPECT_GE(table.weights32768[index], 0);
                }
            }
            // Each phase's integer taps must sum to exactly 2048 and 32768, so a uniform image
            // keeps its value through the integer samplers.
            EXPECT_EQ(sum2048, 2048) << "kind " << kind << " phase " << p;
            EXPECT_EQ(sum32768, 32768) << "kind " << kind << " phase " << p;
        }
    }
    KernelTable gaussian = Built(1);
    // At phase 64 the Gaussian's outer taps are zero and taps 1 and 3 are equal, a kernel centred
    // on tap 2.
    EXPECT_EQ(gaussian.weights[64], 0.0f);
    EXPECT_EQ(gaussian.weights[4 * kKernelPhases + 64], 0.0f);
    EXPECT_EQ(gaussian.weights[kKernelPhases + 64], gaussian.weights[3 * kKernelPhases + 64]);
}

TEST(KernelTable, SelectingKinds)
{
    KernelTable defaults;
    BuildDefaultKernelTable(&defaults);
    KernelTable lanczos = Built(0);
    EXPECT_EQ(std::memcmp(&defaults, &lanczos, sizeof defaults), 0);

    KernelTable untouched;
    std::memset(&untouched, 0x5C, sizeof untouched);
    // Kind 2 leaves every word of the table as it was, still the 0x5C fill.
    SelectKernelTable(&untouched, 2);
    for (uint32_t bits : TableBits(untouched))
        ASSERT_EQ(bits, 0x5C5C5C5Cu);
}

}  // namespace
