// Which of an OpenEXR's named channels make its picture, and what reading that picture takes: the
// program's walk of the header and OpenImageIO's reader both ask here, so that the memory checked
// before OpenImageIO is loaded is the memory checked once it has the file open.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hostsim/HostRunMemory.h"

// An OpenEXR's picture by channel names: its colour (red, green and blue, or a grey's one) and
// its alpha, empty where it has none. colourPlanes is 0 where no layer holds colour.
struct HostOpenExrPicture {
    std::string colour[3];
    int32_t colourPlanes = 0;
    std::string alpha;
};

// The picture among channels of these names. A layer is the part of a name up to its last dot
// ("diffuse." of diffuse.R), or none. A layer's colour is its R, G and B; else its X, Y and Z (a
// position or normal pass), in that order; else its Y alone, a grey. Its alpha is its own A, or
// Alpha, and never another layer's. The colour is that of the channels of no layer where they
// hold one; else that of the first layer, by name, that has colour and an alpha, or else of the
// first that has colour.
HostOpenExrPicture HostOpenExrPictureOf(const std::vector<std::string>& names);

// What reading an OpenEXR's picture takes: its display window of displayWidth x displayHeight
// pixels, with a data window of dataWidth x dataHeight that covers it or not and that has
// `channels` channels in all, stored in tiles tileRows high (0 for scan lines); the picture read
// has colourPlanes colour planes (where the file names none, its first three channels, or its
// first) and an alpha or not. The channels taken alone are read, in bands: the document's pixels
// straight where they are all the file's channels and the data window is the picture, else
// through a band's copy. The document is of floats, transparent where the data do not cover it.
HostImageShape HostOpenExrShape(int64_t displayWidth, int64_t displayHeight, int64_t dataWidth, int64_t dataHeight,
                                bool covered, bool windowed, int32_t channels, int64_t tileRows,
                                int32_t colourPlanes, bool alpha);

// The rows of a band of OpenImageIO's reading: kHostReadBandRows, up to whole tiles.
int32_t HostReadBandRows(int64_t tileRows);
