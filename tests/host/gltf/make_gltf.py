#!/usr/bin/env python3
"""Writes the glTF files the host tests read: one scene as .gltf with an
external buffer, as .gltf with an embedded one and as .glb; broken files,
one fault each; and camera animations with linear, step and cubic-spline
samplers under an animated parent. Run it from anywhere; it writes beside
itself. Only the standard library is used.

    python3 tests/host/gltf/make_gltf.py
"""
import base64
import json
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def pack(fmt, values):
    return b"".join(struct.pack("<" + fmt, *v) if isinstance(v, tuple) else struct.pack("<" + fmt, v)
                    for v in values)


class Builder:
    """A glTF document and its one buffer, built view by view."""

    def __init__(self):
        self.data = bytearray()
        self.doc = {"asset": {"version": "2.0", "generator": "make_gltf.py"},
                    "buffers": [], "bufferViews": [], "accessors": []}

    def view(self, blob, target=None):
        while len(self.data) % 4:
            self.data += b"\0"
        view = {"buffer": 0, "byteOffset": len(self.data), "byteLength": len(blob)}
        if target:
            view["target"] = target
        self.data += blob
        self.doc["bufferViews"].append(view)
        return len(self.doc["bufferViews"]) - 1

    def accessor(self, fmt, kind, component, values, target=None, bounds=False):
        view = self.view(pack(fmt, values), target)
        accessor = {"bufferView": view, "componentType": component, "count": len(values),
                    "type": kind}
        if bounds:
            columns = list(zip(*values)) if isinstance(values[0], tuple) else [values]
            accessor["min"] = [min(c) for c in columns]
            accessor["max"] = [max(c) for c in columns]
        self.doc["accessors"].append(accessor)
        return len(self.doc["accessors"]) - 1

    def gltf(self, uri):
        doc = json.loads(json.dumps(self.doc))
        doc["buffers"] = [{"byteLength": len(self.data), "uri": uri}]
        return doc

    def write_external(self, name):
        with open(os.path.join(HERE, name + ".bin"), "wb") as f:
            f.write(self.data)
        write_json(name + ".gltf", self.gltf(name + ".bin"))

    def write_embedded(self, name):
        uri = "data:application/octet-stream;base64," + base64.b64encode(bytes(self.data)).decode()
        write_json(name + ".gltf", self.gltf(uri))

    def write_glb(self, name):
        doc = json.loads(json.dumps(self.doc))
        doc["buffers"] = [{"byteLength": len(self.data)}]
        text = json.dumps(doc, separators=(",", ":")).encode()
        text += b" " * (-len(text) % 4)
        binary = bytes(self.data) + b"\0" * (-len(self.data) % 4)
        total = 12 + 8 + len(text) + 8 + len(binary)
        with open(os.path.join(HERE, name + ".glb"), "wb") as f:
            f.write(struct.pack("<4sII", b"glTF", 2, total))
            f.write(struct.pack("<I4s", len(text), b"JSON") + text)
            f.write(struct.pack("<I4s", len(binary), b"BIN\0") + binary)


def write_json(name, doc):
    with open(os.path.join(HERE, name), "w", encoding="utf-8") as f:
        json.dump(doc, f, indent=1)
        f.write("\n")


FLOAT, UBYTE, USHORT, UINT = 5126, 5121, 5123, 5125


def tower():
    """A red box on a green slab, the box a child node lifted 1 up (y up) and
    turned a quarter about y; the slab's fan and the box's strip and list."""
    b = Builder()
    cube = [(x, y, z) for x in (-0.5, 0.5) for y in (0.0, 1.0) for z in (-0.5, 0.5)]
    cube_positions = b.accessor("fff", "VEC3", FLOAT, cube, 34962, bounds=True)
    faces = [(0, 1, 3), (0, 3, 2), (4, 6, 7), (4, 7, 5), (0, 4, 5), (0, 5, 1),
             (2, 3, 7), (2, 7, 6), (0, 2, 6), (0, 6, 4), (1, 5, 7), (1, 7, 3)]
    cube_indices = b.accessor("H", "SCALAR", USHORT, [i for f in faces for i in f], 34963)
    slab = [(-2.0, 0.0, -2.0), (2.0, 0.0, -2.0), (2.0, 0.0, 2.0), (-2.0, 0.0, 2.0)]
    slab_positions = b.accessor("fff", "VEC3", FLOAT, slab, 34962, bounds=True)
    slab_fan = b.accessor("B", "SCALAR", UBYTE, [0, 3, 2, 1], 34963)
    strip = [(1.5, 0.0, 1.5), (1.9, 0.0, 1.5), (1.5, 0.4, 1.5), (1.9, 0.4, 1.5)]
    strip_positions = b.accessor("fff", "VEC3", FLOAT, strip, 34962, bounds=True)
    strip_indices = b.accessor("I", "SCALAR", UINT, [0, 1, 2, 3], 34963)
    b.doc.update({
        "scene": 0,
        "scenes": [{"nodes": [0]}],
        "nodes": [
            {"name": "Slab", "mesh": 0, "children": [1]},
            {"name": "Box", "mesh": 1, "translation": [0, 1, 0],
             "rotation": [0, math.sin(math.pi / 4), 0, math.cos(math.pi / 4)]},
        ],
        "meshes": [
            {"primitives": [{"attributes": {"POSITION": slab_positions}, "indices": slab_fan,
                             "mode": 6, "material": 1},
                            {"attributes": {"POSITION": strip_positions}, "indices": strip_indices,
                             "mode": 5, "material": 1},
                            {"attributes": {"POSITION": strip_positions}, "mode": 1}]},
            {"primitives": [{"attributes": {"POSITION": cube_positions}, "indices": cube_indices,
                             "material": 0}]},
        ],
        "materials": [
            {"name": "Red", "pbrMetallicRoughness": {"baseColorFactor": [1, 0, 0, 1]}},
            {"name": "Green", "pbrMetallicRoughness": {"baseColorFactor": [0, 0.5, 0, 1]}},
        ],
    })
    return b


