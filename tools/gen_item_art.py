#!/usr/bin/env python3
"""Draws the item icon sheet resources/sheets/ItemIcon.png with its frame table ItemIcon.json.

Every prop of the game data gets its picture "prop_<id>.png": a symbol for its equipment place (weapon, armour,
helm, gloves, belt, boots, necklace, ring, bracelet, talisman) or its prop type (coin, hammer, key, ticket, gem
bag, gem of its kind, essence, fragment, pill, crate, book, tome, feather, token) on a tile in its quality
colour, so a bag of a hundred items reads at a glance. Props that look alike share one drawing: the frame table
names the same rectangle for each of them. Beside them: the five quality frames, the slot boards, the pore marks
of the gem row, the lock, the empty-slot silhouettes of the equipment tab and the companion page, the frames of
the artifact and glyph effects, and the bag tab's boards and tab buttons.

Deterministic and standard library only: running it twice gives the same bytes.

    tools/gen_item_art.py            write the sheet
    tools/gen_item_art.py --check    exit 1 when the committed files differ from what the script makes
"""
import importlib.util
import json
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
_found = importlib.util.spec_from_file_location("gen_frame_art", os.path.join(HERE, "gen_frame_art.py"))
art = importlib.util.module_from_spec(_found)
_found.loader.exec_module(art)

ROOT = os.path.join(HERE, "..", "resources")
SHEET = "ItemIcon"
GOLD, GOLD_DARK = art.GOLD, art.GOLD_DARK
clamp, mix, cov = art.clamp, art.mix, art.cov
sd_round_rect, sd_circle = art.sd_round_rect, art.sd_circle

TILE = 84
# Tile colours by quality 1 to 6 (grey, green, blue, violet, gold, gold): the dark and the light end.
QUALITY = {1: ((70, 72, 80), (140, 142, 150)), 2: ((22, 70, 36), (70, 170, 90)), 3: ((20, 46, 110), (70, 130, 230)),
           4: ((60, 20, 90), (170, 80, 220)), 5: ((110, 62, 10), (240, 170, 50)), 6: ((120, 70, 10), (255, 200, 90))}
# The rim colour of the quality frames.
FRAME_COLOURS = {"grey": (170, 170, 178), "green": (70, 200, 90), "blue": (60, 130, 250), "violet": (180, 80, 235),
                 "yellow": (255, 196, 60)}
METAL, METAL_DARK = (214, 220, 232), (110, 116, 130)
GEM_COLOURS = {1: (60, 220, 110), 2: (235, 60, 60), 3: (70, 140, 255), 4: (250, 210, 60)}
WOOD = (150, 98, 50)


def seg(px, py, ax, ay, bx, by, r):
    """Distance to a segment of half-width r."""
    dx, dy = bx - ax, by - ay
    t = clamp(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy))
    return math.hypot(px - ax - dx * t, py - ay - dy * t) - r


def ring(px, py, cx, cy, r, w):
    return abs(math.hypot(px - cx, py - cy) - r) - w


def ellipse(px, py, cx, cy, rx, ry):
    return (math.hypot((px - cx) / rx, (py - cy) / ry) - 1) * min(rx, ry)


def diamond(px, py, cx, cy, rx, ry):
    return (abs(px - cx) / rx + abs(py - cy) / ry - 1) * min(rx, ry)


def metal(d, y, s):
    """A shaded metal shape with a dark edge."""
    return [((30, 30, 40), cov(d - 1.5) * 0.8), (mix(METAL, METAL_DARK, y / s), cov(d))]


# ---- the symbols, each fn(x, y, s) -> layers, on a tile of side s (y runs down)

def weapon(x, y, s):
    blade = seg(x, y, s * 0.30, s * 0.70, s * 0.74, s * 0.24, s * 0.055)
    guard = seg(x, y, s * 0.24, s * 0.56, s * 0.44, s * 0.76, s * 0.04)
    grip = seg(x, y, s * 0.30, s * 0.70, s * 0.20, s * 0.80, s * 0.035)
    out = metal(blade, y, s)
    out += [((40, 20, 10), cov(guard - 1.5)), (GOLD, cov(guard)), (WOOD, cov(grip))]
    out.append(((255, 255, 255), cov(seg(x, y, s * 0.36, s * 0.62, s * 0.70, s * 0.27, 1.0)) * 0.6))
    return out


