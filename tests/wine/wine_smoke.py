#!/usr/bin/python3
"""Plays the Windows module with the Windows stand-in host under Wine over a small generated image
and checks that it renders exactly what the Linux module renders from the same image and settings,
with exit code 0 and no stray files."""
import argparse
import os
import struct
import subprocess
import sys
import tempfile

WIDTH, HEIGHT = 37, 23

# name: (file suffix, magic, channels, sample kind, settings)
CASES = {
    "rgb8": (".ppm", b"P6", 3, "u8", []),
    "grey8": (".pgm", b"P5", 1, "u8", ["Toky=Mollweide", "0034=30", "0035=-45"]),
    "rgb32f": (".pfm", b"PF", 3, "f32", ["Toky=stereographic", "0034=-90", "0037=110"]),
    "grey32f": (".pfm", b"Pf", 1, "f32", ["0036=20"]),
}


def Sample(x, y, c, kind):
    """A pattern whose neighbouring pixels and channels all differ, so a shift or swap shows."""
    value = (x * 7 + y * 31 + c * 101) % 256
    if kind == "u8":
        return value
    return (value - 64) / 97.0  # floats outside 0..1 too, as HDR images have


def ImageMake(magic, channels, kind):
    samples = [Sample(x, y, c, kind) for y in range(HEIGHT) for x in range(WIDTH) for c in range(channels)]
    if kind == "u8":
        return magic + b"\n%d %d\n255\n" % (WIDTH, HEIGHT) + bytes(samples)
    # Little-endian floats, signalled by the negative scale.
    return magic + b"\n%d %d\n-1.0\n" % (WIDTH, HEIGHT) + struct.pack("<%df" % len(samples), *samples)


def ImageParse(data):
    """Splits a binary PNM/PFM file into (magic, width, height, scale, raster); raises ValueError."""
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
    if magic in (b"PF", b"Pf"):
        scale = float(scale)
        count = width * height * (3 if magic == b"PF" else 1)
        if len(raster) != count * 4:
            raise ValueError("raster holds %d bytes, expected %d" % (len(raster), count * 4))
        order = "<" if scale < 0 else ">"
        # Compared as values: the byte order a writer picks is its own choice.
        return magic, width, height, abs(scale), struct.unpack("%s%df" % (order, count), raster)
    return magic, width, height, int(scale), raster


def ImageDifference(want, got, channels):
    """Describes the first way got differs from want (None when they agree). The two builds link
    different C runtimes, whose sines and arc tangents differ in the last bit for some arguments:
    a float sample may differ by 1e-5, an integer sample by one step where that rounds across a
    boundary. Where that last bit moves a footprint across a level or tap boundary of the sampler,
    a sample of this steep pattern moves further: up to 1 % of the samples may differ by up to 0.005
    (float) or 3 steps (integer), and no sample by more."""
    if got[:4] != want[:4]:
        return "header %r, expected %r" % (got[:4], want[:4])
    floats = isinstance(want[4], tuple)
    near, limit = (1e-5, 0.005) if floats else (1, 3)
    pairs = list(zip(want[4], got[4]))
    beyond = [(index, a, b) for index, (a, b) in enumerate(pairs) if abs(a - b) > near]
    far = [(index, a, b) for index, a, b in beyond if abs(a - b) > limit]
    if far or len(beyond) * 100 > len(pairs):
        index, a, b = (far or beyond)[0]
        pixel, channel = divmod(index, channels)
        y, x = divmod(pixel, WIDTH)
        return "%d samples differ, the first at x %d, y %d, channel %d: %r, expected %r" % (
            len(beyond), x, y, channel, b, a)
    return None


def WindowsPath(path):
    """The path as Wine's default Z: drive shows it."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def HostRun(command, env, workdir, case):
    """Runs the host under Wine; returns the finished process and what it wrote to stderr, which
    is passed on line by line under the case's name."""
    # Files, not pipes: the Wine server that the first run starts inherits them and outlives the
    # run by seconds, and a pipe would be held open until it goes.
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        run = subprocess.run(command, env=env, cwd=workdir, stdin=subprocess.DEVNULL,
                             stdout=out, stderr=err, timeout=240)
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
    parser.add_argument("--host", required=True)
    parser.add_argument("--module", required=True)
    parser.add_argument("--reference", required=True, help="the Linux tarvola-host")
    parser.add_argument("--case", required=True, choices=sorted(CASES))
    parser.add_argument("--workdir", required=True)
    args = parser.parse_args()

    suffix, magic, channels, kind, settings = CASES[args.case]
    os.makedirs(args.workdir, exist_ok=True)
    for name in os.listdir(args.workdir):
        os.remove(os.path.join(args.workdir, name))
    source = os.path.join(args.workdir, "in" + suffix)
    result = os.path.join(args.workdir, "out" + suffix)
    reference = os.path.join(args.workdir, "reference" + suffix)
    image = ImageMake(magic, channels, kind)
    with open(source, "wb") as handle:
        handle.write(image)

    env = dict(os.environ)
    env.pop("DISPLAY", None)
    env["WINEDEBUG"] = "-all"
    env["WINEDLLOVERRIDES"] = "mscoree,mshtml="
    env.setdefault("WINEPREFIX", os.path.join(os.path.expanduser("~"), ".wine-tarvola"))
    if os.path.basename(args.wine) == "wine64":
        env.setdefault("WINELOADER", args.wine)
    options = [word for setting in settings for word in ("--set", setting)]
    native = subprocess.run([args.reference] + options + [source, reference], stdin=subprocess.DEVNULL,
                            capture_output=True, timeout=120)
    if native.returncode != 0 or not os.path.exists(reference):
        sys.stderr.buffer.write(native.stderr)
        print("wine_smoke %s: the Linux reference run failed with %d" % (args.case, native.returncode),
              file=sys.stderr)
        return 1
    with open(reference, "rb") as handle:
        expected = handle.read()
    os.remove(reference)

    command = [args.wine, os.path.abspath(args.host), "--module", WindowsPath(args.module)] + options + [
        WindowsPath(source), WindowsPath(result)]
    run, said = HostRun(command, env, args.workdir, args.case)
    if run.returncode == 1 and b"tarvola-host:" not in said and not os.path.exists(result):
        # Exit code 1 with no word from the host is Wine's own: its loader or its server failed
        # before the program ran (seen once on a fresh two-processor machine, with other Wine
        # tests starting beside this one). A second start tells that apart from a fault of ours.
        print("wine_smoke %s: Wine exited with 1 before the host spoke; starting it once more" % args.case,
              file=sys.stderr)
        run, said = HostRun(command, env, args.workdir, args.case)

    faults = []
    if run.returncode != 0:
        faults.append("tarvola-host exited with %d" % run.returncode)
    if not os.path.exists(result):
        faults.append("no output file was written")
    else:
        with open(result, "rb") as handle:
            got = handle.read()
        try:
            difference = ImageDifference(ImageParse(expected), ImageParse(got), channels)
            if difference:
                faults.append("the Windows render differs from the Linux render: " + difference)
            elif ImageParse(expected)[4] == ImageParse(image)[4]:
                faults.append("the render left the image as it was")
        except (ValueError, IndexError) as error:
            faults.append("the output is not a readable %s image: %s" % (suffix, error))
    stray = sorted(set(os.listdir(args.workdir)) - {"in" + suffix, "out" + suffix})
    if stray:
        faults.append("stray files left beside the output: %s" % ", ".join(stray))
    for fault in faults:
        print("wine_smoke %s: %s" % (args.case, fault), file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
