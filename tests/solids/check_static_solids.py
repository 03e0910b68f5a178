#!/usr/bin/python3
"""Checks the committed static solid tables (solids/StaticSolidTables.cpp, read as text) against
the solid builder's table of counts and bounds and against published values of the solids:
Euler's formula, every edge paired once, corners counter-clockwise seen from outside as the net's
run in the net plane (so that a net folded printed side out shows the sphere the right way
round), the angle deficits,
circumradii and face angles, nets congruent to their solids and free of overlaps (Shapely), and
the table-net matching reading every net face back as its own solid face.

Usage: /usr/bin/python3 tests/solids/check_static_solids.py [--kind K]... [--tables FILE]
Exit status 0 when every check of every kind asked for passes."""

import argparse
import math
import os
import re
import sys

from shapely.geometry import Polygon

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
from solid_geometry import simulate_matching  # noqa: E402

# The solid builder's table: faces, corner counts, vertices used (None: no vertex loops), net
# points, net bounds (min x, max x, min y, max y).
EXPECTED = {
    0: (24, {4}, 26, 50, (0, 7.6589, 0, 4.1364)),
    1: (26, {3, 4}, 24, 46, (0, 8, 0, 5)),
    2: (32, {5, 6}, 60, 118, (0, 15.5, 0, 9.1399)),
    3: (32, {3, 5}, 30, 58, (0, 10.0931, 0, 5.5924)),
    4: (38, {3, 4}, 24, 46, (0, 8.3301, 0, 6.4641)),
    5: (60, {4}, 62, 122, (0, 11.5427, 0, 6.1303)),
    6: (62, {3, 4, 5}, 60, 118, (0, 14.3331, 0, 8.2634)),
    7: (14, {3, 4}, 12, 22, (0, 5.9641, 0, 3.366)),
    8: (30, {4}, 32, 62, (0, 10.2653, 0, 4.5916)),
    9: (12, {5}, 20, 38, (-2.118, 6.0451, -1.8017, 2.227)),
    10: (33, {3, 4}, None, 72, (0, 8, 0, 8)),
    11: (13, {3, 4}, None, 44, (0, 8, 0, 8)),
    12: (24, {5}, 38, 74, (0, 13.5729, 0, 7.684)),
    13: (60, {5}, 92, 200, (0.0183, 18.0528, 0.0623, 9.2447)),
    15: (4, {3}, None, 12, (-1, 3, -0.134, 0.866)),
    16: (4, {3}, 4, 6, (0.2457, 0.7543, 0, 0.4404)),
    17: (20, {3}, 12, 22, (-4.5, 1, -0.5774, 2.0207)),
    18: (6, {4}, 8, 14, (-1.5, 2.5, -1.5, 1.5)),
    19: (8, {3}, 6, 10, (-3, 0.5, -1.4434, 1.1547)),
    20: (72, {4, 10}, 110, 240, (-3.0721, 12.9556, -2.9303, 10)),
    21: (4, {5}, 20, 18, (4.5836, 13.7508, 0.3537, 8.2927)),
    23: (20, {3}, 12, 22, (-2.75, 2.75, -2.1651, 2.1651)),
    28: (8, {3}, None, 9, (0, 1, 0, 1)),
    29: (3, {4}, None, 8, (-0.866, 0.866, -1, 1)),
    65: (20, {3}, 12, 22, (-4.5, 1, -0.5774, 2.0207)),
    66: (20, {3}, 12, 22, (-1.7321, 2.5981, -2.5, 2.5)),
    67: (8, {3}, 6, 10, (-3, 0.5, -1.4434, 1.1547)),
    70: (120, {3}, 62, 99, (-2.118, 6.0451, -1.8017, 2.227)),
    73: (6, {4}, 8, 16, (-1.5, 2.5, -1.5, 2.5)),
    81: (6, {3}, 5, 6, (0.2457, 0.7543, 0, 0.4404)),
}

# Published values of the closed solids at edge length 1: vertices, edges, faces, circumradius.
PUBLISHED = {
    16: (4, 6, 4, 0.6124),
    18: (8, 12, 6, 0.8660),
    73: (8, 12, 6, 0.8660),
    19: (6, 12, 8, 0.7071),
    67: (6, 12, 8, 0.7071),
    9: (20, 30, 12, 1.4013),
    17: (12, 30, 20, 0.9511),
    23: (12, 30, 20, 0.9511),
    65: (12, 30, 20, 0.9511),
    66: (12, 30, 20, 0.9511),
    7: (12, 24, 14, 1.0),
    3: (30, 60, 32, 1.6180),
    1: (24, 48, 26, 1.3989),
    4: (24, 60, 38, 1.3437),
    2: (60, 90, 32, 2.4780),
    6: (60, 120, 62, 2.2330),
}

