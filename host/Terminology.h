// The two resources through which the host learns what the module is and what it records:
// the plug-in property list and the scripting terminology, made byte for byte in the host's
// little-endian form.
#pragma once

#include <cstdint>

constexpr int32_t kPiplResourceSize = 574;
constexpr int32_t kTerminologyResourceSize = 11377;

// The resources of the two modules differ: the 32-bit one enters through "ENTRYPOINT" (property
// "wx86"), repeats its mode and enable properties, lacks the outputs 296 to 300 and the input it
// does not have, and writes the degree sign as one byte of the Windows code page.
enum ResourceModule : int32_t {
    kResourceModule64 = 64,
    kResourceModule32 = 32,
};
// Both resources use this identifier; the property list also names it as the terminology's.
constexpr int16_t kResourceIdentifier = 16000;

// Each fills the buffer and returns the byte count, or 0 when the buffer is too small.
int32_t BuildPiplResource(uint8_t* buffer, int32_t capacity, int32_t module = kResourceModule64);
int32_t BuildTerminologyResource(uint8_t* buffer, int32_t capacity, int32_t module = kResourceModule64);
