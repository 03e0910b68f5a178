#!/usr/bin/env python3
"""Independent derivation of the sampler kernel table: prints the 2,560 entries, one per line,
group by group, each as the hexadecimal bits of its 32-bit value."""
import math
import struct


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


PI = 3.141592653


def sinc(s):
    return math.sin(PI * s) / (PI * s)


def lanczos2(t):
    if t == 0.0:
        return 1.0
    if abs(t) >= 2.0:
        return 0.0
    return sinc(t) * sinc(t / 2.0)


def lanczos_raw(p):
    base = f32(p / 128.0 - 2.0)
    raw = [0.0] * 5
    for i in range(20):
        t0 = f32(base - i / 21.0)
        for k in range(5):
            raw[k] = f32(raw[k] + lanczos2(f32(t0 + k)))
    return raw


def gaussian_raw(p):
    t0 = f32(f32(p / 128.0 - 2.0) - 0.5)
    raw = []
    for k in range(5):
        t = min(2.0, max(-2.0, f32(t0 + k)))
        raw.append(f32(f32(2.0 ** (-4.0 * t * t)) - 2.0 ** -16))
    return raw


def table(raw_of):
    groups = [[0] * 640 for _ in range(4)]
    for p in range(128):
        r = raw_of(p)
        s = f32(f32(f32(f32(r[0] + r[1]) + r[2]) + r[3]) + r[4])
        inv = f32(1.0 / s)
        w = [f32(inv * r[k]) for k in range(4)]
        w.append(f32(1.0 - f32(f32(f32(w[1] + w[0]) + w[2]) + w[3])))
        for scale, group in ((2048, 1), (32768, 2)):
            a = [int(f32(w[k] * scale)) for k in range(4)]
            a.append(scale - sum(a))
            for k in range(5):
                groups[group][128 * k + p] = a[k] & 0xFFFFFFFF
        for k in range(5):
            bits = struct.unpack("<I", struct.pack("<f", w[k]))[0]
            groups[0][128 * k + p] = bits
            groups[3][128 * k + p] = bits
    return [v for g in groups for v in g]


if __name__ == "__main__":
    import sys
    kind = sys.argv[1] if len(sys.argv) > 1 else "lanczos"
    for value in table(lanczos_raw if kind == "lanczos" else gaussian_raw):
        print("%08x" % value)
