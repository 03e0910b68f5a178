// Net triangles: triangulation, tabs, the point test and the cell map.
#include "solids/NetTriangles.h"

#include <cmath>

#include "projection/SphereCoords.h"
#include "solids/FaceGroups.h"
#include "solids/FaceInterpolation.h"
#include "solids/NetTable.h"

namespace {

constexpr float kTabSlant = 0.57735026f;      // tan 30 degrees
constexpr float kWideTabSlant = 1.0355303f;   // tan 46 degrees
constexpr float kEdgeTolerance = -1e-6f;
constexpr double kFlatArea = 0.0;

// Twice the signed area of triangle a, b, c, positive when the corners turn left; for (0, 0), (1,
// 0), (0, 1) it gives 1 × 1 − 0 × 0 = 1.
double Cross(Complex a, Complex b, Complex c)
{
    return (b.re - a.re) * (c.im - a.im) - (b.im - a.im) * (c.re - a.re);
}

bool ValidPoint(int32_t p)
{
    return p >= 0 && p < kMaxPoints;
}

// An index outside the point table, such as a fourth point of −1, reads as the origin, so nothing
// is read outside the array.
Complex NetPointOf(const SolidRecord* record, int32_t p)
{
    return ValidPoint(p) ? Complex{double(record->netPoints[p].x), double(record->netPoints[p].y)}
                         : Complex{0.0, 0.0};
}

// A candidate ear is cut when it turns the way the polygon does and no other point of the
// polygon lies inside it.
bool IsEar(const Complex* p, int32_t n, int32_t i, double sense)
{
    const int32_t i1 = (i + 1) % n;
    const int32_t i2 = (i + 2) % n;
    const double area = Cross(p[i], p[i1], p[i2]);
    // sense carries the sign of the polygon's turn, so the product is positive only for a corner
    // that turns with the polygon; a straight corner (area 0) is never cut.
    if (area * sense <= kFlatArea)
        return false;
    // Visits every corner other than the three of the candidate, from the one after i2 round to
    // the one before i.
    for (int32_t k = (i2 + 1) % n; k != i; k = (k + 1) % n) {
        // The three weights of p[k] in the candidate; area is nonzero here. Since the test is
        // strict, a point lying on an ear's edge does not block the cut.
        const double a0 = Cross(p[k], p[i1], p[i2]) / area;
        const double a1 = Cross(p[i], p[k], p[i2]) / area;
        const double a2 = Cross(p[i], p[i1], p[k]) / area;
        if (a0 > 0.0 && a1 > 0.0 && a2 > 0.0)
            return false;
    }
    return true;
}

// Writes at the current count and advances it only on success; false tells the caller to stop
// cutting.
bool AppendTriangle(SolidRecord* record, int32_t f, int32_t a, int32_t b, int32_t c, int32_t other)
{
    if (!AddNetTriangle(record->netTriangleCount, record, f, a, b, c, other))
        return false;
    record->netTriangleCount++;
    return true;
}

// A triangle outside the drawn net: a tab, a corner mark or a copied marker.
void SetFreeTriangle(NetTriangle* triangle, int32_t a, int32_t b, int32_t c, int32_t face,
                     int32_t group)
{
    triangle->corners[0] = a;
    triangle->corners[1] = b;
    triangle->corners[2] = c;
    triangle->face = int16_t(face);
    triangle->other = -1;
    triangle->groupIndex = int16_t(group);
    triangle->aux = -1;
    // Marker 1 sets free triangles apart from net triangles (marker 0), which
    // CopyTriangleSolidPoints alone fills with solid points.
    triangle->marker = 1;
    triangle->noDraw = 0;
    triangle->quadCell = 0;
    // Cleared flags keep AddAllTabTriangles from putting a tab on a free triangle.
    for (uint8_t& flag : triangle->tabFlags)
        flag = 0;
}

// The texture coordinate of a direction for the cells of uv solids.
Complex TextureCoordinate(Vec3 v)
{
    DirectionToUvInBand(&v);
    return Complex{v.x, v.y};
}

}  // namespace

