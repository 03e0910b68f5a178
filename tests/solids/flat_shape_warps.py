"""The face warps of the flat-shape solids in plain Python, step for step as the net-point mapper
runs them, so that the flat-shape generator can check its nets: that neighbouring faces agree
along every seam, that the net covers the sphere once and keeps its orientation.

Lookup grids are read from the generated C++ tables and sampled with the mapper's two-triangle
and bilinear rules."""

import math
import os
import re

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))

# ---- vectors ---------------------------------------------------------------------------------


def rot_z(v, t):
    c, s = math.cos(t), math.sin(t)
    return (v[0] * c - v[1] * s, v[0] * s + v[1] * c, v[2])


def rot_x(v, t):
    # (z, y) as a complex number turned by t
    c, s = math.cos(t), math.sin(t)
    return (v[0], v[2] * s + v[1] * c, v[2] * c - v[1] * s)


def rot_y(v, t):
    # (z, x) as a complex number turned by t
    c, s = math.cos(t), math.sin(t)
    return (v[2] * s + v[0] * c, v[1], v[2] * c - v[0] * s)


def normalized(v):
    n = math.sqrt(v[0] ** 2 + v[1] ** 2 + v[2] ** 2)
    if n == 0:
        return (0.0, 0.0, 1.0)
    return (v[0] / n, v[1] / n, v[2] / n)


# ---- sphere maps (ports of projection/SphereMaps.cpp) -----------------------------------------


def plane_to_sphere(x, y):
    """Inverse stereographic projection from the south pole onto the plane z = 1, the plane's
    coordinates negated."""
    pole = -1.0
    d = normalized((-x, -y, 1.0 - pole))
    b = -pole * d[2]
    c = pole * pole - (pole * d[2]) ** 2
    t = math.sqrt(1.0 - c) + b
    return (t * d[0], t * d[1], t * d[2] + pole)


def stereo_to_sphere(z):
    r2 = abs(z) ** 2
    w = 2 * z / (r2 + 1)
    return (-w.real, -w.imag, -(r2 - 1) / (r2 + 1))


def sphere_to_stereo(v):
    d = v[2] + 1
    if d > 0:
        return complex(-v[0] / d, -v[1] / d)
    return complex(0, 0)


def polar_angle(x, y):
    if y == 0:
        return 1.5 * math.pi if x > 0 else 0.5 * math.pi
    a = math.atan(x / y)
    if y > 0:
        return a + math.pi
    if x >= 0:
        return a + 2 * math.pi
    return a


def pow_real(z, p):
    if z == 0:
        return complex(0, 0)
    m = math.exp(math.log(abs(z) ** 2) * p / 2)
    t = math.atan2(z.imag, z.real) * p
    return complex(m * math.cos(t), m * math.sin(t))


def sphere_power_map(v, q):
    """Returns the mapped direction and the wedge flag."""
    turned = (v[0], v[2], -v[1])
    s = 1.0
    if turned[2] < 0:
        s = -1.0
        turned = (turned[0], turned[1], -turned[2])
    p = sphere_to_stereo(turned)
    a = polar_angle(-p.imag, p.real) * 0.15915494309189535 + 0.75
    f = (a - math.floor(a) - 0.5) * 2.0 / q
    flag = f < -1.0 or f > 1.0
    w = pow_real(complex(-p.imag, p.real), 1.0 / q)
    m = stereo_to_sphere(w)
    return (m[1], -s * m[2], -m[0]), flag


def plane_to_sphere_power_map(z, k):
    v, _ = sphere_power_map(stereo_to_sphere(z), 1.0 / k)
    return v


# ---- lookup grids -----------------------------------------------------------------------------

_FLOAT = re.compile(r"-?[0-9]+\.?[0-9]*(?:e-?[0-9]+)?f")


def _table(src, name):
    body = src[src.index(name):]
    body = body[body.index("{") + 1:body.index("};")]
    body = re.sub(r"//[^\n]*", "", body)
    vals = [float(v[:-1]) for v in _FLOAT.findall(body)]
    return [(vals[i], vals[i + 1]) for i in range(0, len(vals), 2)]