def armour(x, y, s):
    body = sd_round_rect(x, y, s * 0.5, s * 0.56, s * 0.22, s * 0.26, s * 0.06)
    arms = min(sd_round_rect(x, y, s * 0.26, s * 0.40, s * 0.08, s * 0.10, s * 0.04),
               sd_round_rect(x, y, s * 0.74, s * 0.40, s * 0.08, s * 0.10, s * 0.04))
    neck = sd_circle(x, y, s * 0.5, s * 0.28, s * 0.08)
    d = max(min(body, arms), -neck)
    return metal(d, y, s) + [(GOLD, cov(abs(x - s * 0.5) - 1.2) * cov(body + 2))]


def helm(x, y, s):
    dome = max(sd_circle(x, y, s * 0.5, s * 0.56, s * 0.27), y - s * 0.66)
    visor = sd_round_rect(x, y, s * 0.5, s * 0.60, s * 0.16, s * 0.03, 1)
    crest = seg(x, y, s * 0.5, s * 0.22, s * 0.5, s * 0.32, s * 0.035)
    return metal(dome, y, s) + [((20, 20, 30), cov(visor)), ((200, 40, 40), cov(crest))]


def gloves(x, y, s):
    palm = sd_round_rect(x, y, s * 0.5, s * 0.60, s * 0.16, s * 0.16, s * 0.06)
    fingers = min(sd_round_rect(x, y, s * (0.38 + 0.08 * i), s * 0.38, s * 0.035, s * 0.10, s * 0.03)
                  for i in range(4))
    thumb = seg(x, y, s * 0.34, s * 0.62, s * 0.24, s * 0.50, s * 0.045)
    cuff = sd_round_rect(x, y, s * 0.5, s * 0.80, s * 0.17, s * 0.05, 2)
    return metal(min(palm, fingers, thumb), y, s) + [(GOLD, cov(cuff))]


def belt(x, y, s):
    band = sd_round_rect(x, y, s * 0.5, s * 0.5, s * 0.34, s * 0.08, s * 0.03)
    buckle = max(sd_round_rect(x, y, s * 0.5, s * 0.5, s * 0.11, s * 0.12, 2),
                 -sd_round_rect(x, y, s * 0.5, s * 0.5, s * 0.06, s * 0.07, 1))
    return [((30, 20, 10), cov(band - 1.5)), (mix((150, 90, 40), (90, 50, 20), y / s), cov(band)), (GOLD, cov(buckle))]


def boots(x, y, s):
    leg = sd_round_rect(x, y, s * 0.44, s * 0.44, s * 0.12, s * 0.22, s * 0.04)
    foot = sd_round_rect(x, y, s * 0.54, s * 0.70, s * 0.22, s * 0.08, s * 0.06)
    return metal(min(leg, foot), y, s) + [(GOLD, cov(sd_round_rect(x, y, s * 0.44, s * 0.26, s * 0.13, s * 0.03, 1)))]


def necklace(x, y, s):
    chain = max(ring(x, y, s * 0.5, s * 0.36, s * 0.24, 1.6), y - s * 0.5)
    gem = diamond(x, y, s * 0.5, s * 0.66, s * 0.10, s * 0.14)
    return [(GOLD, cov(chain)), ((30, 10, 40), cov(gem - 1.5)), ((200, 60, 220), cov(gem))]


def ring_symbol(x, y, s):
    band = ring(x, y, s * 0.5, s * 0.58, s * 0.20, s * 0.045)
    gem = diamond(x, y, s * 0.5, s * 0.32, s * 0.11, s * 0.09)
    return [((40, 30, 10), cov(band - 1.5)), (GOLD, cov(band)), ((20, 30, 60), cov(gem - 1.5)), ((80, 220, 255), cov(gem))]


def bracelet(x, y, s):
    band = abs(ellipse(x, y, s * 0.5, s * 0.52, s * 0.28, s * 0.18)) - s * 0.05
    studs = min(sd_circle(x, y, s * (0.5 + 0.28 * math.cos(a)), s * (0.52 + 0.18 * math.sin(a)), s * 0.035)
                for a in (0.5, 1.57, 2.64))
    return [((40, 30, 10), cov(band - 1.5)), (mix(METAL, GOLD, 0.5), cov(band)), ((220, 50, 50), cov(studs))]


