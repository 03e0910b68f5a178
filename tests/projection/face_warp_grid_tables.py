#!/usr/bin/env python3
"""Writes projection/FaceWarpGridTables.cpp: the node tables of the face-warp lookup grids that the
flat-shape solids read (grids 3 to 9 and 13 to 15). Run from the repository root:
    python3 tests/projection/face_warp_grid_tables.py
Needs mpmath (Debian package python3-mpmath); takes a few minutes.

Every grid samples a map on one triangle of a flat net, indexed by two of the triangle's barycentric
weights. Throughout, the triangle's corners are P0 = the centre of a regular polygon (or face),
P1 = the midpoint of one of its edges and P2 = the corner at that edge's end, except for grids 13
and 14, whose triangle is a whole face with its three corners.

Sector grids 3, 4, 5, 9 (pentagon, triangle, hexagon, square): the conformal map of the regular
polygon onto the unit disc (the inverse of the Schwarz-Christoffel map w -> int (1 - t^n)^(-2/n) dt)
that fixes the centre and sends corners to corners, on the sector (P0, P1, P2), turned so that P2
lands at the angle the face mappers expect. Node (x, y) holds the value at w0 = x/49, w2 = y/49.
Nodes beyond the sector (w1 < 0) hold the map's continuation into the polygon for grids 3 and 9,
and (-1, -1) for grids 4 and 5, whose mappers fold points back into the sector.

Weight grids 6, 13, 14, 15 (Lee's tetrahedron, the icosahedron, the octahedron, the dodecahedron
cut into 120 triangles): the conformal map of the flat face onto its spherical face, followed by
the central projection back onto the solid's flat face; the value is the new pair of weights. The
conformal map is the Schwarz-Christoffel map of the polyhedron's surface, a flat surface with cone
points at the vertices: z = int prod_k (1 - t/v_k)^(-b_k) dt in the stereographic coordinate t
centred on the face, v_k the vertices, b_k each vertex's angle deficit over 2 pi.

Reuleaux grids 7 and 8 (the cells of kinds 55 and 52, 53): in a net triangle of circumradius 1,
the Reuleaux triangle whose arcs touch the triangle's edges at their midpoints is the stereographic
image of a tetrahedron's face. Grid 8 is the conformal map of that face onto a hemisphere (given in
stereographic coordinates: the unit disc), grid 7 its conformal map onto an octant of the sphere
(given in orthographic coordinates about the octant's centre). Both go through Lee's flat triangle.
Nodes outside the Reuleaux triangle, which the mappers never show but interpolate against near its
edge, hold the map's reflection across the arc on their side (its analytic continuation; on the
axis beyond the corner, the two reflections' distance from the centre, on the axis). The far
corner node of each keeps the value the mappers were built with.
"""
import sys
from multiprocessing import Pool

import mpmath as mp

from lookup_grid_tables import emit

mp.mp.dps = 18

OUT = "projection/FaceWarpGridTables.cpp"


# ----------------------------------------------------------------------------------------------
# Regular polygon onto the disc.

def polygon_forward(u, n):
    """The Schwarz-Christoffel map of the unit disc onto the regular n-gon with a corner on the
    positive real axis."""
    return u * mp.hyp2f1(mp.mpf(2) / n, mp.mpf(1) / n, 1 + mp.mpf(1) / n, u ** n)


def polygon_corner(n):
    return polygon_forward(mp.mpf(1), n)


def invert(forward, derivative, target, scale):
    """The point u of the unit disc (or of a polyhedron face's disc) with forward(u) = target:
    Newton's method held inside the disc, straight from a first guess, or, where that fails,
    following the ray from the centre to the target in small steps. Checked against the forward
    map at the end."""
    if target == 0:
        return mp.mpc(0)
    for steps in (1, 16):
        u = target / steps / scale
        for k in range(1, steps + 1):
            goal = target * k / steps
            for _ in range(60):
                step = (forward(u) - goal) / derivative(u)
                shrink = 1
                while abs(u - step * shrink) >= 1 + mp.mpf(10) ** -9 and shrink > 1e-6:
                    shrink /= 2
                u -= step * shrink
                if abs(step) < mp.mpf(10) ** -16:
                    break
        if abs(forward(u) - target) < mp.mpf(10) ** -11 and abs(u) <= 1 + mp.mpf(10) ** -9:
            return u
    sys.exit("no preimage of %s" % target)


