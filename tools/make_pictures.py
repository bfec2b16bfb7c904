#!/usr/bin/env python3
"""Draws Lumivar's pictures and writes them into resources/.

Output (all reproducible, byte for byte, from this script alone):
  Lumivar64.png    64 x 64 logo shown in the main window
  Lumivar512.png   512 x 512 splash and about backdrop
  lumivar-256.png  256 x 256 application icon for desktops on Linux
  lumivar.ico      Windows icon: 48, 32, 16 px at 8 bits per pixel (palette),
                   then 256, 48, 32, 16 px at 32 bits per pixel, all stored as
                   BMP (DIB) images

The motif is a path diagram of a bifactor model reduced to its essentials:
a teal disc carrying a "g" for the general factor, ringed by three warm arcs
for the group factors. The splash adds the full diagram (general factor,
nine variables, three group factors) and the word "Lumivar".

Only the Python 3 standard library is used. Run from anywhere:
    python3 tools/make_pictures.py [output-folder]
"""

import math
import os
import struct
import sys
import zlib

TEAL = (0x00, 0x7D, 0x80)
TEAL_DARK = (0x00, 0x5E, 0x61)
TEAL_LIGHT = (0x6F, 0xB8, 0xBA)
WHITE = (0xFF, 0xFF, 0xFF)
# Warm accents for the three group factors.
GROUP_COLOURS = [(0xE8, 0x7A, 0x2E), (0xF2, 0xB1, 0x34), (0xC8, 0x50, 0x3C)]


# ---------------------------------------------------------------------------
# Shapes as signed distances (negative inside), in pixel units.
# Each primitive is (distance function, bounding box).
# ---------------------------------------------------------------------------

def disc(cx, cy, r):
    def d(x, y):
        return math.hypot(x - cx, y - cy) - r
    return d, (cx - r, cy - r, cx + r, cy + r)


def ring(cx, cy, r, width):
    hw = width / 2

    def d(x, y):
        return abs(math.hypot(x - cx, y - cy) - r) - hw
    return d, (cx - r - hw, cy - r - hw, cx + r + hw, cy + r + hw)


def segment(x0, y0, x1, y1, width):
    """A stroke with round ends."""
    hw = width / 2
    dx, dy = x1 - x0, y1 - y0
    length2 = dx * dx + dy * dy or 1e-12

    def d(x, y):
        t = ((x - x0) * dx + (y - y0) * dy) / length2
        t = 0.0 if t < 0 else 1.0 if t > 1 else t
        return math.hypot(x - x0 - t * dx, y - y0 - t * dy) - hw
    return d, (min(x0, x1) - hw, min(y0, y1) - hw, max(x0, x1) + hw, max(y0, y1) + hw)


def arc(cx, cy, r, a0, a1, width):
    """A stroke along a circle from angle a0 to a1 (degrees, clockwise on
    screen, 0 pointing right), with round ends."""
    hw = width / 2
    span = (a1 - a0) % 360 or 360
    e0 = (cx + r * math.cos(math.radians(a0)), cy + r * math.sin(math.radians(a0)))
    e1 = (cx + r * math.cos(math.radians(a1)), cy + r * math.sin(math.radians(a1)))

    def d(x, y):
        ang = math.degrees(math.atan2(y - cy, x - cx))
        if (ang - a0) % 360 <= span:
            return abs(math.hypot(x - cx, y - cy) - r) - hw
        return min(math.hypot(x - e0[0], y - e0[1]), math.hypot(x - e1[0], y - e1[1])) - hw
    return d, (cx - r - hw, cy - r - hw, cx + r + hw, cy + r + hw)


def rounded_rect(cx, cy, half_w, half_h, radius):
    def d(x, y):
        qx = abs(x - cx) - half_w + radius
        qy = abs(y - cy) - half_h + radius
        outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
        return outside + min(max(qx, qy), 0.0) - radius
    return d, (cx - half_w, cy - half_h, cx + half_w, cy + half_h)


def outline(prim, width):
    """The border of a filled primitive as a stroke of the given width."""
    f, (x0, y0, x1, y1) = prim
    hw = width / 2

    def d(x, y):
        return abs(f(x, y)) - hw
    return d, (x0 - hw, y0 - hw, x1 + hw, y1 + hw)


