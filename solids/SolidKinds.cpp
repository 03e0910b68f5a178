// The output codes' solid kinds and the predicates over codes and kinds.
#include "solids/SolidKinds.h"

#include <iterator>

namespace {

struct KindRow {
    int32_t code;
    int32_t kind;
    int32_t layout;
    float angle;
    int32_t mode;
};

// Static solids and flat shapes, then the generated single solids.
constexpr KindRow kKindRows[] = {
    {6, 16, 0, 0.0f, 0},       {7, 18, 0, 0.0f, 0},      {8, 19, 0, 0.0f, 0},
    {9, 9, 0, 0.0f, 0},        {10, 23, 0, 0.0f, 0},     {21, 28, 0, 0.0f, 1},
    {25, 7, 0, 0.0f, 0},       {26, 0, 0, 0.0f, 0},      {27, 12, 0, 0.0f, 0},
    {28, 1, 0, 0.0f, 0},       {29, 8, 0, 0.0f, 0},      {30, 2, 0, 0.0f, 0},
    {31, 3, 0, 0.0f, 0},       {32, 4, 0, 0.0f, 0},      {33, 5, 0, 0.0f, 0},
    {34, 6, 0, 0.0f, 0},       {41, 10, 0, 0.0f, 1},     {42, 11, 0, 0.0f, 1},
    {44, 13, 0, 0.0f, 0},      {47, 17, 0, 0.0f, 0},     {54, 20, 0, 0.0f, 0},
    {55, 21, 0, 0.0f, 0},      {64, 24, 5, 0.0f, 1},     {86, 29, 0, 0.0f, 1},
    {97, 30, 0, 0.0f, 1},      {98, 31, 0, 0.0f, 1},     {100, 32, 0, 0.0f, 1},
    {101, 33, 0, 0.0f, 1},     {102, 34, 0, 0.0f, 1},    {103, 35, 0, 0.0f, 1},
    {104, 36, 0, 0.0f, 1},     {105, 37, 0, 0.0f, 1},    {106, 38, 0, 0.0f, 1},
    {107, 39, 0, 0.0f, 1},     {113, 40, 0, 0.0f, 1},    {114, 41, 0, 0.0f, 1},
    {115, 42, 0, 0.0f, 1},     {116, 43, 0, 0.0f, 1},    {117, 57, 0, 0.0f, 1},
    {122, 52, 0, 0.0f, 1},     {123, 53, 0, 0.0f, 1},    {124, 54, 0, 0.0f, 1},
    {125, 55, 0, 0.0f, 1},     {126, 56, 0, 0.0f, 1},    {127, 46, 0, 0.0f, 1},
    {129, 47, 0, 0.0f, 1},     {137, 58, 0, 0.0f, 1},    {144, 59, 0, 0.0f, 1},
    {145, 61, 0, 0.0f, 1},     {150, 60, 0, 0.0f, 1},    {151, 62, 0, 0.0f, 1},
    {152, 63, 0, 0.0f, 1},     {153, 63, 0, 0.0f, 1},    {154, 63, 0, 0.0f, 1},
    {155, 64, 0, 0.0f, 1},     {156, 65, 6, 0.0f, 1},    {157, 65, 6, 0.0f, 1},
    {158, 66, 6, 0.0f, 1},     {161, 48, 2, 0.0f, 1},    {162, 67, 6, 0.0f, 1},
    {163, 66, 6, 0.0f, 1},     {166, 68, 0, 0.0f, 1},    {167, 69, 0, 0.0f, 1},
    {168, 70, 0, 0.0f, 0},     {172, 18, 6, 0.0f, 1},    {173, 73, 6, 0.0f, 1},
    {1046, 22, 0, 0.0f, 0},
    {70, 25, 2, 3.0927236f, 1},   {71, 26, 2, 4.1940265f, 1},  {72, 27, 2, 5.0789084f, 1},
    {1043, 49, 2, 3.0927236f, 1}, {169, 71, 2, 0.3490659f, 1}, {170, 72, 2, 0.1396263f, 1},
    {174, 74, 0, 0.3926991f, 2},  {175, 78, 2, -0.0392699f, 1}, {176, 79, 2, 5.4035397f, 1},
    {247, 152, 6, 0.0f, 1},       {292, 75, 1, 0.0f, 1},       {293, 76, 1, 0.0f, 1},
    // Traced solids.
    {248, 153, 6, 0.0f, 1},        {249, 155, 6, 0.0f, 1},       {250, 156, 6, 0.0f, 1},
    {253, 154, 6, -2.3998277f, 1}, {254, 157, 6, -2.687807f, 1}, {263, 158, 6, -0.148353f, 1},
    {264, 159, 6, -0.5235988f, 1}, {265, 160, 6, -0.3525565f, 1},
    {266, 161, 6, 0.6283185f, 1},  {267, 162, 6, -1.9442968f, 1},
    // Conformal polygon solids, front and twin.
    {256, 163, 2, 0.0f, 1},  {4035, 164, 2, 0.0f, 1}, {296, 165, 2, 0.0f, 1},
    {4043, 166, 2, 0.0f, 1}, {258, 167, 2, 0.0f, 1},  {4036, 168, 2, 0.0f, 1},
    {294, 169, 2, 0.0f, 1},  {4042, 170, 2, 0.0f, 1}, {257, 171, 2, 0.0f, 1},
    {4037, 172, 2, 0.0f, 1}, {289, 173, 2, 0.0f, 1},  {1047, 174, 2, 0.0f, 1},
    {295, 175, 2, 0.0f, 1},  {1050, 176, 2, 0.0f, 1}, {290, 177, 2, 0.0f, 1},
    {1048, 178, 2, 0.0f, 1}, {291, 179, 2, 0.0f, 1},  {1049, 180, 2, 0.0f, 1},
    {259, 181, 2, 0.0f, 1},  {4038, 183, 2, 0.0f, 1}, {260, 182, 2, 0.0f, 1},
    {4039, 184, 2, 0.0f, 1}, {261, 185, 2, 0.0f, 1},  {4040, 187, 2, 0.0f, 1},
    {262, 186, 2, 0.0f, 1},  {4041, 188, 2, 0.0f, 1},
};

// Geodesic solids, codes 177 to 198: kind = code - 95.
constexpr float kGeodesicAngles[] = {
    0.9581858f, 1.3508849f, 1.1938052f, 1.7907078f, 2.670354f,  0.2984513f,
    1.3508849f, 2.4033184f, 2.3876104f, 1.8221238f, 1.7435839f, 1.7121681f,
    1.6807522f, 2.1205752f, 2.3876104f, 2.3719025f, 2.2933626f, 0.0f,
    1.5550884f, 1.8692477f, 1.7435839f, 2.0106194f,
};

// Sphericons, codes 199 to 246: kind and angle.
struct SphericonRow {
    int32_t kind;
    float angle;
};
constexpr SphericonRow kSphericons[] = {
    {104, 2.5132742f}, {105, 4.712389f},  {106, 5.340708f},  {108, 0.0f},
    {138, 1.5184386f}, {107, 1.5707964f}, {109, 1.0471997f}, {110, 0.4712389f},
    {111, 0.9948356f}, {112, 1.738348f},  {113, 0.0f},       {115, 4.017582f},
    {139, 1.3613527f}, {114, 4.712389f},  {116, 1.1519152f}, {140, 1.5707964f},
    {117, 0.4523894f}, {118, 1.1519173f}, {119, 1.4660766f}, {120, 1.7802359f},
    {121, 3.874631f},  {124, 0.0f},       {141, 4.502949f},  {122, 1.5707964f},
    {125, 1.0995574f}, {142, 4.5029497f}, {123, 1.5707964f}, {126, 0.0058622f},
    {127, 0.5529203f}, {128, 1.1519173f}, {129, 1.5306538f}, {130, 1.5707964f},
    {131, 4.9218283f}, {132, 0.0f},       {135, 0.6283185f}, {143, 4.5029078f},
    {133, 1.5707964f}, {136, 1.1519152f}, {144, 1.7278761f}, {134, 1.5707964f},
    {137, 1.3613527f}, {145, 0.7853982f}, {146, 0.5759545f}, {147, 1.106846f},
    {148, 1.5184361f}, {149, 1.8849556f}, {150, 1.7278761f}, {151, 1.7802356f},
};

constexpr int32_t kFirstGeodesicCode = 177;
constexpr int32_t kFirstSphericonCode = 199;
constexpr int32_t kFirstVariantCode = 268;
constexpr int32_t kLastVariantCode = 287;

// The flat outputs drawn whole rather than through a net, though they have a solid kind.
constexpr int32_t kWholeShapeCodes[] = {21,  41,  42,  64,  86,  97,  98,  100, 101, 102, 103,
                                        104, 105, 106, 107, 113, 114, 115, 116, 117, 122, 123,
                                        124, 125, 126, 127, 128, 129, 137, 144, 150, 167};

struct TwinRow {
    int32_t front;
    int32_t twin;
};
constexpr TwinRow kTwins[] = {{256, 4035}, {257, 4037}, {258, 4036}, {259, 4038},
                              {260, 4039}, {261, 4040}, {262, 4041}, {289, 1047},
                              {290, 1048}, {291, 1049}, {294, 4042}, {295, 1050},
                              {296, 4043}};

constexpr int32_t kTracedFlags[] = {560,  1514, 2756, 3841, 3,   3938, 454,  3552, 2756, 3938,
                                    1312, 548,  817,  976,  1315, 3664, 3795, 3978, 4074, 48};

void SetInfo(SolidKindInfo* info, int32_t kind, int32_t layout, float angle, int32_t mode)
{
    info->kind = kind;
    info->layout = layout;
    info->param = 0;
    info->angle = angle;
    info->mode = mode;
}

}  // namespace

