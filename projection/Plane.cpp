// Plane builders and tests.
#include "projection/Plane.h"

#include <cmath>

// Keeps the coefficients as given; normal is their unit copy and offset is d over the same length,
// so normal . x + offset is the signed distance of x.
void PlaneFromCoefficients(Plane* p, double a, double b, double c, double d)
{
    p->a = a;
    p->b = b;
    p->c = c;
    p->d = d;
    p->normal = Vec3{a, b, c};
    Vec3NormalizeSafe(&p->normal);
    p->offset = d / std::sqrt(a * a + b * b + c * c);
}

// Normalising first makes offset equal -product; point and product are written only here, and
// PlanesIntersect3 reads product.
void PlaneFromPointNormal(Vec3 point, Vec3 normal, Plane* p)
{
    Vec3 n = normal;
    Vec3NormalizeSafe(&n);
    double product = Vec3Dot(n, point);
    PlaneFromCoefficients(p, n.x, n.y, n.z, -product);
    p->point = point;
    p->product = product;
}

void PlaneFromThreePoints(Vec3 a, Vec3 b, Vec3 c, Plane* p)
{
    // Right-hand rule over a, b, c: swapping two points flips the side that classifies as 1.
    Vec3 normal = Vec3Cross(Vec3Sub(b, a), Vec3Sub(c, a));
    Vec3NormalizeSafe(&normal);
    PlaneFromPointNormal(b, normal, p);
}

void PlaneFromTriangle(Vec3 a, Vec3 b, Vec3 c, Plane* p)
{
    PlaneFromThreePoints(a, b, c, p);
}

int32_t PlaneClassifyPoint(const Plane& p, const Vec3& point, double tolerance)
{
    double s = Vec3Dot(p.normal, point) + p.offset;
    if (s > tolerance)
        return 1;
    if (s < -tolerance)
        return -1;
    return 0;
}

int32_t PlaneClassifyPointCopy(const Plane& p, Vec3 point, double tolerance)
{
    return PlaneClassifyPoint(p, point, tolerance);
}

// Cramer's rule on n_i . x = product_i in vector form: the planes x = 1, y = 2, z = 3 give det 1
// and the point (1, 2, 3).
int32_t PlanesIntersect3(const Plane& p0, const Plane& p1, const Plane& p2, Vec3* out)
{
    Vec3 n12 = Vec3Cross(p1.normal, p2.normal);
    double det = Vec3Dot(p0.normal, n12);
    if (det == 0.0)
        return 0;
    Vec3 n20 = Vec3Cross(p2.normal, p0.normal);
    Vec3 n01 = Vec3Cross(p0.normal, p1.normal);
    Vec3 sum = Vec3Add3(Vec3Scale(p0.product, n12), Vec3Scale(p1.product, n20),
                        Vec3Scale(p2.product, n01));
    *out = Vec3{sum.x / det, sum.y / det, sum.z / det};
    return 1;
}
