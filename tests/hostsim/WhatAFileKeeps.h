// The fixture of the tests of what a run of tarvola-host keeps of an image file: the pictures it
// makes with Pillow and numpy, the readers of a file's pixels by Pillow and oiiotool, and runs of
// the module.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "HostCliFixture.h"

// A Python program that makes or reads the test's files with Pillow and numpy: Python's own
// interpreter, whatever python3 the path finds first.
inline constexpr char kPython[] = "/usr/bin/python3";

// Makes the pictures the tests read, by name: `make.py NAME PATH`, or `make.py NAME PATH SOURCE`
// for one made from another.
inline constexpr char kMakePictures[] = R"(
import struct, sys, zlib
import numpy as np
from PIL import Image

def flat(colour):
    # 32 x 16 pixels of one colour, which the module's default run leaves as it is.
    return Image.fromarray(np.full((16, 32, 4), colour, np.uint8), 'RGBA')

def mark_alpha_associated(path):
    # Pillow marks its RGBA TIFF's alpha unassociated (ExtraSamples 2); the mark made 1.
    data = bytearray(open(path, 'rb').read())
    directory = struct.unpack('<I', data[4:8])[0]
    for i in range(struct.unpack('<H', data[directory:directory + 2])[0]):
        entry = directory + 2 + 12 * i
        if struct.unpack('<H', data[entry:entry + 2])[0] == 338:
            data[entry + 8] = 1
    open(path, 'wb').write(data)

def mark_extra_samples(path, mark):
    # Pillow's TIFF's ExtraSamples (its last field) given another value, or renamed to a private
    # field (65000) where the file is to have none.
    data = bytearray(open(path, 'rb').read())
    directory = struct.unpack('<I', data[4:8])[0]
    for i in range(struct.unpack('<H', data[directory:directory + 2])[0]):
        entry = directory + 2 + 12 * i
        if struct.unpack('<H', data[entry:entry + 2])[0] == 338:
            if mark == 'none':
                data[entry:entry + 2] = struct.pack('<H', 65000)
            else:
                data[entry + 8:entry + 10] = struct.pack('<H', int(mark))
    open(path, 'wb').write(data)

def png(path, colour_type, bits, rows, palette=b'', transparency=None):
    # A PNG of 8 pixels a row written chunk by chunk: its header, a palette, a transparency chunk,
    # and its rows of samples (big-endian where 16 bits), each after filter 0.
    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
    header = struct.pack('>IIBBBBB', 8, len(rows), bits, colour_type, 0, 0, 0)
    out = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header)
    if palette:
        out += chunk(b'PLTE', palette)
    if transparency is not None:
        out += chunk(b'tRNS', transparency)
    data = zlib.compress(b''.join(b'\0' + row for row in rows))
    open(path, 'wb').write(out + chunk(b'IDAT', data) + chunk(b'IEND', b''))

