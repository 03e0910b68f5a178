#!/usr/bin/env python3
"""Reads Photoshop documents with psd-tools and writes the channel values it finds, as the file
holds them (0..255 for 8-bit documents, 0..65535 for 16-bit ones), for the tests to compare.

Usage: psd_levels.py FILE.psd [FILE.psd ...]

For each file it writes FILE.psd.merged.u16 (the merged picture) and FILE.psd.layerN.u16 (layer
N counted from 1, RGBA): rows of pixels, each value an unsigned 16-bit little-endian integer; and
prints one line per picture: "FILE PART HEIGHT WIDTH CHANNELS".
"""
import sys

import numpy as np
from psd_tools import PSDImage


def dump(path, part, pixels, full):
    # psd-tools gives each value over its depth's full scale: scaled back, every level is whole.
    values = np.rint(pixels.astype(np.float64) * full).astype("<u2")
    if values.ndim == 2:
        values = values[:, :, np.newaxis]
    values.tofile("%s.%s.u16" % (path, part))
    print(path, part, *values.shape)


def main():
    for path in sys.argv[1:]:
        psd = PSDImage.open(path)
        full = 65535.0 if psd.depth == 16 else 255.0
        for index, layer in enumerate(psd, start=1):
            dump(path, "layer%d" % index, layer.numpy(), full)
        dump(path, "merged", psd.numpy(), full)


main()
