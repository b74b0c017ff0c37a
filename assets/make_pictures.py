#!/usr/bin/env python3
"""Draws Цифроход's pictures and writes them to assets/pictures/*.png.

Run from the repository root:

    python3 assets/make_pictures.py

Every picture is 32 x 32 and is drawn here in code, either as geometry
(rendered with 4 x 4 supersampling, so the edges get in-between shades) or
as a hand-made pixel map.  The files are 8-bit palette PNGs; transparency
goes into a tRNS chunk.  Only the standard library is used and the output is
the same byte for byte on every run.
"""

import math
import os
import struct
import zlib

SIZE = 32                   # side of a picture in design units (pixels at 1x)
SS = 4                      # subsamples per output pixel along each axis

# Set by set_scale(): output pixels per design unit, the side of the output picture,
# subsamples per design unit and the side of the supersampled grid.
SCALE = OUT = UNIT = HI = 0


def set_scale(scale):
    """Draw at 1x (32 x 32) or 2x (64 x 64).  All geometry is given in design units,
    so the same drawing code serves both; only the grid it lands on is finer."""
    global SCALE, OUT, UNIT, HI
    SCALE = scale
    OUT = SIZE * scale
    UNIT = SS * scale
    HI = SIZE * UNIT


set_scale(1)

OUT_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "pictures")


# --------------------------------------------------------------------------
# PNG writing

def _chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def side_by_side(pictures):
    """Square pictures of one size, left to right, as one picture's pixels."""
    side = math.isqrt(len(pictures[0]))
    return [picture[y * side + x] for y in range(side) for picture in pictures for x in range(side)]


def write_indexed_png(path, pixels, max_colours=256, width=None):
    """pixels: RGBA tuples, row by row, of a square picture or of one `width` wide.
    Writes a palette PNG."""
    width = width or math.isqrt(len(pixels))
    height = len(pixels) // width
    assert width * height == len(pixels)
    colours = sorted(set(pixels), key=lambda c: (c[3] == 255, c))
    if len(colours) > max_colours:
        raise ValueError("%s: %d colours, at most %d allowed"
                         % (os.path.basename(path), len(colours), max_colours))
    index = {c: i for i, c in enumerate(colours)}
    raw = bytearray()
    for y in range(height):
        raw.append(0)                               # filter type: none
        raw.extend(index[pixels[y * width + x]] for x in range(width))
    plte = b"".join(bytes(c[:3]) for c in colours)
    alphas = [c[3] for c in colours]
    while alphas and alphas[-1] == 255:             # opaque entries need no tRNS byte
        alphas.pop()
    png = b"\x89PNG\r\n\x1a\n"
    png += _chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 3, 0, 0, 0))
    png += _chunk(b"PLTE", plte)
    if alphas:
        png += _chunk(b"tRNS", bytes(alphas))
    png += _chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += _chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)
    return len(colours)


# --------------------------------------------------------------------------
# Supersampled masks.  A mask is a bytearray of HI*HI cells; cell (i, j)
# stands for the point ((i + 0.5) / UNIT, (j + 0.5) / UNIT) in design units.

def _coord(i):
    return (i + 0.5) / UNIT


def new_mask():
    return bytearray(HI * HI)


def mask_from(test):
    """Mask of the subsample points where test(x, y) is true."""
    m = new_mask()
    for j in range(HI):
        y = _coord(j)
        row = j * HI
        for i in range(HI):
            if test(_coord(i), y):
                m[row + i] = 1
    return m


def mask_rect(x0, y0, x1, y1):
    return mask_from(lambda x, y: x0 <= x < x1 and y0 <= y < y1)


def mask_ellipse(cx, cy, rx, ry):
    return mask_from(lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0)


def mask_round_rect(x0, y0, x1, y1, r):
    def test(x, y):
        if not (x0 <= x < x1 and y0 <= y < y1):
            return False
        dx = max(x0 + r - x, 0, x - (x1 - r))
        dy = max(y0 + r - y, 0, y - (y1 - r))
        return dx * dx + dy * dy <= r * r
    return mask_from(test)


def mask_round_top(x0, y0, x1, y1, r):
    """A bar whose two top corners are rounded with radius r (a fingertip when r is
    half its width, the crown of a head of hair when it is wider)."""
    def test(x, y):
        if not (x0 <= x < x1 and y0 <= y < y1):
            return False
        dx = max(x0 + r - x, 0, x - (x1 - r))
        dy = max(y0 + r - y, 0)
        return dx * dx + dy * dy <= r * r
    return mask_from(test)


