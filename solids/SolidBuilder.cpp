// The solid builder: the options of each static kind and the copy of its corner loops.
#include "solids/SolidBuilder.h"

#include "solids/SolidKinds.h"
#include "solids/StaticSolidTables.h"

namespace {

constexpr int32_t kKindIcosahedronTexture = 77;

enum RowOption : uint32_t {
    kHalfTurn = 1u << 0,
    kMirrorX = 1u << 1,
    kExportHalfTurn = 1u << 2,
    kTableNet = 1u << 3,
    kFlatShape = 1u << 4,
    kNetTableVertices = 1u << 5,
    kFaceGroups = 1u << 6,
    kAlternateEdgeMarks = 1u << 7,
    kTriangulationOption = 1u << 8,
    kPivotFace4 = 1u << 9,
    kLookupMode2 = 1u << 10,
    kBlendBandHalf = 1u << 11,
    kSecondSolidDodecahedron = 1u << 12,
    kFixedBounds = 1u << 13,
};

// A flat shape: triangles over net-table vertices, drawn whole from its table.
constexpr uint32_t kFlat = kTableNet | kFlatShape | kNetTableVertices;

struct StaticRow {
    int32_t kind;
    int32_t faces;
    uint32_t options;
    float fixedBounds[4];  // minimum x, maximum x, minimum y, maximum y with kFixedBounds
};

constexpr StaticRow kStaticRows[] = {
    {0, 24, kExportHalfTurn, {}},
    {1, 26, kHalfTurn, {}},
    {2, 32, kHalfTurn, {}},
    {3, 32, kExportHalfTurn, {}},
    {4, 38, kExportHalfTurn, {}},
    {5, 60, kExportHalfTurn, {}},
    {6, 62, kExportHalfTurn, {}},
    {7, 14, kHalfTurn, {}},
    {8, 30, kExportHalfTurn, {}},
    {9, 12, kExportHalfTurn, {}},
    {10, 33, kMirrorX | kNetTableVertices, {}},
    {11, 13, kMirrorX | kNetTableVertices | kLookupMode2, {}},
    {12, 24, kHalfTurn, {}},
    {13, 60, kHalfTurn | kTriangulationOption, {}},
    {15, 4, kNetTableVertices, {}},
    {16, 4, kHalfTurn, {}},
    {17, 20, 0, {}},
    {18, 6, kHalfTurn | kPivotFace4, {}},
    {19, 8, kHalfTurn, {}},
    {20, 72, kHalfTurn, {}},
    {21, 4, kHalfTurn | kAlternateEdgeMarks, {}},
    {23, 20, kExportHalfTurn, {}},
    {24, 8, kHalfTurn | kNetTableVertices, {}},
    {28, 8, kNetTableVertices, {}},
    {29, 3, kTableNet | kNetTableVertices, {}},
    {30, 20, kFlat, {}},
    {31, 10, kFlat, {}},
    {32, 12, kFlat, {}},
    {33, 6, kFlat, {}},
    {34, 4, kFlat, {}},
    {35, 12, kFlat, {}},
    {36, 24, kFlat, {}},
    {37, 12, kFlat, {}},
    {38, 24, kFlat | kMirrorX, {}},
    {39, 24, kFlat | kMirrorX, {}},
    {40, 20, kFlat, {}},
    {41, 24, kFlat, {}},
    {42, 36, kFlat, {}},
    {43, 48, kFlat | kMirrorX, {}},
    {46, 48, kFlat | kMirrorX, {}},
    {47, 24, kFlat | kMirrorX | kBlendBandHalf, {}},
    {51, 24, kFlat | kMirrorX | kBlendBandHalf, {}},
    {52, 6, kFlat | kMirrorX | kFixedBounds, {-0.5943878f, 0.5943878f, -0.68410504f, 0.50287944f}},
    {53, 12, kFlat | kMirrorX | kFixedBounds, {-1.688241f, 0.6889176f, -0.59743196f, 0.59743196f}},
    {54, 24, kFlat | kMirrorX | kFixedBounds, {-1.4648072f, 1.4648072f, -1.6879531f, 1.0067031f}},
    {55, 48, kFlat | kMirrorX | kFixedBounds, {-1.7175424f, 3.1553228f, -0.66546834f, 1.7120146f}},
    {56, 48, kFlat | kMirrorX | kFixedBounds, {-1.9511449f, 3.6776826f, -0.79205936f, 1.9436721f}},
    {57, 24, kFlat | kMirrorX | kBlendBandHalf, {}},
    {58, 16, kFlat | kMirrorX, {}},
    {59, 8, kFlat, {}},
    {60, 96, kFlat | kMirrorX, {}},
    {61, 48, kFlat | kMirrorX, {}},
    {62, 96, kFlat | kMirrorX, {}},
    {63, 24, kFlat, {}},
    {64, 48, kFlat | kMirrorX, {}},
    {65, 20, kFlatShape, {}},
    {66, 20, kFlatShape, {}},
    {67, 8, kHalfTurn | kFlatShape, {}},
    {68, 36, kFlat | kFixedBounds, {-1.7320508f, 1.7320508f, -3.0f, 1.0f}},
    {69, 36, kFlat, {}},
    {70, 120, kExportHalfTurn | kTableNet | kFlatShape | kNetTableVertices | kFaceGroups |
                  kSecondSolidDodecahedron, {}},
    {73, 6, kHalfTurn | kPivotFace4, {}},
    {81, 6, kHalfTurn, {}},
};

constexpr int32_t kDodecahedronOutput = 9;

const StaticRow* FindStaticRow(int32_t kind)
{
    for (const StaticRow& row : kStaticRows) {
        if (row.kind == kind)
            return &row;
    }
    return nullptr;
}

// The start of loop f, found by counting the zeros from the start of the table.
const int16_t* FindLoop(const int16_t* loops, int32_t f)
{
    int32_t i = 0;
    for (int32_t zeros = 0; zeros < f; ++i) {
        if (i >= kLoopTableLength)
            return nullptr;
        if (loops[i] == 0)
            ++zeros;
    }
    return loops + i;
}

int32_t ReadLoop(const int16_t* loop, int32_t* ids, int32_t* maxCount)
{
    for (int32_t k = 0; k < kMaxCorners; ++k)
        ids[k] = -1;
    int32_t count = 0;
    for (; count < kMaxCorners && loop[count] != 0; ++count) {
        ids[count] = loop[count] - 1;
        if (maxCount && loop[count] > *maxCount)
            *maxCount = loop[count];
    }
    return count;
}

void ApplyStaticRow(SolidRecord* record, const StaticRow& row, const StaticSolidTables& tables)
{
    record->faceCount = row.faces;
    record->netTable = tables.netTable;
    record->vertices = tables.vertexTable;
    record->netLoops = tables.netLoops;
    record->vertexLoops = tables.vertexLoops;
    record->vertexCount = tables.vertexTable ? tables.vertexCount : 0;
    const uint32_t o = row.options;
    record->netTableVertices = o & kNetTableVertices ? tables.netTableVertices : nullptr;
    record->faceGroupTable = o & kFaceGroups ? tables.faceGroups : nullptr;
    record->halfTurn = o & kHalfTurn ? 1 : 0;
    record->mirrorX = o & kMirrorX ? 1 : 0;
    record->exportHalfTurn = o & kExportHalfTurn ? 1 : 0;
    record->tableNet = o & kTableNet ? 1 : 0;
    record->flatShape = o & kFlatShape ? 1 : 0;
    record->alternateEdgeMarks = o & kAlternateEdgeMarks ? 1 : 0;
    record->triangulationOption = o & kTriangulationOption ? 1 : 0;
    if (o & kPivotFace4)
        record->pivotFace = 4;
    if (o & kLookupMode2)
        record->lookupMode = 2;
    if (o & kBlendBandHalf) {
        record->blendBand = 1;
        record->blendBandWidth = 0.5;
    }
    if (o & kSecondSolidDodecahedron)
        record->secondKindCode = kDodecahedronOutput;
    if (o & kFixedBounds) {
        record->useFixedBounds = 1;
        for (int32_t i = 0; i < 4; ++i)
            record->fixedBounds[i] = row.fixedBounds[i];
    }
}

// Copies the loops into the face records and marks the net points they reach.
void CopyStaticLoops(SolidRecord* record)
{
    if (record->faceCount > kMaxFaces)
        record->faceCount = kMaxFaces;
    record->netPointCount = 0;
    for (int32_t f = 0; f < record->faceCount; ++f) {
        SolidFace& face = record->faces[f];
        face.netCornerCount = ReadFaceCornerList(f, record, face.netCorners, &record->netPointCount);
        face.cornerCount = ReadCornerList(f, record->vertexLoops, face.corners);
    }
    record->netFaceCount = record->faceCount;
    for (int32_t i = 0; i < kMaxPoints; ++i) {
        record->netPointUsed[i] = 0;
        record->netTableVertex[i] = kNoTableVertex;
    }
    if (record->netPointCount > kMaxPoints)
        record->netPointCount = kMaxPoints;
    for (int32_t i = 0; i < record->netPointCount; ++i)
        record->netPointUsed[i] = 1;
}

void SetGeneratedDefaults(SolidRecord* record)
{
    record->lookupMode = 1;
    record->netTableVertices = nullptr;
    record->alternateEdgeMarks = 0;
    record->triangulationOption = 0;
    record->faceCount = 0;
    record->vertexCount = 0;
    record->halfTurn = 1;
    record->mirrorX = 0;
    record->generated = 1;
}

}  // namespace

