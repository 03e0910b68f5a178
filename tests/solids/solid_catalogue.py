"""The solids the static tables are made from, computed from their definitions: the regular
and semiregular solids from their standard coordinates at edge length 1 (faces traced from the
edge graph), the Catalan solids as their duals about the midsphere, and the outer surface of the
dodecadodecahedron from its cut face planes."""

import math

import solid_geometry as g
import visible_surface as vs

SQRT2 = math.sqrt(2.0)
SQRT3 = math.sqrt(3.0)

PHI = (1.0 + math.sqrt(5.0)) / 2.0


def cyclic(points):
    """Each point with its coordinates turned cyclically: (x, y, z), (y, z, x), (z, x, y)."""
    out = []
    for x, y, z in points:
        for p in ((x, y, z), (y, z, x), (z, x, y)):
            if p not in out:
                out.append(p)
    return out


def signs(points):
    out = []
    for p in points:
        for sx in (1, -1):
            for sy in (1, -1):
                for sz in (1, -1):
                    q = (sx * p[0], sy * p[1], sz * p[2])
                    if q not in out:
                        out.append(q)
    return out


def permutations(points, parity=None):
    import itertools
    out = []
    for p in points:
        for perm in itertools.permutations(range(3)):
            odd = sum(1 for i in range(3) for j in range(i + 1, 3) if perm[i] > perm[j]) % 2
            if parity is not None and odd != parity:
                continue
            q = tuple(p[i] for i in perm)
            if q not in out:
                out.append(q)
    return out


def uniform_solid(points, scale=1.0):
    """The convex solid of edge length 1 on the given points (scaled by `scale` first)."""
    pts = [g.scale(scale, p) for p in points]
    return g.solid_from_edge_graph(pts, 1.0)


def octahedron():
    a = 1.0 / SQRT2
    return uniform_solid(signs([(a, 0.0, 0.0), (0.0, a, 0.0), (0.0, 0.0, a)]))


def icosahedron():
    return uniform_solid(signs(cyclic([(0.0, 1.0, PHI)])), 0.5)


def dodecahedron():
    return uniform_solid(signs([(1.0, 1.0, 1.0)] + cyclic([(0.0, 1.0 / PHI, PHI)])), PHI / 2.0)


def cuboctahedron():
    return uniform_solid(signs(permutations([(1.0, 1.0, 0.0)])), 1.0 / SQRT2)


def icosidodecahedron():
    return uniform_solid(signs(cyclic([(0.0, 0.0, PHI), (0.5, PHI / 2.0, PHI * PHI / 2.0)])))


def rhombicuboctahedron():
    return uniform_solid(signs(permutations([(1.0, 1.0, 1.0 + SQRT2)])), 0.5)


def truncated_icosahedron():
    return uniform_solid(signs(cyclic([(0.0, 1.0, 3 * PHI), (1.0, 2.0 + PHI, 2 * PHI),
                                       (PHI, 2.0, PHI ** 3)])), 0.5)


def rhombicosidodecahedron():
    return uniform_solid(signs(cyclic([(1.0, 1.0, PHI ** 3), (PHI ** 2, PHI, 2 * PHI),
                                       (2.0 + PHI, 0.0, PHI ** 2)])), 0.5)


def rotation(axis, angle):
    x, y, z = g.unit(axis)
    c, s_, t = math.cos(angle), math.sin(angle), 1 - math.cos(angle)
    return ((t * x * x + c, t * x * y - s_ * z, t * x * z + s_ * y),
            (t * x * y + s_ * z, t * y * y + c, t * y * z - s_ * x),
            (t * x * z - s_ * y, t * y * z + s_ * x, t * z * z + c))


def turn(m, p):
    return tuple(sum(m[i][j] * p[j] for j in range(3)) for i in range(3))