def talisman(x, y, s):
    c = s * 0.5
    a = math.atan2(y - c, x - c)
    r = math.hypot(x - c, y - c)
    star = r - s * (0.20 + 0.12 * (0.5 + 0.5 * math.cos(5 * a)))
    return [((40, 10, 10), cov(star - 1.5)), (mix((255, 230, 140), (220, 120, 30), r / s * 2), cov(star)),
            ((255, 255, 255), cov(sd_circle(x, y, c, c, s * 0.06)))]


def coin(x, y, s):
    face = sd_circle(x, y, s * 0.5, s * 0.5, s * 0.28)
    return [((40, 30, 10), cov(face - 1.5)), (mix((255, 224, 120), (200, 140, 30), y / s), cov(face)),
            ((150, 100, 20), cov(ring(x, y, s * 0.5, s * 0.5, s * 0.19, 1.2)))]


def hammer(x, y, s):
    handle = seg(x, y, s * 0.30, s * 0.76, s * 0.60, s * 0.40, s * 0.04)
    head = sd_round_rect(x, y, s * 0.62, s * 0.34, s * 0.17, s * 0.08, 2)
    return [(WOOD, cov(handle))] + metal(head, y, s)


def key(x, y, s):
    bow = ring(x, y, s * 0.34, s * 0.36, s * 0.11, s * 0.04)
    shaft = seg(x, y, s * 0.42, s * 0.44, s * 0.72, s * 0.74, s * 0.035)
    bit = seg(x, y, s * 0.62, s * 0.72, s * 0.70, s * 0.64, s * 0.03)
    d = min(bow, shaft, bit)
    return [((40, 30, 10), cov(d - 1.5)), (mix((255, 224, 120), (190, 130, 30), y / s), cov(d))]


def ticket(x, y, s):
    card = max(sd_round_rect(x, y, s * 0.5, s * 0.5, s * 0.30, s * 0.18, 3),
               -sd_circle(x, y, s * 0.20, s * 0.5, s * 0.06), -sd_circle(x, y, s * 0.80, s * 0.5, s * 0.06))
    skull = sd_circle(x, y, s * 0.5, s * 0.48, s * 0.08)
    return [((30, 10, 10), cov(card - 1.5)), (mix((250, 230, 200), (220, 180, 140), y / s), cov(card)),
            ((150, 30, 30), cov(skull))]


def gem_bag(x, y, s):
    sack = sd_circle(x, y, s * 0.5, s * 0.60, s * 0.24)
    neck = sd_round_rect(x, y, s * 0.5, s * 0.34, s * 0.08, s * 0.06, 2)
    out = [((30, 20, 10), cov(min(sack, neck) - 1.5)), (mix((200, 150, 90), (130, 80, 40), y / s), cov(min(sack, neck)))]
    return out + [(GEM_COLOURS[(i % 4) + 1], cov(diamond(x, y, s * (0.40 + 0.1 * i), s * 0.62, s * 0.05, s * 0.06)))
                  for i in range(3)]


def gem(colour):
    def fn(x, y, s):
        d = diamond(x, y, s * 0.5, s * 0.5, s * 0.26, s * 0.32)
        facet = (x < s * 0.5) != (y < s * 0.5)
        light = mix(colour, (255, 255, 255), 0.45)
        dark = mix(colour, (0, 0, 0), 0.35)
        return [((10, 10, 20), cov(d - 1.5)), (light if facet else dark, cov(d)),
                ((255, 255, 255), cov(diamond(x, y, s * 0.44, s * 0.38, s * 0.05, s * 0.06)) * 0.8)]
    return fn


def essence(x, y, s):
    drop = min(sd_circle(x, y, s * 0.5, s * 0.58, s * 0.20), diamond(x, y, s * 0.5, s * 0.42, s * 0.14, s * 0.24))
    return [((10, 20, 40), cov(drop - 1.5)), (mix((150, 240, 255), (40, 120, 220), y / s), cov(drop))]


def fragment(x, y, s):
    shard = max(seg(x, y, s * 0.30, s * 0.70, s * 0.60, s * 0.25, s * 0.12), -(y - s * 0.20))
    return [((40, 10, 10), cov(shard - 1.5)), (mix((255, 120, 90), (180, 30, 40), y / s), cov(shard))]