def broken(base):
    """One fault a file, each a copy of the tower's embedded .gltf."""
    def edit(change):
        doc = json.loads(json.dumps(base.gltf(
            "data:application/octet-stream;base64," + base64.b64encode(bytes(base.data)).decode())))
        change(doc)
        return doc

    cases = {
        "accessor-beyond-its-view": lambda d: d["accessors"][0].update(count=1000),
        "accessor-not-in-the-file": lambda d: d["meshes"][1]["primitives"][0].update(indices=40),
        # The box's indices run to 7; its positions are cut to 5.
        "index-beyond-the-vertices": lambda d: d["accessors"][0].update(count=5),
        "node-cycle": lambda d: d["nodes"].append({"children": [3]}) or d["nodes"].append({"children": [2]}),
        "node-of-two-parents": lambda d: d["nodes"].append({"children": [1]}),
        "no-scene": lambda d: (d.pop("scenes"), d.pop("scene")),
        "wrong-json-type": lambda d: d["accessors"][0].update(count="eight"),
        "wrong-json-type-in-a-view": lambda d: d["bufferViews"][1].update(byteLength=-4),
        "missing-required-property": lambda d: d["accessors"][2].pop("type"),
        "missing-buffer": lambda d: d["buffers"][0].update(uri="gone.bin"),
        "missing-image": lambda d: d.update(images=[{"uri": "gone.png"}]),
        "required-extension": lambda d: d.update(extensionsUsed=["KHR_draco_mesh_compression"],
                                                 extensionsRequired=["KHR_draco_mesh_compression"]),
        "buffer-by-absolute-path": lambda d: d["buffers"][0].update(uri="/etc/passwd"),
        "buffer-above-the-folder": lambda d: d["buffers"][0].update(uri="../tower.bin"),
        "buffer-above-the-folder-escaped": lambda d: d["buffers"][0].update(uri="%2E%2E/tower.bin"),
        "buffer-by-scheme": lambda d: d["buffers"][0].update(uri="file:///etc/passwd"),
        "image-above-the-folder": lambda d: d.update(images=[{"uri": "../secret.png"}]),
    }
    os.makedirs(os.path.join(HERE, "broken"), exist_ok=True)
    for name, change in cases.items():
        write_json(os.path.join("broken", name + ".gltf"), edit(change))
    # NaN is no JSON: a position written NaN in the buffer itself.
    nan = Builder()
    nan.doc = json.loads(json.dumps(base.doc))
    nan.data = bytearray(base.data)
    struct.pack_into("<f", nan.data, 4, float("nan"))
    nan.write_embedded(os.path.join("broken", "nan-position"))
    # The same wrong type in a .glb, whose JSON is its first chunk.
    glb = Builder()
    glb.doc = json.loads(json.dumps(base.doc))
    glb.data = bytearray(base.data)
    glb.doc["accessors"][3]["count"] = 2.5
    glb.write_glb(os.path.join("broken", "wrong-json-type"))


