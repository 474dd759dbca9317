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

# The kinds' picture stems with the colour of their row and the emblem on its badge, in the registry's order.
STEMS = [
    ("zhongshenka", (150, 110, 30), "card"), ("dxlaisc", (160, 50, 50), "coins"), ("jewel", (60, 60, 150), "gem"),
    ("duobao", (120, 80, 40), "chest"), ("flashsale", (170, 60, 20), "bolt"), ("schaoli", (150, 40, 90), "gift"),
    ("xinfcb", (70, 90, 140), "cup"), ("youngact", (40, 120, 80), "leaf"), ("yunyousr", (110, 70, 130), "bag"),
    ("nixiaofei", (160, 90, 30), "coin"), ("newmoneyag", (40, 110, 120), "coins"), ("moneyag", (50, 90, 60), "coin"),
    ("ljchongzhi", (140, 50, 120), "gem"), ("newljchongzhi", (90, 50, 140), "gem"), ("fkzzz", (150, 120, 20), "wheel"),
    ("viplibaoi", (130, 90, 20), "crown"), ("freefuli", (40, 100, 150), "card"), ("sjhuandali", (30, 110, 100), "arrows"),
    ("thingsvip", (120, 40, 40), "crown"), ("worldlv", (60, 80, 160), "globe"), ("zhufu", (150, 60, 110), "heart"),
]

CREAM = (255, 232, 170)


