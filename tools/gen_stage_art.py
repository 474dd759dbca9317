#!/usr/bin/env python3
"""Draws the sprite sheet of the stage map: resources/sheets/StageMap (the header and row boards, the buy and
sweep buttons (the boss button "button_killboss.png" is the tasks sheet's), the footer ribbon and one picture per pass, city_1001 to city_1100), with its frame table.

Stand-in art in the style of the main frame's sheet, whose drawing helpers, packing and PNG writer it uses.

Deterministic and standard library only: running it twice gives the same bytes.

    tools/gen_stage_art.py            write the sheet
    tools/gen_stage_art.py --check    exit 1 when the committed files differ from what the script makes
"""
import importlib.util
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def _load(name):
    found = importlib.util.spec_from_file_location(name, os.path.join(HERE, name + ".py"))
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


art = _load("gen_frame_art")
# The boards of the ranking rows serve the map's header, rows and buttons as well.
board = _load("gen_arena_art").board

GOLD, GOLD_DARK = art.GOLD, art.GOLD_DARK
clamp, mix, cov = art.clamp, art.mix, art.cov
sd_round_rect = art.sd_round_rect


def ribbon(w, h, face, rim):
    """The footer's ribbon: a band with swallow-tailed ends."""
    def fn(x, y):
        notch = h * 0.5 - abs(y - h / 2)
        end = min(x, w - x) - notch * 0.6
        d = max(sd_round_rect(x, y, w / 2, h / 2, w / 2 - 1, h / 2 - 3, 3), -end)
        return [(mix(face, rim, y / h * 0.6), cov(d)), (GOLD_DARK, cov(max(d, -(d + 2))))]
    return w, h, fn


# The passes' pictures: ten landscapes of their own colours, each drawn with a keep whose towers and banner
# change from pass to pass, so neighbouring rows never look alike.
LANDS = [((80, 130, 190), (60, 120, 60)), ((200, 150, 90), (150, 110, 60)), ((60, 70, 120), (70, 80, 90)),
         ((150, 190, 210), (220, 230, 240)), ((120, 60, 60), (90, 40, 30)), ((90, 150, 140), (40, 100, 70)),
         ((190, 120, 160), (110, 80, 100)), ((40, 40, 70), (60, 50, 80)), ((230, 180, 100), (180, 140, 70)),
         ((110, 110, 110), (70, 80, 60))]


def city(w, h, n):
    sky, ground = LANDS[(n - 1) % len(LANDS)]
    towers = 1 + n % 3
    banner = [(200, 40, 40), (40, 90, 200), (230, 190, 40), (60, 160, 60)][(n // 10) % 4]

    def fn(x, y):
        frame = sd_round_rect(x, y, w / 2, h / 2, w / 2 - 1, h / 2 - 1, 8)
        horizon = h * 0.62 + math.sin(x / 11.0 + n) * 3
        out = [(mix(sky, (255, 255, 255), y / h * 0.3) if y < horizon else mix(ground, (0, 0, 0), (y - horizon) / h),
                cov(frame))]
        # The keep: a wall and its towers standing on the horizon.
        wall = sd_round_rect(x, y, w / 2, h * 0.56, w * 0.22, h * 0.12, 1)
        d = wall
        for t in range(towers):
            cx = w / 2 + (t - (towers - 1) / 2) * w * 0.2
            d = min(d, sd_round_rect(x, y, cx, h * 0.42, w * 0.05, h * 0.2, 1))
        out.append(((70, 62, 58), cov(d) * cov(frame)))
        flag = sd_round_rect(x, y, w / 2 + w * 0.05, h * 0.17, w * 0.05, h * 0.04, 1)
        out.append((banner, cov(flag)))
        out.append((GOLD_DARK, cov(max(frame, -(frame + 3)))))
        return out
    return w, h, fn


STAGE_FRAMES = [
    ("board_map_header.png", board(64, 64, ((58, 42, 30), (34, 24, 18)), GOLD, 14)),
    ("board_map_cell.png", board(64, 64, ((70, 54, 40), (40, 30, 22)), GOLD_DARK, 14)),
    ("button_map_buy.png", board(64, 40, ((220, 160, 50), (150, 96, 20)), GOLD, 12, 1.0)),
    ("button_saodang.png", board(64, 40, ((60, 140, 200), (24, 70, 130)), GOLD, 12, 1.0)),
    ("board_nextmap.png", ribbon(320, 36, (110, 40, 30), (60, 20, 14))),
] + [("city_%d.png" % (1000 + n), city(120, 82, n)) for n in range(1, 101)]


def main():
    art.FRAMES, art.SHEET = STAGE_FRAMES, "StageMap"
    return art.main()


if __name__ == "__main__":
    sys.exit(main())