// a, b and c are corner positions within face f; netCorners turns them into net point indexes.
bool AddNetTriangle(int32_t t, SolidRecord* record, int32_t f, int32_t a, int32_t b, int32_t c,
                    int32_t other)
{
    // Refused when the table is full, even if t itself lies in range.
    if (record->netTriangleCount >= kMaxPoints || t < 0 || t >= kMaxPoints) {
        record->errorCode = kSolidErrorTrianglesFull;
        return false;
    }
    const SolidFace& face = record->faces[f];
    const int32_t n = face.netCornerCount;
    NetTriangle& triangle = record->netTriangles[t];
    triangle.corners[0] = face.netCorners[a];
    triangle.corners[1] = face.netCorners[b];
    triangle.corners[2] = face.netCorners[c];
    triangle.face = int16_t(f);
    triangle.other = int16_t(other);
    triangle.groupIndex = int16_t(GetFaceGroupIndex(f, record));
    triangle.aux = int16_t(face.region);
    triangle.marker = 0;
    triangle.noDraw = face.sourceFlagA;
    // Only an edge of the face itself carries a tab, never a diagonal.
    triangle.tabFlags[0] = face.edgeFold[a] && b == (a + 1) % n ? 1 : 0;
    triangle.tabFlags[1] = face.edgeFold[b] && c == (b + 1) % n ? 1 : 0;
    triangle.tabFlags[2] = face.edgeFold[c] && a == (c + 1) % n ? 1 : 0;
    // Marks triangles of a face that has a fourth point linked in extraIds[1].
    triangle.quadCell = face.extraIds[1] != -1 ? 1 : 0;
    triangle.exportFlag = 0;
    return true;
}

void TriangulateNetFace(int32_t f, SolidRecord* record)
{
    FlatFace flat;
    LoadNetFaceAsFlatFace(&flat, f, record);
    // The face's sourceFace is handed on to every triangle as other.
    const int32_t other = record->faces[f].sourceFace;
    int32_t n = flat.cornerCount;
    if (n < 3)
        return;
    Complex points[kMaxCorners];
    // corners keeps each point's position in the face while points shift down after each cut.
    int32_t corners[kMaxCorners];
    double sense = 0.0;
    for (int32_t k = 0; k < n; ++k) {
        points[k] = Complex{flat.corners[k].x, flat.corners[k].y};
        corners[k] = k;
    }
    // Shoelace sum whose sign gives the turn of the outline; a unit square laid counterclockwise
    // gives +2.
    for (int32_t k = 0; k < n; ++k) {
        const Complex& a = points[k];
        const Complex& b = points[(k + 1) % n];
        sense += a.re * b.im - b.re * a.im;
    }
    int32_t i = 0;
    int32_t misses = 0;
    // Each cut removes one corner, so an outline of n corners yields n − 2 triangles.
    while (n > 3) {
        // After a cut, i stays where it was, so the next test starts one corner further on in the
        // shortened outline.
        i = (i + 1) % n;
        if (!IsEar(points, n, i, sense)) {
            // A full turn without an ear (an outline that overlaps itself): fan the rest.
            if (++misses < n)
                continue;
            // The fan runs from corners[0] over every pair of neighbouring corners left.
            for (int32_t k = 1; k + 1 < n; ++k) {
                if (!AppendTriangle(record, f, corners[0], corners[k], corners[k + 1], other))
                    return;
            }
            return;
        }
        misses = 0;
        const int32_t i1 = (i + 1) % n;
        const int32_t i2 = (i + 2) % n;
        if (!AppendTriangle(record, f, corners[i], corners[i1], corners[i2], other))
            return;
        // Drops the middle corner i1 by shifting later entries down; when i1 wraps to 0, the first
        // entry is the one removed.
        for (int32_t k = i1; k + 1 < n; ++k) {
            points[k] = points[k + 1];
            corners[k] = corners[k + 1];
        }
        --n;
    }
    // The last three corners left form the final triangle.
    AppendTriangle(record, f, corners[0], corners[1], corners[2], other);
}