def _segment(u, v, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    k = clamp(((u - ax) * dx + (v - ay) * dy) / (dx * dx + dy * dy))
    return math.hypot(u - ax - dx * k, v - ay - dy * k)


def _polyline(u, v, points, width):
    return min(_segment(u, v, *a, *b) for a, b in zip(points, points[1:])) - width / 2


def _half_planes(u, v, points):
    """A convex polygon (points clockwise on screen, y down) as the largest of its edges' signed distances."""
    d = -1e9
    for (ax, ay), (bx, by) in zip(points, points[1:] + points[:1]):
        nx, ny = by - ay, ax - bx
        n = math.hypot(nx, ny)
        d = max(d, ((u - ax) * nx + (v - ay) * ny) / n)
    return d


def emblem(kind, u, v, r, accent):
    """The layers of the badge's emblem at (u, v) from the badge's centre, r the badge's radius: the cream shape,
    its inner lines in the row's dark colour."""
    s = r / 10.0  # the shapes are laid out on a grid of -10 .. 10 across the badge
    x, y = u / s, v / s
    lines = 1e9
    if kind == "card":
        shape = sd_round_rect(x, y, 0, 0, 6.5, 4.5, 1.2)
        lines = min(abs(y + 1.6) - 0.7, sd_round_rect(x, y, -3.2, 1.6, 1.6, 1.2, 0.4))
    elif kind == "coin":
        shape = sd_circle(x, y, 0, 0, 6)
        lines = min(abs(sd_circle(x, y, 0, 0, 4.4)) - 0.45, sd_round_rect(x, y, 0, 0, 1.2, 1.2, 0.2))
    elif kind == "coins":
        shape = min(sd_circle(x, y, -2.6, 1.6, 4.6), sd_circle(x, y, 2.6, -1.6, 4.6))
        lines = min(abs(sd_circle(x, y, -2.6, 1.6, 3.2)) - 0.4,
                    max(abs(sd_circle(x, y, 2.6, -1.6, 3.2)) - 0.4, -sd_circle(x, y, -2.6, 1.6, 4.6) - 0.8),
                    max(abs(sd_circle(x, y, -2.6, 1.6, 4.6)) - 0.5, -sd_circle(x, y, 2.6, -1.6, 4.6) - 0.5))
    elif kind == "gem":
        outline = [(-6.5, -2.2), (-3.6, -5.2), (3.6, -5.2), (6.5, -2.2), (0, 6.2)]
        shape = _half_planes(x, y, outline)
        lines = min(_polyline(x, y, [(-6.5, -2.2), (6.5, -2.2)], 0.7),
                    _polyline(x, y, [(-2.2, -2.2), (0, 6.2), (2.2, -2.2)], 0.7),
                    _polyline(x, y, [(-3.6, -5.2), (-2.2, -2.2)], 0.7), _polyline(x, y, [(3.6, -5.2), (2.2, -2.2)], 0.7))
    elif kind == "chest":
        shape = min(sd_round_rect(x, y, 0, 1.5, 6.5, 4, 0.8), sd_round_rect(x, y, 0, -3.3, 6.5, 2.4, 2.2))
        lines = min(abs(y + 0.9) - 0.55, sd_round_rect(x, y, 0, -0.6, 1.3, 1.6, 0.4))
    elif kind == "bolt":
        shape = min(_half_planes(x, y, [(1.2, -7), (3.2, -7), (0.6, -0.8), (-3.8, 0.8)]),
                    _half_planes(x, y, [(3.8, -0.8), (-1.2, 7), (-3.2, 7), (-0.6, 0.8)]),
                    _half_planes(x, y, [(-3.8, 0.8), (0.6, -0.8), (3.8, -0.8), (-0.6, 0.8)]))
    elif kind == "gift":
        shape = min(sd_round_rect(x, y, 0, 2, 5.6, 4.2, 0.6), sd_round_rect(x, y, 0, -3.2, 6.4, 1.4, 0.4),
                    sd_circle(x, y, -2.2, -5.6, 1.9), sd_circle(x, y, 2.2, -5.6, 1.9))
        lines = min(abs(x) - 0.8, abs(y + 1.6) - 0.45)
    elif kind == "cup":
        bowl = min(max(sd_circle(x, y, 0, -4, 5.4), -(y + 4)), sd_round_rect(x, y, 0, -4.6, 5.6, 0.9, 0.3))
        handles = min(abs(sd_circle(x, y, -5, -3.2, 2.3)) - 0.6, abs(sd_circle(x, y, 5, -3.2, 2.3)) - 0.6)
        shape = min(bowl, handles, sd_round_rect(x, y, 0, 3.2, 1, 2.2, 0.2), sd_round_rect(x, y, 0, 6, 3.6, 1, 0.4))
        lines = _polyline(x, y, [(-1.6, -4.6), (-1.6, -1.8)], 0.7)
    elif kind == "leaf":
        blade = max(sd_circle(x, y, -3.4, 3.4, 8), sd_circle(x, y, 3.4, -3.4, 8))
        shape = min(blade, _polyline(x, y, [(-5.8, 5.8), (-3.6, 3.6)], 1.2))
        lines = _polyline(x, y, [(-3.8, 3.8), (3.6, -3.6)], 0.6)
    elif kind == "bag":
        shape = min(sd_circle(x, y, 0, 2, 5.4), _half_planes(x, y, [(-2, -4), (2, -4), (3.2, -1), (-3.2, -1)]),
                    sd_round_rect(x, y, 0, -5, 3.2, 1.3, 1.2))
        lines = min(_polyline(x, y, [(-2.6, -2.6), (2.6, -2.6)], 0.7), sd_circle(x, y, 0, 2.4, 1.4))
    elif kind == "wheel":
        shape = sd_circle(x, y, 0, 0, 6.6)
        spokes = min(abs(x) - 0.45, abs(y) - 0.45, abs(x - y) / 1.414 - 0.45, abs(x + y) / 1.414 - 0.45)
        lines = min(abs(sd_circle(x, y, 0, 0, 5.2)) - 0.45, max(spokes, sd_circle(x, y, 0, 0, 5.2)),
                    sd_circle(x, y, 0, 0, 1.2))
    elif kind == "crown":
        shape = min(_half_planes(x, y, [(-6.2, -1), (6.2, -1), (5.4, 4), (-5.4, 4)]),
                    _half_planes(x, y, [(-6.6, -5.2), (-2.4, -1), (-6.2, -1)]),
                    _half_planes(x, y, [(0, -6.4), (3, -1), (-3, -1)]),
                    _half_planes(x, y, [(6.6, -5.2), (6.2, -1), (2.4, -1)]),
                    sd_circle(x, y, -6.6, -5.6, 1.1), sd_circle(x, y, 0, -6.9, 1.1), sd_circle(x, y, 6.6, -5.6, 1.1),
                    sd_round_rect(x, y, 0, 5.4, 5.8, 1.1, 0.4))
        lines = min(abs(y - 2.2) - 0.5, sd_circle(x, y, 0, 0.6, 1.0))
    elif kind == "arrows":
        top = min(_polyline(x, y, [(-5.5, -2.4), (4, -2.4)], 1.8),
                  _half_planes(x, y, [(3, -6), (7, -2.4), (3, 1.2)]))
        bottom = min(_polyline(x, y, [(5.5, 2.4), (-4, 2.4)], 1.8),
                     _half_planes(x, y, [(-3, 6), (-7, 2.4), (-3, -1.2)]))
        shape = min(top, bottom)
    elif kind == "globe":
        shape = sd_circle(x, y, 0, 0, 6.4)
        lines = min(abs(x) - 0.45, abs(y) - 0.45, abs(sd_circle(x * 2.2, y, 0, 0, 6.4)) / 2.2 - 0.45,
                    abs(abs(y) - 3.4) - 0.4)
        lines = max(lines, sd_circle(x, y, 0, 0, 5.6))
    elif kind == "heart":
        lobes = min(sd_circle(x, y, -2.9, -1.8, 3.5), sd_circle(x, y, 2.9, -1.8, 3.5))
        shape = min(lobes, _half_planes(x, y, [(-6.2, -0.6), (6.2, -0.6), (0, 6.4)]))
        lines = max(sd_circle(x, y, -3.2, -2.6, 1.3), -sd_circle(x, y, -2.6, -2.0, 1.4))
    else:  # the star
        a = math.atan2(y, x)
        shape = math.hypot(x, y) - 6.2 * (0.55 + 0.45 * math.cos(5 * a + math.pi / 2))
    return [(CREAM, cov(shape * s)), (accent, cov(max(shape * s + 1, lines * s)))]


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
        out += emblem(sign, x - ex, y - ey, er, tuple(c // 2 for c in colour))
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
for stem, colour, kind in STEMS:
    EVENTS_FRAMES.append(("board_" + stem + ".png", row_board(548, 140, colour, kind)))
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
