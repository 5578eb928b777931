#!/usr/bin/env python3
"""Writes the example scenes of examples/ that are made, not drawn by hand:

  courtyard.gltf  a glTF 2.0 scene, buffers and its texture embedded: a
                  checkered yard with four pillars round a pyramid, and a
                  camera on a crane that circles it (a linear turn of the
                  crane, a step up half way, a spline dolly of the camera);
  crate.obj       a textured OBJ crate on a plinth: crate.mtl names its
                  picture crate.png with a Windows separator and options.

Only the standard library is used.

    python3 tools/make_example_scenes.py
"""
import base64
import json
import math
import os
import struct
import zlib

EXAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "examples")
FLOAT, USHORT = 5126, 5123


def png(width, height, pixel):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


class Gltf:
    def __init__(self):
        self.data = bytearray()
        self.doc = {"asset": {"version": "2.0", "generator": "make_example_scenes.py"},
                    "bufferViews": [], "accessors": [], "meshes": [], "materials": []}

    def view(self, blob):
        self.data += b"\0" * (-len(self.data) % 4)
        self.doc["bufferViews"].append({"buffer": 0, "byteOffset": len(self.data), "byteLength": len(blob)})
        self.data += blob
        return len(self.doc["bufferViews"]) - 1

    def accessor(self, fmt, kind, values, component=FLOAT):
        blob = b"".join(struct.pack("<" + fmt, *(v if isinstance(v, tuple) else (v,))) for v in values)
        accessor = {"bufferView": self.view(blob), "componentType": component, "count": len(values), "type": kind}
        if kind == "VEC3" and component == FLOAT:
            accessor["min"] = [min(v[i] for v in values) for i in range(3)]
            accessor["max"] = [max(v[i] for v in values) for i in range(3)]
        if kind == "SCALAR" and component == FLOAT:
            accessor["min"], accessor["max"] = [min(values)], [max(values)]
        self.doc["accessors"].append(accessor)
        return len(self.doc["accessors"]) - 1

    def material(self, name, colour, texture=None):
        material = {"name": name, "pbrMetallicRoughness": {"baseColorFactor": list(colour) + [1.0]}}
        if texture is not None:
            material["pbrMetallicRoughness"]["baseColorTexture"] = {"index": texture}
        self.doc["materials"].append(material)
        return len(self.doc["materials"]) - 1

    def box(self, low, high, material):
        """A box with a face normal at each of its 24 corners, wound outward."""
        (x0, y0, z0), (x1, y1, z1) = low, high
        faces = [((x1, y0, z0), (x1, y1, z0), (x1, y1, z1), (x1, y0, z1), (1, 0, 0)),
                 ((x0, y0, z1), (x0, y1, z1), (x0, y1, z0), (x0, y0, z0), (-1, 0, 0)),
                 ((x0, y1, z0), (x0, y1, z1), (x1, y1, z1), (x1, y1, z0), (0, 1, 0)),
                 ((x0, y0, z1), (x0, y0, z0), (x1, y0, z0), (x1, y0, z1), (0, -1, 0)),
                 ((x0, y0, z1), (x1, y0, z1), (x1, y1, z1), (x0, y1, z1), (0, 0, 1)),
                 ((x1, y0, z0), (x0, y0, z0), (x0, y1, z0), (x1, y1, z0), (0, 0, -1))]
        points, normals, uvs, indices = [], [], [], []
        for *corners, normal in faces:
            base = len(points)
            points += corners
            normals += [normal] * 4
            uvs += [(0, 1), (1, 1), (1, 0), (0, 0)]
            indices += [base, base + 1, base + 2, base, base + 2, base + 3]
        return self.mesh(points, normals, uvs, indices, material)

    def mesh(self, points, normals, uvs, indices, material, mode=4):
        attributes = {"POSITION": self.accessor("fff", "VEC3", points),
                      "NORMAL": self.accessor("fff", "VEC3", normals)}
        if uvs:
            attributes["TEXCOORD_0"] = self.accessor("ff", "VEC2", uvs)
        self.doc["meshes"].append({"primitives": [{
            "attributes": attributes, "indices": self.accessor("H", "SCALAR", indices, USHORT),
            "material": material, "mode": mode}]})
        return len(self.doc["meshes"]) - 1