def mask_tilted_ellipse(cx, cy, rx, ry, degrees):
    """An ellipse turned clockwise by the angle (y points down)."""
    cos, sin = math.cos(math.radians(degrees)), math.sin(math.radians(degrees))

    def test(x, y):
        u, v = x - cx, y - cy
        a = u * cos + v * sin
        b = -u * sin + v * cos
        return (a / rx) ** 2 + (b / ry) ** 2 <= 1.0
    return mask_from(test)


def mask_polygon(points):
    """Even-odd scanline fill of a polygon given in pixel coordinates."""
    m = new_mask()
    n = len(points)
    for j in range(HI):
        y = _coord(j)
        xs = []
        for k in range(n):
            (xa, ya), (xb, yb) = points[k], points[(k + 1) % n]
            if (ya <= y < yb) or (yb <= y < ya):
                xs.append(xa + (y - ya) * (xb - xa) / (yb - ya))
        xs.sort()
        for a, b in zip(xs[0::2], xs[1::2]):
            i0 = max(0, int(math.ceil(a * UNIT - 0.5)))
            i1 = min(HI - 1, int(math.floor(b * UNIT - 0.5)))
            for i in range(i0, i1 + 1):
                m[j * HI + i] = 1
    return m


def mask_stroke(paths, half_width):
    """Round-capped thick lines along polylines (lists of points)."""
    m = new_mask()
    rr = (half_width * UNIT) ** 2
    reach = int(half_width * UNIT) + 2
    for path in paths:
        pts = []
        for (xa, ya), (xb, yb) in zip(path, path[1:]):
            steps = max(1, int(math.hypot(xb - xa, yb - ya) * 8 * SCALE))
            for s in range(steps):
                t = s / steps
                pts.append((xa + (xb - xa) * t, ya + (yb - ya) * t))
        pts.append(path[-1])
        for (px, py) in pts:
            ci, cj = px * UNIT - 0.5, py * UNIT - 0.5
            for j in range(max(0, int(cj) - reach), min(HI, int(cj) + reach + 1)):
                dj = (j - cj) ** 2
                row = j * HI
                for i in range(max(0, int(ci) - reach), min(HI, int(ci) + reach + 1)):
                    if (i - ci) ** 2 + dj <= rr:
                        m[row + i] = 1
    return m


def arc(cx, cy, rx, ry, a0, a1, steps=None):
    """Points along an elliptic arc; angles in degrees, 0 = right, 90 = down."""
    if steps is None:
        steps = max(4, int(abs(a1 - a0) / 4))
    return [(cx + rx * math.cos(math.radians(a0 + (a1 - a0) * k / steps)),
             cy + ry * math.sin(math.radians(a0 + (a1 - a0) * k / steps)))
            for k in range(steps + 1)]


def m_or(*masks):
    out = bytearray(masks[0])
    for m in masks[1:]:
        for k, v in enumerate(m):
            if v:
                out[k] = 1
    return out


def m_and(a, b):
    return bytearray(1 if (x and y) else 0 for x, y in zip(a, b))


def m_minus(a, b):
    return bytearray(1 if (x and not y) else 0 for x, y in zip(a, b))


def m_mirror(m):
    """The mask flipped left to right about the middle of the picture."""
    out = new_mask()
    for j in range(HI):
        row = j * HI
        for i in range(HI):
            if m[row + i]:
                out[row + HI - 1 - i] = 1
    return out


def m_both(m):
    """The mask and its mirror image: both ears, both eyes."""
    return m_or(m, m_mirror(m))


def m_shift(m, dx, dy):
    """out(p) = m(p + (dx, dy)); dx, dy in design units.  Outside the grid is empty."""
    di, dj = int(round(dx * UNIT)), int(round(dy * UNIT))
    out = new_mask()
    for j in range(HI):
        sj = j + dj
        if not 0 <= sj < HI:
            continue
        for i in range(HI):
            si = i + di
            if 0 <= si < HI and m[sj * HI + si]:
                out[j * HI + i] = 1
    return out


