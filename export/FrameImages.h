// The four small GIF pictures that every HTML page writes into its picture folder: stretched
// round each picture by the page's frame table, they draw a soft grey shadow.
#pragma once

#include <cstdint>

constexpr int32_t kFrameImageCount = 4;

struct FrameImage {
    const char* name;  // "top.gif", "left.gif", "right.gif", "bottom.gif"
    const uint8_t* bytes;
    int32_t length;
};

extern const FrameImage kFrameImages[kFrameImageCount];
