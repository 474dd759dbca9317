#!/usr/bin/env python3
"""Draws the sprite sheet of the skill tab and the companion page, resources/sheets/Companions.png with its table.

Stand-in art in the style of the main frame's sheet (whose drawing helpers and packing it uses): the backgrounds
of the two skill sets' rows, the slot lock, the choose box and its tick, the companion skill slots, the three
companion heads with their selection ring, their figures, and the lit and empty stars.

Deterministic and standard library only: running it twice gives the same bytes.

    tools/gen_companions_art.py            write the sheet
    tools/gen_companions_art.py --check    exit 1 when the committed files differ from what the script makes
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_frame_art as art  # noqa: E402

SHEET = "Companions"

# The companions' colours by role: warrior, mage, hunter.
ROLE_COLOURS = [((170, 60, 50), (90, 24, 24)), ((60, 80, 180), (24, 30, 90)), ((50, 140, 70), (20, 64, 30))]


def star_distance(x, y, cx, cy, r_out, r_in):
    """Signed distance-like value of a five-pointed star (negative inside)."""
    ang = math.atan2(x - cx, y - cy)
    seg = math.pi / 5
    a = (ang % (2 * seg)) - seg
    r = r_in + (r_out - r_in) * (abs(a) / seg) ** 0 * (1 - abs(a) / seg)
    return math.hypot(x - cx, y - cy) - r


def star(size, fill, rim, glow):
    c = size / 2

    def fn(x, y):
        d = star_distance(x, size - y, c, c, c - 1, c * 0.42)
        out = [((0, 0, 0), art.cov(d - 1.5) * 0.35), (art.mix(fill, rim, y / size), art.cov(d))]
        out.append((glow, art.cov(max(d + 1, -(d + 3))) * 0.5))
        return out
    return size, size, fn


def lock(size):
    c = size / 2

    def fn(x, y):
        body = art.sd_round_rect(x, y, c, c * 1.25, c * 0.62, c * 0.45, 5)
        shackle = max(art.sd_circle(x, y, c, c * 0.78, c * 0.42), -art.sd_circle(x, y, c, c * 0.78, c * 0.26),
                      y - c * 0.9)
        out = [((0, 0, 0), art.cov(body - 2) * 0.35)]
        out.append(((200, 200, 210), art.cov(shackle)))
        out.append((art.mix(art.GOLD, art.GOLD_DARK, y / size), art.cov(body)))
        out.append(((40, 26, 10), art.cov(art.sd_circle(x, y, c, c * 1.22, c * 0.12))))
        return out
    return size, size, fn


def tick(size):
    def fn(x, y):
        u, v = x / size, y / size
        d1 = abs((v - 0.55) - (u - 0.2)) * size / 1.41 if 0.18 < u < 0.45 else 99
        d2 = abs((v - 0.72) + (u - 0.45) * 1.5) * size / 1.8 if 0.42 < u < 0.86 else 99
        d = min(d1, d2) - size * 0.07
        return [((0, 0, 0), art.cov(d - 2) * 0.4), ((90, 240, 110), art.cov(d))]
    return size, size, fn


def slot(size, top, bottom, rim):
    def fn(x, y):
        d = art.sd_round_rect(x, y, size / 2, size / 2, size / 2 - 2, size / 2 - 2, 8)
        return [((0, 0, 0), art.cov(d - 2) * 0.35), (art.mix(top, bottom, y / size), art.cov(d)),
                (rim, art.cov(max(d, -(d + 3))))]
    return size, size, fn


def head(size, role):
    c = size / 2
    light, dark = ROLE_COLOURS[role]

    def fn(x, y):
        d = art.sd_circle(x, y, c, c, c - 2)
        out = [(art.mix((70, 80, 120), (30, 30, 56), y / size), art.cov(d))]
        out.append(((230, 200, 170), art.cov(art.sd_circle(x, y, c, c * 0.8, c * 0.3))))
        out.append((light, art.cov(max(art.sd_circle(x, y, c, c * 1.72, c * 0.64), d))))
        helm = max(art.sd_circle(x, y, c, c * 0.72, c * 0.34), y - c * 0.7)
        out.append((dark, art.cov(helm)))
        out.append((art.mix(art.GOLD, art.GOLD_DARK, y / size), art.cov(max(d, -(d + 3)))))
        return out
    return size, size, fn


def figure(w, h, role):
    light, dark = ROLE_COLOURS[role]

    def fn(x, y):
        cx = w / 2
        out = [((0, 0, 0), art.cov(art.sd_round_rect(x, y, cx, h * 0.95, w * 0.3, h * 0.03, 8)) * 0.4)]
        legs = max(art.sd_round_rect(x, y, cx, h * 0.8, w * 0.16, h * 0.14, 6), -abs(x - cx) + 3)
        out.append(((60, 50, 44), art.cov(legs)))
        out.append((art.mix(light, dark, y / h), art.cov(art.sd_round_rect(x, y, cx, h * 0.5, w * 0.22, h * 0.2, 14))))
        out.append(((230, 200, 170), art.cov(art.sd_circle(x, y, cx, h * 0.2, w * 0.12))))
        out.append((dark, art.cov(max(art.sd_circle(x, y, cx, h * 0.17, w * 0.13), y - h * 0.17))))
        arms = min(art.sd_round_rect(x, y, cx - w * 0.28, h * 0.5, w * 0.06, h * 0.17, 6),
                   art.sd_round_rect(x, y, cx + w * 0.28, h * 0.5, w * 0.06, h * 0.17, 6))
        out.append((light, art.cov(arms)))
        out.append(((255, 230, 160), art.cov(art.sd_round_rect(x, y, cx, h * 0.62, w * 0.22, h * 0.015, 2))))
        return out
    return w, h, fn


FRAMES = [
    ("board_overmap.png", art.panel(570, 140, 14, (44, 64, 110), (20, 28, 56), 0.96)),
    ("board_challengemap.png", art.panel(570, 140, 14, (110, 44, 48), (56, 20, 24), 0.96)),
    ("skill_lock.png", lock(48)),
    ("skill_chosen.png", tick(64)),
    ("skill_choose_box.png", slot(90, (60, 52, 40), (30, 24, 18), art.GOLD)),
    ("skill_slot.png", slot(58, (60, 52, 40), (30, 24, 18), art.GOLD)),
    ("skill_slot_off.png", slot(58, (50, 50, 50), (26, 26, 26), (110, 110, 110))),
    ("hero_icon_1.png", head(76, 0)),
    ("hero_icon_2.png", head(76, 1)),
    ("hero_icon_3.png", head(76, 2)),
    ("Ally_selected01.png", art.ring(96, 5)),
    ("Ally_bady_1.png", figure(170, 220, 0)),
    ("Ally_bady_2.png", figure(170, 220, 1)),
    ("Ally_bady_3.png", figure(170, 220, 2)),
    ("pic_shstar.png", star(28, (255, 236, 120), (220, 150, 30), (255, 250, 210))),
    ("pic_star_empty.png", star(28, (70, 64, 60), (40, 36, 34), (120, 110, 100))),
]


def main():
    art.FRAMES, art.SHEET = FRAMES, SHEET
    return art.main()


if __name__ == "__main__":
    sys.exit(main())
