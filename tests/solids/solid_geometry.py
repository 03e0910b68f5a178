"""Plain-Python geometry for the static solid tables: vectors, solids from their edge graphs,
polar duals, unfolding along a spanning tree, and the table-net matching that the solid
builder runs, so that the generator can lay out tables the matching reads back as written.

Conventions of the solids here: a face's corners run clockwise seen from outside (the normal that
the builder computes, b x a at a corner negated by the flattened orientation, then points
outward), and a net face's corners run counter-clockwise in the net plane (x right, y up): a net
is laid as its solid is seen from inside. The tables hold the mirror images of these solids,
whose corners run counter-clockwise seen from outside (static_solid_tables.py)."""

import math

EPS = 1e-9


def add(a, b):
    return (a[0] + b[0], a[1] + b[1], a[2] + b[2])


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def scale(s, a):
    return (s * a[0], s * a[1], s * a[2])


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def norm(a):
    return math.sqrt(dot(a, a))


def unit(a):
    n = norm(a)
    return (a[0] / n, a[1] / n, a[2] / n)


def centroid(points):
    n = len(points)
    return (sum(p[0] for p in points) / n, sum(p[1] for p in points) / n,
            sum(p[2] for p in points) / n)


def dist(a, b):
    return norm(sub(a, b))


# ---- Solids --------------------------------------------------------------------------------

class Solid:
    """Vertices (3-tuples) and faces (vertex index lists, clockwise seen from outside)."""

    def __init__(self, vertices, faces):
        self.vertices = list(vertices)
        self.faces = [list(f) for f in faces]

    def face_points(self, f):
        return [self.vertices[v] for v in self.faces[f]]

    def face_normal(self, f):
        """Unit outward normal from the corner order (clockwise seen from outside)."""
        pts = self.face_points(f)
        n = (0.0, 0.0, 0.0)
        for i in range(len(pts)):
            p, q = pts[i], pts[(i + 1) % len(pts)]
            n = add(n, cross(p, q))
        # Counter-clockwise from outside would give an outward sum; ours is the reverse.
        return unit(scale(-1.0, n))

    def edges(self):
        out = {}
        for f, face in enumerate(self.faces):
            for k in range(len(face)):
                out[(face[k], face[(k + 1) % len(face)])] = (f, k)
        return out

    def adjacency(self):
        """adj[f][k] = (g, j): edge k of f (corner k to k+1) is edge j of g."""
        e = self.edges()
        adj = []
        for f, face in enumerate(self.faces):
            row = []
            for k in range(len(face)):
                a, b = face[k], face[(k + 1) % len(face)]
                row.append(e.get((b, a)))
            adj.append(row)
        return adj

    def scaled(self, s):
        return Solid([scale(s, v) for v in self.vertices], self.faces)

    def edge_lengths(self):
        out = []
        for face in self.faces:
            for k in range(len(face)):
                out.append(dist(self.vertices[face[k]], self.vertices[face[(k + 1) % len(face)]]))
        return out


def orient_faces(vertices, faces):
    """Turns each face so that its corners run clockwise seen from outside (centred solid)."""
    out = []
    for face in faces:
        pts = [vertices[v] for v in face]
        n = (0.0, 0.0, 0.0)
        for i in range(len(pts)):
            n = add(n, cross(pts[i], pts[(i + 1) % len(pts)]))
        if dot(n, centroid(pts)) > 0:
            face = [face[0]] + face[:0:-1]
        out.append(list(face))
    return out


