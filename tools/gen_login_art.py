#!/usr/bin/env python3
"""Draws the login road's sprite sheet resources/sheets/Login.png with its frame table Login.json, and the six
figures' skeleton files resources/skeletons/<figure>.json that character creation shows.

Stand-in art for the login, server list, entering and character-creation screens: the dawn landscape, the title
plate, buttons and panels (the user id box's inner panel "ease.png" is the popup kit's), the server rows, the loading bar, the name box, the
chosen-slot glow (21 frames), the six portraits, the figures, arrows and the pedestal, and the three sects'
backdrops "bodybg_<sect>.png" that the equipment tab and the player detail put behind a figure shown without its
particle effects. Every picture is drawn from signed distances, so edges are
smooth without supersampling. Deterministic and standard library only: running it twice gives the same bytes.

    tools/gen_login_art.py            write the sheet and the skeletons
    tools/gen_login_art.py --check    exit 1 when the committed files differ from what the script makes
"""
import json
import math
import os
import random
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
# The main frame's generator holds the shared drawing helpers and the PNG writer.
sys.path.insert(0, HERE)
import gen_frame_art as art  # noqa: E402

clamp, mix, cov = art.clamp, art.mix, art.cov
sd_round_rect, sd_circle, png_bytes, pack = art.sd_round_rect, art.sd_circle, art.png_bytes, art.pack

SHEETS = os.path.join(HERE, "..", "resources", "sheets")
SKELETONS = os.path.join(HERE, "..", "resources", "skeletons")
SHEET = "Login"

GOLD = (226, 184, 98)
GOLD_DARK = (118, 78, 34)
GOLD_LIGHT = (255, 236, 176)


# ---- signed distances (negative inside)

def sd_ellipse(px, py, cx, cy, rx, ry):
    # A good-enough distance for soft edges: the scaled circle distance times the smaller radius.
    k = math.hypot((px - cx) / rx, (py - cy) / ry)
    return (k - 1) * min(rx, ry)


def sd_capsule(px, py, ax, ay, bx, by, r):
    pax, pay, bax, bay = px - ax, py - ay, bx - ax, by - ay
    h = clamp((pax * bax + pay * bay) / (bax * bax + bay * bay + 1e-9))
    return math.hypot(pax - bax * h, pay - bay * h) - r


def sd_polygon(px, py, pts):
    d = float("inf")
    inside = False
    n = len(pts)
    j = n - 1
    for i in range(n):
        xi, yi = pts[i]
        xj, yj = pts[j]
        ex, ey = xj - xi, yj - yi
        wx, wy = px - xi, py - yi
        h = clamp((wx * ex + wy * ey) / (ex * ex + ey * ey + 1e-9))
        d = min(d, math.hypot(wx - ex * h, wy - ey * h))
        if (yi > py) != (yj > py) and px < (xj - xi) * (py - yi) / (yj - yi + 1e-12) + xi:
            inside = not inside
        j = i
    return -d if inside else d


class Canvas(art.Canvas):
    """Straight-alpha RGBA floats (colour 0..255, alpha 0..1); y runs down from the top edge. The pixels are
    mutable, since shapes are put one over another in place; the rows are written as the main frame's are."""

    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = [[0.0, 0.0, 0.0, 0.0] for _ in range(w * h)]

    def put(self, x, y, rgb, a):
        if a <= 0 or x < 0 or y < 0 or x >= self.w or y >= self.h:
            return
        p = self.px[y * self.w + x]
        da = p[3]
        oa = a + da * (1 - a)
        if oa <= 0:
            return
        for i in range(3):
            p[i] = (rgb[i] * a + p[i] * da * (1 - a)) / oa
        p[3] = oa

    def shape(self, sdf, box, colour, alpha=1.0):
        """Fills the pixels of box (x0, y0, x1, y1) where sdf(x, y) < 0.5; colour is a tuple or fn(x, y)."""
        x0, y0, x1, y1 = (max(0, int(box[0])), max(0, int(box[1])), min(self.w, int(box[2]) + 1),
                          min(self.h, int(box[3]) + 1))
        fn = colour if callable(colour) else None
        for y in range(y0, y1):
            cy = y + 0.5
            for x in range(x0, x1):
                cx = x + 0.5
                c = cov(sdf(cx, cy))
                if c > 0:
                    self.put(x, y, fn(cx, cy) if fn else colour, c * alpha)

    def field(self, fn):
        """fn(x, y) -> (rgb, alpha) or None for every pixel."""
        for y in range(self.h):
            for x in range(self.w):
                v = fn(x + 0.5, y + 0.5)
                if v:
                    self.put(x, y, v[0], v[1])

