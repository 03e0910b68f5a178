#!/usr/bin/python3
"""Runs the dialog test program under Wine in a virtual X display, scenario after scenario,
taking the screenshots it asks for (ImageMagick's import of the root window) into the work
folder, where they stay as the test's artefacts.

The failures scenario writes to a read-only file system and to a full one: run as root, the
harness mounts two small tmpfs folders for it (one read-only, one of 4 MB) and unmounts them
after; otherwise those cases are left out, and the scenario says so. The colours scenario leaves
the settings its dialog recorded: the harness renders them with the Linux host and compares the
corners of the map, where the chosen colour shows, with the dialog's document.

The Wine prefix is a private copy of the shared one, made once: the dialog's windows need a
desktop on this display, and a desktop bound to a display that goes away must not be the one
other Wine runs use. In it Wine leaves its windows unmanaged: the virtual display runs no window
manager, and a managed window waits a second for one each time it is hidden."""
import argparse
import fcntl
import glob
import os
import shutil
import subprocess
import sys
import tempfile
import time

import wine_smoke
from wine_smoke import QEMU_RESERVED_VA, WINE_DLL_OVERRIDES, WindowsPath


def PrivatePrefix(source, target, wine):
    """A copy of the shared prefix at target, made once even when several runs start together."""
    with open(target + ".lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if not os.path.isdir(target):
            partial = target + ".partial"
            shutil.rmtree(partial, ignore_errors=True)
            shutil.copytree(source, partial, symlinks=True)
            os.rename(partial, target)
        with open(os.path.join(target, "user.reg"), encoding="utf-8", errors="replace") as registry:
            unmanaged = '"Managed"="N"' in registry.read()
        if not unmanaged:
            env = dict(os.environ, WINEPREFIX=target, WINEDEBUG="-all", WINEDLLOVERRIDES=WINE_DLL_OVERRIDES)
            if os.path.basename(wine) == "wine64":
                env["WINELOADER"] = wine
            subprocess.run([wine, "reg", "add", "HKCU\\Software\\Wine\\X11 Driver", "/v", "Managed", "/d", "N",
                            "/f"], env=env, stdin=subprocess.DEVNULL, capture_output=True, check=True, timeout=300)
            # The registry reaches the file when this prefix's server ends.
            subprocess.run([os.path.join(os.path.dirname(wine), "wineserver"), "-w"], env=env,
                           stdin=subprocess.DEVNULL, capture_output=True, timeout=300)
    return target


MOUNTS = {"readonly": "size=1m,ro", "small": "size=4m"}


def Unmount(workdir):
    for name in MOUNTS:
        folder = os.path.join(workdir, name)
        if os.path.ismount(folder):
            subprocess.run(["umount", "-l", folder], stdin=subprocess.DEVNULL, capture_output=True)


def MountFolders(workdir):
    """The read-only and the 4 MB file systems of the failures scenario, as arguments of the
    test program; none when they cannot be mounted."""
    if os.geteuid() != 0:
        return []
    found = []
    for name, options in MOUNTS.items():
        folder = os.path.join(workdir, name)
        os.makedirs(folder, exist_ok=True)
        done = subprocess.run(["mount", "-t", "tmpfs", "-o", options, "tarvola-" + name, folder],
                              stdin=subprocess.DEVNULL, capture_output=True)
        if done.returncode != 0:
            Unmount(workdir)
            return []
        found += ["--" + name, WindowsPath(folder)]
    return found


def ReadPpm(path):
    with open(path, "rb") as handle:
        data = handle.read()
    fields = data.split(maxsplit=4)
    width, height = int(fields[1]), int(fields[2])
    return width, height, fields[4][-width * height * 3:]


def ColoursReplayFault(args, workdir, image):
    """Renders the keys the dialog recorded with the Linux host; the corners of the map must show
    the chosen colour there exactly as in the dialog's document. None when they do."""
    keys = os.path.join(workdir, "replay.keys")
    if not os.path.exists(keys):
        return "the scenario recorded no keys"
    command = [args.reference]
    with open(keys, encoding="latin-1") as handle:
        for line in handle.read().splitlines():
            if line:
                command += ["--set", line]
    linux = os.path.join(workdir, "linux.ppm")
    done = wine_smoke.LinuxHostRun(command + [image, linux], capture_output=True, text=True)
    if done.returncode != 0:
        return "the Linux host failed: " + done.stderr
    with open(os.path.join(workdir, "chosen.txt")) as handle:
        chosen = bytes(int(v) for v in handle.read().split())
    w, h, dialog = ReadPpm(os.path.join(workdir, "dialog.ppm"))
    lw, lh, played = ReadPpm(linux)
    if (w, h) != (lw, lh):
        return "the Linux render is %dx%d, the dialog's %dx%d" % (lw, lh, w, h)
    for cx, cy in ((0, 0), (w - 8, 0), (0, h - 8), (w - 8, h - 8)):
        for y in range(cy, cy + 8):
            for x in range(cx, cx + 8):
                at = 3 * (y * w + x)
                if dialog[at:at + 3] != chosen or played[at:at + 3] != chosen:
                    return "at %d,%d the dialog shows %r, Linux %r, chosen %r" % (
                        x, y, tuple(dialog[at:at + 3]), tuple(played[at:at + 3]), tuple(chosen))
    print("dialog_ui colours: the Linux render of the recorded keys shows the chosen colour %r exactly" % (tuple(chosen),))
    return None


def Module32Fault(args, workdir):
    """The 32-bit module's export, read by psd-tools, against the OK document of the same view
    (equal), and the keys that run recorded replayed by the 32-bit module's Linux twin against the
    same document (within the runtimes' difference). None when both hold."""
    from psd_tools import PSDImage
    with open(os.path.join(workdir, "ok.ppm"), "rb") as handle:
        ok = wine_smoke.ImageParse(handle.read())
    merged = PSDImage.open(os.path.join(workdir, "exports", "view.psd")).topil().convert("RGB")
    if merged.size != (ok[1], ok[2]):
        return "the export is %dx%d, the OK document %dx%d" % (merged.size + ok[1:3])
    if merged.tobytes() != bytes(ok[4]):
        differ = sum(1 for a, b in zip(merged.tobytes(), ok[4]) if a != b)
        return "%d values of the export differ from the OK document's" % differ
    print("dialog_ui module32: psd-tools reads the export as the OK document, value for value")
    if not args.reference:
        print("note module32: no Linux host given (--reference): the replay on Linux is left out")
        return None
    command = [args.reference] + (["--module", args.reference_module] if args.reference_module else [])
    with open(os.path.join(workdir, "replay.keys"), encoding="latin-1") as handle:
        for line in handle.read().splitlines():
            if line:
                command += ["--set", line]
    linux = os.path.join(workdir, "linux.ppm")
    done = wine_smoke.LinuxHostRun(command + [os.path.join(workdir, "source.ppm"), linux], capture_output=True,
                                   text=True)
    if done.returncode != 0:
        return "the Linux host failed: " + done.stderr
    with open(linux, "rb") as handle:
        difference = wine_smoke.ImageDifference(wine_smoke.ImageParse(handle.read()), ok, 3, 32)
    if difference:
        return "the Linux replay of the recorded keys differs from the OK document: " + difference
    print("dialog_ui module32: the Linux replay of the recorded keys renders the OK document")
    return None


def RunScenario(args, env, scenario, image):
    workdir = os.path.join(args.workdir, scenario)
    Unmount(workdir)
    shutil.rmtree(workdir, ignore_errors=True)
    os.makedirs(workdir)
    extra = MountFolders(workdir) if scenario == "failures" else []
    if scenario == "failures" and not extra:
        print("note failures: no tmpfs could be mounted (not root?): the read-only and full-disk cases are left out")
    command = [args.wine, os.path.abspath(args.exe), "--module", WindowsPath(args.module), "--image",
               WindowsPath(image), "--workdir", WindowsPath(workdir)] + extra + \
        (["--host", WindowsPath(args.host)] if args.host else []) + [scenario]
    with tempfile.TemporaryFile() as out:
        process = subprocess.Popen(command, env=env, cwd=workdir, stdin=subprocess.DEVNULL, stdout=out,
                                   stderr=subprocess.STDOUT)
        deadline = time.time() + args.timeout
        while process.poll() is None and time.time() < deadline:
            for request in glob.glob(os.path.join(workdir, "*.request")):
                name = os.path.splitext(os.path.basename(request))[0]
                picture = os.path.join(workdir, name + ".png")
                subprocess.run(["import", "-window", "root", picture + ".part.png"], env=env, timeout=60,
                               stdin=subprocess.DEVNULL, capture_output=True)
                if os.path.exists(picture + ".part.png"):
                    os.replace(picture + ".part.png", os.path.join(args.workdir, scenario + "-" + name + ".png"))
                    shutil.copyfile(os.path.join(args.workdir, scenario + "-" + name + ".png"), picture)
                os.remove(request)
            time.sleep(0.1)
        if process.poll() is None:
            process.kill()
            process.wait()
            print("dialog_ui %s: no end after %d s" % (scenario, args.timeout), file=sys.stderr)
            code = 1
        else:
            code = process.returncode
        Unmount(workdir)
        out.seek(0)
        text = out.read().decode("utf-8", "replace")
    shown = [line for line in text.splitlines() if line.startswith(("FAIL", "note", "ok"))]
    print("\n".join(shown))
    if code != 0 and not any(line.startswith("FAIL") for line in shown):
        print(text[-4000:], file=sys.stderr)
    passed = code == 0 and ("ok " + scenario) in shown
    if passed and scenario == "module32":
        fault = Module32Fault(args, workdir)
        if fault:
            print("FAIL module32: " + fault)
            passed = False
    if passed and scenario == "colours":
        if not args.reference:
            print("note colours: no Linux host given (--reference): the replay on Linux is left out")
        else:
            fault = ColoursReplayFault(args, workdir, image)
            if fault:
                print("FAIL colours: " + fault)
                passed = False
    return passed


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--wine", required=True)
    parser.add_argument("--exe", required=True)
    parser.add_argument("--module", required=True)
    parser.add_argument("--host", help="tarvola-host.exe of the module's width, for the scenarios that start it")
    parser.add_argument("--image", required=True, help="a picture ImageMagick reads")
    parser.add_argument("--workdir", required=True)
    parser.add_argument("--prefix-source", default=os.path.join(os.path.expanduser("~"), ".wine-tarvola"))
    parser.add_argument("--prefix", required=True)
    parser.add_argument("--timeout", type=int, default=240)
    parser.add_argument("--reference", help="tarvola-host of the Linux build, for the colours scenario's replay")
    parser.add_argument("--reference-module", help="the Linux module the replays play (default: the host's own)")
    parser.add_argument("--skip-without-wine", action="store_true",
                        help="exit with 77 when the Wine loader or the shared prefix is missing")
    parser.add_argument("scenarios", nargs="+")
    args = parser.parse_args()

    if args.skip_without_wine and not (os.access(args.wine, os.X_OK) and
                                       os.path.isfile(os.path.join(args.prefix_source, "system.reg"))):
        # 32-bit Wine comes from i386 packages that not every machine's package sources offer;
        # scripts/setup says so when it cannot install them.
        print("dialog_ui: skipped: no Wine at %s with a prefix at %s (scripts/setup makes them)" % (
            args.wine, args.prefix_source))
        return 77

    if not os.environ.get("DISPLAY"):
        print("dialog_ui: no X display (run it under xvfb-run)", file=sys.stderr)
        return 1
    # Every Wine program started here, 32-bit Wine under qemu included.
    os.environ["QEMU_RESERVED_VA"] = QEMU_RESERVED_VA
    os.makedirs(args.workdir, exist_ok=True)
    image = os.path.join(args.workdir, "image.ppm")
    subprocess.run(["convert", args.image, "-resize", "1024x512", image], check=True, stdin=subprocess.DEVNULL)

    env = dict(os.environ)
    env["WINEDEBUG"] = "-all"
    env["WINEDLLOVERRIDES"] = WINE_DLL_OVERRIDES
    env["WINEPREFIX"] = PrivatePrefix(args.prefix_source, os.path.abspath(args.prefix), args.wine)
    # Without Wine's Marlett the caption buttons show letters and the screenshots mislead. A prefix
    # copied before set-up put Wine's fonts into the shared one takes them now.
    fonts = os.path.join(env["WINEPREFIX"], "drive_c", "windows", "Fonts")
    shared_fonts = os.path.join(args.prefix_source, "drive_c", "windows", "Fonts")
    if not os.path.isfile(os.path.join(fonts, "marlett.ttf")) and os.path.isdir(shared_fonts):
        shutil.copytree(shared_fonts, fonts, dirs_exist_ok=True)
    if not os.path.isfile(os.path.join(fonts, "marlett.ttf")):
        print("dialog_ui: the Wine prefix has no marlett.ttf in its fonts folder (scripts/setup puts "
              "fonts-wine's fonts there)", file=sys.stderr)
        return 1
    if os.path.basename(args.wine) == "wine64":
        env["WINELOADER"] = args.wine
    passed = []
    try:
        for scenario in args.scenarios:
            start = time.time()
            ok = RunScenario(args, env, scenario, image)
            if not ok:
                # Wine's windows answer late on a loaded machine and a scenario that waits on a
                # timer or a repaint can miss its moment; a fault of ours fails the second run too.
                print("dialog_ui %s: failed once, run again" % scenario)
                ok = RunScenario(args, env, scenario, image)
            passed.append(ok)
            print("dialog_ui %s: %.1f s" % (scenario, time.time() - start))
    finally:
        # The prefix's Wine processes (its desktop among them) end with this display.
        subprocess.run([os.path.join(os.path.dirname(args.wine), "wineserver"), "-k"], env=env, stdin=subprocess.DEVNULL, capture_output=True)
    print("%d passed, %d failed" % (passed.count(True), passed.count(False)))
    return 0 if all(passed) else 1


if __name__ == "__main__":
    sys.exit(main())
