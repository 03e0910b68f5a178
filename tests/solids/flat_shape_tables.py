#!/usr/bin/env python3
"""Writes solids/FlatShapeTables.cpp: the constant tables of the flat-shape solids (net points,
their vertices, the triangle loops and the net-table vertices), reconstructed from the face warps
that draw them. Run from the repository root: python3 tests/solids/flat_shape_tables.py

A flat shape's faces are triangles whose corners the warp of its kind reads as P0, P1, P2. For the
star and polygon shapes (the sector warps) P0 is a regular polygon's centre (or, for a tip folded
out of the polygon, the centre's mirror image across the edge), P1 an edge's midpoint and P2 the
corner at that edge's end; the warp's angle table says where on the polygon's disc each face lies,
so each polygon of the net is the disc's picture laid down by a turn (and perhaps a mirror) and a
shift, chosen so that the faces meet where the sphere says they meet. The conformal Lee tetrahedra
cut the tetrahedron's faces the same way; the cube shapes lay whole cube faces cut into eighths;
the Reuleaux shapes lay net triangles whose inscribed Reuleaux triangles show the faces of a
tetrahedron or an octahedron.

Every net is checked before it is written, through a Python copy of the warps: both sides of
every seam give the same direction, the image covers its part of the sphere once, every face keeps
the solids' orientation (counter-clockwise in the net, clockwise seen from outside), and the counts
and bounds are the solid table's."""

import cmath
import itertools
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import flat_shape_checks as C  # noqa: E402
import flat_shape_warps as W  # noqa: E402

OUT = os.path.join(W.ROOT, "solids", "FlatShapeTables.cpp")

# Angle tables of the triangle warps, in degrees: the three face pairs turn by a third of a turn
# each, the tips as the faces they fold out of.
TRI_A = [0, 0, 240, 240, 120, 120] * 4
TRI_B = TRI_A

SQRT3 = math.sqrt(3)


def tri_radians(table):
    return [math.radians(a) for a in table]


class Shape:
    """One flat shape: net points (complex), triangle loops (0-based), and the point on the
    solid of every net point (before the record's mirror or half turn)."""

    def __init__(self, kind, ctx):
        self.kind = kind
        self.ctx = ctx
        self.points = []
        self.loops = []
        self.solid = []  # one (x, y, z) per point, filled by the builder
        self.mirror_x = False
        self.half_turn = False

    def point(self, p, solid=None, fresh=False, since=0):
        if not fresh:
            for i, q in enumerate(self.points[since:], since):
                if abs(q - p) < 1e-7 and (solid is None or self.solid[i] is None or
                                          max(abs(a - b) for a, b in zip(solid, self.solid[i])) <
                                          1e-9):
                    return i
        self.points.append(p)
        self.solid.append(solid)
        return len(self.points) - 1

    def net(self):
        ctx = self.ctx
        ctx.solid_corners = [[self.oriented(i) for i in loop] for loop in self.loops]
        ctx.net_points = [(p.real, p.imag) for p in self.points]
        return C.Net(self.kind, ctx.net_points, [tuple(l) for l in self.loops], ctx)

    def oriented(self, i):
        """The point on the solid as the record reads it (GetVertexOriented)."""
        s = self.solid[i]
        if s is None:
            return (0.0, 0.0, 1.0)
        x, y, z = s
        if self.half_turn:
            x, y = -x, -y
        if self.mirror_x:
            x = -x
        return (x, y, z)


# ---- sector shapes ----------------------------------------------------------------------------


def disc_angles(ctx, f):
    """Where the warp puts P1 and P2 of face f on the disc, in degrees (the grids' midpoint and
    corner nodes sit within a hair of their exact rays)."""
    a1 = math.degrees(cmath.phase(W.sector_disc(ctx, f, (0, 1, 0))))
    a2 = math.degrees(cmath.phase(W.sector_disc(ctx, f, (0, 0, 1))))
    return round(a1, 1), round(a2, 1)


def lay_polygon(shape, sides, centre, radius, turn, mirror, faces, tips=()):
    """Lays a polygon's faces: the disc turned by `turn` degrees (then mirrored across the x axis
    when `mirror`), scaled to the polygon's circumradius and moved to its centre."""
    def unit(a):
        a = a + turn
        return cmath.exp(1j * math.radians(-a if mirror else a))
    for f in list(faces) + list(tips):
        a1, a2 = disc_angles(shape.ctx, f)
        m = centre + radius * math.cos(math.pi / sides) * unit(a1)
        v = centre + radius * unit(a2)
        p0 = centre
        if f in tips:
            e = (v - m) / abs(v - m)
            p0 = m + e * ((centre - m) / e).conjugate()
        while len(shape.loops) <= f:
            shape.loops.append(None)
        shape.loops[f] = [shape.point(p0), shape.point(m), shape.point(v)]


def sector_solid(shape):
    """Sector shapes draw their points through the warp alone; their vertices are where the warp
    sends each point, so that the solid is the sphere the net shows."""
    for i in range(len(shape.points)):
        for f, loop in enumerate(shape.loops):
            if loop is not None and i in loop:
                w = [0.0, 0.0, 0.0]
                w[loop.index(i)] = 1.0
                d = W.normalized(W.warp_direction(shape.ctx, f, w, (shape.points[i].real,
                                                                   shape.points[i].imag)))
                x, y, z = d
                if shape.mirror_x:
                    x = -x
                shape.solid[i] = (x, y, z)
                break
        if shape.solid[i] is None:
            shape.solid[i] = (0.0, 0.0, 1.0)


def reorder(shape, order):
    """Renumbers the points: order lists the old indices in their new order."""
    pos = {old: new for new, old in enumerate(order)}
    shape.points = [shape.points[i] for i in order]
    shape.solid = [shape.solid[i] for i in order]
    shape.loops = [[pos[i] for i in loop] for loop in shape.loops]


def star5(kind):
    """5-star and pentagon: a pentagon of circumradius 1, corner down, with a tip folded out of
    every edge; the pentagon alone reads the first ten faces. The points run centre, then corner,
    midpoint and tip of each sector, so that the pentagon names points up to 14 and the last tip
    is one of the two lowest."""
    shape = Shape(kind, W.Context(kind, None))
    lay_polygon(shape, 5, 0j, 1.0, 180.0, True, range(10), range(10, 20))
    centre = shape.loops[0][0]
    order = [centre]
    for k in range(5):
        corner = 342 + 72 * k
        v = min(range(len(shape.points)),
                key=lambda i: abs(shape.points[i] - cmath.exp(1j * math.radians(corner))))
        m = min(range(len(shape.points)), key=lambda i: abs(
            shape.points[i] - math.cos(math.pi / 5) * cmath.exp(1j * math.radians(corner + 36))))
        t = min(range(len(shape.points)), key=lambda i: abs(
            shape.points[i] - 2 * math.cos(math.pi / 5) * cmath.exp(1j * math.radians(corner +
                                                                                      36))))
        order += [v, m, t]
    reorder(shape, order)
    if kind == 31:
        shape.loops = shape.loops[:10]
        shape.table_points = 16
    sector_solid(shape)
    return shape


