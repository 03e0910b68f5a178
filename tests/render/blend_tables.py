#!/usr/bin/python3
"""Writes render/BlendTables.cpp: the glue modes' two 16 x 16 x 16 colour tables.

The forward table maps RGB (gamma 1.8, Apple RGB primaries, D65 white) to CIELAB, encoded as a
lightness byte (L* x 2.55) and two opponent bytes (a* + 128, b* + 128). The fixed rows (the grey
axis and the six primary and secondary corners) differ a little from that model, so the model is
warped by a smooth residual field that passes through every fixed row: a lightness-dependent
part along the grey axis plus a tetrahedral blend of the corner residuals that vanishes on the
grey axis. The inverse table inverts that warped model by a bounded least-squares solve per
cell, which puts a colour outside the gamut at its nearest point of the RGB cube; its fixed rows
are then met by residuals that fade out over three cells around each of them.

Usage: /usr/bin/python3 tests/render/blend_tables.py [output file, render/BlendTables.cpp by default]
"""

import math
import os
import sys

SIDE = 16

GREY_L = [0, 17, 48, 72, 93, 112, 130, 147, 163, 177, 191, 204, 218, 230, 243, 255]
FORWARD_CORNERS = {
    (15, 0, 0): (144, 208, 208),
    (0, 15, 0): (214, 51, 207),
    (0, 0, 15): (104, 158, 33),
    (0, 15, 15): (228, 75, 111),
    (15, 0, 15): (170, 204, 77),
    (15, 15, 0): (243, 119, 222),
}
INVERSE_FIXED = {
    (0, 0, 0): (0, 0, 181),
    (15, 15, 15): (255, 7, 7),
}
INVERSE_GREY_LINE = [
    (15, 0, 1), (25, 14, 8), (35, 23, 18), (46, 33, 28), (60, 45, 39), (74, 57, 51),
    (90, 72, 65), (107, 87, 79), (125, 104, 95), (144, 121, 112), (164, 140, 131),
    (185, 159, 149), (208, 181, 170), (230, 202, 191), (254, 225, 213), (255, 249, 237),
]
for _i, _rgb in enumerate(INVERSE_GREY_LINE):
    INVERSE_FIXED[(_i, 8, 8)] = _rgb


def rgb_to_xyz_matrix():
    primaries = [(0.625, 0.34), (0.28, 0.595), (0.155, 0.07)]
    white = (0.3127, 0.3290)
    cols = [[x / y, 1.0, (1.0 - x - y) / y] for x, y in primaries]
    m = [[cols[j][i] for j in range(3)] for i in range(3)]
    w = [white[0] / white[1], 1.0, (1.0 - white[0] - white[1]) / white[1]]
    s = solve3(m, w)
    return [[m[i][j] * s[j] for j in range(3)] for i in range(3)], w


def solve3(m, v):
    a, b, c = m[0]
    d, e, f = m[1]
    g, h, i = m[2]
    det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g)
    inv = [[(e * i - f * h), (c * h - b * i), (b * f - c * e)],
           [(f * g - d * i), (a * i - c * g), (c * d - a * f)],
           [(d * h - e * g), (b * g - a * h), (a * e - b * d)]]
    return [sum(inv[r][k] * v[k] for k in range(3)) / det for r in range(3)]


MATRIX, WHITE = rgb_to_xyz_matrix()


def lab_f(t):
    return t ** (1.0 / 3.0) if t > 216.0 / 24389.0 else (24389.0 / 27.0 * t + 16.0) / 116.0


def base_encoding(rgb):
    lin = [max(c, 0.0) ** 1.8 for c in rgb]
    xyz = [sum(MATRIX[i][j] * lin[j] for j in range(3)) / WHITE[i] for i in range(3)]
    fx, fy, fz = (lab_f(t) for t in xyz)
    return [(116.0 * fy - 16.0) * 2.55, 500.0 * (fx - fy) + 128.0, 200.0 * (fy - fz) + 128.0]


GREY_RESIDUAL = []
for _i in range(SIDE):
    _base = base_encoding([_i / 15.0] * 3)
    GREY_RESIDUAL.append([GREY_L[_i] - _base[0], 128 - _base[1], 128 - _base[2]])


def grey_residual(t):
    x = min(max(t, 0.0), 1.0) * 15.0
    i = min(int(x), 14)
    f = x - i
    return [GREY_RESIDUAL[i][k] * (1.0 - f) + GREY_RESIDUAL[i + 1][k] * f for k in range(3)]