void GetSolidKindInfo(int32_t code, SolidKindInfo* info)
{
    info->kind = -1;
    for (const KindRow& row : kKindRows) {
        if (row.code == code) {
            SetInfo(info, row.kind, row.layout, row.angle, row.mode);
            return;
        }
    }
    const int32_t geodesic = code - kFirstGeodesicCode;
    if (geodesic >= 0 && geodesic < int32_t(std::size(kGeodesicAngles))) {
        SetInfo(info, code - 95, 0, kGeodesicAngles[geodesic], kKindModeCallersButAngle);
        return;
    }
    const int32_t sphericon = code - kFirstSphericonCode;
    if (sphericon >= 0 && sphericon < int32_t(std::size(kSphericons))) {
        SetInfo(info, kSphericons[sphericon].kind, 2, kSphericons[sphericon].angle,
                kKindModeTables);
        return;
    }
    if (code >= kFirstVariantCode && code <= kLastVariantCode)
        SetInfo(info, code - 59, 6, 0.0f, kKindModeTables);
}

bool OutputUsesSolid(int32_t code)
{
    SolidKindInfo info;
    GetSolidKindInfo(code, &info);
    return info.kind != -1;
}

bool OutputUsesNet(int32_t code)
{
    for (int32_t whole : kWholeShapeCodes) {
        if (whole == code)
            return false;
    }
    return OutputUsesSolid(code);
}

