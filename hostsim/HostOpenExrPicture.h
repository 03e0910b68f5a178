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

// The picture among channels of these names, in a file whose header names these Cryptomattes (the
// values of its cryptomatte/KEY/name attributes, such as "CryptoObject"). A layer is the part of a
// name up to its last dot ("ViewLayer.Combined." of ViewLayer.Combined.R), or none; the rest is
// matched whatever its case (r, a, alpha). A layer's colour is its R, G and B; else its X, Y and Z
// (a position or normal pass), in that order; else its Y alone, a grey. Its alpha is its own A, or
// Alpha, and never another layer's. The colour is that of the channels of no layer where they
// hold one. Else a Cryptomatte's layers (a name it gives with two digits after it, or by
// convention a last part of Crypto... ending in two digits) are never the picture; of the others,
// a beauty pass (a last part of Combined, beauty or rgba, whatever its case) comes first, then a
// layer of R, G and B, then the rest; among the first of these kinds that has any, the first
// layer by name that has colour and an alpha, or else the first that has colour.
HostOpenExrPicture HostOpenExrPictureOf(const std::vector<std::string>& names,
                                        const std::vector<std::string>& cryptomattes);
// Whether a header's attribute of this name gives a Cryptomatte's name: cryptomatte/KEY/name.
bool HostOpenExrNamesACryptomatte(const std::string& attribute);

// OpenEXR's compressions by their code in a header, and the lines a chunk of scan lines holds in
// each: none, RLE and ZIPS 1; ZIP and PXR24 16; PIZ, B44, B44A and DWAA 32; DWAB 256.
enum HostOpenExrCompression : int32_t {
    kHostExrNone = 0,
    kHostExrRle,
    kHostExrZips,
    kHostExrZip,
    kHostExrPiz,
    kHostExrPxr24,
    kHostExrB44,
    kHostExrB44a,
    kHostExrDwaa,
    kHostExrDwab,
};
int32_t HostOpenExrLinesPerChunk(int32_t compression);
// The code of a compression by OpenImageIO's name of it ("zip", "dwab"), or -1.
int32_t HostOpenExrCompressionNamed(const std::string& name);

// An OpenEXR as its header declares it: its display window, the picture, and its data window,
// the pixels it holds, that covers it or not; its channels, all of them, and the bytes of a pixel
// of them all as stored; and its chunks, tiles tileWidth x tileRows, or scan lines (tileRows 0) so
// compressed.
struct HostOpenExrLayout {
    int64_t displayWidth = 0;
    int64_t displayHeight = 0;
    int64_t dataWidth = 0;
    int64_t dataHeight = 0;
    bool covered = true;
    bool windowed = false;
    int32_t channels = 0;
    int64_t pixelBytes = 0;
    int64_t tileWidth = 0;
    int64_t tileRows = 0;
    int32_t compression = kHostExrNone;
};

// What reading an OpenEXR's picture of colourPlanes colour planes (where the file names none, its
// first three channels, or its first) and an alpha or not takes, with OpenEXR decoding on
// decodeThreads threads (0: on the calling thread alone). The channels taken alone are read, in
// bands: the document's pixels straight where they are all the file's channels and the data
// window is the picture, else through a band's copy. The document is of floats, transparent where
// the data do not cover it. OpenEXR decodes every channel of a chunk, whichever are asked for,
// into buffers it makes as it opens the file, two a thread (one where it has none), each with the
// buffers of its decompression: three times the chunk in all, made as it opens the file, or for
// DWAA and DWAB the chunk then and two and a half times it as it decodes. Once the file is open
// (`opened`), what OpenEXR made then is held by the program, and not counted again.
HostImageShape HostOpenExrShape(const HostOpenExrLayout& layout, int32_t colourPlanes, bool alpha,
                                int32_t decodeThreads, bool opened = false);