def solid_from_edge_graph(vertices, edge_length, tol=1e-6):
    """Faces of a convex solid whose edges are exactly the vertex pairs at edge_length apart:
    each face is traced by turning the same way around every vertex."""
    n = len(vertices)
    nbrs = [[] for _ in range(n)]
    for i in range(n):
        for j in range(i + 1, n):
            if abs(dist(vertices[i], vertices[j]) - edge_length) < tol:
                nbrs[i].append(j)
                nbrs[j].append(i)
    # Neighbours of each vertex sorted counter-clockwise about its outward direction.
    order = []
    for i in range(n):
        axis = unit(vertices[i])
        ref = sub(vertices[nbrs[i][0]], vertices[i])
        ref = unit(sub(ref, scale(dot(ref, axis), axis)))
        other = cross(axis, ref)

        def ang(j, i=i, ref=ref, other=other):
            d = sub(vertices[j], vertices[i])
            return math.atan2(dot(d, other), dot(d, ref))
        order.append(sorted(nbrs[i], key=ang))
    used = set()
    faces = []
    for i in range(n):
        for j in nbrs[i]:
            if (i, j) in used:
                continue
            face = [i]
            a, b = i, j
            while True:
                used.add((a, b))
                ring = order[b]
                pos = ring.index(a)
                c = ring[(pos - 1) % len(ring)]
                if b == i:
                    break
                face.append(b)
                a, b = b, c
            faces.append(face)
    return Solid(vertices, orient_faces(vertices, faces))


def face_plane(solid, f):
    n = solid.face_normal(f)
    d = dot(n, centroid(solid.face_points(f)))
    return n, d


def polar_dual(solid, radius_sq):
    """The polar reciprocal about the sphere of squared radius radius_sq: a vertex for each
    face (in face order) and a face for each vertex (in vertex order)."""
    verts = []
    for f in range(len(solid.faces)):
        n, d = face_plane(solid, f)
        verts.append(scale(radius_sq / d, n))
    # Faces around each vertex, in cyclic order.
    adj = solid.adjacency()
    around = [[] for _ in solid.vertices]
    for f, face in enumerate(solid.faces):
        for k, v in enumerate(face):
            around[v].append(f)
    faces = []
    for v, fs in enumerate(around):
        # Walk from face to face around v: leaving f across the edge that ends at v.
        start = fs[0]
        ring = [start]
        f = start
        while True:
            face = solid.faces[f]
            k = face.index(v)
            # Edge (k-1 -> k) ends at v; the face across it also holds v.
            g, _ = adj[f][(k - 1) % len(face)]
            if g == start:
                break
            ring.append(g)
            f = g
        faces.append(ring)
    return Solid(verts, orient_faces(verts, faces))


def midradius(solid):
    face = solid.faces[0]
    a, b = solid.vertices[face[0]], solid.vertices[face[1]]
    return norm(scale(0.5, add(a, b)))


def rotate_loop(loop, r):
    r %= len(loop)
    return loop[r:] + loop[:r]


# ---- Flat faces and unfolding ---------------------------------------------------------------

def flatten(points):
    """A congruent copy of a 3D face in the plane, counter-clockwise, for corners that run
    clockwise seen from outside: the face as seen from inside."""
    p0 = points[0]
    e1 = unit(sub(points[1], p0))
    # Normal about which the corners turn counter-clockwise (inward for our faces).
    n = (0.0, 0.0, 0.0)
    for i in range(len(points)):
        n = add(n, cross(points[i], points[(i + 1) % len(points)]))
    n = unit(n)
    e2 = cross(n, e1)
    return [(dot(sub(p, p0), e1), dot(sub(p, p0), e2)) for p in points]


def motion_onto(a0, a1, b0, b1):
    """The proper rigid motion of the plane taking a0 to b0 and the direction a0->a1 onto
    b0->b1; returns (cos, sin, tx, ty)."""
    ta = math.atan2(a1[1] - a0[1], a1[0] - a0[0])
    tb = math.atan2(b1[1] - b0[1], b1[0] - b0[0])
    c, s = math.cos(tb - ta), math.sin(tb - ta)
    tx = b0[0] - (c * a0[0] - s * a0[1])
    ty = b0[1] - (s * a0[0] + c * a0[1])
    return c, s, tx, ty


def apply_motion(m, p):
    c, s, tx, ty = m
    return (c * p[0] - s * p[1] + tx, s * p[0] + c * p[1] + ty)


