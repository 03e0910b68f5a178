#!/usr/bin/python3
"""Writes solids/StaticSolidTables.cpp: the constant tables of the static polyhedral solids.

Every solid is computed from its definition: the regular and semiregular solids from their
standard coordinates at edge length 1, with the faces traced from the edge graph; the Catalan
solids as polar reciprocals; the designed kinds from the construction told at each. Each net is
a spanning tree of the face graph laid flat, turned and placed so that its point count and
bounds are the ones the solid builder's table gives. Tables run face by face in the same order
in the net loops and the vertex loops, corner for corner; a net face's corners run
counter-clockwise in the net plane (x right, y up), and the solid face's counter-clockwise seen
from outside, so that a net folded with its printed side out shows the sphere the right way
round (see "The tables' handedness" below).

The solids come from solid_catalogue.py, the face numbering that the builder's matching reads
back from net_layout.py. The net layouts found by the search (search_nets.py) are kept below as
spanning trees, so a run only lays them out again: it is deterministic and takes a few seconds.
The box (kind 29) shares the cube's vertex table, kind 15 the tetrahedron's, kind 70 the
dodecahedron's net table and vertex table.

Usage: /usr/bin/python3 tests/solids/static_solid_tables.py [output, solids/StaticSolidTables.cpp
by default]
"""

import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import solid_geometry as g  # noqa: E402
from net_layout import (check_identity_matching, lay_out, matches_as_laid,  # noqa: E402
                        settle_kind12, settle_seed_rotation, settle_shared, settle_single)
from solid_catalogue import (PHI, catalan, cuboctahedron, dodecadodecahedron_surface,  # noqa: E402
                             dodecahedron, icosahedron, icosidodecahedron, octahedron,
                             rhombicosidodecahedron, rhombicuboctahedron, snub_cube,
                             snub_dodecahedron, truncated_icosahedron,
                             truncated_icosidodecahedron)

SQRT2 = math.sqrt(2.0)
SQRT3 = math.sqrt(3.0)


class Table:
    """One kind's tables: net points and 0-based net loops, and optionally vertices with
    0-based vertex loops, net-table vertices and face groups. Tables that several kinds share
    are the same Python objects, and are written once."""

    def __init__(self, kind, name, net_points, net_loops, vertices=None, vertex_loops=None,
                 net_table_vertices=None, face_groups=None):
        self.kind = kind
        self.name = name
        self.net_points = net_points
        self.net_loops = net_loops
        self.vertices = vertices
        self.vertex_loops = vertex_loops
        self.net_table_vertices = net_table_vertices
        self.face_groups = face_groups


def orient_root(solid, root, towards, direction):
    """The motion that lays face `root` flat with the edge it shares with face `towards` on the
    side given by `direction` (an angle: 0 right, pi/2 up) from the face's centre."""
    flat = g.flatten(solid.face_points(root))
    face = solid.faces[root]
    other = solid.faces[towards]
    k = [i for i in range(len(face)) if face[i] in other and face[(i + 1) % len(face)] in other][0]
    a, b = flat[k], flat[(k + 1) % len(face)]
    cx = sum(p[0] for p in flat) / len(flat)
    cy = sum(p[1] for p in flat) / len(flat)
    mx, my = (a[0] + b[0]) / 2 - cx, (a[1] + b[1]) / 2 - cy
    t = direction - math.atan2(my, mx)
    c, s = math.cos(t), math.sin(t)
    return (c, s, -(c * cx - s * cy), -(s * cx + c * cy))


def face_at(net, x, y):
    """The face whose laid centre is nearest (x, y)."""
    best, bf = None, -1
    for f, pts in enumerate(net):
        if pts is None:
            continue
        cx = sum(p[0] for p in pts) / len(pts)
        cy = sum(p[1] for p in pts) / len(pts)
        d = (cx - x) ** 2 + (cy - y) ** 2
        if best is None or d < best:
            best, bf = d, f
    return bf


# ---- The tables' handedness -------------------------------------------------------------------

# The nets are laid on each solid seen from inside: the solid's corners run clockwise seen from
# outside while the net's run counter-clockwise. A net so laid, folded with its printed side out,
# makes the solid's mirror image, and shows the sphere mirrored. The tables therefore hold the
# mirror image of the solid the net was laid on. A solid that a reflection through a plane about
# the y axis maps onto itself keeps its vertex table, and its faces are renumbered onto the
# reflected vertices (the reflection in x = 0 where the solid has it, which leaves the net showing
# the same directions in the same places); a chiral solid has its vertices reflected in x = 0.
# Either way every face keeps its angles, edges and neighbours and so its place in the net and
# the matching that reads it; only its corners now turn counter-clockwise seen from outside. The
# bases of the petal outputs (kinds 65, 66 and 67) are mirrored in the plane square to the axis
# their petals turn about instead, which keeps neighbouring petals joined.

def reflect_x(v):
    return (-v[0], v[1], v[2])


def reflect_x_minus_z(v):
    """The reflection in the plane x = -z, which the tetrahedron of kind 16 has (it has none
    in x = 0)."""
    return (-v[2], v[1], -v[0])


def mirror_renumbering(vertices, reflect):
    """new[i]: the vertex at the reflection of vertex i (i itself where it stays), or None when
    the reflection does not map the vertices onto themselves."""
    out = []
    for i, v in enumerate(vertices):
        w = reflect(v)
        if g.dist(v, w) < 1e-9:
            out.append(i)
            continue
        hits = [j for j, u in enumerate(vertices) if g.dist(u, w) < 1e-9]
        if not hits:
            return None
        out.append(hits[0])
    return out


def mirrored(kind, vertices, loops, reflect=reflect_x):
    """The solid's mirror image as (vertices, loops): renumbered loops on the same vertices
    when the reflection maps them onto themselves; otherwise, when the reflection is the one in
    x = 0, the vertices reflected."""
    new = mirror_renumbering(vertices, reflect)
    if new is not None:
        return vertices, [[new[v] for v in loop] for loop in loops]
    if reflect is not reflect_x:
        raise SystemExit("kind %d: the reflection does not map the solid onto itself" % kind)
    return [reflect_x(v) for v in vertices], [list(loop) for loop in loops]


def check_mirror_read(kind, points, loops, solid, image):
    """The builder's matching reads the net back onto the mirror image (vertices, loops) exactly
    as onto the solid."""
    before = g.simulate_matching(kind, points, loops, *solid)
    after = g.simulate_matching(kind, points, loops, *image)
    if (after.source, after.offset, after.mismatch) != \
            (before.source, before.offset, before.mismatch):
        raise SystemExit("kind %d: the matching reads the mirror image otherwise" % kind)


def mirror_table(t, reflect=reflect_x):
    """Turns a table into its solid's mirror image."""
    image = mirrored(t.kind, t.vertices, t.vertex_loops, reflect)
    check_mirror_read(t.kind, t.net_points, t.net_loops, (t.vertices, t.vertex_loops), image)
    t.vertices, t.vertex_loops = image
    return t


# ---- Cube (kinds 18 and 73) ------------------------------------------------------------------

def cube_tables():
    # Vertex i: x from bit 2, y from bit 1, z from bit 0 (0 gives -0.5).
    verts = [((i >> 2 & 1) - 0.5, (i >> 1 & 1) - 0.5, (i & 1) - 0.5) for i in range(8)]
    solid = g.solid_from_edge_graph(verts, 1.0)
    # Faces +x, -x, +y, -y, +z, -z: face 4 (+z) is the centre of both crosses.
    normals = [(1, 0, 0), (-1, 0, 0), (0, 1, 0), (0, -1, 0), (0, 0, 1), (0, 0, -1)]
    faces = []
    for n in normals:
        f = [i for i in range(6) if g.dot(solid.face_normal(i), n) > 0.99][0]
        faces.append(solid.faces[f])
    solid = g.Solid(verts, faces)
    up = orient_root(solid, 4, 2, math.pi / 2)
    star = [(4, 0), (4, 1), (4, 2), (4, 3)]
    first = g.unfold(solid, star, 4, up)
    right = face_at(first, 1.0, 0.0)
    # Horizontal cross: the back face beyond the right-hand face; vertical cross: above +y.
    net18 = g.unfold(solid, star + [(right, 5)], 4, up)
    net73 = g.unfold(solid, star + [(2, 5)], 4, up)
    points, loops18 = g.merge_net_points(net18)
    points73, loops73 = g.merge_net_points(net73, points=points)
    return solid, points73, loops18, loops73


