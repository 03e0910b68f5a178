"""Checks of a flat-shape net against its face warp: the directions of both sides of every seam
agree, the net's image covers the sphere (or its part of it) once with one orientation, and every
face keeps its sides: the output draws the net with y running down the image and is seen from
inside the sphere, so a face counter-clockwise in the net (x right, y up) must turn
counter-clockwise seen from outside for the picture not to come out mirrored."""

import math

import flat_shape_warps as W


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def unit(v):
    return W.normalized(v)


def net_orientation(p0, p1, p2):
    return (p1[0] - p0[0]) * (p2[1] - p0[1]) - (p1[1] - p0[1]) * (p2[0] - p0[0])


def spherical_area(a, b, c):
    """Signed area of the geodesic triangle a, b, c; positive when counter-clockwise seen from
    outside."""
    num = dot(a, cross(b, c))
    den = 1 + dot(a, b) + dot(b, c) + dot(c, a)
    return 2 * math.atan2(num, den)


class Net:
    def __init__(self, kind, points, faces, ctx):
        self.kind = kind
        self.points = points  # list of (x, y)
        self.faces = faces    # list of (i0, i1, i2)
        self.ctx = ctx

    def direction(self, f, w):
        i = self.faces[f]
        p = tuple(sum(w[k] * self.points[i[k]][c] for k in range(3)) for c in range(2))
        d = W.warp_direction(self.ctx, f, w, p)
        return None if d is None else unit(d)


def shared_edges(faces):
    edges = {}
    for f, loop in enumerate(faces):
        for k in range(3):
            a, b = loop[k], loop[(k + 1) % 3]
            edges.setdefault((min(a, b), max(a, b)), []).append((f, k))
    return {e: fs for e, fs in edges.items() if len(fs) > 1}


def weights_on_edge(loop, a, b, t):
    w = [0.0, 0.0, 0.0]
    w[loop.index(a)] = 1 - t
    w[loop.index(b)] = t
    return w


def check_seams(net, samples=41, tolerance=2e-4):
    """The worst angle between the directions of the two faces along every shared edge."""
    worst = 0.0
    where = None
    for (a, b), users in shared_edges(net.faces).items():
        for s in range(1, samples):
            t = s / samples
            dirs = []
            for f, _ in users:
                d = net.direction(f, weights_on_edge(net.faces[f], a, b, t))
                if d is not None:
                    dirs.append(d)
            for d in dirs[1:]:
                angle = math.acos(max(-1.0, min(1.0, dot(d, dirs[0]))))
                if angle > worst:
                    worst, where = angle, (a, b, t, [f for f, _ in users])
    return worst, where


def face_samples(n):
    """Sub-triangles of a face cut n ways along each edge, as weight triples."""
    tris = []
    for i in range(n):
        for j in range(n - i):
            a = ((i, j), (i + 1, j), (i, j + 1))
            tris.append(a)
            if i + j < n - 1:
                tris.append(((i + 1, j), (i + 1, j + 1), (i, j + 1)))
    # a hair inside the face, so that no sample sits on a cut the warp may send either way
    e = 1e-7
    return [[(e + (1 - 3 * e) * (1 - (p[0] + p[1]) / n), e + (1 - 3 * e) * p[0] / n,
              e + (1 - 3 * e) * p[1] / n) for p in t] for t in tris]


def check_cover(net, n=24):
    """Total and absolute spherical area of the net's image and the faces whose image turns
    the wrong way."""
    total = 0.0
    absolute = 0.0
    wrong = set()
    for f, loop in enumerate(net.faces):
        orient = net_orientation(*[net.points[i] for i in loop])
        for tri in face_samples(n):
            ds = [net.direction(f, w) for w in tri]
            if any(d is None for d in ds):
                continue
            area = spherical_area(*ds)
            # counted as the face's net orientation turns it: the whole net comes to 4 pi
            total += area if orient > 0 else -area
            absolute += abs(area)
            if area * orient < -1e-12:
                wrong.add(f)
    return total, absolute, sorted(wrong)


def bounds(points):
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    return min(xs), max(xs), min(ys), max(ys)


def report(net, expected_area=4 * math.pi, samples=24):
    seam, where = check_seams(net)
    total, absolute, wrong = check_cover(net, samples)
    return {"seam": seam, "seam_at": where, "area": total, "absolute": absolute,
            "expected": expected_area, "wrong_faces": wrong, "bounds": bounds(net.points),
            "points": len(net.points), "faces": len(net.faces)}
