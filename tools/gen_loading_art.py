#!/usr/bin/env python3
"""Draws the request spinner's sprite sheet resources/sheets/Loading.png with its frame table Loading.json.

Stand-in art in the style of the main frame's sheet (whose drawing helpers and packing it uses): a gold-rimmed
medallion as the spinner's frame, a ring of fading comet segments that turns on it, a still inner disc with a
compass star, and a glowing gem at the centre that pulses. Each frame has the size that
resources/sheets/placeholders.json gives its placeholder, so the spinner keeps its geometry with or without the
sheet.

Deterministic and standard library only: running it twice gives the same bytes.

    tools/gen_loading_art.py            write the sheet
    tools/gen_loading_art.py --check    exit 1 when the committed files differ from what the script makes
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_frame_art as art  # noqa: E402

SHEET = "Loading"
GLOW = (120, 200, 255)


def medallion(size):
    """The spinner's frame: a dark disc with a double gold rim and small studs around it."""
    c = size / 2

    def fn(x, y):
        d = art.sd_circle(x, y, c, c, c - 3)
        r = math.hypot(x - c, y - c)
        out = [((0, 0, 0), art.cov(art.sd_circle(x, y, c, c + 2, c - 3)) * 0.45)]
        out.append((art.mix((30, 34, 70), (10, 10, 26), art.clamp(r / (c - 3))), art.cov(d) * 0.96))
        out.append((art.mix(art.GOLD, art.GOLD_DARK, y / size), art.cov(max(d, -(d + 4)))))
        inner = d + 10
        out.append((art.GOLD_DARK, art.cov(max(inner, -(inner + 1.5))) * 0.9))
        for k in range(12):
            a = k * math.pi / 6
            sx, sy = c + math.cos(a) * (c - 7), c + math.sin(a) * (c - 7)
            out.append(((255, 230, 170), art.cov(art.sd_circle(x, y, sx, sy, 1.6))))
        return out
    return size, size, fn


def comet_ring(size):
    """The turning ring: twelve segments whose brightness falls away behind the leading one."""
    c = size / 2

    def fn(x, y):
        r = math.hypot(x - c, y - c)
        band = max(r - (c - 4), (c - 16) - r)
        if band > 1:
            return []
        # angle measured the way the ring turns (counter-clockwise on screen), so the bright head leads
        a = (math.atan2(-(y - c), x - c)) % (2 * math.pi)
        seg = a / (2 * math.pi) * 12
        gap = abs(seg - math.floor(seg) - 0.5) - 0.36
        t = math.floor(seg) / 11.0
        alpha = 0.25 + 0.75 * t
        shape = max(band, gap * (2 * math.pi * r / 12))
        out = [(GLOW, art.cov(max(r - (c - 1), (c - 19) - r)) * 0.12 * alpha)]
        out.append((art.mix((40, 110, 200), (230, 248, 255), t), art.cov(shape) * alpha))
        return out
    return size, size, fn


def inner_disc(size):
    """The still centre: a deep disc with a thin gold ring and a four-pointed star."""
    c = size / 2

    def fn(x, y):
        d = art.sd_circle(x, y, c, c, c - 2)
        out = [(art.mix((44, 50, 98), (16, 16, 40), art.clamp(math.hypot(x - c, y - c) / c)), art.cov(d))]
        out.append((art.GOLD, art.cov(max(d, -(d + 2)))))
        u, v = abs(x - c), abs(y - c)
        star = min(u * 3.5 + v - c * 0.8, v * 3.5 + u - c * 0.8)
        out.append((art.GOLD_DARK, art.cov(star) * 0.9))
        out.append(((250, 216, 140), art.cov(star + 3) * 0.8))
        return out
    return size, size, fn


def gem(size):
    """The pulsing centre: a faceted blue gem with a soft glow."""
    c = size / 2

    def fn(x, y):
        u, v = abs(x - c), abs(y - c)
        g = (u + v) - c * 0.6
        glow = art.clamp(1 - math.hypot(x - c, y - c) / c)
        out = [(GLOW, glow * glow * 0.55)]
        out.append((art.mix((170, 230, 255), (30, 90, 190), art.clamp((y - c * 0.4) / c)), art.cov(g)))
        facet = (u + abs(y - c * 0.85)) - c * 0.22
        out.append(((255, 255, 255), art.cov(facet) * 0.55))
        out.append(((220, 244, 255), art.cov(max(g, -(g + 1.5))) * 0.9))
        return out
    return size, size, fn


FRAMES = [
    ("pic_loading_1.png", medallion(160)),
    ("pic_loading_2.png", comet_ring(140)),
    ("pic_loading_3.png", inner_disc(100)),
    ("pic_loading_4.png", gem(60)),
]


def main():
    art.FRAMES, art.SHEET = FRAMES, SHEET
    return art.main()


if __name__ == "__main__":
    sys.exit(main())