def camera_animation():
    """A camera under an animated parent: the parent ("Rig") turns about the
    vertical (y) with a linear sampler at 0, 1 and 2 s; the camera itself
    moves back along its z with a cubic spline (0, 1.5 s) and its yfov does
    not animate; a step sampler lifts the rig at 0.5 s. A still camera and an
    orthographic one stand beside it."""
    b = Builder()
    triangle = b.accessor("fff", "VEC3", FLOAT, [(0, 0, 0), (1, 0, 0), (0, 1, 0)], 34962, bounds=True)
    times_linear = b.accessor("f", "SCALAR", FLOAT, [0.0, 1.0, 2.0], bounds=True)
    turn = [(0, math.sin(a / 2), 0, math.cos(a / 2)) for a in (0.0, math.pi / 2, math.pi)]
    rotations = b.accessor("ffff", "VEC4", FLOAT, turn)
    times_step = b.accessor("f", "SCALAR", FLOAT, [0.0, 0.5], bounds=True)
    lifts = b.accessor("fff", "VEC3", FLOAT, [(0, 0, 0), (0, 2, 0)])
    times_cubic = b.accessor("f", "SCALAR", FLOAT, [0.0, 1.5], bounds=True)
    # in-tangent, value, out-tangent per key.
    cubic = [(0, 0, 0), (0, 0, 10), (0, 0, 3), (0, 0, 3), (0, 0, 16), (0, 0, 0)]
    moves = b.accessor("fff", "VEC3", FLOAT, cubic)
    b.doc.update({
        "scene": 0,
        "scenes": [{"nodes": [0, 1, 3, 4]}],
        "nodes": [
            {"name": "Ground", "mesh": 0},
            {"name": "Rig", "children": [2]},
            {"name": "Shot", "camera": 0, "translation": [0, 0, 10]},
            {"name": "Still", "camera": 1, "translation": [0, 1, 5]},
            {"name": "Plan", "camera": 2, "translation": [0, 10, 0],
             "rotation": [-math.sin(math.pi / 4), 0, 0, math.cos(math.pi / 4)]},
        ],
        "meshes": [{"primitives": [{"attributes": {"POSITION": triangle}}]}],
        "cameras": [
            {"type": "perspective", "perspective": {"yfov": 0.6, "znear": 0.1}},
            {"type": "perspective", "perspective": {"yfov": 0.9, "znear": 0.1, "zfar": 100}},
            {"type": "orthographic",
             "orthographic": {"xmag": 5, "ymag": 5, "znear": 0.1, "zfar": 100}},
        ],
        "animations": [{
            "name": "Orbit",
            "samplers": [
                {"input": times_linear, "output": rotations, "interpolation": "LINEAR"},
                {"input": times_step, "output": lifts, "interpolation": "STEP"},
                {"input": times_cubic, "output": moves, "interpolation": "CUBICSPLINE"},
            ],
            "channels": [
                {"sampler": 0, "target": {"node": 1, "path": "rotation"}},
                {"sampler": 1, "target": {"node": 1, "path": "translation"}},
                {"sampler": 2, "target": {"node": 2, "path": "translation"}},
            ],
        }],
    })
    return b


def png(width, height, texels):
    """An RGBA PNG of `texels`, rows top to bottom."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(b"\0" + bytes(c for texel in texels[y * width:(y + 1) * width] for c in texel)
                    for y in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def textured_quad():
    """A unit quad standing up, facing +z (toward the viewer at +z), with a
    2 x 2 texture: red top left, green top right, blue bottom left, white
    bottom right; texture coordinates run (0, 0) at its top left corner."""
    b = Builder()
    corners = [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0)]
    positions = b.accessor("fff", "VEC3", FLOAT, corners, 34962, bounds=True)
    normals = b.accessor("fff", "VEC3", FLOAT, [(0, 0, 1)] * 4, 34962)
    uvs = b.accessor("ff", "VEC2", FLOAT, [(0, 1), (1, 1), (1, 0), (0, 0)], 34962)
    # Linear light: 0.5 is sRGB 188; the last corner half transparent.
    colours = b.accessor("ffff", "VEC4", FLOAT, [(1, 1, 1, 1), (0.5, 0.5, 0.5, 1), (1, 0, 0, 1),
                                                 (1, 1, 1, 0.5)], 34962)
    indices = b.accessor("H", "SCALAR", USHORT, [0, 1, 2, 0, 2, 3], 34963)
    picture = png(2, 2, [(255, 0, 0, 255), (0, 255, 0, 255), (0, 0, 255, 255), (255, 255, 255, 255)])
    image_view = b.view(picture)
    b.doc.update({
        "scene": 0,
        "scenes": [{"nodes": [0]}],
        "nodes": [{"name": "Quad", "mesh": 0}],
        "meshes": [{"primitives": [{"attributes": {"POSITION": positions, "NORMAL": normals,
                                                   "TEXCOORD_0": uvs, "COLOR_0": colours},
                                    "indices": indices, "material": 0}]}],
        "materials": [{"name": "Checker", "doubleSided": True,
                       "alphaMode": "MASK", "alphaCutoff": 0.25,
                       "pbrMetallicRoughness": {"baseColorTexture": {"index": 0},
                                                "baseColorFactor": [1, 1, 1, 1]}}],
        "textures": [{"source": 0, "sampler": 0}],
        "samplers": [{"magFilter": 9728, "minFilter": 9728, "wrapS": 33071, "wrapT": 33648}],
        "images": [{"bufferView": image_view, "mimeType": "image/png"}],
    })
    return b


def main():
    scene = tower()
    scene.write_external("tower")
    scene.write_embedded("tower-embedded")
    scene.write_glb("tower")
    broken(scene)
    textured_quad().write_glb("textured-quad")
    shot = camera_animation()
    shot.write_glb("shot")
    shot.write_embedded("shot")


if __name__ == "__main__":
    main()
