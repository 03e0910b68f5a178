#!/usr/bin/python3
"""Reference values for the colour-space tests, from Python's colorsys, on 17^3 grids.

Prints one line per grid point:
  "F r g b h s l L"  RGB to HSL (h, s, l from colorsys.rgb_to_hls; L the perceptual lightness
                     built from colorsys's conversions: the hue brightness q is the luma
                     0.52 g + 0.28 r + 0.2 b of the colour at lightness 0.5)
  "I h s l r g b"    HSL to RGB (colorsys.hls_to_rgb)
"""

import colorsys

N = 17


def perceptual_lightness(h, s, l):
    r, g, b = colorsys.hls_to_rgb(h, 0.5, s)
    q = 0.52 * g + 0.28 * r + 0.2 * b
    return l * 2.0 * q if l <= 0.5 else (l - 0.5) * 2.0 * (1.0 - q) + q


def main():
    out = []
    steps = [i / (N - 1) for i in range(N)]
    for r in steps:
        for g in steps:
            for b in steps:
                h, l, s = colorsys.rgb_to_hls(r, g, b)
                out.append("F %.9g %.9g %.9g %.9g %.9g %.9g %.9g"
                           % (r, g, b, h, s, l, perceptual_lightness(h, s, l)))
    for h in steps:
        for s in steps:
            for l in steps:
                r, g, b = colorsys.hls_to_rgb(h, l, s)
                out.append("I %.9g %.9g %.9g %.9g %.9g %.9g" % (h, s, l, r, g, b))
    print("\n".join(out))


if __name__ == "__main__":
    main()