def m_dilate(m, r):
    """Grows a mask by r design units (round brush)."""
    out = bytearray(m)
    rs = r * UNIT
    reach = int(rs) + 1
    offs = [(di, dj) for dj in range(-reach, reach + 1) for di in range(-reach, reach + 1)
            if di * di + dj * dj <= rs * rs]
    for j in range(HI):
        for i in range(HI):
            if not m[j * HI + i]:
                continue
            # only cells on the border can reach new ground
            if (0 < i < HI - 1 and 0 < j < HI - 1 and m[j * HI + i - 1] and m[j * HI + i + 1]
                    and m[(j - 1) * HI + i] and m[(j + 1) * HI + i]):
                continue
            for di, dj in offs:
                ii, jj = i + di, j + dj
                if 0 <= ii < HI and 0 <= jj < HI:
                    out[jj * HI + ii] = 1
    return out


def m_erode(m, r):
    return m_minus(m, m_dilate(m_minus(bytearray(b"\x01" * (HI * HI)), m), r))


def edge_shades(shape, d):
    """Splits the inside of a shape into (lit, shaded) rims: the rim whose
    outward side faces up-left and the one facing down-right, d pixels deep."""
    lit = m_minus(shape, m_shift(shape, -d, -d))
    shaded = m_minus(shape, m_shift(shape, d, d))
    return lit, shaded


class Canvas:
    """Supersampled RGBA painting surface."""

    def __init__(self):
        self.cells = [None] * (HI * HI)        # None = transparent

    def paint(self, mask, colour):
        if len(colour) == 3:
            colour = tuple(colour) + (255,)
        for k, v in enumerate(mask):
            if v:
                self.cells[k] = colour

    def pixels(self, alpha_floor=12):
        out = []
        n = SS * SS
        for y in range(OUT):
            for x in range(OUT):
                r = g = b = a = 0
                for j in range(y * SS, y * SS + SS):
                    for i in range(x * SS, x * SS + SS):
                        c = self.cells[j * HI + i]
                        if c is not None:
                            r += c[0] * c[3]
                            g += c[1] * c[3]
                            b += c[2] * c[3]
                            a += c[3]
                alpha = int(round(a / n))
                if alpha < alpha_floor or a == 0:
                    out.append((0, 0, 0, 0))
                else:
                    out.append((int(round(r / a)), int(round(g / a)), int(round(b / a)), alpha))
        return out

    def hard_pixels(self):
        """Each pixel takes the colour that covers most of it, with no blending, for
        pictures that keep a small fixed palette (the pointer, the pupil's head)."""
        out = []
        for y in range(OUT):
            for x in range(OUT):
                counts = {}
                for j in range(y * SS, y * SS + SS):
                    for i in range(x * SS, x * SS + SS):
                        c = self.cells[j * HI + i] or TRANSPARENT
                        counts[c] = counts.get(c, 0) + 1
                # a tie goes to the larger colour value, the same on every run
                out.append(max(counts, key=lambda c: (counts[c], c)))
        return out


def reduce_colours(pixels, limit):
    """Median cut, used only if a supersampled picture ends up with too many
    distinct colours for its palette."""
    distinct = sorted(set(pixels))
    if len(distinct) <= limit:
        return pixels
    counts = {}
    for p in pixels:
        counts[p] = counts.get(p, 0) + 1
    boxes = [distinct]
    while len(boxes) < limit:
        boxes.sort(key=lambda bx: -len(bx))
        box = boxes.pop(0)
        if len(box) < 2:
            boxes.append(box)
            break
        spans = [max(c[k] for c in box) - min(c[k] for c in box) for k in range(4)]
        axis = spans.index(max(spans))
        box = sorted(box, key=lambda c: (c[axis], c))
        half = len(box) // 2
        boxes += [box[:half], box[half:]]
    mapping = {}
    for box in boxes:
        w = sum(counts[c] for c in box)
        mean = tuple(int(round(sum(c[k] * counts[c] for c in box) / w)) for k in range(4))
        if mean[3] == 0:
            mean = (0, 0, 0, 0)
        for c in box:
            mapping[c] = mean
    return [mapping[p] for p in pixels]


def from_map(rows, palette):
    """Pixel map (32 strings of 32 characters) to RGBA pixels; for 1x only."""
    assert len(rows) == SIZE, len(rows)
    out = []
    for row in rows:
        assert len(row) == SIZE, (len(row), row)
        for ch in row:
            out.append(palette[ch])
    return out


TRANSPARENT = (0, 0, 0, 0)


# --------------------------------------------------------------------------
# The calculator (window icon)