def transparent_colour_png(path, kind, used):
    # 8 x 4 pixels whose colour runs across the row, pixel x's colour its first sample x / 8 of
    # the full range; the colour of x = 0 marked transparent where used, else one that no pixel has.
    def samples(values, bits):
        return b''.join(struct.pack('>H' if bits == 16 else 'B', v) for v in values)
    if kind == 'palette':
        palette = bytes(sum(([28 * i, 100, 50] for i in range(9)), []))
        rows = [bytes(range(8))] * 4
        png(path, 3, 8, rows, palette, bytes([0 if used else 255] + [255] * 7 + [0]))
        return
    bits = 16 if kind.endswith('16') else 8
    full = 65535 if bits == 16 else 255
    grey = kind.startswith('grey')
    pixel = lambda x: [x * full // 8] if grey else [x * full // 8, full // 3, full // 5]
    rows = [samples(sum((pixel(x) for x in range(8)), []), bits)] * 4
    colour = pixel(0) if used else [full] * len(pixel(0))
    png(path, 0 if grey else 2, bits, rows, transparency=b''.join(struct.pack('>H', v) for v in colour))

def pfm(path, pixels):
    # A PFM of float RGB, its rows from the bottom up as the format stores them.
    height, width, _ = pixels.shape
    with open(path, 'wb') as out:
        out.write(b'PF\n%d %d\n-1.0\n' % (width, height))
        out.write(pixels[::-1].astype('<f4').tobytes())

def sun(value, alpha):
    # A sky of 128 x 64, (0.6, 0.5, 0.4), with a sun of radius 3 about (80, 20) of the value given
    # ('max' the largest float) in every channel; or, where alpha, a sky of (0.6, 0.5) whose third
    # channel, which oiiotool makes alpha, is 1 but in the sun.
    most = float(np.finfo(np.float32).max)
    value = most if value == 'max' else -most if value == '-max' else float(value)
    pixels = np.zeros((64, 128, 3), np.float32)
    pixels[...] = (0.6, 0.5, 1.0) if alpha else (0.6, 0.5, 0.4)
    y, x = np.mgrid[0:64, 0:128]
    disc = (x - 80) ** 2 + (y - 20) ** 2 <= 9
    if alpha:
        pixels[disc, 2] = value
    else:
        pixels[disc] = value
    return pixels

def ramp():
    rgb = np.zeros((37, 53, 3), np.uint8)
    rgb[..., 0] = (np.arange(53) // 14) * 80
    rgb[..., 1] = ((np.arange(37) // 10) * 80)[:, None]
    rgb[..., 2] = 90
    return Image.fromarray(rgb)

def blocks():
    colours = [(200, 100, 50, 255), (10, 240, 120, 200), (255, 255, 0, 160), (90, 30, 220, 128),
               (250, 5, 128, 64), (33, 66, 99, 30), (128, 128, 128, 255), (1, 254, 77, 140)]
    pixels = np.zeros((32, 64, 4), np.uint8)
    for i, colour in enumerate(colours):
        pixels[(i // 4) * 16:(i // 4) * 16 + 16, (i % 4) * 16:(i % 4) * 16 + 16] = colour
    return Image.fromarray(pixels, 'RGBA')

def doubled_height(source, path):
    # The height and the rows per strip of a one-strip TIFF doubled, its strip left as it is.
    data = bytearray(open(source, 'rb').read())
    directory = struct.unpack('<I', data[4:8])[0]
    for i in range(struct.unpack('<H', data[directory:directory + 2])[0]):
        entry = directory + 2 + 12 * i
        tag, kind = struct.unpack('<HH', data[entry:entry + 4])
        if tag in (257, 278):
            layout = '<H' if kind == 3 else '<I'
            size = struct.calcsize(layout)
            value = struct.unpack(layout, data[entry + 8:entry + 8 + size])[0]
            data[entry + 8:entry + 8 + size] = struct.pack(layout, value * 2)
    open(path, 'wb').write(data)

name, path = sys.argv[1], sys.argv[2]
if name == 'doubled-height':
    doubled_height(sys.argv[3], path)
elif name.startswith('sun:'):
    kind = name.split(':')
    pfm(path, sun(kind[-1], kind[1] == 'alpha'))
elif name == 'png':
    flat((200, 100, 50, 128)).save(path)
elif name == 'associated-tiff':
    flat((100, 50, 25, 200)).save(path)
    mark_alpha_associated(path)
elif name.startswith(('rgba-tiff:', 'la-tiff:')):
    kind, mark = name.split(':')
    if kind == 'rgba-tiff':
        flat((200, 100, 50, 128)).save(path)
    else:
        Image.fromarray(np.full((16, 32, 2), (200, 128), np.uint8), 'LA').save(path)
    mark_extra_samples(path, mark)
elif name.startswith('trns-'):
    kind, use = name[5:].split(':')
    transparent_colour_png(path, kind, use == 'used')
elif name.startswith('holed-sky:'):
    # A white sky of 256 x 128 whose nadir, below row 100, is transparent, holding the colour
    # given under it.
    pixels = np.full((128, 256, 4), 255, np.uint8)
    pixels[100:, :, 3] = 0
    pixels[100:, :, :3] = int(name.split(':')[1])
    Image.fromarray(pixels, 'RGBA').save(path)
elif name == 'opaque-rgba-png':
    flat((200, 100, 50, 255)).save(path)
elif name == 'blocks':
    blocks().save(path)
elif name == 'palette-tiff':
    ramp().convert('P', palette=Image.ADAPTIVE, colors=256).save(path)
elif name == 'bilevel-tiff':
    ramp().convert('1').save(path)
elif name == 'grey-tiff':
    ramp().convert('L').save(path)
elif name == 'ramp-png':
    ramp().save(path)
elif name in ('opaque-gif', 'transparent-gif'):
    picture = ramp().convert('P', palette=Image.ADAPTIVE, colors=16)
    if name == 'opaque-gif':
        picture.save(path)
    else:
        picture.save(path, transparency=picture.getpixel((0, 0)))
)";

// Prints an image's pixels as Pillow reads them, as RGBA, row by row: `read.py PATH`; for a TIFF,
// first its ExtraSamples (0 where it has none), Compression and BitsPerSample (of its first
// sample).
inline constexpr char kReadPixels[] = R"(
import sys
from PIL import Image
picture = Image.open(sys.argv[1])
if picture.format == 'TIFF':
    fields = picture.tag_v2
    print(fields.get(338, (0,))[0], fields.get(259, 1), fields.get(258, (1,))[0])
print(*picture.convert('RGBA').tobytes())
)";

// A TIFF's fields, as Pillow reads them.
struct TiffFields {
    double extraSamples = -1;
    double compression = -1;
    double bitsPerSample = -1;
};

class WhatAFileKeeps : public TarvolaHostCli {
protected:
    void SetUp() override
    {
        TarvolaHostCli::SetUp();
        std::ofstream(Path("make.py")) << kMakePictures;
        std::ofstream(Path("read.py")) << kReadPixels;
    }

    // Runs a command of the shell; its output's numbers, or none where it failed.
    static std::vector<double> Numbers(const std::string& command)
    {
        std::vector<double> numbers;
        FILE* pipe = ::popen(command.c_str(), "r");
        if (!pipe)
            return numbers;
        char word[256];
        while (std::fscanf(pipe, "%255s", word) == 1) {
            char* end = nullptr;
            const double value = std::strtod(word, &end);
            if (end != word)
                numbers.push_back(value);
        }
        return ::pclose(pipe) == 0 ? numbers : std::vector<double>();
    }

    // Makes the picture of that name (kMakePictures) in the test's folder, from the source given
    // where it is made from one; its path.
    std::string Make(const std::string& name, const std::string& file, const std::string& source = "") const
    {
        const std::string path = Path(file);
        const std::string command = std::string(kPython) + " " + ShellQuote(Path("make.py")) + " " + name + " " +
                                    ShellQuote(path) + (source.empty() ? "" : " " + ShellQuote(source));
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return path;
    }

    // A file's pixels as RGBA on the scale of 255, as Pillow reads them; a TIFF's fields in
    // *fields.
    std::vector<double> PillowPixels(const std::string& path, TiffFields* fields = nullptr) const
    {
        std::vector<double> read = Numbers(std::string(kPython) + " " + ShellQuote(Path("read.py")) + " " +
                                           ShellQuote(path));
        if (fields && read.size() >= 3) {
            *fields = TiffFields{read[0], read[1], read[2]};
            read.erase(read.begin(), read.begin() + 3);
        }
        return read;
    }

    // A file of floats' pixels as stored (OpenEXR's colour premultiplied, Radiance's three
    // channels), each channel, row by row, as oiiotool tells them; its channels in *channels.
    static std::vector<double> StoredPixels(const std::string& path, int* channels)
    {
        // "name : W x H, N channel, ...", then "Pixel (x, y): v v v" for each pixel.
        const std::vector<double> shape =
            Numbers("oiiotool --info " + ShellQuote(path) + " | sed -n 's/.*x *[0-9]*, \\([0-9]*\\) channel.*/\\1/p'");
        *channels = shape.empty() ? 0 : int(shape.front());
        return Numbers("oiiotool --dumpdata --info " + ShellQuote(path) +
                       " | sed -n 's/^ *Pixel (-*[0-9]*, -*[0-9]*)://p'");
    }

    RunResult RunModule(const std::vector<std::string>& args) const
    {
        std::vector<std::string> all = {"--module", TARVOLA_MODULE_PATH};
        all.insert(all.end(), args.begin(), args.end());
        return Run(all);
    }
};

// Pixel (x, y) of an image width pixels wide, of `channels` channels, from a list of them.
inline std::vector<double> PixelAt(const std::vector<double>& pixels, int width, int channels, int x, int y)
{
    const size_t at = (size_t(y) * size_t(width) + size_t(x)) * size_t(channels);
    if (at + size_t(channels) > pixels.size())
        return {};
    return std::vector<double>(pixels.begin() + long(at), pixels.begin() + long(at + size_t(channels)));
}
