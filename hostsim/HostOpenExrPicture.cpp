// Choosing an OpenEXR's picture among its channels by their names, and the memory its reading takes.
#include "hostsim/HostOpenExrPicture.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace {

std::string Lower(std::string text)
{
    for (char& c : text)
        c = char(std::tolower(uint8_t(c)));
    return text;
}

// The layer of a channel, with its dot ("diffuse." for diffuse.A); empty for a channel of none.
std::string LayerOf(const std::string& channel)
{
    const size_t dot = channel.rfind('.');
    return dot == std::string::npos ? std::string() : channel.substr(0, dot + 1);
}

// The last part of a layer's name, without its dot ("Combined" of "ViewLayer.Combined.").
std::string LastPart(const std::string& layer)
{
    const std::string name = layer.substr(0, layer.size() - 1);
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(dot + 1);
}

bool EndsInTwoDigits(const std::string& name)
{
    return name.size() >= 2 && std::isdigit(uint8_t(name[name.size() - 1])) &&
           std::isdigit(uint8_t(name[name.size() - 2]));
}

// Whether a layer is one of a Cryptomatte's: a name the header gives it with two digits after it,
// or a last part that begins Crypto and ends in two digits, as renderers name them.
bool CryptomatteLayer(const std::string& layer, const std::vector<std::string>& cryptomattes)
{
    const std::string name = layer.substr(0, layer.size() - 1);
    if (!EndsInTwoDigits(name))
        return false;
    for (const std::string& cryptomatte : cryptomattes)
        if (!cryptomatte.empty() && name.size() == cryptomatte.size() + 2 &&
            name.compare(0, cryptomatte.size(), cryptomatte) == 0)
            return true;
    return Lower(LastPart(layer)).rfind("crypto", 0) == 0;
}

bool BeautyLayer(const std::string& layer)
{
    const std::string last = Lower(LastPart(layer));
    return last == "combined" || last == "beauty" || last == "rgba";
}

// A channel's name after its layer as OpenEXR's conventions spell it.
bool IsCanonical(const std::string& rest)
{
    for (const char* spelt : {"R", "G", "B", "X", "Y", "Z", "A", "Alpha"})
        if (rest == spelt)
            return true;
    return false;
}

// The channels of each layer by their name after it, in lower case: the name spelt as asked where
// the file has it so (R beside r), else the first the file lists.
using LayerChannels = std::map<std::string, std::map<std::string, std::string>>;

LayerChannels ChannelsByLayer(const std::vector<std::string>& names)
{
    LayerChannels layers;
    for (const std::string& name : names) {
        const std::string layer = LayerOf(name);
        const std::string rest = name.substr(layer.size());
        std::map<std::string, std::string>& channels = layers[layer];
        const auto [found, added] = channels.emplace(Lower(rest), name);
        if (!added && IsCanonical(rest))
            found->second = name;
    }
    return layers;
}

// A layer's colour and alpha, into *picture, and whether its colour is R, G and B; false where it
// holds no colour.
bool LayerPicture(const std::map<std::string, std::string>& channels, HostOpenExrPicture* picture, bool* rgb)
{
    auto named = [&](const char* channel) {
        const auto found = channels.find(channel);
        return found == channels.end() ? std::string() : found->second;
    };
    static const char* const kColours[][3] = {{"r", "g", "b"}, {"x", "y", "z"}};
    HostOpenExrPicture found;
    *rgb = false;
    for (const auto& colours : kColours) {
        const std::string each[3] = {named(colours[0]), named(colours[1]), named(colours[2])};
        if (each[0].empty() || each[1].empty() || each[2].empty())
            continue;
        for (int k = 0; k < 3; ++k)
            found.colour[k] = each[k];
        found.colourPlanes = 3;
        *rgb = &colours == &kColours[0];
        break;
    }
    if (found.colourPlanes == 0 && !named("y").empty()) {
        found.colour[0] = named("y");
        found.colourPlanes = 1;
    }
    if (found.colourPlanes == 0)
        return false;
    found.alpha = !named("a").empty() ? named("a") : named("alpha");
    *picture = found;
    return true;
}

}  // namespace