SECTOR_SHAPES = {
    # kind: list of polygons (sides, centre, circumradius, turn, mirror, faces, tips)
    # The world maps among these stand north up, as a world map stands (the output draws the net
    # with y down): a shape laid otherwise is turned by a turn that keeps its outline. The 3-star,
    # whose triangle and tips make a regular hexagon, is turned a sixth of a turn from its first
    # layout; the triangle, which puts the north pole at a corner and the south pole at the
    # middle of the opposite edge, a third of a turn, so that the north pole's corner is the top.
    32: [(3, complex(-3.0599 / SQRT3, 0), 3.0599 / SQRT3, 180.0, True, range(6), range(6, 12))],
    33: [(3, complex(-1.52995, -3.0599 / SQRT3 / 2), 3.0599 / SQRT3, 180.0, True, range(6), ())],
    35: [(3, complex(-2 * 3.0599 / SQRT3, 0), 3.0599 / SQRT3, 30.0, True, range(6), ()),
         (3, complex(-3.0599 / SQRT3, 0), 3.0599 / SQRT3, 330.0, True, range(6, 12), ())],
    36: [(6, 0j, 1.0, 0.0, True, range(12), range(12, 24))],
    # The hexagon shows the whole sphere, its poles at two opposite corners: turned so that the
    # north pole is at the top, as a world map stands.
    37: [(6, 0j, 1.0, 180.0, True, range(12), ())],
    # The pentalene puts the north pole on the edge its two pentagons share and the south pole
    # on their outer rims, left and right: half turned (HALF_TURNED), north lies above south, but
    # no turn that keeps its outline stands it north up.
    40: [(5, 0j, 1.0, 21.6, True, range(10), ()),
         (5, complex(-2 * math.cos(math.pi / 5), 0), 1.0, 201.6, False, range(10, 20), ())],
    41: [(6, 0j, 1.0, 270.0, True, range(12), ()),
         (6, complex(-SQRT3, 0), 1.0, 90.0, False, range(12, 24), ())],
    # The phenathene puts the south pole at the middle of one hexagon and the north pole on the
    # rim of another; its three hexagons about their common corner keep their outline only under
    # turns of a third, and none of them stands it north up.
    42: [(6, complex(-SQRT3 / 2, 0), 1.0, 120.0, True, range(12), ()),
         (6, complex(SQRT3 / 2, 0), 1.0, 240.0, True, range(12, 24), ()),
         (6, complex(0, -1.5), 1.0, 0.0, True, range(24, 36), ())],
    # The phenyl cross: three hexagons about the corner they share, the middle of its fixed
    # bounds, where each petal's wedge takes one hexagon's corner.
    68: [(6, 0j, 1.0, 180.0, True, range(12), ()),
         (6, complex(-SQRT3 / 2, -1.5), 1.0, 60.0, True, range(24, 36), ()),
         (6, complex(SQRT3 / 2, -1.5), 1.0, 300.0, True, range(12, 24), ())],
    58: [(4, 0j, math.sqrt(2), 270.0, True, range(8), ()),
         (4, complex(2 * math.sqrt(2), 0), math.sqrt(2), 90.0, False, range(8, 16), ())],
}


def sector_shape(kind, polygons=None):
    ctx = W.Context(kind, None, tri_a=tri_radians(TRI_A), tri_b=tri_radians(TRI_B))
    shape = Shape(kind, ctx)
    shape.mirror_x = kind == 58
    for sides, centre, radius, turn, mirror, faces, tips in polygons or SECTOR_SHAPES[kind]:
        lay_polygon(shape, sides, centre, radius, turn, mirror, faces, tips)
    return shape


def adams_diamonds():
    """Two diamonds, each a hemisphere, touching at one corner; the touching corner is a point of
    each diamond, since the two hemispheres meet there only by their rims."""
    shape = sector_shape(58)
    touching = min(range(len(shape.points)), key=lambda i: abs(shape.points[i] - math.sqrt(2)))
    copy = shape.point(shape.points[touching], fresh=True)
    for loop in shape.loops[8:]:
        for k, i in enumerate(loop):
            if i == touching:
                loop[k] = copy
    sector_solid(shape)
    return shape


def anthracene():
    """Three hexagons in a row; the table keeps the points of the three-hexagon bend (kind 42)
    first, so that the row is the bend's top hexagons and one more to their right. Its
    construction puts the poles at the corners where two hexagons meet, north along the top and
    south along the bottom once half turned (HALF_TURNED); no turn that keeps the row level stands
    it north up."""
    bend = sector_shape(42)
    ctx = W.Context(69, None)
    shape = Shape(69, ctx)
    for p in bend.points:
        shape.point(p, fresh=True)
    lay_polygon(shape, 6, complex(-SQRT3 / 2, 0), 1.0, 300.0, True, range(12))
    lay_polygon(shape, 6, complex(SQRT3 / 2, 0), 1.0, 60.0, True, range(12, 24))
    lay_polygon(shape, 6, complex(3 * SQRT3 / 2, 0), 1.0, 300.0, True, range(24, 36))
    sector_solid(shape)
    return shape


def rhombus1():
    """The four right triangles between a rhombus's diagonals: each reaches from a side corner (the
    centre of a triangle twice the size, so that the rhombus's centre is its edge midpoint) to the
    top or bottom corner. The table holds the points of the rhombus's two triangles cut into
    sixths (as kind 35 cuts its rhombus), of which the four faces name five. The construction puts
    the poles at the side corners, north on the left: no turn that keeps the rhombus standing on
    its point stands it north up."""
    side = 3.0599
    h = side * SQRT3 / 2
    ctx = W.Context(34, None)
    shape = Shape(34, ctx)
    small = side / SQRT3
    centres = (complex(0, -h + small / 2), complex(0, -h - small / 2))
    for c, up in zip(centres, (True, False)):
        shape.point(c)
        for k in range(3):
            a = math.radians((90 if up else -90) + 120 * k)
            shape.point(c + small * cmath.exp(1j * a))
            shape.point(c + small / 2 * cmath.exp(1j * (a + math.pi / 3)))
    lay_polygon(shape, 3, complex(-side / 2, -h), side, 150.0, True, (0, 1))
    lay_polygon(shape, 3, complex(side / 2, -h), side, 210.0, False, (2, 3))
    bottom = min(range(len(shape.points)), key=lambda i: shape.points[i].imag)
    reorder(shape, [i for i in range(len(shape.points)) if i != bottom] + [bottom])
    sector_solid(shape)
    return shape


def pointy():
    """Two kites, each a third of a hexagon about its centre: the upper one's centre is the
    shape's top point, the lower one's its bottom point; each draws a hemisphere, their straight
    edges closing up about the centre's pole. Faces 4 and 5 of each kite take copies of the kite's
    centre (and, in the upper kite, of the point between the two pairs), so that the table has
    the solid table's fifteen points."""
    ctx = W.Context(59, None)
    shape = Shape(59, ctx)
    lay_polygon(shape, 6, complex(0, 1.5), 1.0, 0.0, True, (0, 1, 4, 5))
    lay_polygon(shape, 6, complex(0, -1.0), 1.0, 0.0, False, (2, 3, 6, 7))
    for faces, slots in (((4, 5), (0, 2)), ((6, 7), (0,))):
        for slot in slots:
            old = shape.loops[faces[0]][slot]
            copy = shape.point(shape.points[old], fresh=True)
            for f in faces:
                shape.loops[f] = [copy if i == old else i for i in shape.loops[f]]
    sector_solid(shape)
    return shape


# ---- Lee's tetrahedra ---------------------------------------------------------------------------


def vadd(a, b):
    return (a[0] + b[0], a[1] + b[1], a[2] + b[2])


def vscale(k, a):
    return (k * a[0], k * a[1], k * a[2])


def vmid(*ps):
    return vscale(1.0 / len(ps), (sum(p[0] for p in ps), sum(p[1] for p in ps),
                                  sum(p[2] for p in ps)))


def tetrahedron():
    """A regular tetrahedron in the unit sphere: a face about the view direction +z with its
    first corner up (+y) and its second to the left (+x), the fourth corner behind."""
    r = math.sqrt(8.0) / 3.0
    up = (0.0, r, 1.0 / 3.0)
    left = (r * math.cos(math.radians(-30)), r * math.sin(math.radians(-30)), 1.0 / 3.0)
    right = (-left[0], left[1], 1.0 / 3.0)
    return up, left, right, (0.0, 0.0, -1.0)


def mirror_tetrahedron():
    """The tetrahedron seen in a mirror (its second and third corners trade sides), for the nets
    whose faces run the other way round."""
    up, left, right, back = tetrahedron()
    return up, right, left, back