void AddFreeTriangle(SolidRecord* record, float x0, float y0, float x1, float y1, float x2,
                     float y2, int32_t face, int32_t island)
{
    // Room is needed for three new points in the point table.
    if (record->netPointCount + 3 >= kMaxPoints) {
        record->errorCode = kSolidErrorFreePointsFull;
        return;
    }
    const int32_t p = record->netPointCount;
    const float xs[3] = {x0, x1, x2};
    const float ys[3] = {y0, y1, y2};
    for (int32_t k = 0; k < 3; ++k) {
        record->netPoints[p + k] = NetPoint{xs[k], ys[k], 1.0f, 1.0f, 1.0f};
        record->netPointUsed[p + k] = 1;
    }
    record->netPointCount += 3;
    if (record->netTriangleCount + 1 >= kMaxPoints) {
        record->errorCode = kSolidErrorTrianglesFull;
        return;
    }
    // island is stored as the triangle's group index.
    SetFreeTriangle(&record->netTriangles[record->netTriangleCount++], p, p + 1, p + 2, face,
                    island);
}

// Tab height is h times the edge length, and each end is pulled inward by s × h times that length.
// For a = (0, 0), b = (1, 0), h = 0.1 and s = tan 30°, the outer corners are (0.0577, −0.1) and
// (0.9423, −0.1).
void TabOuterCorners(const SolidRecord* record, float ax, float ay, float bx, float by, float* outer)
{
    const float h = record->layoutParam;
    // The slants give the tab's sides a lean of 30° from the edge normal, or 46° under option 1.
    const float s = record->triangulationOption == 1 ? kWideTabSlant : kTabSlant;
    const float ex = bx - ax, ey = by - ay;
    // (ey, -ex) points to the right of the edge: outside a face whose corners turn left.
    const float nx = ey, ny = -ex;
    outer[0] = ax + h * nx + s * h * ex;
    outer[1] = ay + h * ny + s * h * ey;
    outer[2] = bx + h * nx - s * h * ex;
    outer[3] = by + h * ny - s * h * ey;
}

void AddTabTriangles(SolidRecord* record, int32_t t, int32_t k)
{
    const NetTriangle source = record->netTriangles[t];
    // Edge k runs from corner k to corner k + 1 of the triangle.
    const int32_t a = source.corners[k];
    const int32_t b = source.corners[(k + 1) % 3];
    if (!ValidPoint(a) || !ValidPoint(b))
        return;
    float outer[4];
    TabOuterCorners(record, record->netPoints[a].x, record->netPoints[a].y, record->netPoints[b].x,
                    record->netPoints[b].y, outer);
    if (record->netPointCount + 2 >= kMaxPoints) {
        record->errorCode = kSolidErrorFreePointsFull;
        return;
    }
    const int32_t p = record->netPointCount;
    const int32_t q = p + 1;
    record->netPoints[p] = NetPoint{outer[0], outer[1], 1.0f, 1.0f, 1.0f};
    record->netPoints[q] = NetPoint{outer[2], outer[3], 1.0f, 1.0f, 1.0f};
    record->netPointUsed[p] = 1;
    record->netPointUsed[q] = 1;
    record->netPointCount += 2;
    if (record->netTriangleCount + 2 >= kMaxPoints) {
        record->errorCode = kSolidErrorTrianglesFull;
        return;
    }
    // Splits the quadrilateral a, p, q, b into two triangles that share the diagonal p–b.
    const int32_t triangles[2][3] = {{a, p, b}, {p, q, b}};
    const int32_t group = GetFaceGroupIndex(source.face, record);
    for (const auto& corners : triangles)
        SetFreeTriangle(&record->netTriangles[record->netTriangleCount++], corners[0], corners[1],
                        corners[2], source.face, group);
}

void AddAllTabTriangles(SolidRecord* record)
{
    // The count is taken before the loop, so tabs appended during it are never visited.
    const int32_t count = record->netTriangleCount;
    for (int32_t t = 0; t < count; ++t) {
        for (int32_t k = 0; k < 3; ++k) {
            if (record->netTriangles[t].tabFlags[k])
                AddTabTriangles(record, t, k);
        }
    }
}