def vgrad(top, bottom, y0, y1):
    return lambda x, y: mix(top, bottom, clamp((y - y0) / max(1.0, y1 - y0)))


# ---- pictures: each is (w, h, draw(canvas))

def rimmed_plate(w, h, r, top, bottom, alpha=1.0, rim=GOLD, rim_w=3.0, shine=0.22):
    def draw(c):
        box = (0, 0, w, h)
        c.shape(lambda x, y: sd_round_rect(x, y, w / 2, h / 2 + 1.5, w / 2 - 2, h / 2 - 2.5, r), box, (0, 0, 0),
                0.35 * alpha)
        c.shape(lambda x, y: sd_round_rect(x, y, w / 2, h / 2, w / 2 - 2, h / 2 - 2, r), box,
                vgrad(top, bottom, 0, h), alpha)
        c.shape(lambda x, y: max(sd_round_rect(x, y, w / 2, h / 2, w / 2 - 2, h / 2 - 2, r),
                                 -(sd_round_rect(x, y, w / 2, h / 2, w / 2 - 2, h / 2 - 2, r) + rim_w)),
                box, vgrad(mix(rim, GOLD_LIGHT, 0.3), mix(rim, (0, 0, 0), 0.45), 0, h))
        if shine > 0:
            c.shape(lambda x, y: max(sd_round_rect(x, y, w / 2, h * 0.3, w / 2 - rim_w - 5, h * 0.18, r * 0.6),
                                     -h), box, (255, 255, 255), shine)
    return w, h, draw


def glow(w, h, colour, strength=0.8):
    def draw(c):
        def fn(x, y):
            k = math.hypot((x - w / 2) / (w / 2), (y - h / 2) / (h / 2))
            if k >= 1:
                return None
            return colour, strength * (1 - k) ** 2
        c.field(fn)
    return w, h, draw


def background(w, h):
    rnd = random.Random(7)
    stars = [(rnd.uniform(0, w), rnd.uniform(0, h * 0.45), rnd.uniform(0.6, 1.6), rnd.uniform(0.4, 1.0))
             for _ in range(150)]
    horizon = h * 0.64

    def ridge(x, base, amp, f1, f2, ph):
        return base - amp * (0.55 * math.sin(x * f1 + ph) + 0.3 * math.sin(x * f2 + ph * 1.7) +
                             0.15 * math.sin(x * f2 * 2.3 + ph * 0.3))

    def fn(x, y):
        t = y / h
        if y < horizon:
            u = y / horizon
            sky = mix((14, 16, 52), (78, 50, 116), clamp(u * 1.4))
            sky = mix(sky, (244, 150, 104), clamp((u - 0.55) / 0.45) ** 1.6)
        else:
            sky = mix((244, 150, 104), (90, 50, 90), clamp((y - horizon) / (h * 0.2)))
        # the sun rising behind the hills
        sd = math.hypot(x - w * 0.68, y - horizon * 0.97)
        sky = mix(sky, (255, 226, 170), clamp(1 - sd / 180) ** 2 * 0.8)
        if sd < 46:
            sky = mix(sky, (255, 244, 214), cov(sd - 46 + 0.5))
        out = sky
        # far mountains, the castle's cliff, near hills, the valley floor
        layers = [
            (ridge(x, horizon - 26, 60, 0.011, 0.027, 1.3), (110, 74, 130), (86, 58, 112)),
            (ridge(x, horizon + 36, 44, 0.009, 0.021, 4.1), (64, 42, 92), (44, 30, 70)),
            (ridge(x, h * 0.83, 40, 0.007, 0.019, 2.2), (38, 26, 58), (26, 18, 40)),
        ]
        for top_y, c_top, c_bottom in layers:
            edge = clamp(y - top_y + 0.5)
            if edge > 0:
                shade = mix(c_top, c_bottom, clamp((y - top_y) / 160))
                out = mix(out, shade, edge)
        return out, 1.0

    def draw(c):
        c.field(fn)
        for sx, sy, r, a in stars:
            fade = clamp(1 - sy / (h * 0.45)) * a
            c.shape(lambda x, y, sx=sx, sy=sy, r=r: sd_circle(x, y, sx, sy, r), (sx - 3, sy - 3, sx + 3, sy + 3),
                    (255, 248, 230), fade)
        # the castle on the left cliff: towers, walls and lit windows
        base = horizon + 10
        sil = (30, 20, 52)
        parts = [(70, base - 150, 20, 150), (112, base - 210, 26, 210), (160, base - 130, 22, 130),
                 (196, base - 90, 50, 90), (88, base - 100, 72, 100)]
        for px0, py0, pw, ph in parts:
            c.shape(lambda x, y, a=(px0, py0, pw, ph): sd_round_rect(x, y, a[0] + a[2] / 2, a[1] + a[3] / 2,
                                                                       a[2] / 2, a[3] / 2, 1),
                    (px0 - 2, py0 - 2, px0 + pw + 2, py0 + ph + 2), sil)
        for tx, ty, tw in ((70, base - 150, 20), (112, base - 210, 26), (160, base - 130, 22)):
            c.shape(lambda x, y, a=(tx, ty, tw): sd_polygon(x, y, [(a[0] - 4, a[1]), (a[0] + a[2] / 2, a[1] - 44),
                                                                   (a[0] + a[2] + 4, a[1])]),
                    (tx - 6, ty - 46, tx + tw + 6, ty + 1), sil)
        for wx, wy in ((120, base - 180), (124, base - 150), (76, base - 120), (166, base - 100), (104, base - 70),
                       (130, base - 70), (210, base - 60)):
            c.shape(lambda x, y, a=(wx, wy): sd_round_rect(x, y, a[0], a[1], 3, 5, 2), (wx - 5, wy - 7, wx + 5, wy + 7),
                    (255, 206, 120))
            c.shape(lambda x, y, a=(wx, wy): sd_circle(x, y, a[0], a[1], 12), (wx - 13, wy - 13, wx + 13, wy + 13),
                    (255, 190, 110), 0.12)
    return w, h, draw