def polygon_inverse(target, n):
    """The disc point whose image is target (in the polygon of polygon_forward)."""
    return invert(lambda u: polygon_forward(u, n), lambda u: (1 - u ** n) ** (-mp.mpf(2) / n),
                  target, polygon_corner(n))


# ----------------------------------------------------------------------------------------------
# A regular polyhedron's face onto the flat face, and back.

def normalized(v):
    return v / mp.norm(v)


def cross(a, b):
    return mp.matrix([a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                      a[0] * b[1] - a[1] * b[0]])


class FaceMap:
    """The conformal map between one face of a regular polyhedron on the sphere and the flat
    regular polygon it unfolds to. Face frame: the face centre on +z, its first corner at
    azimuth 0, w the stereographic coordinate scaled so the face's corners lie on |w| = 1."""

    def __init__(self, vertices, face_centre, sides):
        self.n = sides
        c = normalized(face_centre)
        verts = [normalized(v) for v in vertices]
        near = max(mp.fdot(v, c) for v in verts)
        first = [v for v in verts if abs(mp.fdot(v, c) - near) < 1e-12][0]
        self.psi = mp.acos(near)  # angle from the face centre to its corners
        ex = normalized(first - mp.fdot(first, c) * c)
        ey = cross(c, ex)
        self.frame = (ex, ey, c)
        self.scale = mp.tan(self.psi / 2)
        deficit = 4 * mp.pi / len(verts)  # equal at every vertex of a regular polyhedron
        self.beta = deficit / (2 * mp.pi)
        rings = []
        for v in verts:
            x, y, z = mp.fdot(v, ex), mp.fdot(v, ey), mp.fdot(v, c)
            if z < -1 + mp.mpf(10) ** -12:
                continue  # the vertex opposite the face centre lies at infinity
            w = mp.tan(mp.acos(z) / 2) / self.scale * mp.expj(mp.atan2(y, x))
            power = w ** sides
            if all(abs(power - r) > 1e-9 for r in rings):
                rings.append(power)
        self.rings = rings
        self.corner = self.forward(mp.mpf(1))  # the flat face's corner radius

    def density(self, t):
        p = mp.mpf(1)
        tn = t ** self.n
        for r in self.rings:
            p *= (1 - tn / r) ** (-self.beta)
        return p

    def forward(self, w):
        """Face (stereographic coordinate) to the flat face."""
        if w == 0:
            return mp.mpc(0)
        return w * mp.quad(lambda s: self.density(s * w), [0, 1])

    def inverse(self, z):
        return invert(self.forward, self.density, z, self.corner)

    def direction(self, w):
        """The unit direction, in the face frame, of the stereographic coordinate w."""
        s = w * self.scale
        r2 = abs(s) ** 2
        return mp.matrix([2 * s.real / (1 + r2), 2 * s.imag / (1 + r2), (1 - r2) / (1 + r2)])

    def flat_point(self, azimuth, radius_fraction=1):
        """A point of the flat face in the face frame (on the plane z = cos psi): at the given
        azimuth and a fraction of the corner's distance from the centre."""
        r = mp.sin(self.psi) * radius_fraction
        return mp.matrix([r * mp.cos(azimuth), r * mp.sin(azimuth), mp.cos(self.psi)])


def central_weights(d, a, b, c):
    """Barycentric weights of the point of the plane through a, b, c that lies on the ray d."""
    m = mp.matrix([[a[i], b[i], c[i]] for i in range(3)])
    x = mp.lu_solve(m, d)
    s = x[0] + x[1] + x[2]
    return x[0] / s, x[1] / s, x[2] / s


PHI = (1 + mp.sqrt(5)) / 2


def tetrahedron():
    return [mp.matrix(v) for v in ([1, 1, 1], [1, -1, -1], [-1, 1, -1], [-1, -1, 1])]