void PrepareNetTriangle(int32_t t, SolidRecord* record)
{
    NetTriangle& triangle = record->netTriangles[t];
    for (int32_t corner : triangle.corners) {
        if (!ValidPoint(corner)) {
            record->errorCode = kSolidErrorIndexOutOfRange;
            return;
        }
    }
    double x[3];
    double y[3];
    for (int32_t k = 0; k < 3; ++k) {
        x[k] = record->netPoints[triangle.corners[k]].x;
        y[k] = record->netPoints[triangle.corners[k]].y;
    }
    // Twice the signed area of the triangle. A triangle with no area gets 1.0, so the later
    // weights become raw cross products and no division by zero happens.
    const double d = (y[2] - y[0]) * (x[1] - x[0]) - (y[1] - y[0]) * (x[2] - x[0]);
    triangle.invArea = d == 0.0 ? 1.0f : float(1.0 / d);
    // Bounds are stored as minimum x, maximum x, minimum y, maximum y.
    triangle.bounds[0] = float(std::fmin(x[0], std::fmin(x[1], x[2])));
    triangle.bounds[1] = float(std::fmax(x[0], std::fmax(x[1], x[2])));
    triangle.bounds[2] = float(std::fmin(y[0], std::fmin(y[1], y[2])));
    triangle.bounds[3] = float(std::fmax(y[0], std::fmax(y[1], y[2])));
}

bool NetTriangleContains(int32_t t, float x, float y, float* w0, float* w1, float* w2,
                         const SolidRecord* record)
{
    const NetTriangle& triangle = record->netTriangles[t];
    // Only x is checked against the bounds; y is left to the weight tests.
    if (x < triangle.bounds[0] || x > triangle.bounds[1])
        return false;
    const NetPoint& p0 = record->netPoints[triangle.corners[0]];
    const NetPoint& p1 = record->netPoints[triangle.corners[1]];
    const NetPoint& p2 = record->netPoints[triangle.corners[2]];
    const float ax = p0.x - x, ay = p0.y - y;
    const float bx = p1.x - x, by = p1.y - y;
    const float cx = p2.x - x, cy = p2.y - y;
    *w0 = (bx * cy - by * cx) * triangle.invArea;
    // The slightly negative tolerance keeps a point lying on an edge shared by two triangles from
    // being missed by rounding. The weights already written stay set when the test fails.
    if (*w0 < kEdgeTolerance)
        return false;
    *w1 = (cx * ay - cy * ax) * triangle.invArea;
    if (*w1 < kEdgeTolerance)
        return false;
    *w2 = (ax * by - ay * bx) * triangle.invArea;
    return *w2 >= kEdgeTolerance;
}

void GetNetTriangleCorner3D(int32_t t, int32_t k, double* xyz, const SolidRecord* record)
{
    // Reads the values CopyTriangleSolidPoints stored.
    const double* corner = record->netTriangles[t].cornersXYZ[k];
    xyz[0] = corner[0];
    xyz[1] = corner[1];
    xyz[2] = corner[2];
}

void MapNetTriangleCornerToFace(const SolidRecord* record, int32_t t, int32_t k, int32_t* face,
                                int32_t* corner)
{
    const NetTriangle& triangle = record->netTriangles[t];
    *face = triangle.face;
    *corner = -1;
    if (triangle.face < 0) {
        *face = -1;
        return;
    }
    const SolidFace& net = record->faces[triangle.face];
    for (int32_t c = 0; c < net.netCornerCount; ++c) {
        // A point that is no corner of the face, such as a tab's outer point, leaves corner at −1;
        // a repeated point keeps the last match.
        if (net.netCorners[c] == triangle.corners[k])
            *corner = c;
    }
}

