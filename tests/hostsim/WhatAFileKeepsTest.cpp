// What a run of tarvola-host keeps of an image file's transparency and of its integer samples:
// transparency across formats that hold colour straight or premultiplied, TIFFs that store fewer
// samples than they are read as, a grey document in Radiance's RGB, a GIF's and a PNG's
// transparency, and the colour under transparent pixels. The files are made by Pillow, oiiotool
// and ImageMagick, and the outputs read back by Pillow and oiiotool.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "WhatAFileKeeps.h"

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
