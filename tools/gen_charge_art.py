#!/usr/bin/env python3
"""Draws the sprite sheet of the charge activities' panels: resources/sheets/Charge (the reward row board, the
greyed claim button, the two free-card pictures, the ribbon "YOUR VIP" on the player's own VIP row, the
turntable's wheel and pointer and the two faces of the lifetime card), with its frame table. The ribbon's words
are drawn in the number fonts' strokes (tools/gen_number_fonts.py).

Stand-in art in the style of the main frame's sheet, whose drawing helpers, packing and PNG writer it uses.

Deterministic and standard library only: running it twice gives the same bytes.

    tools/gen_charge_art.py            write the sheet
    tools/gen_charge_art.py --check    exit 1 when the committed files differ from what the script makes
"""
import importlib.util
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
_found = importlib.util.spec_from_file_location("gen_frame_art", os.path.join(HERE, "gen_frame_art.py"))
art = importlib.util.module_from_spec(_found)
_found.loader.exec_module(art)
_found = importlib.util.spec_from_file_location("gen_number_fonts", os.path.join(HERE, "gen_number_fonts.py"))
letters = importlib.util.module_from_spec(_found)
_found.loader.exec_module(letters)

GOLD, GOLD_DARK = art.GOLD, art.GOLD_DARK
clamp, mix, cov = art.clamp, art.mix, art.cov
sd_round_rect, sd_circle = art.sd_round_rect, art.sd_circle


def button(w, h, top, bottom, rim):
    def fn(x, y):
        d = sd_round_rect(x, y, w / 2, h / 2, w / 2 - 1, h / 2 - 1, 10)
        out = [(mix(top, bottom, y / h), cov(d))]
        out.append((rim, cov(max(d, -(d + 2)))))
        return out
    return w, h, fn


def coin_stack(size, face, rim):
    """Three coins stacked, the free card's picture."""
    def fn(x, y):
        out = []
        for i, (cx, cy) in enumerate(((size * 0.36, size * 0.62), (size * 0.64, size * 0.62), (size * 0.5, size * 0.38))):
            d = sd_circle(x, y, cx, cy, size * 0.24)
            out.append((rim, cov(d)))
            out.append((mix(face, (255, 255, 255), 0.15 * i), cov(d + 3)))
            out.append((rim, cov(abs(d + 8) - 1) * 0.6))
        return out
    return size, size, fn


def marker(w, h, words):
    """The ribbon on the row of the player's own VIP level: a red band with a swallow-tailed right end, a small
    star at its left and the words in light letters after it."""
    height, stroke = 12, 2.0
    segments, _ = letters.text_segments(words, height, stroke, h * 0.95, (h - height) / 2 - stroke, 1)

    def fn(x, y):
        notch = (w - x) - (h / 2 - abs(y - h / 2)) * 0.8 - 6
        d = max(sd_round_rect(x, y, w / 2, h / 2, w / 2 - 1, h / 2 - 1, 4), -notch)
        out = [(mix((240, 90, 60), (160, 30, 20), y / h), cov(d)), (GOLD, cov(max(d, -(d + 2))))]
        u, v = x - h * 0.5, y - h / 2
        a = math.atan2(v, u)
        star = math.hypot(u, v) - h * 0.26 * (0.55 + 0.45 * math.cos(5 * a + math.pi / 2))
        out.append(((255, 230, 120), cov(star)))
        return out + letters.word_layers(segments, x, y, stroke, ((110, 20, 10), 1.2, 0.9), (255, 250, 225),
                                         (255, 214, 130), (h - height) / 2 - stroke, height + 2 * stroke)
    return w, h, fn


