// Enumerator codes and names of the terminology, and the maps between the settings' indexes
// and the codes.
#include "host/EnumCodes.h"

#include <cstring>

#include "projection/ProjectionCodes.h"

namespace {

// Builds a code from a four-character literal at compile time; the array bound of 5 counts the
// terminator, so only literals of exactly four characters are accepted, and the terminator itself
// is not used.
constexpr FourCC Code(const char (&text)[5])
{
    // The code below takes the fourth argument to land in the lowest byte and the third in the
    // byte above it: the digit helpers read those two bytes, and the grid case tests the lowest
    // byte alone.
    return MakeFourCC(text[0], text[1], text[2], text[3]);
}

// A run of consecutive indexes whose codes count up in their last two digits; a run of one
// index may hold any code.
struct CodeRun {
    // First index of the run, inclusive; within each table the runs come in increasing index order
    // and do not overlap, so an index falls in at most one run.
    int32_t firstIndex;
    // Last index of the run, inclusive; it equals firstIndex for a run of one.
    int32_t lastIndex;
    // The code of firstIndex; in a longer run the code of firstIndex + k keeps the first two
    // characters and has a two-digit number k higher, so {17, 34, To16} gives index 20 the code
    // To19.
    FourCC firstCode;
};

// Output indexes with codes are 1 to 300 and 1038 to 1047, less 1044 and 1045. Any other index,
// such as 301 or 1044, gets kEnumNoCode from EnumIndexToCode, and a code that no run covers makes
// EnumCodeToIndex fail. A run's last number must stay at most 99: {268, 297, Tr70} ends at Tr99,
// and one more index would need a third digit.
const CodeRun kOutputRuns[] = {
    {1, 15, Code("To01")},
    {16, 16, Code("To70")},
    {17, 34, Code("To16")},
    {35, 35, Code("BH46")},
    {36, 55, Code("To35")},
    {56, 69, Code("To56")},
    {70, 98, Code("To71")},
    {99, 105, Code("Tp00")},
    {106, 116, Code("Tp08")},
    {117, 117, Code("Tp41")},
    {118, 120, Code("Tp29")},
    {121, 121, Code("Tp33")},
    {122, 123, Code("Tp38")},
    {124, 124, Code("Tp20")},
    {125, 125, Code("Tp32")},
    {126, 126, Code("Tp40")},
    {127, 127, Code("Tp21")},
    {128, 133, Code("Tp23")},
    {134, 136, Code("Tp42")},
    {137, 137, Code("BH45")},
    {138, 142, Code("Tp47")},
    {143, 144, Code("Tp53")},
    {145, 145, Code("Tp56")},
    {146, 149, Code("Tp58")},
    {150, 150, Code("Tp55")},
    {151, 151, Code("Tp57")},
    {152, 163, Code("Tp62")},
    {164, 174, Code("Tp76")},
    {175, 176, Code("Tp89")},
    {177, 198, Code("Tq00")},
    {199, 201, Code("Tr00")},
    {202, 202, Code("Tr30")},
    {203, 203, Code("Tr40")},
    {204, 204, Code("Tr03")},
    {205, 205, Code("Tr31")},
    {206, 209, Code("Tr04")},
    {210, 210, Code("Tr32")},
    {211, 211, Code("Tr41")},
    {212, 212, Code("Tr08")},
    {213, 213, Code("Tr33")},
    {214, 214, Code("Tr42")},
    {215, 219, Code("Tr09")},
    {220, 220, Code("Tr34")},
    {221, 221, Code("Tr43")},
    {222, 222, Code("Tr14")},
    {223, 223, Code("Tr35")},
    {224, 224, Code("Tr44")},
    {225, 225, Code("Tr15")},
    {226, 226, Code("Tr36")},
    {227, 232, Code("Tr16")},
    {233, 233, Code("Tr37")},
    {234, 234, Code("Tr45")},
    {235, 235, Code("Tr22")},
    {236, 236, Code("Tr38")},
    {237, 237, Code("Tr46")},
    {238, 238, Code("Tr23")},
    {239, 239, Code("Tr39")},
    {240, 240, Code("Tr47")},
    {241, 246, Code("Tr24")},
    {247, 254, Code("Tr48")},
    {255, 262, Code("Tr62")},
    {263, 267, Code("Tr56")},
    {268, 297, Code("Tr70")},
    {298, 300, Code("Ts00")},
    {1038, 1041, Code("Tp34")},
    {1042, 1042, Code("Tp88")},
    {1043, 1043, Code("Tp##")},
    {1046, 1046, Code("To55")},
    {1047, 1047, Code("Tp87")},
};

// Input indexes 1 to 32; the second run is shifted by one, so index 17 gets Ti18 and index 30 gets
// Ti31, and the two single runs give index 31 the code Ti33 and index 32 the code Ti32.
const CodeRun kInputRuns[] = {
    {1, 16, Code("Ti01")},
    {17, 30, Code("Ti18")},
    {31, 31, Code("Ti33")},
    {32, 32, Code("Ti32")},
};

// Blend indexes 1 to 62 map straight to GL01 through GL62, index n to the number n.
const CodeRun kGlueRuns[] = {
    {1, 62, Code("GL01")},
};

// Names only: the grid codes Tgr1 to Tgr7 are computed from the index in EnumIndexToCode and
// EnumCodeToIndex, with no run table.
const EnumItem kGridItems[] = {
    {Code("Tgr1"), "none", nullptr},
    {Code("Tgr2"), "5 degrees", nullptr},
    {Code("Tgr3"), "6 degrees", nullptr},
    {Code("Tgr4"), "10 degrees", nullptr},
    {Code("Tgr5"), "15 degrees", nullptr},
    {Code("Tgr6"), "30 degrees", nullptr},
    {Code("Tgr7"), "45 degrees", nullptr},
};

// Listed in resource order, which is not code order (Ti18 comes before Ti17, Ti33 before Ti32);
// the lookups below scan linearly, so this order decides which item a search meets first. The
// names with a trailing blank carry a description without it.
const EnumItem kInputItems[] = {
    {Code("Ti01"), "equirectangular", nullptr},
    {Code("Ti02"), "mirror ball", nullptr},
    {Code("Ti03"), "polar", nullptr},
    {Code("Ti04"), "orthographic", nullptr},
    {Code("Ti05"), "cylindrical", nullptr},
    {Code("Ti06"), "ellipsoid", nullptr},
    {Code("Ti07"), "Mollweide", nullptr},
    {Code("Ti08"), "circular 180\xE2\xAE\x9E", nullptr},
    {Code("Ti09"), "full-frame 180\xE2\xAE\x9E", nullptr},
    {Code("Ti10"), "one cube face", nullptr},
    {Code("Ti11"), "tiling cube face", nullptr},
    {Code("Ti12"), "gores: 12", nullptr},
    {Code("Ti13"), "half-equi", nullptr},
    {Code("Ti14"), "Nicolosi", nullptr},
    {Code("Ti15"), "Stereographic", nullptr},
    {Code("Ti18"), "Robinson ", "Robinson"},
    {Code("Ti17"), "QTVR cube ", "QTVR cube"},
    {Code("Ti19"), "mylar", nullptr},
    {Code("Ti20"), "gores: 12 radial", nullptr},
    {Code("Ti21"), "Mercator", nullptr},
    {Code("Ti22"), "Lagrange", nullptr},
    {Code("Ti23"), "Winkel Tripel", nullptr},
    {Code("Ti24"), "Hammer", nullptr},
    {Code("Ti25"), "equal-area cylindrical", nullptr},
    {Code("Ti26"), "gores: 6", nullptr},
    {Code("Ti27"), "zenith & nadir", nullptr},
    {Code("Ti28"), "horizontal cross", nullptr},
    {Code("Ti29"), "vertical cross", nullptr},
    {Code("Ti30"), "soccer", nullptr},
    {Code("Ti31"), "Ortelius oval", nullptr},
    {Code("Ti33"), "spinner 360", nullptr},
    {Code("Ti32"), "spinner guess", nullptr},
    {Code("Ti34"), "flat map to sphere", nullptr},
};

// The outputs' enumerators of the module's terminology; a module built without outputs 296 to 300
// has none of theirs.
const EnumItem kOutputItems[] = {
    {Code("To01"), "equirectangular", nullptr},
    {Code("To02"), "mirror ball", nullptr},
    {Code("To03"), "polar", nullptr},
    {Code("To04"), "half-polar", nullptr},
    {Code("To05"), "orthographic", nullptr},
    {Code("To06"), "tetrahedron", nullptr},
    {Code("To07"), "cube", nullptr},
    {Code("To08"), "octahedron", nullptr},
    {Code("To09"), "dodecahedron", nullptr},
    {Code("To10"), "icosahedron", nullptr},
    {Code("To11"), "Hammer", nullptr},
    {Code("To12"), "Werner", nullptr},
    {Code("To13"), "sinusoidal", nullptr},
    {Code("To14"), "rectilinear", nullptr},
    {Code("To15"), "hyperbolic", nullptr},
    {Code("To16"), "cylindrical", nullptr},
    {Code("To17"), "Wetch", nullptr},
    {Code("To18"), "pinwheel", nullptr},
    {Code("To19"), "lozenge", nullptr},
    {Code("To20"), "square", nullptr},
    {Code("To21"), "curvy", nullptr},
    {Code("To22"), "goggles", nullptr},
    {Code("To23"), "quasar", nullptr},
    {Code("To24"), "14 faces", nullptr},
    {Code("To25"), "24 faces a", nullptr},
    {Code("To26"), "24 faces b", nullptr},
    {Code("To27"), "26 faces", nullptr},
    {Code("To28"), "30 faces", nullptr},
    {Code("To29"), "soccer ball", nullptr},
    {Code("To30"), "32 faces", nullptr},
    {Code("To31"), "38 faces", nullptr},
    {Code("To32"), "60 faces", nullptr},
    {Code("To33"), "62 faces", nullptr},
    {Code("To34"), "gores: 6", nullptr},
    {Code("BH46"), "Winkel Tripel", nullptr},
    {Code("To35"), "gores: 12", nullptr},
    {Code("To36"), "gores: 24", nullptr},
    {Code("To37"), "gores: multi", nullptr},
    {Code("To38"), "loop", nullptr},
    {Code("To39"), "two circles", nullptr},
    {Code("To40"), "balloon", nullptr},
    {Code("To41"), "paperlock", nullptr},
    {Code("To42"), "Omnimax", nullptr},
    {Code("To43"), "spikeball", nullptr},
    {Code("To44"), "brick preview", nullptr},
    {Code("To45"), "Mollweide", nullptr},
    {Code("To46"), "icomap", nullptr},
    {Code("To47"), "star 3", nullptr},
    {Code("To48"), "star 5", nullptr},
    {Code("To49"), "magnipolar", nullptr},
    {Code("To50"), "sprocket-6", nullptr},
    {Code("To51"), "swoop", nullptr},
    {Code("To52"), "gores: 6/12", nullptr},
    {Code("To53"), "dodo", nullptr},
    {Code("To54"), "GID", nullptr},
    {Code("To55"), "custom net", nullptr},
    {Code("To56"), "oculus", nullptr},
    {Code("To57"), "triptych", nullptr},
    {Code("To58"), "tetraptych", nullptr},
    {Code("To59"), "annulus", nullptr},
    {Code("To60"), "shift lens", nullptr},
    {Code("To62"), "Mercator", nullptr},
    {Code("To63"), "umbrella", nullptr},
    {Code("To65"), "hyperdouble", nullptr},
    {Code("To66"), "hypertriple", nullptr},
    {Code("To67"), "Mercator cross", nullptr},
    {Code("To68"), "Mercator star", nullptr},
    {Code("To69"), "Lagrange", nullptr},
    {Code("To70"), "stereographic", nullptr},
    {Code("To71"), "rind 1", nullptr},
    {Code("To72"), "rind 2", nullptr},
    {Code("To73"), "rind 3", nullptr},
    {Code("To74"), "tunable ellipsoid", nullptr},
    {Code("To74"), "tunable egg", nullptr},
    {Code("To76"), "4 views", nullptr},
    {Code("To77"), "12 views", nullptr},
    {Code("To78"), "24 views", nullptr},
    {Code("To79"), "60 views", nullptr},
    {Code("To80"), "72 views", nullptr},
    {Code("To81"), "Robinson", nullptr},
    {Code("To82"), "equi tall", nullptr},
    {Code("To83"), "semistereo", nullptr},
    {Code("To84"), "thorn", nullptr},
    {Code("To85"), "Lagrange 3/4", nullptr},
    {Code("To86"), "squoculus", nullptr},
    {Code("To87"), "box", nullptr},
    {Code("To88"), "thorn levo", nullptr},
    {Code("To89"), "unFish", nullptr},
    {Code("To90"), "Lagrange plus", nullptr},
    {Code("To91"), "Adams I", nullptr},
    {Code("BH45"), "Adams diamonds", nullptr},
    {Code("To92"), "Adams II", nullptr},
    {Code("To93"), "trecunx", nullptr},
    {Code("To94"), "quadracunx", nullptr},
    {Code("To95"), "Peirce quincunx", nullptr},
    {Code("To96"), "sexacunx", nullptr},
    {Code("To97"), "septecunx", nullptr},
    {Code("To98"), "5-star", nullptr},
    {Code("Tp00"), "Guyou", nullptr},
    {Code("Tp00"), "3-star", nullptr},
    {Code("Tp00"), "triangle", nullptr},
    {Code("Tp00"), "rhombus 1", nullptr},
    {Code("Tp04"), "rhombus 2", nullptr},
    {Code("Tp05"), "6-star", nullptr},
    {Code("Tp06"), "hexagon", nullptr},
    {Code("Tp08"), "Lee tetrahedric", nullptr},
    {Code("Tp09"), "rectangular tet", nullptr},
    {Code("Tp10"), "2-clover", nullptr},
    {Code("Tp11"), "3-clover", nullptr},
    {Code("Tp12"), "4-clover", nullptr},
    {Code("Tp13"), "5-clover", nullptr},
    {Code("Tp14"), "6-clover", nullptr},
    {Code("Tp15"), "pentalene", nullptr},
    {Code("Tp16"), "napthalene", nullptr},
    {Code("Tp17"), "phenathene", nullptr},
    {Code("Tp18"), "4-shuriken", nullptr},
    {Code("Tp19"), "5-shuriken", nullptr},
    {Code("Tp38"), "Reuleaux 1", nullptr},
    {Code("Tp39"), "Reuleaux 2", nullptr},
    {Code("Tp40"), "Octreleaux", nullptr},
    {Code("Tp20"), "Reuleaux 4", nullptr},
    {Code("Tp21"), "zigzag", nullptr},
    {Code("Tp23"), "chevron", nullptr},
    {Code("Tp24"), "monozag", nullptr},
    {Code("Tp29"), "double Guyou", nullptr},
    {Code("Tp52"), "cross", nullptr},
    {Code("Tp30"), "wide rect", nullptr},
    {Code("Tp31"), "semicircle", nullptr},
    {Code("Tp32"), "Reuleaux8", nullptr},
    {Code("Tp33"), "ellipse", nullptr},
    {Code("Tp34"), "3-floret", nullptr},
    {Code("Tp35"), "4-floret", nullptr},
    {Code("Tp36"), "5-floret", nullptr},
    {Code("Tp37"), "6-floret", nullptr},
    {Code("Tp42"), "Gilbert", nullptr},
    {Code("Tp43"), "stereo twice", nullptr},
    {Code("Tp44"), "stereo thrice", nullptr},
    {Code("Tp47"), "equal-area cylindrical", nullptr},
    {Code("Tp25"), "3-malta", nullptr},
    {Code("Tp26"), "4-malta", nullptr},
    {Code("Tp27"), "5-malta", nullptr},
    {Code("Tp28"), "6-malta", nullptr},
    {Code("Tp48"), "quick globe", nullptr},
    {Code("Tp49"), "equal squarea", nullptr},
    {Code("Tp50"), "square fish 1", nullptr},
    {Code("Tp51"), "square fish 2", nullptr},
    {Code("Tp53"), "Gilbert globe", nullptr},
    {Code("Tp54"), "pointy", nullptr},
    {Code("Tp56"), "shuriken star", nullptr},
    {Code("Tp57"), "trident", nullptr},
    {Code("Tp58"), "calyx 3", nullptr},
    {Code("Tp59"), "calyx 4", nullptr},
    {Code("Tp60"), "calyx 5", nullptr},
    {Code("Tp61"), "calyx 6", nullptr},
    {Code("Tp62"), "astercurve 5", nullptr},
    {Code("Tp62"), "astercurve 7", nullptr},
    {Code("Tp62"), "astercurve 8", nullptr},
    {Code("Tp65"), "trizag", nullptr},
    {Code("Tp66"), "shark 3", nullptr},
    {Code("Tp67"), "shark 4", nullptr},
    {Code("Tp68"), "sunburst", nullptr},
    {Code("Tp69"), "two cylinders", nullptr},
    {Code("Tp70"), "three cylinders", nullptr},
    {Code("Tp71"), "Isle of Man", nullptr},
    {Code("Tp74"), "shard", nullptr},
    {Code("Tp75"), "starburst", "Isle of Man"},
    {Code("Tp76"), "3-incurvate", nullptr},
    {Code("Tp77"), "4-incurvate", nullptr},
    {Code("Tp78"), "phenyl cross", nullptr},
    {Code("Tp79"), "anthracene", nullptr},
    {Code("Tp80"), "conformal dodecahedron", nullptr},
    {Code("Tp81"), "tattoo 1", nullptr},
    {Code("Tp82"), "tattoo 2", nullptr},
    {Code("Tp83"), "zenith & nadir", nullptr},
    {Code("Tp84"), "horizontal cross", nullptr},
    {Code("Tp86"), "thirtysphere", nullptr},
    {Code("Tp89"), "devtet", nullptr},
    {Code("Tp90"), "conictet", nullptr},
    {Code("Tp91"), "devcube", nullptr},
    {Code("Tq00"), "geodesic 4 I 2", nullptr},
    {Code("Tq01"), "geodesic 4 I 3", nullptr},
    {Code("Tq02"), "geodesic 4 I 4", nullptr},
    {Code("Tq03"), "geodesic 4 I 5", nullptr},
    {Code("Tq04"), "geodesic 6 I 1", nullptr},
    {Code("Tq05"), "geodesic 6 I 2", nullptr},
    {Code("Tq06"), "geodesic 6 I 3", nullptr},
    {Code("Tq07"), "geodesic 6 I 4", nullptr},
    {Code("Tq08"), "geodesic 6 I 5", nullptr},
    {Code("Tq09"), "geodesic 8 I 2", nullptr},
    {Code("Tq10"), "geodesic 8 I 3", nullptr},
    {Code("Tq11"), "geodesic 8 I 4", nullptr},
    {Code("Tq12"), "geodesic 8 I 5", nullptr},
    {Code("Tq13"), "geodesic 12 I 1", nullptr},
    {Code("Tq14"), "geodesic 12 I 2", nullptr},
    {Code("Tq15"), "geodesic 12 I 3", nullptr},
    {Code("Tq16"), "geodesic 12 I 4", nullptr},
    {Code("Tq17"), "geodesic 12 I 5", nullptr},
    {Code("Tq18"), "geodesic 20 I 2", nullptr},
    {Code("Tq19"), "geodesic 20 I 3", nullptr},
    {Code("Tq20"), "geodesic 20 I 4", nullptr},
    {Code("Tq21"), "geodesic 20 I 5", nullptr},
    {Code("Tr00"), "rollout 3/0", nullptr},
    {Code("Tr01"), "rollout 3/1", nullptr},
    {Code("Tr02"), "rollout 4/0", nullptr},
    {Code("Tr31"), "rollout 4/0/b", nullptr},
    {Code("Tr02"), "rollout 4/1", nullptr},
    {Code("Tr31"), "rollout 4/1/b", nullptr},
    {Code("Tr04"), "rollout 5/0", nullptr},
    {Code("Tr05"), "rollout 5/1", nullptr},
    {Code("Tr06"), "rollout 5/2", nullptr},
    {Code("Tr07"), "rollout 6/0", nullptr},
    {Code("Tr33"), "rollout 6/0/b", nullptr},
    {Code("Tr07"), "rollout 6/1", nullptr},
    {Code("Tr33"), "rollout 6/1/b", nullptr},
    {Code("Tr09"), "rollout 7/0", nullptr},
    {Code("Tr10"), "rollout 7/1", nullptr},
    {Code("Tr11"), "rollout 7/2", nullptr},
    {Code("Tr12"), "rollout 7/3", nullptr},
    {Code("Tr13"), "rollout 8/0", nullptr},
    {Code("Tr35"), "rollout 8/0/b", nullptr},
    {Code("Tr13"), "rollout 8/1", nullptr},
    {Code("Tr35"), "rollout 8/1/b", nullptr},
    {Code("Tr13"), "rollout 8/2", nullptr},
    {Code("Tr36"), "rollout 8/2/b", nullptr},
    {Code("Tr16"), "rollout 9/0", nullptr},
    {Code("Tr17"), "rollout 9/1", nullptr},
    {Code("Tr18"), "rollout 9/2", nullptr},
    {Code("Tr19"), "rollout 9/3", nullptr},
    {Code("Tr20"), "rollout 9/4", nullptr},
    {Code("Tr21"), "rollout 10/0", nullptr},
    {Code("Tr38"), "rollout 10/0/b", nullptr},
    {Code("Tr21"), "rollout 10/1", nullptr},
    {Code("Tr38"), "rollout 10/1/b", nullptr},
    {Code("Tr21"), "rollout 10/2", nullptr},
    {Code("Tr39"), "rollout 10/2/b", nullptr},
    {Code("Tr24"), "rollout 11/0", nullptr},
    {Code("Tr25"), "rollout 11/1", nullptr},
    {Code("Tr26"), "rollout 11/2", nullptr},
    {Code("Tr27"), "rollout 11/3", nullptr},
    {Code("Tr28"), "rollout 11/4", nullptr},
    {Code("Tr29"), "rollout 11/5", nullptr},
    {Code("Tr48"), "quatretat", nullptr},
    {Code("Tr49"), "twistless rind", nullptr},
    {Code("Tr50"), "curvy cube", nullptr},
    {Code("Tr51"), "baseball", nullptr},
    {Code("Tr52"), "sprocket-4", nullptr},
    {Code("Tr53"), "sprocket-5", nullptr},
    {Code("Tr54"), "daycare", nullptr},
    {Code("Tr55"), "short rind", nullptr},
    {Code("Tr56"), "triskelion fat", nullptr},
    {Code("Tr57"), "triskelion meso", nullptr},
    {Code("Tr58"), "triskelion skinny", nullptr},
    {Code("Tr59"), "triskelion plain", nullptr},
    {Code("Tr60"), "triskelion straight", nullptr},
    {Code("Tr62"), "Panini", nullptr},
    {Code("Tr63"), "YangTet", nullptr},
#if TARVOLA_OUTPUTS_296_TO_300
    {Code("Tr98"), "YangTet wide", nullptr},
#endif
    {Code("Tr91"), "YangCube", nullptr},
    {Code("Tr64"), "YangOct", nullptr},
    {Code("Tr92"), "YangDodecahedron", nullptr},
    {Code("Tr93"), "YangIcosahedron", "YangYangIcosahedron"},
    {Code("Tr65"), "tribox", nullptr},
    {Code("Tr96"), "pentbox", nullptr},
    {Code("Tr66"), "squarebox A", nullptr},
    {Code("Tr67"), "squarebox B", nullptr},
    {Code("Tr68"), "squirclebox A", nullptr},
    {Code("Tr69"), "squircleboxB", "squirclebox B"},
    {Code("Tr70"), "Calliope", nullptr},
    {Code("Tr71"), "Clio", nullptr},
    {Code("Tr72"), "Euterpe", nullptr},
    {Code("Tr73"), "Thalia", nullptr},
    {Code("Tr74"), "Melpomene", nullptr},
    {Code("Tr75"), "Terpsichore", nullptr},
    {Code("Tr76"), "Erato", nullptr},
    {Code("Tr77"), "Polyhymnia", nullptr},
    {Code("Tr78"), "Urania", nullptr},
    {Code("Tr79"), "Aglaia", nullptr},
    {Code("Tr80"), "Euphrosyne", nullptr},
    {Code("Tr81"), "Naiaid", nullptr},
    {Code("Tr82"), "Thalassa", nullptr},
    {Code("Tr83"), "Despina", nullptr},
    {Code("Tr84"), "Galatea", nullptr},
    {Code("Tr85"), "Larissa", nullptr},
    {Code("Tr86"), "Proteus", nullptr},
    {Code("Tr87"), "Triton", nullptr},
    {Code("Tr88"), "Nereid", nullptr},
    {Code("Tr89"), "Halimede", nullptr},
    {Code("Tr90"), "foldingsphere", nullptr},
    {Code("Tr91"), "YangCube", nullptr},
    {Code("Tr94"), "rhombic hexecontahedron A", nullptr},
    {Code("Tr95"), "rhombic hexecontahedron B", nullptr},
    {Code("Tr97"), "squirclecube", nullptr},
#if TARVOLA_OUTPUTS_296_TO_300
    {Code("Tr99"), "above and below", nullptr},
    {Code("Ts00"), "up and down", nullptr},
    {Code("Ts01"), "cosine falloff", nullptr},
    {Code("Ts02"), "disc sphere", nullptr},
#endif
};

// Resource order, which here follows the codes from GL01 on.
const EnumItem kGlueItems[] = {
    {Code("GL01"), "normal", nullptr},
    {Code("GL02"), "procedural +", nullptr},
    {Code("GL03"), "procedural -", nullptr},
    {Code("GL04"), "difference", nullptr},
    {Code("GL05"), "lighten", nullptr},
    {Code("GL06"), "darken", nullptr},
    {Code("GL07"), "add", nullptr},
    {Code("GL08"), "subtract", nullptr},
    {Code("GL09"), "multiply", nullptr},
    {Code("GL10"), "screen", nullptr},
    {Code("GL11"), "hard light", nullptr},
    {Code("GL12"), "overlay", nullptr},
    {Code("GL13"), "superlay", nullptr},
    {Code("GL14"), "exclusion", nullptr},
    {Code("GL15"), "color", nullptr},
    {Code("GL16"), "luminance", nullptr},
    {Code("GL17"), "linear light", nullptr},
    {Code("GL18"), "pin light", nullptr},
    {Code("GL19"), "spin light", nullptr},
    {Code("GL20"), "vivid a", nullptr},
    {Code("GL21"), "vivid b", nullptr},
    {Code("GL22"), "saturation", nullptr},
    {Code("GL23"), "hue", nullptr},
    {Code("GL24"), "similarity", nullptr},
    {Code("GL25"), "cross", nullptr},
    {Code("GL26"), "harsh diff", nullptr},
    {Code("GL27"), "soft light", nullptr},
    {Code("GL28"), "bright", nullptr},
    {Code("GL29"), "dim", nullptr},
    {Code("GL30"), "dodge", nullptr},
    {Code("GL31"), "burn", nullptr},
    {Code("GL32"), "ace", nullptr},
    {Code("GL33"), "king", nullptr},
    {Code("GL34"), "queen", nullptr},
    {Code("GL35"), "jack", nullptr},
    {Code("GL36"), "and", nullptr},
    {Code("GL37"), "or", nullptr},
    {Code("GL38"), "xor", nullptr},
    {Code("GL39"), "multibright", nullptr},
    {Code("GL40"), "hot", nullptr},
    {Code("GL41"), "cold", nullptr},
    {Code("GL42"), "wet", nullptr},
    {Code("GL43"), "dry", nullptr},
    {Code("GL44"), "up", nullptr},
    {Code("GL45"), "down", nullptr},
    {Code("GL46"), "wax", nullptr},
    {Code("GL47"), "wane", nullptr},
    {Code("GL48"), "north", nullptr},
    {Code("GL49"), "south", nullptr},
    {Code("GL50"), "east", nullptr},
    {Code("GL51"), "west", nullptr},
    {Code("GL52"), "hard mix", nullptr},
    {Code("GL53"), "frontal", nullptr},
    {Code("GL54"), "parietal", nullptr},
    {Code("GL55"), "temporal", nullptr},
    {Code("GL56"), "occipital", nullptr},
    {Code("GL57"), "limbic", nullptr},
    {Code("GL58"), "dextrous", nullptr},
    {Code("GL59"), "sinister", nullptr},
    {Code("GL59"), "screendim", nullptr},
};

// Reads the two lowest bytes as ASCII digits: To16 gives 1 and 6, so 16. If either byte is not a
// digit, as in Tp##, the result is -1.
int32_t TwoDigitNumber(FourCC code)
{
    // Converting to int32_t before subtracting makes a byte below '0' negative, so the range test
    // catches it instead of the value wrapping to a large unsigned number.
    const int32_t tens = int32_t((code >> 8) & 0xFF) - '0';
    const int32_t ones = int32_t(code & 0xFF) - '0';
    if (tens < 0 || tens > 9 || ones < 0 || ones > 9)
        return -1;
    return tens * 10 + ones;
}

// Keeps the two high bytes and writes number as two decimal digits into the low two: To16 with 19
// gives To19. Only numbers from 0 to 99 give two digits; EnumIndexToCode stays within that range
// as long as each run's codes end by 99.
FourCC WithTwoDigitNumber(FourCC code, int32_t number)
{
    return (code & 0xFFFF0000u) | (FourCC('0' + number / 10) << 8) | FourCC('0' + number % 10);
}

// The grid type has no runs and is handled before this is called; any other unknown type gives a
// count of 0 and null, so the callers' loops do nothing.
const CodeRun* RunsOf(FourCC type, int32_t* count)
{
    switch (type) {
    case kEnumInputType:
        *count = int32_t(sizeof kInputRuns / sizeof kInputRuns[0]);
        return kInputRuns;
    case kEnumOutputType:
        *count = int32_t(sizeof kOutputRuns / sizeof kOutputRuns[0]);
        return kOutputRuns;
    case kEnumGlueType:
        *count = int32_t(sizeof kGlueRuns / sizeof kGlueRuns[0]);
        return kGlueRuns;
    default:
        *count = 0;
        return nullptr;
    }
}

// Changes only A to Z and does not depend on the locale, so bytes outside ASCII pass through
// unchanged.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// The plain part of a name: up to its first character outside ASCII, without trailing blanks.
size_t PlainLength(const char* name)
{
    size_t n = 0;
    // The cast to uint8_t is needed where char is signed: there a byte of 128 or more is negative
    // and would pass a plain < 128 test.
    while (name[n] != 0 && uint8_t(name[n]) < 128)
        ++n;
    // Trimming comes after the cut, so blanks just before a byte outside ASCII are dropped too;
    // "Robinson " gives 8.
    while (n > 0 && name[n - 1] == ' ')
        --n;
    return n;
}

// Equal lengths are checked first, so neither plain part can be a mere prefix of the other; then
// the letters are compared without regard to case. Anything after the first byte outside ASCII is
// ignored on both sides, so "Circular 180" matches the input name that begins with "circular 180"
// and goes on with bytes outside ASCII.
bool LooseNameMatch(const char* given, const char* name)
{
    const size_t n = PlainLength(name);
    const size_t g = PlainLength(given);
    if (n != g)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (LowerAscii(given[i]) != LowerAscii(name[i]))
            return false;
    return true;
}

}  // namespace

