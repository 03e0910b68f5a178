"""Face orders and corner starts under which the solid builder's table-net matching reads a
laid-out net back as it was laid: the matching seeds on fixed faces, so the generator numbers
the faces around those seeds and checks the outcome by running the matching itself."""

import math
import random

import solid_geometry as g

# Kinds whose net maps the solid rather than unfolding it: some faces are not congruent to their
# solid faces, so the matching flags them, but it still reads every face back by its links.
MAP_NETS = {66}


def check_identity_matching(kind, net_points, net_loops, vertices, vertex_loops):
    res = g.simulate_matching(kind, net_points, net_loops, vertices, vertex_loops)
    ok = ((not res.mismatch or kind in MAP_NETS) and res.source == list(range(len(net_loops)))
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


def lay_out(kind, solid, tree, angle, bounds, free_scale=False):
    """The net along `tree` (rooted at face 0 as the search laid it), turned by `angle`,
    scaled to the bounds when the solid's scale is free, and moved onto the bounds."""
    n = len(solid.faces)
    net = g.unfold(solid, g.tree_pairs(tree, 0, n), 0)
    net = g.transform_net(net, math.cos(angle), math.sin(angle), 0.0, 0.0)
    x0, x1, y0, y1 = g.net_bounds([p for f in net for p in f])
    k = 1.0
    if free_scale:
        k = (bounds[1] - bounds[0]) / (x1 - x0)
    net = [[(k * (x - x0) + bounds[0], k * (y - y0) + bounds[2]) for x, y in f] for f in net]
    got = g.net_bounds([p for f in net for p in f])
    if any(abs(a - b) > 1e-4 for a, b in zip(got, bounds)) or g.net_overlaps(net):
        raise SystemExit("kind %d: the net does not fit its bounds: %s" % (kind, got))
    return net, k


def bfs_order(tree, first, n):
    return [first] + [c for _, c in g.tree_pairs(tree, first, n)]


def reorder(solid, net, order):
    """Solid faces and net faces renumbered so that new face i is old face order[i]."""
    return [list(solid.faces[f]) for f in order], [net[f] for f in order]


def settle_single(kind, solid, tree, net, quiet=False):
    """Face order and corner starts under which the builder's matching reads the tables back
    face for face: the matching seeds on face 0, which must hang on one edge, so face 0 is a
    leaf of the tree with the most corners and the others follow breadth first."""
    n = len(solid.faces)
    deg = {f: 0 for f in range(n)}
    for a, b in tree:
        deg[a] += 1
        deg[b] += 1
    cmax = max(len(f) for f in solid.faces)
    for first in [f for f in range(n) if deg[f] == 1 and len(solid.faces[f]) == cmax]:
        order = bfs_order(tree, first, n)
        vloops, faces2d = reorder(solid, net, order)
        for r in range(len(vloops[0])):
            vl = [g.rotate_loop(vloops[0], r)] + vloops[1:]
            laid = [faces2d[0][r:] + faces2d[0][:r]] + faces2d[1:]
            points, loops = g.merge_net_points(laid)
            ok, _ = check_identity_matching(kind, points, loops, solid.vertices, vl)
            if ok:
                return points, loops, vl
    if quiet:
        return None
    raise SystemExit("kind %d: no face order reads the tables back" % kind)


def settle_kind12(solid, tree, net):
    """The matching of kind 12 replaces its seed by a fixed one: net face 0 is solid face 5,
    net corner 0 on solid corner 3, and the face across net face 0's edge 0 is the solid face
    across edge 3 of face 5. So net face 0 and solid face 5 are one face, numbered apart, and
    net face 5 and solid face 0 likewise; every other face keeps its index and corners."""
    n = len(solid.faces)
    for first in range(n):
        order = bfs_order(tree, first, n)
        faces3d, faces2d = reorder(solid, net, order)
        for r in range(5):
            vl = list(faces3d)
            vl[0], vl[5] = faces3d[5], g.rotate_loop(faces3d[0], r)
            laid = list(faces2d)
            laid[0] = faces2d[0][(r + 3) % 5:] + faces2d[0][:(r + 3) % 5]
            points, loops = g.merge_net_points(laid)
            res = g.simulate_matching(12, points, loops, solid.vertices, vl)
            source = [5, 1, 2, 3, 4, 0] + list(range(6, n))
            offset = [3] + [0] * (n - 1)
            if not res.mismatch and res.source == source and res.offset == offset:
                return points, loops, vl
    raise SystemExit("kind 12: no face order fits the fixed seed")


def matches_as_laid(kind, points, loops, vertices, vloops):
    ok, _ = check_identity_matching(kind, points, loops, vertices, vloops)
    return ok


def settle_shared(solid, layouts, tries=200000, seed=1):
    """One face order and one set of corner starts under which the matching of every layout
    (kind, tree, laid net) reads its net back face for face. The matching seeds each net on a
    fixed solid face (0, or 5 for kind 23, 1 for kind 66), which must be a leaf of that net
    whose hinge is its edge 0; the other faces are shuffled until no earlier face wins the
    seed."""
    rng = random.Random(seed)
    n = len(solid.faces)
    seed_index = {17: 0, 65: 0, 23: 5, 66: 1}

    def leaves(tree):
        deg = {f: 0 for f in range(n)}
        for a, b in tree:
            deg[a] += 1
            deg[b] += 1
        return [f for f in range(n) if deg[f] == 1]

    def hinge_rotation(tree, f):
        other = [b if a == f else a for a, b in tree if f in (a, b)][0]
        face = solid.faces[f]
        for k in range(len(face)):
            if face[k] in solid.faces[other] and face[(k + 1) % len(face)] in solid.faces[other]:
                return k
        raise ValueError

    fixed_choices = []
    for kind, tree, net in layouts:
        fixed_choices.append((seed_index[kind], kind, tree, leaves(tree)))
    for _ in range(tries):
        order = [None] * n
        rot = {}
        ok = True
        for idx, kind, tree, lv in fixed_choices:
            if order[idx] is not None:
                if order[idx] not in lv:
                    ok = False
                continue
            cands = [f for f in lv if f not in order]
            if not cands:
                ok = False
                break
            f = rng.choice(cands)
            order[idx] = f
            rot[f] = hinge_rotation(tree, f)
        if not ok:
            continue
        rest = [f for f in range(n) if f not in order]
        rng.shuffle(rest)
        order = [f if f is not None else rest.pop() for f in order]
        vloops = []
        for f in order:
            r = rot[f] if f in rot else rng.randrange(len(solid.faces[f]))
            rot[f] = r
            vloops.append(g.rotate_loop(solid.faces[f], r))
        results = []
        for kind, tree, net in layouts:
            laid = [net[f][rot[f]:] + net[f][:rot[f]] for f in order]
            points, loops = g.merge_net_points(laid)
            if not matches_as_laid(kind, points, loops, solid.vertices, vloops):
                break
            results.append((kind, points, loops))
        else:
            return vloops, results
    return None
