// Matrix building and products. The rotation onto a direction goes through a halfway
// direction when the two are nearly parallel or opposite, where the one-step formula fails.
#include "projection/Matrix4.h"

#include <cmath>

void Matrix4Identity(Matrix4* m)
{
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++)
            m->m[r][c] = r == c ? 1.0 : 0.0;
}

// The offset sits in column 3, which Vec3TransformAffine adds and Vec3Transform ignores.
void Matrix4Translation(Vec3 v, Matrix4* m)
{
    Matrix4Identity(m);
    m->m[0][3] = v.x;
    m->m[1][3] = v.y;
    m->m[2][3] = v.z;
}

// The axes become columns, so Vec3TransformAffine maps (1, 0, 0) to origin + xAxis.
void Matrix4FromBasis(Vec3 origin, Vec3 xAxis, Vec3 yAxis, Vec3 zAxis, Matrix4* m)
{
    *m = Matrix4{{{xAxis.x, yAxis.x, zAxis.x, origin.x},
                  {xAxis.y, yAxis.y, zAxis.y, origin.y},
                  {xAxis.z, yAxis.z, zAxis.z, origin.z},
                  {0.0, 0.0, 0.0, 1.0}}};
}

// Built from the half-angle quaternion (w, s * axis), so the result is a rotation only for a unit
// axis. Example: axis (0, 0, 1) and angle pi/2 give m[0][1] = -1 and m[1][0] = 1, turning the
// column vector x onto y.
void Matrix4FromAxisAngle(Vec3 axis, double angle, Matrix4* m)
{
    double s = std::sin(angle / 2.0);
    double w = std::cos(angle / 2.0);
    double x = s * axis.x;
    double y = s * axis.y;
    double z = s * axis.z;
    *m = Matrix4{{{1.0 - 2.0 * (y * y + z * z), 2.0 * (x * y - z * w), 2.0 * (x * z + y * w), 0.0},
                  {2.0 * (x * y + z * w), 1.0 - 2.0 * (x * x + z * z), 2.0 * (y * z - x * w), 0.0},
                  {2.0 * (x * z - y * w), 2.0 * (y * z + x * w), 1.0 - 2.0 * (x * x + y * y), 0.0},
                  {0.0, 0.0, 0.0, 1.0}}};
}

// Computed in double, then each entry is narrowed to float.
void Matrix4fFromAxisAngle(Vec3f axis, float angle, Matrix4f* m)
{
    Matrix4 wide;
    Matrix4FromAxisAngle(Vec3FromVec3f(axis), double(angle), &wide);
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++)
            m->m[r][c] = float(wide.m[r][c]);
}

void Matrix4Multiply(const Matrix4& a, const Matrix4& b, Matrix4* out)
{
    // Summed into a local first, so out may be a or b.
    Matrix4 product;
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++)
            product.m[r][c] = a.m[r][0] * b.m[0][c] + a.m[r][1] * b.m[1][c] +
                              a.m[r][2] * b.m[2][c] + a.m[r][3] * b.m[3][c];
    *out = product;
}

void Matrix4MultiplyRotation(const Matrix4& a, const Matrix4& b, Matrix4* out)
{
    // Buffered for the same reason: out may alias a or b, and row 3 and column 3 of out keep their
    // old values.
    double product[3][3];
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++)
            product[r][c] = a.m[r][0] * b.m[0][c] + a.m[r][1] * b.m[1][c] + a.m[r][2] * b.m[2][c];
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++)
            out->m[r][c] = product[r][c];
}

void Vec3Transform(Vec3 v, const Matrix4& m, Vec3* out)
{
    *out = Vec3{v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0],
                v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1],
                v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2]};
}

void Vec3TransformAffine(Vec3* out, const Matrix4& m, Vec3 v)
{
    *out = Vec3{m.m[0][0] * v.x + m.m[0][1] * v.y + m.m[0][2] * v.z + m.m[0][3],
                m.m[1][0] * v.x + m.m[1][1] * v.y + m.m[1][2] * v.z + m.m[1][3],
                m.m[2][0] * v.x + m.m[2][1] * v.y + m.m[2][2] * v.z + m.m[2][3]};
}

// The point is shifted so that origin lies at zero, turned there, and shifted back.
void Vec3RotateAboutLine(Vec3* out, Vec3 origin, Vec3 axis, double angle, Vec3 point)
{
    Matrix4 m;
    Matrix4FromAxisAngle(axis, angle, &m);
    Vec3 turned;
    Vec3Transform(Vec3Sub(point, origin), m, &turned);
    *out = Vec3Add(origin, turned);
}

