#!/usr/bin/python3
"""Writes render/ColourRampsFalloff.cpp: the three 201-entry light falloff tables of the globes.

Entry i stands for the angle i x 0.9 degrees between a surface direction and a light. Each
channel is the Lambert term max(0, cos) of that angle, averaged over a bell-shaped spread of
angles around it, (1 - (delta / W)^2)^p for |delta| < W: a terminator softened over W degrees,
widest in red. So a channel reaches exactly 0 at 90 + W degrees, and its value at 0 degrees is
the bell's mean cosine (a little below 1).

W and p are fitted per channel, by least squares, to the rows the tables must keep (every 20th
entry up to 120), with W held inside the range that puts the first zero at the required entry
(red 141, green 129, blue 113). The model meets those rows to within 5e-4; a smooth correction
(a monotone cubic through the differences kept - model at the kept rows, shrinking with the model
past the last kept row that is not 0) then makes every kept row exact. The script checks that
each table falls monotonically and is 0 exactly from its first zero entry on.

Usage: /usr/bin/python3 tests/render/globe_falloff_tables.py [output file, render/ColourRampsFalloff.cpp by default]
"""

import math
import os
import sys

ENTRIES = 201
DEGREES_PER_ENTRY = 0.9
SIMPSON_STEPS = 400

# The rows the tables keep, and the first entry of each that is 0.
KEPT = {
    'red': {0: 0.9821, 20: 0.9340, 40: 0.7945, 60: 0.5772, 80: 0.3069, 100: 0.0760, 120: 0.0034},
    'green': {0: 0.9908, 20: 0.9423, 40: 0.8016, 60: 0.5824, 80: 0.3064, 100: 0.0545, 120: 0.0002},
    'blue': {0: 0.9980, 20: 0.9492, 40: 0.8074, 60: 0.5866, 80: 0.3084, 100: 0.0252, 120: 0.0000},
}
FIRST_ZERO = {'red': 141, 'green': 129, 'blue': 113}
CHANNELS = ('red', 'green', 'blue')


def bell_mass(width, power):
    """The integral of (1 - (d / width)^2)^power over -width..width."""
    return width * math.sqrt(math.pi) * math.gamma(power + 1.0) / math.gamma(power + 1.5)


def softened_lambert(theta, width, power):
    """max(0, cos(theta + d)) averaged under the bell, angles in degrees."""
    upper = min(width, 90.0 - theta)
    if upper <= -width:
        return 0.0
    lower = -width
    h = (upper - lower) / SIMPSON_STEPS
    total = 0.0
    for k in range(SIMPSON_STEPS + 1):
        d = lower + k * h
        bell = max(0.0, 1.0 - (d / width) ** 2) ** power
        weight = 1 if k in (0, SIMPSON_STEPS) else (4 if k % 2 else 2)
        total += weight * bell * math.cos(math.radians(theta + d))
    return total * h / 3.0 / bell_mass(width, power)


def fit_error(channel, width, power):
    return sum((softened_lambert(i * DEGREES_PER_ENTRY, width, power) - v) ** 2 for i, v in KEPT[channel].items())


def fit_channel(channel):
    """Least squares over (W, p): a coarse grid, then finer grids around its best point."""
    zero = FIRST_ZERO[channel]
    w_min = (zero - 1) * DEGREES_PER_ENTRY - 90.0 + 1e-6  # entry zero - 1 must stay above 0
    w_max = zero * DEGREES_PER_ENTRY - 90.0               # entry zero must be 0
    w_lo, w_hi, w_steps = w_min, w_max, 18
    p_lo, p_hi, p_steps = 1.0, 9.0, 32
    best = None
    for _ in range(4):
        for i in range(w_steps + 1):
            w = w_lo + (w_hi - w_lo) * i / w_steps
            for j in range(p_steps + 1):
                p = p_lo + (p_hi - p_lo) * j / p_steps
                e = fit_error(channel, w, p)
                if best is None or e < best[0]:
                    best = (e, w, p)
        _, w, p = best
        w_step = (w_hi - w_lo) / w_steps
        p_step = (p_hi - p_lo) / p_steps
        w_lo, w_hi = max(w_min, w - 2 * w_step), min(w_max, w + 2 * w_step)
        p_lo, p_hi = max(1.0, p - 2 * p_step), p + 2 * p_step
        w_steps = p_steps = 8
    return best[1], best[2]