def lee_cells():
    """The four triangles of Lee's net, a triangle of circumradius 2 pointing down: the middle one
    is the face about +z, the three around it fold back to the corner behind. Each cell lists its
    net corners and their corners on the solid."""
    up, left, right, back = mirror_tetrahedron()
    top, lft, rgt = complex(0, 1), complex(-SQRT3 / 2, -0.5), complex(SQRT3 / 2, -0.5)
    return [((top, up), (lft, left), (rgt, right)),
            ((complex(-SQRT3, 1), back), (lft, left), (top, up)),
            ((complex(SQRT3, 1), back), (top, up), (rgt, right)),
            ((complex(0, -2), back), (rgt, right), (lft, left))]


def cut_cell(shape, corners, face_base=None, solid=None):
    """Cuts a triangle into the six (centre, edge midpoint, corner) faces, in the order corner 0 with
    the midpoints of its two edges, corner 1, corner 2."""
    (n0, s0), (n1, s1), (n2, s2) = corners
    nets = [n0, n1, n2]
    sol = [s0, s1, s2]
    centre = shape.point(sum(nets) / 3, vmid(*sol))
    for k in range(3):
        a, b, c = k, (k + 1) % 3, (k + 2) % 3
        v = shape.point(nets[a], sol[a])
        for other in (b, c):
            m = shape.point((nets[a] + nets[other]) / 2, vmid(sol[a], sol[other]))
            shape.loops.append([centre, m, v])


def store_for_flip(shape):
    """The Lee warp turns the interpolated point by (x, y, z) -> (-y, -x, -z) and the record reads
    x negated: the table holds what becomes the solid's point after both."""
    shape.solid = [(q[1], -q[0], -q[2]) for q in shape.solid]


def lee(kind):
    shape = Shape(kind, W.Context(kind, None))
    shape.mirror_x = True
    cells = lee_cells()
    for cell in cells:
        cut_cell(shape, cell)
    if kind == 39:
        # The rectangle: the bottom cell's halves turn half a turn about its upper corners into
        # the gaps beside the middle cell.
        bottom_faces = shape.loops[18:]
        shape.loops = shape.loops[:18]
        (_, _), (rgt, _), (lft, _) = cells[3]
        for loop in bottom_faces:
            corner = [shape.points[i] for i in loop]
            pivot = lft if min(p.real for p in corner) < -1e-9 else rgt
            moved = []
            for i in loop:
                p = 2 * pivot - shape.points[i]
                moved.append(shape.point(p, shape.solid[i]))
            shape.loops.append(moved)
    store_for_flip(shape)
    return shape


# ---- the tetrahedral tiling -------------------------------------------------------------------


def tetra_tile():
    """Nine points of the unit square, in the sheared frame of the tiling, over two periods of the
    triangle lattice: each point folds to the tetrahedron's corner of its lattice class."""
    shape = Shape(24, W.Context(24, None))
    shape.half_turn = True
    corners = tetrahedron()
    for j in range(3):
        for i in range(3):
            q = corners[(i % 2) + 2 * (j % 2)]
            # read through the record's half turn
            shape.point(complex(i / 2, j / 2), (-q[0], -q[1], q[2]), fresh=True)
    for j in range(2):
        for i in range(2):
            a, b, c, d = 3 * j + i, 3 * j + i + 1, 3 * (j + 1) + i + 1, 3 * (j + 1) + i
            shape.loops += [[a, b, c], [a, c, d]]
    shape.vertex_classes = [(i % 2) + 2 * (j % 2) for j in range(3) for i in range(3)]
    return shape


# ---- Reuleaux cells -----------------------------------------------------------------------------

# A cell is a net triangle of circumradius 1 whose six faces the cell warps read; the point of the
# net, taken through the cell's corners on the solid as a stereographic point, must fall in the
# picture of one tetrahedron face (the Reuleaux triangle its arcs make, touching the triangle's
# edges at their midpoints) or, for the Octreleaux, of one octant.
PSI_TETRA = math.acos(1.0 / 3.0)
PSI_OCTANT_EDGE = math.atan(1.0 / math.sqrt(2.0))
CELL_SCALE = {52: math.tan(PSI_TETRA / 2) * 2 * (SQRT3 - 1), 53: None, 54: None, 55: None,
              56: math.tan(PSI_OCTANT_EDGE / 2) / 0.5}
for k in (53, 54, 55):
    CELL_SCALE[k] = CELL_SCALE[52]


def cell_angles(ctx, f):
    """Where the cell warps put P1 and P2 of face f about the cell's centre, in degrees."""
    a1 = math.degrees(cmath.phase(W.cell_disc(ctx, f, (0, 1, 0), 8)))
    a2 = math.degrees(cmath.phase(W.cell_disc(ctx, f, (0, 0, 1), 8)))
    return round(a1, 1), round(a2, 1)


def lay_cell(shape, c, centre, turn, mirror, picture, apart=False):
    """Lays cell c's faces about `centre` (the disc turned and mirrored as for the sectors); each
    point's stereographic point is the same disc picture turned by `picture` (degrees; negative
    for mirrored), scaled to the cell's tetrahedron face."""
    k = CELL_SCALE[shape.kind]
    def unit(a, t, m):
        a = a + t
        return cmath.exp(1j * math.radians(-a if m else a))
    pic_turn, pic_mirror = picture
    since = len(shape.points) if apart else 0
    for f in range(6 * c, 6 * c + 6):
        a1, a2 = cell_angles(shape.ctx, f)
        corners = []
        for r, a in ((0.0, 0.0), (0.5, a1), (1.0, a2)):
            net = centre + r * unit(a, turn, mirror)
            st = k * r * unit(a, pic_turn, pic_mirror)
            # the record reads x negated
            corners.append(shape.point(net, (-st.real, st.imag, 0.0), since=since))
        while len(shape.loops) <= f:
            shape.loops.append(None)
        shape.loops[f] = corners


def cell_placements(corner):
    """The turns and mirrors that put a cell's corners on its net triangle's corners."""
    out = []
    for j in range(3):
        target = corner + 120 * j
        out.append(((target - 0.0) % 360, False))
        out.append(((-target - 0.0) % 360, True))
    return out


PICTURES = [(t, m) for t in (0.0, 120.0, 240.0) for m in (False, True)]


def cell_shape(kind, cells, picture, placements, extra_points=(), apart=False):
    """cells: (centre, corner direction) per cell, in cell order."""
    shape = Shape(kind, W.Context(kind, None))
    shape.mirror_x = True
    for p in extra_points:
        shape.point(p, (0.0, 0.0, 0.0), fresh=True)
    pic = ((picture[0] + 180.0) % 360 if not picture[1] else (-180.0 - picture[0]) % 360,
           picture[1])
    for c, ((centre, _), (turn, mirror)) in enumerate(zip(cells, placements)):
        lay_cell(shape, c, centre, turn, mirror, pic, apart)
    return shape


def distinct_positions(shape):
    out = []
    for p in shape.points:
        if all(abs(p - q) > 1e-7 for q in out):
            out.append(p)
    return len(out)


def find_cells(kind, cells, extra_points=(), quiet=False):
    """The first picture and placements whose shared net points agree on the solid and whose net
    passes the checks."""
    for picture in PICTURES:
        for placements in itertools.product(*[cell_placements(corner) for _, corner in cells]):
            shape = cell_shape(kind, cells, picture, placements, extra_points)
            if len(shape.points) != TABLE[kind][1]:
                continue
            if not check(kind, finish_cells(shape)):
                return shape
    if quiet:
        return None
    sys.exit("kind %d: no cell layout passes" % kind)


def finish_cells(shape):
    """Points that no face names (the rest of the net triangle the cells were cut from) take the
    solid point of the cell picture's centre."""
    shape.solid = [s if s is not None else (0.0, 0.0, 0.0) for s in shape.solid]
    return shape


def lee_triangles(turn):
    """The four cells of Lee's net (middle, then the three around), turned by `turn` degrees:
    (centre, direction of a corner) each."""
    rot = cmath.exp(1j * math.radians(turn))
    cells = [(0j, 90.0), (complex(-SQRT3 / 2, 0.5), 150.0), (complex(SQRT3 / 2, 0.5), 30.0),
             (complex(0, -1), 270.0)]
    return [(c * rot, (a + turn) % 360) for c, a in cells]