def build_cube(tables):
    solid, points, loops18, loops73 = cube_tables()
    vl = solid.faces
    loops18, vl18 = settle_seed_rotation(18, points, loops18, solid.vertices, vl, [0])
    # The vertical cross shares the vertex loops: its net loops turn with them.
    loops73 = [follow_rotation(vl[f], vl18[f], loops73[f]) for f in range(6)]
    ok, _ = check_identity_matching(73, points, loops73, solid.vertices, vl18)
    if not ok:
        raise SystemExit("kind 73: the vertical cross does not read back with the cube's loops")
    # The vertex table is the cube's own (x from bit 2): the mirror image renumbers the faces,
    # which both crosses share.
    cube = mirror_table(Table(18, "Cube", points, loops18, solid.vertices, vl18))
    cross = mirror_table(Table(73, "VerticalCross", points, loops73, solid.vertices, vl18))
    if cross.vertex_loops != cube.vertex_loops:
        raise SystemExit("kind 73: the crosses' mirror images differ")
    cross.vertex_loops = cube.vertex_loops
    tables.extend([cube, cross])
    return cube


def follow_rotation(before, after, loop):
    """Turns `loop` as `before` was turned into `after`."""
    for r in range(len(before)):
        if g.rotate_loop(before, r) == after:
            return g.rotate_loop(loop, r)
    raise ValueError("not a rotation")


# ---- Tetrahedron (kind 16) -------------------------------------------------------------------

def build_tetrahedron(tables):
    # A regular tetrahedron of edge 2 sqrt 2 in the cube of corners +-1; the fifth entry, the
    # centre, is named by no loop.
    verts = [(1.0, -1.0, -1.0), (1.0, 1.0, 1.0), (-1.0, 1.0, -1.0), (-1.0, -1.0, 1.0)]
    solid = g.solid_from_edge_graph(verts, 2 * SQRT2)
    # Face i lies opposite vertex i.
    faces = [[f for f in solid.faces if i not in f][0] for i in range(4)]
    solid = g.Solid(verts, faces)
    edge = 0.2543
    # The net is one large triangle: face 3 in the middle, upside down (the matching seeds on
    # face 0, which must hang on one edge).
    m = orient_root(solid, 3, 0, -math.pi / 2)
    net = g.unfold(solid, [(3, 0), (3, 1), (3, 2)], 3, m, edge / (2 * SQRT2))
    xs = [p[0] for f in net for p in f]
    ys = [p[1] for f in net for p in f]
    net = g.transform_net(net, 1.0, 0.0, 0.5 - (min(xs) + max(xs)) / 2, -min(ys))
    points, loops = g.merge_net_points(net)
    loops, vl = settle_seed_rotation(16, points, loops, verts, faces, [0])
    # The vertex table is given, and has no reflection in x = 0: the one in x = -z makes the
    # net the mirror image of the one laid.
    tetra = Table(16, "Tetrahedron", points, loops, verts + [(0.0, 0.0, 0.0)], vl)
    tables.append(mirror_table(tetra, reflect_x_minus_z))
    return tables[-1]


# ---- The square that folds onto an octahedron (kind 28) ---------------------------------------

def build_square(tables):
    # Points: the four corners (onto the north pole), the four midpoints of the sides (onto the
    # equator), the centre (onto the south pole). A world map with its poles at its corners and
    # its middle, which no turn stands north up.
    corners = [(0.0, 0.0), (1.0, 0.0), (1.0, 1.0), (0.0, 1.0)]
    mids = [(0.5, 0.0), (1.0, 0.5), (0.5, 1.0), (0.0, 0.5)]
    points = corners + mids + [(0.5, 0.5)]
    r2 = SQRT2
    # Equator points in the order of the midpoints they stand for, turning so that every
    # triangle's corners run counter-clockwise seen from outside, as the net's do.
    equator = [(-1.0, 0.0, 1.0), (-1.0, 0.0, -1.0), (1.0, 0.0, -1.0), (1.0, 0.0, 1.0)]
    verts = [(0.0, r2, 0.0)] * 4 + equator + [(0.0, -r2, 0.0)]
    loops = []
    for i in range(4):
        # Corner triangle: corner i, midpoint i, midpoint i - 1.
        loops.append([i, 4 + i, 4 + (i + 3) % 4])
    for i in range(4):
        # Inner triangle: centre, midpoint i - 1... counter-clockwise in the square.
        loops.append([8, 4 + (i + 3) % 4, 4 + i])
    check_fold(28, points, loops, verts)
    tables.append(Table(28, "Square", points, loops, verts, None, list(range(9))))


# ---- Nets laid along searched trees --------------------------------------------------------

def build_searched(tables, kind, name, solid, tree, angle, bounds, free_scale=False, mirror=True):
    net, k = lay_out(kind, solid, tree, angle, bounds, free_scale)
    points, loops, vl = settle_single(kind, solid, tree, net)
    tables.append(Table(kind, name, points, loops, list(solid.vertices), vl))
    if mirror:
        mirror_table(tables[-1])
    return tables[-1]


# ---- Platonic and Archimedean solids at edge length 1 ------------------------------------------

# Spanning trees over the faces as the solid's construction numbers them, and the turn of the
# laid net, as search_nets.py found them for each kind's bounds.
TREES = {
    19: ([(0, 2), (0, 3), (1, 3), (2, 5), (4, 7), (5, 6), (5, 7)], 1.0471975511965974),
    17: ([(0, 3), (0, 10), (1, 2), (1, 3), (2, 4), (3, 16), (5, 8), (5, 9), (5, 14), (6, 8),
          (6, 16), (7, 9), (8, 15), (11, 12), (12, 19), (13, 15), (14, 19), (16, 17), (18, 19)],
         1.0471975511965979),
    23: ([(0, 3), (0, 4), (0, 10), (1, 7), (2, 4), (3, 16), (4, 12), (5, 8), (5, 14), (6, 7),
          (6, 16), (7, 9), (9, 18), (11, 12), (11, 13), (12, 19), (13, 15), (14, 19), (16, 17)],
         -1.0471975511965979),
    9: ([(0, 6), (1, 9), (2, 4), (3, 8), (3, 10), (4, 6), (5, 6), (5, 9), (6, 7), (8, 9),
         (9, 11)], 1.2566370614359172),
    7: ([(0, 1), (0, 4), (1, 3), (2, 3), (4, 5), (5, 6), (5, 10), (7, 8), (7, 12), (8, 9),
         (8, 10), (10, 13), (11, 12)], -1.0471975511965979),
    1: ([(0, 1), (0, 24), (1, 8), (2, 12), (3, 19), (4, 7), (4, 10), (5, 6), (5, 15), (7, 24),
         (8, 9), (10, 11), (10, 21), (12, 22), (13, 25), (14, 25), (15, 22), (16, 23), (17, 23),
         (18, 19), (18, 22), (19, 24), (20, 24), (22, 25), (23, 25)], 1.5707963267948966),
    3: ([(0, 1), (0, 2), (1, 3), (1, 16), (1, 24), (2, 28), (2, 30), (3, 12), (4, 5), (4, 6),
         (4, 27), (5, 7), (5, 15), (7, 31), (8, 9), (8, 10), (8, 17), (10, 11), (12, 13),
         (13, 15), (14, 23), (16, 17), (17, 25), (18, 19), (18, 26), (18, 27), (20, 21),
         (20, 29), (21, 23), (22, 23), (23, 31)], -0.5235987755982987),
    4: ([(0, 1), (0, 2), (2, 4), (3, 4), (3, 8), (4, 10), (5, 6), (6, 19), (6, 31), (7, 20),
         (8, 14), (9, 15), (10, 12), (11, 12), (11, 13), (11, 29), (11, 35), (12, 28), (15, 17),
         (15, 19), (16, 34), (17, 25), (18, 19), (20, 22), (20, 24), (21, 23), (21, 32),
         (21, 36), (22, 31), (23, 24), (25, 27), (26, 35), (28, 30), (29, 36), (31, 33),
         (32, 34), (34, 37)], 1.5707963267948966),
    2: ([(0, 17), (1, 2), (2, 28), (2, 30), (3, 7), (4, 27), (5, 10), (5, 29), (6, 30), (7, 27),
         (8, 10), (8, 28), (9, 16), (10, 25), (11, 12), (11, 27), (11, 31), (12, 26), (12, 30),
         (13, 18), (14, 29), (15, 31), (16, 24), (16, 25), (17, 26), (18, 26), (19, 27),
         (20, 23), (21, 22), (22, 30), (23, 31)], -0.8377580409572788),
}