def logo_plate(w, h):
    def draw(c):
        cx, cy = w / 2, h / 2 + 6
        c.shape(lambda x, y: sd_round_rect(x, y, cx, cy + 3, w / 2 - 40, 52, 26), (0, 0, w, h), (0, 0, 0), 0.35)
        c.shape(lambda x, y: sd_round_rect(x, y, cx, cy, w / 2 - 40, 50, 26), (0, 0, w, h),
                vgrad((52, 34, 86), (22, 14, 44), cy - 50, cy + 50), 0.88)
        ring = lambda x, y: max(sd_round_rect(x, y, cx, cy, w / 2 - 40, 50, 26),
                                -(sd_round_rect(x, y, cx, cy, w / 2 - 40, 50, 26) + 4))
        c.shape(ring, (0, 0, w, h), vgrad(GOLD_LIGHT, GOLD_DARK, cy - 50, cy + 50))
        # wing flourishes at both ends
        for side in (-1, 1):
            ex = cx + side * (w / 2 - 40)
            pts = [(ex, cy - 30), (ex + side * 36, cy - 44), (ex + side * 24, cy - 10), (ex + side * 40, cy + 6),
                   (ex + side * 18, cy + 18), (ex, cy + 30)]
            c.shape(lambda x, y, p=pts: sd_polygon(x, y, p), (0, 0, w, h), vgrad(GOLD_LIGHT, GOLD, cy - 44, cy + 30))
        # the gem on top
        gem = [(cx, cy - 78), (cx + 22, cy - 52), (cx, cy - 30), (cx - 22, cy - 52)]
        c.shape(lambda x, y: sd_polygon(x, y, gem), (cx - 26, cy - 82, cx + 26, cy - 26),
                vgrad((150, 230, 255), (40, 110, 200), cy - 78, cy - 30))
        c.shape(lambda x, y: max(sd_polygon(x, y, gem), -(sd_polygon(x, y, gem) + 2.5)),
                (cx - 26, cy - 82, cx + 26, cy - 26), GOLD)
    return w, h, draw


def ribbon(w, h, top, bottom):
    def draw(c):
        body = [(28, 8), (w - 28, 8), (w - 28, h - 8), (28, h - 8)]
        for side in (0, 1):
            if side == 0:
                tail = [(4, 18), (44, 18), (44, h - 2), (4, h - 2), (18, (h + 16) / 2)]
            else:
                tail = [(w - 4, 18), (w - 44, 18), (w - 44, h - 2), (w - 4, h - 2), (w - 18, (h + 16) / 2)]
            c.shape(lambda x, y, p=tail: sd_polygon(x, y, p), (0, 0, w, h), mix(bottom, (0, 0, 0), 0.35))
        c.shape(lambda x, y: sd_polygon(x, y, body), (0, 0, w, h), vgrad(top, bottom, 8, h - 8))
        for yy in (12, h - 12):
            c.shape(lambda x, y, yy=yy: sd_capsule(x, y, 30, yy, w - 30, yy, 1.2), (0, 0, w, h), GOLD, 0.9)
    return w, h, draw


