// Face normals and corner angles of the solid and of its net, and the links between net faces.
#include "solids/FaceGeometry.h"

#include <cmath>

#include "projection/Plane.h"
#include "solids/EdgeIndex.h"

namespace {

// The angle between two unit vectors; rounding may push their dot product past 1.
double AngleBetween(Vec3 a, Vec3 b)
{
    double c = Vec3Dot(a, b);
    if (c > 1.0)
        c = 1.0;
    if (c < -1.0)
        c = -1.0;
    return std::acos(c);
}

Vec3 NetTablePoint(const SolidRecord* record, int32_t i)
{
    if (i < 0 || i >= kMaxPoints || !record->netTable)
        return Vec3{0.0, 0.0, 0.0};
    return Vec3{record->netTable[2 * i], record->netTable[2 * i + 1], 0.0};
}

// Links edge k of face f with net face g when g runs the same net edge the other way.
bool LinkAcross(SolidRecord* record, int32_t f, int32_t k, int32_t g)
{
    SolidFace& face = record->faces[f];
    SolidFace& other = record->faces[g];
    const int32_t n = face.netCornerCount;
    const int32_t m = other.netCornerCount;
    const int32_t point = face.netCorners[k];
    const int32_t following = face.netCorners[(k + 1) % n];
    for (int32_t j = 0; j < m; ++j) {
        if (other.netCorners[j] != point)
            continue;
        const int32_t before = (j + m - 1) % m;
        if (other.netCorners[before] != following)
            continue;
        face.netLinks[k] = g;
        face.netLinks2[k] = j;
        other.netLinks[before] = f;
        other.netLinks2[before] = (k + 1) % n;
        return true;
    }
    return false;
}

// The face that the scan of LinkNetFaceEdges would link edge k of face f with: the first
// later face of the batch that runs the edge the other way, else the first such face before
// the batch; -1 for none.
int32_t FirstFaceAcross(const EdgeIndex* index, const SolidRecord* record, int32_t f, int32_t k,
                        int32_t first, int32_t end)
{
    const SolidFace& face = record->faces[f];
    const int32_t point = face.netCorners[k];
    const int32_t following = face.netCorners[(k + 1) % face.netCornerCount];
    int32_t n = 0;
    const DirectedEdge* across = EdgeIndexFind(index, following, point, &n);
    for (int32_t i = 0; i < n; ++i) {
        if (across[i].face > f && across[i].face < end)
            return across[i].face;
    }
    for (int32_t i = 0; i < n; ++i) {
        if (across[i].face < first)
            return across[i].face;
    }
    return -1;
}

}  // namespace

int32_t NextCorner(const SolidRecord* record, int32_t face, int32_t k)
{
    const int32_t n = record->faces[face].cornerCount;
    return n > 0 ? (k + 1) % n : 0;
}

int32_t PrevCorner(const SolidRecord* record, int32_t face, int32_t k)
{
    const int32_t n = record->faces[face].cornerCount;
    return n > 0 ? (n + k - 1) % n : 0;
}

bool GetNeighbourEdge(int32_t face, int32_t k, const SolidRecord* record, int32_t* neighbour,
                      int32_t* edge)
{
    *neighbour = -1;
    *edge = -1;
    if (face < 0 || face >= kMaxFaces || k < 0 || k >= kMaxCorners)
        return false;
    const int32_t g = record->faces[face].neighbourFace[k];
    if (g < 0 || g >= kMaxFaces)
        return false;
    const int32_t n = record->faces[g].cornerCount;
    if (n < 1)
        return false;
    *neighbour = g;
    *edge = ((n + record->faces[face].neighbourEdge[k] - 1) % n + n) % n;
    return true;
}

int32_t PolygonOrientation(const FlatFace* polygon)
{
    const int32_t n = polygon->cornerCount;
    if (n < 1)
        return 0;
    int32_t best = 0;
    for (int32_t k = 1; k < n; ++k) {
        const float y = float(polygon->corners[k].y);
        const float bestY = float(polygon->corners[best].y);
        if (y < bestY || (y == bestY && float(polygon->corners[k].x) > float(polygon->corners[best].x)))
            best = k;
    }
    const NetTableSlot& p = polygon->corners[(best + n - 1) % n];
    const NetTableSlot& b = polygon->corners[best];
    const NetTableSlot& q = polygon->corners[(best + 1) % n];
    // The turn is taken from the edges at the lowest point, in double precision: a sliver's
    // turn is far smaller than the rounding of products of its coordinates in single precision,
    // which gave it a random sense and laid it mirrored.
    const double s = (p.y - b.y) * (q.x - b.x) - (p.x - b.x) * (q.y - b.y);
    return s > 0.0 ? 1 : (s < 0.0 ? -1 : 0);
}