TREES.update({
    # The belt of ten squares and ten triangles about a five-fold axis as one strip, the two
    # caps hung on it (search_nets.py 6 --belt --step 3 --seed 5).
    6: ([(0, 2), (1, 3), (2, 3), (3, 13), (4, 6), (5, 15), (6, 44), (7, 55), (8, 16), (9, 26),
         (10, 57), (11, 17), (12, 13), (13, 58), (14, 17), (15, 22), (16, 60), (17, 61), (18, 21),
         (18, 30), (19, 31), (20, 21), (20, 54), (21, 23), (22, 23), (23, 55), (24, 25), (24, 27),
         (24, 29), (25, 26), (25, 28), (25, 34), (27, 56), (29, 57), (30, 31), (30, 32), (31, 47),
         (31, 58), (32, 59), (33, 34), (33, 60), (34, 35), (35, 51), (35, 61), (36, 38), (36, 41),
         (37, 39), (37, 40), (40, 41), (40, 44), (41, 55), (42, 43), (42, 44), (44, 57), (45, 46),
         (45, 50), (46, 48), (46, 52), (47, 49), (48, 58), (51, 53)], 0.5235987755982987),
    0: ([(0, 4), (1, 5), (2, 6), (2, 18), (3, 11), (3, 19), (4, 12), (5, 7), (5, 21), (6, 14),
         (7, 15), (7, 23), (8, 16), (9, 13), (10, 11), (11, 15), (12, 13), (12, 20), (13, 21),
         (14, 22), (16, 17), (17, 19), (18, 19)], -0.7348759533175246),
    8: ([(0, 10), (1, 7), (2, 14), (2, 15), (3, 16), (3, 17), (3, 21), (4, 22), (5, 26), (5, 27),
         (6, 10), (7, 15), (8, 12), (8, 24), (9, 17), (10, 18), (11, 27), (13, 29), (14, 22),
         (15, 23), (16, 24), (17, 25), (18, 26), (19, 27), (20, 21), (21, 29), (22, 24),
         (26, 28), (27, 29)], 0.9272952180016123),
    5: ([(0, 2), (0, 4), (1, 25), (3, 27), (3, 55), (4, 6), (4, 52), (5, 7), (5, 53), (6, 30),
         (7, 31), (8, 12), (8, 56), (9, 33), (9, 56), (10, 11), (11, 35), (12, 13), (12, 36),
         (12, 58), (14, 38), (15, 39), (15, 59), (16, 17), (16, 48), (17, 41), (17, 49), (18, 19),
         (18, 42), (19, 43), (20, 44), (20, 50), (21, 23), (21, 45), (22, 23), (23, 51), (24, 32),
         (24, 40), (24, 48), (25, 41), (26, 34), (26, 42), (28, 36), (28, 44), (29, 37), (29, 45),
         (30, 38), (31, 39), (33, 53), (34, 54), (35, 43), (35, 55), (36, 52), (37, 53), (38, 54),
         (41, 56), (42, 57), (46, 59), (47, 59)], 1.4634994478619325),
    12: ([(0, 2), (0, 7), (1, 2), (1, 6), (2, 8), (2, 14), (3, 8), (3, 10), (4, 9), (4, 15),
          (5, 7), (5, 12), (6, 19), (8, 13), (8, 20), (10, 18), (11, 12), (11, 23), (15, 23),
          (16, 22), (17, 18), (17, 21), (21, 22)], -1.2991571816683238),
})

BOUNDS = {
    0: (0.0, 7.6589, 0.0, 4.1364),
    1: (0.0, 8.0, 0.0, 5.0),
    2: (0.0, 15.5, 0.0, 9.1399),
    3: (0.0, 10.0931, 0.0, 5.5924),
    4: (0.0, 8.3301, 0.0, 6.4641),
    5: (0.0, 11.5427, 0.0, 6.1303),
    6: (0.0, 14.3331, 0.0, 8.2634),
    7: (0.0, 5.9641, 0.0, 3.366),
    8: (0.0, 10.2653, 0.0, 4.5916),
    9: (-2.118, 6.0451, -1.8017, 2.227),
    12: (0.0, 13.5729, 0.0, 7.684),
    17: (-4.5, 1.0, -0.5774, 2.0207),
    19: (-3.0, 0.5, -1.4434, 1.1547),
    23: (-2.75, 2.75, -2.1651, 2.1651),
    66: (-1.7321, 2.5981, -2.5, 2.5),
}


def build_archimedean(tables):
    for kind, name, make in ((7, "Cuboctahedron", cuboctahedron),
                             (1, "Rhombicuboctahedron", rhombicuboctahedron),
                             (3, "Icosidodecahedron", icosidodecahedron),
                             (4, "SnubCube", snub_cube),
                             (2, "TruncatedIcosahedron", truncated_icosahedron)):
        tree, angle = TREES[kind]
        build_searched(tables, kind, name, make(), tree, angle, BOUNDS[kind])


def build_icosahedron(tables):
    solid = icosahedron()
    layouts = []
    for kind in (17, 23):
        tree, angle = TREES[kind]
        net, _ = lay_out(kind, solid, tree, angle, BOUNDS[kind])
        layouts.append((kind, tree, net))
    layouts.append((66,) + sunburst_layout(solid))
    settled = settle_shared(solid, layouts)
    if settled is None:
        raise SystemExit("kinds 17, 23, 66: no face order reads all three nets back")
    vloops, results = settled
    names = {17: "Icosahedron", 23: "IcosahedronCentred"}
    # The four kinds share their faces, which the mirror image renumbers. The sunburst and the
    # shark stand their own copies of the solid for their petals first, and keep them turned
    # so that each petal's picture is mirrored in the plane square to the axis its petals turn
    # about: that reflection turns with the petals and with the squeeze of their lunes, so that
    # neighbouring petals still join.
    new = mirror_renumbering(solid.vertices, reflect_x)
    mirror = [[new[v] for v in vl] for vl in vloops]
    for kind, points, loops in results:
        check_mirror_read(kind, points, loops, (solid.vertices, vloops), (solid.vertices, mirror))

    def petal_mirror(stood, axis):
        # new[] is its own inverse: vertex j of the mirror image is vertex new[j] reflected.
        return [g.sub(stood[new[j]], g.scale(2.0 * g.dot(stood[new[j]], axis), axis))
                for j in range(len(stood))]
    for kind, points, loops in results:
        if kind == 66:
            points, loops = apex_first(points, loops)
            vertices = petal_mirror(sunburst_vertices(solid.vertices, points, loops, vloops),
                                    (0.0, 1.0, 0.0))
            check_petals(66, (158, 163), points, loops, vertices, mirror)
            tables.append(Table(66, "IcosahedronSunburst", points, loops, vertices, mirror))
            continue
        tables.append(Table(kind, names[kind], points, loops, solid.vertices, mirror))
        if kind == 17:
            t = math.pi / 10
            vertices = petal_mirror(shark_vertices(solid.vertices, points, loops, vloops),
                                    (math.sin(t), 0.0, -math.cos(t)))
            check_petals(65, (156, 157), points, loops, vertices, mirror)
            tables.append(Table(65, "IcosahedronShark", points, loops, vertices, mirror))


# The sunburst and starburst open each petal into a wedge of 60 degrees about net point 0, turned
# to open along +x, and find it on this net; the warp's picture of the wedge must be a lune of 72
# degrees about one vertex of the icosahedron, which the petal base squeezes into the petal's lune
# of the sphere. The vertex stands at the wedge's apex with one face in the wedge, the face
# across from it beyond, and the two edges of the lune (the meridians through the face's other
# corners) run along the wedge's two sides: each passes from that corner through the middle of a
# face of the lower band and of a bottom face to the opposite vertex. The two faces it crosses
# are laid as the halves of a rhombus of two net triangles cut along its long diagonal, so that
# their middle lines lie on the side; then points as far from the apex on either side show
# points of the two meridians as far from the pole, and neighbouring petals join. The wedge holds
# an equilateral triangle of side 2 and nothing else; the other fourteen faces lie outside it,
# unfolded from the lune's outer edges.
SUNBURST_APEX = (SQRT3 / 2, 0.0)


