#!/usr/bin/env python3
"""Draws the level-up effect's sprite sheet resources/sheets/LevelupEffect.png with its frame table
LevelupEffect.json.

Stand-in art for the burst the note layer plays once when the player gains a level: eighteen frames
"ef_update1.png" .. "ef_update18.png" of one 200 x 200 square, shown at the middle of the screen. A warm glow
swells, a gold ring runs out and thins, twelve rays turn slowly, a gold arrow rises through the middle and
sparks drift upward; the last frames fade to nothing, so the effect leaves no edge when it is removed.

Deterministic and standard library only: running it twice gives the same bytes.

    tools/gen_levelup_art.py            write the sheet
    tools/gen_levelup_art.py --check    exit 1 when the committed files differ from what the script makes
"""
import math
import os
import sys

# The main frame's generator holds the drawing helpers and the packing, writing and checking of a sheet.
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_frame_art as art  # noqa: E402

SHEET = "LevelupEffect"
SIZE = 200
FRAME_COUNT = 18
GLOW = (255, 190, 70)
RAY = (255, 236, 160)
ARROW_TOP = (255, 248, 200)
ARROW_BOTTOM = (236, 150, 30)
ARROW_INK = (110, 60, 10)

# Sparks: (angle in turns, start distance, speed in pixels over the effect, size).
SPARKS = [((k * 0.382) % 1.0, 18 + (k * 37) % 40, 60 + (k * 23) % 50, 2.2 + (k % 3) * 0.8) for k in range(14)]


def smooth(t):
    t = art.clamp(t)
    return t * t * (3 - 2 * t)


def sd_arrow(px, py, cx, top, width, height):
    """An upward arrow: a triangle head over a shaft, its tip at (cx, top)."""
    head_h = height * 0.48
    head = max(abs(px - cx) - (py - top) * (width / 2) / head_h, top - py, py - (top + head_h))
    shaft = art.sd_round_rect(px, py, cx, top + head_h + (height - head_h) / 2 - 1, width * 0.2,
                              (height - head_h) / 2, 3)
    return min(head, shaft)


def frame(index):
    t = index / (FRAME_COUNT - 1)  # 0 at the first frame, 1 at the last
    fade = 1 - smooth((t - 0.72) / 0.28)  # everything fades out over the last quarter
    c = SIZE / 2
    glow_r = 26 + 64 * smooth(t / 0.45)
    ring_r = 16 + 80 * smooth(t / 0.7)
    ring_w = 1.5 + 7 * (1 - smooth(t / 0.7))
    ring_a = (1 - smooth((t - 0.35) / 0.4)) * 0.9
    turn = t * 0.35
    ray_len = 40 + 55 * smooth(t / 0.5)
    rise = smooth((t - 0.08) / 0.6)
    arrow_top = 108 - 44 * rise
    arrow_a = smooth(t / 0.15) * fade

    def fn(x, y):
        dx, dy = x - c, y - c
        r = math.hypot(dx, dy)
        out = []
        # the warm glow
        out.append((GLOW, art.clamp(1 - r / glow_r) ** 1.5 * 0.75 * fade))
        # the rays, turning
        a = math.atan2(dy, dx) / (2 * math.pi) - turn
        spoke = max(0.0, math.cos(a * 12 * 2 * math.pi)) ** 10
        out.append((RAY, spoke * art.clamp(1 - r / ray_len) * 0.8 * fade))
        # the ring running out
        out.append(((255, 220, 110), art.cov(abs(r - ring_r) - ring_w / 2) * ring_a))
        # the sparks drifting up
        for turn_k, start, speed, size in SPARKS:
            ang = turn_k * 2 * math.pi
            dist = start + speed * t
            sx = c + math.cos(ang) * dist
            sy = c + math.sin(ang) * dist * 0.6 - 40 * t
            d = math.hypot(x - sx, y - sy) - size
            out.append(((255, 250, 220), art.cov(d) * fade * smooth(t / 0.2)))
        # the arrow rising through the middle, outlined so it reads on any screen
        d = sd_arrow(x, y, c, arrow_top, 64, 70)
        out.append((ARROW_INK, art.cov(d) * arrow_a))
        out.append((art.mix(ARROW_TOP, ARROW_BOTTOM, art.clamp((y - arrow_top) / 70)), art.cov(d + 2.5) * arrow_a))
        return out
    return SIZE, SIZE, fn


FRAMES = [("ef_update%d.png" % (i + 1), frame(i)) for i in range(FRAME_COUNT)]


def main():
    # The main frame's generator packs, writes and checks a sheet; it is pointed at this sheet's frames.
    art.FRAMES, art.SHEET = FRAMES, SHEET
    return art.main()


if __name__ == "__main__":
    sys.exit(main())