# ---------------------------------------------------------------------------
# Canvas with premultiplied floating-point RGBA and area-style antialiasing.
# ---------------------------------------------------------------------------

class Canvas:
    def __init__(self, width, height):
        self.w = width
        self.h = height
        n = width * height
        self.r = [0.0] * n
        self.g = [0.0] * n
        self.b = [0.0] * n
        self.a = [0.0] * n

    def fill_rows(self, colour_of_row, y0=0, y1=None):
        """Paints whole rows opaque, each row in the colour colour_of_row(y)."""
        y1 = self.h if y1 is None else y1
        for y in range(y0, y1):
            cr, cg, cb = (c / 255 for c in colour_of_row(y + 0.5))
            for i in range(y * self.w, (y + 1) * self.w):
                self.r[i], self.g[i], self.b[i], self.a[i] = cr, cg, cb, 1.0

    def set_pixel(self, x, y, colour):
        i = y * self.w + x
        self.r[i], self.g[i], self.b[i] = (c / 255 for c in colour)
        self.a[i] = 1.0

    def draw(self, prims, colour, opacity=1.0, soft=1.0):
        """Composites the union of the primitives in one colour.

        soft widens the antialiasing ramp (in pixels); a large value gives a
        blurred shape, used for shadows.
        """
        if not isinstance(prims, list):
            prims = [prims]
        pad = soft + 1
        bx0 = max(0, int(math.floor(min(p[1][0] for p in prims) - pad)))
        by0 = max(0, int(math.floor(min(p[1][1] for p in prims) - pad)))
        bx1 = min(self.w, int(math.ceil(max(p[1][2] for p in prims) + pad)))
        by1 = min(self.h, int(math.ceil(max(p[1][3] for p in prims) + pad)))
        funcs = [p[0] for p in prims]
        cr, cg, cb = (c / 255 for c in colour)
        for y in range(by0, by1):
            py = y + 0.5
            row = y * self.w
            for x in range(bx0, bx1):
                px = x + 0.5
                dist = min(f(px, py) for f in funcs)
                cov = 0.5 - dist / soft
                if cov <= 0:
                    continue
                k = (1.0 if cov >= 1 else cov) * opacity
                i = row + x
                keep = 1 - k
                self.r[i] = cr * k + self.r[i] * keep
                self.g[i] = cg * k + self.g[i] * keep
                self.b[i] = cb * k + self.b[i] * keep
                self.a[i] = k + self.a[i] * keep

    def rgba_rows(self):
        """Rows of straight (non-premultiplied) 8-bit RGBA tuples."""
        rows = []
        for y in range(self.h):
            row = []
            for i in range(y * self.w, (y + 1) * self.w):
                a = self.a[i]
                if a <= 0.0:
                    row.append((0, 0, 0, 0))
                    continue
                row.append((to_byte(self.r[i] / a), to_byte(self.g[i] / a),
                            to_byte(self.b[i] / a), to_byte(a)))
            rows.append(row)
        return rows


def to_byte(v):
    v = int(round(v * 255))
    return 0 if v < 0 else 255 if v > 255 else v


def mix(c0, c1, t):
    return tuple(a + (b - a) * t for a, b in zip(c0, c1))


# ---------------------------------------------------------------------------
# The drawings
# ---------------------------------------------------------------------------

def g_glyph(cx, cy, size, stroke):
    """A geometric lower-case g whose bowl is centred near (cx, cy).

    size is the bowl's radius; the descender hangs below it.
    """
    bowl_y = cy - 0.28 * size
    stem_x = cx + size
    hook_y = bowl_y + 1.05 * size
    return [
        ring(cx, bowl_y, size, stroke),
        segment(stem_x, bowl_y - size, stem_x, hook_y, stroke),
        arc(cx, hook_y, size, 0, 150, stroke),
    ]


