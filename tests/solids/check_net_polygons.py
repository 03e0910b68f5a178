#!/usr/bin/python3
"""Reads net faces written by the solid tests (one face a line: x y pairs of its corners in
order) and checks with Shapely that each is a valid polygon and that no two of them share any
area. Prints the first offending pair and exits 1 when one does.

A file may hold several nets: a line "net NAME TOLERANCE [OWN]" starts each, TOLERANCE being the
area two faces may share, as a fraction of the net's largest face (1e-9 for a file without such
lines), and OWN, when given, the most they may share as a fraction of the smaller face's own
area: a bound that holds nets of slivers as closely as nets of large faces.

Usage: /usr/bin/python3 tests/solids/check_net_polygons.py FILE"""

import sys
import warnings

from shapely.geometry import Polygon
from shapely.strtree import STRtree

try:
    from numpy import integer as numpy_integer
except ImportError:
    numpy_integer = int

TOLERANCE = 1e-9
# The least area a face may have, as a fraction of the net's largest face.
AREA_FLOOR = 1e-12


def read_nets(path):
    nets = []
    with open(path) as lines:
        for line in lines:
            words = line.split()
            if words and words[0] == "net":
                own = float(words[3]) if len(words) > 3 else None
                nets.append((words[1], float(words[2]), own, []))
                continue
            if not nets:
                nets.append(("net", TOLERANCE, None, []))
            nets[-1][3].append([float(v) for v in words])
    return nets


def check(name, tolerance, own, faces):
    polygons = [Polygon(list(zip(values[0::2], values[1::2]))) for values in faces]
    scale = max(p.area for p in polygons)
    # The floor is a fraction of the largest face, so that a net of slivers (the daycare's
    # polar fans) is checked as closely as one of large faces.
    for number, polygon in enumerate(polygons):
        if not polygon.is_valid or polygon.area <= AREA_FLOOR * scale:
            print("%s: face %d is not a simple polygon of positive area" % (name, number))
            return False
    # Only faces whose boxes meet can share area; the tree finds them.
    tree = STRtree(polygons)
    number_of = {id(p): n for n, p in enumerate(polygons)}
    for i, a in enumerate(polygons):
        for found in tree.query(a):
            j = int(found) if isinstance(found, (int, numpy_integer)) else number_of[id(found)]
            if j <= i:
                continue
            # Neighbours that only touch along an edge share no area; the test for that is
            # cheaper than the area itself.
            if not a.relate_pattern(polygons[j], "2********"):
                continue
            shared = a.intersection(polygons[j]).area
            smaller = min(a.area, polygons[j].area)
            if shared > tolerance * scale or (own is not None and shared > own * smaller):
                print("%s: faces %d and %d share an area of %g" % (name, i, j, shared))
                return False
    print("%s: %d faces, no overlap" % (name, len(polygons)))
    return True


def main():
    # Shapely 1.8 warns that its tree will answer indices from 2.0 on; both are read above.
    warnings.filterwarnings("ignore", category=FutureWarning)
    results = [check(*net) for net in read_nets(sys.argv[1])]
    return 0 if all(results) else 1


if __name__ == "__main__":
    sys.exit(main())
