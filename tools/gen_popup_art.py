#!/usr/bin/env python3
"""Draws the popup kit's sprite sheet resources/sheets/Popup.png with its frame table Popup.json.

Stand-in art in the style of the main frame's sheet (whose drawing helpers it uses): the nine-slice board of the
framed popups, the inner panel, the title plate, the close and help icons and the popup buttons (red for cancel
and close, blue for a retry or a second choice, green for a confirmation). Each frame has the size that
resources/sheets/placeholders.json gives its placeholder, so a popup keeps its geometry with or without the
sheet. The red button is drawn exactly as the tasks sheet draws it, so either sheet may provide it.

Deterministic and standard library only: running it twice gives the same bytes.

    tools/gen_popup_art.py            write the sheet
    tools/gen_popup_art.py --check    exit 1 when the committed files differ from what the script makes
"""
import math
import os
import sys

# The main frame's generator holds the drawing helpers and the packing, writing and checking of a sheet.
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_frame_art as art  # noqa: E402

SHEET = "Popup"


def board(size, inset):
    """The framed popup's board: a deep blue field, a double gold rim and a gold flourish in each corner.

    Nine-sliced with the given inset: the corners stay as drawn, the edges and the middle stretch, so everything
    that must not stretch lies inside the corner squares."""
    c = size / 2

    def fn(x, y):
        d = art.sd_round_rect(x, y, c, c, c - 3, c - 3, 26)
        t = art.clamp((y - inset) / max(1.0, size - 2 * inset))
        out = [((0, 0, 0), art.cov(art.sd_round_rect(x, y, c, c + 3, c - 3, c - 3, 26)) * 0.45)]
        out.append((art.mix((34, 36, 74), (14, 14, 34), t), art.cov(d) * 0.97))
        out.append((art.mix(art.GOLD, art.GOLD_DARK, t), art.cov(max(d, -(d + 3.5)))))
        inner = d + 9
        out.append((art.mix(art.GOLD_DARK, (90, 62, 30), t), art.cov(max(inner, -(inner + 1.5))) * 0.9))
        out.append(((255, 236, 190), art.cov(max(d + 3.5, -(d + 5))) * 0.25 * (1 - t)))
        # a diamond with a dot in each corner square, between the two rims
        for cx, cy in ((22, 22), (size - 22, 22), (22, size - 22), (size - 22, size - 22)):
            dia = (abs(x - cx) + abs(y - cy)) - 9
            out.append((art.GOLD, art.cov(dia)))
            out.append(((120, 40, 40), art.cov(art.sd_circle(x, y, cx, cy, 3.2))))
        return out
    return size, size, fn


def inner_panel(size):
    c = size / 2

    def fn(x, y):
        d = art.sd_round_rect(x, y, c, c, c - 1, c - 1, 6)
        out = [((6, 6, 16), art.cov(d) * 0.55)]
        out.append(((150, 112, 62), art.cov(max(d, -(d + 1.5)))))
        return out
    return size, size, fn


def title_plate(w, h):
    """The title's plate: a crimson ribbon with notched ends and a gold edge."""
    def fn(x, y):
        notch = abs(x - w / 2) - (w / 2 - 16) - (h / 2 - abs(y - h / 2)) * 0.6
        d = max(art.sd_round_rect(x, y, w / 2, h / 2, w / 2 - 1, h / 2 - 4, 6), notch)
        t = y / h
        shadow = max(art.sd_round_rect(x, y, w / 2, h / 2 + 2, w / 2 - 1, h / 2 - 4, 6), notch)
        out = [((0, 0, 0), art.cov(shadow) * 0.35)]
        out.append((art.mix((176, 50, 44), (96, 20, 24), t), art.cov(d)))
        out.append((art.GOLD, art.cov(max(d, -(d + 2.5)))))
        out.append(((255, 220, 200), art.cov(max(d + 4, -(d + 5.5))) * 0.3 * (1 - t)))
        return out
    return w, h, fn


