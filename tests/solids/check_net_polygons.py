#!/usr/bin/python3
"""Reads net faces written by the solid tests (one face a line: x y pairs of its corners in
order) and checks with Shapely that each is a valid polygon and that no two of them share any
area. Prints the first offending pair and exits 1 when one does.

A file may hold several nets: a line "net NAME TOLERANCE" starts each, TOLERANCE being the area
two faces may share, as a fraction of the net's largest face (1e-9 for a file without such
lines).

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


def read_nets(path):
    nets = []
    with open(path) as lines:
        for line in lines:
            words = line.split()
            if words and words[0] == "net":
                nets.append((words[1], float(words[2]), []))
                continue
            if not nets:
                nets.append(("net", TOLERANCE, []))
            nets[-1][2].append([float(v) for v in words])
    return nets


def check(name, tolerance, faces):
    polygons = []
    for number, values in enumerate(faces):
        polygon = Polygon(list(zip(values[0::2], values[1::2])))
        if not polygon.is_valid or polygon.area <= TOLERANCE:
            print("%s: face %d is not a simple polygon of positive area" % (name, number))
            return False
        polygons.append(polygon)
    scale = max(p.area for p in polygons)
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
            if shared > tolerance * scale:
                print("%s: faces %d and %d share an area of %g" % (name, i, j, shared))
                return False
    print("%s: %d faces, no overlap" % (name, len(polygons)))
    return True


def main():
    # Shapely 1.8 warns that its tree will answer indices from 2.0 on; both are read above.
    warnings.filterwarnings("ignore", category=FutureWarning)
    results = [check(name, tolerance, faces) for name, tolerance, faces in read_nets(sys.argv[1])]
    return 0 if all(results) else 1


if __name__ == "__main__":
    sys.exit(main())