# Edge lengths the builder's table fixes: (vertex table, net table).
EDGES = {
    1: (1.0, 1.0), 2: (1.0, 1.0), 3: (1.0, 1.0), 4: (1.0, 1.0), 7: (1.0, 1.0), 9: (1.0, 1.0),
    18: (1.0, 1.0), 73: (1.0, 1.0), 19: (1.0, 1.0), 67: (1.0, 1.0), 17: (1.0, 1.0),
    23: (1.0, 1.0), 65: (1.0, 1.0), 66: (1.0, 1.0), 16: (2 * math.sqrt(2.0), 0.2543),
    6: (0.4595, 1.0),
}

# Published face angles (degrees) of the Catalan solids, in the cyclic order of a face up to
# turning and reversal.
CATALAN_ANGLES = {
    0: [81.579, 81.579, 115.263, 81.579],
    5: [67.783, 86.974, 118.269, 86.974],
    8: [63.435, 116.565, 63.435, 116.565],
    12: [114.813, 114.813, 114.813, 114.813, 80.753],
    13: [67.454, 118.137, 118.137, 118.137, 118.137],
    70: [32.770, 58.238, 88.992],
}

# Kinds whose net is a map of the solid rather than an unfolding: their faces are not congruent.
MAP_NETS = {28, 66, 70, 81}
# Kinds whose faces do not close up into a solid: the balloon's gores leave its mouth open, the
# box shows three faces of a cube, and kind 21 is four pentagons in two touching pairs.
OPEN = {10, 21, 29}
# Kinds whose vertex table holds equirectangular coordinates (u - 0.75 mirrored, v, 0).
EQUIRECT = {11}
# Kinds whose corners run clockwise seen from outside as the table holds them, and are turned
# the right way round as the mappers read them: the balloon's vertices are read with x negated,
# and the disdyakis triacontahedron's face warp exchanges the weights of two corners of every
# triangle.
READ_TURNED = {10, 70}


def parse_tables(path):
    text = open(path).read()
    arrays = {}
    for m in re.finditer(r"const (double|int16_t) (\w+)\[\] = \{(.*?)\};", text, re.S):
        kind, name, body = m.groups()
        vals = [v for v in re.split(r"[\s,]+", body.strip()) if v]
        arrays[name] = [float(v) for v in vals] if kind == "double" else [int(v) for v in vals]
    kinds = {}
    for m in re.finditer(r"case (\d+):\s*\*out = \{([^}]*)\};", text):
        fields = [f.strip() for f in m.group(2).split(",")]
        kinds[int(m.group(1))] = fields
    return arrays, kinds


def loops_of(values):
    loops, cur = [], []
    for v in values:
        if v == 0:
            loops.append(cur)
            cur = []
        else:
            cur.append(v - 1)
    assert not cur, "a loop is not ended by 0"
    return loops


def pairs(values, n):
    return [tuple(values[i:i + n]) for i in range(0, len(values), n)]


def sub(a, b):
    return tuple(x - y for x, y in zip(a, b))


def dot(a, b):
    return sum(x * y for x, y in zip(a, b))


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def length(a):
    return math.sqrt(dot(a, a))


def angles(points):
    """Interior angles (degrees) of a plane polygon, reflex corners above 180: measured about
    the normal the corners turn counter-clockwise about."""
    n = len(points)
    axis = (0.0, 0.0, 0.0)
    for k in range(n):
        axis = tuple(x + y for x, y in zip(axis, cross(points[k], points[(k + 1) % n])))
    size = length(axis)
    axis = tuple(x / size for x in axis) if size > 0 else (0.0, 0.0, 1.0)
    out = []
    for k in range(n):
        a = sub(points[(k - 1) % n], points[k])
        b = sub(points[(k + 1) % n], points[k])
        t = math.atan2(dot(axis, cross(b, a)), dot(a, b))
        out.append(math.degrees(t % (2 * math.pi)))
    return out


class Checker:
    def __init__(self, kind):
        self.kind = kind
        self.failures = []

    def expect(self, cond, message):
        if not cond:
            self.failures.append("kind %d: %s" % (self.kind, message))
        return cond