// The code is set to kEnumNoCode first, so an unknown type, a grid index outside 1 to 7, or an
// index in no run all leave that value. Grid indexes map to Tgr followed by the digit; the other
// types take the first run that holds the index.
void EnumIndexToCode(int32_t index, FourCC type, FourCC* code)
{
    *code = kEnumNoCode;
    if (type == kEnumGridType) {
        // Index 3 gives Tgr3; char('0' + index) stays a single digit because of this 1 to 7 test.
        if (index >= 1 && index <= 7)
            *code = MakeFourCC('T', 'g', 'r', char('0' + index));
        return;
    }
    int32_t count = 0;
    const CodeRun* runs = RunsOf(type, &count);
    for (int32_t i = 0; i < count; ++i) {
        const CodeRun& run = runs[i];
        // A run of one index returns its code as listed, which need not end in digits (1043 gives
        // Tp##). A longer run adds the offset to the run's starting number: output index 20 in
        // {17, 34, To16} gives 16 + 20 - 17 = 19, so To19.
        if (index < run.firstIndex || index > run.lastIndex)
            continue;
        *code = run.firstIndex == run.lastIndex
                    ? run.firstCode
                    : WithTwoDigitNumber(run.firstCode, TwoDigitNumber(run.firstCode) + index - run.firstIndex);
        return;
    }
}

