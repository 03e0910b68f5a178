#!/usr/bin/python3
"""Draws the dialogs' bitmaps, icons and cursors into a folder, for the resource compiler.

The artwork is plain: flat colours, a 5 x 7 pixel font for the words on the buttons, simple
shapes. Only the sizes bind the dialogs' geometry; everything else here is a look.
usage: artwork.py OUTPUT_FOLDER"""
import math
import os
import struct
import sys

# 5 x 7 glyphs, one string of five characters per row.
FONT = {
    "A": [" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"],
    "B": ["#### ", "#   #", "#   #", "#### ", "#   #", "#   #", "#### "],
    "C": [" ####", "#    ", "#    ", "#    ", "#    ", "#    ", " ####"],
    "D": ["#### ", "#   #", "#   #", "#   #", "#   #", "#   #", "#### "],
    "E": ["#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"],
    "F": ["#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#    "],
    "H": ["#   #", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"],
    "I": ["#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "#####"],
    "K": ["#   #", "#  # ", "# #  ", "##   ", "# #  ", "#  # ", "#   #"],
    "L": ["#    ", "#    ", "#    ", "#    ", "#    ", "#    ", "#####"],
    "N": ["#   #", "##  #", "# # #", "#  ##", "#   #", "#   #", "#   #"],
    "O": [" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "],
    "P": ["#### ", "#   #", "#   #", "#### ", "#    ", "#    ", "#    "],
    "Q": [" ### ", "#   #", "#   #", "#   #", "# # #", "#  # ", " ## #"],
    "R": ["#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"],
    "S": [" ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "],
    "T": ["#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "],
    "U": ["#   #", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "],
    "V": ["#   #", "#   #", "#   #", "#   #", "#   #", " # # ", "  #  "],
    "Z": ["#####", "    #", "   # ", "  #  ", " #   ", "#    ", "#####"],
    "G": [" ####", "#    ", "#    ", "# ###", "#   #", "#   #", " ### "],
    "J": ["  ###", "   # ", "   # ", "   # ", "#  # ", "#  # ", " ##  "],
    "M": ["#   #", "## ##", "# # #", "#   #", "#   #", "#   #", "#   #"],
    "W": ["#   #", "#   #", "#   #", "# # #", "# # #", "## ##", "#   #"],
    "X": ["#   #", "#   #", " # # ", "  #  ", " # # ", "#   #", "#   #"],
    "Y": ["#   #", "#   #", " # # ", "  #  ", "  #  ", "  #  ", "  #  "],
    "2": [" ### ", "#   #", "    #", "   # ", "  #  ", " #   ", "#####"],
    " ": ["     ", "     ", "     ", "     ", "     ", "     ", "     "],
    ",": ["     ", "     ", "     ", "     ", "     ", "  #  ", " #   "],
    ":": ["     ", "  #  ", "     ", "     ", "     ", "  #  ", "     "],
    "+": ["     ", "  #  ", "  #  ", "#####", "  #  ", "  #  ", "     "],
    "-": ["     ", "     ", "     ", "#####", "     ", "     ", "     "],
    "i": ["  #  ", "     ", " ##  ", "  #  ", "  #  ", "  #  ", " ### "],
    "9": [" ### ", "#   #", "#   #", " ####", "    #", "    #", " ### "],
    "0": [" ### ", "#   #", "#  ##", "# # #", "##  #", "#   #", " ### "],
}

BLACK = (0, 0, 0)
WHITE = (255, 255, 255)


class Canvas:
    def __init__(self, width, height, colour=(0, 0, 0), alpha=255):
        self.width, self.height = width, height
        self.pixels = [[(colour[0], colour[1], colour[2], alpha) for _ in range(width)] for _ in range(height)]

    def put(self, x, y, colour, alpha=255):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y][x] = (colour[0], colour[1], colour[2], alpha)

    def fill(self, left, top, right, bottom, colour, alpha=255):
        for y in range(top, bottom):
            for x in range(left, right):
                self.put(x, y, colour, alpha)

    def frame(self, left, top, right, bottom, colour):
        for x in range(left, right):
            self.put(x, top, colour)
            self.put(x, bottom - 1, colour)
        for y in range(top, bottom):
            self.put(left, y, colour)
            self.put(right - 1, y, colour)

    def disc(self, cx, cy, radius, colour, alpha=255):
        for y in range(self.height):
            for x in range(self.width):
                if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= radius * radius:
                    self.put(x, y, colour, alpha)

    def text(self, x, y, word, colour):
        for ch in word:
            for row, bits in enumerate(FONT[ch]):
                for col, bit in enumerate(bits):
                    if bit == "#":
                        self.put(x + col, y + row, colour)
            x += 6

    def centred_text(self, word, colour):
        width = 6 * len(word) - 1
        self.text((self.width - width) // 2, (self.height - 7) // 2, word, colour)


def bmp_bytes(canvas):
    """A bottom-up 24-bit BMP file."""
    row_bytes = (canvas.width * 3 + 3) & ~3
    data = bytearray()
    for y in range(canvas.height - 1, -1, -1):
        row = bytearray()
        for r, g, b, _ in canvas.pixels[y]:
            row += bytes((b, g, r))
        row += bytes(row_bytes - len(row))
        data += row
    header = struct.pack("<IiiHHIIiiII", 40, canvas.width, canvas.height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    return b"BM" + struct.pack("<IHHI", 14 + len(header) + len(data), 0, 0, 14 + len(header)) + header + data


def bmp_bytes_palette(canvas):
    """A bottom-up 8-bit BMP file with a palette of the picture's colours (at most 256)."""
    colours = sorted({(r, g, b) for row in canvas.pixels for r, g, b, _ in row})
    if len(colours) > 256:
        raise ValueError("more than 256 colours")
    index = {c: i for i, c in enumerate(colours)}
    row_bytes = (canvas.width + 3) & ~3
    data = bytearray()
    for y in range(canvas.height - 1, -1, -1):
        row = bytearray(index[(r, g, b)] for r, g, b, _ in canvas.pixels[y])
        row += bytes(row_bytes - len(row))
        data += row
    palette = b"".join(bytes((b, g, r, 0)) for r, g, b in colours) + bytes(4 * (256 - len(colours)))
    header = struct.pack("<IiiHHIIiiII", 40, canvas.width, canvas.height, 1, 8, 0, len(data), 2835, 2835, 256, 0)
    offset = 14 + len(header) + len(palette)
    return b"BM" + struct.pack("<IHHI", offset + len(data), 0, 0, offset) + header + palette + data


def icon_image(canvas):
    """The DIB of one icon or cursor image: 32-bit colour with alpha, then the AND mask."""
    xor = bytearray()
    for y in range(canvas.height - 1, -1, -1):
        for r, g, b, a in canvas.pixels[y]:
            xor += bytes((b, g, r, a))
    mask_row = ((canvas.width + 31) // 32) * 4
    mask = bytearray()
    for y in range(canvas.height - 1, -1, -1):
        row = bytearray(mask_row)
        for x, (_, _, _, a) in enumerate(canvas.pixels[y]):
            if a == 0:
                row[x // 8] |= 0x80 >> (x % 8)
        mask += row
    header = struct.pack("<IiiHHIIiiII", 40, canvas.width, canvas.height * 2, 1, 32, 0, len(xor) + len(mask),
                         0, 0, 0, 0)
    return header + xor + mask


def icon_file(canvas, cursor=None):
    """An .ico file, or a .cur file with the hot spot `cursor`, of one image."""
    image = icon_image(canvas)
    kind = 2 if cursor else 1
    planes_or_x, bits_or_y = cursor if cursor else (1, 32)
    entry = struct.pack("<BBBBHHII", canvas.width % 256, canvas.height % 256, 0, 0, planes_or_x, bits_or_y,
                        len(image), 6 + 16)
    return struct.pack("<HHH", 0, kind, 1) + entry + image


def background():
    c = Canvas(865, 644, (236, 236, 236))
    # The control column and the picture side in slightly different greys, a line between them.
    c.fill(0, 0, 344, 644, (228, 230, 234))
    for y in range(644):
        c.put(344, y, (200, 200, 206))
    c.fill(347, 490, 865, 644, (240, 240, 240))
    return c


def track():
    c = Canvas(240, 12, (228, 230, 234))
    c.fill(0, 4, 238, 8, (170, 172, 180))
    c.frame(0, 3, 238, 9, (110, 112, 120))
    for x in range(0, 238, 19):
        c.put(x + 6, 10, (140, 140, 150))
    return c


def knob():
    c = Canvas(12, 10, (60, 90, 160))
    c.frame(0, 0, 12, 10, (20, 30, 70))
    c.fill(2, 2, 10, 4, (120, 150, 220))
    return c


def dot_frame():
    c = Canvas(96, 96, (255, 255, 255))
    c.frame(0, 0, 96, 96, (90, 90, 96))
    c.frame(1, 1, 95, 95, (180, 180, 186))
    c.frame(2, 2, 94, 94, (210, 210, 214))
    c.frame(3, 3, 93, 93, (240, 240, 240))
    return c


def dot(fill, ring, highlighted):
    c = Canvas(8, 8, (236, 236, 236))
    c.disc(4, 4, 4, (90, 90, 96))
    c.disc(4, 4, 3, fill)
    if ring:
        c.disc(4, 4, 1.5, WHITE)
    if highlighted:
        for y in range(8):
            for x in range(8):
                r, g, b, a = c.pixels[y][x]
                if (x + 0.5 - 4) ** 2 + (y + 0.5 - 4) ** 2 <= 9:
                    c.put(x, y, (r // 2, g // 2, b // 2))
    return c


def logo():
    c = Canvas(24, 24, (236, 236, 236))
    c.disc(12, 12, 11, (40, 70, 140))
    c.disc(12, 12, 10, (80, 130, 210))
    for k in range(3):
        y = 6 + 6 * k
        half = int(math.sqrt(max(0, 100 - (y - 12) ** 2)))
        for x in range(12 - half, 12 + half):
            c.put(x, y, (200, 220, 250))
    for y in range(2, 22):
        c.put(12, y, (200, 220, 250))
    return c


def word_icon(word, width, height, colour=(30, 40, 90)):
    c = Canvas(width, height, (0, 0, 0), alpha=0)
    c.centred_text(word, colour)
    return c


def word_canvas(word, width, height):
    c = Canvas(width, height, (236, 236, 236))
    c.centred_text(word, (30, 40, 90))
    return c


def cycle_icon():
    c = Canvas(16, 16, (0, 0, 0), alpha=0)
    for row in range(7):
        for col in range(row if row < 4 else 6 - row):
            c.put(6 + col, 4 + row, (30, 40, 90))
    return c


def hand_cursor():
    c = Canvas(32, 32, (0, 0, 0), alpha=0)
    c.fill(8, 10, 20, 22, WHITE)
    c.frame(8, 10, 20, 22, BLACK)
    for finger in range(4):
        c.fill(8 + 3 * finger, 4, 10 + 3 * finger, 11, WHITE)
        c.frame(8 + 3 * finger, 4, 11 + 3 * finger, 11, BLACK)
    return c


def move_cursor():
    c = Canvas(32, 32, (0, 0, 0), alpha=0)
    for k in range(-9, 10):
        for w in (-1, 0, 1):
            c.put(15 + k, 15 + w, BLACK)
            c.put(15 + w, 15 + k, BLACK)
    for k in range(4):
        for w in range(-k, k + 1):
            c.put(15 + w, 6 + k - 3, BLACK)
            c.put(15 + w, 24 - k + 3, BLACK)
            c.put(6 + k - 3, 15 + w, BLACK)
            c.put(24 - k + 3, 15 + w, BLACK)
    return c


def big_text(c, x, y, word, colour, scale):
    """The 5 x 7 font drawn at a whole-number scale."""
    for ch in word:
        for row, bits in enumerate(FONT[ch]):
            for col, bit in enumerate(bits):
                if bit == "#":
                    c.fill(x + col * scale, y + row * scale, x + (col + 1) * scale, y + (row + 1) * scale, colour)
        x += 6 * scale


def banner():
    c = Canvas(303, 75, WHITE)
    big_text(c, 10, 12, "TARVOLA 2", (40, 70, 140), 5)
    c.text(12, 60, "SPHERES REDRAWN", (90, 90, 96))
    return c


def info_lines():
    return ["LATITUDE, LONGITUDE, SPIN: TURN THE SPHERE",
            "FOV: HOW MUCH OF THE SPHERE A VIEW SHOWS",
            "INPUT: HOW THE IMAGE MAPS THE SPHERE",
            "OUTPUT: HOW THE RESULT REDRAWS IT",
            "GLUE: HOW THE RESULT MEETS THE IMAGE",
            "TABS, FACES: FOR POLYHEDRA AND THEIR NETS",
            "MEMORY DOTS: CLICK TO STORE, CLICK AGAIN TO RECALL",
            "UNDO: PRESS AGAIN TO REDO"]


def info_picture():
    c = Canvas(695, 560, WHITE)
    c.frame(0, 0, 695, 560, (90, 90, 96))
    c.disc(560, 140, 100, (80, 130, 210))
    for k in range(-3, 4):
        y = 140 + 28 * k
        half = int(math.sqrt(max(0, 100 * 100 - (y - 140) ** 2)))
        for x in range(560 - half, 560 + half):
            c.put(x, y, (200, 220, 250))
    for i, line in enumerate(info_lines()):
        big_text(c, 24, 270 + 34 * i, line, (30, 40, 90), 2)
    return c


def error_icon():
    c = Canvas(32, 32, (0, 0, 0), alpha=0)
    c.disc(16, 16, 15, (180, 20, 20))
    c.disc(16, 16, 13, (230, 50, 50))
    for k in range(-7, 8):
        for w in (-1, 0, 1):
            c.put(16 + k + w, 16 + k, WHITE)
            c.put(16 + k + w, 16 - k, WHITE)
    return c


def brick_swatch(colour):
    c = Canvas(18, 18, colour)
    c.frame(0, 0, 18, 18, (60, 60, 60))
    c.disc(9, 9, 4, tuple(min(255, v + 40) for v in colour))
    return c


# The brick sphere's twelve colours beside check boxes 11 to 22: box 11 + k enables palette colour
# k + 1, and its bitmap shows the colour the plan and the preview draw that colour with.
BRICK_COLOURS = {187: (50, 50, 50),     # 1 black
                 176: (0, 0, 255),      # 2 blue
                 181: (0, 150, 80),     # 3 green
                 182: (255, 0, 0),      # 4 red
                 183: (250, 250, 250),  # 5 white
                 184: (255, 223, 0),    # 6 yellow
                 185: (210, 210, 210),  # 7 light grey
                 186: (128, 128, 128),  # 8 dark grey
                 172: (102, 51, 0),     # 9 brown
                 173: (203, 149, 137),  # 10 sand red
                 174: (204, 170, 102),  # 11 tan
                 175: (139, 172, 150)}  # 12 green-gray


def dialog_artwork():
    """Every picture of the dialogs: (file name, bytes)."""
    files = [
        ("bitmap239.bmp", bmp_bytes_palette(background())),
        ("bitmap177.bmp", bmp_bytes(track())),
        ("bitmap120.bmp", bmp_bytes(knob())),
        ("bitmap217.bmp", bmp_bytes(dot_frame())),
        ("bitmap165.bmp", bmp_bytes(logo())),
        ("bitmap219.bmp", bmp_bytes_palette(info_picture())),
        ("bitmap192.bmp", bmp_bytes(banner())),
        ("bitmap127.bmp", bmp_bytes(logo())),
        ("bitmap136.bmp", bmp_bytes(word_canvas("i", 16, 16))),
    ]
    grey, green, blue, red, orange = (200, 200, 204), (60, 170, 80), (70, 110, 200), (210, 50, 50), (235, 140, 40)
    dots = {203: (grey, False, False), 210: (grey, False, True), 215: (green, False, False),
            216: (green, False, True), 213: (blue, False, False), 214: (blue, False, True),
            208: (red, True, False), 212: (red, True, True), 202: (orange, True, False), 211: (orange, True, True)}
    for number, (fill, ring, highlighted) in dots.items():
        files.append(("bitmap%d.bmp" % number, bmp_bytes(dot(fill, ring, highlighted))))
    words = {240: "LOAD", 241: "SAVE", 242: "UNDO", 237: "DICE", 229: "90", 225: "RESET", 247: "PLANET",
             232: "PSD", 233: "CUBE", 230: "BRICK", 234: "FACET"}
    for number, word in words.items():
        files.append(("icon%d.ico" % number, icon_file(word_icon(word, 56, 20))))
    for number, word in {169: "-", 5: "+", 236: "H", 235: "i"}.items():
        files.append(("icon%d.ico" % number, icon_file(word_icon(word, 16, 16))))
    files.append(("icon231.ico", icon_file(cycle_icon())))
    files.append(("icon148.ico", icon_file(error_icon())))
    for number, colour in BRICK_COLOURS.items():
        files.append(("bitmap%d.bmp" % number, bmp_bytes(brick_swatch(colour))))
    files.append(("cursor107.cur", icon_file(hand_cursor(), cursor=(14, 8))))
    files.append(("cursor108.cur", icon_file(move_cursor(), cursor=(15, 15))))
    return files


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for name, data in dialog_artwork():
        path = os.path.join(folder, name)
        # Unchanged files keep their time, so the resources are not compiled again for nothing.
        try:
            with open(path, "rb") as handle:
                if handle.read() == data:
                    continue
        except OSError:
            pass
        with open(path + ".part", "wb") as handle:
            handle.write(data)
        os.replace(path + ".part", path)
    return 0


if __name__ == "__main__":
    sys.exit(main())