def monotone_cubic(xs, ys, end_tangent=None):
    """Fritsch-Carlson monotone cubic interpolation through (xs, ys): C1, and no overshoot between
    the points; a function of x. end_tangent, when given, replaces the slope at the last point."""
    n = len(xs)
    slopes = [(ys[k + 1] - ys[k]) / (xs[k + 1] - xs[k]) for k in range(n - 1)]
    tangents = [slopes[0]] + [0.0] * (n - 2) + [slopes[-1]]
    for k in range(1, n - 1):
        if slopes[k - 1] * slopes[k] > 0:
            tangents[k] = 2.0 / (1.0 / slopes[k - 1] + 1.0 / slopes[k])
    if end_tangent is not None:
        tangents[-1] = end_tangent

    def value(x):
        if x <= xs[0]:
            return ys[0]
        if x >= xs[-1]:
            return ys[-1]
        k = max(i for i in range(n - 1) if xs[i] <= x)
        h = xs[k + 1] - xs[k]
        t = (x - xs[k]) / h
        h00 = 2 * t ** 3 - 3 * t ** 2 + 1
        h10 = t ** 3 - 2 * t ** 2 + t
        h01 = -2 * t ** 3 + 3 * t ** 2
        h11 = t ** 3 - t ** 2
        return h00 * ys[k] + h10 * h * tangents[k] + h01 * ys[k + 1] + h11 * h * tangents[k + 1]
    return value


def build_table(channel):
    width, power = fit_channel(channel)
    model = [softened_lambert(i * DEGREES_PER_ENTRY, width, power) for i in range(ENTRIES)]
    kept = KEPT[channel]
    # Kept rows where the model is already 0 (blue's entry 120) are met as they are.
    rows = [i for i in sorted(kept) if model[i] > 0.0]
    last = rows[-1]
    differences = [kept[i] - model[i] for i in rows]
    # The tail's slope at the last row, so that the correction joins it smoothly.
    tail_slope = differences[-1] * (model[last + 1] - model[last - 1]) / 2.0 / model[last]
    residual = monotone_cubic(rows, differences, tail_slope)

    def correction(i):
        if i <= last:
            return residual(i)
        # Past the last kept row the correction shrinks with the model, down to its zero.
        return residual(last) * model[i] / model[last]
    table = [model[i] + correction(i) for i in range(ENTRIES)]
    for i, v in kept.items():
        table[i] = v
    for i in range(FIRST_ZERO[channel], ENTRIES):
        table[i] = 0.0
    for i in range(1, ENTRIES):
        assert table[i] <= table[i - 1], (channel, i)
    assert table[FIRST_ZERO[channel] - 1] > 0.0, channel
    return width, power, table


def format_value(v):
    return '%.9gf' % v if v != 0.0 else '0.0f'


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..')
    out_path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, 'render', 'ColourRampsFalloff.cpp')
    lines = [
        '// The globes\' light falloff tables, generated by tests/render/globe_falloff_tables.py; do not edit.',
        '// Entry i is the angle i x 0.9 degrees to the light: the Lambert cosine averaged over a',
        '// bell of half-width W around the angle, a terminator softened over W degrees.',
        '#include "render/ColourRamps.h"',
        '',
        'const GlobeFalloffTables GlobeFalloff = {',
    ]
    for channel in CHANNELS:
        width, power, table = build_table(channel)
        lines.append('    // %s: W = %.4f degrees, bell power %.4f' % (channel, width, power))
        lines.append('    {')
        for start in range(0, ENTRIES, 8):
            lines.append('        ' + ' '.join(format_value(v) + ',' for v in table[start:start + 8]))
        lines.append('    },')
    lines.append('};')
    with open(out_path, 'w', newline='\n') as out:
        out.write('\n'.join(lines) + '\n')


if __name__ == '__main__':
    main()