CORNER_RESIDUAL = {}
for _cell, _given in FORWARD_CORNERS.items():
    _base = base_encoding([c / 15.0 for c in _cell])
    _mid = grey_residual(0.5)
    CORNER_RESIDUAL[tuple(c // 15 for c in _cell)] = [_given[k] - _base[k] - _mid[k] for k in range(3)]


def warped_forward(rgb):
    """The forward model through every fixed row, as unrounded encoding values."""
    value = base_encoding(rgb)
    hi, lo = max(rgb), min(rgb)
    grey = grey_residual((hi + lo) * 0.5)
    order = sorted(range(3), key=lambda k: -rgb[k])
    primary = [0, 0, 0]
    primary[order[0]] = 1
    secondary = [0, 0, 0]
    secondary[order[0]] = 1
    secondary[order[1]] = 1
    w_primary = rgb[order[0]] - rgb[order[1]]
    w_secondary = rgb[order[1]] - rgb[order[2]]
    cp = CORNER_RESIDUAL[tuple(primary)]
    cs = CORNER_RESIDUAL[tuple(secondary)]
    return [value[k] + grey[k] + w_primary * cp[k] + w_secondary * cs[k] for k in range(3)]


def byte(v):
    return min(max(int(math.floor(v + 0.5)), 0), 255)


def build_forward():
    table = [0] * (3 * SIDE ** 3)
    for i2 in range(SIDE):
        for i1 in range(SIDE):
            for i0 in range(SIDE):
                enc = warped_forward([i0 / 15.0, i1 / 15.0, i2 / 15.0])
                at = 3 * i0 + 48 * i1 + 768 * i2
                table[at:at + 3] = [byte(v) for v in enc]
    return table


def invert(target, start):
    """Bounded Gauss-Newton with a damped step: rgb in [0, 1] nearest to the target encoding."""
    x = list(start)

    def cost(p):
        e = warped_forward(p)
        return sum((e[k] - target[k]) ** 2 for k in range(3))

    current = cost(x)
    damping = 1e-3
    for _ in range(60):
        e0 = warped_forward(x)
        r = [e0[k] - target[k] for k in range(3)]
        jac = [[0.0] * 3 for _ in range(3)]
        for j in range(3):
            h = 1e-5 if x[j] < 0.5 else -1e-5
            p = list(x)
            p[j] += h
            e1 = warped_forward(p)
            for k in range(3):
                jac[k][j] = (e1[k] - e0[k]) / h
        # Coordinates pinned at a bound with the gradient pushing outward stay fixed.
        grad = [sum(jac[k][j] * r[k] for k in range(3)) for j in range(3)]
        free = [not ((x[j] <= 0.0 and grad[j] > 0) or (x[j] >= 1.0 and grad[j] < 0)) for j in range(3)]
        jtj = [[sum(jac[k][i] * jac[k][j] for k in range(3)) if free[i] and free[j] else 0.0
                for j in range(3)] for i in range(3)]
        for j in range(3):
            jtj[j][j] = jtj[j][j] * (1.0 + damping) + (1e-9 if free[j] else 1.0)
        step = solve3(jtj, [-g if f else 0.0 for g, f in zip(grad, free)])
        trial = [min(max(x[j] + step[j], 0.0), 1.0) for j in range(3)]
        trial_cost = cost(trial)
        if trial_cost < current:
            moved = max(abs(trial[j] - x[j]) for j in range(3))
            x, current = trial, trial_cost
            damping = max(damping * 0.3, 1e-6)
            if moved < 1e-7:
                break
        else:
            damping *= 10.0
            if damping > 1e8:
                break
    return x


def build_inverse():
    rgb = {}
    for i2 in range(SIDE):
        for i1 in range(SIDE):
            start = [0.5, 0.5, 0.5]
            for i0 in range(SIDE):
                target = [17.0 * i0, 17.0 * i1, 17.0 * i2]
                best = None
                for guess in (start, [i0 / 15.0] * 3):
                    x = invert(target, guess)
                    e = warped_forward(x)
                    c = sum((e[k] - target[k]) ** 2 for k in range(3))
                    if best is None or c < best[0]:
                        best = (c, x)
                start = best[1]
                rgb[(i0, i1, i2)] = [255.0 * c for c in best[1]]

    # Residuals of the fixed rows, faded out over three cells (Chebyshev distance).
    correction = {cell: [0.0, 0.0, 0.0] for cell in rgb}
    for cell, given in INVERSE_FIXED.items():
        residual = [given[k] - rgb[cell][k] for k in range(3)]
        on_line = cell[1] == 8 and cell[2] == 8
        for other in rgb:
            if on_line:
                if other[0] != cell[0]:
                    continue
                d = max(abs(other[1] - 8), abs(other[2] - 8))
            else:
                d = max(abs(other[k] - cell[k]) for k in range(3))
            w = max(0.0, 1.0 - d / 3.0)
            if w > 0.0:
                for k in range(3):
                    correction[other][k] += w * residual[k]

    table = [0] * (3 * SIDE ** 3)
    for (i0, i1, i2), value in rgb.items():
        at = 3 * i0 + 48 * i1 + 768 * i2
        table[at:at + 3] = [byte(value[k] + correction[(i0, i1, i2)][k]) for k in range(3)]
    return table


def check(forward, inverse):
    def cell(table, i0, i1, i2):
        at = 3 * i0 + 48 * i1 + 768 * i2
        return tuple(table[at:at + 3])

    for i in range(SIDE):
        assert cell(forward, i, i, i) == (GREY_L[i], 128, 128), i
    for c, v in FORWARD_CORNERS.items():
        assert cell(forward, *c) == v, c
    for c, v in INVERSE_FIXED.items():
        assert cell(inverse, *c) == v, (c, cell(inverse, *c))


def write(path, forward, inverse):
    lines = [
        "// The glue modes' colour tables, generated by tests/render/blend_tables.py; do not edit.",
        "// Each line is one row of 16 cells along channel 0; blocks of 16 lines step channel 2.",
        '#include "render/BlendTables.h"',
        "",
    ]
    for name, table in (("GlueForwardTable", forward), ("GlueInverseTable", inverse)):
        lines.append("const uint8_t %s[kGlueTableBytes] = {" % name)
        for i2 in range(SIDE):
            lines.append("    // channel 2 index %d" % i2)
            for i1 in range(SIDE):
                at = 768 * i2 + 48 * i1
                lines.append("    " + ",".join(str(v) for v in table[at:at + 48]) + ",")
        lines.append("};")
        lines.append("")
    with open(path, "w", newline="\n") as out:
        out.write("\n".join(lines))


def main():
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    forward = build_forward()
    inverse = build_inverse()
    check(forward, inverse)
    path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "render", "BlendTables.cpp")
    write(path, forward, inverse)


if __name__ == "__main__":
    main()
