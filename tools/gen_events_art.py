#!/usr/bin/env python3
"""Draws the sprite sheet of the activity tab: resources/sheets/Events (the row picture and the title plate of
every activity kind, the glow of the lifetime card's row and the four tab buttons of the exchange panel in
their normal and chosen looks), with its frame table.

Stand-in art in the style of the main frame's sheet, whose drawing helpers, packing and PNG writer it uses.

Deterministic and standard library only: running it twice gives the same bytes.

    tools/gen_events_art.py            write the sheet
    tools/gen_events_art.py --check    exit 1 when the committed files differ from what the script makes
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

# The kinds' picture stems with the colour of their row, in the registry's order.
STEMS = [
    ("zhongshenka", (150, 110, 30)), ("dxlaisc", (160, 50, 50)), ("jewel", (60, 60, 150)),
    ("duobao", (120, 80, 40)), ("flashsale", (170, 60, 20)), ("schaoli", (150, 40, 90)),
    ("xinfcb", (70, 90, 140)), ("youngact", (40, 120, 80)), ("yunyousr", (110, 70, 130)),
    ("nixiaofei", (160, 90, 30)), ("newmoneyag", (40, 110, 120)), ("moneyag", (50, 90, 60)),
    ("ljchongzhi", (140, 50, 120)), ("newljchongzhi", (90, 50, 140)), ("fkzzz", (150, 120, 20)),
    ("viplibaoi", (130, 90, 20)), ("freefuli", (40, 100, 150)), ("sjhuandali", (30, 110, 100)),
    ("thingsvip", (120, 40, 40)), ("worldlv", (60, 80, 160)), ("zhufu", (150, 60, 110)),
]


def row_board(w, h, colour, sign):
    """A row picture: a rounded plate in the kind's colour, a light band, and an emblem at the right."""
    ex, ey, er = w - 80, h / 2, h * 0.34

    def fn(x, y):
        d = sd_round_rect(x, y, w / 2, h / 2, w / 2 - 1, h / 2 - 1, 14)
        t = y / h
        out = [(mix(tuple(min(255, c + 50) for c in colour), tuple(c // 3 for c in colour), t), cov(d))]
        band = abs(y - h * 0.3) - h * 0.05
        out.append(((255, 240, 210), cov(max(d, band)) * 0.12))
        out.append((GOLD, cov(max(d, -(d + 3)))))
        e = sd_circle(x, y, ex, ey, er)
        out.append((mix((40, 30, 20), colour, 0.4), cov(e) * 0.85))
        out.append((GOLD, cov(max(e, -(e + 3)))))
        u, v = x - ex, y - ey
        a = math.atan2(v, u)
        if sign % 3 == 0:
            g = math.hypot(u, v) - er * (0.35 + 0.2 * (math.cos(5 * a + sign) + 1) / 2)
        elif sign % 3 == 1:
            g = abs(u) + abs(v) - er * 0.6
        else:
            g = max(abs(u), abs(v)) - er * 0.42
        out.append(((255, 232, 170), cov(g)))
        return out
    return w, h, fn


def title_plate(w, h, colour):
    """The title plate laid on a row and on its panel: a notched ribbon in the kind's colour."""
    def fn(x, y):
        notch = abs(x - w / 2) - (w / 2 - 10) - (h / 2 - abs(y - h / 2)) * 0.6
        d = max(sd_round_rect(x, y, w / 2, h / 2, w / 2 - 1, h / 2 - 2, 5), notch)
        out = [(mix(tuple(min(255, c + 80) for c in colour), colour, y / h), cov(d))]
        out.append((GOLD, cov(max(d, -(d + 2)))))
        return out
    return w, h, fn


def row_glow(w, h):
    def fn(x, y):
        d = sd_round_rect(x, y, w / 2, h / 2, w / 2 - 4, h / 2 - 4, 14)
        a = clamp(1 - abs(d) / 6)
        return [((255, 224, 120), a * 0.8)]
    return w, h, fn


def tab_button(w, h, colour, chosen):
    def fn(x, y):
        d = sd_round_rect(x, y, w / 2, h / 2, w / 2 - 1, h / 2 - 1, 10)
        top = (230, 190, 100) if chosen else tuple(min(255, c + 40) for c in colour)
        bottom = (150, 100, 30) if chosen else tuple(c // 2 for c in colour)
        out = [(mix(top, bottom, y / h), cov(d))]
        out.append(((255, 240, 200) if chosen else GOLD_DARK, cov(max(d, -(d + 2)))))
        return out
    return w, h, fn


TABS = [("zhongji", (60, 90, 130)), ("jingzhi", (60, 120, 80)), ("youzhi", (120, 70, 130)),
        ("shouji", (130, 80, 50))]

def tab_marker(w, h):
    """The marker laid on the chosen tab of a panel: a bright rim just inside the button's edge."""
    def fn(x, y):
        d = sd_round_rect(x, y, w / 2, h / 2, w / 2 - 2, h / 2 - 2, 10)
        return [((255, 236, 150), clamp(1 - abs(d + 1.5) / 2.5) * 0.95)]
    return w, h, fn


def chest(w, h, full):
    """The treasure chest: a wooden box with golden bands; open and brimming with gems, or shut."""
    def fn(x, y):
        y = h - y  # drawn from the bottom up
        body = sd_round_rect(x, y, w / 2, h * 0.32, w * 0.42, h * 0.3, 10)
        out = [(mix((150, 96, 44), (90, 52, 22), y / h), cov(body))]
        for bx in (w * 0.3, w * 0.7):
            out.append((GOLD, cov(max(body, abs(x - bx) - 7))))
        out.append((GOLD_DARK, cov(max(body, -(body + 3)))))
        if full:
            glow = sd_circle(x, y, w / 2, h * 0.62, w * 0.36)
            out.append(((255, 230, 140), cov(glow) * 0.55))
            for i, (gx, gy, colour) in enumerate([(0.36, 0.7, (80, 200, 90)), (0.5, 0.78, (220, 60, 60)),
                                                   (0.64, 0.7, (70, 120, 230)), (0.44, 0.64, (240, 200, 60)),
                                                   (0.58, 0.63, (170, 80, 200))]):
                g = abs(x - w * gx) + abs(y - h * gy) - 13 - (i % 2) * 3
                out.append((colour, cov(g)))
                out.append(((255, 255, 230), cov(max(g, -(g + 2))) * 0.6))
        else:
            lid = sd_round_rect(x, y, w / 2, h * 0.68, w * 0.44, h * 0.12, 12)
            out.append((mix((170, 110, 52), (110, 66, 28), y / h), cov(lid)))
            out.append((GOLD_DARK, cov(max(lid, -(lid + 3)))))
            lock = sd_round_rect(x, y, w / 2, h * 0.56, 12, 15, 4)
            out.append((GOLD, cov(lock)))
        return out
    return w, h, fn


def bundle(w, h, colour):
    """A bundle of the flash sale: a wrapped parcel with a ribbon in the offer's colour."""
    def fn(x, y):
        y = h - y  # drawn from the bottom up
        box = sd_round_rect(x, y, w / 2, h * 0.44, w * 0.36, h * 0.32, 8)
        out = [(mix(tuple(min(255, c + 60) for c in colour), colour, y / h), cov(box))]
        out.append(((255, 230, 160), cov(max(box, min(abs(x - w / 2), abs(y - h * 0.44)) - 6))))
        bow = min(sd_circle(x, y, w * 0.4, h * 0.8, 11), sd_circle(x, y, w * 0.6, h * 0.8, 11))
        out.append(((255, 210, 110), cov(bow)))
        out.append((GOLD_DARK, cov(max(box, -(box + 2)))))
        return out
    return w, h, fn


EVENTS_FRAMES = []
for i, (stem, colour) in enumerate(STEMS):
    EVENTS_FRAMES.append(("board_" + stem + ".png", row_board(548, 140, colour, i)))
    EVENTS_FRAMES.append(("board_title_" + stem + ".png", title_plate(340, 44, colour)))
EVENTS_FRAMES.append(("eff_act_glow.png", row_glow(548, 140)))
for stem, colour in TABS:
    EVENTS_FRAMES.append(("button_sj" + stem + "01.png", tab_button(116, 53, colour, True)))
    EVENTS_FRAMES.append(("button_sj" + stem + "02.png", tab_button(116, 53, colour, False)))

EVENTS_FRAMES.append(("Event_btn_eff.png", tab_marker(144, 50)))
EVENTS_FRAMES.append(("duobao_closebox.png", chest(200, 170, False)))
EVENTS_FRAMES.append(("duobao_fullbox.png", chest(200, 170, True)))
for i, colour in enumerate([(170, 60, 40), (60, 100, 170), (120, 60, 150), (40, 130, 90)], start=1):
    EVENTS_FRAMES.append(("flashsale_" + str(i) + ".png", bundle(100, 100, colour)))


def main():
    art.FRAMES, art.SHEET = EVENTS_FRAMES, "Events"
    return art.main()


if __name__ == "__main__":
    sys.exit(main())
