#!/usr/bin/env python3
"""Draws the tutorial guide's sprite sheet resources/sheets/Guide.png with its frame table Guide.json.

Stand-in art in the style of the main frame's sheet (whose drawing helpers it uses): the guide's figure, a
hooded mentor with a staff, who stands beside the guide text; the text board, light parchment with a gold rim,
on which the guide's brown and red text reads clearly; the pointing hand in its two frames (raised, and
pressing with a ring where the finger lands); and the small arrow that says a tap goes on. Each frame has the
size that resources/sheets/placeholders.json gives its placeholder, so the guide keeps its geometry with or
without the sheet. The hand's fingertip lies at 0.2 of its width and 0.8 of its height from the bottom, the
point that the guide places on the pointed button.

Deterministic and standard library only: running it twice gives the same bytes.

    tools/gen_guide_art.py            write the sheet
    tools/gen_guide_art.py --check    exit 1 when the committed files differ from what the script makes
"""
import math
import os
import sys

# The main frame's generator holds the drawing helpers and the packing, writing and checking of a sheet.
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_frame_art as art  # noqa: E402

SHEET = "Guide"

# The board's field: light enough that the guide's brown (120, 45, 0) and red (220, 0, 0) text keep a contrast
# ratio above 4.5 on it.
PARCHMENT = (251, 246, 230)
PARCHMENT_EDGE = (236, 222, 190)
INK = (40, 26, 18)


def sd_segment(px, py, ax, ay, bx, by, r):
    """Distance to the capsule of radius r around the segment from a to b."""
    vx, vy = bx - ax, by - ay
    t = art.clamp(((px - ax) * vx + (py - ay) * vy) / max(1e-9, vx * vx + vy * vy))
    return math.hypot(px - (ax + vx * t), py - (ay + vy * t)) - r


def outlined(out, d, fill, ink=INK, width=2.0):
    """A shape of signed distance d: its ink outline, then its fill inside the outline."""
    out.append((ink, art.cov(d)))
    out.append((fill, art.cov(d + width)))


def board(size, inset):
    """The guide text's board: parchment with a soft edge, a gold rim and a dot in each corner square.

    Nine-sliced with the given inset; the middle, where the text lies, is one flat light colour."""
    c = size / 2

    def fn(x, y):
        d = art.sd_round_rect(x, y, c, c, c - 3, c - 3, 16)
        out = [((0, 0, 0), art.cov(art.sd_round_rect(x, y, c, c + 3, c - 3, c - 3, 16)) * 0.35)]
        edge = art.clamp((d + 10) / 8)  # 0 everywhere the middle slice reaches, 1 at the rim
        out.append((art.mix(PARCHMENT, PARCHMENT_EDGE, edge), art.cov(d)))
        out.append((art.mix(art.GOLD, art.GOLD_DARK, y / size), art.cov(max(d, -(d + 3.0)))))
        inner = d + 7
        out.append((art.GOLD_DARK, art.cov(max(inner, -(inner + 1.2))) * 0.7))
        for cx, cy in ((13, 13), (size - 13, 13), (13, size - 13), (size - 13, size - 13)):
            out.append(((150, 60, 40), art.cov(art.sd_circle(x, y, cx, cy, 2.6))))
        return out
    return size, size, fn


