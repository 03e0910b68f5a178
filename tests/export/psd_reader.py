#!/usr/bin/env python3
"""Reads a Photoshop document with psd-tools and prints what it found, one "key value" a line.

Usage: psd_reader.py FILE.psd EXPECTED_PREFIX [FILE.psd EXPECTED_PREFIX ...]

Each key begins with the file's number among the arguments (from 1) and a dot. The files
PREFIX-layerN.f32 (layer N counted from 1) and PREFIX-merged.f32 hold the expected pixels as
float32 rows of RGBA (layers) or of the document's channels (merged), each value on the 0..1
scale psd-tools reports; the largest difference of each is reported.
"""
import os
import sys

import numpy as np
from psd_tools import PSDImage


def compare(path, actual):
    if not os.path.exists(path):
        return None
    expected = np.fromfile(path, dtype=np.float32).reshape(actual.shape)
    return float(np.max(np.abs(actual.astype(np.float64) - expected.astype(np.float64))))


def describe(path, prefix):
    psd = PSDImage.open(path)
    out = [("version", psd.version), ("width", psd.width), ("height", psd.height), ("depth", psd.depth),
           ("channels", psd.channels), ("color_mode", int(psd.color_mode)), ("layers", len(list(psd)))]
    for index, layer in enumerate(psd, start=1):
        pixels = layer.numpy()
        key = "layer%d." % index
        out += [(key + "name", layer.name), (key + "opacity", int(layer.opacity)),
                (key + "size", "%dx%d" % (layer.width, layer.height)),
                (key + "shape", "x".join(str(n) for n in pixels.shape))]
        out.append((key + "difference", compare("%s-layer%d.f32" % (prefix, index), pixels)))
    merged = psd.numpy()
    out.append(("merged.shape", "x".join(str(n) for n in merged.shape)))
    out.append(("merged.difference", compare(prefix + "-merged.f32", merged)))
    return out


def main():
    arguments = sys.argv[1:]
    for number in range(len(arguments) // 2):
        for key, value in describe(arguments[2 * number], arguments[2 * number + 1]):
            print("%d.%s" % (number + 1, key), value)


main()
