#!/usr/bin/env python3
"""Draws the bitmap number fonts of the battle view into resources/fonts/: `hurtnumber` (damage, red),
`critnumber` (critical hits, gold), `hpnumber` (healing, green), `spnumber` (mana, blue) and `countdown_number`
(the rest count between fights, large and gold). Each is <name>.png with its glyph table <name>.json (the
format that engine::loadBitmapFont reads: image, lineHeight and per glyph x, y, w, h, advance).

The glyphs come from a small stroke font (`STROKES`): every character is a few polylines in a unit box, drawn
as capsules from signed distances with a dark outline under a two-colour fill, so edges are smooth without
supersampling. Other generators use the same strokes for words on their pictures (`word_layers`).

Deterministic and standard library only: running it twice gives the same bytes.

    tools/gen_number_fonts.py            write the fonts
    tools/gen_number_fonts.py --check    exit 1 when the committed files differ from what the script makes
"""
import importlib.util
import json
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
_found = importlib.util.spec_from_file_location("gen_frame_art", os.path.join(HERE, "gen_frame_art.py"))
art = importlib.util.module_from_spec(_found)
_found.loader.exec_module(art)

FONT_ROOT = os.path.join(HERE, "..", "resources", "fonts")
clamp, mix, cov = art.clamp, art.mix, art.cov


def arc(cx, cy, rx, ry, a0, a1, steps=20):
    """Points on an ellipse from angle a0 to a1 in degrees; y runs down, so 270 is the top."""
    return [(cx + rx * math.cos(math.radians(a0 + (a1 - a0) * i / steps)),
             cy + ry * math.sin(math.radians(a0 + (a1 - a0) * i / steps))) for i in range(steps + 1)]


def _six():
    return [arc(0.5, 0.68, 0.44, 0.32, 0, 360), [(0.82, 0.03), (0.40, 0.22), (0.10, 0.58)]]


def _turned(strokes):
    return [[(1 - x, 1 - y) for x, y in line] for line in strokes]


# Each character: (width as a share of the height, polylines in a box of that width by 1, y down). Lower-case
# letters stand between 0.38 and 1.
STROKES = {
    "0": (0.62, [arc(0.5, 0.5, 0.46, 0.5, 0, 360, 32)]),
    "1": (0.62, [[(0.22, 0.22), (0.56, 0.0), (0.56, 1.0)], [(0.22, 1.0), (0.88, 1.0)]]),
    "2": (0.62, [arc(0.5, 0.28, 0.44, 0.28, 180, 385) + [(0.04, 1.0), (0.98, 1.0)]]),
    "3": (0.62, [arc(0.5, 0.26, 0.42, 0.26, 200, 450), arc(0.5, 0.74, 0.46, 0.26, 270, 520)]),
    "4": (0.62, [[(0.72, 1.0), (0.72, 0.0), (0.02, 0.68), (0.98, 0.68)]]),
    "5": (0.62, [[(0.90, 0.0), (0.16, 0.0), (0.12, 0.48)] + arc(0.5, 0.68, 0.45, 0.32, 215, 510)]),
    "6": (0.62, _six()),
    "7": (0.62, [[(0.02, 0.0), (0.98, 0.0), (0.36, 1.0)]]),
    "8": (0.62, [arc(0.5, 0.25, 0.38, 0.25, 0, 360), arc(0.5, 0.73, 0.46, 0.27, 0, 360)]),
    "9": (0.62, _turned(_six())),
    "+": (0.62, [[(0.5, 0.2), (0.5, 0.8)], [(0.12, 0.5), (0.88, 0.5)]]),
    "-": (0.50, [[(0.10, 0.5), (0.90, 0.5)]]),
    ".": (0.20, [[(0.5, 0.95), (0.5, 0.96)]]),
    "M": (0.80, [[(0.0, 1.0), (0.0, 0.0), (0.5, 0.62), (1.0, 0.0), (1.0, 1.0)]]),
    "B": (0.62, [[(0.0, 1.0), (0.0, 0.0), (0.52, 0.0)] + arc(0.52, 0.24, 0.40, 0.24, 270, 450) + [(0.0, 0.48)],
                 [(0.52, 0.48)] + arc(0.56, 0.74, 0.44, 0.26, 270, 450) + [(0.0, 1.0)]]),
    "I": (0.24, [[(0.5, 0.0), (0.5, 1.0)]]),
    "O": (0.70, [arc(0.5, 0.5, 0.48, 0.5, 0, 360, 32)]),
    "P": (0.58, [[(0.0, 1.0), (0.0, 0.0), (0.55, 0.0)] + arc(0.55, 0.26, 0.43, 0.26, 270, 450) + [(0.0, 0.52)]]),
    "R": (0.60, [[(0.0, 1.0), (0.0, 0.0), (0.55, 0.0)] + arc(0.55, 0.26, 0.43, 0.26, 270, 450) + [(0.0, 0.52)],
                 [(0.42, 0.52), (1.0, 1.0)]]),
    "U": (0.64, [[(0.0, 0.0)] + arc(0.5, 0.6, 0.5, 0.4, 180, 0) + [(1.0, 0.0)]]),
    "V": (0.68, [[(0.0, 0.0), (0.5, 1.0), (1.0, 0.0)]]),
    "Y": (0.68, [[(0.0, 0.0), (0.5, 0.5), (1.0, 0.0)], [(0.5, 0.5), (0.5, 1.0)]]),
    " ": (0.20, []),
    "i": (0.22, [[(0.5, 0.42), (0.5, 1.0)], [(0.5, 0.14), (0.5, 0.15)]]),
    "o": (0.56, [arc(0.5, 0.69, 0.46, 0.31, 0, 360)]),
    "s": (0.50, [arc(0.5, 0.54, 0.44, 0.15, 330, 90), arc(0.5, 0.84, 0.46, 0.16, 270, 510)]),
}


