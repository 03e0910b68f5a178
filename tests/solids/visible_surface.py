"""The outer surface of a star solid given by its face planes: the planes cut space into cells;
the solid is the union of the cells that an `inside` rule picks (the bounded cells for a full
stellation), and its surface is every piece of a plane with the solid on one side only, pieces
of one plane that meet along an edge merged into one face."""

import math

import solid_geometry as g

TOL = 1e-9


def plane_basis(n):
    a = (1.0, 0.0, 0.0) if abs(n[0]) < 0.9 else (0.0, 1.0, 0.0)
    e1 = g.unit(g.cross(n, a))
    e2 = g.cross(n, e1)
    return e1, e2


def line_arrangement_faces(lines):
    """Bounded faces of an arrangement of lines a u + b v = c, as counter-clockwise lists of
    points (u, v)."""
    pts = []

    def point_id(p):
        for i, q in enumerate(pts):
            if abs(p[0] - q[0]) < 1e-7 and abs(p[1] - q[1]) < 1e-7:
                return i
        pts.append(p)
        return len(pts) - 1
    on_line = [[] for _ in lines]
    for i in range(len(lines)):
        a1, b1, c1 = lines[i]
        for j in range(i + 1, len(lines)):
            a2, b2, c2 = lines[j]
            det = a1 * b2 - a2 * b1
            if abs(det) < 1e-12:
                continue
            u = (c1 * b2 - c2 * b1) / det
            v = (a1 * c2 - a2 * c1) / det
            k = point_id((u, v))
            on_line[i].append(k)
            on_line[j].append(k)
    out_edges = {}
    for i, (a, b, c) in enumerate(lines):
        d = (-b, a)
        ids = sorted(set(on_line[i]), key=lambda k: pts[k][0] * d[0] + pts[k][1] * d[1])
        for p, q in zip(ids, ids[1:]):
            out_edges.setdefault(p, set()).add(q)
            out_edges.setdefault(q, set()).add(p)
    order = {}
    for v, nb in out_edges.items():
        order[v] = sorted(nb, key=lambda w: math.atan2(pts[w][1] - pts[v][1], pts[w][0] - pts[v][0]))
    used = set()
    faces = []
    for u in out_edges:
        for v in out_edges[u]:
            if (u, v) in used:
                continue
            cycle = []
            a, b = u, v
            while (a, b) not in used:
                used.add((a, b))
                cycle.append(a)
                ring = order[b]
                j = ring.index(a)
                a, b = b, ring[(j - 1) % len(ring)]
            poly = [pts[k] for k in cycle]
            if g.polygon_area(poly) > 1e-9:
                faces.append(poly)
    return faces


def cell_is_bounded(planes, x, rays):
    sig = [1.0 if g.dot(n, x) - d > 0 else -1.0 for n, d in planes]
    for v in rays:
        if all(s * g.dot(n, v) >= -1e-12 for s, (n, d) in zip(sig, planes)):
            return False
    return True


def outer_surface(planes, inside=None):
    """Faces (lists of 3D points, clockwise seen from outside) of the surface of the union
    of the cells for which inside(point) holds (default: the bounded cells)."""
    rays = []
    for i in range(len(planes)):
        for j in range(i + 1, len(planes)):
            c = g.cross(planes[i][0], planes[j][0])
            if g.norm(c) > 1e-9:
                c = g.unit(c)
                rays.append(c)
                rays.append(g.scale(-1.0, c))
    if inside is None:
        def inside(x):
            return cell_is_bounded(planes, x, rays)
    pieces = []
    for i, (n, d) in enumerate(planes):
        e1, e2 = plane_basis(n)
        o = g.scale(d, n)
        lines = []
        for j, (m, e) in enumerate(planes):
            if j == i:
                continue
            # m . (o + u e1 + v e2) = e
            a, b, c = g.dot(m, e1), g.dot(m, e2), e - g.dot(m, o)
            if math.hypot(a, b) < 1e-12:
                continue
            s = 1.0 / math.hypot(a, b)
            a, b, c = a * s, b * s, c * s
            if any(abs(a - p) < 1e-9 and abs(b - q) < 1e-9 and abs(c - r) < 1e-9 or
                   abs(a + p) < 1e-9 and abs(b + q) < 1e-9 and abs(c + r) < 1e-9
                   for p, q, r in lines):
                continue
            lines.append((a, b, c))
        for poly in line_arrangement_faces(lines):
            cu = sum(p[0] for p in poly) / len(poly)
            cv = sum(p[1] for p in poly) / len(poly)
            centre = g.add(o, g.add(g.scale(cu, e1), g.scale(cv, e2)))
            front = inside(g.add(centre, g.scale(1e-6, n)))
            back = inside(g.add(centre, g.scale(-1e-6, n)))
            if front == back:
                continue
            pts3 = [g.add(o, g.add(g.scale(u, e1), g.scale(v, e2))) for u, v in poly]
            # poly runs counter-clockwise about n; the outside is in front when back is in.
            out = n if back else g.scale(-1.0, n)
            if back:
                # Counter-clockwise about the outward normal: reverse for clockwise.
                pts3 = pts3[::-1]
            pieces.append((i, out, pts3))
    return merge_pieces(pieces)


