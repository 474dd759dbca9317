#!/usr/bin/env python3
"""Draws the sheet of the shared frame effects, resources/sheets/Effect, with its frame table: the companion
aura ("effect_guanghuan_1.png" .. "effect_guanghuan_16.png"), a golden halo around the aura's icon whose bright
arc and three sparks go once round in the sixteen frames, so the loop has no seam.

Stand-in art in the style of the main frame's sheet, whose drawing helpers, packing and PNG writer it uses.

Deterministic and standard library only: running it twice gives the same bytes.

    tools/gen_effect_art.py            write the sheet
    tools/gen_effect_art.py --check    exit 1 when the committed files differ from what the script makes
"""
import importlib.util
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
_found = importlib.util.spec_from_file_location("gen_frame_art", os.path.join(HERE, "gen_frame_art.py"))
art = importlib.util.module_from_spec(_found)
_found.loader.exec_module(art)

clamp, cov = art.clamp, art.cov
AURA_FRAMES = 16  # the editions' EFFECT_FRAMES.ally_aura


def aura(size, k, n):
    c = size / 2
    radius = c - 9
    turn = 2 * math.pi * k / n

    def fn(x, y):
        dx, dy = x - c, y - c
        r = math.hypot(dx, dy)
        ring = abs(r - radius)
        out = [((255, 200, 90), clamp(1 - ring / 9) ** 2 * 0.45), ((255, 226, 140), cov(ring - 1.2) * 0.9)]
        # The bright arc: strongest at the turning angle, fading over a third of the ring behind it.
        behind = (turn - math.atan2(dy, dx)) % (2 * math.pi)
        glow = clamp(1 - behind / (2 * math.pi / 3))
        out.append(((255, 250, 220), cov(ring - 2.2) * glow))
        for j in range(3):
            a = turn + 2 * math.pi * j / 3
            sx, sy = c + radius * math.cos(a), c + radius * math.sin(a)
            d = math.hypot(x - sx, y - sy)
            star = min(abs(x - sx) * 4 + abs(y - sy), abs(x - sx) + abs(y - sy) * 4) / 4
            out.append(((255, 255, 240), clamp(1 - d / 7) * 0.8))
            out.append(((255, 255, 255), cov(star - 1.6) * clamp(1 - d / 8)))
        return out
    return size, size, fn


FRAMES = [("effect_guanghuan_%d.png" % k, aura(112, k - 1, AURA_FRAMES)) for k in range(1, AURA_FRAMES + 1)]


def main():
    art.FRAMES, art.SHEET = FRAMES, "Effect"
    return art.main()


if __name__ == "__main__":
    sys.exit(main())
