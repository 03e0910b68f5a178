// One polyhedron and its unfolded net in one flat record of fixed capacities: the solid's
// vertices and faces, the net table, the placed net points and triangles, the frame the net is
// fitted into, and the options with which the builders describe the solid to the mappers.
#pragma once

#include <cstdint>

#include "projection/Plane.h"
#include "projection/Vec3.h"

struct BufferProcs;
struct WorkState;

constexpr int32_t kMaxPoints = 6010;  // vertices, net-table points, net points, net triangles
constexpr int32_t kMaxFaces = 3010;
constexpr int32_t kMinCorners = 3;
constexpr int32_t kMaxCorners = 10;
constexpr int32_t kMaxIslands = 25;
constexpr int32_t kMaxMarkers = 99;
constexpr int32_t kMaxGroups = 200;
constexpr int32_t kLoopTableLength = 30100;
constexpr double kVertexTolerance = 0.002;
constexpr uint16_t kNoTableVertex = 0xFFFF;
constexpr uint16_t kEmptyPairEntry = 0xFFFF;
constexpr int32_t kModuloRows = 10;
constexpr int32_t kModuloColumns = 22;
constexpr int32_t kNoCachedOutput = -9999;

// What the failing operation leaves in errorCode; the last failure wins.
enum SolidError : int32_t {
    kSolidErrorNone = 0,
    kSolidErrorNetFacesFull = 1,
    kSolidErrorFacesFull = 2,
    kSolidErrorRepeatedCorner = 3,
    kSolidErrorFreePointsFull = 4,
    kSolidErrorVerticesFull = 5,
    kSolidErrorNetTableFull = 6,
    kSolidErrorTrianglesFull = 7,
    kSolidErrorDuplicateFace = 8,
    kSolidErrorTooManyIslands = 9,
    kSolidErrorIndexOutOfRange = 10,
    kSolidErrorGroupRowOutOfRange = 11,
    kSolidErrorMarkersFull = 12,
};

// True when the build left a solid that cannot be used. A refused degenerate face (two equal
// corners in a row, as the rinds' and strips' pole and turn triangles give) is only noted: the
// rest of the solid is whole without it, though the sides of its seams need not share their
// vertices (the geometry export mends them).
inline bool SolidBuildFailed(int32_t errorCode)
{
    return errorCode != kSolidErrorNone && errorCode != kSolidErrorRepeatedCorner;
}

// A point on an edge of the solid: the fraction at of the way from vertex from to vertex to.
struct EdgePoint {
    int32_t from;
    int32_t to;
    double at;
};

// One placed point of the net and the matching point on the solid.
struct NetPoint {
    float x;
    float y;
    float X;
    float Y;
    float Z;
};

// One triangle of the net, as the point lookups see it.
struct NetTriangle {
    int32_t corners[3];   // net point indices
    int16_t face;         // the net face it covers, -1 unset
    int16_t other;        // a second face id, -1 none
    int16_t groupIndex;   // the face group index of its face, -1 unset
    int16_t aux;          // the island of its face; -1 on free triangles
    uint8_t marker;       // 1: a free triangle (tab, corner mark, marker) outside the drawn net
    uint8_t tabFlags[3];  // the edge from corner k to k + 1 carries a tab
    uint8_t exportFlag;
    uint8_t quadCell;  // the face is a three-cornered cell with a fourth point
    uint8_t noDraw;    // a hit counts as a miss
    float invArea;     // 1 / twice the signed area; 1 for a degenerate triangle
    float bounds[4];   // minimum x, maximum x, minimum y, maximum y
    double cornersXYZ[3][3];
};

// One face of the solid and, in the same record, the net face made from it.
struct SolidFace {
    int32_t netCorners[kMaxCorners];  // net-table indices, -1 past the last corner
    int32_t corners[kMaxCorners];     // vertex indices in cyclic order, -1 past the last
    float netCornerAngles[kMaxCorners];
    float cornerAngles[kMaxCorners];
    float edgeAngles[kMaxCorners];
    double netBounds[4];
    int32_t netCornerCount;
    int32_t cornerCount;
    uint8_t edgeFold[kMaxCorners];
    uint8_t edgeTraced[kMaxCorners];
    int32_t depth;
    uint16_t region;
    int16_t group;
    int32_t netLinks[kMaxCorners];
    int32_t netLinks2[kMaxCorners];
    int32_t neighbourFace[kMaxCorners];
    int32_t neighbourEdge[kMaxCorners];  // the neighbour's matching edge plus one
    uint32_t edgeFlags[kMaxCorners];
    int32_t label;
    uint8_t preferredStart;
    uint8_t edgeWalked[kMaxCorners];
    int32_t extraIds[2];
    int32_t extraId;
    double extra[3];
    int32_t sourceFace;
    int32_t cornerOffset;
    int32_t netFace;
    double cellCoefficients[2][3];
    double normal[3];
    float centroidDirectionF[3];
    Plane facePlane;
    uint8_t descFlagA;  // the sliver flag given with the face
    uint8_t sourceFlagA;
    uint8_t placed;
    uint8_t descFlagB;  // read by the cut and fold marking
};

