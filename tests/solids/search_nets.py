#!/usr/bin/python3
"""Searches the spanning trees of a solid's face graph for a net of given width and height.

A net is laid along a tree, turned so that one of its edge directions is horizontal (or
vertical), and measured; a net whose bounding box is W x H (or, for a solid of free scale, whose
box has the aspect W / H) and whose faces do not overlap is reported as a tree the generator
can keep. The search anneals over trees: a move adds a face-graph edge and drops another edge
of the cycle it closes.

Usage: /usr/bin/python3 tests/solids/search_nets.py KIND [--seed N] [--steps N]
"""

import argparse
import math
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import solid_geometry as g  # noqa: E402


def face_graph(solid):
    adj = solid.adjacency()
    edges = set()
    for f, row in enumerate(adj):
        for k, hit in enumerate(row):
            if hit is not None:
                a, b = min(f, hit[0]), max(f, hit[0])
                edges.add((a, b))
    return sorted(edges)


def hull(points):
    pts = sorted(set((round(x, 9), round(y, 9)) for x, y in points))
    if len(pts) < 3:
        return pts

    def cr(o, a, b):
        return (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0])
    lower, upper = [], []
    for p in pts:
        while len(lower) >= 2 and cr(lower[-2], lower[-1], p) <= 0:
            lower.pop()
        lower.append(p)
    for p in reversed(pts):
        while len(upper) >= 2 and cr(upper[-2], upper[-1], p) <= 0:
            upper.pop()
        upper.append(p)
    return lower[:-1] + upper[:-1]


def directions(net):
    """Edge directions of the net modulo a quarter turn, deduplicated."""
    seen = {}
    quarter = math.pi / 2
    for face in net:
        for i in range(len(face)):
            (x0, y0), (x1, y1) = face[i], face[(i + 1) % len(face)]
            a = math.atan2(y1 - y0, x1 - x0) % quarter
            key = round(a, 6) % round(quarter, 6)
            seen.setdefault(key, a)
    return list(seen.values())


STEP = None


def boxes(net):
    """(angle, width, height) for each edge direction turned horizontal (or, with STEP set,
    for every multiple of STEP from the first edge's direction)."""
    pts = hull([p for f in net for p in f])
    out = []
    if STEP:
        (x0, y0), (x1, y1) = net[0][0], net[0][1]
        first = math.atan2(y1 - y0, x1 - x0)
        dirs = [first + k * STEP for k in range(int(round(math.pi / 2 / STEP)))]
    else:
        dirs = directions(net)
    for a in dirs:
        c, s = math.cos(-a), math.sin(-a)
        xs = [c * x - s * y for x, y in pts]
        ys = [s * x + c * y for x, y in pts]
        out.append((-a, max(xs) - min(xs), max(ys) - min(ys)))
    return out


def error(net, target, free_scale):
    W, H = target
    best = None
    for a, w, h in boxes(net):
        for turn, (ww, hh) in ((0.0, (w, h)), (math.pi / 2, (h, w))):
            if free_scale:
                e = abs(ww / hh - W / H) * H
            else:
                e = abs(ww - W) + abs(hh - H)
            if best is None or e < best[0]:
                best = (e, a + turn)
    return best


def random_tree(n, edges, rng):
    """Wilson's algorithm: a uniformly random spanning tree."""
    nbrs = {i: [] for i in range(n)}
    for a, b in edges:
        nbrs[a].append(b)
        nbrs[b].append(a)
    in_tree = {rng.randrange(n)}
    nxt = {}
    for start in range(n):
        u = start
        while u not in in_tree:
            nxt[u] = rng.choice(nbrs[u])
            u = nxt[u]
        u = start
        while u not in in_tree:
            in_tree.add(u)
            u = nxt[u]
    return {(min(u, v), max(u, v)) for u, v in nxt.items()}


def belt_tree(solid, rng):
    """The belt of faces about a five-fold axis (the first pentagon's) as one strip cut at a
    random face, the rest grown onto it breadth first in random order: the layout of kind 6."""
    n = len(solid.faces)
    nbrs = [[hit[0] for hit in row] for row in solid.adjacency()]
    axis = g.unit(g.centroid(solid.face_points([f for f in range(n)
                                                if len(solid.faces[f]) == 5][0])))
    belt = [f for f in range(n)
            if abs(g.dot(g.unit(g.centroid(solid.face_points(f))), axis)) < 0.2]
    ring = [belt[0]]
    while len(ring) < len(belt):
        ring.append([h for h in nbrs[ring[-1]] if h in belt and h not in ring][0])
    cut = rng.randrange(len(ring))
    path = ring[cut:] + ring[:cut]
    tree = {(min(a, b), max(a, b)) for a, b in zip(path, path[1:])}
    seen = set(path)
    frontier = list(path)
    rng.shuffle(frontier)
    while len(seen) < n:
        f = frontier.pop(rng.randrange(len(frontier)) if rng.random() < 0.5 else 0)
        order = nbrs[f][:]
        rng.shuffle(order)
        for h in order:
            if h not in seen:
                seen.add(h)
                tree.add((min(f, h), max(f, h)))
                frontier.append(h)
    return tree