def close_icon(size):
    def draw(c):
        r = size / 2 - 3
        m = size / 2
        c.shape(lambda x, y: sd_circle(x, y, m, m + 1.5, r), (0, 0, size, size), (0, 0, 0), 0.35)
        c.shape(lambda x, y: sd_circle(x, y, m, m, r), (0, 0, size, size), vgrad((220, 70, 60), (130, 20, 20), 0, size))
        c.shape(lambda x, y: max(sd_circle(x, y, m, m, r), -(sd_circle(x, y, m, m, r) + 3)), (0, 0, size, size), GOLD)
        k = r * 0.45
        for (ax, ay, bx, by) in ((m - k, m - k, m + k, m + k), (m - k, m + k, m + k, m - k)):
            c.shape(lambda x, y, a=(ax, ay, bx, by): sd_capsule(x, y, *a, 3.2), (0, 0, size, size), (255, 244, 230))
    return size, size, draw


def bar_fill(w, h):
    def draw(c):
        c.shape(lambda x, y: sd_round_rect(x, y, w / 2, h / 2, w / 2 - 1, h / 2 - 1, h / 2 - 1), (0, 0, w, h),
                lambda x, y: mix(mix((255, 140, 40), (255, 222, 110), x / w), (255, 255, 255),
                                 0.35 * clamp(1 - y / (h * 0.45))))
    return w, h, draw


def slot_glow_frame(size, k, count):
    phase = k / count

    def draw(c):
        m = size / 2
        pulse = 0.75 + 0.25 * math.sin(phase * math.tau)

        def fn(x, y):
            d = math.hypot(x - m, y - m)
            ring = clamp(1 - abs(d - 40) / 14) ** 2
            halo = clamp(1 - d / 58) ** 2 * 0.5
            a = (ring * 0.8 + halo) * pulse
            return ((255, 214, 120), clamp(a)) if a > 0.003 else None
        c.field(fn)
        for i in range(8):
            ang = math.tau * (i / 8 + phase)
            sx, sy = m + 46 * math.cos(ang), m + 46 * math.sin(ang)
            c.shape(lambda x, y, sx=sx, sy=sy: sd_circle(x, y, sx, sy, 3.2), (sx - 5, sy - 5, sx + 5, sy + 5),
                    (255, 250, 220))
            c.shape(lambda x, y, sx=sx, sy=sy: sd_circle(x, y, sx, sy, 8), (sx - 9, sy - 9, sx + 9, sy + 9),
                    (255, 220, 140), 0.25)
    return size, size, draw


SECT_COLOURS = {1: ((200, 60, 50), (110, 24, 24)), 2: ((70, 110, 220), (26, 40, 120)), 3: ((70, 170, 90),
                                                                                        (24, 90, 40))}
HAIR = {1: (70, 40, 24), 2: (200, 200, 214), 3: (150, 84, 36)}
SKIN = (246, 206, 170)


