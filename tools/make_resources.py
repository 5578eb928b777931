#!/usr/bin/env python3
"""Draws the widget's icons and textures into resources/.

Every image is an 8-bit RGBA PNG (colour type 6, no interlace, filter 0 on
every row); the wait animation is an MNG made of one PNG datastream per frame.
Shapes are signed distance functions in pixel units (negative inside), drawn
with 4 x 4 supersampling so the edges are smooth. Only the standard library is
used, so the files can be remade anywhere:

    python3 tools/make_resources.py            # writes resources/*.png, *.mng
    python3 tools/make_resources.py --check    # decodes them again and checks them
"""

import math
import os
import struct
import sys
import zlib

RESOURCE_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources")
SUPERSAMPLING = 4

# Colours (red, green, blue, alpha).
GLYPH = (250, 250, 250, 255)
OUTLINE = (20, 24, 32, 200)
DELETE_RED = (228, 52, 48, 255)
ADD_GREEN = (70, 200, 90, 255)
HIGHLIGHT = (255, 190, 40, 255)
LOWLIGHT = (150, 150, 150, 110)


# --- Signed distance functions ------------------------------------------------

def segment(ax, ay, bx, by, radius):
    """A stroke from (ax, ay) to (bx, by) with round ends, `radius` thick on each side."""
    def distance(x, y):
        px, py = x - ax, y - ay
        dx, dy = bx - ax, by - ay
        t = max(0.0, min(1.0, (px * dx + py * dy) / (dx * dx + dy * dy)))
        return math.hypot(px - t * dx, py - t * dy) - radius
    return distance


def circle(cx, cy, radius):
    return lambda x, y: math.hypot(x - cx, y - cy) - radius


def ring_arc(cx, cy, radius, width, start, end):
    """A ring of `width` around `radius`, kept between angles start..end (radians, y down)."""
    ax, ay = cx + radius * math.cos(start), cy + radius * math.sin(start)
    bx, by = cx + radius * math.cos(end), cy + radius * math.sin(end)

    def distance(x, y):
        angle = math.atan2(y - cy, x - cx)
        span = (end - start) % (2 * math.pi)
        if (angle - start) % (2 * math.pi) <= span:
            return abs(math.hypot(x - cx, y - cy) - radius) - width / 2
        return min(math.hypot(x - ax, y - ay), math.hypot(x - bx, y - by)) - width / 2
    return distance


def polygon(points):
    """A filled polygon (any simple polygon), exact distance to its edges."""
    def distance(x, y):
        nearest = float("inf")
        inside = False
        count = len(points)
        for i in range(count):
            ax, ay = points[i]
            bx, by = points[(i + 1) % count]
            dx, dy = bx - ax, by - ay
            t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
            nearest = min(nearest, math.hypot(x - ax - t * dx, y - ay - t * dy))
            if (ay > y) != (by > y) and x < ax + (y - ay) * dx / dy:  # even-odd crossing
                inside = not inside
        return -nearest if inside else nearest
    return distance


def rounded_box(x0, y0, x1, y1, corner):
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    hx, hy = (x1 - x0) / 2 - corner, (y1 - y0) / 2 - corner

    def distance(x, y):
        qx, qy = abs(x - cx) - hx, abs(y - cy) - hy
        outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
        return outside + min(max(qx, qy), 0.0) - corner
    return distance


def union(*shapes):
    return lambda x, y: min(shape(x, y) for shape in shapes)


def subtract(shape, cut):
    return lambda x, y: max(shape(x, y), -cut(x, y))


def grow(shape, amount):
    return lambda x, y: shape(x, y) - amount


def border(shape, width):
    """The band of `width` just inside the edge of `shape`."""
    return lambda x, y: max(shape(x, y), -(shape(x, y) + width))


def mirrored(shape, width):
    """`shape` mirrored left to right in an image `width` pixels wide."""
    return lambda x, y: shape(width - x, y)


