#!/usr/bin/env python3
"""Writes the seed inputs of the fuzz targets into tests/fuzz/corpus/.

Each target's folder gets a few small, valid inputs that reach the parts of
its reader the fuzzer should start from; inputs added later for the faults
a fuzzer found (regress-*) are kept as they are. Only the standard library
is used:

    python3 tests/fuzz/make_corpus.py
"""

import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "corpus")
RESOURCES = os.path.join(HERE, "..", "..", "resources")
EXAMPLES = os.path.join(HERE, "..", "..", "examples")


# --- PNG and MNG ----------------------------------------------------------------

def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


# Whether IDAT data is deflated: the image targets' inputs also come with it in
# the clear, for the target to deflate (repair byte 2, tests/fuzz/ZELFuzzChunks.h).
DEFLATE = True


def png_stream(width, height, bit_depth, colour_type, rows, interlace=0, extra=b""):
    """IHDR ... IEND without the signature; `rows` is the filtered image data."""
    header = struct.pack(">IIBBBBB", width, height, bit_depth, colour_type, 0, 0, interlace)
    data = zlib.compress(rows) if DEFLATE else rows
    return chunk(b"IHDR", header) + extra + chunk(b"IDAT", data) + chunk(b"IEND", b"")


PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
MNG_SIGNATURE = b"\x8aMNG\r\n\x1a\n"


def png(*args, **kwargs):
    return PNG_SIGNATURE + png_stream(*args, **kwargs)


def plain_rows(width, height, bytes_per_pixel, pattern):
    rows = b""
    for y in range(height):
        rows += b"\x00" + bytes(pattern(x, y, c) & 0xFF
                                for x in range(width) for c in range(bytes_per_pixel))
    return rows


def png_seeds():
    seeds = {
        "rgba8": png(4, 3, 8, 6, plain_rows(4, 3, 4, lambda x, y, c: 60 * x + 40 * y + 90 * c)),
        "grey1": png(9, 2, 1, 0, b"\x00\xa5\x80\x00\x5a\x00"),
        "palette2-trns": png(4, 4, 2, 3, b"".join(b"\x00" + bytes([0b00011011]) for _ in range(4)),
                             extra=chunk(b"PLTE", bytes([255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9]))
                             + chunk(b"tRNS", bytes([255, 128, 0]))),
        "rgb16-text": png(3, 3, 16, 2, plain_rows(3, 3, 6, lambda x, y, c: 37 * x + 11 * y + c),
                          extra=chunk(b"tEXt", b"Comment\x00seed")),
    }
    # Grey and alpha, 16 bits, Adam7: each pass is its own run of filtered rows.
    passes = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2),
              (0, 1, 1, 2)]
    size = 5
    data = b""
    for x0, y0, dx, dy in passes:
        xs = range(x0, size, dx)
        ys = range(y0, size, dy)
        if not xs or not ys:
            continue
        for y in ys:
            data += b"\x00" + b"".join(struct.pack(">HH", 4000 * x + 900 * y, 65535 - 3000 * x)
                                       for x in xs)
    seeds["greyalpha16-interlaced"] = png(size, size, 16, 4, data, interlace=1)
    return seeds


def stored_png(width, height, pattern):
    """The layout the image cache writes: 8-bit RGBA, each row unfiltered in a
    stored deflate block of its own, within one IDAT chunk."""
    rows = b""
    raw = b""
    for y in range(height):
        row = bytes(pattern(x, y, c) & 0xFF for x in range(width) for c in range(4))
        length = len(row) + 1
        last = 1 if y + 1 == height else 0
        rows += bytes([last]) + struct.pack("<HH", length, length ^ 0xFFFF) + b"\x00" + row
        raw += b"\x00" + row
    data = b"\x78\x01" + rows + struct.pack(">I", zlib.adler32(raw))
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return PNG_SIGNATURE + chunk(b"IHDR", header) + chunk(b"IDAT", data) + chunk(b"IEND", b"")


def mng(width, height, ticks, frames, between=b""):
    header = struct.pack(">IIIIIII", width, height, ticks, 0, len(frames), len(frames), 0x0B)
    out = MNG_SIGNATURE + chunk(b"MHDR", header)
    out += chunk(b"TERM", bytes([3, 0, 0, 0, 0, 0, 0x7F, 0xFF, 0xFF, 0xFF]))
    for frame in frames:
        out += between + frame
    return out + chunk(b"MEND", b"")