struct MarkerEntry {
    uint8_t used;
    int32_t centreVertex;
    double point[3];
    int32_t group;
    int32_t value;
    double length;
    int32_t vertexIds[3];
    Plane markerPlane;
};

// The parameters of the last net build; outputCode -9999 marks the key invalid, failed a
// build that ended with an error. Besides the caller's arguments it holds what in the record
// selects the net: the selected face and where the single-face fit places it, so that one face
// laid out alone is never taken for another at the same turn.
struct NetBuildKey {
    int32_t outputCode;
    float frameWidth;
    float tabSize;
    uint32_t parameter;
    float angle;
    uint32_t layout;
    uint8_t buildFlag;
    uint8_t fullRender;
    uint8_t failed;
    int32_t selectedFace;
    float singleFaceOffset[2];
    float singleFaceScale;
};

struct SolidRecord {
    int32_t errorCode;
    // The four arrays and the two optional tables. They point at constant tables or at
    // blocks the record owns; only owned arrays are ever written.
    const double* netTable;  // x, y pairs
    const double* vertices;  // x, y, z triples
    const int16_t* netLoops;
    const int16_t* vertexLoops;
    const int16_t* netTableVertices;
    const int16_t* faceGroupTable;
    uint8_t alternateEdgeMarks;
    uint8_t generated;
    NetPoint netPoints[kMaxPoints];
    uint16_t netPointScratch[kMaxPoints];
    uint16_t vertexValence[kMaxPoints];
    uint16_t netTableVertex[kMaxPoints];
    uint16_t netTableIsland[kMaxPoints];
    uint8_t netPointUsed[kMaxPoints];
    int16_t netTableCursor;
    NetTriangle netTriangles[kMaxPoints];
    SolidFace faces[kMaxFaces];
    int32_t islandCount;
    int32_t restartPlacementPerIsland;
    double islandAngles[kMaxIslands];
    int32_t islandFaceCount[kMaxIslands];
    uint16_t pairTableA[500];
    uint16_t pairTableB[4000];
    uint8_t groupStarted[kMaxGroups];
    int16_t groupValues[kMaxGroups];
    int16_t groupIslandPairs[kMaxGroups][2];
    uint8_t reportRegion;
    uint8_t reportSourceGroup;
    uint8_t reportGroupIndex;
    uint8_t reportBackSide;
    float frame[4];
    float layoutParam;
    float fitScale;
    float invFitWidth;
    float invFitHeight;
    int32_t netPointCount;
    int32_t netTriangleCount;
    int32_t faceCount;
    int32_t selectedFace;
    int32_t netFaceCount;
    int32_t vertexCount;
    uint16_t lookupMode;
    float fittedBounds[4];
    float netCentre[2];
    float frameCentre[2];
    int32_t kind;
    int32_t flatShape;
    int32_t uvMode;
    uint8_t halfTurn;
    uint8_t mirrorX;
    uint8_t triangulationOption;
    uint8_t recursiveUnfold;
    uint8_t overlapFree;
    uint8_t exportHalfTurn;
    uint8_t joinIslands;
    int32_t cutFoldMode;
    int32_t joinMaxFaces;
    uint8_t ownsArrays;
    uint8_t blendBand;
    uint8_t lookupOption;
    uint8_t unitFrame;
    uint8_t preferGroupStart;
    double blendBandWidth;
    intptr_t arrayTokens[4];
    double pivot[3];
    int32_t pivotFace;
    float singleFaceOffset[2];
    float singleFaceScale;
    uint8_t useFixedBounds;
    int32_t tableNet;
    int32_t islandOrientationMode;
    float fixedBounds[4];
    int32_t netPointLink[kMaxPoints];
    int32_t secondKindCode;
    int32_t vertexPairs[kMaxPoints];
    int32_t anchorIds[6];
    // Where the axis of the half turn that takes a rind or strip solid onto itself comes out, as a
    // point on an edge that carries it (from -1: none); with centreOnPole the fitted net is moved
    // to put it on the frame's centre.
    EdgePoint pole;
    uint8_t centreOnPole;
    MarkerEntry markers[kMaxMarkers];
    int32_t groupMarker[kMaxGroups];
    int32_t valueMarkers[kMaxGroups][2];
    int32_t markerCount;
    int32_t moduloTable[kModuloRows][kModuloColumns];
    WorkState* owner;
    NetBuildKey cacheKey;
    uint8_t netMatchMismatch;  // an assignment of the net-face matching failed its angle check
};

