#!/usr/bin/python3
"""Checks a built Windows module without running it: its machine, that it is a DLL exporting the
named entry points (at the given ordinals), that it needs no compiler runtime DLL and imports
nothing it must not, that embedded resources hold the expected bytes, the keys of its plug-in
property list as a host reads them, and that its bytes hold none of the texts it must not have."""
import argparse
import struct
import sys

import pefile

MACHINES = {
    "i686": pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_I386"],
    "x86_64": pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_AMD64"],
}

# Runtime libraries of the cross compiler that a host machine does not have; the module links
# them statically.
RUNTIME_DLL_PREFIXES = ("libstdc++", "libgcc", "libwinpthread", "libjpeg")


def ResourceKey(text):
    """A resource type or name: a number is an id, anything else a (case-blind) string name."""
    return int(text) if text.isdigit() else text.upper()


def ResourceSpec(text):
    """Parses TYPE/NAME=FILE."""
    key, sep, path = text.partition("=")
    kind, slash, name = key.partition("/")
    if not sep or not slash or not kind or not name or not path:
        raise argparse.ArgumentTypeError(f"expected TYPE/NAME=FILE, got '{text}'")
    return (kind, name, path)


def EntryKey(entry):
    return str(entry.name).upper() if entry.name is not None else entry.id


def ResourceFind(pe, kind, name):
    """The bytes of every language version of resource kind/name (an empty list when absent)."""
    root = getattr(pe, "DIRECTORY_ENTRY_RESOURCE", None)
    if root is None:
        return []
    found = []
    for type_entry in root.entries:
        if EntryKey(type_entry) != ResourceKey(kind):
            continue
        for name_entry in type_entry.directory.entries:
            if EntryKey(name_entry) != ResourceKey(name):
                continue
            for lang_entry in name_entry.directory.entries:
                data = lang_entry.data.struct
                found.append(pe.get_data(data.OffsetToData, data.Size))
    return found


def ExportSpec(text):
    """NAME or NAME@ORDINAL."""
    name, at, ordinal = text.partition("@")
    if not name or (at and not ordinal.isdigit()):
        raise argparse.ArgumentTypeError(f"expected NAME or NAME@ORDINAL, got '{text}'")
    return (name, int(ordinal) if at else None)


def PiplKeys(data):
    """The (vendor, key) codes of a property list in order, each code read back from the
    byte-reversed form Windows resources store; None when the list does not parse."""
    if len(data) < 10:
        return None
    version, kind, count = struct.unpack_from("<hii", data, 0)
    at = 10
    keys = []
    for _ in range(count):
        if at + 16 > len(data):
            return None
        vendor = data[at:at + 4][::-1].decode("latin-1")
        key = data[at + 4:at + 8][::-1].decode("latin-1")
        length = struct.unpack_from("<i", data, at + 12)[0]
        keys.append((vendor, key))
        at += 16 + length
    return keys if at == len(data) and version == 1 and kind == 0 else None


def ForbiddenImports(pe, forbidden):
    """The imports of pe that forbidden names: a name ending in .dll forbids everything of that DLL
    (case-blind, as Windows finds DLLs), any other name that function of any DLL."""
    dlls = {name.lower() for name in forbidden if name.lower().endswith(".dll")}
    functions = {name for name in forbidden if not name.lower().endswith(".dll")}
    found = []
    for entry in getattr(pe, "DIRECTORY_ENTRY_IMPORT", []):
        dll = entry.dll.decode()
        for symbol in entry.imports:
            name = symbol.name.decode() if symbol.name else f"#{symbol.ordinal}"
            if dll.lower() in dlls or name in functions:
                found.append(f"{dll}!{name}")
    return found


def ForbiddenTexts(path, texts):
    """The texts (as the module stores them, one byte a character) that occur anywhere in the file
    at path: code, data, resources and symbols alike."""
    with open(path, "rb") as handle:
        data = handle.read()
    return [text for text in texts if text.encode("latin-1") in data]