def tree_pairs(tree, root, n):
    """(parent, child) pairs of an undirected tree of n faces, breadth first from root."""
    nbrs = {i: [] for i in range(n)}
    for a, b in tree:
        nbrs[a].append(b)
        nbrs[b].append(a)
    out = []
    seen = {root}
    queue = [root]
    while queue:
        f = queue.pop(0)
        for h in sorted(nbrs[f]):
            if h not in seen:
                seen.add(h)
                out.append((f, h))
                queue.append(h)
    return out


def unfold(solid, tree, root, root_motion=(1.0, 0.0, 0.0, 0.0), scale2d=1.0):
    """Lays the faces flat along a spanning tree given as a list of (parent, child) faces.
    Returns per-face lists of 2D corner positions (in face corner order)."""
    children = {}
    for p, c in tree:
        children.setdefault(p, []).append(c)
    placed = {}
    flat0 = [(x * scale2d, y * scale2d) for x, y in flatten(solid.face_points(root))]
    placed[root] = [apply_motion(root_motion, p) for p in flat0]
    stack = [root]
    while stack:
        f = stack.pop()
        for g in children.get(f, []):
            fa = solid.faces[f]
            ga = solid.faces[g]
            shared = [v for v in fa if v in ga]
            assert len(shared) == 2, (f, g, shared)
            u, v = shared
            flat = [(x * scale2d, y * scale2d) for x, y in flatten(solid.face_points(g))]
            a0, a1 = flat[ga.index(u)], flat[ga.index(v)]
            b0, b1 = placed[f][fa.index(u)], placed[f][fa.index(v)]
            m = motion_onto(a0, a1, b0, b1)
            placed[g] = [apply_motion(m, p) for p in flat]
            stack.append(g)
    return [placed.get(f) for f in range(len(solid.faces))]


def transform_net(net, c, s, tx, ty):
    return [[(c * x - s * y + tx, s * x + c * y + ty) for x, y in face] for face in net]


def net_bounds(points):
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    return min(xs), max(xs), min(ys), max(ys)


def merge_net_points(face_points, tol=1e-7, order=None, points=None):
    """Numbers the distinct corners of the laid faces: returns (points, loops) with 0-based
    loops. Points are numbered in order of first appearance over the faces in `order`, after
    the given `points` (a layout that shares another's point table)."""
    points = list(points or [])
    loops = [None] * len(face_points)
    for f in (order if order is not None else range(len(face_points))):
        loop = []
        for p in face_points[f]:
            for i, q in enumerate(points):
                if abs(p[0] - q[0]) < tol and abs(p[1] - q[1]) < tol:
                    loop.append(i)
                    break
            else:
                points.append(p)
                loop.append(len(points) - 1)
        loops[f] = loop
    return points, loops


def polygon_area(pts):
    a = 0.0
    for i in range(len(pts)):
        x0, y0 = pts[i]
        x1, y1 = pts[(i + 1) % len(pts)]
        a += x0 * y1 - x1 * y0
    return 0.5 * a


def segments_cross(p, q, r, s, eps=1e-9):
    """Proper crossing of segments pq and rs (touching or collinear does not count)."""
    def orient(a, b, c):
        return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0])
    d1, d2 = orient(p, q, r), orient(p, q, s)
    d3, d4 = orient(r, s, p), orient(r, s, q)
    return ((d1 > eps and d2 < -eps) or (d1 < -eps and d2 > eps)) and \
           ((d3 > eps and d4 < -eps) or (d3 < -eps and d4 > eps))


def point_in_convex(pt, poly, eps=1e-9):
    for i in range(len(poly)):
        a, b = poly[i], poly[(i + 1) % len(poly)]
        if (b[0] - a[0]) * (pt[1] - a[1]) - (b[1] - a[1]) * (pt[0] - a[0]) < eps:
            return False
    return True


