#!/usr/bin/env python3
"""Draws the sprite sheet of the home tab and its popups: resources/sheets/Home.png with its frame table Home.json.

Stand-in art in the style of the main frame's sheet (whose drawing helpers it uses): the portraits of the six
figures (sect 1 warrior, 2 mage, 3 hunter; sex 1 woman, 2 man), round for the home summary ("head_icon_") and
a little larger for the profile and other players ("actor_icon_"), two activity banners with their title
emblems for the quest-gift popup's carousel, the gift row's board and claim button, and for another player's
detail the fire glow under the figure and the stand-in pictures of worn items (one per equipment place, and a
rim per quality); the profile's tick for the sound switches and the title chooser's boxes.

Deterministic and standard library only: running it twice gives the same bytes.

    tools/gen_home_art.py            write the sheet
    tools/gen_home_art.py --check    exit 1 when the committed files differ from what the script makes
"""
import math
import os
import sys

# The main frame's generator holds the drawing helpers and the packing, writing and checking of a sheet.
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_frame_art as art  # noqa: E402

SHEET = "Home"
GOLD, GOLD_DARK = art.GOLD, art.GOLD_DARK
clamp, mix, cov = art.clamp, art.mix, art.cov
sd_round_rect, sd_circle = art.sd_round_rect, art.sd_circle

SKIN = (236, 196, 160)
# per sect: backdrop inner and outer, garment, trim, hair of the woman and of the man
SECTS = {
    1: ((150, 70, 60), (60, 20, 24), (150, 150, 166), (190, 50, 40), (150, 70, 36), (70, 44, 30)),
    2: ((70, 100, 180), (20, 28, 70), (60, 70, 170), (230, 200, 90), (230, 210, 150), (200, 200, 210)),
    3: ((80, 140, 80), (20, 52, 30), (70, 110, 50), (150, 110, 60), (120, 60, 30), (50, 36, 26)),
}


def sd_ellipse(px, py, cx, cy, rx, ry):
    return (math.hypot((px - cx) / rx, (py - cy) / ry) - 1) * min(rx, ry)


