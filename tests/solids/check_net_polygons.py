#!/usr/bin/python3
"""Reads net faces written by the solid tests (one face a line: x y pairs of its corners in
order) and checks with Shapely that each is a valid polygon and that no two of them share any
area. Prints the first offending pair and exits 1 when one does.

Usage: /usr/bin/python3 tests/solids/check_net_polygons.py FILE"""

import sys

from shapely.geometry import Polygon

TOLERANCE = 1e-9


def main():
    polygons = []
    with open(sys.argv[1]) as lines:
        for number, line in enumerate(lines):
            values = [float(v) for v in line.split()]
            polygon = Polygon(list(zip(values[0::2], values[1::2])))
            if not polygon.is_valid or polygon.area <= TOLERANCE:
                print("face %d is not a simple polygon of positive area" % number)
                return 1
            polygons.append(polygon)
    scale = max(p.area for p in polygons)
    for i, a in enumerate(polygons):
        for j in range(i + 1, len(polygons)):
            shared = a.intersection(polygons[j]).area
            if shared > TOLERANCE * scale:
                print("faces %d and %d share an area of %g" % (i, j, shared))
                return 1
    print("%d faces, no overlap" % len(polygons))
    return 0


if __name__ == "__main__":
    sys.exit(main())