FONT_3X5 = {
    "0": ["###", "#.#", "#.#", "#.#", "###"],
    "1": [".#.", "##.", ".#.", ".#.", "###"],
    "2": ["###", "..#", "###", "#..", "###"],
    "3": ["###", "..#", ".##", "..#", "###"],
    "4": ["#.#", "#.#", "###", "..#", "..#"],
    "5": ["###", "#..", "###", "..#", "###"],
    "6": ["###", "#..", "###", "#.#", "###"],
    "7": ["###", "..#", ".#.", ".#.", ".#."],
    "8": ["###", "#.#", "###", "#.#", "###"],
    "9": ["###", "#.#", "###", "..#", "###"],
}


def glyph_paths(glyph, x0, y0):
    """A pixel-font glyph as strokes: a segment between the centres of every two
    side-by-side ink pixels, so that drawn finer its corners come out round."""
    ink = {(x, y) for y, line in enumerate(glyph) for x, bit in enumerate(line) if bit == "#"}
    paths = []
    for (x, y) in sorted(ink):
        centre = (x0 + x + 0.5, y0 + y + 0.5)
        for nx, ny in ((x + 1, y), (x, y + 1)):
            if (nx, ny) in ink:
                paths.append([centre, (x0 + nx + 0.5, y0 + ny + 0.5)])
        if not any(n in ink for n in ((x + 1, y), (x, y + 1), (x - 1, y), (x, y - 1))):
            paths.append([centre, centre])
    return paths


def draw_calculator():
    outline = (36, 40, 72)
    body = (72, 132, 224)
    body_light = (132, 184, 250)
    body_dark = (44, 92, 176)
    lcd = (178, 208, 128)
    lcd_dark = (132, 164, 92)
    lcd_ink = (36, 56, 36)
    key = (246, 246, 240)
    key_shadow = (150, 156, 176)
    op_key = (255, 150, 40)
    op_shadow = (186, 90, 20)
    eq_key = (240, 70, 60)
    eq_shadow = (160, 36, 36)

    c = Canvas()
    outer = mask_round_rect(3, 0.5, 29, 31.5, 3.2)
    inner = m_erode(outer, 1.0)
    c.paint(outer, outline)
    c.paint(inner, body)
    lit, shaded = edge_shades(inner, 1.0)
    c.paint(shaded, body_dark)
    c.paint(lit, body_light)

    # display: dark frame, greenish glass with a shaded top-left rim
    c.paint(mask_rect(5, 3, 27, 11), outline)
    c.paint(mask_rect(6, 4, 26, 10), lcd)
    c.paint(mask_rect(6, 4, 26, 5), lcd_dark)
    c.paint(mask_rect(6, 4, 7, 10), lcd_dark)

    # keys: four rows of four, the right-hand column coloured
    for row in range(4):
        for col in range(4):
            x = 5 + col * 6
            y = 13 + row * 4
            if col == 3:
                face, shadow = (eq_key, eq_shadow) if row == 3 else (op_key, op_shadow)
            else:
                face, shadow = key, key_shadow
            c.paint(mask_rect(x, y, x + 4, y + 3), face)
            c.paint(mask_rect(x, y + 3, x + 4, y + 4), shadow)

    # "12" on the display in a tiny 3 x 5 font, right-aligned like a real one
    text = "12"
    x0 = 25 - 4 * len(text)
    if SCALE > 1:
        # finer pixels: the same glyphs as round-cornered strokes one design unit wide
        for n, ch in enumerate(text):
            c.paint(mask_stroke(glyph_paths(FONT_3X5[ch], x0 + 4 * n, 5), 0.5), lcd_ink)
        return c.pixels()
    pixels = c.pixels()
    for n, ch in enumerate(text):
        for dy, line in enumerate(FONT_3X5[ch]):
            for dx, bit in enumerate(line):
                if bit == "#":
                    pixels[(5 + dy) * SIZE + x0 + 4 * n + dx] = lcd_ink + (255,)
    return pixels


# --------------------------------------------------------------------------
# Digits for the keypad: olive brown with a black outline

DIGIT_BROWN = (128, 96, 0)
DIGIT_DARK = (84, 60, 0)
DIGIT_LIGHT = (168, 132, 36)
DIGIT_INK = (0, 0, 0)

TOP, BOTTOM = 5.5, 26.5          # centre line of the strokes
HALF_WIDTH = 2.5                 # half the stroke width
OUTLINE = 1.3


