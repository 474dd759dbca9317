#!/usr/bin/env python3
"""Draws the sprite sheet of the shops and the roaming merchant: resources/sheets/Goods (the goods board and buy
button of the luck shop's grid, the VIP and discount badges, the three currency icons, the silver chest, the
market's listing board, buy button, check box and selling slots and the price button), with its frame table.
The merchant's title and activity row are the activity kind's pictures of the events sheet.

Stand-in art in the style of the main frame's sheet, whose drawing helpers, packing and PNG writer it uses.

Deterministic and standard library only: running it twice gives the same bytes.

    tools/gen_goods_art.py            write the sheet
    tools/gen_goods_art.py --check    exit 1 when the committed files differ from what the script makes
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


def board(w, h, inner, rim, radius=12, alpha=0.96, rim_w=2.5):
    def fn(x, y):
        d = sd_round_rect(x, y, w / 2, h / 2, w / 2 - 1, h / 2 - 1, radius)
        out = [(mix(inner[0], inner[1], y / h), cov(d) * alpha), (rim, cov(max(d, -(d + rim_w))))]
        hl = max(d + rim_w, -(d + rim_w + 1.5))
        out.append(((255, 240, 200), cov(hl) * 0.2 * (1 - y / h)))
        return out
    return w, h, fn


def button(w, h, top, bottom, rim=GOLD):
    def fn(x, y):
        d = sd_round_rect(x, y, w / 2, h / 2, w / 2 - 2, h / 2 - 2, h * 0.3)
        t = y / h
        out = [((0, 0, 0), cov(sd_round_rect(x, y, w / 2, h / 2 + 2, w / 2 - 2, h / 2 - 2, h * 0.3)) * 0.35)]
        out.append((mix(top, bottom, t), cov(d)))
        out.append((mix(rim, GOLD_DARK, t), cov(max(d, -(d + 2.5)))))
        out.append(((255, 255, 255), cov(max(d + 3, -(d + 5))) * 0.18 * (1 - t)))
        return out
    return w, h, fn


def coin(size, face, rim, mark=None):
    c = size / 2

    def fn(x, y):
        d = sd_circle(x, y, c, c, c - 1.5)
        out = [(mix(face, rim, clamp(y / size)), cov(d)), (rim, cov(max(d, -(d + 2))))]
        if mark:
            out.append((mark, cov(sd_circle(x, y, c, c, c * 0.42)) * 0.6))
        out.append(((255, 255, 255), cov(sd_circle(x, y, c * 0.7, c * 0.62, c * 0.18)) * 0.55))
        return out
    return size, size, fn


def gem(size, top, bottom):
    c = size / 2

    def fn(x, y):
        u, v = abs(x - c), y - c
        d = max(u * 0.9 + abs(v) * 0.75 - c * 0.78, -c)
        out = [(mix(top, bottom, y / size), cov(d)), ((255, 255, 255), cov(max(d, -(d + 1.5))) * 0.6)]
        out.append(((255, 255, 255), cov(sd_circle(x, y, c * 0.78, c * 0.7, c * 0.14)) * 0.6))
        return out
    return size, size, fn


def ticket(w, h):
    def fn(x, y):
        d = sd_round_rect(x, y, w / 2, h / 2, w / 2 - 1.5, h / 2 - 4, 3)
        # notches on both short sides
        d = max(d, -(math.hypot(x - 1, y - h / 2) - h * 0.18), -(math.hypot(x - (w - 1), y - h / 2) - h * 0.18))
        out = [(mix((120, 220, 255), (40, 120, 200), y / h), cov(d)), ((230, 250, 255), cov(max(d, -(d + 1.5))))]
        for k in range(3):
            out.append(((255, 255, 255), cov(sd_round_rect(x, y, w * (0.3 + 0.2 * k), h / 2, 1.2, h * 0.22, 1)) * 0.7))
        return out
    return w, h, fn


def badge(w, h, face, rim):
    def fn(x, y):
        d = sd_round_rect(x, y, w / 2, h / 2, w / 2 - 1.5, h / 2 - 1.5, h / 2 - 2)
        return [(mix(face, rim, y / h), cov(d)), ((255, 240, 200), cov(max(d, -(d + 2))))]
    return w, h, fn


def corner_ribbon(size, face):
    """A band across the top left corner, on which the discount is written at 45 degrees anticlockwise."""
    def fn(x, y):
        u = x + y  # y runs down the picture
        d = max(size * 0.28 - u, u - size * 0.92, -x, x - size, -y, y - size)
        return [(mix(face, (110, 10, 10), clamp(u / (2 * size))), cov(d)),
                ((255, 230, 160), cov(max(d, -(d + 1.5))) * 0.8)]
    return size, size, fn


def chest(w, h):
    def fn(x, y):
        body = sd_round_rect(x, y, w / 2, h * 0.64, w * 0.44, h * 0.3, 6)
        lid = sd_round_rect(x, y, w / 2, h * 0.3, w * 0.46, h * 0.2, 14)
        out = [(mix((150, 90, 40), (90, 50, 20), y / h), cov(min(body, lid)))]
        out.append((GOLD, cov(max(min(body, lid), -(min(body, lid) + 3)))))
        out.append((GOLD, cov(sd_round_rect(x, y, w / 2, h * 0.64, w * 0.46, 4, 1))))
        out.append(((255, 230, 120), cov(sd_round_rect(x, y, w / 2, h * 0.5, 9, 12, 3))))
        # silver spilling over the lid
        for k, (cx, cy) in enumerate(((0.32, 0.14), (0.5, 0.1), (0.66, 0.15), (0.42, 0.2), (0.58, 0.21))):
            out.append((mix((235, 240, 250), (150, 160, 180), k / 5), cov(sd_circle(x, y, w * cx, h * cy, h * 0.08))))
        return out
    return w, h, fn


def check_box(size):
    def fn(x, y):
        d = sd_round_rect(x, y, size / 2, size / 2, size / 2 - 2, size / 2 - 2, 6)
        return [((24, 20, 30), cov(d) * 0.92), (GOLD, cov(max(d, -(d + 2.5))))]
    return size, size, fn


def lock_board(w, h):
    base = board(w, h, ((60, 60, 66), (34, 34, 40)), (130, 130, 140))[2]

    def fn(x, y):
        out = base(x, y)
        shackle = abs(math.hypot(x - w / 2, y - h * 0.3) - w * 0.1) - 3
        shackle = max(shackle, y - h * 0.3)
        out.append(((170, 170, 180), cov(shackle) * 0.55))
        out.append(((170, 170, 180), cov(sd_round_rect(x, y, w / 2, h * 0.37, w * 0.16, h * 0.07, 4)) * 0.55))
        return out
    return w, h, fn


GOODS_FRAMES = [
    ("board_pvpgoods.png", board(184, 238, ((70, 52, 84), (34, 26, 44)), GOLD)),
    ("Event_btn_05.png", button(144, 50, (90, 190, 80), (36, 110, 40))),
    ("pic_vipicon.png", badge(56, 30, (230, 170, 40), (160, 90, 10))),
    ("pic_discount02.png", corner_ribbon(64, (230, 120, 30))),
    ("pic_discount01.png", corner_ribbon(64, (220, 30, 40))),
    ("icon_silver.png", coin(30, (235, 238, 245), (130, 136, 150), (180, 186, 200))),
    ("icon_gold.png", gem(30, (255, 230, 120), (210, 140, 20))),
    ("icon_drafts.png", ticket(32, 24)),
    ("pic_bigbox.png", chest(150, 116)),
    ("board_sjwupin.png", board(292, 122, ((58, 48, 70), (30, 26, 38)), GOLD_DARK)),
    ("button_goumaiwp.png", button(110, 40, (240, 160, 50), (170, 90, 20))),
    ("board_skill03.png", check_box(36)),
    ("board_sjdaisjia.png", board(164, 226, ((52, 60, 84), (28, 32, 48)), GOLD)),
    ("board_sjsmsuodi.png", lock_board(164, 226)),
    ("board_sjsmwup.png", board(150, 112, ((36, 30, 46), (20, 18, 28)), GOLD_DARK, radius=8)),
    ("button_sjsmjg.png", button(150, 48, (80, 120, 200), (34, 60, 130))),
]


def main():
    art.FRAMES, art.SHEET = GOODS_FRAMES, "Goods"
    return art.main()


if __name__ == "__main__":
    sys.exit(main())