def pill(x, y, s):
    cap = seg(x, y, s * 0.34, s * 0.64, s * 0.66, s * 0.36, s * 0.13)
    half = (x - s * 0.5) + (y - s * 0.5) < 0
    return [((20, 10, 20), cov(cap - 1.5)), ((250, 250, 250) if half else (220, 60, 90), cov(cap))]


def crate(x, y, s):
    box = sd_round_rect(x, y, s * 0.5, s * 0.54, s * 0.26, s * 0.22, 3)
    lid = sd_round_rect(x, y, s * 0.5, s * 0.34, s * 0.28, s * 0.05, 2)
    return [((30, 20, 10), cov(min(box, lid) - 1.5)), (mix((190, 130, 70), (120, 70, 30), y / s), cov(box)),
            ((160, 100, 50), cov(lid)), (GOLD, cov(sd_round_rect(x, y, s * 0.5, s * 0.5, s * 0.05, s * 0.08, 1)))]


def book(cover):
    def fn(x, y, s):
        body = sd_round_rect(x, y, s * 0.5, s * 0.5, s * 0.24, s * 0.28, 3)
        pages = sd_round_rect(x, y, s * 0.54, s * 0.52, s * 0.18, s * 0.24, 1)
        return [((20, 10, 10), cov(body - 1.5)), (cover, cov(body)), ((245, 235, 210), cov(max(pages, -(x - s * 0.66)))),
                (GOLD, cov(sd_circle(x, y, s * 0.42, s * 0.46, s * 0.06)))]
    return fn


def feather(x, y, s):
    vane = ellipse(x + (y - s * 0.5) * 0.6, y, s * 0.5, s * 0.46, s * 0.10, s * 0.28)
    quill = seg(x, y, s * 0.36, s * 0.80, s * 0.62, s * 0.22, 1.2)
    return [((20, 20, 40), cov(vane - 1.5)), (mix((240, 250, 255), (140, 180, 230), y / s), cov(vane)),
            ((90, 90, 110), cov(quill))]


def token(x, y, s):
    shield = min(sd_round_rect(x, y, s * 0.5, s * 0.38, s * 0.24, s * 0.14, 4),
                 diamond(x, y, s * 0.5, s * 0.56, s * 0.24, s * 0.24))
    return [((20, 20, 30), cov(shield - 1.5)), (mix((230, 230, 240), (120, 120, 140), y / s), cov(shield)),
            ((200, 40, 40), cov(sd_circle(x, y, s * 0.5, s * 0.46, s * 0.07)))]


def unknown(x, y, s):
    hook = max(ring(x, y, s * 0.5, s * 0.38, s * 0.13, s * 0.045), -(y - s * 0.44) if x < s * 0.5 else -1)
    stem = seg(x, y, s * 0.5, s * 0.50, s * 0.5, s * 0.60, s * 0.045)
    dot = sd_circle(x, y, s * 0.5, s * 0.74, s * 0.055)
    d = min(hook, stem, dot)
    return [((10, 10, 10), cov(d - 1.5)), ((235, 235, 240), cov(d))]


PLACE_SYMBOLS = {1: weapon, 2: armour, 3: helm, 4: gloves, 5: belt, 6: boots, 7: necklace, 8: ring_symbol,
                 9: bracelet, 10: talisman}
TYPE_SYMBOLS = {1: coin, 2: hammer, 3: key, 4: ticket, 5: gem_bag, 8: essence, 9: fragment, 10: pill, 11: pill,
                14: crate, 15: book((60, 90, 170)), 16: book((150, 40, 50)), 20: feather, 21: token}


def tile(symbol, quality):
    dark, light = QUALITY.get(quality, QUALITY[1])

    def fn(x, y):
        s = TILE
        d = sd_round_rect(x, y, s / 2, s / 2, s / 2 - 1, s / 2 - 1, 10)
        glow = clamp(1 - math.hypot(x - s / 2, y - s * 0.42) / (s * 0.62))
        out = [(mix(dark, light, glow), cov(d))]
        out.extend(symbol(x, y, s))
        return out
    return TILE, TILE, fn


# ---- the other pictures

def quality_frame(colour):
    def fn(x, y):
        d = sd_round_rect(x, y, 50, 50, 49, 49, 12)
        band = max(d, -(d + 5))
        return [((0, 0, 0), cov(max(d, -(d + 7))) * 0.5), (mix(mix(colour, (255, 255, 255), 0.35), colour, y / 100),
                                                            cov(band))]
    return 100, 100, fn