// c is the cosine between unit a and b, and w = b x a; h = 1 / (1 + c) grows without bound as b
// approaches -a, which is why Matrix4RotateOnto splits such pairs into two steps.
void Matrix4RotateOntoFast(Vec3 a, Vec3 b, Matrix4* m)
{
    double c = Vec3Dot(a, b);
    Vec3 w = Vec3Cross(b, a);
    double h = 1.0 / (1.0 + c);
    m->m[0][0] = c + h * w.x * w.x;
    m->m[0][1] = h * w.x * w.y - w.z;
    m->m[0][2] = h * w.x * w.z + w.y;
    m->m[1][0] = h * w.x * w.y + w.z;
    m->m[1][1] = c + h * w.y * w.y;
    m->m[1][2] = h * w.y * w.z - w.x;
    m->m[2][0] = h * w.x * w.z - w.y;
    m->m[2][1] = h * w.y * w.z + w.x;
    m->m[2][2] = c + h * w.z * w.z;
}

void Matrix4RotateOnto(Vec3 a, Vec3 b, Matrix4* m)
{
    double c = Vec3Dot(a, b);
    // Pairs with |c| above this bound, nearly parallel or nearly opposite, take two steps instead.
    if (std::fabs(c) <= 0.9999999) {
        Matrix4RotateOntoFast(a, b, m);
        return;
    }
    // The midpoint of a and b. For a nearly parallel pair it is nearly full length and close to a,
    // so it is replaced by a's components in cyclic order.
    Vec3 halfway = Vec3Add(a, Vec3Scale(0.5, Vec3Sub(b, a)));
    if (Vec3Dot(halfway, halfway) > 0.9999999)
        halfway = Vec3{a.y, a.z, a.x};
    Vec3NormalizeSafe(&halfway);
    // For an exactly opposite pair the halfway direction is a stand-in; when it lies close
    // to a itself the second step would face an opposite pair again, so take a direction
    // square to a instead.
    if (c < 0.0 && std::fabs(Vec3Dot(halfway, a)) > 0.5) {
        halfway = Vec3Cross(a, Vec3{1.0, 0.0, 0.0});
        Vec3NormalizeSafe(&halfway);
    }
    // a onto the halfway direction first, then on to b.
    Matrix4 first;
    Matrix4 second;
    Matrix4RotateOntoFast(a, halfway, &first);
    Matrix4RotateOntoFast(halfway, b, &second);
    // Vec3Transform multiplies a row vector on the left, so the product first * second turns a
    // onto halfway and then onto b.
    Matrix4MultiplyRotation(first, second, m);
}

void Matrix4fRotateOnto(Vec3f a, Vec3f b, Matrix4f* m)
{
    Matrix4 wide;
    // m is copied in first so that the entries Matrix4RotateOnto leaves unwritten survive the
    // round trip.
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++)
            wide.m[r][c] = double(m->m[r][c]);
    Matrix4RotateOnto(Vec3FromVec3f(a), Vec3FromVec3f(b), &wide);
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++)
            m->m[r][c] = float(wide.m[r][c]);
}

void Matrix4RotateOntoAxisAngle(Vec3 a, Vec3 b, Matrix4* m)
{
    Vec3 axis = Vec3Cross(a, b);
    // The axis needs only a direction, so it is taken before normalising; unit a and b then make
    // the dot product the cosine for acos.
    Vec3NormalizeSafe(&axis);
    Vec3NormalizeSafe(&a);
    Vec3NormalizeSafe(&b);
    Matrix4FromAxisAngle(axis, std::acos(Vec3Dot(a, b)), m);
}

void Vec3RotateToward(Vec3 a, Vec3 b, Vec3* out, double fraction)
{
    // A fraction of 0 returns a as given, not renormalised.
    if (fraction == 0.0) {
        *out = a;
        return;
    }
    // With Vec3Transform, the axis b x a turns a toward b; a fraction of 0.5 gives the direction
    // halfway between them.
    Vec3 axis = Vec3Cross(b, a);
    Vec3NormalizeSafe(&axis);
    Matrix4 m;
    Matrix4FromAxisAngle(axis, std::acos(Vec3Dot(a, b)) * fraction, &m);
    Vec3Transform(a, m, out);
    Vec3NormalizeSafe(out);
}

void PlacementInit(Placement* p)
{
    p->origin = Vec3{0.0, 0.0, 0.0};
    p->axis = Vec3{1.0, 0.0, 0.0};
    p->value = 0.0;
    Matrix4Identity(&p->matrix);
}
