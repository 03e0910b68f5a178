// The display names of the input and output projections, the output families and the blend
// modes, as the pop-up lists, the exported files and the command line show them.
#include "projection/ProjectionNames.h"

#include <initializer_list>

#include "projection/ProjectionCodes.h"

namespace {

// Index 0 of each list is the empty name that every index outside the list gets.
const char* const kInputNames[] = {
    "",
    "equirectangular", "mirror ball", "polar", "orthographic", "cylindrical", "ellipsoid",
    "Mollweide", "circular 180", "full-frame 180", "one cube face", "tiling cube face",
    "gores: 12", "half-equi", "Nicolosi", "stereographic", "quarter-equi", "Robinson", "mylar",
    "gores: 12 radial", "Mercator", "Lagrange", "Winkel Tripel", "Hammer", "equal-area cylinder",
    "gores: 6", "zenith & nadir", "horizontal cross", "vertical cross", "soccer", "Ortelius oval",
    "spinner 360", "spinner guess width",
};
// Thirty-two input names after the empty slot 0, matching kInputCount, so every index 1..32 has a
// name.
static_assert(sizeof kInputNames / sizeof kInputNames[0] == 33);

const char* const kOutputNames[] = {
    "",
    "equirectangular", "mirror ball", "polar", "half-polar", "orthographic", "tetrahedron", "cube",
    "octahedron", "dodecahedron", "icosahedron", "Hammer", "Werner", "sinusoidal", "rectilinear",
    "hyperbolic", "stereographic", "cylindrical", "Wetch", "pinwheel", "lozenge", "square",
    "curvy", "goggles", "quasar", "14 faces", "24 faces a", "24 faces b", "26 faces", "30 faces",
    "soccer ball", "32 faces", "38 faces", "60 faces", "62 faces", "Winkel Tripel", "gores 12",
    "gores 24", "gores multi", "loop", "two circles", "balloon", "paperlock", "Omnimax",
    "spikeball", "brick preview", "Mollweide", "icomap", "star 3", "star 5", "magnipolar",
    "sprocket-6", "swoop", "gores 6 of 12", "dodo", "GID", "oculus", "triptych", "tetraptych",
    "annulus", "shift lens", "gores 3 of 12", "Mercator", "umbrella", "tetra tile", "hyperdouble",
    "hypertriple", "Mercator cross", "Mercator star", "Lagrange", "rind 1", "rind 2", "rind 3",
    "tunable ellipsoid", "tunable egg", "4 views", "12 views", "24 views", "60 views", "72 views",
    "Robinson", "equi tall", "semistereo", "thorn", "Lagrange 3-4", "squoculus", "box",
    "thorn levo", "unFish", "Lagrange plus", "Adams 1", "Adams 2", "trecunx", "quadracunx",
    "Peirce quincunx", "sexacunx", "septecunx", "5-star", "pentagon", "Guyou", "3-star",
    "triangle", "rhombus 1", "rhombus 2", "6-star", "hexagon", "Lee tetrahedric",
    "rectangular tet", "2-clover", "3-clover", "4-clover", "5-clover", "6-clover", "pentalene",
    "naphthalene", "phenathene", "shuriken", "cross", "double Guyou", "wide rect", "semicircle",
    "ellipse", "Reuleaux 1", "Reuleaux 2", "Reuleaux 4", "Reuleaux 8", "Octreleaux", "zigzag",
    "chevron", "monozag", "3-malta", "4-malta", "5-malta", "6-malta", "Gilbert", "stereo twice",
    "stereo thrice", "Adams diamonds", "equal-area cylinder", "Quick globe", "equal squarea",
    "square fish 1", "square fish 2", "Gilbert globe", "pointy", "shuriken star", "calyx 3",
    "calyx 4", "calyx 5", "calyx 6", "waffle", "trident", "astercurve 5", "astercurve 7",
    "astercurve 8", "trizag", "shark 3", "shark 4", "sunburst", "two cylinders", "three cylinders",
    "Isle of Man", "shard", "starburst", "3-incurvate", "4-incurvate", "phenyl cross",
    "anthracene", "conformal dodecahedron", "tattoo 1", "tattoo 2", "zenith & nadir",
    "horizontal cross", "vertical cross", "thirtysphere", "devtet", "conictet", "geodesic 4 I 2",
    "geodesic 4 I 3", "geodesic 4 I 4", "geodesic 4 I 5", "geodesic 6 I 1", "geodesic 6 I 2",
    "geodesic 6 I 3", "geodesic 6 I 4", "geodesic 6 I 5", "geodesic 8 I 2", "geodesic 8 I 3",
    "geodesic 8 I 4", "geodesic 8 I 5", "geodesic 12 I 1", "geodesic 12 I 2", "geodesic 12 I 3",
    "geodesic 12 I 4", "geodesic 12 I 5", "geodesic 20 I 2", "geodesic 20 I 3", "geodesic 20 I 4",
    "geodesic 20 I 5", "sphericon 3/0", "sphericon 3/1", "sphericon 4/0", "sphericon 4/0+",
    "sphericon 4/0/H", "sphericon 4/1", "sphericon 4/1+", "sphericon 5/0", "sphericon 5/1",
    "sphericon 5/2", "sphericon 6/0", "sphericon 6/0+", "sphericon 6/0/H", "sphericon 6/1",
    "sphericon 6/1+", "sphericon 6/1/H", "sphericon 7/0", "sphericon 7/1", "sphericon 7/2",
    "sphericon 7/3", "sphericon 8/0", "sphericon 8/0+", "sphericon 8/0/H", "sphericon 8/1",
    "sphericon 8/1+", "sphericon 8/1/H", "sphericon 8/2", "sphericon 8/2+", "sphericon 9/0",
    "sphericon 9/1", "sphericon 9/2", "sphericon 9/3", "sphericon 9/4", "sphericon 10/0",
    "sphericon 10/0+", "sphericon 10/0/H", "sphericon 10/1", "sphericon 10/1+", "sphericon 10/1/H",
    "sphericon 10/2", "sphericon 10/2+", "sphericon 10/2/H", "sphericon 11/0", "sphericon 11/1",
    "sphericon 11/2", "sphericon 11/3", "sphericon 11/4", "sphericon 11/5", "quatretat",
    "twistless rind", "curvy cube", "baseball", "sprocket-4", "sprocket-5", "daycare",
    "short rind", "Panini", "YangTet", "YangOct", "Tribox", "squarebox A", "squarebox B",
    "squirclebox A", "squirclebox B", "triskelion fat", "triskelion meso", "triskelion skinny",
    "triskelion plain", "triskelion straight", "Calliope", "Clio", "Euterpe", "Thalia",
    "Melpomene", "Terpsichore", "Erato", "Polyhymnia", "Urania", "Aglaia", "Euphrosyne", "Naiaid",
    "Thalassa", "Despina", "Galatea", "Larissa", "Proteus", "Triton", "Nereid", "Halimede",
    "folding sphere", "YangCube", "YangDodecahedron", "YangIcosahedron",
    "rhombic hexecontahedron A", "rhombic hexecontahedron B", "pentbox", "squirclecube",
#if TARVOLA_OUTPUTS_296_TO_300
    "YangTet wide", "above and below", "up and down", "cosine falloff", "disc sphere",
#endif
};
// Slot k names output code k; the assertion keeps the list exactly kLastBuiltOutput + 1 long, with
// or without the five names under the build flag.
static_assert(sizeof kOutputNames / sizeof kOutputNames[0] == kLastBuiltOutput + 1);

const char* const kBlendNames[] = {
    "",
    "normal", "procedural +", "procedural -", "difference", "lighten", "darken", "add", "subtract",
    "multiply", "screen", "hard light", "overlay", "superlay", "exclusion", "color", "luminance",
    "linear light", "pin light", "spin light", "vivid a", "vivid b", "saturation", "hue",
    "similarity", "cross", "hard diff", "soft light", "bright", "dim", "dodge", "burn", "ace",
    "king", "queen", "jack", "and", "or", "xor", "multibright", "hot", "cold", "wet", "dry", "up",
    "down", "wax", "wane", "north", "south", "east", "west", "hard mix", "frontal", "parietal",
    "temporal", "occipital", "limbic", "dextrous", "sinister", "anterior", "posterior",
    "screendim",
};
// Sixty-two blend names after slot 0, matching kBlendCount.
static_assert(sizeof kBlendNames / sizeof kBlendNames[0] == 63);

// The internal outputs that no list shows: the florets, and the twins that the geometry export
// writes for a front solid, named as their fronts.
struct InternalName {
    // The code returned for the name; for a twin it differs from the listed code of the front that
    // has the same name.
    int32_t index;
    const char* name;
};

// Searched linearly and only after the listed names, so a twin named like its front is found by
// name only while the front lies beyond the list count.
const InternalName kInternalOutputNames[] = {
    {kOutput3Floret, "3-floret"},
    {kOutput4Floret, "4-floret"},
    {kOutput5Floret, "5-floret"},
    {kOutput6Floret, "6-floret"},
    {kOutputYangCubeTwin, "YangCube"},
    {kOutputYangDodecahedronTwin, "YangDodecahedron"},
    {kOutputYangIcosahedronTwin, "YangIcosahedron"},
    {kOutputSquirclecubeTwin, "squirclecube"},
    {kOutputYangTetTwin, "YangTet"},
    {kOutputTriboxTwin, "Tribox"},
    {kOutputYangOctTwin, "YangOct"},
    {kOutputSquareboxATwin, "squarebox A"},
    {kOutputSquareboxBTwin, "squarebox B"},
    {kOutputSquircleboxATwin, "squirclebox A"},
    {kOutputSquircleboxBTwin, "squirclebox B"},
    {kOutputPentboxTwin, "pentbox"},
#if TARVOLA_OUTPUTS_296_TO_300
    {kOutputYangTetWideTwin, "YangTet wide"},
#endif
};

// Also the top of the range that InputProjectionName and InputProjectionIndex accept.
constexpr int32_t kInputCount = 32;
// The outputs of the running module.
int32_t gOutputListCount = kLastBuiltOutput;
// The same role for the blend list.
constexpr int32_t kBlendCount = 62;

// A family row: the codes from first to last (inclusive) and their label.
struct FamilyRow {
    // Unsigned so that one range test per row suffices; a negative index cast to uint32_t becomes
    // huge and falls past every row.
    uint32_t first;
    uint32_t last;
    const char* family;
};

// Tested in this order; the first row that holds the code wins.
const FamilyRow kFamilyRows[] = {
    {kOutputPolar, kOutputPolar, "azimuthal"},
    {kOutputOrthographic, kOutputOrthographic, "ball"},
    {kOutputRectilinear, kOutputRectilinear, "gnomonic"},
    {kOutputStereographic, kOutputStereographic, "conformal"},
    {kOutputCurvy, kOutputCurvy, "labrys"},
    {kOutput14Faces, kOutput14Faces, "cuboctahedron"},
    {kOutput24FacesA, kOutput24FacesA, "deltoidal icosatetrahedron"},
    {kOutput24FacesB, kOutput24FacesB, "pentagonal icosatetrahedron"},
    {kOutput26Faces, kOutput26Faces, "small rhombicuboctahedron"},
    {kOutput30Faces, kOutput30Faces, "rhombic tricontahedron"},
    {kOutputSoccerBall, kOutputSoccerBall, "truncated icosahedron"},
    {kOutput32Faces, kOutput32Faces, "icosidodecahedron"},
    {kOutput38Faces, kOutput38Faces, "snub cube"},
    {kOutput60Faces, kOutput60Faces, "deltoidal hexecontehedron"},
    {kOutput62Faces, kOutput62Faces, "small rhombicosidodecahedron"},
    {kOutputWinkelTripel, kOutputGoresMulti, "globe"},
    {kOutputBalloon, kOutputPaperlock, "origami"},
    {kOutputOmnimax, kOutputOmnimax, "film"},
    {kOutputSpikeball, kOutputSpikeball, "tetrahedron 5-compound"},
    {kOutputBrickPreview, kOutputBrickPreview, "Lego"},
    {kOutputIcomap, kOutputIcomap, "icosahedron"},
    {kOutputGores6Of12, kOutputGores6Of12, "globe"},
    {kOutputDodo, kOutputDodo, "dodecadodecahedron"},
    {kOutputGID, kOutputGID, "great icosadodecahedron"},
    {kOutputAnnulus, kOutputAnnulus, "ring"},
    {kOutputGores3Of12, kOutputGores3Of12, "globe"},
    {kOutputMercator, kOutputMercator, "loximuthal"},
    {kOutputTetraTile, kOutputTetraTile, "tessellation"},
    {kOutputBox, kOutputBox, "isometric"},
    {kOutputUnFish, kOutputUnFish, "orthoapsidal"},
    {kOutputSprocket6, kOutputSprocket6, "conformal"},
    {kOutputHyperdouble, kOutputLagrange, "conformal"},
    {kOutputThorn, kOutputLagrange3_4, "conformal"},
    {kOutputThornLevo, kOutputThornLevo, "conformal"},
    {kOutputLagrangePlus, kOutput6Malta, "conformal"},
    {kOutputStereoTwice, kOutputAdamsDiamonds, "conformal"},
    {kOutputPointy, kOutputSunburst, "conformal"},
    {kOutputShard, kOutputStarburst, "conformal"},
    {kOutputPhenylCross, kOutputAnthracene, "conformal"},
    {kOutputSprocket4, kOutputSprocket5, "conformal"},
    {kOutput3Floret, kOutput6Floret, "conformal"},
    {kOutputQuickGlobe, kOutputQuickGlobe, "orthographic"},
    {kOutputEqualSquarea, kOutputEqualSquarea, "equal-area"},
};

// Folds only the ASCII capitals; every other byte, including those of non-ASCII characters,
// compares as it is.
char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// Compares two C strings whole, optionally ignoring ASCII case; neither may be null.
bool SameName(const char* a, const char* b, bool ignoreCase)
{
    // Both pointers advance together; since a mismatch returns first, a zero in x means both
    // strings ended at the same place. With ignoreCase false, "Hammer" and "hammer" differ at the
    // first character.
    for (;; ++a, ++b) {
        const char x = ignoreCase ? LowerAscii(*a) : *a;
        const char y = ignoreCase ? LowerAscii(*b) : *b;
        if (x != y)
            return false;
        if (x == 0)
            return true;
    }
}

// An internal code is named only while the output it belongs to is listed: the twin of
// "YangTet wide" has no name where the list ends before that output.
bool InternalNameListed(const InternalName& row)
{
    // Every other row is always listed; the twin's row exists only under the build flag that adds
    // the output.
    return row.index != kOutputYangTetWideTwin || gOutputListCount >= kOutputYangTetWide;
}

// The first index of the list 1..count (and then of the internal names) named `name`.
int32_t IndexOfName(const char* name, const char* const* names, int32_t count,
                    const InternalName* internal, int32_t internalCount)
{
    // Null or empty names give 0, the not-found result; the list scans start at 1 and never test
    // the empty slot 0.
    if (!name || name[0] == 0)
        return 0;
    // The exact pass over both lists runs before the case-folded pass, so an exact match anywhere
    // beats a folded one; within a pass the listed names come before the internal ones. Thus
    // "YangCube" gives the listed code while it is listed, and the twin's code once
    // UseOutputListCount drops it from the list.
    for (const bool ignoreCase : {false, true}) {
        // Only 1..count is searched, so names above a lowered output count are not found.
        for (int32_t i = 1; i <= count; ++i)
            if (SameName(name, names[i], ignoreCase))
                return i;
        // A row whose name matches is still skipped while it is not listed.
        for (int32_t i = 0; i < internalCount; ++i)
            if (SameName(name, internal[i].name, ignoreCase) && InternalNameListed(internal[i]))
                return internal[i].index;
    }
    // A name found in neither pass, in either case, gives 0.
    return 0;
}

}  // namespace