// The index is 0 on failure. Grid codes need the prefix Tgr and a last character from 1 to 7; the
// other types accept the first run, in table order, that holds the code.
bool EnumCodeToIndex(FourCC type, FourCC code, int32_t* index)
{
    *index = 0;
    if (type == kEnumGridType) {
        const int32_t digit = int32_t(code & 0xFF) - '0';
        // Masking off the lowest byte compares the first three characters with Tgr, whose built
        // code has 0 in that byte.
        if ((code & 0xFFFFFF00u) == (MakeFourCC('T', 'g', 'r', 0)) && digit >= 1 && digit <= 7) {
            *index = digit;
            return true;
        }
        return false;
    }
    int32_t count = 0;
    const CodeRun* runs = RunsOf(type, &count);
    for (int32_t i = 0; i < count; ++i) {
        const CodeRun& run = runs[i];
        // A run of one index matches its code exactly, which is how codes without two trailing
        // digits, such as Tp##, are found.
        if (run.firstIndex == run.lastIndex) {
            if (code == run.firstCode) {
                *index = run.firstIndex;
                return true;
            }
            continue;
        }
        const int32_t first = TwoDigitNumber(run.firstCode);
        // A code without two trailing digits gives -1 here and so fails number >= first, since
        // every longer run in these tables starts at a number of 0 or more.
        const int32_t number = TwoDigitNumber(code);
        // Worked: To19 as an output code shares To with run {17, 34, To16}, and 19 lies within 16
        // to 33, so the index is 17 + 19 - 16 = 20. Ti32 as an input code fails the runs Ti01 to
        // Ti16 and Ti18 to Ti31 and the single Ti33, then matches the single Ti32 at index 32.
        if ((code & 0xFFFF0000u) == (run.firstCode & 0xFFFF0000u) && number >= first &&
            number <= first + run.lastIndex - run.firstIndex) {
            *index = run.firstIndex + number - first;
            return true;
        }
    }
    return false;
}