// For each solid face with extraIds[0] set, finds the net face made from it. The corner after
// netLinks2[2] in the face linked across edge 2 is then stored as that net face's fourth point.
void LinkTriangleFourthPoints(SolidRecord* record)
{
    for (int32_t f = 0; f < record->faceCount; ++f) {
        if (record->faces[f].extraIds[0] == -1)
            continue;
        int32_t n = -1;
        int32_t c = -1;
        MapSolidCornerToNetCorner(f, 0, &n, &c, record);
        // (0, 0) also answers a face that no net face was made from.
        if (n < 0 || c < 0 || record->faces[n].sourceFace != f)
            continue;
        SolidFace& net = record->faces[n];
        const int32_t m = net.netLinks[2];
        // Skips a missing link or a face across it that has no corners.
        if (m < 0 || m >= kMaxFaces || record->faces[m].netCornerCount < 1)
            continue;
        const SolidFace& across = record->faces[m];
        const int32_t q = across.netCorners[(net.netLinks2[2] + 1) % across.netCornerCount];
        if (q != -1)
            net.extraIds[1] = q;
    }
}

void ComputeBilinearCoefficients(Complex a, Complex b, Complex c, Complex d, double* k0,
                                 double* k1, double* k2)
{
    *k0 = (b.im - a.im) * (c.re - d.re) - (b.re - a.re) * (c.im - d.im);
    *k1 = 2.0 * a.im * c.re - b.im * c.re - 2.0 * a.re * c.im + b.re * c.im - a.im * d.re +
          a.re * d.im;
    *k2 = *k0 == 0.0 ? 1.0 : 0.5 / *k0;
}

double SolveBilinearParameter(Complex a, Complex b, Complex c, Complex d, Complex p, double k0,
                              double k1, double k2)
{
    // bb and q are the linear and constant terms of k0 t² + bb t + q = 0.
    const double bb = (a.re * p.im - a.im * p.re) - (b.re * p.im - b.im * p.re) -
                      (c.re * p.im - c.im * p.re) + (d.re * p.im - d.im * p.re) + k1;
    const double q = (a.im * p.re - a.re * p.im) + c.re * p.im - a.im * c.re - c.im * p.re +
                     a.re * c.im;
    double discriminant = bb * bb - 4.0 * k0 * q;
    // A negative discriminant is clamped to 0, which gives the root −bb / (2 × k0).
    if (discriminant < 0.0)
        discriminant = 0.0;
    const double root = std::sqrt(discriminant);
    // The root (-b + sqrt(b^2 - 4 k0 q)) / (2 k0), written so that it stays exact as k0
    // vanishes: a parallelogram cell (k0 = 0) solves the linear equation b t + q = 0.
    if (bb > 0.0)
        return -2.0 * q / (bb + root);
    if (k0 != 0.0)
        return (-bb + root) * k2;
    // With both k0 and bb zero, the parameter is taken as 0.
    return bb != 0.0 ? -q / bb : 0.0;
}

void PrepareNetCells(SolidRecord* record)
{
    for (int32_t f = 0; f < record->netFaceCount; ++f) {
        SolidFace& face = record->faces[f];
        // Only three-cornered net faces that carry a fourth point become cells.
        if (face.netCornerCount != 3 || face.extraIds[1] == -1)
            continue;
        const Complex p0 = NetPointOf(record, face.netCorners[0]);
        const Complex p1 = NetPointOf(record, face.netCorners[1]);
        const Complex p2 = NetPointOf(record, face.netCorners[2]);
        const Complex p3 = NetPointOf(record, face.extraIds[1]);
        double* first = face.cellCoefficients[0];
        double* second = face.cellCoefficients[1];
        // The corner orders must match those NetCellPointToDirection passes to the solver: u uses
        // p0, p1, p3, p2 and v uses p1, p2, p0, p3.
        ComputeBilinearCoefficients(p0, p1, p3, p2, &first[0], &first[1], &first[2]);
        ComputeBilinearCoefficients(p1, p2, p0, p3, &second[0], &second[1], &second[2]);
    }
}

void CopyTriangleSolidPoints(SolidRecord* record)
{
    for (int32_t t = 0; t < record->netTriangleCount; ++t) {
        NetTriangle& triangle = record->netTriangles[t];
        // Free triangles are skipped; an out-of-range corner receives a default NetPoint.
        if (triangle.marker != 0)
            continue;
        for (int32_t k = 0; k < 3; ++k) {
            const int32_t p = triangle.corners[k];
            const NetPoint point = ValidPoint(p) ? record->netPoints[p] : NetPoint{};
            triangle.cornersXYZ[k][0] = point.X;
            triangle.cornersXYZ[k][1] = point.Y;
            triangle.cornersXYZ[k][2] = point.Z;
        }
    }
}