def slot_board(inner, rim, pattern=None):
    def fn(x, y):
        d = sd_round_rect(x, y, 50, 50, 47, 47, 12)
        out = [(mix(inner[0], inner[1], y / 100), cov(d) * 0.95), (rim, cov(max(d, -(d + 2))))]
        if pattern:
            out.extend(pattern(x, y))
        return out
    return 100, 100, fn


def plus_sign(x, y):
    d = min(sd_round_rect(x, y, 50, 50, 16, 3, 1.5), sd_round_rect(x, y, 50, 50, 3, 16, 1.5))
    return [((150, 140, 120), cov(d) * 0.6)]


def drill_hole(x, y):
    return [((10, 8, 6), cov(sd_circle(x, y, 50, 50, 22))), ((90, 80, 60), cov(ring(x, y, 50, 50, 22, 1.5)))]


def pore(colour):
    def fn(x, y):
        d = sd_circle(x, y, 12, 12, 10)
        out = [((20, 16, 10), cov(d)), (GOLD_DARK, cov(ring(x, y, 12, 12, 10, 1.2)))]
        if colour:
            g = diamond(x, y, 12, 12, 7, 8)
            out.append((mix(colour, (255, 255, 255), 0.3) if x < 12 else colour, cov(g)))
        return out
    return 24, 24, fn


def lock(x, y):
    shackle = max(ring(x, y, 14, 13, 8, 2.2), y - 15)
    body = sd_round_rect(x, y, 14, 22, 11, 8, 2)
    return [((20, 10, 0), cov(min(shackle, body) - 1.5)), (METAL, cov(shackle)),
            (mix((255, 220, 110), (200, 140, 30), y / 32), cov(body)), ((60, 40, 10), cov(sd_circle(x, y, 14, 22, 2.2)))]


def silhouette(symbol):
    """The empty slot of a place: its symbol as a faint shape on the slot board."""
    def fn(x, y):
        d = sd_round_rect(x, y, 50, 50, 47, 47, 12)
        out = [(mix((46, 40, 56), (26, 22, 34), y / 100), cov(d) * 0.95), ((110, 100, 120), cov(max(d, -(d + 2))))]
        s = 84
        for rgb, a in symbol(x - 8, y - 8, s):
            out.append(((150, 150, 165), a * 0.45))
        return out
    return 100, 100, fn


def effect(k, n, colour):
    """Frame k of n of a glow running round the icon's rim."""
    def fn(x, y):
        d = sd_round_rect(x, y, 50, 50, 45, 45, 12)
        a = math.atan2(y - 50, x - 50)
        phase = (a / (2 * math.pi) + k / n) % 1.0
        spark = clamp(1 - abs(phase - 0.5) * 6)
        band = clamp(1 - abs(d) / 4)
        return [(colour, band * (0.25 + 0.75 * spark))]
    return 100, 100, fn


def bag_board(w, h):
    return art.panel(w, h, 14, (52, 44, 70), (30, 26, 44), 0.96)


def grid_board(w, h):
    def fn(x, y):
        d = sd_round_rect(x, y, w / 2, h / 2, w / 2 - 1, h / 2 - 1, 10)
        return [((14, 12, 24), cov(d) * 0.85), ((120, 96, 60), cov(max(d, -(d + 1.5))))]
    return w, h, fn


def tab_button(w, h, on):
    top, bottom = ((250, 206, 110), (196, 130, 40)) if on else ((70, 64, 110), (40, 36, 70))

    def fn(x, y):
        d = sd_round_rect(x, y, w / 2, h / 2, w / 2 - 2, h / 2 - 2, 12)
        return [((0, 0, 0), cov(d - 2) * 0.4), (mix(top, bottom, y / h), cov(d)),
                (mix(GOLD, GOLD_DARK, y / h), cov(max(d, -(d + 2))))]
    return w, h, fn


def capacity_board(w, h):
    def fn(x, y):
        d = sd_round_rect(x, y, w / 2, h / 2, w / 2 - 1, h / 2 - 1, h / 2 - 1)
        return [((20, 16, 30), cov(d) * 0.9), (GOLD_DARK, cov(max(d, -(d + 1.5))))]
    return w, h, fn


def props():
    with open(os.path.join(ROOT, "jsonconf")) as f:
        return json.load(f)["prop"]


