// The solid builder: the options of each static kind and the copy of its corner loops.
#include "solids/SolidBuilder.h"

#include "projection/ProjectionCodes.h"
#include "solids/ArcTetrahedra.h"
#include "solids/CurvedEdgeSolids.h"
#include "solids/FaceGeometry.h"
#include "solids/FaceGroups.h"
#include "solids/FlatShapeTables.h"
#include "solids/GeodesicSolids.h"
#include "solids/NetFit.h"
#include "solids/NetTable.h"
#include "solids/NetUnfold.h"
#include "solids/RhombicHexecontahedron.h"
#include "solids/RindSolids.h"
#include "solids/SolidKinds.h"
#include "solids/SphericonSolids.h"
#include "solids/StaticSolidTables.h"
#include "solids/TracedOutlines.h"
#include "solids/TracedVariants.h"

namespace {

// Each option is one bit, so a row can combine several in StaticRow::options. ApplyStaticRow tests
// every bit separately and turns it into a record field, so a new option needs both a bit here and
// a test there.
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

// One static kind's settings. kind is what FindStaticRow matches, and faces becomes the record's
// face count, which is also the number of loops CopyStaticLoops reads.
struct StaticRow {
    int32_t kind;
    int32_t faces;
    uint32_t options;
    float fixedBounds[4];  // minimum x, maximum x, minimum y, maximum y with kFixedBounds
};

// FindStaticRow searches this front to back, so only the first row of a kind counts. A kind
// missing here is never built from constant tables, even if FindStaticSolidTables knows it. Rows
// without kFixedBounds get zeroed bounds from the empty braces, and ApplyStaticRow never reads
// them.
constexpr StaticRow kStaticRows[] = {
    {kSolidDeltoidalIcositetrahedron, 24, kExportHalfTurn, {}},
    {kSolidRhombicuboctahedron, 26, kHalfTurn, {}},
    {kSolidTruncatedIcosahedron, 32, kHalfTurn, {}},
    {kSolidIcosidodecahedron, 32, kExportHalfTurn, {}},
    {kSolidSnubCube, 38, kExportHalfTurn, {}},
    {kSolidDeltoidalHexecontahedron, 60, kExportHalfTurn, {}},
    {kSolidRhombicosidodecahedron, 62, kExportHalfTurn, {}},
    {kSolidCuboctahedron, 14, kHalfTurn, {}},
    {kSolidRhombicTriacontahedron, 30, kExportHalfTurn, {}},
    {kSolidDodecahedron, 12, kExportHalfTurn, {}},
    {kSolidBalloon, 33, kMirrorX | kNetTableVertices, {}},
    {kSolidPaperlock, 13, kMirrorX | kNetTableVertices | kLookupMode2, {}},
    {kSolidPentagonalIcositetrahedron, 24, kHalfTurn, {}},
    {kSolidSpikeball, 60, kHalfTurn | kTriangulationOption, {}},
    {kSolidTriangleStrip, 4, kNetTableVertices, {}},
    {kSolidTetrahedron, 4, kHalfTurn, {}},
    {kSolidIcomap, 20, 0, {}},
    {kSolidCube, 6, kHalfTurn | kPivotFace4, {}},
    {kSolidOctahedron, 8, kHalfTurn, {}},
    {kSolidDodo, 72, kHalfTurn, {}},
    {kSolidGID, 4, kHalfTurn | kAlternateEdgeMarks, {}},
    {kSolidIcosahedron, 20, kExportHalfTurn, {}},
    {kSolidTetraTile, 8, kHalfTurn | kNetTableVertices, {}},
    {kSolidSquare, 8, kNetTableVertices, {}},
    {kSolidBox, 3, kTableNet | kNetTableVertices, {}},
    {kSolid5Star, 20, kFlat, {}},
    {kSolidPentagon, 10, kFlat, {}},
    {kSolid3Star, 12, kFlat, {}},
    {kSolidTriangle, 6, kFlat, {}},
    {kSolidRhombus1, 4, kFlat, {}},
    {kSolidRhombus2, 12, kFlat, {}},
    {kSolid6Star, 24, kFlat, {}},
    {kSolidHexagon, 12, kFlat, {}},
    {kSolidLeeTetrahedric, 24, kFlat | kMirrorX, {}},
    {kSolidRectangularTet, 24, kFlat | kMirrorX, {}},
    {kSolidPentalene, 20, kFlat, {}},
    {kSolidNaphthalene, 24, kFlat, {}},
    {kSolidPhenathene, 36, kFlat, {}},
    {kSolidShuriken, 48, kFlat | kMirrorX, {}},
    {kSolidZigzag, 48, kFlat | kMirrorX, {}},
    {kSolidMonozag, 24, kFlat | kMirrorX | kBlendBandHalf, {}},
    {kSolidMonozagPetalBase, 24, kFlat | kMirrorX | kBlendBandHalf, {}},
    {kSolidReuleaux1, 6, kFlat | kMirrorX | kFixedBounds, {-0.5943878f, 0.5943878f, -0.68410504f, 0.50287944f}},
    {kSolidReuleaux2, 12, kFlat | kMirrorX | kFixedBounds, {-1.688241f, 0.6889176f, -0.59743196f, 0.59743196f}},
    {kSolidReuleaux4, 24, kFlat | kMirrorX | kFixedBounds, {-1.4648072f, 1.4648072f, -1.6879531f, 1.0067031f}},
    {kSolidReuleaux8, 48, kFlat | kMirrorX | kFixedBounds, {-1.7409797f, 3.1787797f, -0.9688995f, 2.0154995f}},
    {kSolidOctreleaux, 48, kFlat | kMirrorX | kFixedBounds, {-1.9590402f, 3.6856402f, -0.9688998f, 2.1204998f}},
    {kSolidCross, 24, kFlat | kMirrorX | kBlendBandHalf, {}},
    {kSolidAdamsDiamonds, 16, kFlat | kMirrorX, {}},
    {kSolidPointy, 8, kFlat, {}},
    // The waffle's six rows of pieces, a unit high and three apart, would touch the frame's top
    // and bottom; framed with the half gap between rows all round, the outer rows lie in it whole.
    {kSolidWaffle, 96, kFlat | kMirrorX | kFixedBounds, {-6.0f, 6.0f, -5.0f, 13.0f}},
    {kSolidShurikenStar, 48, kFlat | kMirrorX, {}},
    {kSolidTrident, 96, kFlat | kMirrorX, {}},
    {kSolidAstercurve, 24, kFlat, {}},
    {kSolidTrizag, 48, kFlat | kMirrorX, {}},
    {kSolidShark, 20, kFlatShape, {}},
    {kSolidSunburst, 20, kFlatShape, {}},
    {kSolidShard, 8, kHalfTurn | kFlatShape, {}},
    {kSolidPhenylCross, 36, kFlat | kFixedBounds, {-1.7320508f, 1.7320508f, -3.0f, 1.0f}},
    {kSolidAnthracene, 36, kFlat, {}},
    {kSolidConformalDodecahedron, 120, kExportHalfTurn | kTableNet | kFlatShape | kNetTableVertices | kFaceGroups |
                  kSecondSolidDodecahedron, {}},
    {kSolidVerticalCross, 6, kHalfTurn | kPivotFace4, {}},
    {kSolidTriangularBipyramid, 6, kHalfTurn, {}},
};

// A linear search over kStaticRows. nullptr means the kind is not static, and both BuildSolid and
// IsStaticSolidKind rely on that.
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
    // The table holds the loops back to back, each ended by a 0, so skipping f zeros lands on the
    // first entry of loop f. For the table 3,1,2,0,4,5,6,0 and f = 1, the zero at index 3 raises
    // zeros to 1 and leaves i = 4, the start of 4,5,6. With f = 0 the table itself is returned.
    int32_t i = 0;
    for (int32_t zeros = 0; zeros < f; ++i) {
        // This is checked before the read, so a table with fewer than f terminators gives nullptr
        // instead of reading past kLoopTableLength.
        if (i >= kLoopTableLength)
            return nullptr;
        if (loops[i] == 0)
            ++zeros;
    }
    return loops + i;
}

