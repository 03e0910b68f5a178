// What a run of tarvola-host keeps of an image file: transparency across formats that hold colour
// straight or premultiplied, TIFFs that store fewer samples than they are read as, a grey
// document in Radiance's RGB, a GIF's transparency, NaN and infinite samples, and an OpenEXR's
// channels and windows. The files are made by Pillow, oiiotool and ImageMagick, and the outputs
// read back by Pillow and oiiotool.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "HostCliFixture.h"

namespace {

// A Python program that makes or reads the test's files with Pillow and numpy: Python's own
// interpreter, whatever python3 the path finds first.
constexpr char kPython[] = "/usr/bin/python3";

// Makes the pictures the tests read, by name: `make.py NAME PATH`, or `make.py NAME PATH SOURCE`
// for one made from another.
constexpr char kMakePictures[] = R"(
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
constexpr char kReadPixels[] = R"(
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
std::vector<double> PixelAt(const std::vector<double>& pixels, int width, int channels, int x, int y)
{
    const size_t at = (size_t(y) * size_t(width) + size_t(x)) * size_t(channels);
    if (at + size_t(channels) > pixels.size())
        return {};
    return std::vector<double>(pixels.begin() + long(at), pixels.begin() + long(at + size_t(channels)));
}

}  // namespace

// Colour held premultiplied by alpha (OpenEXR, a TIFF whose alpha is marked associated) is made
// straight as it is read, and premultiplied again as an OpenEXR file is written; straight files
// keep theirs, and a TIFF written says its alpha is unassociated. Each picture is of one colour,
// which the module's run leaves as it is (it makes partial alpha a little more opaque in 8- and
// 16-bit documents): the colour read back, on the scale of 255, is the straight colour within 3
// levels, for 8-bit, 16-bit and float documents.
TEST_F(WhatAFileKeeps, PremultipliedColourIsMadeStraightAndWrittenPremultipliedToOpenExr)
{
    const std::string png = Make("png", "straight.png");
    const std::string associated = Make("associated-tiff", "associated.tif");
    const std::string exr = Path("straight-0.8-0.4-0.2.exr");
    const std::string associated16 = Path("associated16.tif");
    const std::string associatedFloat = Path("associated-float.tif");
    // oiiotool writes a TIFF's alpha marked associated.
    const std::string premultiplied = "constant:color=0.392157,0.196078,0.098039,0.784314 32x16 4";
    ASSERT_EQ(std::system(("oiiotool --pattern constant:color=0.4,0.2,0.1,0.5 32x16 4 -d half -o " + ShellQuote(exr) +
                           " && oiiotool --pattern " + premultiplied + " -d uint16 -o " + ShellQuote(associated16) +
                           " && oiiotool --pattern " + premultiplied + " -d float -o " + ShellQuote(associatedFloat))
                              .c_str()),
              0);
    const struct {
        const char* name;
        std::string input;
        const char* output;
        double colour[3];  // straight, on the scale of 255
    } cases[] = {
        {"OpenEXR of straight (0.8, 0.4, 0.2) at alpha 0.5 to PNG", exr, "exr.png", {204, 102, 51}},
        {"PNG (200, 100, 50) at alpha 128 to OpenEXR", png, "png.exr", {200, 100, 50}},
        {"TIFF marked associated, (100, 50, 25) at alpha 200, to PNG", associated, "tif.png", {127.5, 63.75, 31.875}},
        {"16-bit TIFF marked associated to PNG", associated16, "tif16.png", {127.5, 63.75, 31.875}},
        {"float TIFF marked associated to OpenEXR", associatedFloat, "float.exr", {127.5, 63.75, 31.875}},
        {"PNG to TIFF", png, "png.tif", {200, 100, 50}},
        {"TIFF marked associated to TIFF", associated, "tif.tif", {127.5, 63.75, 31.875}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string output = Path(c.output);
        const RunResult run = RunModule({c.input, output});
        ASSERT_EQ(run.exitCode, 0) << run.errors;
        std::vector<double> pixel;
        if (fs::path(output).extension() == ".exr") {
            int channels = 0;
            const std::vector<double> stored = StoredPixels(output, &channels);
            ASSERT_EQ(channels, 4);
            pixel = PixelAt(stored, 32, 4, 10, 8);
            ASSERT_EQ(pixel.size(), 4u);
            ASSERT_GT(pixel[3], 0.4);
            // The stored colour over alpha, within 0.012 of the straight colour: 3 levels.
            for (int k = 0; k < 3; ++k)
                pixel[k] = pixel[k] / pixel[3] * 255.0;
        } else {
            const bool tiff = fs::path(output).extension() == ".tif";
            TiffFields fields;
            pixel = PixelAt(PillowPixels(output, tiff ? &fields : nullptr), 32, 4, 10, 8);
            ASSERT_EQ(pixel.size(), 4u);
            if (tiff) {
                EXPECT_EQ(fields.extraSamples, 2);  // unassociated alpha
            }
        }
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(pixel[k], c.colour[k], 3.0) << k;
    }
}

// A TIFF's colour is divided by its alpha only where the file marks the alpha associated
// (ExtraSamples 1): alpha marked unassociated (2) or unspecified (0), or an RGBA or grey and alpha
// TIFF without ExtraSamples, holds straight colour, read as it is, where the colour of an RGBA
// one without the field was divided ((200, 100, 50) at alpha 128 read as (255, 199, 100)).
// Pillow's TIFFs of one colour, their ExtraSamples made each value or renamed away.
TEST_F(WhatAFileKeeps, OnlyAlphaMarkedAssociatedIsDivided)
{
    const struct {
        const char* picture;
        double colour[3];  // as read, on the scale of 255
    } cases[] = {
        {"rgba-tiff:none", {200, 100, 50}},
        {"rgba-tiff:0", {200, 100, 50}},
        {"rgba-tiff:2", {200, 100, 50}},
        {"rgba-tiff:1", {255, 100.0 / 128 * 255, 50.0 / 128 * 255}},
        {"la-tiff:none", {200}},
        {"la-tiff:1", {255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picture);
        const std::string path = Make(c.picture, "marked.tif");
        HostDocument doc;
        std::string error;
        ASSERT_TRUE(HostImageRead(path, &doc, &error)) << error;
        ASSERT_TRUE(doc.hasAlpha);
        EXPECT_EQ(HostDocumentGetSample(doc, 10, 8, doc.colorPlanes), 128);
        for (int32_t k = 0; k < doc.colorPlanes; ++k)
            EXPECT_NEAR(HostDocumentGetSample(doc, 10, 8, k), c.colour[k], 0.5) << k;
    }
}

// A picture of eight colours at alphas from 30 to 255 goes from PNG to OpenEXR and back to PNG
// through two runs: in each colour's block, wherever its alpha is at least 0.5, the colour comes
// back within a level.
TEST_F(WhatAFileKeeps, ARoundTripThroughOpenExrKeepsColour)
{
    const std::string png = Make("blocks", "blocks.png");
    const std::string exr = Path("blocks.exr");
    const std::string back = Path("back.png");
    ASSERT_EQ(RunModule({png, exr}).exitCode, 0);
    ASSERT_EQ(RunModule({exr, back}).exitCode, 0);
    const std::vector<double> before = PillowPixels(png);
    const std::vector<double> after = PillowPixels(back);
    ASSERT_EQ(before.size(), size_t(64 * 32 * 4));
    ASSERT_EQ(after.size(), before.size());
    int checked = 0;
    for (int block = 0; block < 8; ++block) {
        // The block's middle, away from its neighbours, which the module's resampling reaches.
        for (int y = (block / 4) * 16 + 4; y < (block / 4) * 16 + 12; ++y)
            for (int x = (block % 4) * 16 + 4; x < (block % 4) * 16 + 12; ++x) {
                const std::vector<double> was = PixelAt(before, 64, 4, x, y);
                const std::vector<double> is = PixelAt(after, 64, 4, x, y);
                if (was[3] < 128)
                    continue;
                ++checked;
                for (int k = 0; k < 3; ++k)
                    ASSERT_NEAR(is[k], was[k], 1.0) << "block " << block << " at " << x << "," << y << " channel " << k;
            }
    }
    EXPECT_EQ(checked, 6 * 64);
}

// Uncompressed TIFFs whose pixels are stored in fewer samples than they are read as: an 8-bit
// palette and a 1-bit one as Pillow writes them, a 4-bit palette as ImageMagick writes it (Pillow
// writes palettes at 8 bits). Each is read with the pixels Pillow reads (within a level: Pillow and
// OpenImageIO bring a palette's 16-bit colours to 8 bits a level apart), as an input; as a mask,
// the 1-bit one (grey) is taken and a palette (read as RGB) refused as no grey image. Each with
// its height and rows per strip doubled, its one strip left as it is, claims more than the file
// holds and is refused.
TEST_F(WhatAFileKeeps, UncompressedTiffsOfPalettesAndBitsAreRead)
{
    const std::string palette4 = Path("palette4.tif");
    const std::string ramp = Make("ramp-png", "ramp.png");
    ASSERT_EQ(std::system(("convert " + ShellQuote(ramp) + " -type palette -depth 4 -compress none " +
                           ShellQuote(palette4))
                              .c_str()),
              0);
    const std::string grey = Make("grey-tiff", "grey.tif");
    const struct {
        const char* name;
        std::string path;
        double bits;  // per sample, as the file says
        bool mask;      // taken as a mask
    } cases[] = {
        {"8-bit palette", Make("palette-tiff", "palette8.tif"), 8, false},
        {"4-bit palette", palette4, 4, false},
        {"1-bit", Make("bilevel-tiff", "bilevel.tif"), 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TiffFields fields;
        const std::vector<double> pillow = PillowPixels(c.path, &fields);
        ASSERT_EQ(pillow.size(), size_t(53 * 37 * 4));
        ASSERT_EQ(fields.compression, 1);  // none
        ASSERT_EQ(fields.bitsPerSample, c.bits);
        HostDocument doc;
        std::string error;
        ASSERT_TRUE(HostImageRead(c.path, &doc, &error)) << error;
        for (int32_t y = 0; y < doc.height; ++y)
            for (int32_t x = 0; x < doc.width; ++x)
                for (int32_t p = 0; p < doc.colorPlanes; ++p)
                    ASSERT_NEAR(HostDocumentGetSample(doc, x, y, p), PixelAt(pillow, 53, 4, x, y)[size_t(p)], 1.0)
                        << x << "," << y;

        RunResult run = RunModule({c.path, Path("out.png")});
        EXPECT_EQ(run.exitCode, 0) << run.errors;
        run = RunModule({"--mask", c.path, grey, Path("masked.png")});
        if (c.mask) {
            EXPECT_EQ(run.exitCode, 0) << run.errors;
        } else {
            EXPECT_EQ(run.exitCode, 1);
            EXPECT_NE(run.errors.find("not a grey image"), std::string::npos) << run.errors;
            EXPECT_EQ(Lines(run.errors), 1u) << run.errors;
        }

        const std::string tall = Make("doubled-height", "tall.tif", c.path);
        EXPECT_FALSE(HostImageRead(tall, &doc, &error));
        EXPECT_NE(error.find("too short for the uncompressed pixels it claims"), std::string::npos) << error;
        fs::remove(Path("out.png"));
        fs::remove(Path("masked.png"));
    }
}

// An old-style JPEG TIFF (compression 6) without a BitsPerSample field holds 8 bits a sample, as
// its JPEG data does: libtiff's test picture with that field renamed to a private one reads
// exactly as the picture with it, where the one bit of other TIFFs without the field made it
// damaged, and both as oiiotool reads the picture (to a PPM).
TEST_F(WhatAFileKeeps, AnOldStyleJpegTiffWithoutBitsPerSampleReadsAsItsTwin)
{
    const std::string with = TARVOLA_TEST_DATA_DIR "/ojpeg-with-bits-per-sample.tif";
    const std::string reference = Path("reference.ppm");
    ASSERT_EQ(std::system(("oiiotool " + ShellQuote(with) + " -o " + ShellQuote(reference)).c_str()), 0);
    HostDocument expected;
    std::string error;
    ASSERT_TRUE(HostImageRead(reference, &expected, &error)) << error;
    ASSERT_EQ(expected.colorPlanes, 3);
    for (const std::string& path : {with, std::string(TARVOLA_TEST_DATA_DIR "/ojpeg-without-bits-per-sample.tif")}) {
        SCOPED_TRACE(path);
        HostDocument doc;
        ASSERT_TRUE(HostImageRead(path, &doc, &error)) << error;
        ASSERT_EQ(doc.width, expected.width);
        ASSERT_EQ(doc.height, expected.height);
        ASSERT_EQ(doc.colorPlanes, 3);
        ASSERT_FALSE(doc.hasAlpha);
        ASSERT_EQ(doc.depth, 8);
        EXPECT_TRUE(doc.pixels == expected.pixels);
    }
}

// Radiance holds RGB alone: a grey document is written with its grey in all three channels, and a
// document's transparency is left out, as JPEG leaves it, its colour written as it is. Read back
// by oiiotool, for 8-bit grey and grey with transparency, and RGB with transparency.
TEST_F(WhatAFileKeeps, RadianceTakesAGreyDocumentAsRgbAndLeavesTransparencyOut)
{
    const struct {
        const char* name;
        int16_t colorPlanes;
        bool alpha;
    } cases[] = {{"grey", 1, false}, {"grey with transparency", 1, true}, {"RGB with transparency", 3, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HostDocument doc;
        ASSERT_TRUE(HostDocumentCreate(&doc, 32, 16, c.colorPlanes, c.alpha, 8));
        for (int32_t y = 0; y < 16; ++y)
            for (int32_t x = 0; x < 32; ++x)
                for (int32_t p = 0; p < HostDocumentPlanes(doc); ++p)
                    HostDocumentSetSample(&doc, x, y, p, p == c.colorPlanes ? 200 : 100 + 40 * p);
        const std::string input = Path(c.alpha ? "in.pam" : "in.pgm");
        std::string error;
        ASSERT_TRUE(HostImageWrite(doc, input, input, &error)) << error;
        const std::string output = Path("out.hdr");
        const RunResult run = RunModule({input, output});
        ASSERT_EQ(run.exitCode, 0) << run.errors;
        int channels = 0;
        const std::vector<double> pixel = PixelAt(StoredPixels(output, &channels), 32, 3, 10, 8);
        ASSERT_EQ(channels, 3);
        ASSERT_EQ(pixel.size(), 3u);
        for (int k = 0; k < 3; ++k)  // Radiance keeps 8 bits of mantissa.
            EXPECT_NEAR(pixel[k] * 255.0, c.colorPlanes == 1 ? 100.0 : 100.0 + 40 * k, 1.0) << k;
    }
}

// OpenImageIO gives every GIF an alpha channel; a GIF has transparency only where some pixel is
// transparent. One that Pillow writes without a transparent colour becomes an opaque document,
// written as a PPM; one with a transparent colour (its first pixel's) keeps its transparency,
// written as a PAM under the same name. The pixels are Pillow's, and no colour where transparent.
TEST_F(WhatAFileKeeps, AGifHasTransparencyOnlyWhereAPixelIsTransparent)
{
    const struct {
        const char* name;
        bool transparent;
        const char* netpbm;
    } cases[] = {{"opaque-gif", false, "P6"}, {"transparent-gif", true, "P7"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string gif = Make(c.name, std::string(c.name) + ".gif");
        HostDocument doc;
        std::string error;
        ASSERT_TRUE(HostImageRead(gif, &doc, &error)) << error;
        EXPECT_EQ(doc.hasAlpha, c.transparent);
        const std::vector<double> pillow = PillowPixels(gif);
        ASSERT_EQ(pillow.size(), size_t(53 * 37 * 4));
        for (int32_t y = 0; y < doc.height; ++y)
            for (int32_t x = 0; x < doc.width; ++x) {
                const std::vector<double> expected = PixelAt(pillow, 53, 4, x, y);
                const bool clear = expected[3] == 0;
                for (int32_t p = 0; p < 3; ++p)
                    ASSERT_EQ(HostDocumentGetSample(doc, x, y, p), clear ? 0.0 : expected[size_t(p)]) << x << "," << y;
                if (doc.hasAlpha) {
                    ASSERT_EQ(HostDocumentGetSample(doc, x, y, 3), expected[3]) << x << "," << y;
                }
            }
        const std::string output = Path(std::string(c.name) + ".ppm");
        const RunResult run = RunModule({gif, output});
        ASSERT_EQ(run.exitCode, 0) << run.errors;
        EXPECT_EQ(FileBytes(output).substr(0, 2), c.netpbm);
    }
}

// A NaN sample of a float file is read as 0, as the module reads a negative one, by the PFM reader
// and OpenImageIO's: the module lets it through to its filter, which spread one NaN pixel over a
// block of 5 x 5 in the output. A PFM of 64 x 32 with one NaN sample, and the OpenEXR oiiotool
// makes of it, each read with 0 there and rendered to a PFM and an OpenEXR without a NaN anywhere:
// the PFM's floats read here from its bytes, the OpenEXR's by oiiotool.
TEST_F(WhatAFileKeeps, ANanSampleIsReadAsZeroAndSpreadsNowhere)
{
    const std::string header = "PF\n64 32\n-1.0\n";
    std::string pfm = header;
    for (int32_t fileRow = 0; fileRow < 32; ++fileRow)
        for (int32_t x = 0; x < 64; ++x)
            for (int32_t k = 0; k < 3; ++k) {
                const float v = fileRow == 15 && x == 20 && k == 1 ? std::nanf("") : float(x + fileRow + k) / 96.0f;
                pfm.append(reinterpret_cast<const char*>(&v), 4);
            }
    const std::string withNan = Path("nan.pfm");
    std::ofstream(withNan, std::ios::binary) << pfm;
    const std::string exr = Path("nan.exr");
    ASSERT_EQ(std::system(("oiiotool " + ShellQuote(withNan) + " -d float -o " + ShellQuote(exr)).c_str()), 0);
    int exrChannels = 0;
    const std::vector<double> exrSamples = StoredPixels(exr, &exrChannels);
    ASSERT_EQ(std::count_if(exrSamples.begin(), exrSamples.end(), [](double v) { return std::isnan(v); }), 1);
    for (const std::string& input : {withNan, exr}) {
        SCOPED_TRACE(input);
        HostDocument doc;
        std::string error;
        ASSERT_TRUE(HostImageRead(input, &doc, &error)) << error;
        // PFM's rows go from the bottom up: its row 15 is the document's row 16.
        EXPECT_EQ(HostDocumentGetSample(doc, 20, 16, 1), 0.0);
        EXPECT_EQ(HostDocumentGetSample(doc, 20, 16, 0), double(float(20 + 15) / 96.0f));
        const std::string outPfm = Path("out.pfm");
        const std::string outExr = Path("out.exr");
        for (const std::string& output : {outPfm, outExr}) {
            const RunResult run = RunModule({input, output});
            ASSERT_EQ(run.exitCode, 0) << run.errors;
        }
        const std::string bytes = FileBytes(outPfm);
        ASSERT_EQ(bytes.compare(0, header.size(), header), 0);
        ASSERT_EQ(bytes.size(), header.size() + 64 * 32 * 3 * 4);
        for (size_t at = header.size(); at < bytes.size(); at += 4) {
            float v;
            std::memcpy(&v, bytes.data() + at, 4);
            ASSERT_FALSE(std::isnan(v)) << "sample " << (at - header.size()) / 4;
        }
        int channels = 0;
        const std::vector<double> stored = StoredPixels(outExr, &channels);
        ASSERT_EQ(channels, 3);
        ASSERT_EQ(stored.size(), size_t(64 * 32 * 3));
        for (size_t i = 0; i < stored.size(); ++i)
            ASSERT_FALSE(std::isnan(stored[i])) << "sample " << i;
    }
}

// An infinite sample is read as the nearest value the module keeps: +Inf colour as 65535, the most
// it renders into a float document, -Inf as 0, an infinite alpha as 1 or 0; a finite one beyond
// 1e30 either way as 1e30 of its sign. The module let an infinity through to its filter, which
// made NaN of the pixels round it (201 round an HDR sun that overflowed half's range), and so it
// did of a sample at the float limit. A sky with a sun of radius 3 in PFM, OpenEXR of half and
// float samples and TIFF of float and half samples, in its colour or its alpha: read as said, and
// drawn in the default run and as a Mollweide map to an OpenEXR, which oiiotool reads without a
// NaN or an infinity; in the default run the sky 6 pixels from the sun is kept.
TEST_F(WhatAFileKeeps, AnInfiniteSampleIsReadAsTheNearestValueTheModuleKeeps)
{
    const struct {
        const char* name;
        const char* picture;  // kMakePictures' sun
        const char* made;     // oiiotool's arguments that make the file from the PFM, none: the PFM
        const char* file;
        float colour, alpha;  // read at the sun's centre; alpha -1 where the document has none
    } cases[] = {
        {"PFM, +Inf", "sun:inf", nullptr, "sun.pfm", 65535, -1},
        {"PFM, -Inf", "sun:-inf", nullptr, "sun.pfm", 0, -1},
        {"PFM, the largest float", "sun:max", nullptr, "sun.pfm", 1e30f, -1},
        {"PFM, the lowest float", "sun:-max", nullptr, "sun.pfm", -1e30f, -1},
        {"OpenEXR of half, 1e6 overflowed", "sun:1e6", "-d half", "sun.exr", 65535, -1},
        {"OpenEXR of float, -Inf", "sun:-inf", "-d float", "sun.exr", 0, -1},
        {"TIFF of float, +Inf", "sun:inf", "-d float", "sun.tif", 65535, -1},
        {"TIFF of half, -Inf", "sun:-inf", "-d half", "sun.tif", 0, -1},
        {"OpenEXR, alpha +Inf", "sun:alpha:inf", "--ch R,G,B=G,A=B -d float", "sun.exr", 0.6f, 1},
        {"OpenEXR, alpha -Inf", "sun:alpha:-inf", "--ch R,G,B=G,A=B -d half", "sun.exr", 0, 0},
        {"TIFF, alpha +Inf", "sun:alpha:inf", "--ch R,G,B=G,A=B -d float", "sun.tif", 0.6f, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string pfm = Make(c.picture, "sun.pfm");
        const std::string input = Path(c.file);
        if (c.made) {
            ASSERT_EQ(std::system(("oiiotool " + ShellQuote(pfm) + " " + c.made + " -o " + ShellQuote(input)).c_str()),
                      0);
        }
        HostDocument doc;
        std::string error;
        ASSERT_TRUE(HostImageRead(input, &doc, &error)) << error;
        ASSERT_EQ(doc.depth, 32);
        ASSERT_EQ(doc.hasAlpha, c.alpha >= 0);
        EXPECT_EQ(HostDocumentGetSample(doc, 80, 20, 0), double(c.colour));
        if (c.alpha >= 0) {
            EXPECT_EQ(HostDocumentGetSample(doc, 80, 20, 3), double(c.alpha));
        }
        for (const std::vector<std::string>& settings :
             {std::vector<std::string>(), std::vector<std::string>({"--set", "Toky=Mollweide"})}) {
            std::vector<std::string> args = settings;
            args.insert(args.end(), {input, Path("out.exr")});
            const RunResult run = RunModule(args);
            ASSERT_EQ(run.exitCode, 0) << run.errors;
            const std::vector<double> counts = Numbers("oiiotool --stats " + ShellQuote(Path("out.exr")) +
                                                       " | sed -n 's/.*\\(NanCount\\|InfCount\\)://p'");
            ASSERT_EQ(counts.size(), size_t(c.alpha >= 0 ? 8 : 6)) << "NaN and infinities, per channel";
            for (const double count : counts)
                EXPECT_EQ(count, 0.0) << (settings.empty() ? "the default run" : "a Mollweide map");
            if (!settings.empty())
                continue;
            int channels = 0;
            const std::vector<double> stored = StoredPixels(Path("out.exr"), &channels);
            ASSERT_EQ(stored.size(), size_t(128 * 64 * channels));
            const double sky[] = {0.6, 0.5, c.alpha >= 0 ? 0.5 : 0.4, 1.0};
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 128; ++x) {
                    if ((x - 80) * (x - 80) + (y - 20) * (y - 20) < 9 * 9)
                        continue;
                    const std::vector<double> pixel = PixelAt(stored, 128, channels, x, y);
                    for (int k = 0; k < channels; ++k)
                        ASSERT_NEAR(pixel[size_t(k)], sky[k], 2e-3) << x << "," << y << " channel " << k;
                }
        }
    }
}

// Beside a light far brighter than its sky, finite, the module's kernel, whose lobes are negative,
// and its clamp of negative values leave a black ring one pixel wide just outside the light, and
// nothing else: as many black pixels as the page says, for a sun of radius 6 pixels on a sky of
// 0.6 in a PFM of 2048 x 1024, in the default run (where every one lies 7 to 8.1 pixels from the
// sun's centre, and the sky from 10 pixels on is kept) and drawn as a Mollweide map.
TEST_F(WhatAFileKeeps, ABrightLightLeavesABlackRingOnePixelWide)
{
    constexpr int kWidth = 2048, kHeight = 1024, kSunX = 1200, kSunY = 300;
    const struct {
        float sun;
        int black, blackMollweide;
    } cases[] = {{60, 14, 30}, {1000, 58, 43}, {18000, 64, 52}};
    const std::string header = "PF\n" + std::to_string(kWidth) + " " + std::to_string(kHeight) + "\n-1.0\n";
    auto distance = [&](int x, int y) { return std::hypot(double(x - kSunX), double(y - kSunY)); };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sun);
        std::string pfm = header;
        for (int fileRow = 0; fileRow < kHeight; ++fileRow)
            for (int x = 0; x < kWidth; ++x) {
                const float v = distance(x, kHeight - 1 - fileRow) <= 6 ? c.sun : 0.6f;
                for (int k = 0; k < 3; ++k)
                    pfm.append(reinterpret_cast<const char*>(&v), 4);
            }
        std::ofstream(Path("sun.pfm"), std::ios::binary) << pfm;
        for (const bool mollweide : {false, true}) {
            std::vector<std::string> args = {Path("sun.pfm"), Path("out.pfm")};
            if (mollweide)
                args.insert(args.begin(), {"--set", "Toky=Mollweide"});
            const RunResult run = RunModule(args);
            ASSERT_EQ(run.exitCode, 0) << run.errors;
            const std::string bytes = FileBytes(Path("out.pfm"));
            ASSERT_EQ(bytes.size(), header.size() + size_t(kWidth) * kHeight * 12);
            int black = 0;
            for (int fileRow = 0; fileRow < kHeight; ++fileRow)
                for (int x = 0; x < kWidth; ++x) {
                    float rgb[3];
                    std::memcpy(rgb, bytes.data() + header.size() + (size_t(fileRow) * kWidth + size_t(x)) * 12, 12);
                    const double away = distance(x, kHeight - 1 - fileRow);
                    if (rgb[0] == 0 && rgb[1] == 0 && rgb[2] == 0) {
                        ++black;
                        if (!mollweide) {
                            ASSERT_GE(away, 7.0) << x << "," << kHeight - 1 - fileRow;
                            ASSERT_LE(away, 8.1) << x << "," << kHeight - 1 - fileRow;
                        }
                    } else if (!mollweide && away >= 10) {
                        for (const float v : rgb)
                            ASSERT_NEAR(v, 0.6, 1e-3) << x << "," << kHeight - 1 - fileRow;
                    }
                }
            EXPECT_EQ(black, mollweide ? c.blackMollweide : c.black) << (mollweide ? "as a Mollweide map" : "");
        }
    }
}

// An OpenEXR's picture is the channels it names so: its colour R, G and B, or Y, and its alpha
// the channel OpenImageIO names alpha (A), and no other; channels beside the picture are not read,
// whatever their type. A render's depth pass Z, or a channel named depth, AO or N.x, was read as
// alpha beside a grey or RGB picture, and an unsigned-integer id refused. Each file, of one colour
// beside a channel that runs from 0.25 to 0.9 down the picture (as depth does), is read with the
// document's planes as its picture's, and drawn in the default run to an OpenEXR and a PNG, read
// back by oiiotool and Pillow: the colour kept, opaque where the picture has no alpha.
TEST_F(WhatAFileKeeps, AnOpenExrIsReadAsItsChannelsAreNamed)
{
    const std::string grey = "--pattern constant:color=0.4 64x32 1";
    const std::string rgb = "--pattern constant:color=0.25,0.5,0.75 64x32 3";
    // Colour premultiplied by alpha 0.5.
    const std::string rgba = "--pattern constant:color=0.125,0.25,0.375,0.5 64x32 4";
    const std::string running = " --pattern fill:top=0.25:bottom=0.9 64x32 1 --chappend";
    const struct {
        const char* name;
        std::string made;  // oiiotool's arguments that make the file
        int colourPlanes;
        bool alpha;
    } cases[] = {
        {"R, G, B and Z", rgb + running + " --chnames R,G,B,Z -d half", 3, false},
        {"R, G, B and depth", rgb + running + " --chnames R,G,B,depth -d float", 3, false},
        {"R, G, B and N.x", rgb + running + " --chnames R,G,B,N.x -d half", 3, false},
        {"Y and Z", grey + running + " --chnames Y,Z -d half", 1, false},
        {"Y and AO", grey + running + " --chnames Y,AO -d float", 1, false},
        {"Y, Z and an id", grey + running + " --chnames Y,Z --ch Y,Z,id=0.5 -d half -d id=uint", 1, false},
        {"R, G, B, A and Z", rgba + running + " --chnames R,G,B,A,Z -d half", 3, true},
        {"R, G, B and an id", rgb + running + " --chnames R,G,B,id -d half -d id=uint", 3, false},
        {"Y and A", "--pattern constant:color=0.2,0.5 64x32 2 --chnames Y,A -d half", 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string input = Path("channels.exr");
        ASSERT_EQ(std::system(("oiiotool " + c.made + " -o " + ShellQuote(input)).c_str()), 0);
        // The id is of unsigned integers, as the file's formats say ("half/half/uint").
        if (c.made.find("id=uint") != std::string::npos) {
            ASSERT_EQ(std::system(("oiiotool --info " + ShellQuote(input) + " | grep -q '/uint openexr'").c_str()), 0);
        }
        HostDocument doc;
        std::string error;
        ASSERT_TRUE(HostImageRead(input, &doc, &error)) << error;
        EXPECT_EQ(doc.colorPlanes, c.colourPlanes);
        EXPECT_EQ(doc.hasAlpha, c.alpha);
        const RunResult run = RunModule({input, Path("out.exr")});
        ASSERT_EQ(run.exitCode, 0) << run.errors;
        int channels = 0;
        const std::vector<double> stored = StoredPixels(Path("out.exr"), &channels);
        ASSERT_EQ(channels, c.colourPlanes + (c.alpha ? 1 : 0));
        ASSERT_EQ(stored.size(), size_t(64 * 32 * channels));
        // As the file holds it, premultiplied where it has alpha.
        const std::vector<double> expected = c.colourPlanes == 1 ? std::vector<double>{c.alpha ? 0.2 : 0.4, 0.5}
                                             : c.alpha ? std::vector<double>{0.125, 0.25, 0.375, 0.5}
                                                       : std::vector<double>{0.25, 0.5, 0.75};
        for (size_t i = 0; i < stored.size(); ++i)
            ASSERT_NEAR(stored[i], expected[i % size_t(channels)], 2e-3) << "sample " << i;
        const RunResult png = RunModule({input, Path("out.png")});
        ASSERT_EQ(png.exitCode, 0) << png.errors;
        const std::vector<double> pixels = PillowPixels(Path("out.png"));
        ASSERT_EQ(pixels.size(), size_t(64 * 32 * 4));
        for (size_t i = 3; i < pixels.size(); i += 4)
            ASSERT_EQ(pixels[i], c.alpha ? 128.0 : 255.0) << "pixel " << i / 4;
    }
}

// A PNG whose alpha comes from its transparency chunk alone (grey, RGB and palette PNGs, of 8 and
// 16 bits) has transparency only where some pixel is transparent, as a GIF: OpenImageIO gives it
// alpha wherever the chunk is, and one marking a colour that no pixel has became a document with
// transparency, written to a Netpbm name as a PAM. Such a PNG reads opaque, written as a PPM or a
// PGM; where its first column has the marked colour, that column is transparent and the rest
// opaque, written as a PAM. A PNG with an alpha channel keeps it, though every pixel is opaque.
TEST_F(WhatAFileKeeps, APngHasTransparencyFromItsChunkOnlyWhereAPixelIsTransparent)
{
    const struct {
        const char* picture;
        bool transparent;  // its first column
        bool alpha;        // the document's
        const char* netpbm;
    } cases[] = {
        {"trns-palette:unused", false, false, "P6"}, {"trns-palette:used", true, true, "P7"},
        {"trns-grey8:unused", false, false, "P5"},   {"trns-grey8:used", true, true, "P7"},
        {"trns-grey16:unused", false, false, "P5"},  {"trns-grey16:used", true, true, "P7"},
        {"trns-rgb8:unused", false, false, "P6"},    {"trns-rgb8:used", true, true, "P7"},
        {"trns-rgb16:unused", false, false, "P6"},   {"trns-rgb16:used", true, true, "P7"},
        {"opaque-rgba-png", false, true, "P7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picture);
        const std::string png = Make(c.picture, "picture.png");
        HostDocument doc;
        std::string error;
        ASSERT_TRUE(HostImageRead(png, &doc, &error)) << error;
        ASSERT_EQ(doc.hasAlpha, c.alpha);
        const double opaque = doc.depth == 16 ? 32768.0 : 255.0;
        for (int32_t y = 0; doc.hasAlpha && y < doc.height; ++y)
            for (int32_t x = 0; x < doc.width; ++x)
                ASSERT_EQ(HostDocumentGetSample(doc, x, y, doc.colorPlanes), c.transparent && x == 0 ? 0.0 : opaque)
                    << x << "," << y;
        const std::string output = Path("picture.ppm");
        const RunResult run = RunModule({png, output});
        ASSERT_EQ(run.exitCode, 0) << run.errors;
        EXPECT_EQ(FileBytes(output).substr(0, 2), c.netpbm);
    }
}

// An OpenEXR's picture is its display window: the pixels of its data window inside it are put in
// their places, those outside are left out, and the rest is transparent, the document gaining
// transparency where the file has none; the output's data window is its display window. Where the
// data window was taken as the picture, the right half of a panorama was drawn as the whole
// sphere. Each file is made by oiiotool from a float picture of 64 x 32 (of straight colour at
// alpha 0.5 where it has alpha), and read as oiiotool reads it padded to its display window
// (--croptofull, an alpha of 1 added to the data of a file without), pixel by pixel; the memory
// check is asked about the picture with its transparency, before the pixels are read; and a run
// writes an OpenEXR of the picture's size and no other window.
TEST_F(WhatAFileKeeps, AnOpenExrIsItsDisplayWindowTransparentWhereItHoldsNoData)
{
    const std::string rgb = Path("rgb.exr");
    const std::string rgba = Path("rgba.exr");
    const std::string corners = "fill:topleft=1,0,0:topright=0,1,0:bottomleft=0,0,1:bottomright=1,1,1 64x32 3";
    ASSERT_EQ(std::system(("oiiotool --pattern " + corners + " -d float -o " + ShellQuote(rgb) + " && oiiotool " +
                           ShellQuote(rgb) + " --ch R,G,B,A=0.5 --premult -o " + ShellQuote(rgba))
                              .c_str()),
              0);
    const struct {
        const char* name;
        const std::string& source;
        const char* window;  // oiiotool's arguments that make the file from the source
        int width, height;   // the display window's
        bool alpha;          // the document's
    } cases[] = {
        {"the right half of a panorama", rgb, "--crop 32x32+32+0", 64, 32, true},
        {"an overscan of 8 pixels", rgb, "--fullsize 48x16+8+8", 48, 16, false},
        {"a data window across a corner", rgb, "--fullsize 64x32+16-8", 64, 32, true},
        {"a data window beside the picture", rgb, "--fullsize 16x16+100+100", 16, 16, true},
        {"a part, with alpha", rgba, "--crop 40x12+0+20", 64, 32, true},
        {"the whole, with alpha", rgba, "", 64, 32, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string input = Path("windowed.exr");
        const std::string padded = Path("padded.exr");
        const bool fileAlpha = &c.source == &rgba;
        ASSERT_EQ(std::system(("oiiotool " + ShellQuote(c.source) + " " + c.window + " -o " + ShellQuote(input) +
                               " && oiiotool " + ShellQuote(input) + (fileAlpha ? "" : " --ch R,G,B,A=1.0") +
                               " --croptofull -d float -o " + ShellQuote(padded))
                                  .c_str()),
                  0);
        int channels = 0;
        const std::vector<double> expected = StoredPixels(padded, &channels);
        ASSERT_EQ(channels, 4);
        ASSERT_EQ(expected.size(), size_t(c.width * c.height * 4));
        HostImageShape asked;
        HostDocument doc;
        std::string error;
        ASSERT_TRUE(HostImageRead(input, &doc, &error, [&](const HostImageShape& shape, std::string*) {
            asked = shape;
            return true;
        })) << error;
        EXPECT_EQ(asked.width, c.width);
        EXPECT_EQ(asked.height, c.height);
        EXPECT_EQ(asked.planes, c.alpha ? 4 : 3);
        ASSERT_EQ(doc.width, c.width);
        ASSERT_EQ(doc.height, c.height);
        ASSERT_EQ(doc.hasAlpha, c.alpha);
        for (int32_t y = 0; y < doc.height; ++y)
            for (int32_t x = 0; x < doc.width; ++x) {
                const std::vector<double> stored = PixelAt(expected, c.width, 4, x, y);
                const double alpha = doc.hasAlpha ? HostDocumentGetSample(doc, x, y, 3) : 1.0;
                ASSERT_NEAR(alpha, stored[3], 1e-6) << x << "," << y;
                // The document's straight colour, premultiplied as the file's.
                for (int32_t k = 0; k < 3; ++k)
                    ASSERT_NEAR(HostDocumentGetSample(doc, x, y, k) * alpha, stored[k], 1e-6) << x << "," << y;
            }
        const std::string output = Path("out.exr");
        const RunResult run = RunModule({input, output});
        ASSERT_EQ(run.exitCode, 0) << run.errors;
        // The size, and -1 for each line of another window or origin.
        const std::vector<double> windows = Numbers(
            "oiiotool --info -v " + ShellQuote(output) +
            " | sed -n 's/.*: *\\([0-9]*\\) x *\\([0-9]*\\), .*/\\1 \\2/p;"
            " s/^ *\\(pixel data origin\\|full\\/display\\).*/-1/p'");
        EXPECT_EQ(windows, std::vector<double>({double(c.width), double(c.height)}));
    }
}

// An OpenEXR may hold little of its display window, its data a patch of a large picture or a
// single pixel (an empty frame cropped to nothing, as compositors write it): the rest, which is
// transparent, is not in the file, whose few bytes were counted against the whole window and the
// file refused as damaged. Each is read with its patch in its place, of its colour and opaque, and
// the rest transparent; the first is drawn in the default run to an OpenEXR that oiiotool reads
// back the same, its patch (within 4 pixels of its edges) of the colour and the rest transparent.
TEST_F(WhatAFileKeeps, AnOpenExrHoldingLittleOfItsDisplayWindowIsReadInItsPlace)
{
    const struct {
        const char* name;
        int x, y, width, height;           // the data window
        int fullWidth, fullHeight;         // the display window, from 0, 0
        double red, green, blue, opacity;  // the data's
    } cases[] = {
        {"a patch of 64 x 64", 4000, 2000, 64, 64, 8192, 4096, 0.25, 0.5, 0.75, 1},
        {"a patch of 512 x 256", 100, 200, 512, 256, 8192, 4096, 0.25, 0.5, 0.75, 1},
        {"a crop of 64 x 32", 5000, 3000, 64, 32, 12000, 6000, 0.25, 0.5, 0.75, 1},
        {"a single pixel", 0, 0, 1, 1, 8192, 4096, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string input = Path("patch.exr");
        const std::string colour = std::to_string(c.red) + "," + std::to_string(c.green) + "," +
                                   std::to_string(c.blue) + "," + std::to_string(c.opacity);
        ASSERT_EQ(std::system(("oiiotool --pattern constant:color=" + colour + " " + std::to_string(c.width) + "x" +
                               std::to_string(c.height) + " 4 --origin +" + std::to_string(c.x) + "+" +
                               std::to_string(c.y) + " --fullsize " + std::to_string(c.fullWidth) + "x" +
                               std::to_string(c.fullHeight) + "+0+0 -d half -o " + ShellQuote(input))
                                  .c_str()),
                  0);
        ASSERT_LT(fs::file_size(input), 16u << 10);
        HostDocument doc;
        std::string error;
        ASSERT_TRUE(HostImageRead(input, &doc, &error)) << error;
        ASSERT_EQ(doc.width, c.fullWidth);
        ASSERT_EQ(doc.height, c.fullHeight);
        ASSERT_TRUE(doc.hasAlpha);
        // The data's corners and the pixels beside them, and the picture's corners.
        const int xs[] = {0, c.x - 1, c.x, c.x + c.width - 1, c.x + c.width, c.fullWidth - 1};
        const int ys[] = {0, c.y - 1, c.y, c.y + c.height - 1, c.y + c.height, c.fullHeight - 1};
        for (const int x : xs)
            for (const int y : ys) {
                if (x < 0 || y < 0 || x >= c.fullWidth || y >= c.fullHeight)
                    continue;
                const bool data = x >= c.x && x < c.x + c.width && y >= c.y && y < c.y + c.height;
                EXPECT_EQ(HostDocumentGetSample(doc, x, y, 3), data ? c.opacity : 0.0) << x << "," << y;
                if (data && c.opacity > 0) {
                    EXPECT_NEAR(HostDocumentGetSample(doc, x, y, 1), c.green, 1e-3) << x << "," << y;
                }
            }
        if (&c != &cases[0])
            continue;
        doc = HostDocument();
        const RunResult run = RunModule({input, Path("out.exr")});
        ASSERT_EQ(run.exitCode, 0) << run.errors;
        // The patch within 4 pixels of its edges, and what lies above, below, left and right of it
        // 4 pixels away: each one's least and greatest value of each channel, as oiiotool tells them.
        const int regions[][4] = {
            {c.x + 4, c.y + 4, c.width - 8, c.height - 8},
            {0, 0, c.fullWidth, c.y - 4},
            {0, c.y + c.height + 4, c.fullWidth, c.fullHeight - c.y - c.height - 4},
            {0, 0, c.x - 4, c.fullHeight},
            {c.x + c.width + 4, 0, c.fullWidth - c.x - c.width - 4, c.fullHeight},
        };
        std::string cuts;
        for (const auto& r : regions)
            cuts += " --dup --cut " + std::to_string(r[2]) + "x" + std::to_string(r[3]) + "+" + std::to_string(r[0]) +
                    "+" + std::to_string(r[1]) + " --printstats --pop";
        const std::vector<double> ranges =
            Numbers("oiiotool " + ShellQuote(Path("out.exr")) + cuts + " | sed -n 's/.*Stats \\(Min\\|Max\\)://p'");
        ASSERT_EQ(ranges.size(), 5u * 8u);
        const std::vector<double> patch = {c.red, c.green, c.blue, 1, c.red, c.green, c.blue, 1};
        EXPECT_EQ(std::vector<double>(ranges.begin(), ranges.begin() + 8), patch);
        for (size_t at = 8; at < ranges.size(); ++at)
            EXPECT_EQ(ranges[at], 0.0) << "region " << at / 8;
    }
}

// The module's samplers weigh the colours of the pixels they meet by the filter alone, straight
// colour as the document holds it, alpha or none: the colour a file keeps under fully transparent
// pixels reaches the pixels beside them, and only those. A white sky with a transparent nadir,
// drawn in the default run, as a Mollweide map and as a little planet: with white kept under the
// hole every pixel that is not transparent comes out white; with black under it (a PNG, or an
// OpenEXR, whose colour under alpha 0 is 0) the pixels within 3 of a transparent one come out
// darker, over white up to the levels the page gives, and no others. Read by Pillow.
TEST_F(WhatAFileKeeps, ColourUnderTransparentPixelsReachesTheirRimAlone)
{
    const std::string white = Make("holed-sky:255", "white-under.png");
    const std::string black = Make("holed-sky:0", "black-under.png");
    const std::string exr = Path("sky.exr");
    ASSERT_EQ(std::system(("oiiotool " + ShellQuote(white) + " -d half -o " + ShellQuote(exr)).c_str()), 0);
    const struct {
        const char* name;
        std::vector<std::string> settings;
        double darkest;  // over white, levels
    } views[] = {
        {"the default run", {}, 25},
        {"a Mollweide map", {"--set", "Toky=Mollweide"}, 66},
        {"a little planet", {"--set", "Toky=stereographic", "--set", "0034=-90", "--set", "0037=110"}, 66},
    };
    for (const auto& view : views) {
        SCOPED_TRACE(view.name);
        std::vector<std::vector<double>> outputs;
        for (const std::string& input : {white, black, exr}) {
            std::vector<std::string> args = view.settings;
            args.insert(args.end(), {input, Path("out.png")});
            const RunResult run = RunModule(args);
            ASSERT_EQ(run.exitCode, 0) << run.errors;
            outputs.push_back(PillowPixels(Path("out.png")));
            ASSERT_EQ(outputs.back().size(), size_t(256 * 128 * 4));
        }
        // How far each pixel is from a transparent one, up to 4.
        auto clear = [&](int x, int y) {
            return x >= 0 && x < 256 && y >= 0 && y < 128 && PixelAt(outputs[0], 256, 4, x, y)[3] == 0;
        };
        for (size_t k = 1; k < outputs.size(); ++k) {
            double darkest = 0;
            for (int y = 0; y < 128; ++y)
                for (int x = 0; x < 256; ++x) {
                    const std::vector<double> kept = PixelAt(outputs[0], 256, 4, x, y);
                    const std::vector<double> pixel = PixelAt(outputs[k], 256, 4, x, y);
                    // An OpenEXR gives a float document, whose alpha the module renders a little
                    // less opaque than an 8-bit one's.
                    ASSERT_NEAR(pixel[3], kept[3], 3.0) << x << "," << y;
                    if (kept[3] == 0)
                        continue;
                    ASSERT_EQ(kept[0] + kept[1] + kept[2], 3 * 255.0) << x << "," << y;
                    const double over = (255 - std::min({pixel[0], pixel[1], pixel[2]})) * pixel[3] / 255;
                    darkest = std::max(darkest, over);
                    bool near = false;
                    for (int dy = -3; dy <= 3; ++dy)
                        for (int dx = -3; dx <= 3; ++dx)
                            near = near || clear(x + dx, y + dy);
                    if (!near) {
                        ASSERT_GE(std::min({pixel[0], pixel[1], pixel[2]}), 253.0) << x << "," << y;
                    }
                }
            EXPECT_GT(darkest, 10.0) << k;
            EXPECT_LE(darkest, view.darkest) << k;
        }
    }
}