def draw_emblem(cv, cx, cy, radius, detail=True, glyph=True):
    """The general-factor disc with its "g", ringed by three group arcs.

    radius is the outer radius of the arcs' strokes; everything scales from it.
    Without glyph the disc stays plain, for sizes where the caller sets the
    letter pixel by pixel.
    """
    arc_w = max(1.5, radius * 0.15)
    arc_r = radius - arc_w / 2
    gap = 24 if detail else 30
    disc_r = arc_r - arc_w / 2 - max(0.6, radius * 0.08)
    # The three group-factor arcs, starting at the top.
    for k, colour in enumerate(GROUP_COLOURS):
        a0 = -90 + k * 120 + gap / 2
        cv.draw(arc(cx, cy, arc_r, a0, a0 + 120 - gap, arc_w), colour)
    # The general-factor disc with a slight highlight towards the top left.
    cv.draw(disc(cx, cy, disc_r), TEAL)
    if detail:
        cv.draw(disc(cx - disc_r * 0.18, cy - disc_r * 0.2, disc_r * 0.72),
                TEAL_LIGHT, opacity=0.22, soft=max(1.0, disc_r * 0.5))
    if not glyph:
        return
    g_size = disc_r * 0.36
    stroke = max(1.25, disc_r * 0.17)
    cv.draw(g_glyph(cx, cy, g_size, stroke), WHITE)


def wordmark(x, baseline, xh, stroke):
    """The word "Lumivar" in a geometric stroke lettering.

    x is the left edge of the first stroke's centre line, xh the x-height.
    Returns the primitives and the x where the word ends.
    """
    prims = []
    top = baseline - xh
    cap = baseline - 1.45 * xh
    gap = 0.42 * xh + stroke
    r = xh / 2
    # L
    prims += [segment(x, cap, x, baseline, stroke), segment(x, baseline, x + 0.72 * xh, baseline, stroke)]
    x += 0.72 * xh + gap
    # u
    w = 0.9 * xh
    prims += [segment(x, top, x, baseline - w / 2, stroke),
              arc(x + w / 2, baseline - w / 2, w / 2, 0, 180, stroke),
              segment(x + w, top, x + w, baseline, stroke)]
    x += w + gap
    # m
    a = 0.4 * xh
    prims += [segment(x, top, x, baseline, stroke),
              arc(x + a, top + a, a, 180, 360, stroke),
              segment(x + 2 * a, top + a, x + 2 * a, baseline, stroke),
              arc(x + 3 * a, top + a, a, 180, 360, stroke),
              segment(x + 4 * a, top + a, x + 4 * a, baseline, stroke)]
    x += 4 * a + gap
    # i
    prims += [segment(x, top, x, baseline, stroke), disc(x, cap + 0.05 * xh, stroke * 0.62)]
    x += gap
    # v
    w = 0.9 * xh
    prims += [segment(x, top, x + w / 2, baseline, stroke), segment(x + w / 2, baseline, x + w, top, stroke)]
    x += w + gap
    # a (single storey)
    prims += [ring(x + r, top + r, r, stroke), segment(x + 2 * r, top, x + 2 * r, baseline, stroke)]
    x += 2 * r + gap
    # r
    prims += [segment(x, top, x, baseline, stroke), arc(x + r, top + r, r, 180, 290, stroke)]
    x += r * 1.34
    return prims, x


# At 16 pixels a drawn letter blurs; this one sits on whole pixels instead.
SMALL_G = [".###",
           "#..#",
           "#..#",
           ".###",
           "...#",
           ".##."]


def draw_logo(size):
    cv = Canvas(size, size)
    small = size <= 16
    draw_emblem(cv, size / 2, size / 2, size / 2 - max(0.35, size * 0.02),
                detail=size >= 48, glyph=not small)
    if small:
        x0, y0 = size // 2 - 2, size // 2 - 3
        for dy, line in enumerate(SMALL_G):
            for dx, ch in enumerate(line):
                if ch == "#":
                    cv.set_pixel(x0 + dx, y0 + dy, WHITE)
    return cv