// Presets every entry of ids to -1, then copies the loop up to its 0 or to kMaxCorners entries,
// whichever comes first, so a longer loop is cut at kMaxCorners. Entries are stored 1-based so
// that 0 can end a loop, and each is written 0-based. maxCount, when given, is raised to the
// largest 1-based entry, which is the largest index plus one. For example, loop 3,7,5,0 writes
// 2,6,4, returns 3, and lifts a maxCount of 5 to 7.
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

// Called right after ResetSolidRecord. The table pointers are borrowed constants, not copies. The
// pivot face, lookup mode, blend band, second kind code and fixed bounds are written only when
// their bit is set, so a row without them keeps what the reset left.
void ApplyStaticRow(SolidRecord* record, const StaticRow& row, const StaticSolidTables& tables)
{
    record->faceCount = row.faces;
    record->netTable = tables.netTable;
    record->vertices = tables.vertexTable;
    record->netLoops = tables.netLoops;
    record->vertexLoops = tables.vertexLoops;
    // With no vertex table the count is forced to 0, so no stale count is paired with a null
    // array.
    record->vertexCount = tables.vertexTable ? tables.vertexCount : 0;
    const uint32_t o = row.options;
    // netTableVertices and faceGroupTable are handed over only when the row asks for them, even if
    // the tables have them.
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
        record->secondKindCode = kOutputDodecahedron;
    if (o & kFixedBounds) {
        record->useFixedBounds = 1;
        for (int32_t i = 0; i < 4; ++i)
            record->fixedBounds[i] = row.fixedBounds[i];
    }
}