def arrow(x0, x1, y, shaft, head_length, head_half):
    """A horizontal arrow from x0 to x1 (pointing to x1)."""
    direction = 1 if x1 > x0 else -1
    neck = x1 - direction * head_length
    return union(segment(x0, y, neck, y, shaft),
                 polygon([(neck, y - head_half), (x1, y), (neck, y + head_half)]))


def plus(cx, cy, half, thickness):
    return union(segment(cx - half, cy, cx + half, cy, thickness),
                 segment(cx, cy - half, cx, cy + half, thickness))


def refresh_arrow(cx, cy, radius, width, head):
    """A circular arrow: three quarters of a ring turning clockwise, a head at its end."""
    start, end = math.radians(-30), math.radians(240)  # y points down: growing angles turn clockwise
    ex, ey = cx + radius * math.cos(end), cy + radius * math.sin(end)
    nx, ny = math.cos(end), math.sin(end)  # outward normal at the end of the arc
    tx, ty = -ny, nx                        # tangent in the turning direction
    head_shape = polygon([
        (ex + nx * head, ey + ny * head),
        (ex + tx * head * 1.3, ey + ty * head * 1.3),
        (ex - nx * head, ey - ny * head),
    ])
    return union(ring_arc(cx, cy, radius, width, start, end), head_shape)


# --- Canvas -------------------------------------------------------------------

class Canvas:
    def __init__(self, width, height):
        self.width = width
        self.height = height
        self.pixels = [[0.0, 0.0, 0.0, 0.0] for _ in range(width * height)]  # straight RGBA, 0..1

    def fill(self, shape, colour):
        """Composites `colour` over the canvas where `shape` covers it."""
        red, green, blue, alpha = (c / 255.0 for c in colour)
        step = 1.0 / SUPERSAMPLING
        for y in range(self.height):
            for x in range(self.width):
                covered = 0
                for sy in range(SUPERSAMPLING):
                    for sx in range(SUPERSAMPLING):
                        if shape(x + (sx + 0.5) * step, y + (sy + 0.5) * step) <= 0.0:
                            covered += 1
                if covered == 0:
                    continue
                source = alpha * covered / (SUPERSAMPLING * SUPERSAMPLING)
                pixel = self.pixels[y * self.width + x]
                out = source + pixel[3] * (1.0 - source)  # "over" with straight alpha
                for i, value in enumerate((red, green, blue)):
                    pixel[i] = (value * source + pixel[i] * pixel[3] * (1.0 - source)) / out
                pixel[3] = out

    def rows(self):
        for y in range(self.height):
            row = bytearray()
            for x in range(self.width):
                row.extend(int(round(max(0.0, min(1.0, v)) * 255)) for v in self.pixels[y * self.width + x])
            yield bytes(row)


# --- PNG and MNG writing ------------------------------------------------------

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
MNG_SIGNATURE = b"\x8aMNG\r\n\x1a\n"


def chunk(kind, data):
    return (struct.pack(">I", len(data)) + kind + data +
            struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))


def png_datastream(canvas):
    """IHDR, IDAT, IEND of `canvas`, without the PNG signature."""
    header = struct.pack(">IIBBBBB", canvas.width, canvas.height, 8, 6, 0, 0, 0)
    raw = b"".join(b"\x00" + row for row in canvas.rows())  # filter type 0 on every row
    return chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def png_file(canvas):
    return PNG_SIGNATURE + png_datastream(canvas)


def mng_file(frames, ticks_per_second):
    width, height = frames[0].width, frames[0].height
    count = len(frames)
    header = struct.pack(">7I", width, height, ticks_per_second, count, count, count, 1)
    body = b"".join(png_datastream(frame) for frame in frames)
    return MNG_SIGNATURE + chunk(b"MHDR", header) + body + chunk(b"MEND", b"")


# --- The pictures ---------------------------------------------------------------