def portrait(size, sect, woman):
    def draw(c):
        m = size / 2
        top, bottom = SECT_COLOURS[sect]
        r = m - 3
        box = (0, 0, size, size)
        c.shape(lambda x, y: sd_circle(x, y, m, m + 1.5, r), box, (0, 0, 0), 0.4)
        c.shape(lambda x, y: sd_circle(x, y, m, m, r), box, vgrad(top, bottom, 0, size))
        inside = lambda x, y, f: max(f(x, y), sd_circle(x, y, m, m, r - 3))
        hair = HAIR[sect]
        if woman:
            c.shape(lambda x, y: inside(x, y, lambda x, y: max(sd_round_rect(x, y, m, m + 8, 22, 30, 16),
                                                                 min(9 - abs(x - m), y - (m + 14)))), box, hair)
        shoulders = lambda x, y: sd_ellipse(x, y, m, size * 0.98, 34, 22)
        c.shape(lambda x, y: inside(x, y, shoulders), box, mix(bottom, (20, 20, 30), 0.3))
        c.shape(lambda x, y: inside(x, y, lambda x, y: sd_capsule(x, y, m, m + 6, m, m + 20, 8)), box, SKIN)
        c.shape(lambda x, y: sd_ellipse(x, y, m, m - 4, 17, 20), box, SKIN)
        if woman:
            c.shape(lambda x, y: max(sd_ellipse(x, y, m, m - 14, 20, 14), y - (m - 10)), box, hair)
        else:
            c.shape(lambda x, y: max(sd_ellipse(x, y, m, m - 15, 19, 12), y - (m - 12)), box, hair)
        for ex in (m - 6, m + 6):
            c.shape(lambda x, y, ex=ex: sd_circle(x, y, ex, m - 4, 2), box, (50, 36, 30))
        c.shape(lambda x, y: max(sd_circle(x, y, m, m + 6, 6), -(y - (m + 7))), box, (190, 90, 80), 0.8)
        ring = lambda x, y: max(sd_circle(x, y, m, m, r), -(sd_circle(x, y, m, m, r) + 4))
        c.shape(ring, box, vgrad(GOLD_LIGHT, GOLD_DARK, 0, size))
    return size, size, draw


def arrow(w, h):
    def draw(c):
        pts = [(10, 8), (w - 8, h / 2), (10, h - 8), (24, h / 2)]
        c.shape(lambda x, y: sd_polygon(x, y, [(p[0], p[1] + 2) for p in pts]), (0, 0, w, h), (0, 0, 0), 0.4)
        c.shape(lambda x, y: sd_polygon(x, y, pts), (0, 0, w, h), vgrad(GOLD_LIGHT, GOLD_DARK, 0, h))
        inner = [(18, 22), (w - 22, h / 2), (18, h - 22), (28, h / 2)]
        c.shape(lambda x, y: sd_polygon(x, y, inner), (0, 0, w, h), (255, 246, 210), 0.35)
    return w, h, draw


def dice(size):
    def draw(c):
        m = size / 2
        box = (0, 0, size, size)
        c.shape(lambda x, y: sd_circle(x, y, m, m + 1.5, m - 2), box, (0, 0, 0), 0.35)
        c.shape(lambda x, y: sd_circle(x, y, m, m, m - 2), box, vgrad((90, 60, 140), (40, 24, 70), 0, size))
        c.shape(lambda x, y: max(sd_circle(x, y, m, m, m - 2), -(sd_circle(x, y, m, m, m - 2) + 3)), box, GOLD)
        c.shape(lambda x, y: sd_round_rect(x, y, m, m, 17, 17, 6), box, vgrad((255, 255, 255), (214, 214, 226), 0,
                                                                             size))
        for dx, dy in ((-8, -8), (8, 8), (0, 0), (8, -8), (-8, 8)):
            c.shape(lambda x, y, dx=dx, dy=dy: sd_circle(x, y, m + dx, m + dy, 3), box, (180, 30, 40))
    return size, size, draw


def pedestal(w, h):
    def draw(c):
        cx = w / 2
        c.shape(lambda x, y: sd_ellipse(x, y, cx, h * 0.62, w / 2 - 4, h * 0.34), (0, 0, w, h),
                vgrad((80, 70, 110), (30, 24, 46), h * 0.3, h))
        c.shape(lambda x, y: sd_ellipse(x, y, cx, h * 0.42, w / 2 - 4, h * 0.34), (0, 0, w, h),
                vgrad((150, 140, 180), (90, 80, 120), 0, h * 0.8))
        ring = lambda x, y: max(sd_ellipse(x, y, cx, h * 0.42, w / 2 - 4, h * 0.34),
                                -(sd_ellipse(x, y, cx, h * 0.42, w / 2 - 4, h * 0.34) + 3))
        c.shape(ring, (0, 0, w, h), GOLD)
        c.shape(lambda x, y: sd_ellipse(x, y, cx, h * 0.42, w / 2 - 40, h * 0.2), (0, 0, w, h), (255, 220, 150), 0.25)
    return w, h, draw


def spotlight(w, h):
    def draw(c):
        def fn(x, y):
            spread = 0.18 + 0.82 * (y / h)
            k = abs(x - w / 2) / (w / 2 * spread)
            if k >= 1:
                return None
            a = (1 - k) ** 1.5 * 0.32 * clamp(y / (h * 0.25)) * clamp((h - y) / (h * 0.12))
            return (255, 236, 190), a
        c.field(fn)
    return w, h, draw


