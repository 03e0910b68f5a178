#!/usr/bin/python3
"""Writes solids/RhombicHexecontahedronTable.cpp: the 64 points and 60 faces of the rhombic
hexecontahedron.

Each face is the golden rhombus around one corner of an icosahedron and one of its five faces:
the corner V, the midpoints M1, M2 of the corner's two edges on that face and the face's centre
C, pushed out along their directions to radii r5, r4, r4 and r3. The rhombus closes when its
diagonals share their midpoint (r5 v + r3 c = r4 (m1 + m2)), which fixes the radii up to one
scale; the scale makes every edge 1.7205. Then V and C are the acute corners (atan 2) and the
solid has 12 five-fold vertices (the corners V), 30 four-fold (the midpoints) and 20 three-fold
(the centres).

The point table lists the vertices as the faces first meet them (corners, then each face's
corners in order) and then repeats two of them, the 63rd and 64th entries, within 1e-10 of the
first: the faces around the last corner name those copies, which the builder merges back
(tolerance 1e-8) into 62 vertices. The faces are made with their corners V, M1, C, M2
clockwise seen from outside; the table then holds the solid's mirror image in the plane x = 0,
whose corners run counter-clockwise seen from outside, as a net face's do in the net plane, like
the static tables' solid faces: the unfolding lays every face as it is seen from outside, and a
net folded with its printed side out shows the sphere the right way round. The reflection
keeps every face's neighbours, and so the groups and pairs the builder's passes find.

Usage: /usr/bin/python3 tests/solids/rhombic_hexecontahedron_table.py [output,
solids/RhombicHexecontahedronTable.cpp by default]
"""

import math
import os
import sys

PHI = (1 + 5 ** 0.5) / 2
EDGE = 1.7205
COPY_OFFSET = 1e-10


def norm(v):
    length = math.sqrt(sum(x * x for x in v))
    return tuple(x / length for x in v)


def add(*vs):
    return tuple(sum(c) for c in zip(*vs))


def sub(a, b):
    return tuple(x - y for x, y in zip(a, b))


def scale(s, v):
    return tuple(s * x for x in v)


def dot(a, b):
    return sum(x * y for x, y in zip(a, b))


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def icosahedron():
    corners = []
    for a in (1, -1):
        for b in (1, -1):
            corners += [(0, a, b * PHI), (a, b * PHI, 0), (b * PHI, 0, a)]
    return [norm(v) for v in corners]


def neighbours_in_turn(corners, i):
    """The five neighbours of corner i, in turn about it."""
    v = corners[i]
    near = sorted((j for j in range(len(corners)) if j != i), key=lambda j: -dot(v, corners[j]))[:5]
    x = norm(sub(corners[near[0]], scale(dot(v, corners[near[0]]), v)))
    y = cross(v, x)
    return sorted(near, key=lambda j: math.atan2(dot(corners[j], y), dot(corners[j], x)))


def radii(v, n1, n2):
    """r3 and r4 with r5 = 1, from r5 v + r3 c = r4 (m1 + m2) by least squares."""
    c = norm(add(v, n1, n2))
    s = add(norm(add(v, n1)), norm(add(v, n2)))
    a = [c, scale(-1, s)]
    ata = [[dot(a[i], a[j]) for j in range(2)] for i in range(2)]
    atb = [dot(a[i], scale(-1, v)) for i in range(2)]
    det = ata[0][0] * ata[1][1] - ata[0][1] * ata[1][0]
    r3 = (atb[0] * ata[1][1] - ata[0][1] * atb[1]) / det
    r4 = (ata[0][0] * atb[1] - atb[0] * ata[1][0]) / det
    return r3, r4


def build():
    corners = icosahedron()
    rings = [neighbours_in_turn(corners, i) for i in range(12)]
    r3, r4 = radii(corners[0], corners[rings[0][0]], corners[rings[0][1]])
    raw = []
    for i, ring in enumerate(rings):
        # Each corner's faces start at its second face in turn: with this numbering the
        # greedy pairing of net A finds a partner for all twenty three-fold groups (starting
        # at the first face strands two of them).
        for k in range(1, 6):
            v, n1, n2 = corners[i], corners[ring[k % 5]], corners[ring[(k + 1) % 5]]
            raw.append([v, scale(r4, norm(add(v, n1))), scale(r3, norm(add(v, n1, n2))),
                        scale(r4, norm(add(v, n2)))])
    size = EDGE / math.dist(raw[0][0], raw[0][1])
    faces = [[scale(size, p) for p in face] for face in raw]
    points = []

    def index_of(p):
        for n, q in enumerate(points):
            if math.dist(p, q) < 1e-8:
                return n
        points.append(p)
        return len(points) - 1

    for i in range(12):
        index_of(faces[5 * i][0])
    loops = []
    for face in faces:
        # Clockwise seen from outside: the corner order's normal points inwards.
        centre = scale(0.25, add(*face))
        if dot(cross(sub(face[1], face[0]), sub(face[3], face[0])), centre) > 0:
            face = [face[0], face[3], face[2], face[1]]
        loops.append([index_of(p) for p in face])
    assert len(points) == 62
    # Two copies, named by the faces around the last corner in the place of the originals.
    copies = {loops[55][0]: 62, loops[55][2]: 63}
    for original in copies:
        points.append(add(points[original], (COPY_OFFSET, 0.0, 0.0)))
    for face in loops[55:]:
        for k, p in enumerate(face):
            if p in copies:
                face[k] = copies[p]
    return [(-x, y, z) for x, y, z in points], loops


def main():
    default = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "solids",
                           "RhombicHexecontahedronTable.cpp")
    output = sys.argv[1] if len(sys.argv) > 1 else default
    points, loops = build()
    lines = [
        "// The rhombic hexecontahedron's point and face tables, generated by",
        "// tests/solids/rhombic_hexecontahedron_table.py; do not edit.",
        '#include "solids/RhombicHexecontahedron.h"',
        "",
        "const double kRhombicHexecontahedronPoints[kRhombicHexecontahedronPointCount][3] = {",
    ]
    lines += ["    {%.17g, %.17g, %.17g}," % p for p in points]
    lines += ["};", "",
              "const int16_t kRhombicHexecontahedronFaces[kRhombicHexecontahedronFaceCount][4] = {"]
    lines += ["    {%d, %d, %d, %d}," % tuple(i + 1 for i in face) for face in loops]
    lines += ["};", ""]
    with open(output, "w") as out:
        out.write("\n".join(lines))


if __name__ == "__main__":
    main()
