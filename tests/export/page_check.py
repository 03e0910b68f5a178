#!/usr/bin/env python3
"""Reads an HTML page of presets or memory dots as a browser would find its files.

Usage: page_check.py PAGE.html

The page is parsed as ISO-8859-1 with Python's HTML parser. Prints (UTF-8), one per line:
"img SRC WIDTH HEIGHT EXISTS SIZE" for every picture (EXISTS 1 when the address, undone of its
%xx escapes, names a file beside the page; SIZE the picture's own width x height as Pillow
decodes it, or "-"); "caption TEXT" for every caption in page order, entities resolved; "alt
TEXT" for every alt text; "rows N" the rows of the page's table; "crlf 1" when every line ends
with CR LF.
"""
import os
import sys
import urllib.parse
from html.parser import HTMLParser

from PIL import Image


class Page(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.images = []
        self.alts = []
        self.captions = []
        self.rows = 0
        self.depth = 0  # nesting of tables: the cells of the page are in the outer one
        self.caption = None

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == "table":
            self.depth += 1
        elif tag == "tr" and self.depth == 1:
            self.rows += 1
        elif tag == "img":
            self.images.append((a.get("src"), a.get("width"), a.get("height")))
            if "alt" in a:
                self.alts.append(a["alt"])
        elif tag == "font" and a.get("size") == "3":
            self.caption = ""

    def handle_endtag(self, tag):
        if tag == "table":
            self.depth -= 1
        elif tag == "font" and self.caption is not None:
            self.captions.append(self.caption)
            self.caption = None

    def handle_data(self, data):
        if self.caption is not None:
            self.caption += data


def main():
    sys.stdout.reconfigure(encoding="utf-8")
    page_path = sys.argv[1]
    folder = os.path.dirname(page_path)
    with open(page_path, "rb") as f:
        text = f.read().decode("iso-8859-1")
    page = Page()
    page.feed(text)
    page.close()
    for src, width, height in page.images:
        path = os.path.join(folder.encode(), urllib.parse.unquote_to_bytes(src))
        exists = os.path.isfile(path)
        size = "-"
        if exists:
            with Image.open(path) as image:
                image.load()
                size = "%dx%d" % image.size
        print("img %s %s %s %d %s" % (src, width, height, int(exists), size))
    for caption in page.captions:
        print("caption " + caption)
    for alt in page.alts:
        print("alt " + alt)
    print("rows %d" % page.rows)
    print("crlf %d" % int(text.count("\n") == text.count("\r\n")))


main()