# ---- the sect backdrops: the still background a sect's figure stands on where the figure shows without its
# particle effects ("bodybg_<sect>.png", the equipment tab's figure area and the player detail's figure holder)

BACKDROP_SIZE = (338, 335)
SECT_BACKDROP = {1: ((122, 42, 30), (38, 14, 20), (255, 150, 70)),   # soldiers: fire
                 2: ((30, 62, 132), (12, 20, 52), (120, 200, 255)),  # mages: water
                 3: ((42, 102, 62), (14, 36, 26), (184, 240, 150))}  # hunters: wind


def sect_backdrop(sect):
    w, h = BACKDROP_SIZE
    top, bottom, light = SECT_BACKDROP[sect]

    def inside(x, y):
        return sd_round_rect(x, y, w / 2, h / 2, w / 2 - 2, h / 2 - 2, 24)

    def draw(c):
        box = (0, 0, w, h)
        c.shape(inside, box, vgrad(top, bottom, 0, h))

        def halo(x, y):
            # the light where the figure stands, fading towards the rim
            k = math.hypot((x - w / 2) / (w * 0.46), (y - h * 0.70) / (h * 0.44))
            if k >= 1:
                return None
            return light, 0.5 * (1 - k) ** 2 * cov(inside(x, y))
        c.field(halo)
        c.shape(lambda x, y: max(inside(x, y), -(inside(x, y) + 3)), box, vgrad(GOLD_LIGHT, GOLD_DARK, 0, h))
    return w, h, draw


# ---- figures: (sect, woman) -> a standing hero

FIGURE_SIZE = (200, 380)