def mng_seeds():
    red = png_stream(2, 2, 8, 6, plain_rows(2, 2, 4, lambda x, y, c: [255, 0, 0, 255][c]))
    blue = png_stream(2, 2, 8, 2, plain_rows(2, 2, 3, lambda x, y, c: [0, 0, 255][c]))
    grey = png_stream(3, 1, 8, 0, plain_rows(3, 1, 1, lambda x, y, c: 80 * x))
    return {
        "two-frames": mng(2, 2, 10, [red, blue]),
        "skipped-chunks": mng(3, 1, 1, [grey], between=chunk(b"FRAM", b"\x01") + chunk(b"BACK", b"\x00\x00\x00\x00\x00\x00")),
    }


# --- message catalogs ------------------------------------------------------------

def catalog_seeds():
    # Whatever the catalogs' extension, the player dialog's catalog is the only file of its name.
    [name] = [n for n in os.listdir(RESOURCES) if n.startswith("ZELCamAnimationPlayerDlg.")]
    player = resource(name)
    crafted = (
        "\ufeff// parameters, escapes and lines that are refused\r\n"
        "Frame = \"Keyframe /P1 of /P2, /P12, /P, /P0 and /P3\";  // trailing comment\r\n"
        "Quote = \"say \\\"hi\\\" \\\\ and\\nbye\";\n"
        "Frame = \"defined twice\";\n"
        "Broken = \"unknown \\q escape\";\n"
        "No.Equals \"text\";\n"
        "Bad Key = \"x\";\n"
        "Open = \"never closed;\n"
        "Tail = \"x\"; extra\n"
        "Utf8 = \"caf\u00e9 \u2192 \U0001F3A5\";\n"
        "\tIndented\t=\t\"tabs\"\t;\n"
    ).encode("utf-8") + b"Latin1 = \"caf\xe9\";\n" + b"Nul = \"a\x00b\";"
    return {
        "player": b"\x00Thumbnail.Main.Tooltip.Long\n" + player,
        "parameters": b"\x02Frame\n" + crafted,
        "eleven-parameters": b"\x0bUtf8\n" + crafted,
        "missing-key": b"\x01Absent\n" + crafted,
    }


# --- keyframes -----------------------------------------------------------------

def keyframe(values):
    """`values`: property index -> list of doubles (12 for 0, 4 for 12, 1 otherwise)."""
    mask = 0
    for index in values:
        mask |= 1 << index
    out = struct.pack("<I", mask)[:3]
    for index in sorted(values):
        out += b"".join(struct.pack("<d", v) for v in values[index])
    return out


IDENTITY = [1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0]
ORBIT = [0.7071, 0, -0.7071, -0.5, 0.7071, -0.5, 0.5, 0.7071, 0.5, 0, 0, -9]
NAN = float("nan")
INF = float("inf")
DENORMAL = 5e-324


def every_property(scalar):
    values = {i: [scalar] for i in range(17)}
    values[0] = [scalar] * 12
    values[12] = [scalar] * 4
    return values


def generator_seeds():
    def call(control, kf=b""):
        return bytes([control, 0, 0]) + kf
    return {
        "focal-then-matrix": call(1, keyframe({1: [35.0]})) + call(1, keyframe({0: IDENTITY})),
        "every-property": call(3, keyframe(every_property(2.5))),
        "unusual-values": call(1, keyframe({1: [NAN], 2: [INF], 3: [-INF], 4: [DENORMAL],
                                            5: [-0.0], 6: [1e308], 15: [-1e-300]})),
        "null-keyframe-no-render": call(4) + call(0, keyframe({10: [2.2]})) + call(5),
        "nan-matrix": call(3, keyframe({0: [NAN] * 12, 12: [INF, -INF, 0, DENORMAL]})),
    }


def preview_seeds():
    def call(control, kf=b""):
        return bytes([control]) + kf
    return {
        "identity-and-orbit": call(0, keyframe({0: IDENTITY})) + call(0, keyframe({0: ORBIT, 15: [40.0]})),
        "null-keyframe": call(1),
        "view-angles": call(0, keyframe({15: [0.0]})) + call(0, keyframe({15: [179.9]}))
        + call(0, keyframe({15: [1e300]})),
        "unusual-matrices": call(0, keyframe({0: [NAN] * 12})) + call(0, keyframe({0: [INF] * 12}))
        + call(0, keyframe({0: [0.0] * 12})) + call(0, keyframe({0: [DENORMAL] * 12})),
        "waiting": call(0, keyframe({0: ORBIT})) + call(2, keyframe({0: IDENTITY})),
    }


