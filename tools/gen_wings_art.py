#!/usr/bin/env python3
"""Draws the wing and hero-token screens' sprite sheet resources/sheets/Wings.png with its frame table Wings.json.

Stand-in art in the style of the main frame's sheet (whose drawing helpers it uses): the five wing stages (a pair
of wings that grows fuller and changes colour stage by stage), the lit and the empty star, the luck bar and its
track, the selection ring of a chosen button, the three ranking medals, the list rows' board and the screen's
inner panel.

Deterministic and standard library only: running it twice gives the same bytes.

    tools/gen_wings_art.py            write the sheet
    tools/gen_wings_art.py --check    exit 1 when the committed files differ from what the script makes
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_frame_art as art  # noqa: E402

SHEET = "Wings"

# Stage colours: inner feather, outer feather, glow.
STAGES = [
    ((210, 220, 235), (120, 140, 170), (180, 200, 255)),
    ((140, 220, 150), (40, 120, 70), (160, 255, 180)),
    ((120, 180, 255), (30, 70, 170), (150, 200, 255)),
    ((200, 140, 255), (90, 40, 160), (220, 170, 255)),
    ((255, 210, 100), (200, 90, 30), (255, 230, 150)),
]


def wings(w, h, stage):
    inner, outer, glow = STAGES[stage - 1]
    feathers = 3 + stage
    cx, cy = w / 2, h * 0.55

    def feather(x, y, side, i):
        # one feather: a long ellipse fanning out from the shoulder
        ang = math.radians(200 - i * (110 / feathers)) if side < 0 else math.radians(-20 + i * (110 / feathers))
        length = w * (0.22 + 0.035 * stage) * (1 - 0.08 * abs(i - feathers / 2))
        px, py = x - (cx + side * 10), y - cy
        ux, uy = math.cos(ang), -math.sin(ang)
        along = px * ux + py * uy
        across = -px * uy + py * ux
        return math.hypot(max(0.0, abs(along - length / 2) - length / 2) * 0 + (along - length / 2) / (length / 2),
                          across / (length * 0.16)) - 1

    def fn(x, y):
        out = []
        g = math.hypot((x - cx) / (w * 0.48), (y - cy) / (h * 0.5))
        out.append((glow, art.clamp(1 - g) * 0.35))
        best = 9.0
        shade = 0.0
        for side in (-1, 1):
            for i in range(feathers):
                d = feather(x, y, side, i)
                if d < best:
                    best = d
                    shade = i / max(1, feathers - 1)
        if best < 0.2:
            a = art.clamp((0.2 - best) * 6)
            out.append(((30, 20, 20), a * 0.8))
        if best < 0:
            out.append((art.mix(inner, outer, art.clamp(-best * 0.2 + shade * 0.6)), art.clamp(-best * 8)))
        body = art.sd_round_rect(x, y, cx, cy, 7, h * 0.16, 6)
        out.append(((240, 220, 170), art.cov(body)))
        out.append((art.GOLD_DARK, art.cov(max(body, -(body + 1.5)))))
        return out
    return w, h, fn


def star(size, lit):
    c = size / 2

    def fn(x, y):
        ang = math.atan2(y - c, x - c)
        r = math.hypot(x - c, y - c)
        k = (math.cos(5 * (ang + math.pi / 2)) + 1) / 2
        edge = (c - 3) * (0.48 + 0.52 * k ** 2.2)
        d = r - edge
        if lit:
            out = [((90, 50, 0), art.cov(d - 1.5) * 0.8)]
            out.append((art.mix((255, 240, 140), (230, 150, 20), art.clamp(y / size)), art.cov(d)))
            out.append(((255, 255, 230), art.cov(d + 3) * 0.35 * art.clamp(1 - y / c)))
        else:
            out = [((20, 20, 30), art.cov(d) * 0.8)]
            out.append(((110, 100, 80), art.cov(max(d, -(d + 1.5)))))
        return out
    return size, size, fn


def selected_ring(size):
    c = size / 2

    def fn(x, y):
        d = art.sd_round_rect(x, y, c, c, c - 2, c - 2, 14)
        ringd = max(d, -(d + 5))
        out = [((255, 230, 120), art.cov(ringd))]
        out.append(((255, 250, 210), art.cov(max(d + 1.5, -(d + 3))) * 0.7))
        out.append(((255, 210, 80), art.clamp(1 - abs(d + 8) / 6) * 0.3))
        return out
    return size, size, fn


def medal(size, face, rim, number):
    c = size / 2

    def fn(x, y):
        d = art.sd_circle(x, y, c, c * 0.9, c * 0.7)
        ribbon = max(abs(x - c) - c * 0.35, -(y - c * 1.2), y - size + 1)
        notch = (y - size + 8) - abs(x - c) * 0.6
        out = [((160, 30, 40), art.cov(max(ribbon, -notch)))]
        out.append(((0, 0, 0), art.cov(art.sd_circle(x, y, c, c * 0.9 + 2, c * 0.7)) * 0.4))
        out.append((art.mix(face, rim, art.clamp(math.hypot(x - c, y - c * 0.9) / (c * 0.7))), art.cov(d)))
        out.append((rim, art.cov(max(d, -(d + 3)))))
        out.append(((70, 40, 10), art.cov(digit(x, y, c, c * 0.9, number))))
        return out
    return size, size, fn


def digit(x, y, cx, cy, n):
    """A stroked 1, 2 or 3 about 18 px high."""
    s = 2.2
    if n == 1:
        return min(art.sd_round_rect(x, y, cx, cy, s, 9, 1), art.sd_round_rect(x, y, cx - 3, cy - 7, 3.5, s * 0.8, 1))
    top = abs(math.hypot(x - cx, y - (cy - 4.5)) - 4.5) - s
    if n == 2:
        if y > cy - 4.5 and x < cx:
            top = 9.0
        diag = abs((x - cx) * 0.7 + (y - cy) * 0.7) - s if cy - 3 < y < cy + 8 and abs(x - cx) < 6 else 9.0
        base = art.sd_round_rect(x, y, cx, cy + 8, 6, s, 1)
        return min(top, diag, base)
    bottom = abs(math.hypot(x - cx, y - (cy + 4.5)) - 4.5) - s
    if x < cx - 1:
        top = bottom = 9.0
    return min(top, bottom)


def bar_track(w, h):
    def fn(x, y):
        d = art.sd_round_rect(x, y, w / 2, h / 2, w / 2 - 1, h / 2 - 1, h / 2 - 1)
        return [((10, 10, 20), art.cov(d) * 0.9), (art.GOLD_DARK, art.cov(max(d, -(d + 1.5))))]
    return w, h, fn


FRAMES = [
    ("tianyu_cb_1.png", wings(260, 170, 1)),
    ("tianyu_cb_2.png", wings(260, 170, 2)),
    ("tianyu_cb_3.png", wings(260, 170, 3)),
    ("tianyu_cb_4.png", wings(260, 170, 4)),
    ("tianyu_cb_5.png", wings(260, 170, 5)),
    ("pic_shstar.png", star(36, True)),
    ("pic_shstar_empty.png", star(36, False)),
    ("effect_selected01.png", selected_ring(100)),
    ("pic_equiptiao03.png", art.bar(300, 20, (60, 150, 230), (140, 230, 255))),
    ("board_wing_luck.png", bar_track(304, 24)),
    ("tianyu_paihang1.png", medal(56, (255, 230, 120), (200, 150, 30), 1)),
    ("tianyu_paihang2.png", medal(56, (235, 235, 245), (150, 150, 170), 2)),
    ("tianyu_paihang3.png", medal(56, (240, 180, 120), (160, 90, 40), 3)),
    ("board_wing_cell.png", art.panel(64, 64, 14, (48, 40, 70), (24, 20, 38), 0.95, rim_w=2.0)),
    ("board_wing_inner.png", art.panel(64, 64, 12, (14, 16, 34), (8, 8, 20), 0.85, rim=art.GOLD_DARK, rim_w=1.5)),
]


def main():
    art.FRAMES, art.SHEET = FRAMES, SHEET
    return art.main()


if __name__ == "__main__":
    sys.exit(main())