def figure(sect, woman):
    w, h = FIGURE_SIZE
    top, bottom = SECT_COLOURS[sect]
    hair = HAIR[sect]
    dark = (28, 22, 36)

    def draw(c):
        cx = w / 2
        box = (0, 0, w, h)
        sh = 40 if not woman else 33  # half shoulder width
        waist = 26 if not woman else 21
        legs_top, foot = 238, h - 10

        def body_parts():
            parts = []
            # legs and boots
            for side in (-1, 1):
                parts.append(("leg", lambda x, y, s=side: sd_capsule(x, y, cx + s * 14, legs_top, cx + s * 16, foot - 22,
                                                                      11), mix(bottom, dark, 0.45)))
                parts.append(("boot", lambda x, y, s=side: sd_round_rect(x, y, cx + s * 18, foot - 12, 15, 11, 6),
                              (70, 46, 30)))
            if sect == 2 or woman:
                # a robe or a skirt over the legs
                hem = foot - (14 if sect == 2 else 70)
                skirt = [(cx - waist, 200), (cx + waist, 200), (cx + waist + 26, hem), (cx - waist - 26, hem)]
                parts.append(("skirt", lambda x, y, p=skirt: sd_polygon(x, y, p), vgrad(top, bottom, 200, hem)))
            # torso
            torso = [(cx - sh, 110), (cx + sh, 110), (cx + waist, 214), (cx - waist, 214)]
            parts.append(("torso", lambda x, y: sd_polygon(x, y, torso), vgrad(top, bottom, 110, 214)))
            parts.append(("belt", lambda x, y: sd_round_rect(x, y, cx, 206, waist + 2, 7, 3), (90, 60, 30)))
            parts.append(("buckle", lambda x, y: sd_round_rect(x, y, cx, 206, 6, 6, 2), GOLD))
            if sect == 1:
                # shoulder plates
                for side in (-1, 1):
                    parts.append(("pauldron", lambda x, y, s=side: sd_ellipse(x, y, cx + s * (sh - 4), 116, 18, 13),
                                  vgrad((220, 224, 236), (120, 126, 150), 100, 130)))
            # arms
            for side in (-1, 1):
                parts.append(("arm", lambda x, y, s=side: sd_capsule(x, y, cx + s * (sh - 6), 120, cx + s * (sh + 6), 196,
                                                                      9), mix(top, dark, 0.2)))
                parts.append(("hand", lambda x, y, s=side: sd_circle(x, y, cx + s * (sh + 7), 202, 8), SKIN))
            # neck, head and hair
            if woman:
                # long hair falls on both sides of the neck, never over it
                parts.append(("hairback", lambda x, y: max(sd_round_rect(x, y, cx, 90, 25, 44, 18),
                                                           min(11 - abs(x - cx), y - 96)), hair))
            parts.append(("neck", lambda x, y: sd_capsule(x, y, cx, 84, cx, 108, 8), SKIN))
            parts.append(("head", lambda x, y: sd_ellipse(x, y, cx, 72, 22, 26), SKIN))
            if woman:
                parts.append(("fringe", lambda x, y: max(sd_ellipse(x, y, cx, 58, 25, 18), y - 62), hair))
            else:
                parts.append(("hair", lambda x, y: max(sd_ellipse(x, y, cx, 56, 23, 15), y - 60), hair))
            for ex in (cx - 8, cx + 8):
                parts.append(("eye", lambda x, y, ex=ex: sd_circle(x, y, ex, 74, 2.4), (40, 30, 26)))
            parts.append(("mouth", lambda x, y: max(sd_circle(x, y, cx, 84, 5), -(y - 85)), (180, 80, 70)))
            return parts

        # weapons behind and in front
        if sect == 1:
            c.shape(lambda x, y: sd_capsule(x, y, cx + sh + 8, 60, cx + sh + 8, 200, 4.5), box, (226, 230, 240))
            c.shape(lambda x, y: sd_round_rect(x, y, cx + sh + 8, 202, 16, 4, 2), box, GOLD)
        if sect == 2:
            c.shape(lambda x, y: sd_capsule(x, y, cx - sh - 8, 40, cx - sh - 8, foot - 4, 4), box, (130, 90, 50))
            c.shape(lambda x, y: sd_circle(x, y, cx - sh - 8, 34, 14), box, (255, 255, 255), 0.25)
            c.shape(lambda x, y: sd_circle(x, y, cx - sh - 8, 34, 9), box, vgrad((200, 240, 255), (60, 140, 255), 24, 44))
        if sect == 3:
            bow = lambda x, y: max(abs(sd_circle(x, y, cx - sh - 50, 160, 70)) - 3.5, -(x - (cx - sh + 4)) - 40)
            c.shape(lambda x, y: max(bow(x, y), abs(y - 160) - 66), box, (130, 80, 40))
            c.shape(lambda x, y: sd_capsule(x, y, cx - sh + 2, 96, cx - sh + 2, 224, 0.8), box, (240, 236, 220))
        # an outline first, then the parts
        parts = body_parts()
        for _, sdf, _ in parts:
            c.shape(lambda x, y, f=sdf: f(x, y) - 2.2, box, dark, 0.9)
        for _, sdf, colour in parts:
            c.shape(sdf, box, colour)
        if sect == 1:
            shield = [(cx - sh - 26, 140), (cx - sh + 10, 140), (cx - sh + 10, 190), (cx - sh - 8, 214),
                      (cx - sh - 26, 190)]
            c.shape(lambda x, y: sd_polygon(x, y, shield) - 2.2, box, dark)
            c.shape(lambda x, y: sd_polygon(x, y, shield), box, vgrad((200, 60, 50), (110, 24, 24), 140, 214))
            c.shape(lambda x, y: max(sd_polygon(x, y, shield), -(sd_polygon(x, y, shield) + 3)), box, GOLD)
        if sect == 3:
            c.shape(lambda x, y: sd_round_rect(x, y, cx + sh - 4, 150, 8, 34, 4), box, (110, 70, 40))
        if sect == 2:
            c.shape(lambda x, y: sd_capsule(x, y, cx, 116, cx, 200, 2.5), box, GOLD, 0.9)
    return w, h, draw


FIGURE_FILES = {  # figure index 1..6 (sect, woman) and its skeleton files
    1: (1, False, ["Soldier_man"]),
    2: (1, True, ["Soldier_woman", "Soldier_women"]),
    3: (2, False, ["Magician_man"]),
    4: (2, True, ["Magician_woman", "Magician_women"]),
    5: (3, False, ["hunter_man"]),
    6: (3, True, ["hunter_woman", "hunter_women"]),
}
FIGURE_FRAME = {1: "fig_soldier_man.png", 2: "fig_soldier_woman.png", 3: "fig_mage_man.png",
                4: "fig_mage_woman.png", 5: "fig_hunter_man.png", 6: "fig_hunter_woman.png"}