def portrait(size, sect, sex):
    back_in, back_out, garment, trim, hair_w, hair_m = SECTS[sect]
    woman = sex == 1
    hair = hair_w if woman else hair_m
    c = size / 2
    k = size / 80.0

    def fn(x, y):
        disc = sd_circle(x, y, c, c, c - 1)
        out = [(mix(back_in, back_out, clamp(math.hypot(x - c, y - c * 0.8) / c)), cov(disc))]
        inside = lambda d: max(d, disc)  # everything stays within the disc
        # shoulders and garment
        body = sd_ellipse(x, y, c, c + 40 * k, 30 * k, 22 * k)
        out.append((garment, cov(inside(body))))
        collar = max(sd_ellipse(x, y, c, c + 22 * k, 12 * k, 8 * k), -(y - (c + 18 * k)))
        out.append((trim, cov(inside(collar))))
        if sect == 1:  # pauldrons
            for side in (-1, 1):
                pad = sd_ellipse(x, y, c + side * 24 * k, c + 27 * k, 11 * k, 8 * k)
                out.append(((180, 182, 196), cov(inside(pad))))
                out.append((GOLD, cov(inside(max(pad, -(pad + 1.5 * k))))))
        # long hair behind the head
        if woman:
            back_hair = max(sd_ellipse(x, y, c, c + 2 * k, 17 * k, 22 * k), y - (c + 20 * k))
            out.append((hair, cov(inside(back_hair))))
        neck = sd_round_rect(x, y, c, c + 12 * k, 5 * k, 6 * k, 2 * k)
        out.append((mix(SKIN, (0, 0, 0), 0.12), cov(inside(neck))))
        face = sd_ellipse(x, y, c, c - 4 * k, 13 * k, 16 * k)
        out.append((SKIN, cov(face)))
        # eyes, brows, mouth
        for side in (-1, 1):
            out.append(((40, 30, 40), cov(sd_circle(x, y, c + side * 5 * k, c - 5 * k, 1.6 * k))))
            brow = sd_round_rect(x, y, c + side * 5 * k, c - 9.5 * k, 3.4 * k, 0.8 * k, 0.8 * k)
            out.append((mix(hair, (0, 0, 0), 0.3), cov(brow)))
        mouth = sd_round_rect(x, y, c, c + 5.5 * k, 3 * k, 0.8 * k, 0.8 * k)
        out.append(((170, 80, 80) if woman else (150, 90, 80), cov(mouth)))
        if not woman and sect != 2:
            beard = max(sd_ellipse(x, y, c, c + 6 * k, 12 * k, 9 * k), -(y - (c + 3 * k)))
            out.append((hair, cov(max(beard, face)) * 0.85))
        if not woman and sect == 2:  # the mage's long white beard
            beard = max(sd_ellipse(x, y, c, c + 12 * k, 10 * k, 14 * k), -(y - (c + 4 * k)))
            out.append((hair, cov(inside(beard))))
        # headgear
        if sect == 1:
            helm = max(sd_ellipse(x, y, c, c - 10 * k, 16 * k, 14 * k), y - (c - 8 * k))
            out.append(((170, 172, 186), cov(helm)))
            out.append((GOLD, cov(sd_round_rect(x, y, c, c - 9 * k, 16 * k, 1.5 * k, 1 * k))))
            crest = sd_round_rect(x, y, c, c - 25 * k, 2.5 * k, 6 * k, 2 * k)
            out.append((trim, cov(crest)))
            if woman:
                for side in (-1, 1):
                    lock = sd_ellipse(x, y, c + side * 13 * k, c + 2 * k, 4 * k, 10 * k)
                    out.append((hair, cov(lock)))
        elif sect == 2:
            hood = max(sd_ellipse(x, y, c, c - 4 * k, 19 * k, 24 * k), -face, y - (c + 14 * k))
            out.append((garment, cov(inside(hood))))
            out.append((trim, cov(inside(max(hood, -(hood + 1.6 * k))))))
            if woman:
                fringe = max(sd_ellipse(x, y, c, c - 16 * k, 13 * k, 6 * k), y - (c - 12 * k))
                out.append((hair, cov(fringe)))
            gem = abs(x - c) + abs(y - (c - 21 * k)) - 3 * k
            out.append(((120, 230, 255), cov(gem)))
        else:
            top = max(sd_ellipse(x, y, c, c - 12 * k, 14 * k, 10 * k), y - (c - 9 * k))
            out.append((hair, cov(top)))
            if woman:
                for side in (-1, 1):
                    lock = sd_ellipse(x, y, c + side * 13 * k, c + 3 * k, 4 * k, 12 * k)
                    out.append((hair, cov(lock)))
            cap = max(sd_ellipse(x, y, c - 2 * k, c - 15 * k, 17 * k, 8 * k), y - (c - 12 * k))
            out.append((garment, cov(cap)))
            feather = sd_ellipse(x, y, c + 15 * k, c - 22 * k, 3 * k, 9 * k)
            out.append(((230, 70, 50), cov(feather)))
        out.append(((0, 0, 0), cov(max(disc, -(disc + 3 * k))) * 0.35))
        return out
    return size, size, fn


def banner(w, h, sky_top, sky_bottom, glow, scene):
    """An activity banner: a sky, a light source and a foreground silhouette, with a gold edge."""
    def fn(x, y):
        d = sd_round_rect(x, y, w / 2, h / 2, w / 2 - 1, h / 2 - 1, 10)
        t = y / h
        out = [(mix(sky_top, sky_bottom, t), cov(d))]
        sx, sy = w * 0.82, h * 0.40
        r = math.hypot(x - sx, y - sy)
        out.append((glow, clamp(1 - r / (h * 0.75)) ** 2 * 0.6 * cov(d)))
        out.append((mix(glow, (255, 255, 255), 0.5), cov(max(sd_circle(x, y, sx, sy, h * 0.16), d))))
        for rgb, a, sd in scene(x, y):
            out.append((rgb, a * cov(max(sd, d))))
        out.append((GOLD, cov(max(d, -(d + 3)))))
        out.append(((255, 240, 200), cov(max(d + 3, -(d + 4.5))) * 0.3))
        return out
    return w, h, fn