def draw_splash():
    size = 512
    cv = Canvas(size, size)
    top_colour, low_colour = (0xFF, 0xFF, 0xFF), (0xE4, 0xF1, 0xF1)
    cv.fill_rows(lambda y: mix(top_colour, low_colour, min(1.0, y / 470)), 0, 478)
    # The strip along the bottom edge carries the notice: keep it calm.
    cv.fill_rows(lambda y: (0xF5, 0xFA, 0xFA), 478, size)
    cv.draw(segment(0, 478, size, 478, 1.0), (0xB9, 0xD9, 0xDA))

    g_centre = (256, 100)
    var_y = 236
    var_xs = [256 + (i - 4) * 48 for i in range(9)]
    group_y = 332
    group_xs = [112, 256, 400]
    box = 13

    # Loadings on the general factor.
    for vx in var_xs:
        cv.draw(segment(g_centre[0], g_centre[1] + 40, vx, var_y - box - 3, 2.4), TEAL, opacity=0.55)
    # Loadings on the group factors.
    for k, gx in enumerate(group_xs):
        for vx in var_xs[3 * k:3 * k + 3]:
            cv.draw(segment(gx, group_y - 22, vx, var_y + box + 3, 2.4), GROUP_COLOURS[k], opacity=0.8)
    # Observed variables.
    for k in range(3):
        for vx in var_xs[3 * k:3 * k + 3]:
            shape = rounded_rect(vx, var_y, box, box, 4)
            cv.draw(shape, (0, 0, 0), opacity=0.10, soft=4.0)
            cv.draw(shape, WHITE)
            cv.draw(outline(shape, 2.4), TEAL_DARK)
            cv.draw(rounded_rect(vx, var_y + box - 3.5, box - 4, 1.3, 1.3), GROUP_COLOURS[k])
    # Group factors.
    for k, gx in enumerate(group_xs):
        cv.draw(disc(gx, group_y + 2, 22), (0, 0, 0), opacity=0.12, soft=6.0)
        cv.draw(disc(gx, group_y, 22), GROUP_COLOURS[k])
        cv.draw(disc(gx - 6, group_y - 7, 11), WHITE, opacity=0.18, soft=10.0)
    # General factor.
    cv.draw(disc(g_centre[0], g_centre[1] + 3, 66), (0, 0, 0), opacity=0.10, soft=10.0)
    draw_emblem(cv, g_centre[0], g_centre[1], 70)

    # The program's name.
    xh, stroke = 33, 7.5
    prims, end = wordmark(0, 0, xh, stroke)
    width = end
    prims, _ = wordmark(256 - width / 2, 440, xh, stroke)
    cv.draw(prims, TEAL)
    return cv


# ---------------------------------------------------------------------------
# File formats
# ---------------------------------------------------------------------------

def png_bytes(rows):
    height, width = len(rows), len(rows[0])
    raw = bytearray()
    prev = bytes(width * 4)
    for row in rows:
        line = bytes(c for px in row for c in px)
        raw += best_filtered(line, prev)
        prev = line

    def chunk(tag, data):
        return (struct.pack(">I", len(data)) + tag + data
                + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF))
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
            + chunk(b"IEND", b""))


def best_filtered(line, prev, bpp=4):
    """The row with the PNG filter (None, Sub, Up or Paeth) whose output has
    the smallest sum of absolute values, prefixed by its type byte."""
    n = len(line)
    sub = bytes((line[i] - (line[i - bpp] if i >= bpp else 0)) & 0xFF for i in range(n))
    up = bytes((line[i] - prev[i]) & 0xFF for i in range(n))
    paeth = bytearray(n)
    for i in range(n):
        a = line[i - bpp] if i >= bpp else 0
        b = prev[i]
        c = prev[i - bpp] if i >= bpp else 0
        p = a + b - c
        pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
        pred = a if pa <= pb and pa <= pc else b if pb <= pc else c
        paeth[i] = (line[i] - pred) & 0xFF
    candidates = [(0, line), (1, sub), (2, up), (4, bytes(paeth))]

    def cost(data):
        return sum(v if v < 128 else 256 - v for v in data)
    kind, data = min(candidates, key=lambda c: (cost(c[1]), c[0]))
    return bytes([kind]) + data