def round_icon(size, inner, outer, sign):
    c = size / 2

    def fn(x, y):
        d = art.sd_circle(x, y, c, c, c - 2)
        out = [((0, 0, 0), art.cov(art.sd_circle(x, y, c, c + 2, c - 2)) * 0.4)]
        out.append((art.mix(inner, outer, art.clamp(math.hypot(x - c, y - c) / (c - 2))), art.cov(d)))
        out.append((art.mix(art.GOLD, art.GOLD_DARK, y / size), art.cov(max(d, -(d + 3)))))
        out.append(((255, 255, 255), art.cov(sign(x, y, c))))
        sheen = math.hypot((x - c) / (c * 0.6), (y - c * 0.6) / (c * 0.3)) - 1
        out.append(((255, 255, 255), art.clamp(-sheen * 2) * 0.15))
        return out
    return size, size, fn


def cross(x, y, c):
    u, v = (x - c) * 0.7071, (y - c) * 0.7071
    a, b = abs(u + v), abs(u - v)
    arm = c * 0.42
    return min(max(a - arm, b - 2.6), max(b - arm, a - 2.6))


def question(x, y, c):
    hook = abs(math.hypot(x - c, y - c * 0.8) - c * 0.26) - 2.6
    if y > c * 0.8 and x < c:
        hook = 1e9
    stem = art.sd_round_rect(x, y, c, c * 1.16, 2.6, c * 0.14, 2)
    dot = art.sd_circle(x, y, c, c * 1.5, 3.0)
    return min(hook, stem, dot)


def tick_stamp(w, h):
    """The sign-in's mark on a day already taken: a green tick with a dark outline, leaning right."""
    def stroke(x, y):
        # two arms of the tick: a short one down to the corner, a long one up to the right
        corner = (w * 0.40, h * 0.80)
        short = sd_capsule(x, y, w * 0.16, h * 0.50, corner[0], corner[1], 5.5)
        long = sd_capsule(x, y, corner[0], corner[1], w * 0.86, h * 0.14, 5.5)
        return min(short, long)

    def fn(x, y):
        d = stroke(x, y)
        return [((0, 0, 0), art.cov(stroke(x, y - 2) - 1) * 0.35), ((20, 60, 20), art.cov(d - 2.5)),
                (art.mix((150, 240, 120), (40, 160, 60), y / h), art.cov(d))]
    return w, h, fn


def sd_capsule(px, py, ax, ay, bx, by, r):
    vx, vy = bx - ax, by - ay
    t = art.clamp(((px - ax) * vx + (py - ay) * vy) / max(1e-9, vx * vx + vy * vy))
    return math.hypot(px - (ax + vx * t), py - (ay + vy * t)) - r


def button(top, bottom, rim):
    return art.panel(144, 50, 14, top, bottom, 1.0, rim=rim)


FRAMES = [
    ("ease_bg.png", board(200, 80)),
    ("ease.png", inner_panel(40)),
    ("title_boardall.png", title_plate(320, 56)),
    ("icon_close.png", round_icon(50, (196, 70, 60), (110, 26, 28), cross)),
    ("icon_help.png", round_icon(50, (70, 120, 190), (30, 56, 110), question)),
    ("Event_btn_01.png", art.panel(144, 50, 14, (200, 70, 56), (110, 26, 26), 1.0)),
    ("Event_btn_02.png", button((80, 124, 206), (34, 56, 120), (200, 220, 255))),
    ("Event_btn_03.png", button((90, 176, 96), (34, 100, 46), (214, 250, 200))),
    ("mark_qd.png", tick_stamp(64, 52)),
    # The yellow button of the OK and charge buttons, drawn as the main frame's sheet draws it: the kit's popups
    # also come up on the update screen, where that sheet is not loaded.
    ("Event_btn_04.png", art.panel(144, 50, 14, (250, 196, 80), (186, 110, 30), 1.0, rim=(255, 238, 180))),
]


def main():
    # The main frame's generator packs, writes and checks a sheet; it is pointed at this sheet's frames.
    art.FRAMES, art.SHEET = FRAMES, SHEET
    return art.main()


if __name__ == "__main__":
    sys.exit(main())
