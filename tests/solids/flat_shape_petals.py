#!/usr/bin/env python3
"""Checks the nets that the petal outputs draw their petals through: the petal maps open each
petal of the flower into a wedge, find the wedge's points on the base solid's net (fitted into the
unit frame) and squeeze the picture into the petal's lune of the sphere. Where two petals meet the
two lunes must join: the directions just either side of every boundary between petals agree.

Run from the repository root: python3 tests/solids/flat_shape_petals.py [kind...]"""

import cmath
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import flat_shape_checks as C  # noqa: E402
import flat_shape_warps as W  # noqa: E402

PI = math.pi

# code: (petal count, rotation angle, petal scale, lune factor, petal turn, base kind)
PETALS = {
    145: (5, PI / 10, 2.5, 2.0, 1.0, 10),
    151: (3, PI / 2, 1.75, 2.0, 2.0, 11),
    152: (5, PI / 10, 1.9, 3.0, 1.0, 12),
    153: (7, -PI / 14, 2.3, 3.0, 1.0, 12),
    154: (8, 0.0, 2.6, 3.0, 1.0, 12),
    155: (3, -PI / 6, 2.9, 1.0, 1.0, 13),
    156: (3, -31 * PI / 180, 2.9, 1.0, 1.0, 14),
    157: (4, -0.8115781021773633, 3.2, 1.0, 1.0, 14),
    158: (8, -PI / 2, 3.3, 2.5, 1.0, 15),
    162: (3, -0.5235987755, 3.0, 1.0, 1.0, 16),
    163: (5, -PI / 2, 2.2, 2.5, 1.0, 15),
    166: (4, 0.0, 2.7, 1.5, 1.0, 18),
}


# The petal bases that fit their nets by fixed bounds rather than the net's own.
FIXED_BOUNDS = {68: (-1.7320508, 1.7320508, -3.0, 1.0)}


class Fitted:
    """A net fitted into the unit frame as the net build fits it: its bounds' centre (or the fixed
    bounds' centre) on the origin, scaled to fit the frame of side 2."""

    def __init__(self, net, bounds=None):
        self.net = net
        xs = [p[0] for p in net.points]
        ys = [p[1] for p in net.points]
        b = bounds or (min(xs), max(xs), min(ys), max(ys))
        self.centre = complex((b[0] + b[1]) / 2, (b[2] + b[3]) / 2)
        self.scale = min(2.0 / (b[1] - b[0]), 2.0 / (b[3] - b[2]))

    def locate(self, w):
        """The face and weights of the net point at w in the frame; None off the net."""
        p = w / self.scale + self.centre
        for f, (a, b, c) in enumerate(self.net.faces):
            pa, pb, pc = (complex(*self.net.points[i]) for i in (a, b, c))
            den = ((pb - pa).conjugate() * (pc - pa)).imag
            if den == 0:
                continue
            w1 = ((p - pa).conjugate() * (pc - pa)).imag / den
            w2 = ((pb - pa).conjugate() * (p - pa)).imag / den
            w0 = 1 - w1 - w2
            if min(w0, w1, w2) >= -1e-9:
                return f, (w0, w1, w2), (p.real, p.imag)
        return None


def base_direction(fitted, base, w):
    if base == 11:
        w = w * cmath.exp(-1j * PI / 4)
    elif base == 15:
        w = W.pow_real(w, 0.8333333333333334) + (complex(*fitted.net.points[0]) -
                                                 fitted.centre) * fitted.scale
    elif base in (18, 19):
        w = w * cmath.exp(1j * 3.6651914285982987)
    hit = fitted.locate(w)
    if hit is None:
        return None
    f, weights, point = hit
    d = W.warp_direction(fitted.net.ctx, f, weights, point)
    if d is None:
        return None
    x, y, z = W.normalized(d)
    if base == 11:
        return (-z, y, x)
    if base == 13:
        return (-y, z, -x)
    if base == 14:
        v = W.rot_y((x, y, z), PI / 10)
        return (v[0], v[2], -v[1])
    if base == 15:
        return (x, y, z)
    if base == 16:
        return W.rot_z((x, y, z), PI / 4)
    if base == 19:
        return (y, z, x)
    return (x, z, -y)


def petal_direction(fitted, code, point):
    n, angle, scale, lune, turn, base = PETALS[code]
    w = point * cmath.exp(1j * angle)
    phi = math.atan2(w.real, w.imag)
    s = (phi - PI / 2) * n / (2 * PI) + (n + 0.5)
    k = int(s) if s >= 0 else int(s - 1)
    if k >= n:
        k -= n
    w = w * cmath.exp(1j * 2 * PI * k / n)
    opening = n / 2 / lune
    w = scale * W.pow_real(w, opening)
    d = base_direction(fitted, base, w)
    if d is None:
        return None
    d, _ = W.sphere_power_map(d, opening)
    d = W.rot_y(d, turn * -2 * PI * k / n)
    return (d[0], -d[2], d[1])


def petal_seams(fitted, code, radii=60, eps=1e-6):
    """The largest angle between the directions either side of a boundary between two petals,
    and where it is."""
    n, angle = PETALS[code][0], PETALS[code][1]
    worst, where = 0.0, None
    for j in range(n):
        # the boundary rays lie where s is a whole number: phi = pi/2 + 2 pi (j - 0.5) / n
        phi = PI / 2 + 2 * PI * (j - 0.5) / n
        ray = complex(math.sin(phi), math.cos(phi)) * cmath.exp(-1j * angle)
        for r in range(1, radii + 1):
            p = ray * (1.5 * r / radii)
            a = petal_direction(fitted, code, p * cmath.exp(1j * eps))
            b = petal_direction(fitted, code, p * cmath.exp(-1j * eps))
            if a is None or b is None:
                continue
            g = math.acos(max(-1.0, min(1.0, C.dot(C.unit(a), C.unit(b)))))
            if g > worst:
                worst, where = g, (j, round(abs(p), 3))
    return worst, where


def main():
    import flat_shape_tables as T
    codes = [int(a) for a in sys.argv[1:]] or sorted(PETALS)
    for code in codes:
        base = PETALS[code][5]
        kind = {10: 61, 11: 62, 12: 63, 13: 64, 14: 65, 15: 66, 16: 67, 18: 68}[base]
        builder = T.BUILDERS.get(T.SAME_TABLE.get(kind, kind))
        if builder is None:
            print(code, "kind", kind, "has no flat-shape builder here")
            continue
        shape = T.finish(builder())
        net = shape.net()
        net.ctx.kind = kind
        fitted = Fitted(net, FIXED_BOUNDS.get(kind))
        print(code, "kind", kind, "seam %.3e at %s" % petal_seams(fitted, code))


if __name__ == "__main__":
    main()