def lee_points(turn):
    """All nineteen points of Lee's net, turned."""
    rot = cmath.exp(1j * math.radians(turn))
    pts = []
    for c, a in lee_triangles(0):
        corners = [c + cmath.exp(1j * math.radians(a + 120 * k)) for k in range(3)]
        for p in [c] + corners + [(corners[k] + corners[(k + 1) % 3]) / 2 for k in range(3)]:
            if all(abs(p - q) > 1e-7 for q in pts):
                pts.append(p)
    return [p * rot for p in pts]


def reuleaux(kind):
    if kind == 52:
        return find_cells(52, [(0j, 270.0)])
    if kind == 53:
        # The left cell and the middle cell of Lee's net pointing left. Their faces draw through
        # the grid, so a cell cannot be the other's mirror image: they share the point where
        # their Reuleaux triangles touch, and each keeps its own corners. The table starts with
        # the points of the net's outline that the cells do not reach.
        cells = lee_triangles(270.0)
        used = [cells[3], cells[0]]
        outline = [complex(1, SQRT3), complex(1, -SQRT3), complex(0.25, 0.75 * SQRT3),
                   complex(0.25, -0.75 * SQRT3), complex(1, SQRT3 / 2), complex(1, -SQRT3 / 2)]
        return find_cells(53, used, outline)
    if kind == 54:
        # which of Lee's cells draws which face of the tetrahedron: the first order that works
        for order in itertools.permutations(range(4)):
            cells = [lee_triangles(0.0)[i] for i in order]
            shape = find_cells(54, cells, quiet=True)
            if shape:
                return shape
        sys.exit("kind 54: no cell layout passes")
    return eight_cells(kind)


EIGHT_CELL_BOUNDS = {55: (-2.0125, 3.4503, -0.9659, 2.0125), 56: (-2.1175, 3.8441, -0.9659, 2.1175)}


def eight_cells(kind):
    """Eight cells apart, two strips of four triangles pointing up and down in turn (each cell's
    Reuleaux triangle touching the next one's), the upper strip shifted so that the net spans the
    table's bounds. Every cell draws one octant; each takes the first placement that keeps the
    solids' orientation."""
    x0, x1, y0, y1 = EIGHT_CELL_BOUNDS[kind]
    strip = [(complex(i * SQRT3 / 2, 0.0 if i % 2 == 0 else 0.5), 90.0 if i % 2 == 0 else 270.0)
             for i in range(4)]
    dx = (4 * SQRT3 / 2 + SQRT3 / 2) - (x1 - x0)
    dy = (y1 - y0) - 1.5
    cells = strip + [(c + complex(dx, dy), a) for c, a in strip]
    low_x = min(c.real + math.cos(math.radians(a + 120 * k)) for c, a in cells for k in range(3))
    low_y = min(c.imag + math.sin(math.radians(a + 120 * k)) for c, a in cells for k in range(3))
    shift = complex(x0 - low_x, y0 - low_y)
    cells = [(c + shift, a) for c, a in cells]
    for picture in PICTURES:
        placements = []
        for c, (centre, corner) in enumerate(cells):
            for placement in cell_placements(corner):
                one = cell_shape(kind, [(centre, corner)], picture, [placement])
                one.loops = [None] * 0 + one.loops
                net = one.net()
                wrong = C.check_cover(net, 8)[2]
                if not wrong:
                    placements.append(placement)
                    break
            else:
                break
        if len(placements) == 8:
            return cell_shape(kind, cells, picture, placements, apart=True)
    sys.exit("kind %d: no placement keeps the orientation" % kind)


# ---- cube shapes ------------------------------------------------------------------------------

# The cube shapes lay faces of the cube (corners at +-1) cut into eighths (centre, edge midpoint,
# corner), as the cube-face warp reads them. A face is laid by a map from its net offsets to the
# cube: offset (a, b) goes to n + a r + b u, with r = u x n so that counter-clockwise in the net
# stays counter-clockwise seen from outside.