def sample_belts(solid, target, seed, tries, accept):
    """Belt layouts drawn at random until one has the target box and the matching reads it."""
    rng = random.Random(seed)
    fast = FastUnfold(solid)
    for _ in range(tries):
        tree = belt_tree(solid, rng)
        net = fast(tree)
        e, ang = error(net, target, False)
        if e < 1e-4:
            turned = g.transform_net(net, math.cos(ang), math.sin(ang), 0.0, 0.0)
            if not g.net_overlaps(turned) and (accept is None or accept(tree, turned)):
                return sorted(tree), ang, turned
    return None


def cycle_path(tree, a, b, n):
    """Tree edges on the path from a to b."""
    nbrs = {i: [] for i in range(n)}
    for u, v in tree:
        nbrs[u].append(v)
        nbrs[v].append(u)
    prev = {a: None}
    stack = [a]
    while stack:
        u = stack.pop()
        if u == b:
            break
        for v in nbrs[u]:
            if v not in prev:
                prev[v] = u
                stack.append(v)
    path = []
    u = b
    while prev[u] is not None:
        path.append((min(u, prev[u]), max(u, prev[u])))
        u = prev[u]
    return path


class FastUnfold:
    """The unfolding of solid_geometry.unfold with the flat faces and hinge corners worked out
    once, in complex numbers: the search lays tens of thousands of trees."""

    def __init__(self, solid):
        self.n = len(solid.faces)
        self.flat = [[complex(x, y) for x, y in g.flatten(solid.face_points(f))]
                     for f in range(self.n)]
        self.hinge = {}
        for f, face in enumerate(solid.faces):
            for h, other in enumerate(solid.faces):
                shared = [v for v in face if v in other]
                if h != f and len(shared) == 2:
                    u, v = shared
                    self.hinge[(f, h)] = (face.index(u), face.index(v), other.index(u), other.index(v))

    def __call__(self, tree):
        placed = {0: self.flat[0]}
        for f, h in g.tree_pairs(tree, 0, self.n):
            fu, fv, hu, hv = self.hinge[(f, h)]
            a0, a1 = self.flat[h][hu], self.flat[h][hv]
            b0, b1 = placed[f][fu], placed[f][fv]
            rot = (b1 - b0) / (a1 - a0)
            rot /= abs(rot)
            placed[h] = [rot * (p - a0) + b0 for p in self.flat[h]]
        return [[(p.real, p.imag) for p in placed[f]] for f in range(self.n)]


def search(solid, target, free_scale=False, seed=1, steps=20000, restarts=50, tol=1e-4,
           report=None, accept=None):
    n = len(solid.faces)
    edges = face_graph(solid)
    rng = random.Random(seed)
    fast = FastUnfold(solid)

    def evaluate(tree):
        net = fast(tree)
        e, ang = error(net, target, free_scale)
        return e, ang, net

    for r in range(restarts):
        tree = random_tree(n, edges, rng)
        e, ang, net = evaluate(tree)
        temp = 0.5
        for step in range(steps):
            if e < tol:
                c, s = math.cos(ang), math.sin(ang)
                turned = g.transform_net(net, c, s, 0.0, 0.0)
                if not g.net_overlaps(turned):
                    if accept is None or accept(tree, turned):
                        return sorted(tree), ang, turned
                    if report:
                        print("fits, but the matching does not read it:", sorted(tree), ang,
                              flush=True)
                temp = max(temp, 0.3)
            a, b = rng.choice([x for x in edges if x not in tree])
            path = cycle_path(tree, a, b, n)
            drop = rng.choice(path)
            cand = set(tree)
            cand.discard(drop)
            cand.add((a, b))
            e2, ang2, net2 = evaluate(cand)
            if e2 <= e or rng.random() < math.exp(-(e2 - e) / max(temp, 1e-6)):
                tree, e, ang, net = cand, e2, ang2, net2
            temp *= 0.9995
        if report:
            report(r, e)
    return None


def main():
    import static_solid_tables as t
    ap = argparse.ArgumentParser()
    ap.add_argument("kind", type=int)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--steps", type=int, default=4000)
    ap.add_argument("--restarts", type=int, default=50)
    ap.add_argument("--any", action="store_true", help="report nets the matching may not read")
    ap.add_argument("--step", type=float, help="try every multiple of this turn (degrees)")
    ap.add_argument("--belt", action="store_true",
                    help="draw belt layouts about a five-fold axis instead of annealing")
    args = ap.parse_args()
    solid, target, free = t.SEARCH_TARGETS[args.kind]()
    global STEP
    STEP = math.radians(args.step) if args.step else None

    def settles(tree, net):
        # The builder's matching must read the layout back face for face.
        return t.settle_single(args.kind, solid, tree, net, quiet=True) is not None
    if args.belt:
        found = sample_belts(solid, target, args.seed, args.steps * args.restarts,
                             None if args.any else settles)
    else:
        found = search(solid, target, free, args.seed, args.steps, args.restarts,
                       report=lambda r, e: print("restart %d: error %.5f" % (r, e), flush=True),
                       accept=None if args.any else settles)
    if found is None:
        print("nothing found")
        return 1
    tree, ang, net = found
    print("tree =", tree)
    print("angle =", ang)
    return 0


if __name__ == "__main__":
    sys.exit(main())