def ModuleCheck(path, machine, exports, resources, pipl_keys=None, forbidden=(), forbidden_texts=()):
    """Returns the list of faults found in the module at path."""
    try:
        pe = pefile.PE(path)
    except (OSError, pefile.PEFormatError) as error:
        return [f"not a readable PE file: {error}"]
    faults = []
    expected = MACHINES[machine]
    if pe.FILE_HEADER.Machine != expected:
        faults.append(f"machine is {pe.FILE_HEADER.Machine:#x}, expected {expected:#x} ({machine})")
    if not pe.FILE_HEADER.Characteristics & pefile.IMAGE_CHARACTERISTICS["IMAGE_FILE_DLL"]:
        faults.append("not a DLL (IMAGE_FILE_DLL is not set)")

    exported = {}
    if hasattr(pe, "DIRECTORY_ENTRY_EXPORT"):
        exported = {symbol.name.decode(): symbol.ordinal
                    for symbol in pe.DIRECTORY_ENTRY_EXPORT.symbols if symbol.name}
    for name, ordinal in exports:
        if name not in exported:
            faults.append(f"does not export '{name}' (exports: {', '.join(sorted(exported)) or 'none'})")
        elif ordinal is not None and exported[name] != ordinal:
            faults.append(f"exports '{name}' as ordinal {exported[name]}, expected {ordinal}")

    for entry in getattr(pe, "DIRECTORY_ENTRY_IMPORT", []):
        dll = entry.dll.decode()
        if dll.lower().startswith(RUNTIME_DLL_PREFIXES):
            faults.append(f"imports the compiler runtime '{dll}', which a host machine does not have")
    for name in ForbiddenImports(pe, forbidden):
        faults.append(f"imports {name}, which it must not")
    for text in ForbiddenTexts(path, forbidden_texts):
        faults.append(f"holds the text '{text}', which it must not")

    for kind, name, expected_path in resources:
        with open(expected_path, "rb") as handle:
            want = handle.read()
        versions = ResourceFind(pe, kind, name)
        if not versions:
            faults.append(f"has no resource {kind}/{name}")
        elif want not in versions:
            sizes = ", ".join(str(len(data)) for data in versions)
            faults.append(f"resource {kind}/{name} ({sizes} bytes) differs from {expected_path} "
                          f"({len(want)} bytes)")

    if pipl_keys is not None:
        versions = ResourceFind(pe, "PIPL", "16000")
        keys = PiplKeys(versions[0]) if versions else None
        want = [("8BIM", key) for key in pipl_keys]
        if keys != want:
            faults.append(f"property list keys are {keys}, expected {want}")
    return faults


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("module")
    parser.add_argument("--machine", required=True, choices=sorted(MACHINES))
    parser.add_argument("--export", action="append", default=[], type=ExportSpec, metavar="NAME[@ORDINAL]")
    parser.add_argument("--resource", action="append", default=[], type=ResourceSpec,
                        metavar="TYPE/NAME=FILE",
                        help="the resource must hold exactly FILE's bytes; a number names an id")
    parser.add_argument("--pipl-keys", metavar="KEY,KEY,...",
                        help="the property list (PIPL 16000) holds exactly these keys, in order, all of vendor 8BIM")
    parser.add_argument("--forbid-import", action="append", default=[], metavar="NAME[,NAME...]",
                        help="the module imports none of these: a function of any DLL, or every "
                             "function of a DLL named with its .dll")
    parser.add_argument("--forbid-text", action="append", default=[], metavar="TEXT",
                        help="the module's bytes hold nowhere this text (repeatable)")
    args = parser.parse_args()
    pipl_keys = args.pipl_keys.split(",") if args.pipl_keys else None
    forbidden = [name for names in args.forbid_import for name in names.split(",") if name]
    faults = ModuleCheck(args.module, args.machine, args.export, args.resource, pipl_keys, forbidden,
                         args.forbid_text)
    for fault in faults:
        print(f"check_module: {args.module}: {fault}", file=sys.stderr)
    if faults:
        return 1
    print(f"check_module: {args.module}: {args.machine} DLL exporting {', '.join(name for name, _ in args.export) or 'nothing checked'}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