def icon(glyphs, outline=2.0):
    """A 20 x 20 icon: each (shape, colour) over a dark outline, so it reads on any thumbnail."""
    canvas = Canvas(20, 20)
    canvas.fill(union(*(grow(shape, outline) for shape, _ in glyphs)), OUTLINE)
    for shape, colour in glyphs:
        canvas.fill(shape, colour)
    return canvas


def update_icon():
    return icon([(refresh_arrow(10, 10, 5.5, 2.2, 3.2), GLYPH)], outline=1.4)


def delete_icon():
    cross = union(segment(5, 5, 15, 15, 1.6), segment(15, 5, 5, 15, 1.6))
    return icon([(cross, DELETE_RED)], outline=1.4)


def swap_right_icon():
    # Two arrows exchanging places; the upper, bold one shows the direction.
    upper = arrow(3, 17, 7, 1.3, 5, 3.6)
    lower = arrow(15, 5, 14, 0.8, 3.5, 2.4)
    return icon([(upper, GLYPH), (lower, (200, 200, 200, 255))], outline=1.3)


def add_right_icon():
    # A plus on the near side and an arrowhead pointing where the keyframe goes.
    return icon([(plus(7, 10, 4.5, 1.3), ADD_GREEN),
                 (polygon([(12.5, 4.5), (18, 10), (12.5, 15.5)]), GLYPH)], outline=1.3)


def mirror_icon(make):
    mirrored_canvas = make()
    flipped = Canvas(mirrored_canvas.width, mirrored_canvas.height)
    for y in range(flipped.height):
        for x in range(flipped.width):
            flipped.pixels[y * flipped.width + x] = list(
                mirrored_canvas.pixels[y * flipped.width + (flipped.width - 1 - x)])
    return flipped


def selection_frame(colour, width):
    canvas = Canvas(160, 90)
    canvas.fill(border(rounded_box(0, 0, 160, 90, 5), width), colour)
    return canvas


def camera(badge):
    """An 80 x 80 camera body with lens and viewfinder, and a badge in the lower right corner."""
    canvas = Canvas(80, 80)
    body = union(rounded_box(8, 22, 66, 60, 6), rounded_box(22, 15, 42, 25, 3))
    lens = circle(37, 41, 11)
    canvas.fill(subtract(body, grow(lens, 2.5)), GLYPH)
    canvas.fill(border(lens, 3.5), GLYPH)
    canvas.fill(circle(57, 30, 2.5), GLYPH)
    canvas.fill(circle(62, 62, 14), OUTLINE)
    canvas.fill(circle(62, 62, 12), ADD_GREEN if badge == "plus" else (60, 140, 230, 255))
    if badge == "plus":
        canvas.fill(plus(62, 62, 7, 2.0), GLYPH)
    else:
        canvas.fill(refresh_arrow(62, 62, 6, 2.4, 3.2), GLYPH)
    return canvas


def spinner_frame(index, count):
    """Eight dots on a circle; the lit one is `index`, the ones behind it fade out."""
    canvas = Canvas(70, 70)
    for dot in range(count):
        angle = 2 * math.pi * dot / count - math.pi / 2
        age = (index - dot) % count  # 0: the lit dot
        alpha = max(40, 255 - age * 36)
        canvas.fill(circle(35 + 24 * math.cos(angle), 35 + 24 * math.sin(angle), 6.0 - age * 0.35),
                    (255, 255, 255, alpha))
    return canvas


SPINNER_FRAMES = 8
SPINNER_TICKS_PER_SECOND = 10


