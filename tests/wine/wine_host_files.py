#!/usr/bin/python3
"""The Windows stand-in host's file names under Wine, taken as the run starts: a module that moves
the current folder while it runs (as a file dialog does when the user exports elsewhere; it plays
the real module) changes none of them. The input, mask, output and record are named relative to
the folder the run starts in; the output and the record land there, byte for byte those of a run
whose current folder stays, and nothing is written in the folder moved to. A commit that fails
after the move (the output's name is a folder's) fails the run and leaves no file behind, in
either folder."""
import argparse
import os
import shutil
import sys

import wine_smoke
from wine_smoke import WindowsPath

SETTINGS = ["--set", "Toky=Mollweide", "--set", "0035=40"]
# A run takes 5 to 50 s on two processors.
SECONDS = 150


def Run(args, env, folder, module, names, case):
    """Runs the host in folder with the module and the names relative to it: the finished process
    (None when it did not end) and what it said."""
    command = [args.wine, os.path.abspath(args.host), "--module", WindowsPath(module)] + SETTINGS + [
        "--mask", "mask.pgm", "--record", names[1], "in.ppm", names[0]]
    return wine_smoke.HostRun(command, env, folder, case, SECONDS)


def Folder(path, files):
    """A fresh folder holding the input and the mask."""
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)
    for name, data in files.items():
        with open(os.path.join(path, name), "wb") as handle:
            handle.write(data)


def Read(path):
    with open(path, "rb") as handle:
        return handle.read()


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--wine", required=True)
    parser.add_argument("--prefix", help="the 64-bit Wine prefix (default: $WINEPREFIX, else ~/.wine-tarvola)")
    parser.add_argument("--host", required=True)
    parser.add_argument("--module", required=True)
    parser.add_argument("--moving-module", required=True, help="the module that moves the current folder")
    parser.add_argument("--workdir", required=True)
    args = parser.parse_args()

    prefix = os.path.abspath(args.prefix) if args.prefix else os.environ.get(
        "WINEPREFIX", os.path.join(os.path.expanduser("~"), ".wine-tarvola"))
    env = wine_smoke.WineEnvironment(args.wine, prefix)
    env["TARVOLA_TEST_MODULE"] = WindowsPath(args.module)

    width, height = wine_smoke.WIDTH, wine_smoke.HEIGHT
    files = {"in.ppm": wine_smoke.ImageMake(b"P6", 3, "u8", width, height),
             "mask.pgm": wine_smoke.MaskMake(width, height)}
    workdir = os.path.abspath(args.workdir)
    stayed = os.path.join(workdir, "stayed")
    started = os.path.join(workdir, "started")
    moved_to = os.path.join(workdir, "moved-to")
    faults = []

    Folder(stayed, files)
    run, _ = Run(args, env, stayed, args.module, ("out.ppm", "rec.txt"), "stayed")
    if run is None or run.returncode != 0 or not os.path.exists(os.path.join(stayed, "out.ppm")):
        print("wine_host_files: the run whose folder stays failed", file=sys.stderr)
        return 1
    expected = {name: Read(os.path.join(stayed, name)) for name in ("out.ppm", "rec.txt")}

    # name: (output, record, exit code, files of the start folder afterwards besides its own)
    cases = {
        "the current folder moved": ("out.ppm", "rec.txt", 0, {"out.ppm", "rec.txt"}),
        "a commit that fails": ("taken.ppm", "rec.txt", 1, {"taken.ppm"}),
    }
    for case, (output, record, code, after) in cases.items():
        Folder(started, files)
        Folder(moved_to, {})
        if code != 0:
            os.makedirs(os.path.join(started, output))
        env["TARVOLA_TEST_MOVE_TO"] = WindowsPath(moved_to)
        run, said = Run(args, env, started, args.moving_module, (output, record), case)
        found = set(os.listdir(started)) - set(files)
        if run is None:
            faults.append("%s: the run did not end within %d s" % (case, SECONDS))
        elif run.returncode != code:
            faults.append("%s: exit code %d, expected %d" % (case, run.returncode, code))
        elif code != 0 and said.count(b"\n") != 1:
            faults.append("%s: it said %r, where one line was expected" % (case, said))
        if found != after:
            faults.append("%s: the start folder holds %s, expected %s" % (case, sorted(found), sorted(after)))
        if os.listdir(moved_to):
            faults.append("%s: the folder moved to holds %s" % (case, sorted(os.listdir(moved_to))))
        for name in after & found & set(expected):
            if Read(os.path.join(started, name)) != expected[name]:
                faults.append("%s: %s differs from the one of the run whose folder stays" % (case, name))
    for fault in faults:
        print("wine_host_files: " + fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