def sunburst_layout(solid):
    """The net (each face's points in its corner order) and its tree of hinges."""
    faces = solid.faces
    h = SQRT3 / 2

    def with_all(*vs):
        return [f for f in range(len(faces)) if all(v in faces[f] for v in vs)]

    def across(f, a, b):
        other = [x for x in with_all(a, b) if x != f][0]
        return other, [v for v in faces[other] if v not in (a, b)][0]

    top = with_all(0)[0]
    k = faces[top].index(0)
    n0, n1 = faces[top][(k + 1) % 3], faces[top][(k + 2) % 3]
    upper, l0 = across(top, n0, n1)
    lower, lm = across(upper, n0, l0)
    lower2, l1 = across(upper, n1, l0)
    bottom, south = across(lower, lm, l0)
    bottom2, _ = across(lower2, l1, l0)
    where = {0: SUNBURST_APEX, n0: (2 * h, -0.5), n1: (2 * h, 0.5), l0: (3 * h, 0.0),
             lm: (2 * h, -1.5), l1: (2 * h, 1.5)}
    pos = {f: {v: where[v] for v in faces[f] if v != south}
           for f in (top, upper, lower, lower2, bottom, bottom2)}
    pos[bottom][south] = (3 * h, -1.0)
    pos[bottom2][south] = (3 * h, 1.0)
    tree = [(top, upper), (upper, lower), (upper, lower2), (lower, bottom), (lower2, bottom2)]
    if not unfold_outside(solid, pos, tree):
        raise SystemExit("kind 66: the other faces find no room outside the wedge")
    return tree, [[pos[f][v] for v in faces[f]] for f in range(len(faces))]


def in_sunburst_wedge(p):
    dx, dy = p[0] - SUNBURST_APEX[0], p[1] - SUNBURST_APEX[1]
    return dx > 1e-9 and abs(dy) < dx / SQRT3 - 1e-9


def unfold_outside(solid, pos, tree):
    """Unfolds the faces not yet laid, one at a time across an edge of unit length of a laid
    face, depth first in face order, each outside the wedge and the other faces, until the net
    spans its bounds."""
    faces = solid.faces
    bounds = BOUNDS[66]
    h = SQRT3 / 2
    points = list({q for f in pos for q in pos[f].values()})
    laid = {f: [pos[f][v] for v in faces[f]] for f in pos}

    def spans():
        got = g.net_bounds([q for f in pos for q in pos[f].values()])
        return all(abs(a - b) < 1e-4 for a, b in zip(got, bounds))

    def place():
        if len(pos) == len(faces):
            return spans()
        for f in sorted(pos):
            for a, b in ((0, 1), (0, 2), (1, 2)):
                va, vb = faces[f][a], faces[f][b]
                pa, pb = pos[f][va], pos[f][vb]
                if abs(math.dist(pa, pb) - 1.0) > 1e-9:
                    continue
                for nxt in range(len(faces)):
                    if nxt in pos or va not in faces[nxt] or vb not in faces[nxt]:
                        continue
                    third = [q for v, q in pos[f].items() if v not in (va, vb)][0]
                    mid = ((pa[0] + pb[0]) / 2, (pa[1] + pb[1]) / 2)
                    out = (pa[1] - pb[1], pb[0] - pa[0])
                    if (third[0] - mid[0]) * out[0] + (third[1] - mid[1]) * out[1] > 0:
                        out = (-out[0], -out[1])
                    c = (mid[0] + h * out[0], mid[1] + h * out[1])
                    tri = [pa, pb, c]
                    centre = (sum(q[0] for q in tri) / 3, sum(q[1] for q in tri) / 3)
                    if not (bounds[0] - 1e-9 <= c[0] <= bounds[1] + 1e-9 and
                            bounds[2] - 1e-9 <= c[1] <= bounds[3] + 1e-9):
                        continue
                    if any(math.dist(c, q) < 1e-6 for q in points):
                        continue
                    if any(in_sunburst_wedge(((2 * centre[0] + q[0]) / 3,
                                              (2 * centre[1] + q[1]) / 3)) for q in tri + [centre]):
                        continue
                    w = [v for v in faces[nxt] if v not in (va, vb)][0]
                    new = {va: pa, vb: pb, w: c}
                    ccw = [new[v] for v in faces[nxt]]
                    if g.polygon_area(ccw) <= 0 or \
                            any(g.faces_overlap(ccw, other) for other in laid.values()):
                        continue
                    pos[nxt] = new
                    laid[nxt] = ccw
                    points.append(c)
                    tree.append((f, nxt))
                    if place():
                        return True
                    del pos[nxt], laid[nxt]
                    points.pop()
                    tree.pop()
        return False

    return place()


def check_petals(kind, codes, points, loops, vertices, vloops, read=lambda v: v):
    """Through a Python copy of the face warp and the petal construction: the net covers the
    sphere once, and the petals of the outputs drawn on it join. `read` turns a vertex as the
    record reads it."""
    import flat_shape_checks as checks
    import flat_shape_petals as petals
    import flat_shape_warps as warps
    corners = [[read(vertices[v]) for v in vl] for vl in vloops]
    net = checks.Net(kind, points, [tuple(l) for l in loops], warps.Context(kind, corners, points))
    area = checks.check_cover(net)[0]
    if abs(abs(area) - 4 * math.pi) > 5e-3:
        raise SystemExit("kind %d: the net covers %.5f of the sphere" % (kind, area))
    for code in codes:
        seam, where = petals.petal_seams(petals.Fitted(net), code)
        if seam > 1e-4:
            raise SystemExit("output %d: petals part by %.2e at %s" % (code, seam, where))


def apex_first(points, loops):
    """The petal base adds net point 0 to the opened petal: the apex takes that number."""
    a = [i for i, p in enumerate(points) if math.dist(p, SUNBURST_APEX) < 1e-9][0]
    swap = {a: 0, 0: a}
    points = list(points)
    points[0], points[a] = points[a], points[0]
    return points, [[swap.get(i, i) for i in loop] for loop in loops]


def sunburst_vertices(vertices, points, loops, vloops):
    """The icosahedron turned so that the apex's vertex lies on -y, the pole the petals turn
    about, and the middle of the lune (the vertex across the apex's face) towards +z, where the
    petal base's squeeze has its middle: then no petal's lune reaches round the back."""
    apex = [vl[l.index(0)] for l, vl in zip(loops, vloops) if 0 in l][0]
    far = [vl[l.index(i)] for l, vl in zip(loops, vloops) for i in l
           if math.dist(points[i], (3 * SQRT3 / 2, 0.0)) < 1e-9][0]
    down = g.unit(g.scale(-1.0, vertices[apex]))
    front = g.sub(vertices[far], g.scale(g.dot(vertices[far], down), down))
    front = g.unit(front)
    side = g.cross(down, front)
    return [(g.dot(v, side), g.dot(v, down), g.dot(v, front)) for v in vertices]


def middle_edge(kind, bounds, vertices, points, loops, vloops):
    """The sum of the two vertices of the net edge whose midpoint is the middle of the bounds."""
    x0, x1, y0, y1 = bounds
    centre = ((x0 + x1) / 2, (y0 + y1) / 2)
    for loop, vloop in zip(loops, vloops):
        n = len(loop)
        for k in range(n):
            a, b = points[loop[k]], points[loop[(k + 1) % n]]
            if abs((a[0] + b[0]) / 2 - centre[0]) < 1e-3 and \
                    abs((a[1] + b[1]) / 2 - centre[1]) < 1e-3:
                return g.add(vertices[vloop[k]], vertices[vloop[(k + 1) % n]])
    raise SystemExit("kind %d: no net edge has its midpoint in the middle of the bounds" % kind)


def shark_vertices(vertices, points, loops, vloops):
    """The sharks open each petal about the middle of the strip's bounds, the midpoint of the net
    edge there, and show the petal's half plane as the half of the sphere about that edge's
    midpoint; the half turn about it takes the strip onto itself, so the halves of neighbouring
    petals join once that midpoint is the pole of the petals' lunes. The petal base turns the
    solid by a tenth of a turn about y and takes its z axis to the pole, so the midpoint goes to
    (sin 18 deg, 0, -cos 18 deg): between two vertices of an icosahedron whose five-fold axis is
    y. The vertex that the turn stands on +y is the one that lets no petal's half plane wrap past
    the back of its lune."""
    mid = g.unit(middle_edge(65, BOUNDS[17], vertices, points, loops, vloops))
    up = g.unit(max(vertices, key=lambda v: (abs(g.dot(v, mid)) < 1e-9, v[0] > 0,
                                                  v[2] > 0, abs(v[1]) < 1e-9)))
    if abs(g.dot(up, mid)) > 1e-9:
        raise SystemExit("kind 65: the upright vertex is not square to the middle edge")
    t = math.pi / 10
    source = (up, mid, g.cross(up, mid))
    target = ((0.0, 1.0, 0.0), (math.sin(t), 0.0, -math.cos(t)))
    target = target + (g.cross(target[0], target[1]),)
    return [tuple(sum(g.dot(v, source[k]) * target[k][c] for k in range(3)) for c in range(3))
            for v in vertices]


