#!/usr/bin/python3
"""Plays a Windows module with the Windows stand-in host of its width under Wine over a small
generated image and checks that it renders what the same module's logic built for Linux renders
from the same image and settings, with exit code 0 and no stray files."""
import argparse
import os
import struct
import subprocess
import sys
import tempfile

# Without the Mono and Gecko installers, which would ask through a window, and without Wine's
# debugger: a Wine process that crashes (under qemu its services now and then do) then ends, where
# the debugger waited on it and held up everything that waits for the prefix's processes.
WINE_DLL_OVERRIDES = "mscoree,mshtml=;winedbg.exe=d"
# Where the kernel runs no 32-bit code, qemu runs 32-bit Wine, in the address space that
# scripts/setup says why.
QEMU_RESERVED_VA = "0x7fff0000"

WIDTH, HEIGHT = 37, 23

# name: (file suffix, magic, channels, sample kind, settings, host options, size)
CASES = {
    "rgb8": (".ppm", b"P6", 3, "u8", [], [], None),
    "grey8": (".pgm", b"P5", 1, "u8", ["Toky=Mollweide", "0034=30", "0035=-45"], [], None),
    "rgb16": (".ppm", b"P6", 3, "u16", ["Toky=Hammer", "0036=15"], [], None),
    "rgb32f": (".pfm", b"PF", 3, "f32", ["Toky=stereographic", "0034=-90", "0037=110"], [], None),
    "grey32f": (".pfm", b"Pf", 1, "f32", ["0036=20"], [], None),
    # A rectangle of the document, and a soft mask: only what they select changes.
    "selection": (".ppm", b"P6", 3, "u8", ["Toky=Mollweide"], ["--select", "5,3,25,15"], None),
    "mask": (".ppm", b"P6", 3, "u8", ["Toky=Mollweide", "0035=60"], ["--mask", "MASK"], None),
    # A world map, a solid's net with its edges, and a cube cross as the input.
    "worldmap": (".ppm", b"P6", 3, "u8", ["Toky=Peirce quincunx"], [], None),
    "net": (".ppm", b"P6", 3, "u8", ["Toky=cube", "0029=1", "0034=20"], [], None),
    "cubeinput": (".ppm", b"P6", 3, "u8", ["Tiky=horizontal cross", "Toky=Mollweide"], [], (48, 36)),
}


def Sample(x, y, c, kind):
    """A pattern whose neighbouring pixels and channels all differ, so a shift or swap shows."""
    value = (x * 7 + y * 31 + c * 101) % 256
    if kind == "u8":
        return value
    if kind == "u16":
        return value * 256 + (x * 13 + c) % 256  # the low byte varies apart from the high one
    return (value - 64) / 97.0  # floats outside 0..1 too, as HDR images have


def ImageMake(magic, channels, kind, width, height):
    samples = [Sample(x, y, c, kind) for y in range(height) for x in range(width) for c in range(channels)]
    if kind == "u8":
        return magic + b"\n%d %d\n255\n" % (width, height) + bytes(samples)
    if kind == "u16":
        return magic + b"\n%d %d\n65535\n" % (width, height) + struct.pack(">%dH" % len(samples), *samples)
    # Little-endian floats, signalled by the negative scale.
    return magic + b"\n%d %d\n-1.0\n" % (width, height) + struct.pack("<%df" % len(samples), *samples)