def octahedron():
    out = []
    for i in range(3):
        for s in (1, -1):
            v = [0, 0, 0]
            v[i] = s
            out.append(mp.matrix(v))
    return out


def icosahedron():
    out = []
    for a in (-1, 1):
        for b in (-PHI, PHI):
            out += [mp.matrix([0, a, b]), mp.matrix([a, b, 0]), mp.matrix([b, 0, a])]
    return out


def dodecahedron():
    out = [mp.matrix([a, b, c]) for a in (-1, 1) for b in (-1, 1) for c in (-1, 1)]
    for a in (-1, 1):
        for b in (-1, 1):
            out += [mp.matrix([0, a / PHI, b * PHI]), mp.matrix([a / PHI, b * PHI, 0]),
                    mp.matrix([b * PHI, 0, a / PHI])]
    return out


_maps = {}


def face_map(name):
    if name not in _maps:
        if name == "tetra":
            _maps[name] = FaceMap(tetrahedron(), -tetrahedron()[0], 3)
        elif name == "octa":
            _maps[name] = FaceMap(octahedron(), mp.matrix([1, 1, 1]), 3)
        elif name == "icosa":
            _maps[name] = FaceMap(icosahedron(), mp.matrix([1, 1, 1]), 3)
        elif name == "dodeca":
            _maps[name] = FaceMap(dodecahedron(), mp.matrix([0, PHI, 1]), 5)
    return _maps[name]


# ----------------------------------------------------------------------------------------------
# Sector grids.

SECTOR_GRIDS = {
    # grid: (sides, angle of P2 in degrees, nodes beyond the sector: "continue" or "fill")
    3: (5, 144, "continue"),
    4: (3, 120, "fill"),
    5: (6, 0, "fill"),
    9: (4, 0, "continue"),
}


def sector_node(grid, x, y):
    n, corner_deg, beyond = SECTOR_GRIDS[grid]
    if x + y > 49 and beyond == "fill":
        return (-1.0, -1.0)
    w0 = mp.mpf(x) / 49
    w2 = mp.mpf(y) / 49
    w1 = mp.mpf(49 - x - y) / 49
    turn = mp.expj(mp.radians(corner_deg))
    corner = polygon_corner(n)
    mid = corner * mp.cos(mp.pi / n) * mp.expj(mp.pi / n)
    # The disc point of a corner and of an edge midpoint are known exactly.
    if (x, y) == (0, 49):
        u = mp.mpc(1)
    elif (x, y) == (0, 0):
        u = mp.expj(mp.pi / n)
    else:
        u = polygon_inverse(w1 * mid + w2 * corner, n)
    v = turn * u
    return (v.real, v.imag)


# ----------------------------------------------------------------------------------------------
# Weight grids.

def weight_triangle(fm, whole_face):
    """Flat-face points (in the flat face's own plane coordinates) and solid points of P0, P1,
    P2."""
    n = fm.n
    if whole_face:
        az = [-2 * mp.pi / 3, mp.mpf(0), 2 * mp.pi / 3]
        flat = [fm.corner * mp.expj(a) for a in az]
        solid = [fm.flat_point(a) for a in az]
    else:
        flat = [mp.mpc(0), fm.corner * (1 + mp.expj(2 * mp.pi / n)) / 2, fm.corner]
        solid = [fm.flat_point(0, 0), (fm.flat_point(0) + fm.flat_point(2 * mp.pi / n)) / 2,
                 fm.flat_point(0)]
    return flat, solid


def face_direction(fm, p):
    """The direction of a point of the flat face; a point beyond one of the face's edges (grid
    6's extra row reaches past the corner) continues the map across that edge by reflection."""
    n = fm.n
    for k in range(n):
        a = fm.corner * mp.expj(2 * mp.pi * k / n)
        b = fm.corner * mp.expj(2 * mp.pi * (k + 1) / n)
        side = ((b - a).conjugate() * (p - a)).imag
        if side < 0:
            e = (b - a) / abs(b - a)
            inside = a + e * ((p - a) / e).conjugate()
            d = fm.direction(fm.inverse(inside))
            ea, eb = fm.flat_point(2 * mp.pi * k / n), fm.flat_point(2 * mp.pi * (k + 1) / n)
            nrm = normalized(cross(ea, eb))
            return d - 2 * mp.fdot(d, nrm) * nrm
    return fm.direction(fm.inverse(p))