def _segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    ll = dx * dx + dy * dy
    k = 0.0 if ll == 0 else clamp(((px - ax) * dx + (py - ay) * dy) / ll)
    return math.hypot(px - ax - dx * k, py - ay - dy * k)


def text_segments(text, height, stroke, left, top, spacing):
    """The text's strokes as pixel segments, its glyphs laid out from (left, top); returns (segments, width)."""
    segments = []
    x = left
    for ch in text:
        width, lines = STROKES[ch]
        for line in lines:
            pts = [(x + stroke + px * height * width, top + stroke + py * height) for px, py in line]
            segments += [(a[0], a[1], b[0], b[1]) for a, b in zip(pts, pts[1:])]
        x += height * width + 2 * stroke + spacing
    return segments, x - left - spacing


def word_layers(segments, x, y, stroke, outline, fill_top, fill_bottom, top, height):
    """The layers of one pixel of a word drawn from segments: the dark outline, then the fill, lighter above."""
    d = min(_segment_distance(x, y, *s) for s in segments) - stroke / 2
    t = clamp((y - top) / height) if height > 0 else 0
    return [(outline[0], cov(d - outline[1]) * outline[2]), (mix(fill_top, fill_bottom, t), cov(d))]


def glyph_picture(ch, height, stroke, outline, fill_top, fill_bottom):
    pad = outline[1] + 1
    segments, width = text_segments(ch, height, stroke, pad, pad, 0)
    w = int(math.ceil(width + 2 * pad))
    h = int(math.ceil(height + 2 * stroke + 2 * pad))

    def fn(x, y):
        return word_layers(segments, x, y, stroke, outline, fill_top, fill_bottom, pad, height + 2 * stroke)
    return w, h, fn


def word_picture(text, height, stroke, outline, fill_top, fill_bottom, plate=None):
    """A word as one picture: its letters alone, or on a rounded plate given as (fill, rim, margin)."""
    margin = plate[2] if plate else outline[1] + 1
    segments, width = text_segments(text, height, stroke, margin, margin, 1)
    w = int(math.ceil(width + 2 * margin))
    h = int(math.ceil(height + 2 * stroke + 2 * margin))

    def fn(x, y):
        out = []
        if plate:
            d = art.sd_round_rect(x, y, w / 2, h / 2, w / 2 - 1, h / 2 - 1, h / 3)
            out += [(plate[0], cov(d)), (plate[1], cov(max(d, -(d + 1.5))))]
        return out + word_layers(segments, x, y, stroke, outline, fill_top, fill_bottom, margin, height + 2 * stroke)
    return w, h, fn


# name: (glyph height, stroke width, (outline colour, outline width, alpha), fill top, fill bottom, advance less
# than the picture's width: the outlines of neighbours overlap). The battle view draws the floating numbers at 1.5
# (critical hits at 1.8), so they are drawn small here.
FONTS = [
    ("hurtnumber", 11, 2.6, ((60, 0, 0), 1.4, 1.0), (255, 150, 90), (225, 40, 20), 2),
    ("critnumber", 11, 2.8, ((70, 30, 0), 1.4, 1.0), (255, 245, 150), (245, 150, 20), 2),
    ("hpnumber", 11, 2.6, ((0, 50, 10), 1.4, 1.0), (190, 255, 170), (40, 190, 60), 2),
    ("spnumber", 11, 2.6, ((0, 20, 70), 1.4, 1.0), (180, 225, 255), (40, 120, 240), 2),
    ("countdown_number", 30, 5.5, ((50, 25, 0), 2.5, 1.0), (255, 240, 170), (225, 150, 40), 3),
]
CHARS = "0123456789+-."


def build_font(name, height, stroke, outline, top, bottom, squeeze):
    frames = [(ch, glyph_picture(ch, height, stroke, outline, top, bottom)) for ch in CHARS]
    places, sheet_h = art.pack(frames, 1024)
    sheet_w = max(x + w for _, x, _, w, _ in places)
    sheet = [bytearray(sheet_w * 4) for _ in range(sheet_h)]
    glyphs = {}
    for (ch, x, y, w, h), (_, (_, _, fn)) in zip(places, frames):
        c = art.Canvas(w, h)
        c.paint(fn)
        for row_index, row in enumerate(c.rgba_rows()):
            sheet[y + row_index][x * 4:(x + w) * 4] = row
        glyphs[ch] = {"x": x, "y": y, "w": w, "h": h, "advance": w - squeeze}
    png = art.png_bytes(sheet_w, sheet_h, [bytes(r) for r in sheet])
    line_height = max(g["h"] for g in glyphs.values())
    doc = json.dumps({"image": name + ".png", "lineHeight": line_height, "glyphs": dict(sorted(glyphs.items()))},
                     indent=1) + "\n"
    return [(os.path.join(FONT_ROOT, name + ".png"), png), (os.path.join(FONT_ROOT, name + ".json"), doc.encode())]


def main():
    targets = []
    for font in FONTS:
        targets += build_font(*font)
    return art.write_or_check(targets)


if __name__ == "__main__":
    sys.exit(main())
