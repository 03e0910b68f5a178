#!/usr/bin/env python3
"""The windows of the florets, the petal outputs whose petals are the whole-sphere ellipse.

Each floret takes the turn, scale, shift and final turn of the clover with its petal count;
its window, in thousandths of the default square, is the bounding box of its outline, rounded
outwards, as the clover windows are the bounding boxes of theirs. The 4-floret keeps the full
square, as the 4-clover does. Run it to print the rows of the petal table.
"""
import cmath
import math

SAMPLES = 20000
# The whole-sphere ellipse of the ellipse output: semi-axes a across and b along the petal.
A = 0.662304544626003
B = 0.4343354807430048


def outline_box(boundary, n, angle, scale):
    """Bounding box, in thousandths, of the n petals whose opened outline is `boundary`."""
    xs, ys = [], []
    for w in boundary:
        opened = w / scale
        p0 = cmath.exp(cmath.log(opened) * (2.0 / n)) if abs(opened) > 0 else 0
        for k in range(n):
            p = p0 * cmath.exp(-2j * math.pi * k / n) * cmath.exp(-1j * angle)
            xs.append(p.real)
            ys.append(p.imag)
    return [(min(xs) + 0.5) * 1000, (min(ys) + 0.5) * 1000,
            (max(xs) + 0.5) * 1000, (max(ys) + 0.5) * 1000]


def rounded_out(box):
    return [math.floor(box[0]), math.floor(box[1]), math.ceil(box[2]), math.ceil(box[3])]


def main():
    pi = math.pi
    disc = [0.5 + 0.5 * cmath.exp(2j * pi * i / SAMPLES) for i in range(SAMPLES)]
    ellipse = [complex(B + B * math.sin(2 * pi * i / SAMPLES), -A * math.cos(2 * pi * i / SAMPLES))
               for i in range(SAMPLES)]
    # The clover windows the table gives are their outlines' boxes (the 6-clover's is cut to
    # the square); shown for comparison.
    for name, n, angle, scale, given in [("3-clover", 3, -pi / 6, 3, (57, 18, 942, 838)),
                                         ("5-clover", 5, -7 * pi / 10, 6, (28, 11, 973, 925))]:
        print(name, [round(v, 1) for v in outline_box(disc, n, angle, scale)], "given", given)
    for code, n, angle, scale in [(1038, 3, -pi / 6, 3), (1039, 4, -pi / 2, 4),
                                  (1040, 5, -7 * pi / 10, 6), (1041, 6, 0, 6)]:
        box = outline_box(ellipse, n, angle, scale)
        window = [0, 0, 1000, 1000] if n == 4 else rounded_out(box)
        print(code, f"{n}-floret", "outline", [round(v, 1) for v in box], "window", window)


if __name__ == "__main__":
    main()
