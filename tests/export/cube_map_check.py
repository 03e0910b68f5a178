#!/usr/bin/env python3
"""Reassembles the six files of a cube map with ffmpeg's v360 filter and compares the
equirectangular picture it makes with the source the cube map was exported from.

Usage: cube_map_check.py SOURCE.ppm WIDTH HEIGHT PREFIX

PREFIX_d.psd, PREFIX_u.psd, PREFIX_l.psd, PREFIX_b.psd, PREFIX_r.psd and PREFIX_f.psd are read
with psd-tools and laid side by side in v360's default six-by-one order (right, left, up,
down, front, back); the faces go in unturned. v360 turns the strip into a WIDTH x HEIGHT
equirectangular picture, which is compared with the source pixel by pixel, on the 0..255 scale,
leaving out the rows within 5 degrees of the poles, where one pixel of the picture spans many
of a face. Prints "mean", "max" and "p99" (the 99th percentile) of the absolute differences,
and the face sides.
"""
import os
import subprocess
import sys
import tempfile

import numpy as np
from psd_tools import PSDImage


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    parts = data.split(maxsplit=4)
    width, height = int(parts[1]), int(parts[2])
    pixels = np.frombuffer(parts[4][: width * height * 3], dtype=np.uint8)
    return pixels.reshape(height, width, 3)


def main():
    source_path, width, height, prefix = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
    faces = {}
    for suffix in "dulbrf":
        psd = PSDImage.open("%s_%s.psd" % (prefix, suffix))
        faces[suffix] = np.clip(np.rint(psd.numpy()[:, :, :3] * 255.0), 0, 255).astype(np.uint8)
    side = faces["f"].shape[0]
    strip = np.concatenate([faces[s] for s in "rludfb"], axis=1)
    with tempfile.TemporaryDirectory() as work:
        strip_path = os.path.join(work, "strip.ppm")
        out_path = os.path.join(work, "equirect.ppm")
        with open(strip_path, "wb") as f:
            f.write(b"P6 %d %d 255\n" % (strip.shape[1], strip.shape[0]))
            f.write(strip.tobytes())
        subprocess.run(["ffmpeg", "-v", "error", "-y", "-i", strip_path, "-vf",
                        "v360=input=c6x1:output=e:w=%d:h=%d:interp=cubic" % (width, height),
                        "-frames:v", "1", out_path], check=True)
        result = read_ppm(out_path).astype(np.int32)
    source = read_ppm(source_path).astype(np.int32)
    margin = int(round(height * 5 / 180))
    difference = np.abs(result - source)[margin:height - margin]
    print("side", side)
    print("mean", float(difference.mean()))
    print("p99", float(np.percentile(difference, 99)))
    print("max", int(difference.max()))


main()
