#!/usr/bin/python3
"""Decompiles the module's resources with windres and checks the main dialog's template: its
title, font, size and styles, and every item's id, window class, caption and style bits; and the
brick sphere dialog's colour boxes: the bitmap beside box 11 + k, read out of the module, is
drawn in the colour that the plan draws palette colour k + 1 with."""
import argparse
import collections
import re
import struct
import subprocess
import sys

import pefile

WS_VISIBLE, WS_TABSTOP, WS_BORDER, WS_VSCROLL = 0x10000000, 0x10000, 0x800000, 0x200000
WS_POPUP, WS_CAPTION, DS_MODALFRAME, WS_EX_STATICEDGE = 0x80000000, 0xC00000, 0x80, 0x20000
ES_AUTOHSCROLL, CBS_DROPDOWNLIST, CBS_NOINTEGRALHEIGHT = 0x80, 0x3, 0x400
BS_DEFPUSHBUTTON, BS_AUTOCHECKBOX, BS_OWNERDRAW, BS_ICON, SS_BITMAP = 0x1, 0x3, 0xB, 0x40, 0xE

ICON_BUTTONS = {33: "-", 32: "+", 35: "&Load", 26: "&Save", 74: "&Undo", 72: "&Dice", 46: "C&onstrained",
                75: "r&eset", 9: "Little Planet", 40: "PSD with size", 65: "Cu&be", 64: "L&ego", 83: "F&acet",
                15: "Z", 99: "A", 110: "A", 13: "A", 97: "B", 94: "A", 81: "B"}
DOTS = [10, 47, 113, 112, 111, 108, 80, 78, 27, 6, 29, 20, 68, 66, 42, 87, 77, 44, 24, 88, 95, 89, 19, 14, 16]
LABELS = [36, 56, 38, 102, 58, 82, 60, 62, 53, 41, 22, 50, 70, 49, 116, 54, 84, 23, 79, 117, 31]
SLIDERS = [37, 57, 39, 103, 59, 61]


def Expected():
    """id -> (class, caption or None, style bits that must be set, bits that must be clear)."""
    items = {}
    for i in (85, 86, 91, 92, 93, 104):
        items[i] = ("edit", None, WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP, 0)
    for i in (12, 21, 51, 52, 73):
        items[i] = ("combobox", None, WS_VISIBLE | CBS_DROPDOWNLIST | WS_VSCROLL | CBS_NOINTEGRALHEIGHT, 0)
    items[2] = ("button", "&Cancel", WS_VISIBLE, 0xF)
    items[3] = ("button", "OK", WS_VISIBLE | BS_DEFPUSHBUTTON, 0xE)
    items[34] = ("button", None, WS_VISIBLE, 0xF)
    for i, caption in ICON_BUTTONS.items():
        items[i] = ("button", caption, WS_VISIBLE | BS_ICON, 0)
    for i in (4, 28, 30, 48, 71, 90, 105, 118):
        items[i] = ("button", "", WS_VISIBLE | BS_AUTOCHECKBOX, 0)
    for i in (7, 8):
        items[i] = ("button", "&clr", WS_VISIBLE | BS_OWNERDRAW, 0)
    items[25] = ("static", "165", WS_VISIBLE | SS_BITMAP, 0)
    for i in [18, 76, 98] + LABELS + SLIDERS + DOTS:
        items[i] = ("static", None, 0, WS_VISIBLE)
    return items


KEYWORD_CLASS = {"EDITTEXT": "edit", "COMBOBOX": "combobox", "PUSHBUTTON": "button", "DEFPUSHBUTTON": "button",
                 "USERBUTTON": "button", "AUTOCHECKBOX": "button", "CHECKBOX": "button", "LTEXT": "static"}
ITEM = re.compile(r'^\s*(\w+)\s+(?:("(?:[^"]|"")*"|\d+),\s*)?(-?\d+),\s*(?:"(\w+)",\s*(0x[0-9a-fA-F]+|\d+),|'
                  r'(-?\d+),\s*(-?\d+),\s*(-?\d+),\s*(-?\d+),\s*(0x[0-9a-fA-F]+|\d+))')


def Parse(text):
    start = text.find('"DISSOLVESANSPARAM" DIALOGEX')
    if start < 0:
        raise ValueError("no DISSOLVESANSPARAM dialog")
    block = text[start:text.index("\nEND", start)]
    header, body = block.split("\nBEGIN", 1)
    items = {}
    for line in body.splitlines():
        m = ITEM.match(line)
        if not m:
            continue
        keyword, caption, ident = m.group(1), m.group(2), int(m.group(3))
        if keyword == "CONTROL":
            cls, style = m.group(4).lower(), int(m.group(5), 0)
        else:
            cls, style = KEYWORD_CLASS.get(keyword, keyword.lower()), int(m.group(10), 0)
        if caption and caption.startswith('"'):
            caption = caption[1:-1].replace('""', '"')
        items[ident] = (cls, caption, style, keyword)
    return header, items


# The brick palette's drawing colours by index, with the names the statistics page lists.
BRICK_DRAWING = {1: ("black", (50, 50, 50)), 2: ("blue", (0, 0, 255)), 3: ("green", (0, 150, 80)),
                 4: ("red", (255, 0, 0)), 5: ("white", (250, 250, 250)), 6: ("yellow", (255, 223, 0)),
                 7: ("light grey", (210, 210, 210)), 8: ("dark grey", (128, 128, 128)),
                 9: ("brown", (102, 51, 0)), 10: ("sand red", (203, 149, 137)), 11: ("tan", (204, 170, 102)),
                 12: ("green-gray", (139, 172, 150))}