def build_dodecahedron(tables):
    """The dodecahedron (kind 9) and the disdyakis triacontahedron (kind 70) on one net table
    and one vertex table: kind 70 cuts each pentagon of the dodecahedron's net into ten
    triangles about its centre (ten faces per pentagon, one face group each), and its vertices
    are the dodecahedron's twenty (its three-fold vertices) followed by twelve five-fold and
    thirty two-fold vertices at the radii of the dual of the truncated icosidodecahedron.
    Kind 70 keeps the corners of the net as laid, clockwise seen from outside: its face warp
    exchanges the weights of two corners of every triangle, which turns it the right way round.
    The dodecahedron's faces are renumbered into their mirror image afterwards."""
    tree, angle = TREES[9]
    t9 = build_searched(tables, 9, "Dodecahedron", dodecahedron(), tree, angle, BOUNDS[9],
                        mirror=False)
    verts = list(t9.vertices)
    dual = catalan(truncated_icosidodecahedron())
    radius = {}
    for v in dual.vertices:
        valence = sum(1 for f in dual.faces if dual.vertices.index(v) in f)
        radius.setdefault(valence, g.norm(v))
    r3 = g.norm(verts[0])
    k5 = radius[10] / radius[6] * r3
    k2 = radius[4] / radius[6] * r3
    # Five-fold vertices over the pentagons' centres, in face order.
    for loop in t9.vertex_loops:
        verts.append(g.scale(k5, g.unit(g.centroid([verts[v] for v in loop]))))
    edge_vertex = {}
    points = list(t9.net_points)
    ntv = [None] * len(points)
    for loop, vloop in zip(t9.net_loops, t9.vertex_loops):
        for i, v in zip(loop, vloop):
            ntv[i] = v
    loops = []
    vloops = []
    groups = []
    for f, (loop, vloop) in enumerate(zip(t9.net_loops, t9.vertex_loops)):
        centre = (sum(points[i][0] for i in loop) / 5, sum(points[i][1] for i in loop) / 5)
        points.append(centre)
        ntv.append(20 + f)
        c = len(points) - 1
        mids = []
        for k in range(5):
            a, b = loop[k], loop[(k + 1) % 5]
            va, vb = vloop[k], vloop[(k + 1) % 5]
            key = (min(va, vb), max(va, vb))
            if key not in edge_vertex:
                edge_vertex[key] = len(verts)
                mid = g.scale(0.5, g.add(verts[va], verts[vb]))
                verts.append(g.scale(k2, g.unit(mid)))
            m = (0.5 * (points[a][0] + points[b][0]), 0.5 * (points[a][1] + points[b][1]))
            for i, q in enumerate(points):
                if abs(q[0] - m[0]) < 1e-9 and abs(q[1] - m[1]) < 1e-9:
                    mids.append(i)
                    break
            else:
                points.append(m)
                ntv.append(edge_vertex[key])
                mids.append(len(points) - 1)
        for k in range(5):
            loops.append([c, loop[k], mids[k]])
            loops.append([c, mids[k], loop[(k + 1) % 5]])
            vloops.append([20 + f, vloop[k], edge_vertex[tuple(sorted((vloop[k], vloop[(k + 1) % 5])))]])
            vloops.append([20 + f, edge_vertex[tuple(sorted((vloop[k], vloop[(k + 1) % 5])))],
                           vloop[(k + 1) % 5]])
            groups.extend([f, f])
    # Kind 9 reads the same tables: they grow in place.
    t9.net_points[:] = points
    t9.vertices[:] = verts
    tables.append(Table(70, "DisdyakisTriacontahedron", t9.net_points, loops, t9.vertices,
                        vloops, ntv, groups))
    if mirror_table(t9).vertices is not tables[-1].vertices:
        raise SystemExit("kind 9: the mirror image does not keep the shared vertex table")


def build_rhombicosidodecahedron(tables):
    """Kind 6: the net at edge 1, the vertex table at edge 0.4595."""
    tree, angle = TREES[6]
    solid = rhombicosidodecahedron()
    net, _ = lay_out(6, solid, tree, angle, BOUNDS[6])
    points, loops, vl = settle_single(6, solid, tree, net)
    verts = [g.scale(0.4595, v) for v in solid.vertices]
    tables.append(mirror_table(Table(6, "Rhombicosidodecahedron", points, loops, verts, vl)))


# The shard's net: the octahedron's strip laid so that the half turn about the middle of its
# bounds takes it onto itself (found among the nets of kind 19's bounds).
SHARD_TREE = [(0, 6), (1, 3), (1, 7), (2, 5), (4, 7), (5, 6), (5, 7)]


def build_octahedron(tables):
    tree, angle = TREES[19]
    t = build_searched(tables, 19, "Octahedron", octahedron(), tree, angle, BOUNDS[19])
    solid = octahedron()
    net, _ = lay_out(67, solid, SHARD_TREE, 0.0, BOUNDS[19])
    points, loops, vl = settle_single(67, solid, SHARD_TREE, net)
    # The mirror image in the plane square to the axis the shard's petals turn about, (1, 1, 0) as
    # the table holds it (see shard_vertex_loops): the reflection turns with the petals.
    vl = shard_vertex_loops(t.vertices, points, loops, vl)
    vl = mirrored(67, t.vertices, vl, lambda v: (-v[1], -v[0], v[2]))[1]
    check_petals(67, (162,), points, loops, t.vertices, vl, lambda v: (-v[0], -v[1], v[2]))
    tables.append(Table(67, "OctahedronShard", points, loops, t.vertices, vl))


def turn_onto(a, b):
    """The turn that takes unit a onto unit b about their common normal (a half turn about x or y
    when they are opposite)."""
    axis = g.cross(a, b)
    s, c = g.norm(axis), g.dot(a, b)
    if s < 1e-12:
        if c > 0:
            return lambda v: v
        other = (1.0, 0.0, 0.0) if abs(a[0]) < 0.9 else (0.0, 1.0, 0.0)
        axis, s, c = g.cross(a, other), 0.0, -1.0
    k = g.unit(axis)
    t = math.atan2(s, c)

    def turn(v):
        kv, kd = g.cross(k, v), g.dot(k, v)
        return tuple(v[i] * math.cos(t) + kv[i] * math.sin(t) + k[i] * kd * (1 - math.cos(t))
                     for i in range(3))
    return turn


def shard_vertex_loops(vertices, points, loops, vloops):
    """The shard opens each of its three petals about the middle of its net's bounds, the midpoint
    of the net edge there, and shows the petal's half plane as the half of the sphere about that
    edge's midpoint; the petals join when that midpoint is the pole of their lunes. The petal base
    turns the solid an eighth of a turn about z and takes its y axis to the pole, so the midpoint
    must lie at (-1, -1, 0) / sqrt 2 as the record reads the solid (its half turn about z
    applied). The turn that puts it there keeps the octahedron's corners on the axes: the table's
    faces are renumbered onto the same vertices."""
    def half(v):
        return (-v[0], -v[1], v[2])

    mid = g.unit(half(middle_edge(67, BOUNDS[19], vertices, points, loops, vloops)))
    pole = g.unit((-1.0, -1.0, 0.0))
    onto = turn_onto(mid, pole)

    def turn(v):
        # then the half turn about the pole that puts the petal's half plane on the side of the
        # lune that the petal's middle looks at
        u = onto(v)
        return g.sub(g.scale(2.0 * g.dot(u, pole), pole), u)

    out = []
    for vloop in vloops:
        row = []
        for v in vloop:
            w = half(turn(half(vertices[v])))
            hits = [i for i, u in enumerate(vertices) if g.dist(u, w) < 1e-9]
            if not hits:
                raise SystemExit("kind 67: the turn does not keep the octahedron's corners")
            row.append(hits[0])
        out.append(row)
    return out


# ---- Catalan solids: duals about the midsphere, scaled to their net bounds --------------------

def build_catalans(tables):
    for kind, name, make in ((0, "DeltoidalIcositetrahedron", rhombicuboctahedron),
                             (5, "DeltoidalHexecontahedron", rhombicosidodecahedron),
                             (8, "RhombicTriacontahedron", icosidodecahedron)):
        tree, angle = TREES[kind]
        build_searched(tables, kind, name, catalan(make()), tree, angle, BOUNDS[kind], True)
    solid = catalan(snub_cube())
    tree, angle = TREES[12]
    net, _ = lay_out(12, solid, tree, angle, BOUNDS[12], True)
    points, loops, vl = settle_kind12(solid, tree, net)
    tables.append(mirror_table(Table(12, "PentagonalIcositetrahedron", points, loops,
                                     list(solid.vertices), vl)))


