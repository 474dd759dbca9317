#!/usr/bin/env python3
"""Draws the sprite sheet of the rankings, the arena tab and the battle settings: resources/sheets/Arena (the
place medals and the plain place badge, the row boards of the ranking lists, the pictures of the ranking home's
rows, the arena's rank plate, and the settings' toggle box and mark), with its frame table.

Stand-in art in the style of the main frame's sheet, whose drawing helpers, packing and PNG writer it uses.

Deterministic and standard library only: running it twice gives the same bytes.

    tools/gen_arena_art.py            write the sheet
    tools/gen_arena_art.py --check    exit 1 when the committed files differ from what the script makes
"""
import importlib.util
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
_found = importlib.util.spec_from_file_location("gen_frame_art", os.path.join(HERE, "gen_frame_art.py"))
art = importlib.util.module_from_spec(_found)
_found.loader.exec_module(art)

GOLD, GOLD_DARK = art.GOLD, art.GOLD_DARK
clamp, mix, cov = art.clamp, art.mix, art.cov
sd_round_rect, sd_circle = art.sd_round_rect, art.sd_circle


def board(w, h, inner, rim, radius=10, alpha=0.95):
    def fn(x, y):
        d = sd_round_rect(x, y, w / 2, h / 2, w / 2 - 1, h / 2 - 1, radius)
        return [(mix(inner[0], inner[1], y / h), cov(d) * alpha), (rim, cov(max(d, -(d + 2))))]
    return w, h, fn


def medal(size, face, rim):
    """A round medal on two ribbon tails; the place itself is written over it by the row's number."""
    c = size / 2

    def fn(x, y):
        out = []
        for side in (-1, 1):
            tail = sd_round_rect(x, y, c + side * c * 0.32, c * 1.55, c * 0.16, c * 0.42, 2)
            out.append(((170, 30, 40) if side < 0 else (40, 70, 170), cov(tail)))
        d = sd_circle(x, y, c, c * 0.86, c * 0.74)
        out.append((mix(face, rim, clamp((y - c * 0.2) / size)), cov(d)))
        out.append((rim, cov(max(d, -(d + 3)))))
        out.append(((255, 255, 255), cov(sd_circle(x, y, c * 0.72, c * 0.58, c * 0.14)) * 0.5))
        return out
    return size, size, fn


def plate(size, colour):
    c = size / 2

    def fn(x, y):
        d = sd_circle(x, y, c, c, c - 2)
        return [(mix(colour, (0, 0, 0), y / size * 0.5), cov(d)), (GOLD_DARK, cov(max(d, -(d + 2))))]
    return size, size, fn


def emblem(size, back, sign):
    """The picture of a ranking home row: a shield with the ranking's sign (0 sword, 1 staff, 2 dart, 3 star,
    4 crossed blades, 5 banner)."""
    c = size / 2

    def fn(x, y):
        shield = max(sd_round_rect(x, y, c, c * 0.8, c * 0.78, c * 0.62, 10), -(c * 1.95 - y - abs(x - c) * 0.9))
        out = [(mix(back, (20, 20, 30), y / size), cov(shield)), (GOLD, cov(max(shield, -(shield + 3))))]
        u, v = x - c, y - c
        if sign == 0:
            d = sd_round_rect(x, y, c, c, c * 0.08, c * 0.55, 2)
        elif sign == 1:
            d = min(sd_round_rect(x, y, c, c * 1.1, c * 0.06, c * 0.5, 2), sd_circle(x, y, c, c * 0.55, c * 0.16))
        elif sign == 2:
            d = abs(u) + abs(v) * 0.5 - c * 0.35
        elif sign == 3:
            a = math.atan2(v, u)
            d = math.hypot(u, v) - c * (0.28 + 0.18 * (math.cos(5 * a) + 1) / 2)
        elif sign == 4:
            p, q = (u + v) / math.sqrt(2), (u - v) / math.sqrt(2)
            d = min(sd_round_rect(p, q, 0, 0, c * 0.55, c * 0.07, 2), sd_round_rect(p, q, 0, 0, c * 0.07, c * 0.55, 2))
        else:
            d = min(sd_round_rect(x, y, c * 0.7, c, c * 0.05, c * 0.55, 1),
                    sd_round_rect(x, y, c * 1.05, c * 0.72, c * 0.32, c * 0.22, 3))
        out.append(((255, 236, 190), cov(d)))
        return out
    return size, size, fn


def toggle_box(size):
    def fn(x, y):
        d = sd_round_rect(x, y, size / 2, size / 2, size / 2 - 2, size / 2 - 2, 6)
        return [((24, 20, 30), cov(d) * 0.9), (GOLD, cov(max(d, -(d + 2.5))))]
    return size, size, fn


def tick(size):
    c = size / 2

    def fn(x, y):
        # Two strokes of a check mark.
        def stroke(ax, ay, bx, by, w):
            px, py = x - ax, y - ay
            dx, dy = bx - ax, by - ay
            t = clamp((px * dx + py * dy) / (dx * dx + dy * dy))
            return math.hypot(px - dx * t, py - dy * t) - w
        d = min(stroke(c * 0.45, c * 1.0, c * 0.85, c * 1.4, c * 0.13), stroke(c * 0.85, c * 1.4, c * 1.6, c * 0.5, c * 0.13))
        return [((20, 60, 10), cov(d - 2)), ((120, 230, 90), cov(d))]
    return size, size, fn


ARENA_FRAMES = [
    ("pic_pvpfirst.png", medal(56, (255, 220, 90), (170, 120, 20))),
    ("pic_pvpsecond.png", medal(56, (225, 230, 240), (120, 126, 140))),
    ("pic_pvpthird.png", medal(56, (225, 150, 90), (130, 70, 30))),
    ("pic_pvpnum.png", plate(56, (60, 64, 90))),
    ("board_rankcell.png", board(64, 64, ((52, 44, 60), (30, 26, 36)), GOLD_DARK)),
    ("board_arena_self.png", board(64, 64, ((36, 56, 80), (20, 30, 46)), GOLD)),
    ("box_setting.png", toggle_box(44)),
    ("pic_setting_choose.png", tick(44)),
    ("pic_guildsl.png", emblem(100, (150, 40, 40), 0)),
    ("pic_guildwd.png", emblem(100, (50, 70, 160), 1)),
    ("pic_guildtm.png", emblem(100, (50, 120, 60), 2)),
    ("pic_levelwd.png", emblem(100, (120, 90, 30), 3)),
    ("pic_guildbw.png", emblem(100, (110, 40, 120), 4)),
    ("pic_guildcharts.png", emblem(100, (40, 100, 120), 5)),
]


def main():
    art.FRAMES, art.SHEET = ARENA_FRAMES, "Arena"
    return art.main()


if __name__ == "__main__":
    sys.exit(main())