def frames():
    out = [
        ("login_bg.png", background(640, 960)),
        ("login_logo.png", logo_plate(600, 190)),
        ("login_btn_start.png", rimmed_plate(300, 96, 32, (255, 204, 96), (206, 112, 26), rim=(255, 236, 170))),
        ("login_btn_glow.png", glow(380, 160, (255, 210, 120), 0.7)),
        ("login_btn.png", rimmed_plate(340, 84, 26, (82, 126, 230), (30, 50, 140))),
        ("login_btn_green.png", rimmed_plate(340, 84, 26, (80, 190, 110), (24, 100, 52))),
        ("login_btn_small.png", rimmed_plate(196, 56, 20, (130, 80, 180), (60, 30, 100), shine=0.18)),
        ("login_panel.png", rimmed_plate(140, 140, 26, (36, 34, 78), (18, 16, 42), alpha=1.0, shine=0.0)),
        ("login_bar.png", rimmed_plate(140, 84, 22, (40, 30, 80), (20, 14, 46), alpha=0.92, shine=0.1)),
        ("btn_window_3.png", rimmed_plate(440, 66, 18, (64, 58, 118), (32, 28, 70), rim=(200, 160, 90), rim_w=2.0,
                                          shine=0.1)),
        ("login_ribbon.png", ribbon(380, 64, (200, 54, 48), (120, 22, 26))),
        ("login_close.png", close_icon(56)),
        ("pic_enterloading01.png", rimmed_plate(520, 34, 16, (16, 12, 30), (30, 24, 50), rim_w=2.5, shine=0.0)),
        ("pic_enterloading02.png", bar_fill(508, 22)),
        ("pic_suiyiaaa.png", rimmed_plate(120, 60, 14, (250, 240, 216), (222, 206, 172), rim=(170, 120, 60),
                                          rim_w=2.5, shine=0.0)),
        ("create_arrow.png", arrow(64, 96)),
        ("create_dice.png", dice(68)),
        ("create_pedestal.png", pedestal(320, 90)),
        ("create_light.png", spotlight(440, 640)),
    ]
    for slot, (sect, woman, _) in FIGURE_FILES.items():
        out.append(("create_slot_%d.png" % slot, portrait(92, sect, woman)))
    for slot, (sect, woman, _) in FIGURE_FILES.items():
        out.append((FIGURE_FRAME[slot], figure(sect, woman)))
    for k in range(1, 22):
        out.append(("LR_eff_%d.png" % k, slot_glow_frame(120, k - 1, 21)))
    for sect in sorted(SECT_BACKDROP):
        out.append(("bodybg_%d.png" % sect, sect_backdrop(sect)))
    return out


def skeleton(frame_name):
    w, h = FIGURE_SIZE
    # One part standing on the skeleton's origin; the animation breathes and sways a little.
    return {
        "size": [w, h],
        "parts": [{"name": "body", "frame": frame_name, "position": [0, 0], "anchor": [0.5, 0]}],
        "animations": {"animation": {"duration": 2.4, "keys": {"body": [
            {"t": 0, "position": [0, 0], "scale": 1, "rotation": 0},
            {"t": 1.2, "position": [0, 4], "scale": 1.015, "rotation": 0.8},
            {"t": 2.4, "position": [0, 0], "scale": 1, "rotation": 0}]}}},
    }


def build():
    items = frames()
    width = 1024
    places, height = pack(items, width)
    sheet = [bytearray(width * 4) for _ in range(height)]
    table = {}
    for (name, x, y, w, h), (_, (_, _, draw)) in zip(places, items):
        c = Canvas(w, h)
        draw(c)
        for row_index, row in enumerate(c.rgba_rows()):
            sheet[y + row_index][x * 4:(x + w) * 4] = row
        table[name] = {"x": x, "y": y, "w": w, "h": h}
    png = png_bytes(width, height, [bytes(r) for r in sheet])
    doc = json.dumps({"image": SHEET + ".png", "frames": dict(sorted(table.items()))}, indent=1) + "\n"
    outputs = [(os.path.join(SHEETS, SHEET + ".png"), png), (os.path.join(SHEETS, SHEET + ".json"), doc.encode())]
    for slot, (_, _, files) in FIGURE_FILES.items():
        text = (json.dumps(skeleton(FIGURE_FRAME[slot]), indent=1) + "\n").encode()
        for f in files:
            outputs.append((os.path.join(SKELETONS, f + ".json"), text))
    return outputs


def main():
    outputs = build()
    if "--check" in sys.argv:
        differs = [p for p, data in outputs if not os.path.exists(p) or open(p, "rb").read() != data]
        for p in differs:
            print("differs: " + p)
        return 1 if differs else 0
    for path, data in outputs:
        with open(path, "wb") as f:
            f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