def courtyard():
    g = Gltf()
    checker = png(64, 64, lambda x, y: (230, 222, 200, 255) if (x // 8 + y // 8) % 2 else (150, 120, 90, 255))
    g.doc["images"] = [{"bufferView": g.view(checker), "mimeType": "image/png"}]
    g.doc["samplers"] = [{"magFilter": 9728, "minFilter": 9987}]
    g.doc["textures"] = [{"source": 0, "sampler": 0}]
    yard = g.material("Yard", (1, 1, 1), texture=0)
    stone = g.material("Stone", (0.55, 0.5, 0.45))
    roof = g.material("Roof", (0.6, 0.08, 0.05))
    teal = g.material("Teal", (0.05, 0.35, 0.4))
    # The yard a little above the plain ground the host puts under every scene.
    ground = g.mesh([(-6, 0.02, -6), (6, 0.02, -6), (6, 0.02, 6), (-6, 0.02, 6)], [(0, 1, 0)] * 4,
                    [(0, 3), (3, 3), (3, 0), (0, 0)], [0, 2, 1, 0, 3, 2], yard)
    pillar = g.box((-0.4, 0, -0.4), (0.4, 3, 0.4), stone)
    cap = g.box((-0.6, 0, -0.6), (0.6, 0.3, 0.6), teal)
    apex, base = (0, 2.2, 0), [(-1.2, 0, -1.2), (1.2, 0, -1.2), (1.2, 0, 1.2), (-1.2, 0, 1.2)]
    sides = []
    for i in range(4):
        a, b = base[i], base[(i + 1) % 4]
        sides += [a, apex, b]
    pyramid = g.mesh(sides, [(0, 1, 0)] * 12, [], list(range(12)), roof, mode=4)
    nodes = [{"name": "Ground", "mesh": ground}, {"name": "Pyramid", "mesh": pyramid}]
    for i, (x, z) in enumerate([(-3.5, -3.5), (3.5, -3.5), (3.5, 3.5), (-3.5, 3.5)]):
        nodes.append({"name": "Pillar %d" % (i + 1), "mesh": pillar, "translation": [x, 0, z],
                      "children": [len(nodes) + 1]})
        nodes.append({"name": "Cap %d" % (i + 1), "mesh": cap, "translation": [0, 3, 0]})
    crane = len(nodes)
    nodes.append({"name": "Crane", "translation": [0, 1.5, 0], "children": [crane + 1]})
    nodes.append({"name": "Camera", "camera": 0, "translation": [0, 0, 11],
                  "rotation": [-math.sin(0.12), 0, 0, math.cos(0.12)]})
    g.doc["nodes"] = nodes
    g.doc["scene"] = 0
    g.doc["scenes"] = [{"name": "Courtyard", "nodes": [n for n in range(crane + 1) if n not in
                                                        [3, 5, 7, 9]]}]
    g.doc["cameras"] = [{"type": "perspective", "name": "Lens",
                         "perspective": {"yfov": 0.7, "znear": 0.1, "aspectRatio": 16 / 9}}]
    turn_times = [i * 0.5 for i in range(8)]
    turn = [(0, math.sin(a / 2), 0, math.cos(a / 2)) for a in (t * 2 * math.pi / 4.5 - 0.6 for t in turn_times)]
    lift_times, lifts = [0.0, 2.0], [(0, 1.5, 0), (0, 3.5, 0)]
    dolly_times = [0.0, 3.5]
    dolly = [(0, 0, 0), (0, 0, 11), (0, 0, -2), (0, 0, -2), (0, 0, 8), (0, 0, 0)]
    g.doc["animations"] = [{"name": "Crane shot", "samplers": [
        {"input": g.accessor("f", "SCALAR", turn_times), "output": g.accessor("ffff", "VEC4", turn)},
        {"input": g.accessor("f", "SCALAR", lift_times), "output": g.accessor("fff", "VEC3", lifts),
         "interpolation": "STEP"},
        {"input": g.accessor("f", "SCALAR", dolly_times), "output": g.accessor("fff", "VEC3", dolly),
         "interpolation": "CUBICSPLINE"}],
        "channels": [{"sampler": 0, "target": {"node": crane, "path": "rotation"}},
                     {"sampler": 1, "target": {"node": crane, "path": "translation"}},
                     {"sampler": 2, "target": {"node": crane + 1, "path": "translation"}}]}]
    g.doc["buffers"] = [{"byteLength": len(g.data),
                         "uri": "data:application/octet-stream;base64," + base64.b64encode(bytes(g.data)).decode()}]
    with open(os.path.join(EXAMPLES, "courtyard.gltf"), "w", encoding="utf-8") as f:
        json.dump(g.doc, f, indent=1)
        f.write("\n")


def crate():
    def pixel(x, y):
        edge = x < 3 or y < 3 or x > 28 or y > 28 or abs(x - y) < 2
        return (120, 70, 30, 255) if edge else (205, 160, 95, 255)
    with open(os.path.join(EXAMPLES, "crate.png"), "wb") as f:
        f.write(png(32, 32, pixel))
    with open(os.path.join(EXAMPLES, "crate.mtl"), "w", encoding="utf-8") as f:
        f.write("# The crate's wood, its picture beside it (a Windows separator, as exported).\n"
                "newmtl wood\nKd 1 1 1\nmap_Kd -clamp on .\\crate.png\n"
                "newmtl plinth\nKd 0.35 0.38 0.42\n")
    lines = ["# A textured crate on a plinth (y up). Made by tools/make_example_scenes.py.",
             "mtllib crate.mtl", "o Crate"]
    corners = [(x, y, z) for x in (-1, 1) for y in (0.5, 2.5) for z in (-1, 1)]
    lines += ["v %g %g %g" % c for c in corners]
    lines += ["vt 0 0", "vt 1 0", "vt 1 1", "vt 0 1"]
    lines += ["vn 1 0 0", "vn -1 0 0", "vn 0 1 0", "vn 0 -1 0", "vn 0 0 1", "vn 0 0 -1"]
    faces = [((5, 7, 8, 6), 1), ((1, 2, 4, 3), 2), ((3, 4, 8, 7), 3), ((1, 5, 6, 2), 4),
             ((2, 6, 8, 4), 5), ((1, 3, 7, 5), 6)]
    lines.append("usemtl wood")
    for face, normal in faces:
        lines.append("f " + " ".join("%d/%d/%d" % (v, t + 1, normal) for t, v in enumerate(face)))
    lines += ["o Plinth", "usemtl plinth"]
    lines += ["v %g %g %g" % (x, y, z) for x in (-1.6, 1.6) for y in (0, 0.5) for z in (-1.6, 1.6)]
    lines += ["f -8 -4 -3 -7", "f -6 -5 -1 -2", "f -7 -3 -1 -5", "f -8 -6 -2 -4", "f -4 -2 -1 -3",
              "f -8 -7 -5 -6"]
    with open(os.path.join(EXAMPLES, "crate.obj"), "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    courtyard()
    crate()