// Writable views of the owned arrays; null while the record reads constant tables.
double* SolidOwnedNetTable(SolidRecord* record);
double* SolidOwnedVertices(SolidRecord* record);

// An empty record; every record is initialised once before first use.
void SolidRecordInit(SolidRecord* record, WorkState* owner);
// The same for a record whose bytes are all zero already (in a freshly cleared block): it is not
// cleared again, which would bring in the pages of its 3 MB that no build writes.
void SolidRecordInitZeroed(SolidRecord* record, WorkState* owner);
// Frees owned arrays, allocates all four and clears the counts and the first faceLimit faces'
// links and neighbours. False (and no arrays) when memory is short.
bool SolidAllocArrays(SolidRecord* record, BufferProcs* hostProcs, int32_t reserved,
                      int32_t faceLimit);
// Frees the arrays when the record owns them, and with them the cached net built on them;
// constant tables are left alone.
void SolidFreeArrays(SolidRecord* record, BufferProcs* hostProcs);
// Frees owned arrays and puts every option back to its default.
void ResetSolidRecord(SolidRecord* record, BufferProcs* hostProcs);
void ClearSolidCounts(SolidRecord* record);
// Clears everything a new net needs: faces, triangles, net-table marks and markers.
void ClearSolidFaces(SolidRecord* record);
void ResetFaceVertexLinks(SolidRecord* record, int32_t n);
void ResetFaceNeighbours(SolidRecord* record, int32_t n);
void InvalidateNetBuildKey(SolidRecord* record);
// After a render: a build that failed may be tried again by the next request.
void ForgetFailedNetBuild(SolidRecord* record);

// The lowest vertex strictly within r of point, -1 when none.
int32_t FindVertexNear(const SolidRecord* record, Vec3 point, double r);
int32_t FindVertexNearDefault(const SolidRecord* record, Vec3 point);
// The vertex within r of point, else a new vertex (added = 1); -1 and error 5 when full.
int32_t FindOrAddVertex(SolidRecord* record, Vec3 point, double r, int32_t* added);
int32_t FindOrAddVertexDefault(SolidRecord* record, Vec3 point);

// False (error 10, outputs untouched) for an index outside the table.
bool GetNetTablePoint(int32_t i, SolidRecord* record, double* x, double* y);
// Vertex reads give (0, 0, 0) and false for an index outside the used vertices.
bool GetVertexXYZ(int32_t i, const SolidRecord* record, double* x, double* y, double* z);
bool GetVertex(int32_t i, const SolidRecord* record, Vec3* out);
// The vertex as the net build reads it: (x s m, y s, z), s = -1 with halfTurn, m = -1 with
// mirrorX.
bool GetVertexOriented(Vec3* out, int32_t i, const SolidRecord* record);
void FaceCentroid(const SolidRecord* record, int32_t f, Vec3* out);
int32_t FindMaxFaceVertexId(const SolidRecord* record);
int32_t FindMaxFaceNetPointId(const SolidRecord* record);
int32_t NetTriangleGroupDiffers(const SolidRecord* record, int32_t t, int32_t island);

// Net corner k shows source corner (k + cornerOffset) modulo the count, and back.
void MapNetCornerToSolidCorner(int32_t netFace, int32_t k, int32_t* sourceFace, int32_t* corner,
                               const SolidRecord* record);
void MapSolidCornerToNetCorner(int32_t face, int32_t k, int32_t* netFace, int32_t* corner,
                               const SolidRecord* record);
// The solid vertex that corner k of net face netFace shows; -1 when it shows none.
int32_t NetCornerVertex(const SolidRecord* record, int32_t netFace, int32_t k);
void ClearEdgeTraceMarks(SolidRecord* record);

// Face labels, for face indices 0 to 3009 only.
void SolidSetFaceLabel(int32_t face, int32_t label, SolidRecord* solid);
int32_t SolidGetFaceLabel(int32_t face, const SolidRecord* solid);
void SolidFillFaceLabels(int32_t label, SolidRecord* solid);