def treasure_scene(w, h):
    def scene(x, y):
        hills = y - (h * 0.74 + 10 * math.sin(x * 0.02) + 6 * math.sin(x * 0.05 + 1))
        out = [((40, 24, 40), 1.0, -hills)]
        chest = sd_round_rect(x, y, w * 0.50, h * 0.66, 46, 26, 6)
        lid = sd_round_rect(x, y, w * 0.50, h * 0.44, 50, 12, 8)
        out.append(((140, 80, 40), 1.0, chest))
        out.append(((170, 100, 50), 1.0, lid))
        out.append((GOLD, 1.0, max(chest, -(chest + 3))))
        out.append((GOLD, 1.0, max(lid, -(lid + 3))))
        out.append((GOLD, 1.0, sd_round_rect(x, y, w * 0.50, h * 0.58, 6, 10, 2)))
        for i, (cx, cy) in enumerate(((0.38, 0.86), (0.44, 0.9), (0.58, 0.88), (0.64, 0.9), (0.52, 0.92))):
            out.append(((255, 214, 90), 1.0, sd_circle(x, y, w * cx, h * cy, 6 + i % 2)))
        for i in range(6):
            a = i * math.pi / 6 + 0.3
            ray = abs((x - w * 0.50) * math.sin(a) - (y - h * 0.4) * math.cos(a)) - 2
            ray = max(ray, -(y - h * 0.05), y - h * 0.38)
            out.append(((255, 236, 150), 0.35, ray))
        return out
    return scene


def dragon_scene(w, h):
    def scene(x, y):
        mountains = y - (h * 0.70 - 28 * abs(math.sin(x * 0.012 + 0.4)) - 12 * abs(math.sin(x * 0.031)))
        out = [((26, 20, 44), 1.0, -mountains)]
        # a dragon's silhouette in flight: body, neck, head, tail and two wings
        bx, by = w * 0.30, h * 0.40
        body = sd_ellipse(x, y, bx, by, 30, 9)
        neck = sd_ellipse(x, y, bx + 32, by - 8, 16, 5)
        head = sd_ellipse(x, y, bx + 48, by - 12, 8, 5)
        tail = max(abs(y - (by + 4 + (x - bx + 30) * -0.12)) - 3, x - (bx - 20), -(x - (bx - 80)))
        wing1 = max(y - by, -(y - (by - 42)), abs(x - bx + (by - y) * 0.5) - (by - y) * 0.55 - 4)
        wing2 = max(y - by, -(y - (by - 30)), abs(x - bx - 14 + (by - y) * 0.2) - (by - y) * 0.45 - 3)
        out.append(((12, 8, 20), 1.0, min(body, neck, head, tail, wing1, wing2)))
        out.append(((255, 120, 60), 1.0, sd_circle(x, y, bx + 50, by - 13, 1.5)))
        for i in range(5):  # embers
            out.append(((255, 150, 70), 0.8, sd_circle(x, y, w * (0.55 + 0.08 * i), h * (0.82 - 0.05 * (i % 3)), 2)))
        return out
    return scene


def emblem(w, h, face, rim):
    """The title emblem on a banner: a small shield on a short ribbon."""
    def fn(x, y):
        rib = max(sd_round_rect(x, y, w / 2, h * 0.62, w / 2 - 2, h * 0.16, 3),
                  abs(x - w / 2) - (w / 2 - 8) - (h * 0.16 - abs(y - h * 0.62)) * 0.8)
        shield = max(sd_round_rect(x, y, w / 2, h * 0.42, h * 0.30, h * 0.30, 8),
                     -(h * 0.95 - y - abs(x - w / 2) * 1.1))
        out = [((0, 0, 0), cov(rib - 2) * 0.3), ((150, 40, 36), cov(rib)), (GOLD, cov(max(rib, -(rib + 2))))]
        out.append((face, cov(shield)))
        out.append((rim, cov(max(shield, -(shield + 3)))))
        a = math.atan2(y - h * 0.44, x - w / 2) + math.pi / 2
        star = math.hypot(x - w / 2, y - h * 0.44) - h * 0.14 * (0.55 + 0.45 * (math.cos(5 * a) + 1) / 2)
        out.append(((255, 236, 160), cov(star)))
        return out
    return w, h, fn


STEEL, STEEL_DARK = (206, 210, 224), (110, 114, 134)


def seg(px, py, ax, ay, bx, by, r):
    """Distance to the segment a-b, less r: a rod of radius r."""
    vx, vy = bx - ax, by - ay
    t = clamp(((px - ax) * vx + (py - ay) * vy) / max(1e-9, vx * vx + vy * vy))
    return math.hypot(px - ax - vx * t, py - ay - vy * t) - r


def ring_sd(px, py, cx, cy, r, w):
    return abs(math.hypot(px - cx, py - cy) - r) - w