def digit_paths(d):
    if d == 0:
        return [arc(16, 16, 6.8, 10.5, 0, 360, 90)]
    if d == 1:
        return [[(16, TOP), (16, BOTTOM)],
                [(16, TOP), (10.5, 10.5)],
                [(10.5, BOTTOM), (21.5, BOTTOM)]]
    if d == 2:
        top = arc(16, 11.6, 6.6, 6.1, 195, 380)
        return [top + [(9.6, BOTTOM), (22.8, BOTTOM)]]
    if d == 3:
        return [arc(15.6, 10.7, 6.2, 5.2, 210, 450),
                arc(15.6, 21.2, 7.0, 5.3, 270, 500)]
    if d == 4:
        return [[(20.0, BOTTOM), (20.0, TOP), (7.2, 21.2), (24.6, 21.2)]]
    if d == 5:
        bowl = arc(15.4, 20.0, 6.8, 6.5, -128, 135)
        return [[(22.4, TOP), (11.0, TOP), (10.6, 14.0)] + bowl]
    if d == 6:
        return [arc(16.2, 20.6, 6.6, 5.9, 0, 360, 90),
                arc(22.4, 20.6, 12.8, 15.1, 180, 262)]
    if d == 7:
        return [[(9.0, TOP), (23.0, TOP), (13.5, BOTTOM)]]
    if d == 8:
        return [arc(16, 10.7, 5.7, 5.2, 0, 360, 80),
                arc(16, 21.2, 6.8, 5.3, 0, 360, 80)]
    if d == 9:
        return [[(32 - x, 32 - y) for (x, y) in p] for p in digit_paths(6)]
    raise ValueError(d)


def draw_digit(d):
    paths = digit_paths(d)
    fill = mask_stroke(paths, HALF_WIDTH)
    outer = mask_stroke(paths, HALF_WIDTH + OUTLINE)
    lit, shaded = edge_shades(fill, 1.0)
    c = Canvas()
    c.paint(outer, DIGIT_INK)
    c.paint(fill, DIGIT_BROWN)
    c.paint(lit, DIGIT_LIGHT)
    c.paint(shaded, DIGIT_DARK)
    return c.pixels()


# --------------------------------------------------------------------------
# Settings: a light violet gear wheel

def draw_settings():
    violet = (192, 192, 255)
    grey = (136, 136, 160)
    outline = (64, 64, 84)
    white = (255, 255, 255)
    cx = cy = 16.0
    teeth = 8
    r_body, r_tip, r_hole = 10.2, 14.0, 4.3

    def gear(x, y):
        dx, dy = x - cx, y - cy
        r = math.hypot(dx, dy)
        if r < r_hole or r > r_tip:
            return False
        phase = (math.atan2(dy, dx) / (2 * math.pi) * teeth + 0.25) % 1.0
        dist = abs(phase - 0.5)                     # 0 at the middle of a tooth
        if dist < 0.15:
            edge = r_tip
        elif dist < 0.25:
            edge = r_tip - (r_tip - r_body) * (dist - 0.15) / 0.10
        else:
            edge = r_body
        return r <= edge

    shape = mask_from(gear)
    border = m_dilate(shape, 1.2)
    lit, shaded = edge_shades(shape, 1.5)
    ring = mask_from(lambda x, y: 6.6 <= math.hypot(x - cx, y - cy) <= 7.6)
    c = Canvas()
    c.paint(border, outline)
    c.paint(shape, violet)
    c.paint(m_and(ring, shape), grey)
    c.paint(shaded, grey)
    c.paint(lit, white)
    return c.pixels()


# --------------------------------------------------------------------------
# The mouse pointer: a pointing hand, black and white only.
# The top of the index finger, (7, 1), is the hot spot; (14, 2) at 2x.
# At 1x it is the pixel map below; finer, the same hand is drawn from its shapes, which
# give back this map at 1x but for one corner pixel of the thumb.

HAND = [
    "................................",
    "......XXX.......................",
    ".....XoooX......................",
    ".....XoooX......................",
    ".....XoooX......................",
    ".....XoooX......................",
    ".....XoooX......................",
    ".....XoooXXXX...................",
    ".....XoooXoooXXXX...............",
    ".....XoooXoooXoooXXX............",
    ".....XoooXoooXoooXooX...........",
    "..XX.XoooXoooXoooXooX...........",
    ".XooXXoooXoooXoooXooX...........",
    ".XoooXooooooooooooooX...........",
    ".XooooooooooooooooooX...........",
    "..XoooooooooooooooooX...........",
    "...XooooooooooooooooX...........",
    "....XooooooooooooooX............",
    ".....XoooooooooooooX............",
    "......XoooooooooooX.............",
    "......XoooooooooooX.............",
    "......XXXXXXXXXXXXX.............",
    "......XoooooooooooX.............",
    "......XXXXXXXXXXXXX.............",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
]