// Copies the loops into the face records and marks the net points they reach.
void CopyStaticLoops(SolidRecord* record)
{
    // The clamp comes first so that faces[f] stays within kMaxFaces. It also means
    // ReadFaceCornerList, which checks f against faceCount, accepts every f this loop asks for.
    if (record->faceCount > kMaxFaces)
        record->faceCount = kMaxFaces;
    record->netPointCount = 0;
    for (int32_t f = 0; f < record->faceCount; ++f) {
        SolidFace& face = record->faces[f];
        // Net corners come through ReadFaceCornerList, which also raises netPointCount to the
        // largest net point used plus one. The solid's corners come from vertexLoops with no
        // face-count check.
        face.netCornerCount = ReadFaceCornerList(f, record, face.netCorners, &record->netPointCount);
        face.cornerCount = ReadCornerList(f, record->vertexLoops, face.corners);
    }
    record->netFaceCount = record->faceCount;
    // All kMaxPoints entries are cleared, not just the used ones, so nothing from an earlier build
    // stays marked or mapped.
    for (int32_t i = 0; i < kMaxPoints; ++i) {
        record->netPointUsed[i] = 0;
        record->netTableVertex[i] = kNoTableVertex;
    }
    if (record->netPointCount > kMaxPoints)
        record->netPointCount = kMaxPoints;
    // Every point below netPointCount is marked, including any the loops skip: loops that reach
    // points 0 to 8 but never 5 still mark all nine.
    for (int32_t i = 0; i < record->netPointCount; ++i)
        record->netPointUsed[i] = 1;
}