def weight_node(fm_name, whole_face, counts, total):
    """The new weights of the flat-face point with weights (w0, w1, w2) = counts / total."""
    fm = face_map(fm_name)
    flat, solid = weight_triangle(fm, whole_face)
    if total in counts and counts.count(0) == 2:
        return tuple(mp.mpf(c) / total for c in counts)
    w = [mp.mpf(c) / total for c in counts]
    p = w[0] * flat[0] + w[1] * flat[1] + w[2] * flat[2]
    d = face_direction(fm, p)
    q = list(central_weights(d, *solid))
    # The map keeps edges on edges: a weight that is 0 stays exactly 0.
    for k in range(3):
        if counts[k] == 0:
            q[k] = mp.mpf(0)
    s = sum(q)
    return tuple(v / s for v in q)


# ----------------------------------------------------------------------------------------------
# Reuleaux grids.

REULEAUX_CORNER = mp.mpf(1) / (2 * (mp.sqrt(3) - 1))  # its corners' distance from the centre


def net_to_tetra_face(z):
    """A point of the net triangle (circumradius 1, corner on +x) in the stereographic coordinate
    of the tetrahedron's face whose image is the Reuleaux triangle."""
    return z / REULEAUX_CORNER


def inside_reuleaux(z):
    side = REULEAUX_CORNER * mp.sqrt(3)
    return all(abs(z - REULEAUX_CORNER * mp.expj(2 * mp.pi * k / 3)) <= side + 1e-15
               for k in range(3))


def reflect_across_arc(z, k):
    """Inversion in the circle of the arc opposite corner k (centred on corner k)."""
    c = REULEAUX_CORNER * mp.expj(2 * mp.pi * k / 3)
    side = REULEAUX_CORNER * mp.sqrt(3)
    return c + side ** 2 / mp.conj(z - c)


def lee_flat(z):
    """The net point on Lee's flat triangle (corner radius 1)."""
    lee = face_map("tetra")
    return lee.forward(net_to_tetra_face(z)) / lee.corner


def reuleaux_to_disc(z):
    tri = polygon_corner(3)
    return polygon_inverse(lee_flat(z) * tri, 3)


def reuleaux_to_octant(z):
    octa = face_map("octa")
    d = octa.direction(octa.inverse(lee_flat(z) * octa.corner))
    return d


def octant_edge_normal(side):
    """Unit normal of the great circle through the octant's corners at azimuths 0 and 120
    (side 1) or -120 and 0 (side -1)."""
    octa = face_map("octa")
    return normalized(cross(octa.flat_point(0), octa.flat_point(side * 2 * mp.pi / 3)))


REULEAUX_PINNED = {7: {(50, 0): (0.7774, 0.3058)}, 8: {(50, 0): (1.1859, 0.0)}}


def reuleaux_node(grid, x, y):
    if (x, y) in REULEAUX_PINNED[grid]:
        return REULEAUX_PINNED[grid][(x, y)]
    w2 = mp.mpf(x) / 50
    w0 = mp.mpf(y) / 50
    w1 = mp.mpf(50 - x - y) / 50
    mine = x + y <= 50  # on the triangle's side of the centre-corner axis
    mid = mp.mpf(1) / 2 * mp.expj(mp.pi / 3)
    z = w1 * mid + w2
    reflected = False
    if not inside_reuleaux(z):
        # Across the arc of its own side of the corner's axis.
        z = reflect_across_arc(z, 2 if mine else 1)
        reflected = True
        if not inside_reuleaux(z):
            sys.exit("grid %d node (%d, %d): its reflection is outside" % (grid, x, y))
    # Beyond the Reuleaux corner the axis is where the reflections across the two arcs meet, as
    # mirror images; a node on it takes their distance from the centre on the axis itself, so that
    # a face and its mirror image read the same values there.
    on_axis = x + y == 50 and reflected
    if grid == 8:
        u = reuleaux_to_disc(z)
        if reflected:
            u = 1 / mp.conj(u)
        return (abs(u), 0.0) if on_axis else (u.real, u.imag)
    d = reuleaux_to_octant(z)
    if reflected:
        nrm = octant_edge_normal(1 if mine else -1)
        d = d - 2 * mp.fdot(d, nrm) * nrm
    return (mp.hypot(d[0], d[1]), 0.0) if on_axis else (d[0], d[1])