def check_kind(kind, arrays, fields):
    c = Checker(kind)
    faces, corner_set, used_vertices, net_count, bounds = EXPECTED[kind]
    net = pairs(arrays[fields[0]], 2)
    verts = pairs(arrays[fields[1]], 3) if fields[1] != "nullptr" else None
    net_loops = loops_of(arrays[fields[2]])
    vloops = loops_of(arrays[fields[3]]) if fields[3] != "nullptr" else None
    ntv = arrays[fields[4]] if fields[4] != "nullptr" else None
    c.expect(int(fields[6]) == len(net), "net table count %s, %d points" % (fields[6], len(net)))
    if verts is not None:
        c.expect(int(fields[7]) == len(verts), "vertex count %s, %d vertices" % (fields[7], len(verts)))

    # Counts and bounds of the builder's table.
    c.expect(len(net_loops) == faces, "%d net faces, expected %d" % (len(net_loops), faces))
    c.expect({len(l) for l in net_loops} == corner_set,
             "corner counts %s, expected %s" % (sorted({len(l) for l in net_loops}), sorted(corner_set)))
    count = max(i for l in net_loops for i in l) + 1
    c.expect(count == net_count, "%d net points, expected %d" % (count, net_count))
    used = net[:count]
    got = (min(p[0] for p in used), max(p[0] for p in used),
           min(p[1] for p in used), max(p[1] for p in used))
    c.expect(all(abs(a - b) <= 1e-4 for a, b in zip(got, bounds)),
             "net bounds %s, expected %s" % (["%.5f" % v for v in got], list(bounds)))
    for l in net_loops:
        c.expect(len(set(l)) == len(l), "a net face names a point twice: %s" % l)

    # Net faces run counter-clockwise and do not overlap (Shapely).
    polys = [Polygon([net[i] for i in l]) for l in net_loops]
    for f, l in enumerate(net_loops):
        area = 0.0
        for k in range(len(l)):
            (x0, y0), (x1, y1) = net[l[k]], net[l[(k + 1) % len(l)]]
            area += x0 * y1 - x1 * y0
        c.expect(area > 0, "net face %d runs clockwise" % f)
        c.expect(polys[f].is_valid, "net face %d is not a simple polygon" % f)
    for a in range(len(polys)):
        for b in range(a + 1, len(polys)):
            if polys[a].bounds[0] > polys[b].bounds[2] or polys[b].bounds[0] > polys[a].bounds[2]:
                continue
            inter = polys[a].intersection(polys[b]).area
            c.expect(inter < 1e-9 * max(polys[a].area, polys[b].area),
                     "net faces %d and %d overlap (area %.3g)" % (a, b, inter))

    if vloops is not None:
        check_solid(c, kind, verts, vloops, used_vertices, faces)
        if kind not in MAP_NETS:
            check_congruent(c, kind, net, net_loops, verts, vloops)
    if fields[5] != "nullptr":
        groups = arrays[fields[5]]
        c.expect(len(groups) == faces, "%d face groups for %d faces" % (len(groups), faces))
        if kind == 70:
            # One group per pentagon of the dodecahedron's net: ten triangles each.
            c.expect(groups == [f // 10 for f in range(faces)], "groups are not ten faces each")
    if kind in EQUIRECT:
        check_equirect(c, net, net_loops, verts, ntv)
    elif ntv is not None and vloops is None and verts is not None:
        check_folded_map(c, kind, verts, ntv, net_loops)
    if ntv is not None:
        c.expect(len(ntv) >= count, "net-table vertices cover %d of %d points" % (len(ntv), count))
        if verts is not None:
            c.expect(all(0 <= v < len(verts) for v in ntv[:count]), "a net-table vertex is out of range")
        if vloops is not None:
            for f, (nl, vl) in enumerate(zip(net_loops, vloops)):
                c.expect([ntv[i] for i in nl] == vl,
                         "net face %d's net-table vertices are not its solid corners" % f)
    return c.failures


def check_solid(c, kind, verts, vloops, used_vertices, faces):
    c.expect(len(vloops) == faces, "%d solid faces, expected %d" % (len(vloops), faces))
    used = sorted({v for l in vloops for v in l})
    c.expect(len(used) == used_vertices, "%d vertices used, expected %d" % (len(used), used_vertices))
    c.expect(all(0 <= v < len(verts) for v in used), "a vertex index is out of range")
    # Every directed edge once, and its reverse once: a closed, consistently turned surface.
    directed = {}
    for f, l in enumerate(vloops):
        c.expect(len(set(l)) == len(l), "solid face %d names a vertex twice" % f)
        for k in range(len(l)):
            e = (l[k], l[(k + 1) % len(l)])
            c.expect(e not in directed, "edge %s runs the same way in faces %s and %d"
                     % (e, directed.get(e), f))
            directed[e] = f
    # +1 where corners are to run counter-clockwise seen from outside, -1 where clockwise.
    turn = -1.0 if kind in READ_TURNED else 1.0
    if kind in OPEN:
        # No closed solid: each face on its own turns as the table's faces must.
        for f, l in enumerate(vloops):
            pts = [verts[v] for v in l]
            n = (0.0, 0.0, 0.0)
            for k in range(len(pts)):
                n = tuple(a + b for a, b in zip(n, cross(pts[k], pts[(k + 1) % len(pts)])))
            mid = tuple(sum(p[i] for p in pts) / len(pts) for i in range(3))
            c.expect(turn * dot(n, mid) > 0,
                     "solid face %d turns the wrong way seen from outside" % f)
        return
    unpaired = [e for e in directed if (e[1], e[0]) not in directed]
    c.expect(not unpaired, "%d edges have no partner, e.g. %s" % (len(unpaired), unpaired[:3]))
    V, E, F = len(used), len(directed) // 2, len(vloops)
    c.expect(V - E + F == 2, "V - E + F = %d - %d + %d = %d" % (V, E, F, V - E + F))
    # Counter-clockwise seen from outside: the enclosed volume of the loops as given is positive.
    vol = 0.0
    for l in vloops:
        p0 = verts[l[0]]
        for k in range(1, len(l) - 1):
            vol += dot(p0, cross(verts[l[k]], verts[l[k + 1]])) / 6.0
    c.expect(turn * vol > 0, "faces turn the wrong way seen from outside (volume %.4g)" % vol)
    # Angle deficits add up to 4 pi.
    total = {}
    for l in vloops:
        a = angles([verts[v] for v in l])
        for v, x in zip(l, a):
            total[v] = total.get(v, 0.0) + math.radians(x)
    deficit = sum(2 * math.pi - t for t in total.values())
    c.expect(abs(deficit - 4 * math.pi) < 1e-6, "angle deficits add up to %.6f" % deficit)
    # Convex solids: every face is a plane of support.
    if kind not in (13, 20, 21):
        for f, l in enumerate(vloops):
            pts = [verts[v] for v in l]
            n = (0.0, 0.0, 0.0)
            for k in range(len(pts)):
                n = tuple(a + turn * b for a, b in zip(n, cross(pts[k], pts[(k + 1) % len(pts)])))
            if not c.expect(length(n) > 1e-9, "solid face %d has no area" % f):
                continue
            n = tuple(x / length(n) for x in n)
            d = dot(n, pts[0])
            c.expect(all(abs(dot(n, p) - d) < 1e-9 for p in pts), "solid face %d is not flat" % f)
            c.expect(all(dot(n, verts[v]) <= d + 1e-9 for v in used),
                     "solid face %d is not a face of the convex hull" % f)
    if kind in PUBLISHED:
        pv, pe, pf, radius = PUBLISHED[kind]
        c.expect((V, E, F) == (pv, pe, pf), "V, E, F = %s, published %s" % ((V, E, F), (pv, pe, pf)))
        edges = [length(sub(verts[a], verts[b])) for a, b in directed]
        unit = sum(edges) / len(edges)
        c.expect(max(edges) - min(edges) < 1e-9 * unit, "edges are not all of one length")
        r = [length(verts[v]) / unit for v in used]
        c.expect(max(r) - min(r) < 1e-9, "vertices are not on one sphere about the origin")
        c.expect(abs(r[0] - radius) < 1e-4, "circumradius %.5f at edge 1, published %.4f" % (r[0], radius))
    if kind in CATALAN_ANGLES:
        want = CATALAN_ANGLES[kind]
        for f, l in enumerate(vloops):
            a = angles([verts[v] for v in l])
            fits = False
            for r in range(len(a)):
                for seq in (a[r:] + a[:r], list(reversed(a[r:] + a[:r]))):
                    if all(abs(x - y) < 0.002 for x, y in zip(seq, want)):
                        fits = True
            c.expect(fits, "solid face %d has angles %s, published %s"
                     % (f, ["%.3f" % x for x in a], want))


def check_equirect(c, net, net_loops, verts, ntv):
    """The pieces carry equirectangular coordinates: read as the solid reads them (x mirrored,
    plus 0.75) they lie in the unit square, which they cover once, turned as the net."""
    total = 0.0
    for l in net_loops:
        uv = [(-verts[ntv[i]][0] + 0.75, verts[ntv[i]][1]) for i in l]
        c.expect(all(-1e-12 <= u <= 1 + 1e-12 and -1e-12 <= v <= 1 + 1e-12 for u, v in uv),
                 "equirectangular coordinates outside the unit square")
        a = Polygon(uv).area
        total += a
    c.expect(abs(total - 1.0) < 1e-9, "the pieces cover %.6f of the unit square" % total)


def check_folded_map(c, kind, verts, ntv, net_loops):
    """A net without vertex loops folds through its net-table vertices: entries at one place
    are one vertex, and the folded faces close up into a solid turned like the others."""
    ids = {}
    for v in verts:
        key = tuple(round(x, 9) for x in v)
        ids.setdefault(key, len(ids))
    place = [ids[tuple(round(x, 9) for x in v)] for v in verts]
    points = {place[i]: verts[i] for i in range(len(verts))}
    loops = [[place[ntv[i]] for i in l] for l in net_loops]
    check_solid(c, kind, points, loops, len({v for l in loops for v in l}), len(loops))


def correspondence(kind, n, matched):
    """The solid face and corner offset of each net face: the same index and corner, except
    where the builder's matching seeds a kind on a fixed pair (kind 12: net face 0 is solid
    face 5 from its corner 3 on, and net face 5 is solid face 0) or lays it out group by group
    from fixed seed faces (kind 13: whatever that fixed pattern gives, every face once)."""
    source = list(range(n))
    offset = [0] * n
    if kind == 12:
        source[0], source[5] = 5, 0
        offset[0] = 3
    if kind == 13 and sorted(matched.source) == source:
        return list(matched.source), list(matched.offset)
    return source, offset


def check_congruent(c, kind, net, net_loops, verts, vloops):
    solid_loops = vloops
    ratios = []
    res = simulate_matching(kind, net, net_loops, verts, solid_loops)
    source, offset = correspondence(kind, len(net_loops), res)
    vloops = [vloops[source[f]][offset[f]:] + vloops[source[f]][:offset[f]]
              for f in range(len(net_loops))]
    for f, (nl, vl) in enumerate(zip(net_loops, vloops)):
        if not c.expect(len(nl) == len(vl), "net face %d has %d corners, solid face %d"
                        % (f, len(nl), len(vl))):
            continue
        na = angles([(x, y, 0.0) for x, y in (net[i] for i in nl)])
        sa = angles([verts[v] for v in vl])
        c.expect(all(abs(math.radians(a - b)) < 0.0025 for a, b in zip(na, sa)),
                 "net face %d's corner angles %s differ from its solid face's %s"
                 % (f, ["%.3f" % x for x in na], ["%.3f" % x for x in sa]))
        for k in range(len(nl)):
            ln = length(sub(net[nl[(k + 1) % len(nl)]], net[nl[k]]))
            ls = length(sub(verts[vl[(k + 1) % len(vl)]], verts[vl[k]]))
            ratios.append(ln / ls)
    if ratios:
        c.expect(max(ratios) - min(ratios) < 1e-6 * max(ratios),
                 "net edges over solid edges run from %.6f to %.6f" % (min(ratios), max(ratios)))
    if kind in EDGES:
        solid_edge, net_edge = EDGES[kind]
        e = length(sub(verts[vloops[0][1]], verts[vloops[0][0]]))
        c.expect(abs(e - solid_edge) < 1e-9, "solid edge %.6f, expected %.4f" % (e, solid_edge))
        c.expect(abs(e * ratios[0] - net_edge) < 1e-9,
                 "net edge %.6f, expected %.4f" % (e * ratios[0], net_edge))
    # Each net point stands for one solid point, whichever face reaches it.
    seen = {}
    for nl, vl in zip(net_loops, vloops):
        for i, v in zip(nl, vl):
            w = seen.setdefault(i, v)
            c.expect(length(sub(verts[w], verts[v])) < 1e-12,
                     "net point %d stands for vertices %d and %d" % (i, w, v))
    # The builder's matching reads every net face back as the solid face laid there.
    c.expect(not res.mismatch, "the net matching finds faces whose angles disagree")
    c.expect(res.source == source and res.offset == offset,
             "the net matching assigns %s with offsets %s" % (res.source, res.offset))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--kind", type=int, action="append")
    ap.add_argument("--tables", default=os.path.join(ROOT, "solids", "StaticSolidTables.cpp"))
    args = ap.parse_args()
    arrays, kinds = parse_tables(args.tables)
    wanted = args.kind or sorted(kinds)
    failures = []
    for kind in wanted:
        if kind not in kinds:
            failures.append("kind %d: no tables" % kind)
            continue
        failures.extend(check_kind(kind, arrays, kinds[kind]))
    for f in failures:
        print(f)
    print("%d kinds checked, %d failures" % (len(wanted), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