def cross3(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


class CubeFace:
    def __init__(self, n, u, centre, right=1 + 0j):
        self.n = n
        self.u = u
        self.r = cross3(u, n)
        self.centre = centre  # the face centre's place in the net
        self.right = right    # the net direction of offset a (unit)

    def net(self, a, b):
        return self.centre + self.right * complex(a, b)

    def solid(self, a, b):
        return tuple(self.n[k] + a * self.r[k] + b * self.u[k] for k in range(3))

    def unfold(self, e):
        """The face across the edge in local direction e (a unit offset of a or b)."""
        t = self.solid(e.real, e.imag)
        t = tuple(t[k] - self.n[k] for k in range(3))  # the neighbour's normal
        # local axes: the one along e turns to -n, the other stays
        if e.imag == 0:
            u = self.u
        else:
            u = tuple(-e.imag * self.n[k] for k in range(3))
        face = CubeFace(t, u, self.centre + 2 * self.right * e, self.right)
        if e.imag == 0:
            face.r = tuple(-e.real * self.n[k] for k in range(3))
        else:
            face.r = self.r
        return face


EIGHTHS = [(m, v) for m in (1, 1j, -1, -1j) for v in (m + m * 1j, m - m * 1j)]


def lay_eighths(shape, face, which=None, apart=False):
    """Lays the face's eighths (all, or those `which` keeps) as (centre, midpoint, corner); apart,
    the face shares no point with the faces laid before it."""
    since = len(shape.points) if apart else 0
    for m, v in EIGHTHS:
        if which and not which(m, v):
            continue
        loop = []
        for off in (0j, m, v):
            loop.append(shape.point(face.net(off.real, off.imag),
                                    mirrored(shape, face.solid(off.real, off.imag)),
                                    since=since))
        shape.loops.append(loop)


def mirrored(shape, q):
    return (-q[0], q[1], q[2]) if shape.mirror_x else q


def front_face():
    """The cube face about the view direction +z: net right is the view's right (-x), and net up,
    which the output draws downwards, is -y."""
    return CubeFace((0.0, 0.0, 1.0), (0.0, -1.0, 0.0), 0j)


def shuriken_table(kind):
    """The shuriken: the front face, the four faces around it as arms, and the back face's four
    quarters as points at the arms' ends. The cross lays the front face and the arms' inner
    halves; the two share one table, whose first thirty points hold everything the cross names
    and the arms' outer edges but the lowest."""
    shape = Shape(kind, W.Context(kind, None))
    shape.mirror_x = True
    front = front_face()
    lay_eighths(shape, front)
    arms = [front.unfold(e) for e in (1, 1j, -1, -1j)]
    inner = lambda e: (lambda m, v: (m == -e) or (v - m == -e and abs(m) == 1 and m.real *
                                                                     e.real + m.imag * e.imag ==
                                                                     0))
    for e, arm in zip((1, 1j, -1, -1j), arms):
        lay_eighths(shape, arm, inner(e))
    half_faces = len(shape.loops)
    if kind == 43:
        for e, arm in zip((1, 1j, -1, -1j), arms):
            lay_eighths(shape, arm, lambda m, v, e=e: not inner(e)(m, v))
        for e, arm in zip((1, 1j, -1, -1j), arms):
            back = arm.unfold(e)
            lay_eighths(shape, back, lambda m, v, e=e: m == -e)
    # the table's order: the cross's points, the outer edges that bound it, the rest
    for e, arm in zip((1, 1j, -1, -1j), arms):
        for k in (-1, 0, 1):
            off = e + k * e * 1j
            shape.point(arm.net(off.real, off.imag), mirrored(shape, arm.solid(off.real,
                                                                                off.imag)))
    cross_points = sorted({i for loop in shape.loops[:half_faces] for i in loop})
    last = cross_points[-1]
    bound = [i for i in range(len(shape.points)) if i not in cross_points and
             (abs(abs(shape.points[i].real) - 3) < 1e-9 or abs(shape.points[i].imag - 3) < 1e-9)]
    bound.sort(key=lambda i: (round(shape.points[i].real, 9), round(shape.points[i].imag, 9)))
    rest = [i for i in range(len(shape.points)) if i not in cross_points and i not in bound]
    reorder(shape, [i for i in cross_points if i != last] + bound + [last] + rest)
    if kind == 57:
        shape.loops = shape.loops[:half_faces]
    return shape


ZIGZAG_UPPER = [((1.0, 0, 0), (0, 1.0, 0)), ((0, 1.0, 0), (0, 0, 1.0)), ((0, 0, 1.0), (1.0, 0, 0))]
ZIGZAG_LOWER = [((-1.0, 0, 0), (0, -1.0, 0)), ((0, -1.0, 0), (0, 0, -1.0)),
                ((0, 0, -1.0), (-1.0, 0, 0))]


def zigzag_table(kind, upper=ZIGZAG_UPPER, lower=ZIGZAG_LOWER):
    """Six faces as diamonds in two rows of three, the rows half a diamond apart: the upper row
    holds the faces about the corner (1, 1, 1), the lower the faces about its opposite (each face
    given by its normal and the cube direction its diamond's upper right edge points to). Each
    diamond keeps its own points (neighbours touch only at corners), and the last lower diamond
    gives its last four faces a copy of its centre. The monozag lays the upper row: its points run
    after the lower row's but for two inner points of the lower row, which end the table."""
    shape = Shape(kind, W.Context(kind, None))
    shape.mirror_x = True
    r2 = math.sqrt(2)
    diag = cmath.exp(1j * math.pi / 4)
    rows = [(lower, -r2, [-2 * r2, 0.0, 2 * r2]), (upper, r2, [-3 * r2, -r2, r2])]
    firsts = []
    for faces, y, xs in rows:
        for (n, u), x in zip(faces, xs):
            firsts.append(len(shape.loops))
            lay_eighths(shape, CubeFace(n, u, complex(x, y), diag), apart=True)
    # a copy of the last lower diamond's centre for its last four faces
    last_lower = firsts[2]
    centre = shape.loops[last_lower][0]
    copy = shape.point(shape.points[centre], shape.solid[centre], fresh=True)
    for f in range(last_lower + 4, last_lower + 8):
        shape.loops[f] = [copy if i == centre else i for i in shape.loops[f]]
    lower_points = sorted({i for loop in shape.loops[:24] for i in loop})
    upper_points = sorted({i for loop in shape.loops[24:] for i in loop})
    tail = [shape.loops[firsts[0]][0], copy]  # two centres of the lower row
    reorder(shape, [i for i in lower_points if i not in tail] + upper_points + tail)
    faces = shape.loops
    if kind == 47:
        shape.loops = faces[24:]
    else:
        # the lower row's faces first, as the table lists the rows
        shape.loops = faces
    return shape


def petal_half_turn(v):
    """The half turn about the axis that the trizag's petals open about, in the cube's frame:
    the tilt of kinds 46 and 64 and the trizag's petal base take the cube's edge midpoint
    (0, -1, 1) / sqrt 2 to the pole of the petal's lune."""
    return (-v[0], -v[2], -v[1])


def trizag_table():
    """The trizag's petals each open a half plane about the middle of the zigzag's bounds and find
    it on the net: where two petals meet, a point just above the middle must show the half turn
    (about the lune's pole) of the point as far below it. So the net is the zigzag's, with the
    lower row the half turn of the upper row laid through the middle: the diamond at upper place
    j shows the face the half turn makes of the diamond at lower place 2 - j, turned half round.
    The upper row shows the faces about (-1, -1, -1), each laid so that its diamond touches the
    next at the corner both show; then every petal's half plane is one piece of the sphere."""
    upper = [((0, 0, -1.0), (-1.0, 0, 0)), ((0, -1.0, 0), (0, 0, -1.0)),
             ((-1.0, 0, 0), (0, -1.0, 0))]
    lower = []
    for j in range(3):
        n, u = upper[2 - j]
        lower.append((petal_half_turn(n), tuple(-a for a in petal_half_turn(u))))
    return zigzag_table(64, upper, lower)


def waffle_table(kind, lune_turn=None):
    """Two cubes cut into half faces, laid apart as a waffle of rectangles in four columns and six
    rows. The lower three rows show one cube, which the warp folds onto the front hemisphere; the
    upper rows the other, which the warp folds onto the same hemisphere and then turns to the back
    by the side of the net: the halves the fold puts at x <= 0 lie left of net point 22, the others
    right. The belt faces (about y and z) are halved by the plane x = 0 along which the fold has its
    seam, the two faces on x by the plane y = 0. Each rectangle lists its face centre, the two ends
    of its cut, its edge's midpoint and the edge's right and left corner, so that point 22 is the
    upper right corner of rectangle 3 (left of the middle, in the top lower row) and point 50 the
    right end of rectangle 8's cut (in the lowest upper row): the warp's two reference points."""
    shape = Shape(kind, W.Context(kind, None))
    shape.mirror_x = True
    halves = []
    for n in ((0, 1.0, 0), (0, -1.0, 0), (0, 0, 1.0), (0, 0, -1.0)):
        for u in ((1.0, 0, 0), (-1.0, 0, 0)):
            halves.append((n, u))
    for n in ((1.0, 0, 0), (-1.0, 0, 0)):
        for u in ((0, 1.0, 0), (0, -1.0, 0)):
            halves.append((n, u))
    # The upper columns keep a third of a unit clear of point 22's x on either side, so that no
    # point of an upper half lies on the line that decides its side; the lower rectangle 3 ends
    # on that line.
    columns = [-4.0, -4.0 / 3.0, 4.0 / 3.0, 4.0]
    lower_columns = [-4.0, -1.0, 4.0 / 3.0, 4.0]
    rows = [-4.0 + 3.0 * k for k in range(6)]

    def side(n, u):
        """Where the fold puts the half: the sign of x of its middle's image."""
        face = CubeFace(n, u, 0j)
        shape.ctx.solid_corners = None
        d = W.normalized(face.solid(0.0, 0.5))
        v = W.rot_x(d, 0.7853981633974483)
        v, _ = W.sphere_power_map(v, 2.0)
        return v[0]

    left = [h for h in halves if side(*h) <= 0]
    right = [h for h in halves if side(*h) > 0]
    if len(left) != 6:
        sys.exit("waffle: the fold puts %d halves on the left" % len(left))
    # rectangles 0-7 and 20-23 make the lower rows, 8-19 the upper ones
    lower_places = [(c, r) for r in range(3) for c in range(4)]
    lower_places.remove((1, 2))
    lower_places.insert(3, (1, 2))
    upper_places = [(c, r) for r in range(3, 6) for c in range(2)] + \
        [(c, r) for r in range(3, 6) for c in range(2, 4)]
    places = lower_places[:8] + upper_places + lower_places[8:]
    cubes = halves[:8] + left + right + halves[8:]
    lune = None
    if lune_turn is not None:
        # The trident: the lower right places take the lune, the lower left ones the other half
        # of the same cube.
        lune = trident_lune(lune_turn)
        other = [h for h in halves if -lune_turn[0] in (h[0][0], h[1][0])]
        for k, (c, r) in enumerate(places):
            if r < 3:
                cubes[k] = other.pop(0) if c < 2 else None
    for (c, r), half in zip(places, cubes):
        if half is None:
            lay_rectangle(shape, *lune.pop(0))
            continue
        n, u = half
        lay_half(shape, CubeFace(n, u, complex((columns if r >= 3 else lower_columns)[c],
                                               rows[r])))
    return shape


def lay_half(shape, face):
    """A half face as a rectangle of its own six points: its face centre, the two ends of its cut,
    its edge's midpoint and the edge's right and left corner; four faces."""
    local = [0j, -1 + 0j, 1 + 0j, 1j, 1 + 1j, -1 + 1j]
    lay_rectangle(shape, [face.net(o.real, o.imag) for o in local],
                  [face.solid(o.real, o.imag) for o in local])


def lay_rectangle(shape, nets, solids):
    ids = [shape.point(p, mirrored(shape, q), fresh=True) for p, q in zip(nets, solids)]
    centre, cut_left, cut_right, mid, corner_right, corner_left = ids
    shape.loops += [[centre, mid, corner_left], [centre, mid, corner_right],
                    [centre, cut_left, corner_left], [centre, cut_right, corner_right]]


# The trident opens each petal into the quarter of the net right of and below its middle (the
# petal base turns the opened quarter plane by an eighth of a turn) and finds it there; the warp
# folds a cube's half about an axis through two opposite edge midpoints onto a quarter of the
# sphere about the petals' pole, so the quarter of the net holds such a half, laid as an L: the
# pole on the net's middle, the half's two rims (each the midlines of two faces) along the
# quarter's two edges, so that points as far from the middle on either edge show points of the
# two rims as far from the pole, and neighbouring petals join there. The pole's own corner of
# the two faces that meet there is squeezed from a half turn into the quarter's right angle.
# Base pieces, for the half x >= 0 about the pole (0, 1, 1): the face, the direction of its half
# and where a point of the face lies in the net.
TRIDENT_APEX = complex(0.0, 4.0)
TRIDENT_POLE = (0.0, 1.0, 1.0)
TRIDENT_PIECES = [
    ((0, 0, 1.0), (1.0, 0, 0), lambda p: complex(2 - p[1], 4 - p[0])),
    ((0, -1.0, 0), (1.0, 0, 0), lambda p: complex(4 - p[2], 4 - p[0])),
    ((1.0, 0, 0), (0, 1.0, 0), lambda p: complex(2 - p[1], 2 + p[2])),
    ((1.0, 0, 0), (0, -1.0, 0), lambda p: complex(2 - p[1], 2 + p[2])),
    ((0, 1.0, 0), (1.0, 0, 0), lambda p: complex(p[0], 2 + p[2])),
    ((0, 0, -1.0), (1.0, 0, 0), lambda p: complex(p[0], p[1])),
]


def axis_turn(turn, p):
    """One of the eight symmetries of the cube that keep the pole's axis: x negated by the sign,
    y and z traded, y and z negated."""
    sign, swap, negate = turn
    y, z = (p[2], p[1]) if swap else (p[1], p[2])
    if negate:
        y, z = -y, -z
    return (sign * p[0], y, z)


TRIDENT_TURNS = [(s, w, g) for s in (1.0, -1.0) for w in (False, True) for g in (False, True)]


def trident_lune(turn):
    """The lune's six pieces, each as (net points, solid points) in a rectangle's order."""
    pieces = []
    for n, u, net in TRIDENT_PIECES:
        w = cross3(n, u)
        local = [(0, 0), (-1, 0), (1, 0), (0, 1), (1, 1), (-1, 1)]
        solids = [tuple(n[k] + b * u[k] + a * w[k] for k in range(3)) for a, b in local]
        nets = [TRIDENT_APEX if q == TRIDENT_POLE else net(q) for q in solids]
        pieces.append((nets, [axis_turn(turn, q) for q in solids]))
    return pieces


def trident_table():
    """The waffle with its lower right quarter laid as the trident's lune: the first turn of the
    lune that keeps the faces' orientation and whose petals join."""
    for turn in TRIDENT_TURNS:
        shape = waffle_table(62, turn)
        if not check(62, shape):
            return shape
    sys.exit("trident: no turn of the lune keeps the orientation and joins the petals")


# ---- the conformal dodecahedron --------------------------------------------------------------


def conformal_dodecahedron():
    """The dodecahedron's net with every pentagon cut into ten triangles about its centre, as the
    static tables lay it (tests/solids/static_solid_tables.py), read the way the dodecahedron's
    weight grid reads it: every triangle's corners run centre, edge midpoint, corner, and the
    centres and midpoints lie on the dodecahedron's faces, where the grid's central projection
    puts them. The solid is mirrored so that the picture keeps its sides."""
    import static_solid_tables as S
    tables = []
    S.build_dodecahedron(tables)
    t = [x for x in tables if x.kind == 70][0]
    verts = [tuple(v) for v in t.vertices[:20]]
    for loop in [x for x in tables if x.kind == 9][0].vertex_loops:
        verts.append(vmid(*[verts[i] for i in loop]))
    edge_of = {}
    for vloop in t.vertex_loops:
        for v in vloop:
            if v >= 32 and v not in edge_of:
                edge_of[v] = None
    # a two-fold vertex is the midpoint of the two corners it sits between
    for nloop, vloop in zip(t.net_loops, t.vertex_loops):
        corner = [v for v in vloop if v < 20][0]
        mid = [v for v in vloop if v >= 32][0]
        edge_of.setdefault(mid, None)
        if edge_of[mid] is None:
            edge_of[mid] = [corner]
        elif corner not in edge_of[mid]:
            edge_of[mid].append(corner)
    for v in range(32, len(t.vertices)):
        a, b = edge_of[v]
        verts.append(vmid(verts[a], verts[b]))
    shape = Shape(70, W.Context(70, None))
    for p in t.net_points:
        shape.point(complex(p[0], p[1]), fresh=True)
    ntv = list(t.net_table_vertices)
    for nloop in t.net_loops:
        by_class = sorted(nloop, key=lambda i: (0 if ntv[i] >= 20 and ntv[i] < 32 else
                                                 1 if ntv[i] >= 32 else 2))
        shape.loops.append(by_class)
    shape.solid = [(-verts[ntv[i]][0], verts[ntv[i]][1], verts[ntv[i]][2])
                   for i in range(len(shape.points))]
    shape.groups = list(t.face_groups)
    shape.vertex_loops = [[ntv[i] for i in loop] for loop in shape.loops]
    shape.vertex_table = [(-v[0], v[1], v[2]) for v in verts]
    shape.table_vertices = ntv
    return shape


# ---- the solid tables' counts and bounds ------------------------------------------------------

EIGHT_CELL_BOUNDS_55 = (-2.0125, 3.4503, -0.9659, 2.0125)
EIGHT_CELL_BOUNDS_56 = (-2.1175, 3.8441, -0.9659, 2.1175)

# kind: (faces, net points, (min x, max x, min y, max y))
TABLE = {
    30: (20, 16, (-1.5388, 1.5388, -1.309, 1.618)),
    31: (10, 15, (-1.5388, 1.5388, -1.309, 1.618)),
    32: (12, 10, (-3.5333, 0, -1.53, 1.53)),
    33: (6, 7, (-3.0599, 0, -2.65, 0)),
    34: (4, 11, (-1.53, 1.53, -5.2999, 0)),
    35: (12, 11, (-5.2999, 0, -1.53, 1.53)),
    36: (24, 19, (-1.7321, 1.7321, -1.5, 1.5)),
    37: (12, 13, (-1, 1, -0.866, 0.866)),
    40: (20, 19, (-2.618, 1, -0.9511, 0.9511)),
    41: (24, 23, (-2.5981, 0.866, -1, 1)),
    42: (36, 31, (-1.7321, 1.7321, -2.5, 1)),
    68: (36, 31, (-1.7321, 1.7321, -2.5, 1)),
    58: (16, 18, (-1.4142, 4.2426, -1.4142, 1.4142)),
    59: (8, 15, (-0.866, 0.866, -1, 1.5)),
    24: (8, 9, (0, 1, 0, 1)),
    52: (6, 7, (-0.866, 0.866, -1, 0.5)),
    53: (12, 19, (-2, 1, -1.7321, 1.7321)),
    54: (24, 19, (-1.7321, 1.7321, -2, 1)),
    55: (48, 56, EIGHT_CELL_BOUNDS_55),
    56: (48, 56, EIGHT_CELL_BOUNDS_56),
    43: (48, 37, (-4, 4, -4, 4)),
    57: (24, 30, (-3, 3, -2, 3)),
    46: (48, 55, (-5.6569, 4.2426, -2.8284, 2.8284)),
    64: (48, 55, (-5.6569, 4.2426, -2.8284, 2.8284)),
    47: (24, 53, (-5.6569, 4.2426, -2.8284, 2.8284)),
    60: (96, 144, (-5, 5, -4, 12)),
    62: (96, 144, (-5, 5, -4, 12)),
    38: (24, 19, (-1.7321, 1.7321, -2, 1)),
    39: (24, 23, (-1.7321, 1.7321, -2, 1)),
    69: (36, 41, (-1.7321, 3.4641, -2.5, 1)),
    70: (120, 99, (-2.118, 6.0451, -1.8017, 2.227)),
}

BUILDERS = {
    30: lambda: star5(30),
    31: lambda: star5(31),
    32: lambda: sector_shape(32),
    33: lambda: sector_shape(33),
    34: rhombus1,
    35: lambda: sector_shape(35),
    36: lambda: sector_shape(36),
    37: lambda: sector_shape(37),
    40: lambda: sector_shape(40),
    41: lambda: sector_shape(41),
    42: lambda: sector_shape(42),
    68: lambda: sector_shape(68),
    58: adams_diamonds,
    59: pointy,
    69: anthracene,
    70: conformal_dodecahedron,
    24: tetra_tile,
    52: lambda: reuleaux(52),
    53: lambda: reuleaux(53),
    54: lambda: reuleaux(54),
    55: lambda: reuleaux(55),
    56: lambda: reuleaux(56),
    43: lambda: shuriken_table(43),
    57: lambda: shuriken_table(57),
    46: lambda: zigzag_table(46),
    64: trizag_table,
    47: lambda: zigzag_table(47),
    60: lambda: waffle_table(60),
    62: trident_table,
    38: lambda: lee(38),
    39: lambda: lee(39),
}


SECTOR_KINDS = (30, 31, 32, 33, 34, 35, 36, 37, 40, 41, 42, 58, 59, 68, 69)


def finish(shape):
    if any(s is None for s in shape.solid):
        sector_solid(shape)
    if shape.kind in SECTOR_KINDS:
        reflect_net(shape)
    if shape.kind in HALF_TURNED:
        half_turn(shape)
    return shape


# The world maps that their construction lays south up, the output drawing the net with y down:
# rhombus 2, the 6-star, Lee's tetrahedric triangle and its rectangle, the pentalene, the pointy
# and the anthracene. Each is turned half a turn about the middle of its bounds, which keeps the
# bounds and the side the map is seen from; Lee's triangle then points down, the north pole on
# its top edge and the south pole at the middle of its bottom cell.
HALF_TURNED = (35, 36, 38, 39, 40, 59, 69)


def half_turn(shape):
    """Turns the net half a turn about the middle of its bounds."""
    x0, x1, y0, y1 = TABLE[shape.kind][2]
    middle = complex(x0 + x1, y0 + y1) / 2
    shape.points = [2 * middle - p for p in shape.points]


def reflect_net(shape):
    """The sector warps lay the disc's picture as the sphere shows it from outside; the output,
    drawing the net with y down and seen from inside, wants its mirror image. The net is mirrored
    across the middle line of its bounds that the shape is symmetric about, which keeps the
    bounds."""
    x0, x1, y0, y1 = TABLE[shape.kind][2]
    for flip in (lambda p: complex(x0 + x1 - p.real, p.imag),
                 lambda p: complex(p.real, y0 + y1 - p.imag)):
        moved = [flip(p) for p in shape.points]
        b = C.bounds([(p.real, p.imag) for p in moved])
        if all(abs(a - c) < 1e-4 for a, c in zip(b, (x0, x1, y0, y1))):
            shape.points = moved
            return
    sys.exit("kind %d: no mirror keeps the bounds" % shape.kind)


# The grids interpolate the polygon's edge by chords, which fall short of the disc's rim by up to
# a few hundred-thousandths; where two hemispheres meet along such an edge they part by twice
# that, more where a warp raises the disc to a power.
SEAM_TOLERANCE = {32: 1e-3, 34: 2.5e-3, 35: 1e-3}

# How many times a net covers the sphere: the tiling's period covers it twice, the cross and the
# monozag half of it.
COVER = {24: 2.0, 57: 0.5, 47: 0.5}

# The petal outputs drawn through a flat shape's net, whose petals must join.
PETAL_OUTPUTS = {43: (145,), 36: (152, 153, 154), 62: (151,), 64: (155,), 68: (166,)}

# The cells show their faces only inside their Reuleaux triangles: the sampled cover misses a rim
# of the sphere as wide as the samples along their arcs.
COVER_TOLERANCE = {52: 0.4, 53: 0.4, 54: 0.4, 55: 0.4, 56: 0.4}


def check(kind, shape, verbose=False):
    faces, points, bounds = TABLE[kind]
    net = shape.net()
    problems = []
    used = max(max(loop) for loop in shape.loops) + 1
    if len(shape.loops) != faces:
        problems.append("%d faces" % len(shape.loops))
    if used != points:
        problems.append("%d net points" % used)
    b = C.bounds([(p.real, p.imag) for p in shape.points[:used]])
    if any(abs(x - y) > 1e-4 for x, y in zip(b, bounds)):
        problems.append("bounds %s" % (b,))
    r = C.report(net, samples=48 if kind in COVER_TOLERANCE else 24)
    if r["seam"] > SEAM_TOLERANCE.get(kind, 2e-4):
        problems.append("seam %.2e at %s" % (r["seam"], r["seam_at"]))
    if r["wrong_faces"]:
        problems.append("faces turned the wrong way: %s" % r["wrong_faces"])
    cover = COVER.get(kind, 1.0) * 4 * math.pi
    slack = COVER_TOLERANCE.get(kind, 5e-3)
    if abs(r["area"] - cover) > slack or r["absolute"] - cover > 5e-3 or \
            abs(abs(r["area"]) - r["absolute"]) > 5e-3:
        problems.append("covers %.5f (absolute %.5f) of the sphere" % (r["area"], r["absolute"]))
    for code in PETAL_OUTPUTS.get(kind, ()):
        import flat_shape_petals as P
        seam, where = P.petal_seams(P.Fitted(net, P.FIXED_BOUNDS.get(kind)), code)
        if seam > 1e-4:
            problems.append("output %d: petals part by %.2e at %s" % (code, seam, where))
    if kind in (52, 53, 54, 55, 56):
        touch = cell_touch(net)
        if touch > 1e-2:
            problems.append("cells part by %.2e where they touch" % touch)
        frame = check_cell_frame(kind, shape)
        if frame:
            problems.append(frame)
    if verbose:
        print(kind, r["seam"], r["area"], r["absolute"], b, used)
    return problems


# The frames (fixed bounds) that the solid builder fits the Reuleaux shapes by, as minimum x,
# maximum x, minimum y, maximum y of the table. Those of kinds 52 to 54 are the given ones, which
# leave their cells' Reuleaux triangles 0.003 or so of room on every side; those of the eight cells
# are the bounds of their Reuleaux triangles in this layout with the same room, so that the frame
# cuts no cell.
CELL_FRAMES = {52: (-0.5943878, 0.5943878, -0.68410504, 0.50287944),
               53: (-1.688241, 0.6889176, -0.59743196, 0.59743196),
               54: (-1.4648072, 1.4648072, -1.6879531, 1.0067031),
               55: (-1.7409797, 3.1787797, -0.9688995, 2.0154995),
               56: (-1.9590402, 3.6856402, -0.9688998, 2.1204998)}
CELL_FRAME_ROOM = 0.003


def barycentric(p, a, b, c):
    d = (b - a).real * (c - a).imag - (b - a).imag * (c - a).real
    wb = ((p - a).real * (c - a).imag - (p - a).imag * (c - a).real) / d
    wc = ((b - a).real * (p - a).imag - (b - a).imag * (p - a).real) / d
    return (1 - wb - wc, wb, wc)


def cell_shows(shape, cell, p):
    """Whether the point p of the net, in cell `cell`, lies in the cell's Reuleaux triangle."""
    for f in range(6 * cell, 6 * cell + 6):
        w = barycentric(p, *[shape.points[i] for i in shape.loops[f]])
        if min(w) >= -1e-12:
            return W.tetra_cell(shape.ctx, f, w) is not None
    return False


def cell_picture_bounds(shape, rays=1440):
    """The bounds of the cells' Reuleaux triangles in the net: each is star-shaped about its
    cell's centre, so its rim is found by bisection along rays from there."""
    shape.net()
    xs, ys = [], []
    for cell in range(len(shape.loops) // 6):
        centre = shape.points[shape.loops[6 * cell][0]]
        for k in range(rays):
            e = cmath.exp(2j * math.pi * (k + 0.5) / rays)
            lo, hi = 0.0, 1.0
            for _ in range(40):
                mid = (lo + hi) / 2
                if cell_shows(shape, cell, centre + mid * e):
                    lo = mid
                else:
                    hi = mid
            xs.append((centre + lo * e).real)
            ys.append((centre + lo * e).imag)
    return min(xs), max(xs), min(ys), max(ys)


def check_cell_frame(kind, shape):
    """The frame holds every cell's Reuleaux triangle; the eight cells' frame is their bounds with
    the room the given frames keep."""
    x0, x1, y0, y1 = cell_picture_bounds(shape)
    f0, f1, g0, g1 = CELL_FRAMES[kind]
    if x0 < f0 or x1 > f1 or y0 < g0 or y1 > g1:
        return "the frame %s cuts the cells (%s)" % (CELL_FRAMES[kind], (x0, x1, y0, y1))
    room = CELL_FRAME_ROOM
    if kind in (55, 56) and any(abs(a - b) > 1e-6 for a, b in
                                zip((x0 - room, x1 + room, y0 - room, y1 + room), (f0, f1, g0, g1))):
        return "the frame should be %s" % ((x0 - room, x1 + room, y0 - room, y1 + room),)
    return None


def cell_touch(net):
    """Where two cells share a net point (their Reuleaux triangles touch there), the directions
    just inside each cell near it agree."""
    near = {}
    for f, loop in enumerate(net.faces):
        for k, i in enumerate(loop):
            w = [0.0, 0.0, 0.0]
            w[k] = 1.0 - 1e-4
            w[0] += 1e-4  # towards the cell's centre
            d = net.direction(f, w)
            if d is not None:
                near.setdefault(i, {}).setdefault(f // 6, d)
    worst = 0.0
    for i, by_cell in near.items():
        ds = list(by_cell.values())
        for d in ds[1:]:
            worst = max(worst, math.acos(max(-1.0, min(1.0, C.dot(d, ds[0])))))
    return worst


# Kinds that read another kind's table, and the names the tables go by.
SAME_TABLE = {51: 47, 61: 43, 63: 36}
SHARED_POINTS = {31: 30, 39: 38, 57: 43, 47: 46}
NAMES = {24: "TetraTile", 30: "FiveStar", 31: "Pentagon", 32: "ThreeStar", 33: "Triangle",
         34: "Rhombus1", 35: "Rhombus2", 36: "SixStar", 37: "Hexagon", 38: "LeeTetrahedric",
         39: "RectangularTet", 40: "Pentalene", 41: "Naphthalene", 42: "Phenathene",
         43: "Shuriken", 46: "Zigzag", 47: "Monozag", 52: "Reuleaux1", 53: "Reuleaux2",
         54: "Reuleaux4", 55: "Reuleaux8", 56: "Octreleaux", 57: "Cross", 58: "AdamsDiamonds",
         59: "Pointy", 60: "Waffle", 62: "Trident", 64: "Trizag", 68: "PhenylCross", 69: "Anthracene",
         70: "ConformalDodecahedron"}


def number(x):
    if abs(x) < 1e-15:
        return "0.0"
    t = repr(float(x))
    return t if ("." in t or "e" in t) else t + ".0"


def emit_array(out, ctype, name, values, per_line):
    out.write("const %s %s[] = {\n" % (ctype, name))
    for i in range(0, len(values), per_line):
        out.write("    " + ", ".join(values[i:i + per_line]) + ",\n")
    out.write("};\n\n")


def build_all():
    shapes = {}
    for kind in sorted(BUILDERS):
        shape = finish(BUILDERS[kind]())
        problems = check(kind, shape, verbose=True)
        if problems:
            sys.exit("kind %d: %s" % (kind, "; ".join(problems)))
        shapes[kind] = shape
    for kind, owner in SHARED_POINTS.items():
        used = min(max(max(loop) for loop in shape.loops) + 1
                   for shape in (shapes[kind], shapes[owner]))
        for i in range(used):
            if abs(shapes[kind].points[i] - shapes[owner].points[i]) > 1e-12:
                sys.exit("kinds %d and %d differ at point %d" % (kind, owner, i))
    return shapes


def write(shapes):
    with open(OUT, "w") as out:
        out.write("// The constant tables of the flat-shape solids, generated by\n"
                  "// tests/solids/flat_shape_tables.py from the face warps that draw them; do not "
                  "edit.\n"
                  "#include \"solids/FlatShapeTables.h\"\n\n"
                  "namespace {\n\n")
        # each point table once, the larger of a sharing pair's; the sharing kind's vertices are
        # its owner's
        tables = {}
        for kind, shape in sorted(shapes.items()):
            group = SHARED_POINTS.get(kind, kind)
            best = tables.get(group)
            if best is None or len(shape.points) > len(best.points):
                tables[group] = shape
        # a net or vertex list that equals one written before (the trizag lays the zigzag's
        # points) is named by the first
        written = {}
        array_name = {}

        def emit_once(ctype, name, values, per_line):
            key = (ctype, tuple(values))
            if key in written:
                array_name[name] = written[key]
                return
            written[key] = name
            array_name[name] = name
            emit_array(out, ctype, name, values, per_line)

        for group, shape in sorted(tables.items()):
            name = NAMES[group]
            emit_once("double", "k%sNet" % name,
                      [number(v) for p in shape.points for v in (p.real, p.imag)], 4)
            vertices = getattr(shape, "vertex_table", shape.solid)
            emit_once("double", "k%sVertices" % name,
                      [number(v) for q in vertices for v in q], 3)
            emit_once("int16_t", "k%sTableVertices" % name,
                      [str(i) for i in getattr(shape, "table_vertices",
                                               range(len(shape.points)))], 16)
            if hasattr(shape, "vertex_loops"):
                loops = []
                for loop in shape.vertex_loops:
                    loops += [str(i + 1) for i in loop] + ["0"]
                emit_array(out, "int16_t", "k%sVertexLoops" % name, loops, 16)
                emit_array(out, "int16_t", "k%sFaceGroups" % name,
                           [str(g) for g in shape.groups], 16)
        for kind, shape in sorted(shapes.items()):
            loops = []
            for loop in shape.loops:
                loops += [str(i + 1) for i in loop] + ["0"]
            emit_once("int16_t", "k%sLoops" % NAMES[kind], loops, 16)
        out.write("}  // namespace\n\n"
                  "bool FindFlatShapeTables(int32_t kind, StaticSolidTables* out)\n"
                  "{\n"
                  "    switch (kind) {\n")
        for kind in sorted(list(shapes) + list(SAME_TABLE)):
            source = SAME_TABLE.get(kind, kind)
            group = SHARED_POINTS.get(source, source)
            table = tables[group]
            points = len(table.points)
            vertices = len(getattr(table, "vertex_table", table.solid))
            n = NAMES[group]
            extra = ("k%sVertexLoops" % n, "k%sFaceGroups" % n) if \
                hasattr(table, "vertex_loops") else ("nullptr", "nullptr")
            out.write("    case %d:\n" % kind)
            out.write("        *out = {%s, %s, %s, %s, %s,\n"
                      "                %s, %d, %d};\n" %
                      (array_name["k%sNet" % n], array_name["k%sVertices" % n],
                       array_name["k%sLoops" % NAMES[source]],
                       extra[0], array_name["k%sTableVertices" % n], extra[1], points,
                       vertices))
            out.write("        return true;\n")
        out.write("    default:\n        return false;\n    }\n}\n")
    print("wrote", OUT)


def main():
    kinds = [int(a) for a in sys.argv[1:]]
    if kinds:
        for kind in kinds:
            shape = finish(BUILDERS[kind]())
            problems = check(kind, shape, verbose=True)
            if problems:
                print("kind %d: %s" % (kind, "; ".join(problems)))
        return
    write(build_all())


if __name__ == "__main__":
    main()