def place_icon(size, place):
    """A worn item's picture by its equipment place: 1 weapon, 2 helmet, 3 armour, 4 gloves, 5 belt, 6 boots,
    7 necklace, 8 ring, 9 bracelet, 10 talisman."""
    s = size / 64.0

    def fn(x, y):
        x, y = x / s, y / s  # drawn on a 64 grid
        if place == 1:
            parts = [(seg(x, y, 18, 48, 48, 14, 4.5), STEEL), (seg(x, y, 22, 36, 32, 46, 3), GOLD),
                     (seg(x, y, 12, 54, 20, 46, 3), (120, 70, 40)), (sd_circle(x, y, 11, 55, 3.5), GOLD)]
        elif place == 2:
            dome = max(sd_ellipse(x, y, 32, 34, 20, 22), y - 44)
            parts = [(dome, STEEL), (sd_round_rect(x, y, 32, 42, 21, 4, 2), GOLD),
                     (sd_round_rect(x, y, 32, 34, 12, 3, 1.5), (30, 30, 44)),
                     (seg(x, y, 32, 10, 32, 20, 3), (200, 50, 40))]
        elif place == 3:
            body = max(sd_round_rect(x, y, 32, 36, 17, 20, 6), -sd_ellipse(x, y, 32, 14, 8, 6))
            parts = [(sd_ellipse(x, y, 16, 22, 8, 6), STEEL_DARK), (sd_ellipse(x, y, 48, 22, 8, 6), STEEL_DARK),
                     (body, STEEL), (seg(x, y, 32, 22, 32, 52, 1.5), GOLD),
                     (sd_round_rect(x, y, 32, 46, 17, 2, 1), GOLD)]
        elif place == 4:
            palm = sd_round_rect(x, y, 30, 38, 12, 13, 5)
            fingers = min(seg(x, y, 22 + 5 * i, 26, 22 + 5 * i, 14, 2.6) for i in range(4))
            parts = [(min(palm, fingers), (150, 100, 60)), (seg(x, y, 42, 40, 50, 30, 3), (150, 100, 60)),
                     (sd_round_rect(x, y, 30, 50, 13, 4, 2), GOLD)]
        elif place == 5:
            parts = [(sd_round_rect(x, y, 32, 32, 26, 6, 3), (120, 70, 40)),
                     (max(sd_round_rect(x, y, 32, 32, 8, 9, 2), -sd_round_rect(x, y, 32, 32, 4.5, 5.5, 1)), GOLD),
                     (seg(x, y, 30, 32, 36, 32, 1.2), GOLD)]
        elif place == 6:
            boot = min(sd_round_rect(x, y, 26, 28, 9, 18, 3), sd_round_rect(x, y, 34, 45, 17, 6, 4))
            parts = [(boot, (120, 76, 44)), (sd_round_rect(x, y, 26, 12, 10, 3, 1.5), GOLD),
                     (sd_round_rect(x, y, 34, 52, 17, 1.5, 1), (60, 36, 20))]
        elif place == 7:
            chain = max(ring_sd(x, y, 32, 24, 16, 1.4), y - 30)
            parts = [(chain, GOLD), (abs(x - 32) + abs(y - 44) - 9, (80, 200, 230)),
                     (abs(x - 32) + abs(y - 44) - 5, (200, 250, 255))]
        elif place == 8:
            parts = [(ring_sd(x, y, 32, 38, 13, 3.2), GOLD), (abs(x - 32) + abs(y - 22) - 7, (230, 60, 80)),
                     (sd_circle(x, y, 30, 20, 1.8), (255, 210, 220))]
        elif place == 9:
            parts = [(max(ring_sd(x, y, 32, 32, 18, 4.5), -ring_sd(x, y, 32, 32, 18, 1)), GOLD)]
            parts += [(sd_circle(x, y, 32 + 18 * math.cos(a), 32 + 18 * math.sin(a), 3), (90, 200, 120))
                      for a in (0.3, 1.9, 3.5, 5.1)]
        else:
            charm = max(sd_ellipse(x, y, 32, 38, 13, 17), -sd_ellipse(x, y, 32, 38, 9, 13))
            parts = [(seg(x, y, 32, 10, 32, 22, 1.5), GOLD), (charm, GOLD),
                     (sd_ellipse(x, y, 32, 38, 8, 12), (150, 60, 190)), (sd_circle(x, y, 29, 33, 2.5), (240, 200, 255))]
        out = [((0, 0, 0), cov((min(d for d, _ in parts) - 2) * s) * 0.45)]
        for d, colour in parts:
            out.append((mix(colour, (0, 0, 0), clamp((y - 20) / 80)), cov(d * s)))
            out.append(((255, 255, 255), cov(max(d * s, -(d * s + 1.2))) * 0.25))
        return out
    return size, size, fn