# --- the host program's files ---------------------------------------------------

def example(name):
    with open(os.path.join(EXAMPLES, name), "rb") as f:
        return f.read()


def animation_seeds():
    return {
        "orbit": example("orbit.keyframes"),
        "one-line": b"Frame=0 Focal=35 ViewAngle=37.8 Matrix= 1 0 0 0 1 0 0 0 1 0 -1 -12\n",
        "every-property": b"Frame=5\nMatrix= 1 0 0\n 0 1 0\n 0 0 1\n 0 0 -5 # spread over lines\n"
        b"WhitePoint= 1 1 1 1 Focal=50 ViewAngle=20 ShutterTime=0.01 FNumber=4 FilmISO=100\n"
        b"StereoX=0 StereoY=0 Vignetting=0.1 CrushBlacks=0 BurnHighlights=0 Gamma=2.2\n"
        b"Saturation=1 LensFocus=3 LensRadius=0.01 Version=1\n"
        b"Frame=6 Matrix= 1 0 0 0 1 0 0 0 1 0 0 -6\n",
        "problems": b"Frame=3 Matrix= 1 0 0 0 1 0 0 0 1 0 0\nFrame=2 Focal=-1 Focal=2 ViewAngle=180 Bogus=1\n",
    }


def scene_seeds():
    triangle = b"v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvn 0 0 1\nf 1/1/1 2/1/1 3/1/1\n"
    return {
        "lighthouse": example("lighthouse.obj").replace(b"mtllib lighthouse.mtl", b"mtllib fuzz.mtl")
        + b"\0" + example("lighthouse.mtl"),
        "triangle": triangle,
        "quad-negative-indices": b"mtllib fuzz.mtl\nusemtl red\no Q\nv 0 0 0 1\nv 1 0 0\nv 1 1 0 0.5 0.5 0.5\n"
        b"v 0 1 0\nf -4 -3 -2 -1\n\0newmtl red\nKd 1 0 0\n",
        "problems": b"v 0 0\nf 1 2 9\nbogus 1\n",
    }


# --- writing ---------------------------------------------------------------------

def write(target, seeds):
    folder = os.path.join(CORPUS, target)
    os.makedirs(folder, exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(folder, "seed-" + name), "wb") as f:
            f.write(data)


def resource(name):
    with open(os.path.join(RESOURCES, name), "rb") as f:
        return f.read()


def with_repairs(make):
    """The seeds of `make` as files (repair byte 0) and with IDAT in the clear (byte 2)."""
    global DEFLATE
    DEFLATE = True
    seeds = {name: b"\x00" + data for name, data in make().items()}
    DEFLATE = False
    seeds.update({name + "-clear": b"\x02" + data for name, data in make().items()})
    DEFLATE = True
    return seeds


def main():
    pngs = with_repairs(png_seeds)
    pngs["icon"] = b"\x00" + resource("I_CamAnimationUpdate_20x20.png")
    mngs = with_repairs(mng_seeds)
    mngs["loading"] = b"\x00" + resource("I_RdgLiveWait.mng")
    write("FuzzZELPixelImagePNG", pngs)
    write("FuzzZELPixelAnimationMNG", mngs)
    # A header declaring more than the cache takes (8192 per side): refused unread.
    too_big = b"\x02" + png(9000, 2, 1, 0, b"\x00" * 10)
    stored = stored_png(5, 3, lambda x, y, c: 50 * x + 70 * y + 20 * c)
    write("FuzzZELRbaImageStoreFile", {"rgba8": pngs["rgba8"], "palette2-trns-clear": pngs["palette2-trns-clear"],
                                        "truncated": pngs["rgba8"][:40], "empty": b"",
                                        "too-big-a-picture": too_big,
                                        "stored-rows": b"\x00" + stored, "stored-rows-crcs": b"\x01" + stored})
    textures = {"png-" + name: b"\x00" + data for name, data in pngs.items() if name != "icon"}
    textures.update({"mng-" + name: b"\x01" + data for name, data in mngs.items() if name != "loading"})
    write("FuzzZELVidTextureFile", textures)
    write("FuzzZELMsgCatalog", catalog_seeds())
    write("FuzzZELCamAnimationThumbnailGenerator", generator_seeds())
    write("FuzzZELCamAnimationThumbnailSnapshotPreview", preview_seeds())
    write("FuzzZELCamAnimationHostAnimationFile", animation_seeds())
    write("FuzzZELCamAnimationHostObjScene", scene_seeds())


if __name__ == "__main__":
    main()
