#!/usr/bin/env python3
"""Generates export/FrameImages.cpp, the four GIF pictures that frame every picture of the HTML
pages with a soft grey shadow: top.gif 94 x 2, left.gif 3 x 88, right.gif 3 x 88, bottom.gif 94 x 5.

Each picture is a GIF89a file with a 16-entry grey global colour table, one graphic control
extension and one image whose LZW data fills a single sub-block. The shadow falls to the lower
right of the framed picture: the top band and the sides are light (greys 207 to 255), the bottom
band darker (156 to 255), each darkest next to the picture and fading outwards and towards the
far ends. The greys are dithered from the smooth shade with a small seeded noise; the seed of
each picture is the first that gives the file its fixed length (125, 154, 155 and 224 bytes).

Usage: python3 tests/export/frame_gifs.py > export/FrameImages.cpp
"""
import sys

# The colour table: eight light greys from 255 down to 207 for the top and the sides, then eight
# darker ones from 199 down to 156 for the bottom.
GREYS = [round(255 - i * 48 / 7) for i in range(8)] + [round(199 - i * 43 / 7) for i in range(8)]

PICTURES = [
    # name, width, height, file length
    ("top", 94, 2, 125),
    ("left", 3, 88, 154),
    ("right", 3, 88, 155),
    ("bottom", 94, 5, 224),
]


def ramp(t):
    """0 at t <= 0, 1 at t >= 1, smooth between."""
    t = min(1.0, max(0.0, t))
    return t * t * (3 - 2 * t)


def shade(name, x, y, width, height):
    """The darkness of a pixel, 0 white to 1 the darkest grey of the picture's range."""
    if name == "top":
        # Only the row next to the picture darkens, and only right of the shadow's offset.
        return (0.35 if y == 1 else 0.08) * ramp((x - 4) / 10)
    if name == "left":
        # The lit side: faint, darkening towards the picture (column 2), fading at the top.
        return (0.15 + 0.2 * x) * ramp((y - 3) / 12)
    if name == "right":
        # The shadow side: darkest next to the picture (column 0), fading outwards and at the top.
        return (1.0 - 0.4 * x) * ramp((y - 5) / 14)
    # The bottom band: darkest next to the picture (row 0), fading downwards, lighter at the left
    # end where the shadow begins and at the right end where it turns the corner.
    return (1.0 - 0.22 * y) * ramp((x - 3) / 12) * (1.0 - 0.3 * ramp((x - 86) / 8))


def grey_index(name, darkness, noise):
    """The table entry for a darkness dithered by noise in -0.5..0.5 of a step."""
    if name == "bottom":
        levels = [0] + list(range(8, 16))  # white, then the dark greys
    else:
        levels = list(range(8))  # the light greys
    position = darkness * (len(levels) - 1) + noise
    return levels[min(len(levels) - 1, max(0, int(round(position))))]


class Noise:
    """A small linear congruential generator, so that the pictures do not depend on Python's."""

    def __init__(self, seed):
        self.state = (seed * 2654435761 + 12345) & 0xFFFFFFFF

    def next(self):
        self.state = (self.state * 1103515245 + 12345) & 0x7FFFFFFF
        return (self.state >> 8) / float(1 << 23) - 0.5


def pixels(name, width, height, seed, amplitude):
    noise = Noise(seed)
    return [grey_index(name, shade(name, x, y, width, height), amplitude * noise.next())
            for y in range(height) for x in range(width)]


def lzw(indices, min_code_size=4):
    """GIF's variable-length LZW: a clear code first, the end code last, codes packed from the
    low bits."""
    clear = 1 << min_code_size
    end = clear + 1
    codes = []

    def reset():
        return {(i,): i for i in range(clear)}, end + 1, min_code_size + 1

    table, next_code, size = reset()
    codes.append((clear, size))
    current = (indices[0],)
    for index in indices[1:]:
        extended = current + (index,)
        if extended in table:
            current = extended
            continue
        codes.append((table[current], size))
        if next_code < 4096:
            table[extended] = next_code
            next_code += 1
            if next_code > (1 << size) and size < 12:
                size += 1
        else:
            codes.append((clear, size))
            table, next_code, size = reset()
        current = (index,)
    codes.append((table[current], size))
    codes.append((end, size))
    out = bytearray()
    bits = 0
    count = 0
    for code, width in codes:
        bits |= code << count
        count += width
        while count >= 8:
            out.append(bits & 255)
            bits >>= 8
            count -= 8
    if count:
        out.append(bits & 255)
    return bytes(out)


def gif(width, height, indices):
    data = lzw(indices)
    if len(data) > 255:
        return None
    out = bytearray(b"GIF89a")
    out += width.to_bytes(2, "little") + height.to_bytes(2, "little")
    out += bytes([0xF3, 0, 0])  # global table of 16 entries, 8-bit colour resolution
    for g in GREYS:
        out += bytes([g, g, g])
    out += bytes([0x21, 0xF9, 4, 0, 0, 0, 0, 0])  # graphic control: no delay, no transparency
    out += bytes([0x2C, 0, 0, 0, 0]) + width.to_bytes(2, "little") + height.to_bytes(2, "little") + bytes([0])
    out += bytes([4, len(data)]) + data + bytes([0, 0x3B])
    return bytes(out)


def find(name, width, height, length):
    for step in range(1, 41):
        amplitude = step / 20
        for seed in range(500):
            data = gif(width, height, pixels(name, width, height, seed, amplitude))
            if data is not None and len(data) == length:
                return data, seed, amplitude
    raise SystemExit("no seed gives %s.gif %d bytes" % (name, length))


def main():
    out = sys.stdout
    out.write("// The four frame pictures of the HTML pages, generated by tests/export/frame_gifs.py: GIF89a\n")
    out.write("// files with a 16-entry grey colour table that draw a soft shadow round a picture.\n")
    out.write('#include "export/FrameImages.h"\n\n')
    out.write("namespace {\n\n")
    for name, width, height, length in PICTURES:
        data, seed, amplitude = find(name, width, height, length)
        out.write("// %d x %d, dither seed %d at amplitude %.2f.\n" % (width, height, seed, amplitude))
        out.write("constexpr uint8_t k%sGif[%d] = {\n" % (name.capitalize(), len(data)))
        for start in range(0, len(data), 16):
            out.write("    " + ", ".join("0x%02X" % b for b in data[start:start + 16]) + ",\n")
        out.write("};\n\n")
    out.write("}  // namespace\n\n")
    out.write("const FrameImage kFrameImages[kFrameImageCount] = {\n")
    for name, width, height, length in PICTURES:
        out.write('    {"%s.gif", k%sGif, %d},\n' % (name, name.capitalize(), length))
    out.write("};\n")


main()