def quality_rim(size, colour):
    c = size / 2

    def fn(x, y):
        d = sd_round_rect(x, y, c, c, c - 3, c - 3, 14)
        out = [(colour, cov(max(d, -(d + 4))))]
        out.append((mix(colour, (255, 255, 255), 0.5), cov(max(d + 4, -(d + 5.5))) * 0.6))
        out.append((colour, clamp(1 + (d + 4) / 10) * 0.25 * cov(d)))
        return out
    return size, size, fn


def floor_glow(w, h):
    """A warm glow on the floor under a figure."""
    def fn(x, y):
        r = math.hypot((x - w / 2) / (w / 2), (y - h / 2) / (h / 2))
        return [((255, 150, 60), clamp(1 - r) ** 1.5 * 0.85), ((255, 230, 160), clamp(1 - r * 1.8) ** 2 * 0.6)]
    return w, h, fn


def check_mark(size, colour):
    """A tick: a short and a long stroke meeting low in the middle."""
    k = size / 48.0

    def fn(x, y):
        d = min(seg(x, y, 10 * k, 25 * k, 20 * k, 36 * k, 4 * k), seg(x, y, 20 * k, 36 * k, 39 * k, 11 * k, 4 * k))
        return [((0, 0, 0), cov(d - 1.5 * k) * 0.5), (colour, cov(d)),
                ((255, 255, 255), cov(max(d, -(d + 1.5 * k))) * 0.3)]
    return size, size, fn


def tick_box(size, fill, rim, tick):
    """A title row's box: chosen with its tick, or empty and dim while another title is chosen."""
    c = size / 2

    def fn(x, y):
        d = sd_round_rect(x, y, c, c, c - 2, c - 2, 9)
        out = [(fill, cov(d) * 0.9), (rim, cov(max(d, -(d + 2.5))))]
        if tick:
            k = size / 48.0
            t = min(seg(x, y, 12 * k, 25 * k, 21 * k, 34 * k, 3.6 * k),
                    seg(x, y, 21 * k, 34 * k, 37 * k, 13 * k, 3.6 * k))
            out.append(((120, 230, 110), cov(t)))
        return out
    return size, size, fn


QUALITY_RIMS = [(178, 180, 190), (90, 196, 100), (80, 140, 245), (196, 90, 226), (255, 200, 80)]

FRAMES = []
for sect in (1, 2, 3):
    for sex in (1, 2):
        FRAMES.append(("head_icon_%d_%d.png" % (sect, sex), portrait(80, sect, sex)))
for sect in (1, 2, 3):
    for sex in (1, 2):
        FRAMES.append(("actor_icon_%d_%d.png" % (sect, sex), portrait(96, sect, sex)))
FRAMES += [
    ("act_banner_1.png", banner(420, 150, (250, 150, 80), (120, 50, 80), (255, 220, 140), treasure_scene(420, 150))),
    ("act_banner_2.png", banner(420, 150, (30, 40, 100), (110, 50, 90), (255, 140, 90), dragon_scene(420, 150))),
    ("act_title_1.png", emblem(120, 70, (60, 90, 170), GOLD)),
    # the gift row's board and claim button, drawn at the row's size: rows are scaled to the list's width, and a
    # stretched nine-slice would show its seams
    ("board_giftcell.png", art.panel(572, 142, 18, (40, 36, 72), (18, 16, 36), 0.96, rim_w=2.5)),
    ("button_gift_claim.png", art.panel(124, 54, 16, (250, 196, 80), (186, 110, 30), 1.0, rim=(255, 238, 180))),
    ("act_title_2.png", emblem(120, 70, (120, 40, 130), GOLD)),
    ("detail_fire_glow.png", floor_glow(220, 64)),
    # the sound switches' tick, and the title chooser's chosen and disabled boxes
    ("pic_hook.png", check_mark(48, (120, 230, 110))),
    ("title_chosen.png", tick_box(56, (30, 60, 40), GOLD, True)),
    ("title_disabled.png", tick_box(56, (40, 40, 50), (100, 100, 110), False)),
]
# another player's worn items, until the items' own icons exist: the place's picture in a rim of its quality
FRAMES += [("detail_place_%d.png" % p, place_icon(72, p)) for p in range(1, 11)]
FRAMES += [("detail_quality_%d.png" % (q + 1), quality_rim(100, rgb)) for q, rgb in enumerate(QUALITY_RIMS)]


def main():
    # The main frame's generator packs, writes and checks a sheet; it is pointed at this sheet's frames.
    art.FRAMES, art.SHEET = FRAMES, SHEET
    return art.main()


if __name__ == "__main__":
    sys.exit(main())
