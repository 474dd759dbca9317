#!/usr/bin/env python3
"""Draws the sprite sheet of the companion growth popups, resources/sheets/CompanionGrowth.png with its table.

Stand-in art in the style of the companion page's sheet (whose star and slot helpers it uses): the attribute
panels and training kind boards, the arrow between current and proposed values, the unlit star of the star-up
row, the empty owned-pill place, the highlight behind the chosen pill, and the nine aura icons (three per
companion, in the companion's colour, with one, two or three rays for the aura's rank) and the sixteen frames of the
animation that rings an active aura's icon (a gold glow whose bright arc runs once round in the sixteen frames).

Deterministic and standard library only: running it twice gives the same bytes.

    tools/gen_companion_growth_art.py            write the sheet
    tools/gen_companion_growth_art.py --check    exit 1 when the committed files differ from what the script makes
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_frame_art as art  # noqa: E402
import gen_companions_art as companions  # noqa: E402

SHEET = "CompanionGrowth"


def arrow(w, h):
    def fn(x, y):
        shaft = art.sd_round_rect(x, y, w * 0.36, h / 2, w * 0.3, h * 0.14, 3)
        u = x - w * 0.6
        head = max(-u, abs(y - h / 2) - (w * 0.38 - u) * 0.9) if u > -1 else 99
        d = min(shaft, head)
        return [((0, 0, 0), art.cov(d - 2) * 0.4), (art.mix(art.GOLD, art.GOLD_DARK, y / h), art.cov(d))]
    return w, h, fn


def aura(size, role, rank):
    c = size / 2
    light, dark = companions.ROLE_COLOURS[role]

    def fn(x, y):
        d = art.sd_circle(x, y, c, c, c - 3)
        out = [((0, 0, 0), art.cov(d - 2) * 0.4), (art.mix(light, dark, y / size), art.cov(d))]
        ang = math.atan2(y - c, x - c)
        r = math.hypot(x - c, y - c)
        for k in range(rank):
            a = -math.pi / 2 + (k - (rank - 1) / 2) * 0.7
            diff = abs((ang - a + math.pi) % (2 * math.pi) - math.pi)
            ray = max(diff * r - 4, r - c * 0.8, c * 0.25 - r)
            out.append(((255, 236, 170), art.cov(ray)))
        out.append(((255, 246, 210), art.cov(art.sd_circle(x, y, c, c, c * 0.22))))
        out.append((art.GOLD, art.cov(max(d, -(d + 3)))))
        return out
    return size, size, fn


AURA_EFFECT_FRAMES = 16


def aura_effect(size, k, n):
    """Frame k of n: a soft gold ring just outside the 90 px icon, its bright arc a sixteenth further round."""
    c = size / 2
    radius = c - 8

    def fn(x, y):
        r = math.hypot(x - c, y - c)
        band = art.clamp(1 - abs(r - radius) / 6)
        ang = math.atan2(y - c, x - c)
        phase = (ang / (2 * math.pi) + k / n) % 1.0
        spark = art.clamp(1 - abs(phase - 0.5) * 4)
        return [((255, 214, 110), band * (0.35 + 0.65 * spark)), ((255, 250, 220), band * band * spark * 0.8)]
    return size, size, fn


FRAMES = [
    ("board_attribute01.png", art.panel(250, 190, 12, (48, 58, 92), (22, 26, 46), 0.95)),
    ("board_commongrow.png", art.panel(207, 84, 12, (92, 70, 40), (46, 32, 18), 0.96)),
    ("icon_arrow02.png", arrow(44, 34)),
    ("pic_blstar.png", companions.star(36, (70, 64, 60), (40, 36, 34), (120, 110, 100))),
    ("board_dyboard.png", companions.slot(92, (40, 40, 44), (22, 22, 26), (90, 90, 96))),
    ("board_picdy.png", art.ring(112, 6)),
]
for place in (1, 2, 3):
    for n in (1, 2, 3):
        FRAMES.append(("icon_hero_aura_%d0%d.png" % (place, n), aura(90, place - 1, n)))
for k in range(1, AURA_EFFECT_FRAMES + 1):
    FRAMES.append(("effect_guanghuan_%d.png" % k, aura_effect(112, k, AURA_EFFECT_FRAMES)))


def main():
    art.FRAMES, art.SHEET = FRAMES, SHEET
    return art.main()


if __name__ == "__main__":
    sys.exit(main())