# ---- The icosahedron: one vertex table and one set of vertex loops, three nets ----------------

# ---- Designed kinds: the simplest shapes within the builder's counts and bounds ----------------

def check_fold(kind, points, loops, positions):
    """Every face of a folded map runs counter-clockwise in the net and, at the positions as
    the record reads them, counter-clockwise seen from outside on the solid."""
    for loop in loops:
        if g.polygon_area([points[i] for i in loop]) <= 0:
            raise SystemExit("kind %d: a net face runs clockwise" % kind)
        pts = [positions[i] for i in loop]
        n = (0.0, 0.0, 0.0)
        for k in range(len(pts)):
            n = g.add(n, g.cross(pts[k], pts[(k + 1) % len(pts)]))
        if g.dot(n, g.centroid(pts)) <= 0:
            raise SystemExit("kind %d: a folded face turns the wrong way" % kind)


def build_tetra_pieces(tables, tetra):
    """Kind 15: the tetrahedron's four faces as four separate isosceles triangles (base 1,
    height 1, apex down) side by side, folded through net-table vertices onto the
    tetrahedron of kind 16's vertex table."""
    verts = tetra.vertices
    points, loops, ntv = [], [], []
    for f, vloop in enumerate(tetra.vertex_loops):
        x = -1.0 + f
        corners = [(x + 0.5, 0.866 - 1.0), (x + 1.0, 0.866), (x, 0.866)]
        loop = []
        for k, p in enumerate(corners):
            points.append(p)
            ntv.append(vloop[k])
            loop.append(len(points) - 1)
        loops.append(loop)
    check_fold(15, points, loops, [verts[v] for v in ntv])
    tables.append(Table(15, "TetrahedronPieces", points, loops, verts, None, ntv))


def build_box(tables, cube):
    """Kind 29: an isometric box, three faces of the cube about the corner (0.5, 0.5, 0.5)
    drawn as the three rhombi of a regular hexagon of circumradius 1 (pointing up). The top,
    left and right faces are a strip: the seam between the right face and the top one keeps
    the hexagon's upper right corner twice."""
    h = SQRT3 / 2
    c = (0.0, 0.0)
    hexagon = [(0.0, 1.0), (-h, 0.5), (-h, -0.5), (0.0, -1.0), (h, -0.5), (h, 0.5)]
    points = [c, hexagon[5], hexagon[0], hexagon[1], hexagon[2], hexagon[3], hexagon[4],
              hexagon[5]]
    # The cube vertex of each net point: the centre is the near corner, the top rhombus the
    # face y = 0.5, the left one z = 0.5 and the right one x = 0.5, each seen from outside.
    along = [(0.5, 0.5, 0.5), (0.5, 0.5, -0.5), (-0.5, 0.5, -0.5), (-0.5, 0.5, 0.5),
             (-0.5, -0.5, 0.5), (0.5, -0.5, 0.5), (0.5, -0.5, -0.5), (0.5, 0.5, -0.5)]
    ntv = [cube.vertices.index(p) for p in along]
    loops = [[0, 1, 2, 3], [0, 3, 4, 5], [0, 5, 6, 7]]
    check_fold(29, points, loops, [cube.vertices[v] for v in ntv])
    tables.append(Table(29, "Box", points, loops, cube.vertices, None, ntv))


def build_bipyramid(tables, net_points):
    """Kind 81: the triangular bipyramid on the unit sphere (poles on the y axis). Six
    triangles on six net points cannot be an unfolding (that takes eight), so the net is a
    map within the tetrahedron's net bounds: the equator's first and third vertices and the
    south pole twice on the boundary, the north pole and the second equator vertex inside."""
    x0, x1 = min(p[0] for p in net_points), max(p[0] for p in net_points)
    y0, y1 = min(p[1] for p in net_points), max(p[1] for p in net_points)
    verts = [(0.0, 1.0, 0.0), (0.0, -1.0, 0.0)]
    for k in range(3):
        a = math.radians(90 + 120 * k)
        verts.append((math.cos(a), 0.0, math.sin(a)))
    north, south, e1, e2, e3 = 0, 1, 2, 3, 4
    w, hgt = x1 - x0, y1 - y0
    place = {
        "E1": (x0, y0), "S1": (x1, y0), "E3": (x1, y1), "S2": (x0, y1),
        "E2": (x0 + 0.75 * w, y0 + 0.25 * hgt),
    }
    # The north pole inside the triangle of the equator, the south poles across its sides.
    place["N"] = tuple(sum(place[n][i] for n in ("E1", "E2", "E3")) / 3 for i in range(2))
    names = ["E1", "S1", "E3", "S2", "E2", "N"]
    vertex = {"E1": e1, "S1": south, "E3": e3, "S2": south, "E2": e2, "N": north}
    points = [place[n] for n in names]
    faces = [("N", "E1", "E2"), ("N", "E2", "E3"), ("N", "E3", "E1"),
             ("S1", "E2", "E1"), ("S1", "E3", "E2"), ("S2", "E1", "E3")]
    loops, vloops = [], []
    for face in faces:
        loop = [names.index(n) for n in face]
        loops.append(loop)
        vloops.append([vertex[names[i]] for i in loop])
    verts, vloops = mirrored(81, verts, vloops)
    at = {i: verts[v] for loop, vl in zip(loops, vloops) for i, v in zip(loop, vl)}
    check_fold(81, points, loops, [at[i] for i in range(len(points))])
    tables.append(Table(81, "Bipyramid", points, loops, verts, vloops))


def build_pentagons(tables):
    """Kind 21: four regular pentagons in two pairs, each pair touching at one vertex (the
    front pair at (0, 0, 1), the back pair at (0, 0, -1)); every pentagon is inscribed in a
    circle of the unit sphere 36 degrees about its centre and points its apex at its partner.
    Twenty vertices (the touching points twice each, like the square's north pole); the net
    stands the pairs in two columns apex to apex, so the touching points are net points that
    two faces share, and no edge is shared."""
    rho = math.radians(36.0)
    verts, vloops = [], []
    for zs in (1.0, -1.0):
        for ys in (-1.0, 1.0):
            centre = (0.0, ys * math.sin(rho), zs * math.cos(rho))
            apex = (0.0, 0.0, zs)
            axis = g.unit(centre)
            ref = g.unit(g.sub(apex, g.scale(g.dot(apex, axis), axis)))
            other = g.cross(axis, ref)
            pts = []
            for k in range(5):
                a = 2 * math.pi * k / 5
                pts.append(g.add(g.scale(math.cos(rho), axis),
                                 g.scale(math.sin(rho), g.add(g.scale(math.cos(a), ref),
                                                              g.scale(math.sin(a), other)))))
            face = g.orient_faces(pts, [list(range(5))])[0]
            # Corner 0 is the apex.
            loop = []
            for v in face:
                verts.append(pts[v])
                loop.append(len(verts) - 1)
            vloops.append(loop)
    x0, x1, y0, y1 = 4.5836, 13.7508, 0.3537, 8.2927
    side = (y1 - y0) / 2 / (math.sin(math.radians(72)) + math.sin(math.radians(36)))
    width = side * PHI
    radius = side / (2 * math.sin(math.radians(36)))
    mid = (y0 + y1) / 2

    def pentagon(cx, up):
        # Counter-clockwise from the apex at the middle height; the upright one below it.
        cy = mid - radius if up else mid + radius
        start = 90 if up else -90
        return [(cx + radius * math.cos(math.radians(start + 72 * k)),
                 cy + radius * math.sin(math.radians(start + 72 * k))) for k in range(5)]
    laid = []
    for cx in (x0 + width / 2, x1 - width / 2):
        laid.append(pentagon(cx, True))
        laid.append(pentagon(cx, False))
    points, loops = g.merge_net_points(laid)
    # Both lists start at the apex, so the touching net points stand for touching vertices.
    if not matches_as_laid(21, points, loops, verts, vloops):
        raise SystemExit("kind 21: the matching does not read the pentagons back")
    tables.append(mirror_table(Table(21, "Pentagons", points, loops, verts, vloops)))


