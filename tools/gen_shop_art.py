#!/usr/bin/env python3
"""Draws the recharge store's and the VIP popup's sprite sheet resources/sheets/Shop.png with its frame table.

Stand-in art in the style of the main frame's sheet (whose drawing helpers and packing it uses): the VIP progress
bar's background and fill, the VIP emblem, the paging arrow of the VIP popup, the store's pack cell, the month
card and diamond pictures and the first-charge badge.

Deterministic and standard library only: running it twice gives the same bytes.

    tools/gen_shop_art.py            write the sheet
    tools/gen_shop_art.py --check    exit 1 when the committed files differ from what the script makes
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_frame_art as art  # noqa: E402

SHEET = "Shop"


def bar_back(w, h):
    def fn(x, y):
        d = art.sd_round_rect(x, y, w / 2, h / 2, w / 2 - 1, h / 2 - 1, h / 2 - 1)
        return [((20, 16, 28), art.cov(d)), (art.GOLD_DARK, art.cov(max(d, -(d + 2))))]
    return w, h, fn


def vip_emblem(w, h):
    """A gold shield with a crimson field, on which the VIP level is written."""
    def fn(x, y):
        shield = max(art.sd_round_rect(x, y, w / 2, h * 0.42, w / 2 - 2, h * 0.4, 8),
                     (abs(x - w / 2) * 1.2 + (y - h * 0.55)) - h * 0.42)
        out = [((0, 0, 0), art.cov(shield - 2) * 0.35)]
        out.append((art.mix((190, 48, 48), (110, 20, 30), y / h), art.cov(shield)))
        out.append((art.mix(art.GOLD, art.GOLD_DARK, y / h), art.cov(max(shield, -(shield + 3)))))
        return out
    return w, h, fn


def arrow(w, h):
    """A gold chevron pointing right (mirrored for the left side)."""
    def fn(x, y):
        u = (x - w * 0.3) / (w * 0.5)
        v = abs(y - h / 2) / (h * 0.42)
        d = max(abs(u + v - 1) * w * 0.5 - 7, -u * w, (u - 1.05) * w)
        out = [((0, 0, 0), art.cov(d - 2) * 0.35)]
        out.append((art.mix((255, 226, 140), art.GOLD_DARK, abs(y - h / 2) / (h / 2)), art.cov(d)))
        return out
    return w, h, fn


def plate(x, y, w, h, inset, radius, top, bottom, rim, rim_w):
    """A rounded plate with a soft shadow, a vertical gradient and a rim: the layers of one pixel."""
    d = art.sd_round_rect(x, y, w / 2, h / 2, w / 2 - inset[0], h / 2 - inset[1], radius)
    return [((0, 0, 0), art.cov(d - 2) * 0.32), (art.mix(top, bottom, y / h), art.cov(d)),
            (rim, art.cov(max(d, -(d + rim_w))))]


def month_card(w, h):
    def fn(x, y):
        out = plate(x, y, w, h, (2, 6), 8, (120, 70, 190), (60, 30, 110), art.GOLD, 2.5)
        moon = max(art.sd_circle(x, y, w * 0.5, h * 0.5, h * 0.28), -art.sd_circle(x, y, w * 0.58, h * 0.44, h * 0.24))
        out.append(((255, 236, 160), art.cov(moon)))
        return out
    return w, h, fn


def diamond_pile(size):
    c = size / 2
    stones = [(c, c * 0.78, c * 0.5), (c * 0.6, c * 1.22, c * 0.4), (c * 1.4, c * 1.22, c * 0.4)]

    def fn(x, y):
        out = []
        for sx, sy, r in stones:
            d = abs(x - sx) / r + abs(y - sy) / (r * 1.2) - 1
            out.append(((0, 0, 0), art.cov((d - 0.08) * r) * 0.3))
            out.append(((40, 200, 240), art.cov(d * r)))
            facet = (x < sx) != (y < sy)
            out.append(((210, 250, 255) if facet else (20, 110, 190), art.cov(d * r + 3) * 0.45))
        return out
    return size, size, fn


def ribbon_badge(w, h):
    """The first-charge badge: a red plate with a light gold rim."""
    def fn(x, y):
        return plate(x, y, w, h, (1, 2), 6, (236, 70, 50), (150, 24, 24), (255, 214, 120), 2)
    return w, h, fn


FRAMES = [
    ("pic_equiptiao01.png", bar_back(360, 26)),
    ("vip.png", vip_emblem(70, 56)),
    ("title_rechargeway.png", arrow(80, 120)),
    ("board_paycell.png", art.panel(80, 80, 12, (58, 40, 30), (28, 18, 14), 0.96)),
    ("pic_monthcard.png", month_card(96, 76)),
    ("pic_diamond_pack.png", diamond_pile(76)),
    ("pic_three_times.png", ribbon_badge(150, 32)),
]


def main():
    art.FRAMES, art.SHEET = FRAMES, SHEET
    return art.main()


if __name__ == "__main__":
    sys.exit(main())