bool IsStaticSolidKind(int32_t kind)
{
    return FindStaticRow(kind) != nullptr;
}

int32_t ReadFaceCornerList(int32_t f, const SolidRecord* record, int32_t* ids, int32_t* maxCount)
{
    if (f < 0 || f >= record->faceCount || !record->netLoops)
        return 0;
    const int16_t* loop = FindLoop(record->netLoops, f);
    return loop ? ReadLoop(loop, ids, maxCount) : 0;
}

int32_t ReadCornerList(int32_t f, const int16_t* loops, int32_t* ids)
{
    if (!loops || f < 0) {
        for (int32_t k = 0; k < kMaxCorners; ++k)
            ids[k] = -1;
        return 0;
    }
    const int16_t* loop = FindLoop(loops, f);
    if (!loop) {
        for (int32_t k = 0; k < kMaxCorners; ++k)
            ids[k] = -1;
        return 0;
    }
    return ReadLoop(loop, ids, nullptr);
}

void BuildSolid(SolidRecord* record, int32_t kind, int32_t, BufferProcs* hostProcs, uint8_t)
{
    record->kind = kind;
    const StaticRow* row = FindStaticRow(kind);
    StaticSolidTables tables{};
    if (row && FindStaticSolidTables(kind, &tables)) {
        ResetSolidRecord(record, hostProcs);
        ApplyStaticRow(record, *row, tables);
    } else if (IsProceduralKind(kind)) {
        ResetSolidRecord(record, hostProcs);
        SetGeneratedDefaults(record);
        const bool mayOverlap = kind == 74 || kind == 75 || kind == 76 || (kind >= 82 && kind <= 103);
        record->overlapFree = mayOverlap ? 0 : 1;
        if (kind == 71 || kind == 72 || kind == 152 || kind == kKindIcosahedronTexture) {
            record->uvMode = 1;
            record->reportRegion = 1;
            record->islandOrientationMode = 1;
        }
        if (kind == kKindIcosahedronTexture)
            record->halfTurn = 0;
    } else {
        // Kind 22, kind 80 and a static kind whose tables are missing build an empty net,
        // never one from the arrays an earlier build left behind.
        ResetSolidRecord(record, hostProcs);
        SetGeneratedDefaults(record);
    }
    const bool unitFrame = (kind >= 48 && kind <= 51) || (kind >= 61 && kind <= 68) || kind == 152;
    if (unitFrame) {
        record->unitFrame = 1;
        record->lookupOption = 0;
    }
    if (!record->generated) {
        CopyStaticLoops(record);
        return;
    }
    // A generated kind whose generator has not run leaves an empty solid.
    record->netFaceCount = 0;
    record->netPointCount = 0;
}
