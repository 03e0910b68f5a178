// What a run of tarvola-host keeps of a float file and of an OpenEXR: NaN and infinite samples, a
// light far brighter than its sky, and an OpenEXR's channels and display window. The files are
// made by Python and oiiotool, and the outputs read back by oiiotool or from their bytes.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "WhatAFileKeeps.h"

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
// it renders into a float document, -Inf as 0, an infinite alpha as 1 or 0, and a finite sample
// beyond 1e18 either way as 1e18 of its sign, colour or alpha; an alpha within that is kept as
// read, outside 0 to 1 too (-2, 2.5), the colour divided by it where it is above 0 and else 0.
// The module let an infinity through to its filter, which made NaN of the pixels round it (201
// round an HDR sun that overflowed half's range), and so it did of a sample at the float limit. A
// sky with a sun of radius 3 in PFM, OpenEXR of half and float samples and TIFF of float and half
// samples, in its colour or its alpha: read as said, and drawn in the default run and as a
// Mollweide map to an OpenEXR, which oiiotool reads without a NaN or an infinity; in the default
// run the sky 6 pixels from the sun is kept.
TEST_F(WhatAFileKeeps, AnInfiniteSampleIsReadAsTheNearestValueTheModuleKeeps)
{
    const float kNone = std::nanf("");
    const struct {
        const char* name;
        const char* picture;  // kMakePictures' sun
        const char* made;     // oiiotool's arguments that make the file from the PFM, none: the PFM
        const char* file;
        float colour, alpha;  // read at the sun's centre; alpha kNone where the document has none
    } cases[] = {
        {"PFM, +Inf", "sun:inf", nullptr, "sun.pfm", 65535, kNone},
        {"PFM, -Inf", "sun:-inf", nullptr, "sun.pfm", 0, kNone},
        {"PFM, the largest float", "sun:max", nullptr, "sun.pfm", 1e18f, kNone},
        {"PFM, the lowest float", "sun:-max", nullptr, "sun.pfm", -1e18f, kNone},
        {"OpenEXR of half, 1e6 overflowed", "sun:1e6", "-d half", "sun.exr", 65535, kNone},
        {"OpenEXR of float, -Inf", "sun:-inf", "-d float", "sun.exr", 0, kNone},
        {"TIFF of float, +Inf", "sun:inf", "-d float", "sun.tif", 65535, kNone},
        {"TIFF of half, -Inf", "sun:-inf", "-d half", "sun.tif", 0, kNone},
        {"OpenEXR, alpha +Inf", "sun:alpha:inf", "--ch R,G,B=G,A=B -d float", "sun.exr", 0.6f, 1},
        {"OpenEXR, alpha -Inf", "sun:alpha:-inf", "--ch R,G,B=G,A=B -d half", "sun.exr", 0, 0},
        {"TIFF, alpha +Inf", "sun:alpha:inf", "--ch R,G,B=G,A=B -d float", "sun.tif", 0.6f, 1},
        {"OpenEXR, alpha the largest float", "sun:alpha:max", "--ch R,G,B=G,A=B -d float", "sun.exr", 0.6f / 1e18f,
         1e18f},
        // A finite alpha outside 0 to 1 is kept as read, the colour divided by it, or 0 where it is
        // not above 0.
        {"OpenEXR, alpha -2", "sun:alpha:-2", "--ch R,G,B=G,A=B -d float", "sun.exr", 0, -2},
        {"OpenEXR, alpha 2.5", "sun:alpha:2.5", "--ch R,G,B=G,A=B -d float", "sun.exr", 0.6f / 2.5f, 2.5f},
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
        const bool alpha = !std::isnan(c.alpha);
        ASSERT_EQ(doc.hasAlpha, alpha);
        EXPECT_EQ(HostDocumentGetSample(doc, 80, 20, 0), double(c.colour));
        if (alpha) {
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
            ASSERT_EQ(counts.size(), size_t(alpha ? 8 : 6)) << "NaN and infinities, per channel";
            for (const double count : counts)
                EXPECT_EQ(count, 0.0) << (settings.empty() ? "the default run" : "a Mollweide map");
            if (!settings.empty())
                continue;
            int channels = 0;
            const std::vector<double> stored = StoredPixels(Path("out.exr"), &channels);
            ASSERT_EQ(stored.size(), size_t(128 * 64 * channels));
            const double sky[] = {0.6, 0.5, alpha ? 0.5 : 0.4, 1.0};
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

// An OpenEXR's picture is the channels it names so: its colour R, G and B, or X, Y and Z, or Y,
// and its alpha the A of the colour's own layer, and no other, whatever their case; or those of a
// layer, a beauty pass first, then one of R, G and B, never a Cryptomatte's. Channels beside the
// picture are not read, whatever their type or number. A render's depth pass Z, or a channel named
// depth, AO or N.x, was read as alpha beside a grey or RGB picture, and an unsigned-integer id
// refused; a Z beside a layer's colour was read as its red; a matte's alpha beside bare colour was
// taken as its transparency; X, Y and Z were read as a grey Y; a render of 73 channels was
// refused; an alpha named a or alpha was dropped; and a render of layers alone was read as its
// normals, its positions, its Cryptomatte or a shader's pass, whichever sorted first. Each file,
// of one colour beside channels that run down or across the picture (as depth, normals, positions
// and a matte do), is read with the document's planes as its picture's, and drawn in the default
// run to an OpenEXR and a PNG, read back by oiiotool and Pillow: the colour kept, opaque where the
// picture has no alpha.
TEST_F(WhatAFileKeeps, AnOpenExrIsReadAsItsChannelsAreNamed)
{
    const std::string grey = "--pattern constant:color=0.4 64x32 1";
    const std::string rgb = "--pattern constant:color=0.25,0.5,0.75 64x32 3";
    // Colour premultiplied by alpha 0.5.
    const std::string rgba = "--pattern constant:color=0.125,0.25,0.375,0.5 64x32 4";
    const std::string running = " --pattern fill:top=0.25:bottom=0.9 64x32 1 --chappend";
    // A Cryptomatte's layer, its alpha running from 0 to 1 across.
    const std::string matte = " --pattern fill:left=0,0,0,0:right=1,1,1,1 64x32 4 --chappend";
    const std::string matteNames = "CryptoObject00.R,CryptoObject00.G,CryptoObject00.B,CryptoObject00.A";
    // A normal pass, and a position pass of values up to 40.8.
    const std::string normals = " --pattern fill:top=0.1,0.9,0.2:bottom=0.8,0.3,0.6 64x32 3 --chappend";
    const std::string positions = " --pattern fill:top=1,2,3:bottom=40.8,20,10 64x32 3 --chappend";
    auto layer = [](const std::string& name, const char* channels) {
        std::string names;
        for (const char* c = channels; *c; ++c)
            names += (names.empty() ? "" : ",") + name + "." + *c;
        return names;
    };
    std::string aovs;
    for (int layer = 0; layer < 17; ++layer)
        for (const char* channel : {"R", "G", "B", "A"})
            aovs += ",aov" + std::to_string(layer / 10) + std::to_string(layer % 10) + "." + channel;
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
        // A layer's, beside Z, which OpenImageIO lists first.
        {"diffuse.R, G, B, A and Z", rgba + running + " --chnames diffuse.R,diffuse.G,diffuse.B,diffuse.A,Z -d half",
         3, true},
        {"grey.Y and Z", grey + running + " --chnames grey.Y,Z -d float", 1, false},
        {"R, G, B and an id", rgb + running + " --chnames R,G,B,id -d half -d id=uint", 3, false},
        {"Y and A", "--pattern constant:color=0.2,0.5 64x32 2 --chnames Y,A -d half", 1, true},
        // Another layer's alpha is not the picture's: a matte beside bare colour left it opaque.
        {"R, G, B beside a matte", rgb + matte + " --chnames R,G,B," + matteNames + " -d half", 3, false},
        {"Y beside mask.A", grey + running + " --chnames Y,mask.A -d half", 1, false},
        {"R, G, B, A beside a matte", rgba + matte + " --chnames R,G,B,A," + matteNames + " -d half", 3, true},
        // A position or normal pass is RGB.
        {"X, Y and Z", rgb + " --chnames X,Y,Z -d float", 3, false},
        {"N.X, N.Y, N.Z and Z", rgb + running + " --chnames N.X,N.Y,N.Z,Z -d half", 3, false},
        // A render with its passes: RGBA, Z and 17 layers of RGBA.
        {"73 channels", rgba + " --pattern fill:top=0.25:bottom=0.9 64x32 69 --chappend --chnames R,G,B,A,Z" + aovs +
                            " -d half",
         3, true},
        // A channel's name after its layer, whatever its case.
        {"r, g, b and a", rgba + " --chnames r,g,b,a -d half", 3, true},
        {"R, G, B, alpha and Z", rgba + running + " --chnames R,G,B,alpha,Z -d half", 3, true},
        {"diffuse.r, g, b and ALPHA", rgba + " --chnames diffuse.r,diffuse.g,diffuse.b,diffuse.ALPHA -d half", 3, true},
        // Layers alone: the beauty, never the passes that sort before it.
        {"beauty.R, G, B beside N.X, Y, Z", rgb + normals + " --chnames " + layer("beauty", "RGB") + "," +
                                                layer("N", "XYZ") + " -d half",
         3, false},
        {"beauty.R, G, B beside P.X, Y, Z", rgb + positions + " --chnames " + layer("beauty", "RGB") + "," +
                                                layer("P", "XYZ") + " -d float",
         3, false},
        {"beauty.R, G, B beside a Cryptomatte", rgb + matte + " --chnames " + layer("beauty", "RGB") + "," +
                                                    matteNames + " -d half",
         3, false},
        {"beauty.R, G, B, A beside a Cryptomatte", rgba + matte + " --chnames " + layer("beauty", "RGBA") + "," +
                                                       matteNames + " -d half",
         3, true},
        {"ViewLayer.Combined beside ViewLayer.Albedo", rgba + matte + " --chnames " +
                                                            layer("ViewLayer.Combined", "RGBA") + "," +
                                                            layer("ViewLayer.Albedo", "RGBA") + " -d half",
         3, true},
        // A Cryptomatte known by the name its header gives it alone, beside a layer of no beauty's
        // name.
        {"diffuse.R, G, B beside a Cryptomatte its header names",
         rgb + matte + " --chnames " + layer("diffuse", "RGB") + "," + layer("Matte00", "RGBA") +
             " --attrib cryptomatte/0a1b2c3/name Matte -d half",
         3, false},
        // A position pass is the picture where no layer holds R, G and B.
        {"P.X, Y, Z beside mask.A", rgb + running + " --chnames " + layer("P", "XYZ") + ",mask.A -d float", 3, false},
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