class Grid:
    def __init__(self, side, nodes):
        self.side = side
        self.nodes = nodes  # dict (x, y) -> (u, v)

    def node(self, x, y):
        x = min(max(x, 0), self.side - 1)
        y = min(max(y, 0), self.side - 1)
        return self.nodes.get((x, y), (0.0, 0.0))

    def cell(self, p):
        last = self.side - 1
        x = min(max(last * p.real, 0.0), last)
        y = min(max(last * p.imag, 0.0), last)
        i, j = int(x), int(y)
        return i, j, x - i, y - j

    def triangles(self, p):
        i, j, fx, fy = self.cell(p)
        n00, n10 = self.node(i, j), self.node(i + 1, j)
        n01, n11 = self.node(i, j + 1), self.node(i + 1, j + 1)
        if fx + fy <= 1:
            w = (1 - fx) - fy
            return complex(*(n00[k] * w + n10[k] * fx + n01[k] * fy for k in range(2)))
        w = 1 - (1 - fy) - (1 - fx)
        return complex(*(n11[k] * w + n10[k] * (1 - fy) + n01[k] * (1 - fx) for k in range(2)))

    def bilinear(self, p):
        i, j, fx, fy = self.cell(p)
        n00, n10 = self.node(i, j), self.node(i + 1, j)
        n01, n11 = self.node(i, j + 1), self.node(i + 1, j + 1)
        out = []
        for k in range(2):
            top = n00[k] + (n10[k] - n00[k]) * fx
            bottom = n01[k] + (n11[k] - n01[k]) * fx
            out.append(top + (bottom - top) * fy)
        return complex(*out)


def _layout(side, shape, limit):
    if shape == "all":
        return [(x, y) for y in range(side) for x in range(side)]
    if shape == "triangle":
        return [(x, y) for y in range(side) for x in range(side) if x + y <= limit]
    return [(x, y) for y in range(side - 1, -1, -1) for x in range(side) if x + y <= limit]


_GRIDS = {}


def grid(tag):
    if not _GRIDS:
        src = open(os.path.join(ROOT, "projection", "FaceWarpGridTables.cpp")).read()
        for g, side, shape, limit in [(3, 50, "all", 0), (4, 50, "all", 0), (5, 50, "all", 0),
                                      (6, 50, "triangle", 50), (7, 51, "triangle", 51),
                                      (8, 51, "triangle", 51), (9, 50, "all", 0),
                                      (13, 50, "triangle", 49), (14, 50, "triangle", 49),
                                      (15, 30, "upward", 29)]:
            values = _table(src, "kLookupGrid%dNodes" % g)
            _GRIDS[g] = Grid(side, dict(zip(_layout(side, shape, limit), values)))
        cube = _table(open(os.path.join(ROOT, "projection", "CubeWarpTable.cpp")).read(),
                      "kCubeWarpNodes")
        nodes = {}
        n = 0
        for y in range(50):
            for x in range(y + 1):
                nodes[(x, y)] = cube[n]
                nodes[(y, x)] = (cube[n][1], cube[n][0])
                n += 1
        _GRIDS[2] = Grid(50, nodes)
    return _GRIDS[tag]


def cube_warp_barycentric(a, b, c):
    """CubeWarpMapBarycentric: the face square's point (1 - a, c) through the cube-face warp."""
    p = complex(1 - a, c)
    flags = 0
    re, im = p.real, p.imag
    if re < 0:
        re, flags = -re, flags | 1
    if im < 0:
        im, flags = -im, flags | 2
    if im > re:
        re, im, flags = im, re, flags | 4
    w = grid(2).bilinear(complex(re, im))
    wr, wi = w.real, w.imag
    if flags & 4:
        wr, wi = wi, wr
    if flags & 2:
        wi = -wi
    if flags & 1:
        wr = -wr
    z = math.sqrt(max(0.0, 1 - wr * wr - wi * wi))
    qr, qi = -wr / z, -wi / z
    a2 = 1 - qr
    c2 = qi
    return a2, 1 - a2 - c2, c2


# ---- angle tables (degrees) -------------------------------------------------------------------

