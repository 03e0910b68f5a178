// What a run of tarvola-host keeps of an image file: TIFFs that store fewer samples than they are
// read as. The files are made by Pillow and ImageMagick, and read back by Pillow.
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
import struct, sys
import numpy as np
from PIL import Image

def ramp():
    rgb = np.zeros((37, 53, 3), np.uint8)
    rgb[..., 0] = (np.arange(53) // 14) * 80
    rgb[..., 1] = ((np.arange(37) // 10) * 80)[:, None]
    rgb[..., 2] = 90
    return Image.fromarray(rgb)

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
elif name == 'palette-tiff':
    ramp().convert('P', palette=Image.ADAPTIVE, colors=256).save(path)
elif name == 'bilevel-tiff':
    ramp().convert('1').save(path)
elif name == 'grey-tiff':
    ramp().convert('L').save(path)
elif name == 'ramp-png':
    ramp().save(path)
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