void ComputeFaceNormals(SolidRecord* record)
{
    for (int32_t f = 0; f < record->faceCount; ++f) {
        SolidFace& face = record->faces[f];
        const int32_t c = face.cornerCount;
        // A face without corners has no normal of its own: it must not take its neighbour's.
        if (c < 1) {
            for (double& n : face.normal)
                n = 0.0;
            continue;
        }
        Vec3 a{0.0, 0.0, 0.0};
        Vec3 b{0.0, 0.0, 0.0};
        for (int32_t k = 0; k < c; ++k) {
            Vec3 p, v, q;
            GetVertex(face.corners[(k + c - 1) % c], record, &p);
            GetVertex(face.corners[k], record, &v);
            GetVertex(face.corners[(k + 1) % c], record, &q);
            a = Vec3Normalized(Vec3Sub(p, v));
            b = Vec3Normalized(Vec3Sub(q, v));
            face.cornerAngles[k] = float(AngleBetween(a, b));
        }
        Vec3 normal = Vec3Cross(b, a);
        Vec3NormalizeSafe(&normal);
        // The flattening reads the stored normal, so it is stored before the face is laid.
        face.normal[0] = normal.x;
        face.normal[1] = normal.y;
        face.normal[2] = normal.z;
        FlatFace flat;
        FlattenFace(record, f, &flat, 0);
        if (PolygonOrientation(&flat) == -1) {
            normal = Vec3Scale(-1.0, normal);
            face.normal[0] = normal.x;
            face.normal[1] = normal.y;
            face.normal[2] = normal.z;
        }
        Vec3 anchor;
        GetVertex(face.corners[0], record, &anchor);
        PlaneFromPointNormal(anchor, normal, &face.facePlane);
    }
}

void ComputeNetCornerAngles(SolidRecord* record)
{
    for (int32_t f = 0; f < record->faceCount; ++f) {
        SolidFace& face = record->faces[f];
        const int32_t c = face.netCornerCount;
        for (int32_t k = 0; k < c && k < kMaxCorners; ++k) {
            const Vec3 p = NetTablePoint(record, face.netCorners[(k + c - 1) % c]);
            const Vec3 v = NetTablePoint(record, face.netCorners[k]);
            const Vec3 q = NetTablePoint(record, face.netCorners[(k + 1) % c]);
            const Vec3 a = Vec3Normalized(Vec3Sub(p, v));
            const Vec3 b = Vec3Normalized(Vec3Sub(q, v));
            face.netCornerAngles[k] = float(AngleBetween(a, b));
            face.edgeAngles[k] = float(AngleBetween(b, Vec3{0.0, 1.0, 0.0}));
        }
    }
}

void LinkNetFaceEdges(SolidRecord* record, int32_t first, int32_t count)
{
    // A face of the batch looks at the later faces of the batch and, when the batch starts
    // past face 0 (one face just added), at every face laid before it. A batch of several
    // finds the first such face through the sorted net edges.
    const int32_t end = first + count < kMaxFaces ? first + count : kMaxFaces;
    EdgeIndex index{nullptr, 0};
    const bool indexed = count > 1 && EdgeIndexBuild(&index, record, end, kNetCornerList);
    for (int32_t f = first; f < end; ++f) {
        SolidFace& face = record->faces[f];
        for (int32_t k = 0; k < face.netCornerCount; ++k) {
            const int32_t point = face.netCorners[k];
            if (point >= 0 && point < kMaxPoints)
                record->netPointScratch[point]++;
            bool linked = face.netLinks[k] >= 0;
            if (!linked && indexed) {
                const int32_t g = FirstFaceAcross(&index, record, f, k, first, end);
                if (g >= 0)
                    LinkAcross(record, f, k, g);
                continue;
            }
            for (int32_t g = f + 1; g < end && !linked; ++g)
                linked = LinkAcross(record, f, k, g);
            for (int32_t g = 0; g < first && !linked; ++g)
                linked = LinkAcross(record, f, k, g);
        }
    }
    EdgeIndexFree(&index);
}

void RelinkAllNetFaces(SolidRecord* record, int32_t n)
{
    ResetFaceVertexLinks(record, n);
    LinkNetFaceEdges(record, 0, n);
}

void LinkNewNetFace(SolidRecord* record, int32_t face)
{
    LinkNetFaceEdges(record, face, 1);
}