ANGLES_72 = [72 * ((f % 10) // 2) for f in range(20)]
ANGLES_72_SHIFTED = [194.4 + 72 * (f // 2) if f < 10 else -14.4 + 72 * ((f - 10) // 2)
                     for f in range(20)]
ANGLES_90 = [90, 180, 180, 270, 270, 360, 360, 90, 270, 360, 360, 90, 90, 180, 180, 270]
ANGLES_TETRA = [-240, -240, -120, -120]
ANGLES_60 = [60 * (((f % 12) + 1) // 2) for f in range(24)]
ANGLES_60_PAIRS = [60 * (f // 4) + (f % 2) * 60 for f in range(24)]
ANGLES_60_ROTATED = ANGLES_60[:12] + [120, 180, 180, 240, 240, 300, 300, 360, 0, 60, 60, 120]
ANGLES_30A = [150, 210, 210, 270, 270, 330, 330, 390, 390, 450, 450, 510, 330, 390, 390, 450,
              450, 510, 510, 570, 210, 270, 270, 330, -30, 30, 30, 90, 90, 150, 150, 210, 210,
              270, 270, 330]
ANGLES_30B = [90, 150, 150, 210, 210, 270, 270, 330, 330, 390, 390, 450, 210, 270, 270, 330,
              330, 390, 390, 450, 90, 150, 150, 210, 210, 270, 270, 330, 330, 390, 390, 450,
              450, 510, 510, 570]
CELL_ANGLES = [0, 240, 240, 120, 120, 0]


def _rad(d):
    return math.radians(d)


def _turn(q, theta):
    return q * complex(math.cos(theta), math.sin(theta))


# ---- the warps --------------------------------------------------------------------------------


class Context:
    """What a warp reads besides the weights: the triangle's face, its corners on the solid, and
    the angle tables of the triangle warps (which the flat-shape generator sets)."""

    def __init__(self, kind, solid_corners, net_points=None, tri_a=None, tri_b=None):
        self.kind = kind
        self.solid_corners = solid_corners  # f -> three (x, y, z)
        self.net_points = net_points
        self.tri_a = tri_a
        self.tri_b = tri_b


def interpolate(ctx, f, w):
    a, b, c = ctx.solid_corners[f]
    return tuple(w[0] * a[k] + w[1] * b[k] + w[2] * c[k] for k in range(3))


def sector(ctx, f, w, tag, theta_deg, im_sign, fold=False, negate_re=False):
    a, b = w[0], w[2]
    if fold and a + b > 1:
        b = 1 - a
    q = grid(tag).triangles(complex(a, b))
    q = complex(q.real, q.imag * im_sign)
    v = _turn(q, _rad(theta_deg))
    if negate_re:
        v = complex(-v.real, v.imag)
    return v


SECTOR_KINDS = (30, 31, 40, 58, 32, 33, 35, 34, 36, 37, 63, 59, 41, 42, 68, 69)


def sector_disc(ctx, f, w):
    """The disc point a sector warp gives weights w in face f, before its sphere step."""
    k = ctx.kind
    odd = f % 2 == 1
    if k in (30, 31):
        return sector(ctx, f, w, 3, ANGLES_72[f] + 198.0, -1 if odd else 1)
    if k == 40:
        return sector(ctx, f, w, 3, ANGLES_72_SHIFTED[f], -1 if odd else 1, negate_re=f >= 10)
    if k == 58:
        return sector(ctx, f, w, 9, ANGLES_90[f], -1 if odd else 1, negate_re=f >= 8)
    if k in (32, 33, 35):
        if k == 32:
            theta = math.degrees(ctx.tri_a[f]) + 240.0
        elif k == 33:
            theta = math.degrees(ctx.tri_a[f]) + 270.0
        else:
            theta = math.degrees(ctx.tri_b[f] - 1.5707963268333334)
        return sector(ctx, f, w, 4, theta, 1 if odd else -1, fold=True)
    if k == 34:
        sign = -1 if f in (0, 3) else 1
        return sector(ctx, f, w, 4, ANGLES_TETRA[f] - 90.0000000022, sign, fold=True)
    if k in (36, 37, 63):
        return sector(ctx, f, w, 5, ANGLES_60[f] + (0.0 if k == 37 else 30.0), -1 if odd else 1)
    if k == 59:
        return sector(ctx, f, w, 5, ANGLES_60_PAIRS[f] + 30.0, -1 if odd else 1)
    if k == 41:
        return sector(ctx, f, w, 5, ANGLES_60_ROTATED[f], -1 if odd else 1, negate_re=f >= 12)
    if k in (42, 68):
        return sector(ctx, f, w, 5, ANGLES_30A[f], -1 if odd else 1)
    if k == 69:
        return sector(ctx, f, w, 5, ANGLES_30B[f], -1 if odd else 1)
    raise ValueError("kind %d has no sector warp" % k)


def warp_direction(ctx, f, w, point=None):
    """The direction the mapper gives weights w in face f (the triangle of face f), before the
    mapper's final normalisation; None for a miss."""
    k = ctx.kind
    if k in SECTOR_KINDS:
        v = sector_disc(ctx, f, w)
    if k in (30, 31):
        s = plane_to_sphere(2 * v.real, 2 * v.imag) if k == 30 else \
            plane_to_sphere_power_map(v, 2.0)
        return s if f <= 9 else (s[0], s[1], -s[2])
    if k == 40:
        s = plane_to_sphere(2 * v.real, 2 * v.imag)
        return (-s[2], s[0], -s[1]) if f <= 9 else (s[2], s[0], -s[1])
    if k == 58:
        s = plane_to_sphere(2 * v.real, 2 * v.imag)
        return (-s[2], s[0], -s[1]) if f <= 7 else (s[2], s[0], -s[1])
    if k in (32, 33, 35):
        if k == 33:
            s = plane_to_sphere_power_map(v, 2.0)
        else:
            s = plane_to_sphere(2 * v.real, 2 * v.imag)
        if k != 35:
            return s if f <= 5 else (s[0], s[1], -s[2])
        return (-s[2], s[1], s[0]) if f <= 5 else (s[2], s[1], -s[0])
    if k == 34:
        v = pow_real(v, 3.0)
        s = plane_to_sphere(2 * v.real, 2 * v.imag)
        return (s[0], -s[2], s[1]) if f < 2 else (s[0], s[2], s[1])
    if k in (36, 37, 63):
        s = plane_to_sphere(2 * v.real, 2 * v.imag) if k != 37 else \
            plane_to_sphere_power_map(v, 2.0)
        return s if f <= 11 else (s[0], s[1], -s[2])
    if k == 59:
        s = plane_to_sphere(2 * v.real, 2 * v.imag)
        u = (s[0], s[2], -s[1])
        if f & 2:
            u = (u[0], -u[1], u[2])
        u, _ = sphere_power_map(u, 0.333333333)
        return rot_x(u, -0.5235987755982988)
    if k == 41:
        s = plane_to_sphere(2 * v.real, 2 * v.imag)
        return (-s[2], s[0], -s[1]) if f <= 11 else (s[2], s[0], -s[1])
    if k in (42, 68):
        s, _ = sphere_power_map(stereo_to_sphere(v), 1.5)
        s = rot_y(s, (f // 12) * 6.283185307179586 / 3)
        return (s[0], -s[2], s[1])
    if k == 69:
        s, _ = sphere_power_map(stereo_to_sphere(v), 1.5)
        kk = f // 12 + 2
        if kk != 3:
            s = rot_y(s, kk * 6.283185307179586 / -3)
        return s
    if k in (38, 39, 65, 66, 67, 70):
        tag = {38: 6, 39: 6, 65: 13, 66: 13, 67: 14, 70: 15}[k]
        if k == 70:
            q = grid(tag).triangles(complex(w[1], w[2]))
            nw = (1 - q.real - q.imag, q.imag, q.real)
        else:
            q = grid(tag).triangles(complex(w[2], w[0]))
            nw = (q.imag, 1 - q.real - q.imag, q.real)
        d = interpolate(ctx, f, nw)
        if k in (38, 39):
            d = (-d[1], -d[0], -d[2])
        return d
    if k in (57, 46, 64, 47, 51, 43, 61):
        d = interpolate(ctx, f, cube_warp_barycentric(*w))
        if k in (46, 64):
            d = tilt(d, 0.6108652380833334)
        elif k in (47, 51):
            d = tilt(d, 0.5235987755)
        return d
    if k in (60, 62):
        d = interpolate(ctx, f, cube_warp_barycentric(*w))
        v = rot_x(normalized(d), 0.7853981633974483)
        v, miss = sphere_power_map(v, 2.0)
        if miss:
            return None
        n22, n50 = ctx.net_points[22], ctx.net_points[50]
        m = (n50[1] + n22[1]) * 0.5
        x, y = point
        if y > m and x > n22[0] and v[0] > 0:
            v = (-v[0], v[1], -v[2])
        elif y > m and x <= n22[0] and v[0] <= 0:
            v = (-v[0], v[1], -v[2])
        return v
    if k == 24:
        return interpolate(ctx, f, w)
    if k in (52, 53, 54, 55, 56):
        return tetra_cell(ctx, f, w)
    raise ValueError("no warp for kind %d" % k)


TETRA_NORMALS = [(0.94280905, 0, -0.33333334), (-0.4714045, 0.8164966, -0.33333334),
                 (-0.4714045, -0.8164966, -0.33333334), (0, 0, 1)]


def nearest_tetra_face(d):
    best, best_dot = 0, None
    for k, n in enumerate(TETRA_NORMALS):
        dot = d[0] * n[0] + d[1] * n[1] + d[2] * n[2]
        if best_dot is None or dot > best_dot:
            best, best_dot = k, dot
    return best


def cell_disc(ctx, f, w, tag, extra=0.0):
    """The grid point of a tetrahedral cell's face, turned by the face's place in its cell."""
    c = f // 6
    q = grid(tag).triangles(complex(w[2], w[0]))
    theta = math.radians(CELL_ANGLES[f - 6 * c]) + extra
    q = complex(q.real, q.imag * (1 if f % 2 else -1))
    return complex(math.cos(theta), math.sin(theta)) * q


def tetra_cell(ctx, f, w):
    k = ctx.kind
    p = interpolate(ctx, f, w)
    s = stereo_to_sphere(complex(p[0], p[1]))
    v = (-s[0], s[1], s[2])
    c = f // 6
    if k == 56:
        for cx, cy in ((-1.4142135623730951, 0.0), (0.7071067811865476, 1.224744871),
                       (0.7071067811865476, -1.224744871)):
            if math.hypot(p[0] - cx, p[1] - cy) > 1.7320508075688772:
                return None
        v = rot_z(v, 1.5707963267948966)
        v = rot_x(v, -0.6154797086703874)
        m = c % 4
        X, Z = [(v[2], -v[0]), (v[0], v[2]), (-v[2], v[0]), (-v[0], -v[2])][m]
        return (X, v[1], Z) if c <= 3 else (-Z, -v[1], -X)
    if nearest_tetra_face(v) != 3:
        return None
    if k == 54:
        v = rot_z(v, 0.5235987755982989)
        v = rot_x(v, 0.3398369094541219)
        if c == 1:
            v = rot_x(v, 1.2309594173407747)
            v = (v[0], -v[1], v[2])
        if c in (2, 3):
            v = (-v[0], v[1], v[2])
            v = rot_y(v, 2.0943951023931953 if c == 2 else -2.0943951023931953)
        v = rot_x(v, 1.2309594173407747)
        v = rot_y(v, 1.0471975511965979)
        return (v[0], -v[2], v[1])
    if k == 55:
        q = cell_disc(ctx, f, w, 7)
        h = max(0.0, 1 - q.real ** 2 - q.imag ** 2)
        v = (q.real, q.imag, math.sqrt(h))
        v = rot_z(v, 0.5235987755982989)
        v = rot_x(v, -0.6154797086703874)
        m = c % 4
        a, b = [(v[2], v[0]), (v[0], -v[2]), (-v[2], -v[0]), (-v[0], v[2])][m]
        return (a, v[1], -b) if c < 4 else (b, -v[1], -a)
    mode = 1 if k == 52 else 2
    extra = 0.0
    if mode == 2:
        extra = 2.0943951023931957 * (2 if c == 1 else 1)
    q = cell_disc(ctx, f, w, 8, extra)
    s = rot_z(stereo_to_sphere(q), 0.5235987755982989)
    if mode == 1:
        s, miss = sphere_power_map(s, 0.5)
        return None if miss else s
    return (-s[0], -s[2], -s[1]) if c == 1 else (s[0], s[2], -s[1])


def tilt(d, second):
    zy = complex(d[2], d[1]) * complex(math.cos(0.78539816325), math.sin(0.78539816325))
    d = (d[0], zy.imag, zy.real)
    xy = complex(d[0], d[1]) * complex(math.cos(second), math.sin(second))
    return (xy.real, xy.imag, d[2])