def faces_overlap(pa, pb):
    """Convex counter-clockwise faces overlap with positive area."""
    ax = [p[0] for p in pa]
    bx = [p[0] for p in pb]
    ay = [p[1] for p in pa]
    by = [p[1] for p in pb]
    if min(ax) > max(bx) - 1e-9 or min(bx) > max(ax) - 1e-9 or \
       min(ay) > max(by) - 1e-9 or min(by) > max(ay) - 1e-9:
        return False
    for i in range(len(pa)):
        for j in range(len(pb)):
            if segments_cross(pa[i], pa[(i + 1) % len(pa)], pb[j], pb[(j + 1) % len(pb)]):
                return True
    ca = (sum(ax) / len(ax), sum(ay) / len(ay))
    cb = (sum(bx) / len(bx), sum(by) / len(by))
    return point_in_convex(ca, pb) or point_in_convex(cb, pa)


def net_overlaps(net):
    for i in range(len(net)):
        for j in range(i + 1, len(net)):
            if faces_overlap(net[i], net[j]):
                return True
    return False


# ---- The matching of table nets to their solids -----------------------------------------------

def corner_angles_3d(points):
    out = []
    n = len(points)
    for k in range(n):
        p, q, r = points[(k - 1) % n], points[k], points[(k + 1) % n]
        a, b = unit(sub(p, q)), unit(sub(r, q))
        out.append(math.acos(max(-1.0, min(1.0, dot(a, b)))))
    return out


def corner_angles_2d(points):
    return corner_angles_3d([(x, y, 0.0) for x, y in points])


class MatchResult:
    def __init__(self, n):
        self.source = [-1] * n
        self.offset = [-1] * n
        self.mismatch = False


