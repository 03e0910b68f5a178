#!/usr/bin/env bash
# Writes the seeds of the image_reader harness into corpus/image_reader: small files of every
# format tarvola-host reads through OpenImageIO, in the shapes and encodings their readers take
# different roads for (OpenEXRs holding little of their display window among them), and files
# damaged the ways that once passed or ended the program (a GIF reporting its alpha channel past
# its channels, a GIF declaring a huge screen, a TIFF cut short, a JPEG-compressed TIFF cut short,
# and one cut with its directory, a TIFF with a broken strip, an uncompressed TIFF claiming more
# rows than its strip holds, a PNG claiming far more pixels than it holds, a DPX, which is not
# offered). Needs oiiotool, ImageMagick's convert and Python's Pillow (scripts/setup installs
# them).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/corpus/image_reader"
py=/usr/bin/python3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

oiio() { oiiotool "$@" 2>/dev/null; }
oiio --pattern fill:topleft=1,0,0:topright=0,1,0:bottomleft=0,0,1:bottomright=1,1,1 12x8 3 -d uint8 -o "$tmp/rgb8.tif"
oiio --pattern fill:top=0.2,0.4,0.6,1:bottom=0.9,0.1,0.3,0.5 12x8 4 -d uint16 -o "$tmp/rgba16.tif"
oiio --pattern fill:left=0:right=1 10x6 1 -d uint8 -o "$tmp/grey8.tif"

oiio "$tmp/rgb8.tif" -o rgb8.png
oiio "$tmp/rgba16.tif" -o rgba16.png
oiio "$tmp/grey8.tif" -o grey8.png
oiio "$tmp/rgb8.tif" -o baseline.jpg
oiio "$tmp/grey8.tif" -o grey.jpg
convert "$tmp/rgb8.tif" -interlace Plane progressive.jpg
oiio "$tmp/rgb8.tif" --compression none -o plain.tif
oiio "$tmp/rgba16.tif" --compression zip -o rgba16-zip.tif
oiio "$tmp/rgb8.tif" -d float --compression lzw -o float-lzw.tif
oiio "$tmp/rgb8.tif" --tile 16 16 -o tiled.tif
oiio --pattern fill:topleft=1,0,0:topright=0,1,0:bottomleft=0,0,1:bottomright=1,1,1 12x8 3 -d uint8 --compression jpeg -o jpeg.tif
oiio "$tmp/rgba16.tif" --planarconfig separate -o planar.tif
oiio "$tmp/rgba16.tif" --ch R,G,B,A,A -o five-channels.tif
oiio "$tmp/rgb8.tif" -d half -o half.exr
oiio "$tmp/rgba16.tif" -d float --tile 16 16 -o tiled-float.exr
oiio "$tmp/rgb8.tif" -d float -o small.hdr
# OpenEXRs holding little of their display window: one pixel of 8192 x 4096, whose document the
# harness's memory refuses, and a patch of 8 x 8 of 512 x 256, which it reads.
oiio --pattern constant:color=0.2,0.4,0.6,1 1x1 4 --origin +4000+2000 --fullsize 8192x4096+0+0 -d half -o sparse-pixel.exr
oiio --pattern constant:color=0.2,0.4,0.6,1 8x8 4 --origin +100+50 --fullsize 512x256+0+0 -d half -o sparse-patch.exr
$py - <<'PY'
from PIL import Image
Image.new('RGB', (8, 6), (200, 10, 10)).convert('P').save('opaque.gif')
frames = [Image.new('P', (6, 4), i) for i in range(3)]
frames[0].save('animated.gif', save_all=True, append_images=frames[1:], transparency=1)
Image.new('RGB', (7, 5), (10, 200, 30)).convert('P').save('palette.png')
# The same GIF declaring a screen of 65535 x 65535 pixels.
data = bytearray(open('opaque.gif', 'rb').read())
data[6:10] = (65535).to_bytes(2, 'little') * 2
open('huge-screen.gif', 'wb').write(data)
# A PNG whose header claims 30000 x 30000 pixels over one empty data block.
import struct, zlib
def chunk(kind, body):
    return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body))
png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', 30000, 30000, 8, 2, 0, 0, 0))
png += chunk(b'IDAT', zlib.compress(b'')) + chunk(b'IEND', b'')
open('claims-huge.png', 'wb').write(png)
PY
# A TIFF of two strips cut by its last byte, and one whose second strip's compressed data is
# overwritten.
oiio "$tmp/rgba16.tif" --compression zip --attrib tiff:RowsPerStrip 4 -o "$tmp/strips.tif"
head -c -1 "$tmp/strips.tif" > truncated.tif
# A JPEG-compressed TIFF cut by its last byte, whose missing end libjpeg fills in without a word.
head -c -1 jpeg.tif > jpeg-truncated.tif
# The same cut with its directory: its one strip's byte count (tag 279, StripByteCounts, held in
# its entry) halved and the file ending where the strip now does, so that the strip lies in it.
$py - <<'PY'
import struct
data = bytearray(open('jpeg.tif', 'rb').read())
directory = struct.unpack_from('<I', data, 4)[0]
count = struct.unpack_from('<H', data, directory)[0]
fields = {}
for i in range(count):
    entry = directory + 2 + 12 * i
    tag, kind, n, value = struct.unpack_from('<HHII', data, entry)
    fields[tag] = (kind, n, value, entry + 8)
