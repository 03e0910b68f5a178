// The two constant 16 x 16 x 16 colour tables of the opponent-colour glue modes and their
// tetrahedral lookup. A cell (i0, i1, i2) holds three bytes at 3 i0 + 48 i1 + 768 i2.
#pragma once

#include <cstdint>

constexpr int32_t kGlueTableSide = 16;
constexpr int32_t kGlueTableBytes = 3 * kGlueTableSide * kGlueTableSide * kGlueTableSide;

// RGB to an 8-bit lightness (0..255) and two opponent components (red-green, yellow-blue)
// centred on 128.
extern const uint8_t GlueForwardTable[kGlueTableBytes];
// Such a lightness and opponent triple (lightness as channel 0) back to RGB bytes.
extern const uint8_t GlueInverseTable[kGlueTableBytes];

// Lookup scales: inputs 0..255 step 17 per cell; 1.15 fixed-point inputs step 32768 / 15.
constexpr float kGlueLutScale8 = 17.0f;
constexpr float kGlueLutScale15 = 2184.5334f;

void LutTetrahedralLookup(const int32_t in[3], int32_t out[3], const uint8_t* table, float scale);
void LutLookupFirstTable(int32_t c0, int32_t c1, int32_t c2, int32_t out[3], bool eightBit);
void LutLookupSecondTable(int32_t c0, int32_t c1, int32_t c2, int32_t out[3], bool eightBit);