def wheel(size):
    """Eight sectors of 45 degrees, the first one straight up, each with a round prize place at its middle."""
    c = size / 2
    colours = [(170, 60, 40), (200, 150, 50)]

    def fn(x, y):
        u, v = x - c, c - y
        r = math.hypot(u, v)
        d = r - (c - 2)
        # clockwise from the top, shifted half a sector so that sector 1 is centred on the top
        ang = (math.degrees(math.atan2(u, v)) + 22.5) % 360
        sector = int(ang // 45)
        out = [(mix(colours[sector % 2], (60, 20, 10), clamp(r / c) * 0.4), cov(d))]
        edge = min(ang % 45, 45 - ang % 45) * math.pi / 180 * r
        out.append((GOLD, cov(max(d + 8, edge - 1.2)) * clamp((r - 30) / 10)))
        out.append((GOLD, cov(max(d, -(d + 8)))))
        out.append((GOLD_DARK, cov(max(d + 8, -(d + 10)))))
        for k in range(8):
            a = math.radians(45 * k)
            px, py = c + math.sin(a) * c * 0.68, c - math.cos(a) * c * 0.68
            p = sd_circle(x, y, px, py, 44)
            out.append(((40, 25, 15), cov(p) * 0.55))
        hub = sd_circle(x, y, c, c, 34)
        out.append((GOLD_DARK, cov(hub)))
        return out
    return size, size, fn


def pointer(w, h):
    """The needle that turns: a gold arrow from the hub upwards, its pivot at the middle of the picture."""
    def fn(x, y):
        cx = w / 2
        # the arrow: widest at the pivot (y = h / 2), pointed at the top
        t = clamp((h / 2 - y) / (h / 2))
        half = (1 - t) * w * 0.32 + 1
        body = max(abs(x - cx) - half, y - h / 2 - 6, -y + 2)
        hub = sd_circle(x, y, cx, h / 2, w * 0.45)
        d = min(body, hub)
        out = [(mix((255, 236, 150), (200, 130, 30), abs(x - cx) / (w / 2)), cov(d))]
        out.append(((110, 60, 10), cov(max(d, -(d + 2)))))
        out.append(((255, 250, 220), cov(sd_circle(x, y, cx, h / 2, w * 0.16))))
        return out
    return w, h, fn


def card(w, h, top, bottom, front):
    """A card face: a rounded plate with a gold rim, a chip on the front, stripes on the back."""
    def fn(x, y):
        d = sd_round_rect(x, y, w / 2, h / 2, w / 2 - 1, h / 2 - 1, 16)
        out = [(mix(top, bottom, (x + y) / (w + h)), cov(d)), (GOLD, cov(max(d, -(d + 3))))]
        if front:
            chip = sd_round_rect(x, y, w * 0.2, h * 0.42, 22, 17, 5)
            out.append((GOLD, cov(chip)))
            out.append((GOLD_DARK, cov(abs(chip + 6) - 0.8)))
        else:
            out.append(((20, 15, 10), cov(abs(y - h * 0.28) - 14) * cov(d + 3)))
        glint = abs((x - y * 0.8) - w * 0.55) - 18
        out.append(((255, 255, 255), cov(max(glint, d + 3)) * 0.12))
        return out
    return w, h, fn


CHARGE_FRAMES = [
    ("Event_board_11.png", art.panel(580, 150, 12, (92, 62, 38), (58, 36, 22), 0.96)),
    ("Event_btn_06.png", button(144, 50, (150, 150, 150), (90, 90, 90), (60, 60, 60))),
    ("pic_fuliyb.png", coin_stack(96, (246, 200, 80), (150, 100, 20))),
    ("pic_fuliyuanb.png", coin_stack(96, (220, 224, 232), (110, 116, 130))),
    ("pic_yourvip.png", marker(150, 34, "YOUR VIP")),
    ("pic_zhuan_wheel.png", wheel(430)),
    ("pic_zhuan_zhen.png", pointer(44, 190)),
    ("pic_lifecard_front.png", card(320, 200, (70, 40, 110), (200, 140, 60), True)),
    ("pic_lifecard_back.png", card(320, 200, (40, 40, 60), (110, 90, 60), False)),
]


def main():
    art.FRAMES, art.SHEET = CHARGE_FRAMES, "Charge"
    return art.main()


if __name__ == "__main__":
    sys.exit(main())