def draw_hand():
    black, white = (0, 0, 0, 255), (255, 255, 255, 255)
    if SCALE == 1:
        return from_map(HAND, {".": TRANSPARENT, "X": black, "o": white})
    skin = m_or(
        mask_round_top(6, 2, 9, 14, 1.5),       # index finger
        mask_round_top(10, 8, 13, 14, 1.5),     # middle finger
        mask_round_top(14, 9, 17, 14, 1.5),     # ring finger
        mask_round_top(18, 10, 20, 14, 1.0),    # little finger
        mask_round_top(2, 12, 4, 15, 1.0),      # thumb
        mask_polygon([(2, 13), (20, 13), (20, 16.3), (18, 19.6), (18, 21),
                      (7, 21), (7, 19.5), (2, 14.2)]),     # palm
    )
    creases = m_or(mask_rect(9, 7, 10, 13), mask_rect(13, 8, 14, 13), mask_rect(17, 9, 18, 13),
                   mask_rect(5, 12, 6, 14))
    cuff = mask_rect(6, 21, 19, 24)
    c = Canvas()
    c.paint(m_dilate(skin, 1.0), black)     # the outline, one design unit thick
    c.paint(m_minus(skin, creases), white)
    c.paint(cuff, black)
    c.paint(mask_rect(7, 22, 18, 23), white)
    # two colours and no blending: a pointer has no partly transparent pixels
    return c.hard_pixels()


# --------------------------------------------------------------------------
# The pupil's head: olive hair, blue eyes, green shirt (16 colours at most).
# At 1x it is the pixel map below; finer, the same head is drawn from shapes in the same
# palette, with no blended colours.

HEAD = [
    "................................",
    "................................",
    "...........kkkkkkkkkk...........",
    ".........kkhhhhhhhhhhkk.........",
    "........khhhlhhhhhhhhhhk........",
    ".......khhllhhhhhhhhhhhdk.......",
    "......khhlhhhhhhhhhhhhhhdk......",
    "......khlhhhhhhhhhhhhhhhdk......",
    ".....khhlhhhhhhhhhhhhhhhhdk.....",
    ".....khhhhhhhhhhhhhhhhhhhdk.....",
    ".....khhhhhhhhhhhhhhhhhhhdk.....",
    ".....khhhhhhdhhhhhhdhhhhhdk.....",
    ".....khhhhhdshhhhhhsdhhhhdk.....",
    ".....khhdhdsssdhhdsssdhdhdk.....",
    "....kkhdssssssssssssssssddkk....",
    "...kqkhsssssssssssssssssshkqk...",
    "...kqskssnnnssssssssnnnssksqk...",
    "...kqqkssnwbssssssssbwnsskqqk...",
    "....kqkssbbbssssssssbbbsskqk....",
    ".....kkspssssssqqsssssspskk.....",
    "......kppssssssssssssssppk......",
    "......kssssskssssssksssssk......",
    ".......kssssskmmmmksssssk.......",
    "........kqssssssssssssqk........",
    ".........kqqssssssssqqk.........",
    "..........kkkqqqqqqkkk..........",
    "........kkkkkqqqqqqkkkkk........",
    "......kkggggGkqqqqkeggggkk......",
    ".....kgGGggggekkkkeggggeegk.....",
    "....kgGggggggeeeeeeggggggegk....",
    "...kgGggggggggggggggggggggegk...",
    "...kgGggggggggggggggggggggegk...",
]


HEAD_PALETTE = {
        ".": TRANSPARENT,
        "k": (56, 40, 24, 255),        # outline
        "h": (128, 128, 0, 255),       # olive hair
        "l": (176, 176, 48, 255),      # hair highlight
        "d": (88, 88, 0, 255),         # hair shadow
        "s": (255, 212, 172, 255),     # skin
        "q": (222, 164, 124, 255),     # skin shadow
        "p": (250, 160, 150, 255),     # cheeks
        "w": (255, 255, 255, 255),     # glint in the eyes
        "b": (40, 110, 240, 255),      # blue eyes
        "n": (20, 44, 140, 255),       # upper part of the eyes
        "m": (200, 56, 56, 255),       # mouth
        "g": (40, 168, 64, 255),       # green shirt
        "G": (110, 214, 116, 255),     # shirt highlight
        "e": (22, 112, 42, 255),       # shirt shadow and collar
}