const char* InputProjectionName(int32_t index)
{
    // Out-of-range indexes, zero and negatives included, give the empty name.
    return index >= 1 && index <= kInputCount ? kInputNames[index] : "";
}

const char* OutputProjectionName(int32_t index)
{
    // Codes above the current list count, and codes that are no output at all, fall through to the
    // internal rows; a listed-out output with no internal row gets the empty name.
    if (index >= 1 && index <= gOutputListCount)
        return kOutputNames[index];
    for (const InternalName& row : kInternalOutputNames)
        if (row.index == index && InternalNameListed(row))
            return row.name;
    return "";
}

// Starts at kLastBuiltOutput and changes only through UseOutputListCount.
int32_t OutputListCount()
{
    return gOutputListCount;
}

// The count governs OutputProjectionName, OutputProjectionIndex and the naming of the YangTet wide
// twin alike.
void UseOutputListCount(int32_t count)
{
    // Clamped to 1..kLastBuiltOutput so kOutputNames is never indexed past its end: 0 becomes 1,
    // and any count above the built outputs becomes kLastBuiltOutput.
    gOutputListCount = count < 1 ? 1 : (count > kLastBuiltOutput ? kLastBuiltOutput : count);
}

const char* OutputFamilyName(int32_t index)
{
    // The cast makes negative indexes huge, so they match no row and get the empty family.
    const uint32_t code = uint32_t(index);
    // The first row that holds the code wins; a range row names every code between its ends, e.g.
    // the Winkel Tripel row also covers gores 12 and gores 24 up to gores multi.
    for (const FamilyRow& row : kFamilyRows)
        if (code >= row.first && code <= row.last)
            return row.family;
    // The sphericons are the solid kinds of the outputs 199 to 246, one each.
    if (code >= kOutputSphericon3_0 && code <= kOutputSphericon11_5)
        return "sphericon";
    // Codes in no row and outside the sphericon range have no family.
    return "";
}

const char* BlendModeName(int32_t index)
{
    // Out-of-range indexes give the empty name, as for inputs.
    return index >= 1 && index <= kBlendCount ? kBlendNames[index] : "";
}

int32_t InputProjectionIndex(const char* name)
{
    // Inputs have no internal names, so only the 32 listed ones resolve.
    return IndexOfName(name, kInputNames, kInputCount, nullptr, 0);
}

int32_t OutputProjectionIndex(const char* name)
{
    // The current list count bounds the search, and the internal rows follow, filtered by
    // InternalNameListed.
    return IndexOfName(name, kOutputNames, gOutputListCount, kInternalOutputNames,
                       int32_t(sizeof kInternalOutputNames / sizeof kInternalOutputNames[0]));
}

int32_t BlendModeIndex(const char* name)
{
    // Blends likewise search only their listed names.
    return IndexOfName(name, kBlendNames, kBlendCount, nullptr, 0);
}