BOX = re.compile(r'^\s*AUTOCHECKBOX\s+"",\s*(\d+),\s*(\d+),\s*(\d+),')
PICTURE = re.compile(r'^\s*CONTROL\s+(\d+),\s*\d+,\s*"STATIC",\s*0x[0-9a-fA-F]+,\s*(\d+),\s*(\d+),')


def BoxBitmaps(text):
    """Box id -> the id of the bitmap that stands right of it in its row of CHOOSEPSDLEGO."""
    start = text.find('"CHOOSEPSDLEGO" DIALOG')
    if start < 0:
        raise ValueError("no CHOOSEPSDLEGO dialog")
    block = text[start:text.index("\nEND", start)]
    boxes, pictures = {}, []
    for line in block.splitlines():
        if m := BOX.match(line):
            boxes[int(m.group(1))] = (int(m.group(2)), int(m.group(3)))
        elif m := PICTURE.match(line):
            pictures.append((int(m.group(1)), int(m.group(2)), int(m.group(3))))
    found = {}
    for box, (x, y) in boxes.items():
        beside = sorted((px, picture) for picture, px, py in pictures if py == y and px > x)
        if beside:
            found[box] = beside[0][1]
    return found


def BitmapColour(pe, ident):
    """The colour most of a bitmap resource's pixels have (a 24-bit DIB), or None."""
    root = getattr(pe, "DIRECTORY_ENTRY_RESOURCE", None)
    for type_entry in root.entries if root else []:
        if type_entry.id != pefile.RESOURCE_TYPE["RT_BITMAP"]:
            continue
        for name_entry in type_entry.directory.entries:
            if name_entry.id != ident:
                continue
            data_entry = name_entry.directory.entries[0].data.struct
            dib = pe.get_data(data_entry.OffsetToData, data_entry.Size)
            size, width, height, _, bits = struct.unpack_from("<IiiHH", dib, 0)
            if bits != 24:
                return None
            row = (width * 3 + 3) & ~3
            counts = collections.Counter()
            for y in range(abs(height)):
                for x in range(width):
                    b, g, r = dib[size + y * row + 3 * x:size + y * row + 3 * x + 3]
                    counts[(r, g, b)] += 1
            return counts.most_common(1)[0][0]
    return None


def BrickBoxFaults(text, module):
    faults = []
    beside = BoxBitmaps(text)
    pe = pefile.PE(module)
    for k in range(12):
        box = 11 + k
        name, want = BRICK_DRAWING[k + 1]
        if box not in beside:
            faults.append("brick box %d has no bitmap beside it" % box)
            continue
        got = BitmapColour(pe, beside[box])
        if got != want:
            faults.append("brick box %d (bit %d, %s) shows bitmap %d in %s, not %s" % (box, k, name, beside[box], got, want))
    return faults


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--windres", required=True)
    parser.add_argument("module")
    args = parser.parse_args()
    text = subprocess.run([args.windres, "-i", args.module, "-J", "coff", "-O", "rc"], check=True,
                          capture_output=True, text=True, errors="replace").stdout
    header, items = Parse(text)
    faults = []
    if 'DIALOGEX 0, 0, 546, 391' not in header:
        faults.append("the dialog is not 546 x 391 dialog units")
    if 'CAPTION "Tarvola 2"' not in header:
        faults.append("the title is not \"Tarvola 2\"")
    if 'FONT 8, "MS Sans Serif"' not in header:
        faults.append("the font is not MS Sans Serif 8")
    style = int(re.search(r"STYLE (0x[0-9a-fA-F]+)", header).group(1), 16)
    exstyle = int((re.search(r"EXSTYLE (0x[0-9a-fA-F]+)", header) or re.search("()", "")).group(1) or "0", 16)
    if style & (WS_POPUP | WS_CAPTION | DS_MODALFRAME) != WS_POPUP | WS_CAPTION | DS_MODALFRAME:
        faults.append("dialog style 0x%x lacks pop-up, caption or modal frame" % style)
    if not exstyle & WS_EX_STATICEDGE:
        faults.append("the dialog has no static edge")
    expected = Expected()
    for ident, (cls, caption, must, mustNot) in sorted(expected.items()):
        if ident not in items:
            faults.append("item %d is missing" % ident)
            continue
        got_cls, got_caption, got_style, keyword = items[ident]
        if got_cls != cls:
            faults.append("item %d is a %s (%s), not a %s" % (ident, got_cls, keyword, cls))
        if caption is not None and got_caption != caption:
            faults.append("item %d reads %r, not %r" % (ident, got_caption, caption))
        if cls == "button" and (must & 0xF) != (got_style & 0xF):
            faults.append("item %d has button type 0x%x, not 0x%x" % (ident, got_style & 0xF, must & 0xF))
        if got_style & must != must:
            faults.append("item %d style 0x%x lacks 0x%x" % (ident, got_style, must & ~got_style))
        if got_style & mustNot & ~0xF:
            faults.append("item %d style 0x%x has 0x%x" % (ident, got_style, got_style & mustNot & ~0xF))
    extra = sorted(set(items) - set(expected))
    if extra:
        faults.append("items not in the table: %s" % extra)
    faults += BrickBoxFaults(text, args.module)
    for fault in faults:
        print("check_dialog_resource: " + fault, file=sys.stderr)
    print("check_dialog_resource: %d items and 12 brick colour boxes checked" % len(expected))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