def draw_head():
    p = HEAD_PALETTE
    if SCALE == 1:
        return from_map(HEAD, p)
    below = lambda y0: mask_rect(0, y0, SIZE, SIZE)
    above = lambda y1: mask_rect(0, 0, SIZE, y1)
    c = Canvas()

    # shoulders in the green shirt, lit from the left
    shoulders = mask_round_rect(2.8, 26, 29.2, 40, 7.5)
    shirt = m_erode(shoulders, 1.0)
    c.paint(shoulders, p["k"])
    c.paint(shirt, p["g"])
    c.paint(m_and(shirt, m_minus(m_shift(shirt, -1, 0), m_shift(shirt, -2, 0))), p["G"])
    c.paint(m_and(shirt, m_minus(m_shift(shirt, 1, 0), m_shift(shirt, 2, 0))), p["e"])
    # the neck and the collar round it
    neck = mask_round_rect(13, 22, 19, 28, 2.0)
    collar = m_and(m_minus(m_dilate(neck, 2.0), m_dilate(neck, 1.0)), shirt)
    c.paint(collar, p["e"])
    c.paint(m_and(collar, mask_rect(0, 0, 16, 28)), p["G"])
    c.paint(m_dilate(neck, 1.0), p["k"])
    # ears, leaning in at the bottom
    ear = mask_tilted_ellipse(5.1, 16.9, 1.8, 2.6, -15)
    c.paint(m_both(ear), p["k"])
    c.paint(m_both(m_erode(ear, 0.9)), p["q"])
    c.paint(m_both(mask_ellipse(5.6, 16.6, 0.6, 0.6)), p["s"])
    # the face, narrowing to the chin, shaded along the jaw
    face = mask_polygon([(6, 10), (26, 10), (26, 21.5), (21.5, 26), (10.5, 26), (6, 21.5)])
    skin = m_erode(face, 1.0)
    c.paint(face, p["k"])
    c.paint(skin, p["s"])
    jaw = m_and(m_minus(skin, m_shift(skin, 0, 1.0)), below(22.5))
    c.paint(m_minus(jaw, mask_rect(12, 0, 20, SIZE)), p["q"])
    c.paint(m_and(neck, below(24.5)), p["q"])
    # hair: a dome down over the ears, its fringe cut in two points over the forehead
    sideburn = mask_polygon([(5, 13), (8, 13), (8, 14), (7, 16), (5, 16)])
    dome = m_or(m_and(mask_round_top(5, 2, 27, 16, 9), above(14)), m_both(sideburn))
    notches = m_or(mask_polygon([(10.6, 14), (12.5, 11.6), (14.4, 14)]),
                   mask_polygon([(17.6, 14), (19.5, 11.6), (21.4, 14)]))
    dome = m_minus(dome, notches)
    # the outline runs round the top and the sides, not along the fringe
    hair = m_and(m_erode(m_or(dome, notches, mask_rect(7, 13, 25, SIZE)), 1.0), dome)
    c.paint(dome, p["k"])
    c.paint(hair, p["h"])
    c.paint(m_and(hair, m_dilate(notches, 0.8)), p["d"])
    c.paint(m_and(m_minus(hair, m_shift(hair, 1.0, 0)), below(5)), p["d"])
    c.paint(m_and(hair, m_both(mask_stroke([[(8.5, 12.7), (8.5, 14)]], 0.45))), p["d"])
    c.paint(m_and(hair, mask_stroke([arc(16, 12.5, 8.7, 8.7, 205, 246)], 0.4)), p["l"])
    # eyes with a glint, cheeks, nose, smile
    eye = mask_ellipse(10.5, 17.5, 1.55, 1.55)
    c.paint(m_both(eye), p["b"])
    c.paint(m_both(m_and(eye, m_or(above(17), mask_rect(9, 17, 10, 18)))), p["n"])
    c.paint(m_both(mask_ellipse(10.5, 17.5, 0.55, 0.55)), p["w"])
    c.paint(m_both(mask_ellipse(8.3, 20.1, 0.95, 1.0)), p["p"])
    c.paint(mask_ellipse(16, 19.5, 1.1, 0.6), p["q"])
    mouth = m_and(mask_ellipse(16, 21.9, 2.5, 0.9), below(21.9))
    c.paint(m_and(m_dilate(mouth, 0.5), below(21.6)), p["k"])
    c.paint(mask_stroke([[(12.5, 21.4), (13.6, 22.3)], [(19.5, 21.4), (18.4, 22.3)]], 0.5), p["k"])
    c.paint(mouth, p["m"])
    return c.hard_pixels()