// Unlike RunsOf, this covers the grid type too; the counts come from sizeof, so entries switched
// off by TARVOLA_OUTPUTS_296_TO_300 change the output count with no other edit.
const EnumItem* EnumTerminologyItems(FourCC type, int32_t* count)
{
    switch (type) {
    case kEnumGridType:
        *count = int32_t(sizeof kGridItems / sizeof kGridItems[0]);
        return kGridItems;
    case kEnumInputType:
        *count = int32_t(sizeof kInputItems / sizeof kInputItems[0]);
        return kInputItems;
    case kEnumOutputType:
        *count = int32_t(sizeof kOutputItems / sizeof kOutputItems[0]);
        return kOutputItems;
    case kEnumGlueType:
        *count = int32_t(sizeof kGlueItems / sizeof kGlueItems[0]);
        return kGlueItems;
    default:
        *count = 0;
        return nullptr;
    }
}

// A null name, an unknown type (count 0) or a name with no match returns false and leaves *code as
// it was.
bool EnumNameToCode(FourCC type, const char* name, FourCC* code)
{
    int32_t count = 0;
    const EnumItem* items = EnumTerminologyItems(type, &count);
    if (!name)
        return false;
    // The exact pass runs over all items before any loose test, so an exact name later in the list
    // wins over a loose match earlier in it.
    for (int32_t i = 0; i < count; ++i)
        if (std::strcmp(items[i].name, name) == 0) {
            *code = items[i].code;
            return true;
        }
    // Worked: "robinson" for the input type fails the exact pass, since the listed name is
    // "Robinson " with a blank, and matches here with plain lengths of 8 and 8, giving Ti18.
    for (int32_t i = 0; i < count; ++i)
        if (LooseNameMatch(name, items[i].name)) {
            *code = items[i].code;
            return true;
        }
    return false;
}

// Whole codes are compared, so for the grid type Tgr3 gives "6 degrees"; an unknown type gives a
// count of 0 and so null.
const char* EnumCodeToName(FourCC type, FourCC code)
{
    int32_t count = 0;
    const EnumItem* items = EnumTerminologyItems(type, &count);
    for (int32_t i = 0; i < count; ++i)
        if (items[i].code == code)
            return items[i].name;
    return nullptr;
}