def merge_pieces(pieces):
    """Pieces of one plane with the same outward side that share an edge become one face."""
    verts = []

    def vid(p):
        for k, q in enumerate(verts):
            if g.dist(p, q) < 1e-7:
                return k
        verts.append(p)
        return len(verts) - 1
    groups = {}
    for i, out, pts in pieces:
        key = (i, round(out[0], 6), round(out[1], 6), round(out[2], 6))
        groups.setdefault(key, []).append([vid(p) for p in pts])
    faces = []
    for loops in groups.values():
        # Pieces that share an edge belong to one face.
        parent = list(range(len(loops)))

        def find(a):
            while parent[a] != a:
                parent[a] = parent[parent[a]]
                a = parent[a]
            return a
        owner = {}
        for li, loop in enumerate(loops):
            for k in range(len(loop)):
                owner[(loop[k], loop[(k + 1) % len(loop)])] = li
        for (a, b), li in owner.items():
            if (b, a) in owner:
                parent[find(li)] = find(owner[(b, a)])
        comps = {}
        for li in range(len(loops)):
            comps.setdefault(find(li), []).append(loops[li])
        for comp in comps.values():
            edges = set()
            for loop in comp:
                for k in range(len(loop)):
                    edges.add((loop[k], loop[(k + 1) % len(loop)]))
            left = {e for e in edges if (e[1], e[0]) not in edges}
            nxt = {}
            for a, b in left:
                nxt.setdefault(a, []).append(b)
            while left:
                a, b = min(left)
                cycle = [a]
                while True:
                    left.discard((a, b))
                    nxt[a].remove(b)
                    if b == cycle[0]:
                        break
                    cycle.append(b)
                    a = b
                    b = nxt[a][0]
                faces.append(cycle)
    return verts, faces


def drop_straight_corners(verts, faces):
    """Corners where a face runs straight on are dropped unless some face turns there."""
    def straight(face, k):
        p, q, r = verts[face[k - 1]], verts[face[k]], verts[face[(k + 1) % len(face)]]
        return g.norm(g.cross(g.sub(q, p), g.sub(r, q))) < 1e-9
    turning = set()
    for face in faces:
        for k in range(len(face)):
            if not straight(face, k):
                turning.add(face[k])
    out = [[v for k, v in enumerate(face) if v in turning or not straight(face, k)] for face in faces]
    used = sorted({v for f in out for v in f})
    remap = {v: i for i, v in enumerate(used)}
    return [verts[v] for v in used], [[remap[v] for v in f] for f in out]


def newell(pts):
    n = (0.0, 0.0, 0.0)
    for i in range(len(pts)):
        n = g.add(n, g.cross(pts[i], pts[(i + 1) % len(pts)]))
    return n


def face_planes(faces):
    """The distinct planes of the faces, normals pointing away from the centre."""
    planes = []
    for pts in faces:
        n = g.unit(newell(pts))
        d = g.dot(n, pts[0])
        if d < 0:
            n, d = g.scale(-1.0, n), -d
        if not any(g.dist(n, m) < 1e-9 and abs(d - e) < 1e-9 for m, e in planes):
            planes.append((n, d))
    return planes


def solid_angle(a, b, c):
    la, lb, lc = g.norm(a), g.norm(b), g.norm(c)
    num = g.dot(a, g.cross(b, c))
    den = la * lb * lc + g.dot(a, b) * lc + g.dot(a, c) * lb + g.dot(b, c) * la
    return 2 * math.atan2(num, den)


def winding_inside(faces):
    """The rule that a point is inside when the faces (star polygons allowed, turned
    counter-clockwise about their outward normals) wind about it."""
    def inside(x):
        total = 0.0
        for pts in faces:
            c = g.centroid(pts)
            for i in range(len(pts)):
                total += solid_angle(g.sub(c, x), g.sub(pts[i], x), g.sub(pts[(i + 1) % len(pts)], x))
        return abs(round(total / (4 * math.pi))) > 0
    return inside
