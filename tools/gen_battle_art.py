#!/usr/bin/env python3
"""Draws the sprite sheets of the battle view: resources/sheets/BattleIcon (the fighter widget's bars, boards,
head frame, boss badge ("Boss" on a plate), death mark, the word "Miss" and hit-effect frames, the chat button, the
log and title boards, the companions' round heads), MapIcon (the three fight-area backgrounds) and MonsterIcon (the
heads of every stage's monsters and bosses), each with its frame table.

Stand-in art in the style of the main frame's sheet, whose drawing helpers, packing and PNG writer it uses; the
words are drawn in the number fonts' strokes (tools/gen_number_fonts.py).

Deterministic and standard library only: running it twice gives the same bytes.

    tools/gen_battle_art.py            write the sheets
    tools/gen_battle_art.py --check    exit 1 when the committed files differ from what the script makes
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
_found = importlib.util.spec_from_file_location("gen_number_fonts", os.path.join(HERE, "gen_number_fonts.py"))
letters = importlib.util.module_from_spec(_found)
_found.loader.exec_module(letters)


def board(w, h, inner, rim, radius=6, alpha=0.95):
    def fn(x, y):
        d = sd_round_rect(x, y, w / 2, h / 2, w / 2 - 1, h / 2 - 1, radius)
        return [(mix(inner[0], inner[1], y / h), cov(d) * alpha), (rim, cov(max(d, -(d + 1.5))))]
    return w, h, fn


def fill_bar(w, h, top, bottom):
    def fn(x, y):
        d = sd_round_rect(x, y, w / 2, h / 2, w / 2 - 0.5, h / 2 - 0.5, h / 2 - 0.5)
        out = [(mix(top, bottom, y / h), cov(d))]
        out.append(((255, 255, 255), cov(d + h * 0.25) * 0.25 * clamp(1 - y / (h * 0.5))))
        return out
    return w, h, fn


def round_frame(size, rim, width):
    c = size / 2

    def fn(x, y):
        d = abs(math.hypot(x - c, y - c) - (c - width / 2 - 1)) - width / 2
        return [(mix(rim, GOLD_DARK, y / size), cov(d))]
    return size, size, fn


def head(size, skin, cloth, hair):
    c = size / 2

    def fn(x, y):
        d = sd_circle(x, y, c, c, c - 1)
        out = [(mix((70, 84, 120), (30, 32, 60), y / size), cov(d))]
        out.append((skin, cov(sd_circle(x, y, c, c * 0.80, c * 0.30))))
        out.append((cloth, cov(max(sd_circle(x, y, c, c * 1.72, c * 0.62), d))))
        out.append((hair, cov(max(sd_circle(x, y, c, c * 0.72, c * 0.33), y - c * 0.68))))
        return out
    return size, size, fn


def monster(size, body, eye, horns, boss):
    c = size / 2

    def fn(x, y):
        d = sd_circle(x, y, c, c, c - 1)
        out = [(mix((60, 40, 40), (24, 16, 20), y / size), cov(d))]
        skull = sd_circle(x, y, c, c * 1.05, c * 0.55)
        out.append((mix(body, (0, 0, 0), clamp((y - c) / size)), cov(max(skull, d))))
        if horns:
            for side in (-1, 1):
                hx = c + side * c * 0.45
                horn = sd_round_rect(x, y, hx, c * 0.42, c * 0.08, c * 0.22, c * 0.06)
                out.append(((235, 225, 200), cov(horn)))
        for side in (-1, 1):
            out.append((eye, cov(sd_circle(x, y, c + side * c * 0.22, c * 0.95, c * 0.10))))
        out.append(((20, 10, 10), cov(sd_round_rect(x, y, c, c * 1.30, c * 0.22, c * 0.05, 2))))
        if boss:
            out.append(((255, 200, 60), cov(abs(d + 2.5) - 1.5)))
        return out
    return size, size, fn


def hit_effect(size, k, n):
    c = size / 2
    t = k / (n + 1)

    def fn(x, y):
        r = math.hypot(x - c, y - c)
        a = math.atan2(y - c, x - c)
        spikes = (math.cos(6 * a + t * 2) + 1) / 2
        reach = c * (0.25 + 0.7 * t) * (0.7 + 0.3 * spikes)
        glow = clamp(1 - abs(r - reach) / (c * 0.18)) * (1 - t * 0.8)
        return [((255, 230, 150), glow), ((255, 255, 255), clamp(1 - r / (c * 0.3 * (1 - t))) * (1 - t))]
    return size, size, fn


def cross(size):
    c = size / 2

    def fn(x, y):
        u, v = (x - c + y - c) / math.sqrt(2), (x - c - (y - c)) / math.sqrt(2)
        bar1 = sd_round_rect(u, v, 0, 0, c * 0.75, c * 0.14, 3)
        bar2 = sd_round_rect(u, v, 0, 0, c * 0.14, c * 0.75, 3)
        d = min(bar1, bar2)
        return [((60, 0, 0), cov(d - 2) * 0.6), ((200, 30, 30), cov(d))]
    return size, size, fn


def swirl(size):
    c = size / 2

    def fn(x, y):
        d = sd_circle(x, y, c, c, c - 2)
        out = [((40, 90, 150), cov(d)), (GOLD, cov(max(d, -(d + 3))))]
        bubble = sd_round_rect(x, y, c, c * 1.05, c * 0.42, c * 0.28, c * 0.2)
        out.append(((255, 255, 255), cov(bubble)))
        return out
    return size, size, fn


def landscape(w, h, sky, ground, accent):
    def fn(x, y):
        horizon = h * 0.55 + math.sin(x / 57.0) * 12 + math.sin(x / 23.0) * 5
        if y < horizon:
            out = [(mix(sky[0], sky[1], y / horizon), 1.0)]
        else:
            out = [(mix(ground[0], ground[1], (y - horizon) / (h - horizon + 1)), 1.0)]
        hill = y - (h * 0.45 + math.sin(x / 91.0 + 1) * 30)
        out.append((mix(accent, ground[0], 0.5), cov(-hill) * 0.0 + clamp(0.5 - abs(hill) / 2) * 0.25))
        out.append(((0, 0, 0), clamp((abs(x - w / 2) / (w / 2)) ** 3) * 0.35))
        return out
    return w, h, fn


HERO_COLOURS = [((230, 200, 170), (150, 40, 40), (70, 44, 30)), ((230, 200, 170), (50, 70, 160), (200, 200, 210)),
                ((210, 180, 150), (50, 120, 60), (120, 80, 40))]
MONSTER_COLOURS = [(110, 150, 70), (150, 90, 60), (90, 100, 150), (140, 60, 120)]

BATTLE_FRAMES = [
    ("board_sp.png", board(100, 12, ((20, 20, 40), (10, 10, 24)), GOLD_DARK, 5)),
    ("pic_sp.png", fill_bar(92, 8, (90, 160, 255), (30, 70, 200))),
    ("board_bloodname.png", board(152, 24, ((30, 16, 16), (12, 6, 8)), GOLD, 8)),
    ("pic_blood.png", fill_bar(144, 16, (240, 80, 70), (150, 20, 20))),
    ("board_head.png", head(70, *HERO_COLOURS[0])),
    ("frame_head.png", round_frame(76, GOLD, 5)),
    ("wordboard_boss.png", letters.word_picture("Boss", 11, 2.0, ((90, 10, 10), 1.0, 0.9), (255, 245, 215),
                                                (255, 205, 120), ((170, 30, 30), GOLD, 3))),
    ("title_dead.png", cross(56)),
    ("miss.png", letters.word_picture("Miss", 11, 2.4, ((40, 44, 70), 1.5, 1.0), (255, 255, 255), (170, 200, 240))),
    ("button_talkout.png", swirl(72)),
    ("board_battle_title.png", board(64, 64, ((54, 38, 30), (30, 20, 16)), GOLD, 12)),
    ("board_battle_log.png", board(64, 64, ((172, 150, 116), (146, 124, 94)), GOLD_DARK, 14, 0.95)),
] + [("hiteffect_0%d.png" % k, hit_effect(60, k, 9)) for k in range(1, 10)] + [
    ("hero_circle_icon_%d.png" % role, head(70, *HERO_COLOURS[role - 1])) for role in (1, 2, 3)]

MAP_FRAMES = [
    ("map_pvp.png", landscape(640, 300, ((70, 110, 170), (150, 180, 200)), ((70, 110, 60), (40, 70, 40)),
                              (120, 160, 90))),
    ("map_pvp_boss.png", landscape(640, 300, ((70, 30, 40), (150, 70, 60)), ((70, 50, 40), (30, 20, 20)),
                                   (160, 80, 50))),
    ("map_pve.png", landscape(640, 300, ((50, 50, 100), (120, 110, 170)), ((90, 80, 90), (50, 40, 60)),
                              (140, 120, 160))),
]

# Stage s (1 to 100, as the game data has them) has the monsters 10 s + 1 to 10 s + 3 and the boss 10 s + 9.
MONSTER_FRAMES = []
for stage in range(1, 101):
    for k in (1, 2, 3, 9):
        body = MONSTER_COLOURS[(stage + k) % len(MONSTER_COLOURS)]
        MONSTER_FRAMES.append(("monster_%d.png" % (stage * 10 + k),
                               monster(64, body, (255, 220, 80) if k == 9 else (250, 250, 250), k != 1, k == 9)))

SHEETS = [("BattleIcon", BATTLE_FRAMES), ("MapIcon", MAP_FRAMES), ("MonsterIcon", MONSTER_FRAMES)]


def main():
    # The main frame's generator packs, writes and checks a sheet; it is pointed at each sheet in turn.
    status = 0
    for name, frames in SHEETS:
        art.FRAMES, art.SHEET = frames, name
        status = max(status, art.main())
    return status


if __name__ == "__main__":
    sys.exit(main())