def and_mask(rows):
    """1-bit transparency mask, bottom-up, rows padded to 4 bytes; a set bit
    marks a fully transparent pixel."""
    width = len(rows[0])
    stride = ((width + 31) // 32) * 4
    out = bytearray()
    for row in reversed(rows):
        line = bytearray(stride)
        for x, px in enumerate(row):
            if px[3] == 0:
                line[x // 8] |= 0x80 >> (x % 8)
        out += line
    return bytes(out)


def dib_32(rows):
    height, width = len(rows), len(rows[0])
    pixels = bytearray()
    for row in reversed(rows):
        for r, g, b, a in row:
            pixels += bytes((b, g, r, a))
    mask = and_mask(rows)
    header = struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, 32, 0,
                         len(pixels) + len(mask), 0, 0, 0, 0)
    return header + bytes(pixels) + mask


def median_cut(colours, count):
    """Reduces a list of RGB tuples to at most count representative colours."""
    boxes = [list(colours)]
    while len(boxes) < count:
        # Split the box with the widest channel range among those that can split.
        best, best_range, best_ch = None, -1, 0
        for bi, box in enumerate(boxes):
            if len(set(box)) < 2:
                continue
            for ch in range(3):
                vals = [c[ch] for c in box]
                rng = max(vals) - min(vals)
                if rng > best_range:
                    best, best_range, best_ch = bi, rng, ch
        if best is None:
            break
        box = sorted(boxes.pop(best), key=lambda c: (c[best_ch], c))
        mid = len(box) // 2
        # Keep equal colours on one side so that both halves are non-empty.
        while 0 < mid < len(box) and box[mid] == box[mid - 1]:
            mid += 1
        if mid >= len(box):
            mid = len(box) // 2
            while mid > 0 and box[mid] == box[mid - 1]:
                mid -= 1
        boxes += [box[:mid], box[mid:]]
    palette = []
    for box in boxes:
        n = len(box)
        palette.append(tuple(int(round(sum(c[ch] for c in box) / n)) for ch in range(3)))
    return sorted(set(palette))


def dib_8(rows, matte=(0xF4, 0xF4, 0xF4)):
    """An 8-bit palettised DIB: a pixel at least half opaque keeps its colour
    (edges blended over a light matte), any other is transparent through the
    mask and points at palette entry 0."""
    height, width = len(rows), len(rows[0])
    solid = []
    flat_rows = []
    for row in rows:
        flat = []
        for r, g, b, a in row:
            if a < 128:
                flat.append(None)
                continue
            t = a / 255
            c = tuple(int(round(v * t + m * (1 - t))) for v, m in zip((r, g, b), matte))
            flat.append(c)
            solid.append(c)
        flat_rows.append(flat)
    palette = [(0, 0, 0)] + [c for c in median_cut(solid, 255) if c != (0, 0, 0)]
    palette = palette[:256]
    cache = {}

    def index_of(c):
        if c not in cache:
            cache[c] = min(range(1, len(palette)),
                           key=lambda i: sum((p - q) ** 2 for p, q in zip(palette[i], c)))
        return cache[c]
    stride = (width + 3) // 4 * 4
    pixels = bytearray()
    for flat in reversed(flat_rows):
        line = bytearray(stride)
        for x, c in enumerate(flat):
            line[x] = 0 if c is None else index_of(c)
        pixels += line
    masked = [[(0, 0, 0, 0) if c is None else (0, 0, 0, 255) for c in flat] for flat in flat_rows]
    mask = and_mask(masked)
    colour_table = b"".join(bytes((b, g, r, 0)) for r, g, b in palette)
    colour_table += bytes(4 * (256 - len(palette)))
    header = struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, 8, 0,
                         len(pixels) + len(mask), 0, 0, 0, 0)
    return header + colour_table + bytes(pixels) + mask


def ico_bytes(images):
    """images: list of (size, bits per pixel, DIB bytes) in directory order."""
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, bpp, data in images:
        dim = 0 if size >= 256 else size
        colours = 0  # 8 bits per pixel have 256 colours, which the field writes as 0
        out += struct.pack("<BBBBHHII", dim, dim, colours, 0, 1, bpp, len(data), offset)
        offset += len(data)
    for _, _, data in images:
        out += data
    return out


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "resources")
    os.makedirs(out_dir, exist_ok=True)

    def write(name, data):
        with open(os.path.join(out_dir, name), "wb") as f:
            f.write(data)
        print(f"{name}: {len(data)} bytes")

    logos = {size: draw_logo(size).rgba_rows() for size in (256, 64, 48, 32, 16)}
    write("Lumivar64.png", png_bytes(logos[64]))
    write("lumivar-256.png", png_bytes(logos[256]))
    write("Lumivar512.png", png_bytes(draw_splash().rgba_rows()))
    images = [(s, 8, dib_8(logos[s])) for s in (48, 32, 16)]
    images += [(s, 32, dib_32(logos[s])) for s in (256, 48, 32, 16)]
    write("lumivar.ico", ico_bytes(images))


if __name__ == "__main__":
    main()