void NetCellPointToDirection(int32_t t, float x, float y, Vec3f* direction,
                             const SolidRecord* record)
{
    // Stays (1, 0, 0) when the triangle is no cell, a vertex is missing or uvMode is neither 0 nor
    // 1, so the result after negation is (−1, 0, 0).
    Vec3f d{1.0f, 0.0f, 0.0f};
    const int32_t f = record->netTriangles[t].face;
    const SolidFace* face = f >= 0 && f < kMaxFaces ? &record->faces[f] : nullptr;
    const int32_t q = face ? face->extraIds[1] : -1;
    if (face && face->netCornerCount == 3 && ValidPoint(q)) {
        const Complex p0 = NetPointOf(record, face->netCorners[0]);
        const Complex p1 = NetPointOf(record, face->netCorners[1]);
        const Complex p2 = NetPointOf(record, face->netCorners[2]);
        const Complex p3 = NetPointOf(record, q);
        const Complex p{double(x), double(y)};
        const double* first = face->cellCoefficients[0];
        const double* second = face->cellCoefficients[1];
        const double u = SolveBilinearParameter(p0, p1, p3, p2, p, first[0], first[1], first[2]);
        const double v = SolveBilinearParameter(p1, p2, p0, p3, p, second[0], second[1],
                                                second[2]);
        // The fourth vertex comes through netPointLink of the fourth point.
        int32_t ids[4] = {-1, -1, -1, record->netPointLink[q]};
        for (int32_t k = 0; k < 3; ++k)
            ids[k] = NetCornerVertex(record, f, k);
        Vec3 vertices[4];
        bool complete = true;
        for (int32_t k = 0; k < 4; ++k)
            complete = GetVertex(ids[k], record, &vertices[k]) && complete;
        // A corner without a vertex (an unlinked fourth point) leaves the cell unmapped.
        if (complete && record->uvMode == 0) {
            // Lerps by u along vertex 0 to 1 and along vertex 3 to 2, then by v between the two
            // results.
            const Vec3 l = Vec3Lerp(u, vertices[0], vertices[1]);
            const Vec3 m = Vec3Lerp(u, vertices[3], vertices[2]);
            d = Vec3fFromVec3(Vec3Lerp(v, l, m));
            Vec3fNormalizeSafe(&d);
        } else if (complete && record->uvMode == 1) {
            Complex st[4];
            int32_t quarter[4];
            bool low = false;
            bool high = false;
            for (int32_t k = 0; k < 4; ++k) {
                st[k] = TextureCoordinate(vertices[k]);
                const double s = st[k].re;
                // g is the fractional part of s in [0, 1); for s = −0.25, trunc(−1.25) = −1, so g
                // = 0.75.
                const double g = s >= 0.0 ? s - std::trunc(s) : s - std::trunc(s - 1.0);
                quarter[k] = int32_t(std::trunc(4.0 * g));
                low = low || quarter[k] < 1;
                high = high || quarter[k] >= 3;
            }
            // When corners fall in both the first and last quarters, 1 is added to the low ones so
            // the lerp does not sweep the whole range; for example, 0.05 beside 0.95 becomes 1.05.
            for (int32_t k = 0; k < 4 && low && high; ++k) {
                if (quarter[k] < 1)
                    st[k].re += 1.0;
            }
            const double ls = st[0].re + u * (st[1].re - st[0].re);
            const double lt = st[0].im + u * (st[1].im - st[0].im);
            const double ms = st[3].re + u * (st[2].re - st[3].re);
            const double mt = st[3].im + u * (st[2].im - st[3].im);
            EquirectToDirectionF(float(ls + v * (ms - ls)), float(lt + v * (mt - lt)), &d);
        }
    }
    // x and y are negated for every result, the fallback included.
    d.x = -d.x;
    d.y = -d.y;
    *direction = d;
}