// Called after ResetSolidRecord on both non-static paths. generated = 1 sends BuildSolid to the
// generator instead of CopyStaticLoops, and halfTurn and lookupMode start at 1 for a generator to
// override.
void SetGeneratedDefaults(SolidRecord* record)
{
    // The reset gave back owned arrays; constant tables of an earlier build are let go too, so
    // that nothing is built from them.
    record->netTable = nullptr;
    record->vertices = nullptr;
    record->netLoops = nullptr;
    record->vertexLoops = nullptr;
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

// The frequency and base kind of each geodesic solid, from kind 82 on.
struct GeodesicRow {
    int32_t firstKind;
    int32_t lastKind;
    int32_t firstFrequency;
    int32_t baseKind;
};

// A kind in a row's range gets firstFrequency plus its distance from firstKind: the kind one after
// kSolidGeodesic4I2 builds at frequency 3 on the tetrahedron. This relies on each row's kinds
// being consecutive in the kind enumeration.
constexpr GeodesicRow kGeodesicRows[] = {
    {kSolidGeodesic4I2, kSolidGeodesic4I5, 2, kSolidTetrahedron},
    {kSolidGeodesic6I1, kSolidGeodesic6I5, 1, kSolidCube},
    {kSolidGeodesic8I2, kSolidGeodesic8I5, 2, kSolidOctahedron},
    {kSolidGeodesic12I1, kSolidGeodesic12I5, 1, kSolidDodecahedron},
    {kSolidGeodesic20I2, kSolidGeodesic20I5, 2, kSolidIcomap},
};

// Tries the generator families in a fixed order and stops at the first that takes the kind:
// geodesic ranges, conformal polygons, traced kinds, traced variants, sphericons, then the single
// kinds of the switch. A kind none of them takes builds nothing and keeps the empty record
// BuildSolid prepared. Only the rind generators receive fine.
void RunGenerator(SolidRecord* record, int32_t kind, BufferProcs* hostProcs, uint8_t fine)
{
    for (const GeodesicRow& row : kGeodesicRows) {
        if (kind >= row.firstKind && kind <= row.lastKind) {
            BuildGeodesicSolid(record, hostProcs, row.firstFrequency + kind - row.firstKind,
                               row.baseKind);
            return;
        }
    }
    // BuildConformalPolygonKind reports whether it built the kind; false lets the search go on.
    if (BuildConformalPolygonKind(record, kind, hostProcs))
        return;
    if (IsTracedKind(kind)) {
        BuildSolidFromTracedOutlines(record, hostProcs, kind);
        return;
    }
    if (IsTracedVariantKind(kind)) {
        BuildTracedVariantSolid(record, hostProcs, kind);
        return;
    }
    SphericonParams sphericon;
    // GetSphericonParams both recognises the kind and fills its parameters; sphericon is read only
    // when it returns true.
    if (GetSphericonParams(kind, &sphericon)) {
        BuildSphericonSolid(record, hostProcs, sphericon.n, sphericon.k, sphericon.plus,
                            sphericon.half);
        return;
    }
    switch (kind) {
    // Each pair of cases shares a rind generator and the same count. The petal-base and Isle of
    // Man kinds differ from the plain rinds only later, through centreOnPole and the unit frame in
    // BuildSolid.
    case kSolidRind1:
    case kSolidIsleOfMan:
        BuildRindSolid(record, hostProcs, 2, fine);
        break;
    case kSolidRind2:
    case kSolidRindPetalBase3:
        BuildRindSolid(record, hostProcs, 3, fine);
        break;
    case kSolidRind3:
    case kSolidRindPetalBase4:
        BuildRindSolid(record, hostProcs, 4, fine);
        break;
    case kSolidTattoo1:
        BuildStripCapSolid(record, hostProcs, 3);
        break;
    case kSolidTattoo2:
    case kSolidQuatretat:
        BuildStripCapSolid(record, hostProcs, 5);
        break;
    case kSolidThirtysphere:
        BuildThirtysphereSolid(record, hostProcs);
        break;
    case kSolidRhombicHexecontahedronA:
        BuildRhombicHexecontahedron(record, hostProcs, 8);
        break;
    case kSolidRhombicHexecontahedronB:
        BuildRhombicHexecontahedron(record, hostProcs, 9);
        break;
    case kSolidSpiralCap:
        BuildKind77Solid(record, hostProcs);
        break;
    case kSolidDevtet:
        BuildDevtetSolid(record, hostProcs);
        break;
    case kSolidConictet:
        BuildConictetSolid(record, hostProcs);
        break;
    default:
        break;
    }
}

}  // namespace

// True exactly when kStaticRows has a row for the kind. Whether its tables exist is not checked,
// so BuildSolid can still fall back to an empty net.
bool IsStaticSolidKind(int32_t kind)
{
    return FindStaticRow(kind) != nullptr;
}

int32_t ReadFaceCornerList(int32_t f, const SolidRecord* record, int32_t* ids, int32_t* maxCount)
{
    // Bounded by the record's face count as well as by the table, so a loop past faceCount is
    // never read even when the table holds one.
    if (f < 0 || f >= record->faceCount || !record->netLoops)
        return 0;
    const int16_t* loop = FindLoop(record->netLoops, f);
    return loop ? ReadLoop(loop, ids, maxCount) : 0;
}

// Unlike ReadFaceCornerList, this is bounded only by the table's terminators and length. On every
// failure path it still presets ids to -1.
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