start, (kind, n, length, at) = fields[273][2], fields[279]
assert fields[273][1] == 1 and n == 1 and start + length == len(data)
struct.pack_into('<H' if kind == 3 else '<I', data, at, length // 2)
open('jpeg-cut-with-its-directory.tif', 'wb').write(data[:start + length // 2])
PY
# An uncompressed TIFF of one strip whose rows (tag 257, ImageLength, and tag 278, RowsPerStrip)
# are raised to 63496: the strip lies in the file, the pixels it claims do not.
oiio "$tmp/rgb8.tif" --compression none -o "$tmp/one-strip.tif"
$py - "$tmp/one-strip.tif" <<'PY'
import struct, sys
data = bytearray(open(sys.argv[1], 'rb').read())
directory = struct.unpack_from('<I', data, 4)[0]
count = struct.unpack_from('<H', data, directory)[0]
for i in range(count):
    entry = directory + 2 + 12 * i
    tag, kind = struct.unpack_from('<HH', data, entry)
    if tag in (257, 278):
        struct.pack_into('<H' if kind == 3 else '<I', data, entry + 8, 63496)
open('rows-past-the-strip.tif', 'wb').write(data)
PY
$py - "$tmp/strips.tif" <<'PY'
import struct, sys
data = bytearray(open(sys.argv[1], 'rb').read())
# The second strip's offset, from the StripOffsets entry (tag 273) of the first directory of this
# little-endian file; its deflate stream's header and first block are overwritten.
directory = struct.unpack_from('<I', data, 4)[0]
count = struct.unpack_from('<H', data, directory)[0]
for i in range(count):
    tag, kind, n, value = struct.unpack_from('<HHII', data, directory + 2 + 12 * i)
    if tag == 273:
        second = struct.unpack_from('<I', data, value + 4)[0] if kind == 4 else struct.unpack_from('<H', data, value + 2)[0]
data[second:second + 8] = bytes((i * 37 + 11) & 255 for i in range(8))
open('broken-strip.tif', 'wb').write(data)
PY
oiio "$tmp/rgb8.tif" -o "$tmp/plain.dpx"
head -c 1500 "$tmp/plain.dpx" > damaged.dpx
# Layered OpenEXRs, whose picture is chosen among their channels by name: bare RGB beside a
# Cryptomatte layer its header names, RGBA with a depth and a layer, a beauty layer alone, a
# position pass, a grey beside a mask, names in lower case, a render's view layer of a beauty, a
# shader's pass and a Cryptomatte, and a render of 73 channels.
colour() { echo "--pattern fill:top=0.2,0.4,0.6,0.8:bottom=0.9,0.1,0.3,0.5 8x8 $1"; }
oiio $(colour 3) $(colour 4) --chappend --chnames R,G,B,CryptoObject00.R,CryptoObject00.G,CryptoObject00.B,CryptoObject00.A \
  --attrib cryptomatte/0a1b2c3/name CryptoObject -d half -o layers-crypto.exr
oiio $(colour 4) $(colour 1) --chappend $(colour 4) --chappend --chnames R,G,B,A,Z,diffuse.R,diffuse.G,diffuse.B,diffuse.A \
  -d half -o layers-depth.exr
oiio $(colour 4) --chnames beauty.R,beauty.G,beauty.B,beauty.A -d half -o layers-beauty.exr
oiio $(colour 3) --chnames P.X,P.Y,P.Z -d float -o layers-position.exr
oiio $(colour 2) --chnames Y,mask.A -d half -o layers-mask.exr
oiio $(colour 4) --chnames r,g,b,alpha -d half -o layers-lower-case.exr
oiio $(colour 4) $(colour 4) --chappend $(colour 4) --chappend \
  --chnames $(for l in Combined Albedo CryptoObject00; do printf 'ViewLayer.%s.R,ViewLayer.%s.G,ViewLayer.%s.B,ViewLayer.%s.A,' $l $l $l $l; done | sed 's/,$//') \
  -d half -o layers-view.exr
names=R,G,B,A,Z
for layer in $(seq -w 0 16); do names="$names,aov$layer.R,aov$layer.G,aov$layer.B,aov$layer.A"; done
oiio $(colour 4) --pattern fill:top=0.25:bottom=0.9 8x8 69 --chappend --chnames "$names" -d half --compression dwab \
  -o layers-73.exr
# Data windows far beyond their files' bytes, in a display window of 16 x 8: 983041 x 8 pixels of
# 12 float channels uncompressed (6.7 KB), and 262144 x 64 in ZIP, for which OpenEXR would set up
# its buffers of every channel before it found the file short.
oiio --pattern fill:top=0.2:bottom=0.9 16x8 12 --chnames R,G,B,A,Z,N.X,N.Y,N.Z,P.X,P.Y,P.Z,id -d float \
  --compression none -o "$tmp/window.exr"
oiio --pattern fill:top=0.2:bottom=0.9 16x8 12 --chnames R,G,B,A,Z,N.X,N.Y,N.Z,P.X,P.Y,P.Z,id -d float \
  --compression zip -o "$tmp/window-zip.exr"
$py - "$tmp/window.exr" "$tmp/window-zip.exr" <<'PY'
import struct, sys
def widened(source, right, bottom, target):
    data = bytearray(open(source, 'rb').read())
    at = data.find(b'dataWindow\0box2i\0') + len(b'dataWindow\0box2i\0') + 4
    struct.pack_into('<ii', data, at + 8, right, bottom)
    open(target, 'wb').write(data)
widened(sys.argv[1], 983040, 7, 'window-far-beyond.exr')
widened(sys.argv[2], 262143, 63, 'window-far-beyond-zip.exr')
PY