def simulate_matching(kind, net_points, net_loops, vertices, vertex_loops):
    """The table-net matching of the solid builder: seeds one pair of net faces by corner
    angles and valences, then spreads the assignment along the net links. Loops are 0-based.
    Returns a MatchResult (source face and corner offset per net face)."""
    nf = len(net_loops)
    # Net links: edge k of f (corner k -> k+1) against edge j-1 of g (corner j-1 -> j).
    scratch = {}
    links = [[-1] * len(l) for l in net_loops]
    links2 = [[-1] * len(l) for l in net_loops]
    for f in range(nf):
        lf = net_loops[f]
        for k in range(len(lf)):
            scratch[lf[k]] = scratch.get(lf[k], 0) + 1
            if links[f][k] >= 0:
                continue
            for g in range(f + 1, nf):
                lg = net_loops[g]
                found = False
                for j in range(len(lg)):
                    if lg[j] == lf[k] and lg[(j - 1) % len(lg)] == lf[(k + 1) % len(lf)]:
                        links[f][k], links2[f][k] = g, j
                        links[g][(j - 1) % len(lg)] = f
                        links2[g][(j - 1) % len(lg)] = (k + 1) % len(lf)
                        found = True
                        break
                if found:
                    break
    # Solid adjacency, valences and angles.
    valence = {}
    nbr = [[-1] * len(l) for l in vertex_loops]
    nbr_edge = [[-1] * len(l) for l in vertex_loops]
    for f in range(len(vertex_loops)):
        lf = vertex_loops[f]
        c = len(lf)
        for k in range(c):
            valence[lf[k]] = valence.get(lf[k], 0) + 1
            if nbr[f][k] >= 0:
                continue
            for g in range(f + 1, len(vertex_loops)):
                lg = vertex_loops[g]
                hit = False
                for j in range(len(lg)):
                    if lg[j] == lf[k] and lg[(j - 1) % len(lg)] == lf[(k + 1) % c]:
                        nbr[f][k], nbr_edge[f][k] = g, j
                        nbr[g][(j - 1) % len(lg)] = f
                        nbr_edge[g][(j - 1) % len(lg)] = (k + 1) % c
                        hit = True
                        break
                if hit:
                    break
    net_ang = [corner_angles_2d([net_points[i] for i in l]) for l in net_loops]
    sol_ang = [corner_angles_3d([vertices[i] for i in l]) for l in vertex_loops]
    res = MatchResult(nf)

    def faces_match(nfc, ns, sf, ss):
        n = len(net_loops[nfc])
        if n != len(vertex_loops[sf]):
            return False
        for i in range(n):
            if abs(net_ang[nfc][(ns + i) % n] - sol_ang[sf][(ss + i) % n]) >= 0.0025:
                return False
        return True

    def assign(m, s, e, f):
        n = len(net_loops[m])
        res.source[m] = s
        res.offset[m] = (n - e + f) % n
        if not faces_match(m, e, s, f):
            res.mismatch = True

    def propagate(x):
        stack = [(x, 0)]
        while stack:
            x, k = stack.pop()
            n = len(net_loops[x])
            if k >= n:
                continue
            stack.append((x, k + 1))
            m, e = links[x][k], links2[x][k]
            if m >= 0 and res.source[m] < 0:
                s = res.source[x]
                c = (res.offset[x] + k) % n
                t = nbr[s][c]
                if t < 0:
                    continue
                assign(m, t, e, nbr_edge[s][c])
                stack.append((m, 0))

    def find_matching(s, i, k, j, kj, strict):
        ni = len(net_loops[i])
        a = scratch[net_loops[i][k]]
        b = scratch[net_loops[i][(k + 1) % ni]]
        ns = len(vertex_loops[s])
        for m in range(ns):
            t = nbr[s][m]
            if t < 0 or len(vertex_loops[t]) != len(net_loops[j]):
                continue
            c = valence[vertex_loops[s][m]]
            d = valence[vertex_loops[s][(m + 1) % ns]]
            if strict:
                ok = a == c and b == d
            else:
                ok = (a > c and b > d) or (a < c and b < d)
            if ok and faces_match(i, k, s, m) and faces_match(j, kj, t, nbr_edge[s][m]):
                return m, t
        return None

    if kind == 21 and nf < 6:
        # Too few faces for the eleven-face groups the builder's branch steps through: every
        # net face in turn takes the first regular pentagon not yet placed.
        placed = set()
        for m in range(nf):
            if res.source[m] >= 0:
                continue
            for s in range(len(vertex_loops)):
                a = sol_ang[s]
                if s not in placed and len(a) == 5 and \
                        all(abs(a[i] - a[(i + 1) % 5]) < 0.0025 for i in range(5)):
                    placed.add(s)
                    assign(m, s, 0, 0)
                    propagate(m)
                    break
        return res
    if kind == 20:
        for g in range(12):
            assign(6 * g, 6 * g, 0, 0)
            propagate(6 * g)
        return res
    if kind == 13:
        seeds = [0, 6, 37, 11, 14, 2, 5, 51, 39, 56]
        for g, s in enumerate(seeds):
            t = nbr[s][0]
            order = [(6 * g + 5, s), (6 * g + 2, t), (6 * g + 4, nbr[s][3]),
                     (6 * g + 3, nbr[s][4]), (6 * g + 1, nbr[t][3]), (6 * g, nbr[t][4])]
            for m, face in order:
                assign(m, face, 0, 0)
        return res
    cmax = max(len(l) for l in net_loops)
    for strict in (True, False):
        for i in range(nf):
            ni = len(net_loops[i])
            ks = [k for k in range(ni) if links[i][k] >= 0]
            if not ks:
                return res
            k = ks[-1]
            j, kj = links[i][k], links2[i][k]
            cands = [s for s in range(len(vertex_loops)) if len(vertex_loops[s]) == ni]
            if not cands:
                return res
            s = cands[0]
            if kind == 66:
                s = 1
            elif kind == 23:
                s = 5
            if ni < cmax:
                continue
            found = find_matching(s, i, k, j, kj, strict)
            if found is None:
                continue
            m, t = found
            if kind == 12:
                assign(0, 5, 0, 3)
                j0, e0 = links[0][0], links2[0][0]
                assign(j0, nbr[5][3], e0, nbr_edge[5][3])
                propagate(0)
                propagate(j0)
                return res
            assign(i, s, k, m)
            assign(j, t, kj, nbr_edge[s][m])
            propagate(i)
            propagate(j)
            return res
    return res