def pictures():
    """Unique drawings (key -> drawn picture) and the frame names that use each."""
    drawings = {}
    names = {}

    def use(name, key, draw):
        if key not in drawings:
            drawings[key] = draw()
        names[name] = key

    for row in props():
        ptype, place, colour = int(row["ptype"]), int(row["place"]), int(row["color"])
        name = "prop_%d.png" % int(row["id"])
        if ptype == 7 and place in PLACE_SYMBOLS:
            use(name, ("equip", place, colour), lambda: tile(PLACE_SYMBOLS[place], colour))
        elif ptype == 6 and place in GEM_COLOURS:
            use(name, ("gem", place, colour), lambda: tile(gem(GEM_COLOURS[place]), colour))
        elif ptype in TYPE_SYMBOLS:
            use(name, ("prop", ptype, colour), lambda: tile(TYPE_SYMBOLS[ptype], colour))
        else:
            use(name, ("unknown",), lambda: tile(unknown, 1))
    use("prop_unknown.png", ("unknown",), lambda: tile(unknown, 1))
    for colour, rgb in FRAME_COLOURS.items():
        use("frame_%s.png" % colour, ("frame", colour), lambda: quality_frame(rgb))
    use("board_baseboard.png", ("baseboard",), lambda: slot_board(((64, 56, 80), (36, 30, 48)), (120, 100, 70)))
    use("board_empty.png", ("empty",), lambda: slot_board(((40, 36, 50), (24, 20, 32)), (100, 90, 80), plus_sign))
    use("board_drilling.png", ("drilling",), lambda: slot_board(((60, 50, 40), (40, 32, 26)), (120, 100, 70),
                                                                drill_hole))
    use("equipgem_05.png", ("pore", 0), lambda: pore(None))
    for kind, rgb in GEM_COLOURS.items():
        use("equipgem_0%d.png" % kind, ("pore", kind), lambda: pore(rgb))
    use("icon_ smelting_lock.png", ("lock",), lambda: (28, 32, lock))
    for place, symbol in PLACE_SYMBOLS.items():
        use("user_equip_%d.png" % place, ("empty_place", place), lambda: silhouette(symbol))
    for place in (1, 2, 6, 7):
        use("Ally_zb_%d.png" % place, ("empty_place", place), lambda: silhouette(PLACE_SYMBOLS[place]))
    for k in range(1, 33):
        use("effect_master_%d.png" % k, ("master", k), lambda: effect(k, 32, (255, 90, 60)))
    for k in range(1, 17):
        use("effect_master_d_%d.png" % k, ("glyph", k), lambda: effect(k, 16, (120, 220, 255)))
    use("board_bag.png", ("bag_board",), lambda: bag_board(64, 64))
    use("board_bag_grid.png", ("grid_board",), lambda: grid_board(48, 48))
    use("button_tab_bag.png", ("tab", False), lambda: tab_button(64, 56, False))
    use("button_tab_bag_on.png", ("tab", True), lambda: tab_button(64, 56, True))
    use("board_capacity.png", ("capacity",), lambda: capacity_board(48, 38))
    return drawings, names


def build():
    drawings, names = pictures()
    keys = list(drawings)
    frames = [(repr(k), drawings[k]) for k in keys]
    width = 1024
    places, height = art.pack(frames, width)
    sheet = [bytearray(width * 4) for _ in range(height)]
    rects = {}
    for (label, x, y, w, h), (_, (_, _, fn)) in zip(places, frames):
        c = art.Canvas(w, h)
        c.paint(fn)
        for row_index, row in enumerate(c.rgba_rows()):
            sheet[y + row_index][x * 4:(x + w) * 4] = row
        rects[label] = {"x": x, "y": y, "w": w, "h": h}
    table = {name: rects[repr(key)] for name, key in names.items()}
    png = art.png_bytes(width, height, [bytes(r) for r in sheet])
    doc = json.dumps({"image": SHEET + ".png", "frames": dict(sorted(table.items()))}, indent=1) + "\n"
    return png, doc.encode()


def main():
    # The main frame's generator writes and checks a sheet; it is pointed at this sheet and its packing.
    art.SHEET, art.ROOT, art.build = SHEET, os.path.join(ROOT, "sheets"), build
    return art.main()


if __name__ == "__main__":
    sys.exit(main())