def build_balloon(tables):
    """Kind 10: eight gores of a balloon side by side, each one unit wide and eight high
    between latitude lines at y = 2, 4, 6: the north cap of each gore is a triangle to the
    pole, its south end runs along the mouth (latitude -75 degrees), and the equatorial cell of
    the first gore is cut along its diagonal. One vertex per net point (net-table vertices
    0 to 71), on the unit sphere. The output draws the net with y down, so the gores are laid
    turned by a half turn about the net's middle: the pole at the top, as a world map stands,
    and still seen from the same side."""
    lat = {0.0: -75.0, 2.0: -45.0, 4.0: 0.0, 6.0: 45.0}
    points, loops, verts = [], [], []

    def point(x, y, lon):
        points.append((8.0 - x, 8.0 - y))
        if y == 8.0:
            verts.append((0.0, 1.0, 0.0))
        else:
            phi, lam = math.radians(lat[y]), math.radians(lon)
            verts.append((math.cos(phi) * math.sin(lam), math.sin(phi), math.cos(phi) * math.cos(lam)))
        return len(points) - 1
    for i in range(8):
        lon0, lon1 = 180.0 - 45.0 * i, 135.0 - 45.0 * i
        left = [point(i, y, lon0) for y in (0.0, 2.0, 4.0, 6.0)]
        right = [point(i + 1, y, lon1) for y in (0.0, 2.0, 4.0, 6.0)]
        top = point(i + 0.5, 8.0, 0.0)
        for k in range(3):
            a, b, c, d = left[k], right[k], right[k + 1], left[k + 1]
            if i == 0 and k == 1:
                loops.append([a, b, c])
                loops.append([a, c, d])
            else:
                loops.append([a, b, c, d])
        loops.append([left[3], right[3], top])
    # The record reads the balloon's vertices with x negated (its own turn).
    check_fold(10, points, loops, [reflect_x(v) for v in verts])
    tables.append(Table(10, "Balloon", points, loops, verts, None, list(range(len(points)))))


def build_paperlock(tables):
    """Kind 11: the square cut into thirteen separate pieces, a centre square, four side
    rectangles and the eight triangles that halve the corner squares, each piece carrying the
    equirectangular coordinates of its own place. The output draws the net with y down, so the
    map is laid turned by a half turn from the net's axes, north at the top as a world map stands
    and still seen from the same side: u = 1 - x / 8 across, v = y / 8 down. The solid reads a
    vertex turned by mirrorX and shifted by 0.75 in u, so the table holds 0.75 - u, v, 0."""
    pieces = [[(2, 2), (6, 2), (6, 6), (2, 6)]]
    for turn in range(4):
        side = [[(2, 0), (6, 0), (6, 2), (2, 2)], [(0, 0), (2, 0), (2, 2)],
                [(6, 0), (8, 0), (6, 2)]]
        for piece in side:
            out = []
            for x, y in piece:
                for _ in range(turn):
                    x, y = 8 - y, x
                out.append((float(x), float(y)))
            pieces.append(out)
    # Each corner square is halved along a diagonal, each half going with its side.
    points, loops, verts = [], [], []
    for piece in pieces:
        loop = []
        for x, y in piece:
            points.append((x, y))
            verts.append((0.75 - (1.0 - x / 8.0), y / 8.0, 0.0))
            loop.append(len(points) - 1)
        if g.polygon_area(piece) <= 0:
            raise SystemExit("kind 11: a piece runs clockwise")
        loops.append(loop)
    tables.append(Table(11, "Paperlock", points, loops, verts, None, list(range(len(points)))))


# ---- The spikeball (kind 13): the pentagonal hexecontahedron in groups of six ----------------

SPIKEBALL_SEEDS = [0, 6, 37, 11, 14, 2, 5, 51, 39, 56]


def spikeball_groups(solid):
    """Ten disjoint groups of six faces as the matching of kind 13 reads them: a seed face s
    with corner start r_s whose edges 0, 3 and 4 lead to t, a and b, and t with corner start
    r_t whose edges 3 and 4 lead to c and d (its edge to s being one of 0 to 2)."""
    adj = solid.adjacency()
    n = len(solid.faces)
    cands = []
    for sf in range(n):
        for rs in range(5):
            t, j = adj[sf][rs]
            a = adj[sf][(rs + 3) % 5][0]
            b = adj[sf][(rs + 4) % 5][0]
            for rt in range(5):
                if (j - rt) % 5 > 2:
                    continue
                c = adj[t][(rt + 3) % 5][0]
                d = adj[t][(rt + 4) % 5][0]
                faces = (sf, t, a, b, c, d)
                if len(set(faces)) == 6:
                    cands.append((faces, rs, rt))
    by_face = {f: [c for c in cands if f in c[0]] for f in range(n)}

    def cover(chosen, used):
        if len(used) == n:
            return list(chosen)
        f = min(x for x in range(n) if x not in used)
        for c in by_face[f]:
            if not used.intersection(c[0]):
                chosen.append(c)
                found = cover(chosen, used | set(c[0]))
                if found:
                    return found
                chosen.pop()
        return None
    groups = cover([], set())
    if groups is None:
        raise SystemExit("kind 13: the faces do not split into ten groups of six")
    return groups


def build_spikeball(tables):
    """Kind 13: sixty pentagons on ninety-two vertices are the pentagonal hexecontahedron, the
    dual (about the midsphere) of the snub dodecahedron of edge 1. Its net is ten islands of
    six faces in the groups that the builder's fixed matching reads, the seed face of group g
    numbered as the matching names it; the islands stand in two rows of five."""
    solid = catalan(snub_dodecahedron())
    groups = spikeball_groups(solid)
    n = len(solid.faces)
    index = {}
    rot = {}
    for gi, (faces, rs, rt) in enumerate(groups):
        index[faces[0]] = SPIKEBALL_SEEDS[gi]
        rot[faces[0]] = rs
        rot[faces[1]] = rt
    free = [i for i in range(n) if i not in SPIKEBALL_SEEDS]
    for faces, rs, rt in groups:
        for f in faces[1:]:
            index[f] = free.pop(0)
    vloops = [None] * n
    for f in range(n):
        vloops[index[f]] = g.rotate_loop(solid.faces[f], rot.get(f, 0))
    # Net faces 6g + 5, 2, 4, 3, 1, 0 are s, t, a, b, c, d.
    islands = []
    for faces, rs, rt in groups:
        sf, t, a, b, c, d = faces
        tree = [(sf, t), (sf, a), (sf, b), (t, c), (t, d)]
        laid = g.unfold(solid, tree, sf)
        net_order = [d, c, t, b, a, sf]
        # Each net face starts at the corner its solid face starts at.
        islands.append([laid[f][rot.get(f, 0):] + laid[f][:rot.get(f, 0)] for f in net_order])
    x0, x1, y0, y1 = 0.0183, 18.0528, 0.0623, 9.2447
    turned = []
    for isl in islands:
        best = None
        pts = [p for f in isl for p in f]
        for k in range(180):
            a = math.radians(k)
            ca, sa = math.cos(a), math.sin(a)
            xs = [ca * x - sa * y for x, y in pts]
            ys = [sa * x + ca * y for x, y in pts]
            w, h = max(xs) - min(xs), max(ys) - min(ys)
            if best is None or max(w / (x1 - x0) * 5, h / (y1 - y0) * 2) < best[0]:
                best = (max(w / (x1 - x0) * 5, h / (y1 - y0) * 2), a)
        a = best[1]
        turned.append(g.transform_net(isl, math.cos(a), math.sin(a), 0.0, 0.0))
    boxes = [g.net_bounds([p for f in isl for p in f]) for isl in turned]
    wmax = max(b[1] - b[0] for b in boxes)
    hmax = max(b[3] - b[2] for b in boxes)
    k = min((x1 - x0) / (5 * wmax * 1.04), (y1 - y0) / (2 * hmax * 1.04))
    laid = []
    for i, (isl, b) in enumerate(zip(turned, boxes)):
        col, row = i % 5, i // 5
        w, h = (b[1] - b[0]) * k, (b[3] - b[2]) * k
        left = x0 + col * ((x1 - x0) - w) / 4
        bottom = y0 + row * ((y1 - y0) - h)
        for f in isl:
            laid.append([((x - b[0]) * k + left, (y - b[2]) * k + bottom) for x, y in f])
    points, loops = g.merge_net_points(laid)
    res = g.simulate_matching(13, points, loops, solid.vertices, vloops)
    expect = []
    for faces, rs, rt in groups:
        sf, t, a, b, c, d = faces
        expect.extend(index[f] for f in (d, c, t, b, a, sf))
    if res.mismatch or res.source != expect or any(o != 0 for o in res.offset):
        raise SystemExit("kind 13: the matching does not read the islands back")
    tables.append(mirror_table(Table(13, "PentagonalHexecontahedron", points, loops,
                                     list(solid.vertices), vloops)))


