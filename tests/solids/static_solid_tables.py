#!/usr/bin/python3
"""Writes solids/StaticSolidTables.cpp: the constant tables of the static polyhedral solids.

Every solid is computed from its definition: the regular and semiregular solids from their
standard coordinates at edge length 1, with the faces traced from the edge graph; the Catalan
solids as polar reciprocals; the designed kinds from the construction told at each. Each net is
a spanning tree of the face graph laid flat, turned and placed so that its point count and
bounds are the ones the solid builder's table gives. Tables run face by face in the same order
in the net loops and the vertex loops, corner for corner; a solid face's corners run clockwise
seen from outside and a net face's counter-clockwise in the net plane (x right, y up).

The net layouts found by the search (search_nets.py) are kept below as spanning trees, so a run
only lays them out again: it is deterministic and takes a few seconds.

Usage: /usr/bin/python3 tests/solids/static_solid_tables.py [output, solids/StaticSolidTables.cpp
by default]
"""

import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import solid_geometry as g  # noqa: E402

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


def check_identity_matching(kind, net_points, net_loops, vertices, vertex_loops):
    res = g.simulate_matching(kind, net_points, net_loops, vertices, vertex_loops)
    ok = (not res.mismatch and res.source == list(range(len(net_loops)))
          and all(o == 0 for o in res.offset))
    return ok, res


def settle_seed_rotation(kind, net_points, net_loops, vertices, vertex_loops, faces):
    """Turns the corner lists of one face (net and solid together) until the builder's matching
    reads the tables back face for face and corner for corner."""
    for f in faces:
        for r in range(len(net_loops[f])):
            nl = list(net_loops)
            vl = list(vertex_loops)
            nl[f] = g.rotate_loop(net_loops[f], r)
            vl[f] = g.rotate_loop(vertex_loops[f], r)
            ok, _ = check_identity_matching(kind, net_points, nl, vertices, vl)
            if ok:
                return nl, vl
    raise SystemExit("kind %d: no seed rotation reads the tables back" % kind)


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
    tables.append(Table(18, "Cube", points, loops18, solid.vertices, vl18))
    tables.append(Table(73, "VerticalCross", points, loops73, solid.vertices, vl18))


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
    tables.append(Table(16, "Tetrahedron", points, loops, verts + [(0.0, 0.0, 0.0)], vl))


# ---- The square that folds onto an octahedron (kind 28) ---------------------------------------

def build_square(tables):
    # Points: the four corners (onto the north pole), the four midpoints of the sides (onto the
    # equator), the centre (onto the south pole).
    corners = [(0.0, 0.0), (1.0, 0.0), (1.0, 1.0), (0.0, 1.0)]
    mids = [(0.5, 0.0), (1.0, 0.5), (0.5, 1.0), (0.0, 0.5)]
    points = corners + mids + [(0.5, 0.5)]
    r2 = SQRT2
    # Equator points in the order of the midpoints they stand for, turning so that every
    # triangle's corners run clockwise seen from outside (the net's run counter-clockwise).
    equator = [(1.0, 0.0, 1.0), (1.0, 0.0, -1.0), (-1.0, 0.0, -1.0), (-1.0, 0.0, 1.0)]
    verts = [(0.0, r2, 0.0)] * 4 + equator + [(0.0, -r2, 0.0)]
    loops = []
    for i in range(4):
        # Corner triangle: corner i, midpoint i, midpoint i - 1.
        loops.append([i, 4 + i, 4 + (i + 3) % 4])
    for i in range(4):
        # Inner triangle: centre, midpoint i - 1... counter-clockwise in the square.
        loops.append([8, 4 + (i + 3) % 4, 4 + i])
    for loop in loops:
        pts = [points[i] for i in loop]
        if g.polygon_area(pts) < 0:
            raise SystemExit("kind 28: a net triangle runs clockwise")
        solid_pts = [verts[i] for i in loop]
        n = g.cross(g.sub(solid_pts[1], solid_pts[0]), g.sub(solid_pts[2], solid_pts[0]))
        if g.dot(n, g.centroid(solid_pts)) > 0:
            raise SystemExit("kind 28: the fold turns a triangle inside out")
    tables.append(Table(28, "Square", points, loops, verts, None, list(range(9))))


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


def main():
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "solids",
                                                               "StaticSolidTables.cpp")
    tables = []
    build_cube(tables)
    build_tetrahedron(tables)
    build_square(tables)
    emit(tables, path)


if __name__ == "__main__":
    main()