def snub_dodecahedron():
    """The orbit of one point under the sixty rotations of the icosahedron, the point chosen
    (by Newton's method) so that its pentagon, triangle and two-fold neighbours lie at one
    distance; scaled to edge length 1."""
    ico = icosahedron()
    a5 = ico.vertices[ico.faces[0][0]]
    a3 = g.centroid(ico.face_points(0))
    a2 = g.scale(0.5, g.add(ico.vertices[ico.faces[0][0]], ico.vertices[ico.faces[0][1]]))
    r5, r3, r2 = rotation(a5, 2 * math.pi / 5), rotation(a3, 2 * math.pi / 3), rotation(a2, math.pi)

    def point(u, v):
        return g.unit(g.add(a2, g.add(g.scale(u, g.sub(a5, a2)), g.scale(v, g.sub(a3, a2)))))

    def residual(u, v):
        p = point(u, v)
        d5 = g.dist(p, turn(r5, p))
        d3 = g.dist(p, turn(r3, p))
        d2 = g.dist(p, turn(r2, p))
        return d5 - d3, d3 - d2
    u, v = 0.3, 0.3
    for _ in range(60):
        f1, f2 = residual(u, v)
        h = 1e-7
        a, c = [(x - y) / h for x, y in zip(residual(u + h, v), (f1, f2))]
        b, d = [(x - y) / h for x, y in zip(residual(u, v + h), (f1, f2))]
        det = a * d - b * c
        u, v = u - (d * f1 - b * f2) / det, v - (-c * f1 + a * f2) / det
    p = point(u, v)
    # The rotation group, closed from the two generators.
    group = [((1.0, 0.0, 0.0), (0.0, 1.0, 0.0), (0.0, 0.0, 1.0))]
    frontier = list(group)
    while frontier:
        m = frontier.pop()
        for gen in (r5, r3):
            q = tuple(tuple(sum(gen[i][k] * m[k][j] for k in range(3)) for j in range(3))
                      for i in range(3))
            if not any(all(abs(q[i][j] - r[i][j]) < 1e-9 for i in range(3) for j in range(3))
                       for r in group):
                group.append(q)
                frontier.append(q)
    pts = [turn(m, p) for m in group]
    edge = g.dist(p, turn(r5, p))
    return uniform_solid(pts, 1.0 / edge)


def catalan(archimedean):
    """The dual about the midsphere: its edges cross the edges of the edge-1 solid at their
    midpoints."""
    rho = g.midradius(archimedean)
    return g.polar_dual(archimedean, rho * rho)


def snub_cube():
    # t is the tribonacci constant; even permutations with an even number of minus signs and
    # odd permutations with an odd number, of (1, 1/t, t).
    t = 1.0
    for _ in range(100):
        t = 1.0 + 1.0 / t + 1.0 / (t * t)
    pts = []
    for q in signs([(1.0, 1.0 / t, t)]):
        minus = sum(1 for c in q if c < 0) % 2
        for p in permutations([q], parity=minus):
            if p not in pts:
                pts.append(p)
    edge = min(g.dist(pts[0], p) for p in pts[1:])
    return uniform_solid(pts, 1.0 / edge)


def truncated_icosidodecahedron():
    return uniform_solid(signs(cyclic([
        (1 / PHI, 1 / PHI, 3 + PHI), (2 / PHI, PHI, 1 + 2 * PHI), (1 / PHI, PHI ** 2, -1 + 3 * PHI),
        (2 * PHI - 1, 2.0, 2 + PHI), (PHI, 3.0, 2 * PHI)])), 1.0 / (2 * PHI - 2))


def dodecadodecahedron_surface():
    """The outer surface of the dodecadodecahedron (vertices of the icosidodecahedron of edge
    1; twelve pentagons, and twelve pentagrams in the planes farther out): the face planes cut
    space into cells, the solid is where the faces wind about a point, and its surface is
    twelve ten-cornered stars and sixty quadrilaterals on 110 vertices."""
    ico = icosidodecahedron().vertices
    dode = dodecahedron()
    faces = []
    for f in range(12):
        axis = g.unit(g.centroid(dode.face_points(f)))
        e1, e2 = vs.plane_basis(axis)
        levels = sorted({round(g.dot(axis, w), 9) for w in ico if g.dot(axis, w) > 1e-9})
        for d in levels:
            ring = [w for w in ico if abs(g.dot(axis, w) - d) < 1e-6]
            if len(ring) != 5:
                continue
            ring.sort(key=lambda w: math.atan2(g.dot(w, e2), g.dot(w, e1)))
            # The nearer plane holds the pentagon, the farther the pentagram.
            star = d > levels[0] + 1e-6
            faces.append([ring[(2 * i) % 5] for i in range(5)] if star else ring)
    faces = [f if g.dot(vs.newell(f), g.centroid(f)) > 0 else f[::-1] for f in faces]
    verts, loops = vs.outer_surface(vs.face_planes(faces), vs.winding_inside(faces))
    return g.Solid(verts, loops)