# ---- Star solids: outer surfaces of cut face planes --------------------------------------------

def build_dodo(tables):
    """Kind 20: the dodecadodecahedron's outer surface. The net is twelve islands, each a star
    with five of its quadrilaterals (the faces across alternate edges of the star, every
    quadrilateral given to one star), numbered star first: the matching seeds island g on
    net face 6g as solid face 6g."""
    solid = dodecadodecahedron_surface()
    adj = solid.adjacency()
    stars = sorted([f for f in range(len(solid.faces)) if len(solid.faces[f]) == 10],
                   key=lambda f: tuple(round(c, 6) for c in g.unit(g.centroid(solid.face_points(f)))))
    owner = {}
    for st in stars:
        quads = [adj[st][k][0] for k in range(10)]
        # Alternate edges: the first or the second set, whichever has no quadrilateral taken.
        for start in (0, 1):
            pick = [quads[k] for k in range(start, 10, 2)]
            if all(len(solid.faces[q]) == 4 and q not in owner for q in pick):
                for q in pick:
                    owner[q] = st
                break
        else:
            raise SystemExit("kind 20: no free set of quadrilaterals about a star")
    order = []
    for st in stars:
        order.append(st)
        order.extend(adj[st][k][0] for k in range(10) if owner.get(adj[st][k][0]) == st)
    if len(order) != 72:
        raise SystemExit("kind 20: %d faces in the islands" % len(order))
    islands = []
    for i in range(12):
        group = order[6 * i:6 * i + 6]
        tree = [(group[0], q) for q in group[1:]]
        laid = g.unfold(solid, tree, group[0])
        islands.append([laid[f] for f in group])
    # Twelve islands on a grid of four columns and three rows, the outer ones on the bounds.
    x0, x1, y0, y1 = -3.0721, 12.9556, -2.9303, 10.0
    boxes = [g.net_bounds([p for f in isl for p in f]) for isl in islands]
    wmax = max(b[1] - b[0] for b in boxes)
    hmax = max(b[3] - b[2] for b in boxes)
    k = min((x1 - x0) / (4 * wmax * 1.04), (y1 - y0) / (3 * hmax * 1.04))
    laid = []
    for i, (isl, b) in enumerate(zip(islands, boxes)):
        col, row = i % 4, i // 4
        w, h = (b[1] - b[0]) * k, (b[3] - b[2]) * k
        left = x0 + col * ((x1 - x0) - w) / 3
        bottom = y0 + row * ((y1 - y0) - h) / 2
        for f in isl:
            laid.append([((x - b[0]) * k + left, (y - b[2]) * k + bottom) for x, y in f])
    points, loops = g.merge_net_points(laid)
    vloops = [solid.faces[f] for f in order]
    if not matches_as_laid(20, points, loops, solid.vertices, vloops):
        raise SystemExit("kind 20: the matching does not read the islands back")
    tables.append(mirror_table(Table(20, "Dodecadodecahedron", points, loops,
                                     list(solid.vertices), vloops)))


# ---- Output ----------------------------------------------------------------------------------

def fmt(x):
    # Values within 1e-12 of a short decimal are written as that decimal, so the sums of the
    # placement do not show as noise; all others in full.
    x = float(x)
    r = round(x, 9)
    if abs(r - x) < 1e-12:
        x = r
    if x == 0:
        return "0.0"
    return repr(x)


def emit(tables, path):
    lines = [
        "// The constant tables of the static solids, generated by",
        "// tests/solids/static_solid_tables.py; do not edit.",
        "#include \"solids/StaticSolidTables.h\"",
        "",
        "namespace {",
        "",
    ]
    names = {}

    def array(kind_name, suffix, ctype, values, per_line, formatter):
        key = (suffix, id(values))
        if key in names:
            return names[key]
        name = "k%s%s" % (kind_name, suffix)
        base = name
        n = 2
        while name in names.values():
            name = "%s%d" % (base, n)
            n += 1
        names[key] = name
        lines.append("const %s %s[] = {" % (ctype, name))
        row = []
        for v in values:
            row.append(formatter(v))
            if len(row) == per_line:
                lines.append("    " + ", ".join(row) + ",")
                row = []
        if row:
            lines.append("    " + ", ".join(row) + ",")
        lines.append("};")
        lines.append("")
        return name

    def flat(points):
        return [c for p in points for c in p]

    def loops16(loops):
        out = []
        for loop in loops:
            out.extend(i + 1 for i in loop)
            out.append(0)
        return out

    entries = []
    flat_cache = {}

    def cached(obj, fn):
        k = (id(obj), fn.__name__)
        if k not in flat_cache:
            flat_cache[k] = fn(obj)
        return flat_cache[k]

    for t in tables:
        net = array(t.name, "NetTable", "double", cached(t.net_points, flat), 2, fmt)
        nl = array(t.name, "NetLoops", "int16_t", cached(t.net_loops, loops16), 16, str)
        vt = "nullptr"
        vl = "nullptr"
        ntv = "nullptr"
        fg = "nullptr"
        if t.vertices is not None:
            vt = array(t.name, "Vertices", "double", cached(t.vertices, flat), 3, fmt)
        if t.vertex_loops is not None:
            vl = array(t.name, "VertexLoops", "int16_t", cached(t.vertex_loops, loops16), 16, str)
        if t.net_table_vertices is not None:
            ntv = array(t.name, "NetTableVertices", "int16_t", t.net_table_vertices, 16, str)
        if t.face_groups is not None:
            fg = array(t.name, "FaceGroups", "int16_t", t.face_groups, 16, str)
        entries.append((t.kind, net, vt, nl, vl, ntv, fg, len(t.net_points),
                        len(t.vertices) if t.vertices is not None else 0))
    lines.append("}  // namespace")
    lines.append("")
    lines.append("bool FindStaticSolidTables(int32_t kind, StaticSolidTables* out)")
    lines.append("{")
    lines.append("    switch (kind) {")
    for e in sorted(entries):
        kind, net, vt, nl, vl, ntv, fg, npts, nverts = e
        lines.append("    case %d:" % kind)
        lines.append("        *out = {%s, %s, %s, %s," % (net, vt, nl, vl))
        lines.append("                %s, %s, %d, %d};" % (ntv, fg, npts, nverts))
        lines.append("        return true;")
    lines.append("    default:")
    lines.append("        return false;")
    lines.append("    }")
    lines.append("}")
    with open(path, "w") as fh:
        fh.write("\n".join(lines) + "\n")


SEARCH_TARGETS = {
    19: lambda: (octahedron(), (3.5, 1.1547 + 1.4434), False),
    17: lambda: (icosahedron(), (5.5, 2.0207 + 0.5774), False),
    23: lambda: (icosahedron(), (5.5, 2 * 2.1651), False),
    9: lambda: (dodecahedron(), (2.118 + 6.0451, 1.8017 + 2.227), False),
    7: lambda: (cuboctahedron(), (5.9641, 3.366), False),
    1: lambda: (rhombicuboctahedron(), (8.0, 5.0), False),
    3: lambda: (icosidodecahedron(), (10.0931, 5.5924), False),
    4: lambda: (snub_cube(), (8.3301, 6.4641), False),
    2: lambda: (truncated_icosahedron(), (15.5, 9.1399), False),
    6: lambda: (rhombicosidodecahedron(), (14.3331, 8.2634), False),
    0: lambda: (catalan(rhombicuboctahedron()), (7.6589, 4.1364), True),
    5: lambda: (catalan(rhombicosidodecahedron()), (11.5427, 6.1303), True),
    8: lambda: (catalan(icosidodecahedron()), (10.2653, 4.5916), True),
    12: lambda: (catalan(snub_cube()), (13.5729, 7.684), True),
}


def main():
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "solids",
                                                               "StaticSolidTables.cpp")
    tables = []
    cube = build_cube(tables)
    tetra = build_tetrahedron(tables)
    build_square(tables)
    build_tetra_pieces(tables, tetra)
    build_box(tables, cube)
    build_bipyramid(tables, tetra.net_points)
    build_pentagons(tables)
    build_balloon(tables)
    build_paperlock(tables)
    build_dodo(tables)
    build_spikeball(tables)
    build_octahedron(tables)
    build_icosahedron(tables)
    build_dodecahedron(tables)
    build_archimedean(tables)
    build_rhombicosidodecahedron(tables)
    build_catalans(tables)
    emit(tables, path)


if __name__ == "__main__":
    main()