# --------------------------------------------------------------------------
# Exit: a doorway, its green door swung open, a red arrow leading out

def draw_exit():
    frame = (150, 96, 48)
    frame_dark = (96, 56, 24)
    outline = (40, 28, 20)
    opening = (34, 36, 64)
    floor = (70, 74, 110)
    door = (40, 170, 64)
    door_dark = (22, 112, 40)
    door_light = (110, 214, 120)
    knob = (255, 214, 40)
    red = (232, 32, 32)
    red_dark = (150, 10, 10)
    red_light = (255, 120, 100)

    c = Canvas()
    # frame and the dark opening
    c.paint(mask_rect(2, 1, 20, 31), outline)
    c.paint(mask_rect(3, 2, 19, 31), frame)
    c.paint(mask_rect(18, 2, 19, 31), frame_dark)
    c.paint(mask_rect(5, 4, 17, 31), outline)
    c.paint(mask_rect(6, 5, 16, 31), opening)
    c.paint(mask_polygon([(6, 27), (16, 27), (16, 31), (6, 31)]), floor)

    # the door, hinged on the left and swung inwards: its far edge looks shorter
    leaf = [(6, 5), (12.5, 8), (12.5, 28.5), (6, 31)]
    leaf_mask = mask_polygon(leaf)
    c.paint(m_dilate(leaf_mask, 0.8), outline)
    c.paint(leaf_mask, door)
    lit, shaded = edge_shades(leaf_mask, 1.0)
    c.paint(shaded, door_dark)
    c.paint(lit, door_light)
    c.paint(mask_polygon([(7.6, 8.0), (11.0, 9.8), (11.0, 12.2), (7.6, 11.4)]), door_dark)
    c.paint(mask_ellipse(10.4, 24.6, 1.1, 1.1), outline)
    c.paint(mask_ellipse(10.4, 24.6, 0.75, 0.75), knob)

    # the arrow, from inside the doorway out to the right
    arrow = [(10.5, 14.0), (21.5, 14.0), (21.5, 9.0), (30.5, 17.5),
             (21.5, 26.0), (21.5, 21.0), (10.5, 21.0)]
    arrow_mask = mask_polygon(arrow)
    c.paint(m_dilate(arrow_mask, 1.1), outline)
    c.paint(arrow_mask, red)
    lit, shaded = edge_shades(arrow_mask, 1.0)
    c.paint(shaded, red_dark)
    c.paint(lit, red_light)
    return c.pixels()


# --------------------------------------------------------------------------

def main():
    os.makedirs(OUT_DIR, exist_ok=True)
    jobs = [("calculator", draw_calculator, 256)]
    jobs += [("digit%d" % d, (lambda d=d: draw_digit(d)), 256) for d in range(10)]
    jobs += [("settings", draw_settings, 256),
             ("hand", draw_hand, 3),
             ("head", draw_head, 16),
             ("exit", draw_exit, 256)]
    # name.png at 1x, and name@2x.png beside it for screens at 200 % (Qt picks it there)
    for scale, suffix in ((1, ""), (2, "@2x")):
        set_scale(scale)
        drawn = {}
        for name, draw, limit in jobs:
            file_name = name + suffix + ".png"
            pixels = reduce_colours(draw(), limit)
            drawn[name] = pixels
            n = write_indexed_png(os.path.join(OUT_DIR, file_name), pixels, limit)
            print("%-18s %3d colours" % (file_name, n))
        # The keypad reads its ten digits as one picture, 0 to 9 from the left, and cuts it up:
        # one file to open and decode instead of ten.
        file_name = "digits" + suffix + ".png"
        n = write_indexed_png(os.path.join(OUT_DIR, file_name),
                              side_by_side([drawn["digit%d" % d] for d in range(10)]), 256, 10 * OUT)
        print("%-18s %3d colours, the ten digits side by side" % (file_name, n))


if __name__ == "__main__":
    main()