def mentor(w, h):
    """The guide's figure: a hooded mentor in a blue robe with gold trim, a white beard and a staff whose orb
    glows; drawn standing on the bottom edge (the layout anchors it at its bottom centre)."""
    cx = w * 0.46

    def fn(x, y):
        out = []
        # staff behind the figure, with its glowing orb
        staff = sd_segment(x, y, w * 0.84, h * 0.16, w * 0.80, h - 4, 3.2)
        outlined(out, staff, (122, 82, 44), width=1.6)
        glow = art.sd_circle(x, y, w * 0.84, h * 0.12, 20)
        out.append(((140, 220, 255), art.clamp(-glow / 20) * 0.55))
        outlined(out, art.sd_circle(x, y, w * 0.84, h * 0.12, 9), (190, 240, 255), width=1.6)
        out.append(((255, 255, 255), art.cov(art.sd_circle(x, y, w * 0.82, h * 0.10, 3))))
        # robe: a bell from the shoulders to the ground
        t = art.clamp((y - h * 0.36) / (h * 0.64))
        half = w * (0.16 + 0.22 * t)
        robe = max(abs(x - cx) - half, h * 0.34 - y, y - (h - 2))
        robe = min(robe, art.sd_round_rect(x, y, cx, h * 0.40, w * 0.20, h * 0.07, 18))
        outlined(out, robe, art.mix((64, 96, 170), (30, 44, 100), t))
        # gold trim down the front and along the hem
        trim = max(abs(x - cx) - 5, h * 0.40 - y, y - (h - 4))
        out.append((art.GOLD, art.cov(trim) * art.cov(robe + 2)))
        hem = max(abs(y - (h - 9)) - 3.5, robe + 2)
        out.append((art.GOLD, art.cov(hem)))
        # arm reaching to the staff
        arm = sd_segment(x, y, cx + w * 0.10, h * 0.44, w * 0.78, h * 0.50, 9)
        outlined(out, arm, (56, 86, 158))
        outlined(out, art.sd_circle(x, y, w * 0.80, h * 0.50, 8), (236, 200, 166))
        # hood and face
        hood = art.sd_circle(x, y, cx, h * 0.25, w * 0.21)
        hood = min(hood, max(abs(x - cx) - w * 0.21, y - h * 0.38, h * 0.25 - y))
        outlined(out, hood, (48, 72, 140))
        face = art.sd_circle(x, y, cx, h * 0.265, w * 0.135)
        outlined(out, face, (238, 204, 170), width=1.5)
        # beard over the chest
        beard = max(art.sd_circle(x, y, cx, h * 0.33, w * 0.13), h * 0.29 - y)
        beard = min(beard, sd_segment(x, y, cx, h * 0.33, cx, h * 0.44, w * 0.07))
        outlined(out, beard, (246, 244, 236), width=1.5)
        # eyes and brows
        for ex in (cx - w * 0.05, cx + w * 0.05):
            out.append((INK, art.cov(art.sd_circle(x, y, ex, h * 0.255, 2.4))))
            out.append(((250, 250, 250), art.cov(sd_segment(x, y, ex - 5, h * 0.235, ex + 5, h * 0.232, 1.6))))
        # a light along the hood's edge
        rim = max(hood, -(hood + 3))
        out.append(((150, 180, 240), art.cov(rim) * 0.5 * art.clamp((cx - x) / (w * 0.2))))
        return out
    return w, h, fn


def hand(w, h, pressed):
    """A white glove pointing up and to the left, its fingertip at (0.2 w, 0.2 h) from the top left; pressed,
    the finger bends a little lower and a ring marks where it lands."""
    tip = (w * 0.2, h * 0.2 + (5 if pressed else 0))

    def fn(x, y):
        out = []
        if pressed:
            ring = abs(art.sd_circle(x, y, w * 0.2, h * 0.2, 12)) - 2.2
            out.append(((255, 230, 120), art.cov(ring) * 0.9))
        shadow = art.sd_round_rect(x, y, w * 0.58 + 3, h * 0.70 + 3, w * 0.26, h * 0.20, 12)
        out.append(((0, 0, 0), art.cov(shadow) * 0.25))
        finger = sd_segment(x, y, tip[0] + 2, tip[1] + 2, w * 0.44, h * 0.56, 7.5)
        palm = art.sd_round_rect(x, y, w * 0.58, h * 0.70, w * 0.26, h * 0.20, 12)
        thumb = sd_segment(x, y, w * 0.34, h * 0.70, w * 0.22, h * 0.58, 7)
        glove = min(finger, palm, thumb)
        outlined(out, glove, (255, 255, 255), width=2.4)
        # the folded fingers' lines and a cuff
        for k in range(3):
            fy = h * (0.60 + 0.08 * k)
            line = max(abs(y - fy) - 0.9, abs(x - w * 0.66) - w * 0.12)
            out.append(((150, 150, 160), art.cov(line)))
        cuff = art.sd_round_rect(x, y, w * 0.62, h * 0.90, w * 0.24, h * 0.07, 5)
        outlined(out, cuff, (120, 170, 230), width=2.0)
        return out
    return w, h, fn


def next_arrow(w, h):
    """A small gold triangle pointing down."""
    def fn(x, y):
        d = max(abs(x - w / 2) - (h * 0.82 - y) * 0.62, h * 0.12 - y)
        out = [((60, 34, 10), art.cov(d))]
        out.append((art.mix((255, 226, 140), art.GOLD, y / h), art.cov(d + 1.5)))
        return out
    return w, h, fn


FRAMES = [
    ("pic_guide_npc.png", mentor(190, 260)),
    ("pic_guide_board.png", board(80, 24)),
    ("pic_hand1.png", hand(72, 96, False)),
    ("pic_hand2.png", hand(72, 96, True)),
    ("pic_guide_next.png", next_arrow(28, 22)),
]


def main():
    # The main frame's generator packs, writes and checks a sheet; it is pointed at this sheet's frames.
    art.FRAMES, art.SHEET = FRAMES, SHEET
    return art.main()


if __name__ == "__main__":
    sys.exit(main())