def MaskMake(width, height):
    """A grey mask: nothing on the left, everything on the right, a ramp between."""
    values = [max(0, min(255, (x - width // 4) * 512 // width)) for y in range(height) for x in range(width)]
    return b"P5\n%d %d\n255\n" % (width, height) + bytes(values)


def ImageParse(data):
    """Splits a binary PNM/PFM file into (magic, width, height, scale, samples); raises ValueError."""
    fields = []
    pos = 0
    while len(fields) < 4:
        while pos < len(data) and data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos)
            continue
        start = pos
        while pos < len(data) and not data[pos:pos + 1].isspace():
            pos += 1
        if start == pos:
            raise ValueError("truncated header")
        fields.append(data[start:pos])
    magic, width, height, scale = fields[0], int(fields[1]), int(fields[2]), fields[3]
    raster = data[pos + 1:]
    count = width * height * (3 if magic in (b"PF", b"P6") else 1)
    if magic in (b"PF", b"Pf"):
        scale = float(scale)
        if len(raster) != count * 4:
            raise ValueError("raster holds %d bytes, expected %d" % (len(raster), count * 4))
        order = "<" if scale < 0 else ">"
        # Compared as values: the byte order a writer picks is its own choice.
        return magic, width, height, abs(scale), struct.unpack("%s%df" % (order, count), raster)
    scale = int(scale)
    if scale > 255:
        if len(raster) != count * 2:
            raise ValueError("raster holds %d bytes, expected %d" % (len(raster), count * 2))
        return magic, width, height, scale, struct.unpack(">%dH" % count, raster)
    return magic, width, height, scale, raster


def ImageDifference(want, got, channels, bits):
    """Describes the first way got differs from want (None when they agree). The two builds link
    different C runtimes, whose sines and arc tangents differ in the last bit for some arguments:
    a float sample may differ by 1e-5, an integer sample by one step of the module's scale where
    that rounds across a boundary (two steps of a 16-bit file, whose 65535 stand for the module's
    32768). Where that last bit moves a footprint across a level or tap boundary of the sampler, a
    sample of this steep pattern moves further: up to 1 % of the samples may differ by up to 0.005
    (float) or 3 steps, and no sample by more. The 32-bit runtime's sines and cosines differ from
    the Linux library's as well (the 64-bit runtime's agree with it), and near a world map's pole,
    where a pixel's footprint spans much of the source, they move its taps further: there a few
    samples of the 32-bit module move by up to 3 % of full scale, and so that module's samples may
    differ by up to 4 % of it (still in at most 1 % of the samples)."""
    if got[:4] != want[:4]:
        return "header %r, expected %r" % (got[:4], want[:4])
    full = 1.0 if isinstance(want[4], tuple) and isinstance(want[4][0], float) else want[3]
    if full == 1.0:
        near, limit = 1e-5, 0.005
    elif full > 255:
        near, limit = 2, 6
    else:
        near, limit = 1, 3
    if bits == 32:
        limit = max(limit, 0.04 * full)
    pairs = list(zip(want[4], got[4]))
    beyond = [(index, a, b) for index, (a, b) in enumerate(pairs) if abs(a - b) > near]
    far = [(index, a, b) for index, a, b in beyond if abs(a - b) > limit]
    if far or len(beyond) * 100 > len(pairs):
        index, a, b = (far or beyond)[0]
        pixel, channel = divmod(index, channels)
        y, x = divmod(pixel, want[1])
        return "%d samples differ, the first at x %d, y %d, channel %d: %r, expected %r" % (
            len(beyond), x, y, channel, b, a)
    return None


def WindowsPath(path):
    """The path as Wine's default Z: drive shows it."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def WineEnvironment(wine, prefix):
    """The environment a program runs in under the given Wine loader and prefix: headless,
    without Wine's debugger and its installers, with qemu's address space for 32-bit Wine."""
    env = dict(os.environ)
    env.pop("DISPLAY", None)
    env["WINEDEBUG"] = "-all"
    env["WINEDLLOVERRIDES"] = WINE_DLL_OVERRIDES
    env["WINEPREFIX"] = prefix
    env["QEMU_RESERVED_VA"] = QEMU_RESERVED_VA
    if os.path.basename(wine) == "wine64":
        env.setdefault("WINELOADER", wine)
    return env


def WineProcesses():
    """The Wine processes running now, one line each, for a report of a run that did not end."""
    listing = subprocess.run(["ps", "-eo", "pid,ppid,stat,etime,time,args"], stdin=subprocess.DEVNULL,
                             capture_output=True, text=True, timeout=30).stdout.splitlines()
    return [line for line in listing[1:] if "wine" in line.lower() or ".exe" in line.lower()]


def LinuxHostRun(command, **options):
    """Runs the Linux host as subprocess.run does, with nothing on its input: the module keeps its
    stores (the cached settings, the memory-dot map) in a temporary folder of the run's own, which
    goes with them, where they would be left in the machine's."""
    with tempfile.TemporaryDirectory() as stores:
        return subprocess.run(command, stdin=subprocess.DEVNULL, env=dict(os.environ, TMPDIR=stores), **options)


def HostRun(command, env, workdir, case, seconds):
    """Runs the host under Wine; returns the finished process, or None when it had not ended
    after the given seconds (it is then killed), and what it wrote to stderr, which is passed on
    line by line under the case's name."""
    # Files, not pipes: the Wine server that the first run starts inherits them and outlives the
    # run by seconds, and a pipe would be held open until it goes.
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        try:
            run = subprocess.run(command, env=env, cwd=workdir, stdin=subprocess.DEVNULL,
                                 stdout=out, stderr=err, timeout=seconds)
        except subprocess.TimeoutExpired:
            run = None
            print("wine_smoke %s: the run had not ended after %d s; Wine's processes then:" % (case, seconds),
                  file=sys.stderr)
            for line in WineProcesses():
                print("wine_smoke %s:   %s" % (case, line), file=sys.stderr)
        out.seek(0)
        sys.stdout.buffer.write(out.read())
        sys.stdout.flush()
        err.seek(0)
        said = err.read()
    for line in said.decode("utf-8", "replace").splitlines():
        print("wine_smoke %s: stderr under Wine: %s" % (case, line), file=sys.stderr)
    return run, said


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--wine", required=True)
    parser.add_argument("--prefix", help="the Wine prefix of the module's width (default: $WINEPREFIX, else "
                        "~/.wine-tarvola)")
    parser.add_argument("--host", required=True)
    parser.add_argument("--module", required=True)
    parser.add_argument("--reference", required=True, help="the Linux tarvola-host")
    parser.add_argument("--reference-module", help="the Linux module it plays (default: its own)")
    parser.add_argument("--bits", type=int, choices=(32, 64), default=64, help="the module's width")
    parser.add_argument("--case", required=True, choices=sorted(CASES))
    parser.add_argument("--workdir", required=True)
    parser.add_argument("--skip-without-wine", action="store_true",
                        help="exit with 77 when the Wine loader or the prefix is missing")
    args = parser.parse_args()

    prefix = os.path.abspath(args.prefix) if args.prefix else os.environ.get(
        "WINEPREFIX", os.path.join(os.path.expanduser("~"), ".wine-tarvola"))
    if args.skip_without_wine and not (os.access(args.wine, os.X_OK) and
                                       os.path.isfile(os.path.join(prefix, "system.reg"))):
        # 32-bit Wine comes from i386 packages that not every machine's package sources offer;
        # scripts/setup says so when it cannot install them.
        print("wine_smoke %s: skipped: no Wine at %s with a prefix at %s (scripts/setup makes them)" % (
            args.case, args.wine, prefix))
        return 77

    suffix, magic, channels, kind, settings, host_options, size = CASES[args.case]
    width, height = size or (WIDTH, HEIGHT)
    os.makedirs(args.workdir, exist_ok=True)
    for name in os.listdir(args.workdir):
        os.remove(os.path.join(args.workdir, name))
    source = os.path.join(args.workdir, "in" + suffix)
    result = os.path.join(args.workdir, "out" + suffix)
    reference = os.path.join(args.workdir, "reference" + suffix)
    mask = os.path.join(args.workdir, "mask.pgm")
    image = ImageMake(magic, channels, kind, width, height)
    with open(source, "wb") as handle:
        handle.write(image)
    inputs = {"in" + suffix}
    if "MASK" in host_options:
        with open(mask, "wb") as handle:
            handle.write(MaskMake(width, height))
        inputs.add("mask.pgm")

    env = WineEnvironment(args.wine, prefix)
    options = [word for setting in settings for word in ("--set", setting)]
    native_options = [mask if word == "MASK" else word for word in host_options]
    wine_options = [WindowsPath(mask) if word == "MASK" else word for word in host_options]
    reference_module = ["--module", args.reference_module] if args.reference_module else []
    native = LinuxHostRun([args.reference] + reference_module + options + native_options + [source, reference],
                          capture_output=True, timeout=120)
    if native.returncode != 0 or not os.path.exists(reference):
        sys.stderr.buffer.write(native.stderr)
        print("wine_smoke %s: the Linux reference run failed with %d" % (args.case, native.returncode),
              file=sys.stderr)
        return 1
    with open(reference, "rb") as handle:
        expected = handle.read()
    os.remove(reference)

    command = [args.wine, os.path.abspath(args.host), "--module", WindowsPath(args.module)] + options + \
        wine_options + [WindowsPath(source), WindowsPath(result)]
    # A run takes 5 to 50 s on two processors (32-bit Wine under qemu included).
    seconds = 150
    run, said = HostRun(command, env, args.workdir, args.case, seconds)
    if run is None:
        # Under qemu, 32-bit Wine's own processes now and then crash or stop (its services say
        # "uncaught target signal 11"), and once in about fifty runs on two processors a run never
        # ended. A second start tells that apart from a fault of ours, which stops every run.
        print("wine_smoke %s: starting the run once more" % args.case, file=sys.stderr)
        for name in set(os.listdir(args.workdir)) - inputs:
            os.remove(os.path.join(args.workdir, name))  # what the killed run left
        run, said = HostRun(command, env, args.workdir, args.case, seconds)
    elif run.returncode == 1 and b"tarvola-host:" not in said and not os.path.exists(result):
        # Exit code 1 with no word from the host is Wine's own: its loader or its server failed
        # before the program ran (seen once on a fresh two-processor machine, with other Wine
        # tests starting beside this one). A second start tells that apart from a fault of ours.
        print("wine_smoke %s: Wine exited with 1 before the host spoke; starting it once more" % args.case,
              file=sys.stderr)
        run, said = HostRun(command, env, args.workdir, args.case, seconds)

    faults = []
    if run is None:
        faults.append("tarvola-host did not end within %d s, twice" % seconds)
    elif run.returncode != 0:
        faults.append("tarvola-host exited with %d" % run.returncode)
    if not os.path.exists(result):
        faults.append("no output file was written")
    else:
        with open(result, "rb") as handle:
            got = handle.read()
        try:
            difference = ImageDifference(ImageParse(expected), ImageParse(got), channels, args.bits)
            if difference:
                faults.append("the Windows render differs from the Linux render: " + difference)
            elif ImageParse(expected)[4] == ImageParse(image)[4]:
                faults.append("the render left the image as it was")
        except (ValueError, IndexError) as error:
            faults.append("the output is not a readable %s image: %s" % (suffix, error))
    stray = sorted(set(os.listdir(args.workdir)) - inputs - {"out" + suffix})
    if stray:
        faults.append("stray files left beside the output: %s" % ", ".join(stray))
    for fault in faults:
        print("wine_smoke %s: %s" % (args.case, fault), file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
