#!/usr/bin/env python3
"""Draws the mastery popup's sprite sheet resources/sheets/Mastery.png with its frame table Mastery.json.

Stand-in art in the style of the main frame's sheet (whose drawing helpers it uses): the draw page's five tome
pictures of each class (a closed tome in the class colour with one to five gold bands for its level), the fusion
wheel that spins behind the five slots, a slot's board and its tap area, the pages' inner board, an offer's board
and the exchange rows' board.

Deterministic and standard library only: running it twice gives the same bytes.

    tools/gen_mastery_art.py            write the sheet
    tools/gen_mastery_art.py --check    exit 1 when the committed files differ from what the script makes
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_frame_art as art  # noqa: E402

SHEET = "Mastery"

# Cover colours of the three classes: dark and light end.
CLASS_COVERS = {1: ((110, 20, 24), (200, 60, 50)), 2: ((20, 40, 110), (70, 120, 220)), 3: ((20, 80, 40), (70, 170, 90))}


def tome(size, role, level):
    dark, light = CLASS_COVERS[role]
    c = size / 2

    def fn(x, y):
        body = art.sd_round_rect(x, y, c - size * 0.03, c, size * 0.28, size * 0.38, 5)
        pages = art.sd_round_rect(x, y, c + size * 0.03, c + size * 0.02, size * 0.28, size * 0.36, 2)
        spine = art.sd_round_rect(x, y, c - size * 0.27, c, size * 0.05, size * 0.38, 3)
        out = [((10, 8, 12), art.cov(body - 3) * 0.7)]
        out.append(((245, 235, 210), art.cov(pages)))
        out.append((art.mix(light, dark, art.clamp(y / size)), art.cov(body)))
        out.append((art.mix(dark, (0, 0, 0), 0.3), art.cov(spine)))
        out.append((art.GOLD, art.cov(max(body, -(body + 2)))))
        # the level: gold bands across the cover, top down
        for i in range(level):
            band = art.sd_round_rect(x, y, c - size * 0.02, c - size * 0.26 + i * size * 0.12, size * 0.2, size * 0.025, 1)
            out.append((art.GOLD, art.cov(band)))
        gem = art.sd_circle(x, y, c - size * 0.02, c + size * 0.3, size * 0.05)
        out.append(((255, 250, 220), art.cov(gem)))
        return out
    return size, size, fn


def wheel(size):
    c = size / 2

    def fn(x, y):
        r = math.hypot(x - c, y - c)
        ang = math.atan2(y - c, x - c)
        out = [((20, 16, 40), art.cov(r - (c - 2)) * 0.85)]
        out.append((art.GOLD_DARK, art.cov(abs(r - (c - 6)) - 3)))
        out.append((art.GOLD_DARK, art.cov(abs(r - c * 0.45) - 2)))
        # twelve spokes, and one bright one so the turn shows
        k = abs(math.sin(6 * ang))
        if c * 0.45 < r < c - 8:
            out.append(((120, 90, 170), art.clamp(1 - k * 14) * 0.8))
            if abs(ang - math.pi / 2) < 0.08:
                out.append(((255, 230, 150), 0.9))
        out.append(((90, 60, 150), art.cov(r - c * 0.3) * 0.7))
        out.append(((255, 230, 150), art.cov(r - c * 0.08)))
        return out
    return size, size, fn


def slot(size):
    c = size / 2

    def fn(x, y):
        d = art.sd_round_rect(x, y, c, c, c - 2, c - 2, 14)
        return [((12, 10, 24), art.cov(d) * 0.9), (art.GOLD, art.cov(max(d, -(d + 2))))]
    return size, size, fn


def hit(size):
    # a tap area: almost invisible, so the slot beneath shows
    def fn(x, y):
        return [((255, 255, 255), 0.02)]
    return size, size, fn


FRAMES = [("prop_12%d00%d.png" % (role, level), tome(84, role, level)) for role in (1, 2, 3) for level in range(1, 6)]
FRAMES += [
    ("mastery_wheel.png", wheel(300)),
    ("board_mastery_slot.png", slot(100)),
    ("board_mastery_hit.png", hit(16)),
    ("board_mastery_inner.png", art.panel(64, 64, 12, (14, 16, 34), (8, 8, 20), 0.85, rim=art.GOLD_DARK, rim_w=1.5)),
    ("board_mastery_offer.png", art.panel(64, 64, 14, (60, 40, 80), (28, 20, 44), 0.95, rim_w=2.0)),
    ("board_mastery_cell.png", art.panel(64, 64, 14, (48, 40, 70), (24, 20, 38), 0.95, rim_w=2.0)),
]


def main():
    art.FRAMES, art.SHEET = FRAMES, SHEET
    return art.main()


if __name__ == "__main__":
    sys.exit(main())