HostOpenExrPicture HostOpenExrPictureOf(const std::vector<std::string>& names,
                                        const std::vector<std::string>& cryptomattes)
{
    const LayerChannels layers = ChannelsByLayer(names);
    HostOpenExrPicture picture;
    bool rgb = false;
    const auto bare = layers.find(std::string());
    if (bare != layers.end() && LayerPicture(bare->second, &picture, &rgb))
        return picture;
    // The kinds of layer, first to last: a beauty pass, a layer of R, G and B, the rest.
    constexpr int kKinds = 3;
    HostOpenExrPicture first[kKinds];
    HostOpenExrPicture withAlpha[kKinds];
    for (const auto& [layer, channels] : layers) {
        if (layer.empty() || CryptomatteLayer(layer, cryptomattes) || !LayerPicture(channels, &picture, &rgb))
            continue;
        const int kind = BeautyLayer(layer) ? 0 : rgb ? 1 : 2;
        if (first[kind].colourPlanes == 0)
            first[kind] = picture;
        if (!picture.alpha.empty() && withAlpha[kind].colourPlanes == 0)
            withAlpha[kind] = picture;
    }
    for (int kind = 0; kind < kKinds; ++kind)
        if (first[kind].colourPlanes > 0)
            return withAlpha[kind].colourPlanes > 0 ? withAlpha[kind] : first[kind];
    return HostOpenExrPicture();
}

bool HostOpenExrNamesACryptomatte(const std::string& attribute)
{
    static const std::string kStart = "cryptomatte/";
    static const std::string kEnd = "/name";
    return attribute.size() > kStart.size() + kEnd.size() && attribute.compare(0, kStart.size(), kStart) == 0 &&
           attribute.compare(attribute.size() - kEnd.size(), kEnd.size(), kEnd) == 0;
}

int32_t HostOpenExrLinesPerChunk(int32_t compression)
{
    switch (compression) {
    case kHostExrZip:
    case kHostExrPxr24:
        return 16;
    case kHostExrPiz:
    case kHostExrB44:
    case kHostExrB44a:
    case kHostExrDwaa:
        return 32;
    case kHostExrDwab:
        return 256;
    default:
        return 1;
    }
}

int32_t HostOpenExrCompressionNamed(const std::string& name)
{
    static const char* const kNames[] = {"none", "rle", "zips", "zip", "piz", "pxr24", "b44", "b44a", "dwaa", "dwab"};
    for (int32_t code = 0; code < int32_t(std::size(kNames)); ++code)
        if (name == kNames[code])
            return code;
    return -1;
}

HostImageShape HostOpenExrShape(const HostOpenExrLayout& layout, int32_t colourPlanes, bool alpha,
                                int32_t decodeThreads, bool opened)
{
    const int32_t taken = colourPlanes + (alpha ? 1 : 0);
    const bool direct = !layout.windowed && taken == layout.channels;
    const int64_t band = std::min(HostReadBandRows(layout.dataWidth, taken, layout.tileRows), layout.dataHeight);
    const uint64_t copyBytes = direct ? 0 : uint64_t(band) * uint64_t(layout.dataWidth) * uint64_t(taken) * 4;
    // OpenEXR's buffers of whole chunks, all the file's channels in each.
    const bool tiled = layout.tileRows > 0;
    const uint64_t chunkBytes = uint64_t(tiled ? layout.tileWidth : layout.dataWidth) *
                                uint64_t(tiled ? layout.tileRows : HostOpenExrLinesPerChunk(layout.compression)) *
                                uint64_t(std::max<int64_t>(layout.pixelBytes, 0));
    const bool dwa = layout.compression == kHostExrDwaa || layout.compression == kHostExrDwab;
    const uint64_t buffers = uint64_t(std::max(1, 2 * std::max(decodeThreads, 0)));
    const uint64_t atOpening = buffers * (dwa ? chunkBytes : chunkBytes * 3);
    const uint64_t decoding = (opened ? 0 : atOpening) + (dwa ? buffers * chunkBytes * 5 / 2 : 0);
    HostImageShape shape;
    shape.width = layout.windowed ? layout.displayWidth : layout.dataWidth;
    shape.height = layout.windowed ? layout.displayHeight : layout.dataHeight;
    shape.planes = colourPlanes + (alpha || !layout.covered ? 1 : 0);
    shape.depth = 32;
    shape.readerBytes = copyBytes + decoding +
                        HostImageReaderBytes(layout.dataWidth, layout.dataHeight, taken, layout.tileRows);
    return shape;
}
