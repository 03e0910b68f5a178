#!/usr/bin/env python3
"""Reads an OBJ bundle (the OBJ file, its MTL file, the JPEG texture the MTL names and the
binary STL file beside them) as an independent loader would, and prints what the tests check.

Usage: obj_check.py PATH.obj

Prints one "key value" line each: the counts of "v", "vn", "vt" and "f" lines; "indices_ok" 1
when every face corner names an existing vertex, texture coordinate and normal; "uv_in_range" 1
when every texture coordinate lies in 0..1; the Euler characteristic V - E + F of the
triangles (V the vertices the faces use); "edges_shared_twice" 1 when every edge is used by
exactly two triangles, once in each direction (a closed surface wound consistently); "volume"
the signed volume of the triangles as written; "normals_agree" 1 when every "vn" points the
way its triangle winds; the MTL's material against the OBJ's "usemtl", the texture's size, and
the STL's length, its triangle count and its smallest coordinate per axis.
"""
import os
import struct
import sys

from PIL import Image


def main():
    obj_path = sys.argv[1]
    folder = os.path.dirname(obj_path)
    v, vn, vt, faces = [], [], [], []
    mtllib = usemtl = None
    with open(obj_path, "rb") as f:
        text = f.read().decode("latin-1")
    print("crlf", 1 if "\r" in text else 0)
    for line in text.split("\n"):
        parts = line.split()
        if not parts:
            continue
        key = parts[0]
        if key == "v":
            v.append(tuple(float(p) for p in parts[1:4]))
        elif key == "vn":
            vn.append(tuple(float(p) for p in parts[1:4]))
        elif key == "vt":
            vt.append(tuple(float(p) for p in parts[1:3]))
        elif key == "f":
            faces.append([tuple(int(i) for i in corner.split("/")) for corner in parts[1:]])
        elif key == "mtllib":
            mtllib = parts[1]
        elif key == "usemtl":
            usemtl = parts[1]
    print("v", len(v))
    print("vn", len(vn))
    print("vt", len(vt))
    print("f", len(faces))
    ok = all(len(face) == 3 and all(1 <= c[0] <= len(v) and 1 <= c[1] <= len(vt) and 1 <= c[2] <= len(vn)
                                    for c in face) for face in faces)
    print("indices_ok", int(ok))
    print("uv_in_range", int(all(0.0 <= a <= 1.0 and 0.0 <= b <= 1.0 for a, b in vt)))
    if not ok:
        return
    used = {c[0] for face in faces for c in face}
    edges = {}
    for face in faces:
        for k in range(3):
            a, b = face[k][0], face[(k + 1) % 3][0]
            edges[(a, b)] = edges.get((a, b), 0) + 1
    undirected = {tuple(sorted(e)) for e in edges}
    print("euler", len(used) - len(undirected) + len(faces))
    print("edges_shared_twice", int(all(n == 1 and edges.get((b, a)) == 1 for (a, b), n in edges.items())))
    volume = 0.0
    agree = True
    for face in faces:
        p, q, r = (v[c[0] - 1] for c in face)
        volume += (p[0] * (q[1] * r[2] - q[2] * r[1]) - p[1] * (q[0] * r[2] - q[2] * r[0]) +
                   p[2] * (q[0] * r[1] - q[1] * r[0])) / 6.0
        u = [q[i] - p[i] for i in range(3)]
        w = [r[i] - q[i] for i in range(3)]
        n = (u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0])
        given = vn[face[0][2] - 1]
        agree = agree and sum(n[i] * given[i] for i in range(3)) > 0
    print("volume", "%.6f" % volume)
    print("normals_agree", int(agree))

    material = texture = None
    if mtllib:
        print("mtllib", mtllib)
        with open(os.path.join(folder, mtllib), "rb") as f:
            for line in f.read().decode("latin-1").split("\n"):
                parts = line.split()
                if parts and parts[0] == "newmtl":
                    material = parts[1]
                elif parts and parts[0] == "map_Kd":
                    texture = parts[1]
    print("material_matches", int(material is not None and material == usemtl))
    if texture:
        print("texture", texture)
        with Image.open(os.path.join(folder, texture)) as image:
            print("texture_format", image.format)
            print("texture_size", "%dx%d" % image.size)

    stl_path = os.path.join(folder, mtllib[:-4] + ".stl") if mtllib else None
    if stl_path and os.path.exists(stl_path):
        with open(stl_path, "rb") as f:
            data = f.read()
        count = struct.unpack_from("<I", data, 80)[0]
        print("stl_bytes", len(data))
        print("stl_count", count)
        lows = [min(struct.unpack_from("<f", data, 84 + 50 * t + 12 + 12 * k + 4 * axis)[0]
                    for t in range(count) for k in range(3)) for axis in range(3)]
        print("stl_min", " ".join("%g" % x for x in lows))


main()
