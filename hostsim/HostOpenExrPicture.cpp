// Choosing an OpenEXR's picture among its channels by their names, and the memory its reading takes.
#include "hostsim/HostOpenExrPicture.h"

#include <algorithm>
#include <set>

namespace {

// The layer of a channel, with its dot ("diffuse." for diffuse.A); empty for a channel of none.
std::string LayerOf(const std::string& channel)
{
    const size_t dot = channel.rfind('.');
    return dot == std::string::npos ? std::string() : channel.substr(0, dot + 1);
}

// A layer's colour and alpha, into *picture; false where it holds no colour.
bool LayerPicture(const std::set<std::string>& names, const std::string& layer, HostOpenExrPicture* picture)
{
    auto has = [&](const char* channel) { return names.count(layer + channel) != 0; };
    static const char* const kColours[][3] = {{"R", "G", "B"}, {"X", "Y", "Z"}};
    HostOpenExrPicture found;
    for (const auto& colours : kColours) {
        if (has(colours[0]) && has(colours[1]) && has(colours[2])) {
            for (int k = 0; k < 3; ++k)
                found.colour[k] = layer + colours[k];
            found.colourPlanes = 3;
            break;
        }
    }
    if (found.colourPlanes == 0 && has("Y")) {
        found.colour[0] = layer + "Y";
        found.colourPlanes = 1;
    }
    if (found.colourPlanes == 0)
        return false;
    if (has("A"))
        found.alpha = layer + "A";
    else if (has("Alpha"))
        found.alpha = layer + "Alpha";
    *picture = found;
    return true;
}

}  // namespace

HostOpenExrPicture HostOpenExrPictureOf(const std::vector<std::string>& names)
{
    const std::set<std::string> named(names.begin(), names.end());
    std::set<std::string> layers;
    for (const std::string& name : names)
        layers.insert(LayerOf(name));
    HostOpenExrPicture picture;
    if (LayerPicture(named, "", &picture))
        return picture;
    HostOpenExrPicture first;
    for (const std::string& layer : layers) {
        if (layer.empty() || !LayerPicture(named, layer, &picture))
            continue;
        if (!picture.alpha.empty())
            return picture;
        if (first.colourPlanes == 0)
            first = picture;
    }
    return first;
}

int32_t HostReadBandRows(int64_t tileRows)
{
    const int64_t tile = std::max<int64_t>(tileRows, 1);
    return int32_t((kHostReadBandRows + tile - 1) / tile * tile);
}

HostImageShape HostOpenExrShape(int64_t displayWidth, int64_t displayHeight, int64_t dataWidth, int64_t dataHeight,
                                bool covered, bool windowed, int32_t channels, int64_t tileRows,
                                int32_t colourPlanes, bool alpha)
{
    const int32_t taken = colourPlanes + (alpha ? 1 : 0);
    const bool direct = !windowed && taken == channels;
    const uint64_t copyBytes = direct ? 0
                                      : uint64_t(std::min<int64_t>(HostReadBandRows(tileRows), dataHeight)) *
                                            uint64_t(dataWidth) * uint64_t(taken) * 4;
    HostImageShape shape;
    shape.width = windowed ? displayWidth : dataWidth;
    shape.height = windowed ? displayHeight : dataHeight;
    shape.planes = colourPlanes + (alpha || !covered ? 1 : 0);
    shape.depth = 32;
    shape.readerBytes = copyBytes + HostImageReaderBytes(dataWidth, dataHeight, taken, tileRows);
    return shape;
}