// Sets kind, then resets the record through one of three branches. A static kind with tables found
// points the record at them, a procedural kind takes generator defaults and its own flags, and
// anything else gets the empty generated defaults. The unit frame is applied after all three, then
// generated decides between copying the static loops and running the generator with its unfolding.
// The static branch never sets generated, so it reaches CopyStaticLoops only if ResetSolidRecord
// leaves it 0. The third parameter is unused.
void BuildSolid(SolidRecord* record, int32_t kind, int32_t, BufferProcs* hostProcs,
                uint8_t fineDetail)
{
    record->kind = kind;
    const StaticRow* row = FindStaticRow(kind);
    StaticSolidTables tables{};
    // Flat-shape tables are tried before the static solid tables. A kind with a row but no tables
    // in either goes on to the procedural test.
    if (row && (FindFlatShapeTables(kind, &tables) || FindStaticSolidTables(kind, &tables))) {
        ResetSolidRecord(record, hostProcs);
        ApplyStaticRow(record, *row, tables);
    } else if (IsProceduralKind(kind)) {
        ResetSolidRecord(record, hostProcs);
        SetGeneratedDefaults(record);
        // These kinds get overlapFree 0; every other procedural kind is marked 1.
        const bool mayOverlap = kind == kSolidThirtysphere ||
                                kind == kSolidRhombicHexecontahedronA ||
                                kind == kSolidRhombicHexecontahedronB ||
                                (kind >= kSolidGeodesic4I2 && kind <= kSolidGeodesic20I5);
        record->overlapFree = mayOverlap ? 0 : 1;
        // These four kinds turn on uv mode, region reporting and island orientation mode together.
        // The spiral cap also drops the default half turn just below.
        if (kind == kSolidTattoo1 || kind == kSolidTattoo2 || kind == kSolidQuatretat ||
            kind == kSolidSpiralCap) {
            record->uvMode = 1;
            record->reportRegion = 1;
            record->islandOrientationMode = 1;
        }
        if (kind == kSolidSpiralCap)
            record->halfTurn = 0;
        // The petals drawn through a rind or the quatretat open every lune about the net's
        // centre, and near the flower's centre they magnify how far that centre lies from the
        // solid's half-turn axis: the middle of the net's bounds misses it by the unfolding's
        // rounding, so these nets are centred on where the axis comes out.
        record->centreOnPole = kind == kSolidIsleOfMan || kind == kSolidRindPetalBase3 ||
                               kind == kSolidRindPetalBase4 || kind == kSolidQuatretat;
    } else {
        // Kind 22, kind 80 and a static kind whose tables are missing build an empty net,
        // never one from the arrays an earlier build left behind.
        ResetSolidRecord(record, hostProcs);
        SetGeneratedDefaults(record);
    }
    // The ranges follow the kind enumeration, so a kind added between these bounds joins the unit
    // frame. Because this runs after the branches, it also applies when a static kind's tables
    // were missing.
    const bool unitFrame = (kind >= kSolidIsleOfMan && kind <= kSolidMonozagPetalBase) ||
                           (kind >= kSolidShurikenStar && kind <= kSolidPhenylCross) ||
                           kind == kSolidQuatretat;
    if (unitFrame) {
        record->unitFrame = 1;
        record->lookupOption = 0;
    }
    if (!record->generated) {
        CopyStaticLoops(record);
        return;
    }
    // A kind without a generator leaves an empty solid; no generator inherits the vertex
    // pairs an earlier one recorded.
    record->netFaceCount = 0;
    record->netPointCount = 0;
    record->vertexPairs[0] = -1;
    RunGenerator(record, kind, hostProcs, fineDetail);
    SolidPairItemsByGroup(record);
    UnfoldSolidToNet(record);
    // When the net has island joins, face normals are computed for ChooseIslandJoinEdge. Each
    // island of 1 to joinMaxFaces faces gets a join edge, while empty and larger islands are left
    // alone. The net is then unfolded a second time so the chosen edges take effect.
    if (NetHasIslandJoins(record)) {
        ComputeFaceNormals(record);
        for (int32_t island = 0; island < kMaxIslands; ++island) {
            const int32_t faces = record->islandFaceCount[island];
            if (faces >= 1 && faces <= record->joinMaxFaces)
                ChooseIslandJoinEdge(record, island);
        }
        UnfoldSolidToNet(record);
    }
    // Recounted from the finished net as the last used point plus one, so a net whose highest used
    // point is 41 gets 42, clamped to kMaxPoints.
    record->netPointCount = FindLastUsedNetPoint(record) + 1;
    if (record->netPointCount > kMaxPoints)
        record->netPointCount = kMaxPoints;
}