def pictures():
    """Every resource file: name and the function that makes its bytes."""
    return {
        "I_CamAnimationUpdate_20x20.png": lambda: png_file(update_icon()),
        "ZELRbaDelete_20x20.png": lambda: png_file(delete_icon()),
        "I_CamAnimationSwapRight_20x20.png": lambda: png_file(swap_right_icon()),
        "I_CamAnimationSwapLeft_20x20.png": lambda: png_file(mirror_icon(swap_right_icon)),
        "I_CamAnimationAddRight_20x20.png": lambda: png_file(add_right_icon()),
        "I_CamAnimationAddLeft_20x20.png": lambda: png_file(mirror_icon(add_right_icon)),
        "ZELRdgLiveSelectHighlight.png": lambda: png_file(selection_frame(HIGHLIGHT, 3)),
        "ZELRdgLiveSelectLowlight.png": lambda: png_file(selection_frame(LOWLIGHT, 2)),
        "I_CameraCreate.png": lambda: png_file(camera("plus")),
        "I_CameraUpdate.png": lambda: png_file(camera("refresh")),
        "I_RdgLiveWait.mng": lambda: mng_file(
            [spinner_frame(i, SPINNER_FRAMES) for i in range(SPINNER_FRAMES)],
            SPINNER_TICKS_PER_SECOND),
    }


# --- Checking -----------------------------------------------------------------

def read_chunks(data, at):
    """Yields (type, payload) from `at` on, checking each CRC."""
    while at < len(data):
        length, = struct.unpack_from(">I", data, at)
        kind = data[at + 4:at + 8]
        payload = data[at + 8:at + 8 + length]
        crc, = struct.unpack_from(">I", data, at + 8 + length)
        if crc != zlib.crc32(kind + payload) & 0xFFFFFFFF:
            raise ValueError("bad CRC in %r chunk" % kind)
        yield kind, payload
        at += 12 + length


def decode_datastream(chunks):
    """Reads IHDR, IDAT..., IEND from the iterator; returns (width, height, rows)."""
    kind, payload = next(chunks)
    if kind != b"IHDR":
        raise ValueError("datastream does not start with IHDR")
    width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", payload)
    if (depth, colour, interlace) != (8, 6, 0):
        raise ValueError("not 8-bit RGBA without interlace")
    compressed = b""
    for kind, payload in chunks:
        if kind == b"IDAT":
            compressed += payload
        elif kind == b"IEND":
            raw = zlib.decompress(compressed)
            stride = 1 + 4 * width
            if len(raw) != stride * height or any(raw[y * stride] != 0 for y in range(height)):
                raise ValueError("image data does not match its header")
            return width, height, [raw[y * stride + 1:(y + 1) * stride] for y in range(height)]
    raise ValueError("datastream without IEND")


def check(name, data):
    if data.startswith(PNG_SIGNATURE):
        width, height, _ = decode_datastream(read_chunks(data, 8))
        return "%s: PNG %dx%d" % (name, width, height)
    if data.startswith(MNG_SIGNATURE):
        chunks = read_chunks(data, 8)
        kind, payload = next(chunks)
        if kind != b"MHDR":
            raise ValueError("MNG does not start with MHDR")
        width, height, ticks, _, frame_count, _, _ = struct.unpack(">7I", payload)
        frames = 0
        for kind, payload in chunks:
            if kind == b"MEND":
                break
            if kind != b"IHDR":
                continue
            chunks_with_header = iter([(kind, payload)] + list(_take_until_iend(chunks)))
            if decode_datastream(chunks_with_header)[:2] != (width, height):
                raise ValueError("frame size differs from MHDR")
            frames += 1
        if frames != frame_count:
            raise ValueError("MHDR says %d frames, found %d" % (frame_count, frames))
        return "%s: MNG %dx%d, %d frames at %d ticks/s" % (name, width, height, frames, ticks)
    raise ValueError("%s: neither PNG nor MNG" % name)


def _take_until_iend(chunks):
    for kind, payload in chunks:
        yield kind, payload
        if kind == b"IEND":
            return


def main(arguments):
    checking = "--check" in arguments
    for name, make in pictures().items():
        path = os.path.join(RESOURCE_DIR, name)
        if checking:
            with open(path, "rb") as stream:
                print(check(name, stream.read()))
        else:
            data = make()
            check(name, data)
            with open(path, "wb") as stream:
                stream.write(data)
            print("wrote %s (%d bytes)" % (name, len(data)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