bool IsSphericonOutput(int32_t code)
{
    SolidKindInfo info;
    GetSolidKindInfo(code, &info);
    return IsSphericonKind(info.kind);
}

bool IsTracedVariantOutput(int32_t code)
{
    SolidKindInfo info;
    GetSolidKindInfo(code, &info);
    return IsTracedVariantKind(info.kind);
}

bool IsTracedOutput(int32_t code)
{
    SolidKindInfo info;
    GetSolidKindInfo(code, &info);
    return IsTracedKind(info.kind);
}

bool IsSphericonKind(int32_t kind)
{
    return kind >= 104 && kind <= 151;
}

bool IsTracedBaseKind(int32_t kind)
{
    return kind >= 189 && kind <= 208;
}

bool IsTracedVariantKind(int32_t kind)
{
    return kind >= 209 && kind <= 228;
}

bool IsTracedKind(int32_t kind)
{
    return (kind >= 153 && kind <= 162) || IsTracedBaseKind(kind);
}

int32_t TracedVariantToBaseKind(int32_t kind)
{
    return IsTracedVariantKind(kind) ? kind - 20 : kind;
}

bool IsConformalFrontKind(int32_t kind)
{
    switch (kind) {
    case 163: case 165: case 167: case 169: case 171: case 173: case 175: case 177: case 179:
    case 181: case 182: case 185: case 186:
        return true;
    default:
        return false;
    }
}

bool IsConformalTwinKind(int32_t kind)
{
    switch (kind) {
    case 164: case 166: case 168: case 170: case 172: case 174: case 176: case 178: case 180:
    case 183: case 184: case 187: case 188:
        return true;
    default:
        return false;
    }
}

bool IsProceduralKind(int32_t kind)
{
    return (kind >= 25 && kind <= 27) || (kind >= 48 && kind <= 50) || kind == 71 ||
           kind == 72 || (kind >= 74 && kind <= 80) || (kind >= 82 && kind <= 228);
}

int32_t GetTracedKindFlags(int32_t kind)
{
    const int32_t base = TracedVariantToBaseKind(kind);
    return IsTracedBaseKind(base) ? kTracedFlags[base - 189] : 0;
}

int32_t GetTwinOutputCode(int32_t code)
{
    for (const TwinRow& row : kTwins) {
        if (row.front == code)
            return row.twin;
    }
    return code;
}