# ----------------------------------------------------------------------------------------------
# Layouts and the work list.

def triangle_nodes(side, limit, bottom_up=False):
    rows = range(side - 1, -1, -1) if bottom_up else range(side)
    return [(x, y) for y in rows for x in range(side) if x + y <= limit]


GIVEN = {
    # Nodes the face mappers were built with, given to four decimals; the generated value keeps
    # them by moving no further than rounding to those digits allows.
    4: {(0, 49): (-0.4999, 0.8661)},
}


def node_value(job):
    grid, x, y = job
    if grid in SECTOR_GRIDS:
        value = sector_node(grid, x, y)
    elif grid == 6:
        q = weight_node("tetra", False, [y, 49 - x - y, x], 49)
        value = (q[2], q[0])
    elif grid in (13, 14):
        q = weight_node("icosa" if grid == 13 else "octa", True, [y, 49 - x - y, x], 49)
        value = (q[2], q[0])
    elif grid == 15:
        q = weight_node("dodeca", False, [29 - x - y, x, y], 29)
        value = (q[2], q[1])
    else:
        value = reuleaux_node(grid, x, y)
    pinned = GIVEN.get(grid, {}).get((x, y))
    if pinned is not None:
        value = pinned_value(value, pinned)
    return (float(value[0]), float(value[1]))


def pinned_value(value, given, decimals=4):
    """The point nearest to `value` that reads as `given` when rounded to the given decimals."""
    half = 0.5 * 10.0 ** -decimals - 1e-7  # inside the interval after rounding to single
    return tuple(min(max(float(v), g - half), g + half) for v, g in zip(value, given))


GRIDS = [
    # (grid, C name, side, node list)
    (3, "kLookupGrid3Nodes", 50, [(x, y) for y in range(50) for x in range(50)]),
    (4, "kLookupGrid4Nodes", 50, [(x, y) for y in range(50) for x in range(50)]),
    (5, "kLookupGrid5Nodes", 50, [(x, y) for y in range(50) for x in range(50)]),
    (6, "kLookupGrid6Nodes", 50, triangle_nodes(50, 50)),
    (7, "kLookupGrid7Nodes", 51, triangle_nodes(51, 51)),
    (8, "kLookupGrid8Nodes", 51, triangle_nodes(51, 51)),
    (9, "kLookupGrid9Nodes", 50, [(x, y) for y in range(50) for x in range(50)]),
    (13, "kLookupGrid13Nodes", 50, triangle_nodes(50, 49)),
    (14, "kLookupGrid14Nodes", 50, triangle_nodes(50, 49)),
    (15, "kLookupGrid15Nodes", 30, triangle_nodes(30, 29, bottom_up=True)),
]


def main():
    only = {int(a) for a in sys.argv[1:]}
    jobs = [(g, x, y) for g, _, _, nodes in GRIDS if not only or g in only for x, y in nodes]
    with Pool(4) as pool:
        values = pool.map(node_value, jobs, chunksize=8)
    results = dict(zip(jobs, values))
    if only:
        for job in jobs:
            print(job, results[job])
        return
    with open(OUT, "w") as out:
        out.write(
            "// Generated by tests/projection/face_warp_grid_tables.py: the node tables of the\n"
            "// face-warp grids of the flat-shape solids.\n"
            "#include \"projection/LookupGrids.h\"\n")
        for g, name, _, nodes in GRIDS:
            out.write("\n")
            emit(out, name, [results[(g, x, y)] for x, y in nodes], 2)
    print("wrote", OUT)


if __name__ == "__main__":
    main()
