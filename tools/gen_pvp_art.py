#!/usr/bin/env python3
"""Draws the sprite sheets of the PvP tab: resources/sheets/Pvp (the hub's tiles and placeholders, the panel
board of the raid and clash views, the clash's enemy tile, beaten cover, boxes and result pictures, the report
rows and the versus badge; the companions' portraits and skill-set boards are the companions sheet's, the report
header strip the guild sheet's) and resources/sheets/SkillIcon (one icon per skill of the
three sects, skill_<id>.png), each with its frame table.

Stand-in art in the style of the main frame's sheet, whose drawing helpers, packing and PNG writer it uses.

Deterministic and standard library only: running it twice gives the same bytes.

    tools/gen_pvp_art.py            write the sheets
    tools/gen_pvp_art.py --check    exit 1 when the committed files differ from what the script makes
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


def board(w, h, top, bottom, rim=GOLD, radius=12, alpha=0.94):
    def fn(x, y):
        d = sd_round_rect(x, y, w / 2, h / 2, w / 2 - 1, h / 2 - 1, radius)
        return [(mix(top, bottom, y / h), cov(d) * alpha), (mix(rim, GOLD_DARK, y / h), cov(max(d, -(d + 2.5))))]
    return w, h, fn


def crossed_swords(u, v, s):
    """Distance to two crossed blades around (0, 0) of half-length s."""
    p, q = (u + v) / math.sqrt(2), (u - v) / math.sqrt(2)
    return min(sd_round_rect(p, q, 0, 0, s, s * 0.09, 2), sd_round_rect(p, q, 0, 0, s * 0.09, s, 2))


def tile(w, h, top, bottom, emblem_colour, kind):
    """A hub tile: a dark banner with a gold rim and, at its left, the mode's emblem (0 raid banners, 1 claws)."""
    base = board(w, h, top, bottom, GOLD, 16)[2]

    def fn(x, y):
        out = base(x, y)
        # The emblem sits in the tile's top left corner, clear of the centred texts.
        cx, cy = 40, 36
        u, v = x - cx, y - cy
        disc = sd_circle(x, y, cx, cy, 26)
        out.append((mix(emblem_colour, (20, 16, 24), clamp((y - 20) / h)), cov(disc)))
        out.append((GOLD, cov(max(disc, -(disc + 3)))))
        if kind == 0:
            d = crossed_swords(u, v, 18)
        else:
            d = min(sd_round_rect(x, y, cx + dx, cy, 3, 15, 2) for dx in (-8, 0, 8))
        out.append(((255, 236, 190), cov(d)))
        # A soft sheen along the top edge.
        out.append(((255, 255, 255), clamp(1 - y / (h * 0.35)) * 0.10 * cov(sd_round_rect(x, y, w / 2, h / 2, w / 2 - 4, h / 2 - 4, 14))))
        return out
    return w, h, fn


def clear(size):
    """A fully transparent frame: the face of buttons that only take touches."""
    return size, size, lambda x, y: []


def closed_board(w, h):
    def fn(x, y):
        d = sd_round_rect(x, y, w / 2, h / 2, w / 2 - 1, h / 2 - 1, 14)
        stripe = 0.06 if int((x + y) / 14) % 2 == 0 else 0.0
        return [(mix((58, 54, 60), (32, 30, 36), y / h), cov(d) * 0.92), ((255, 255, 255), cov(d) * stripe),
                ((110, 104, 100), cov(max(d, -(d + 2))))]
    return w, h, fn


def enemy_tile(w, h):
    base = board(w, h, (70, 52, 44), (34, 26, 24), GOLD, 10)[2]

    def fn(x, y):
        out = base(x, y)
        out.append(((0, 0, 0), cov(sd_round_rect(x, y, w / 2, h - 16, w / 2 - 8, 12, 6)) * 0.45))
        return out
    return w, h, fn


def beaten_cover(w, h):
    def fn(x, y):
        d = sd_round_rect(x, y, w / 2, h / 2, w / 2 - 1, h / 2 - 1, 10)
        u, v = x - w / 2, y - h / 2 + 6
        stamp = abs(math.hypot(u, v) - 34) - 4
        cross = crossed_swords(u, v, 26)
        return [((10, 10, 14), cov(d) * 0.55), ((210, 40, 40), cov(stamp)), ((230, 60, 50), cov(cross))]
    return w, h, fn


def box(w, h, body, rim, lid_open, glow):
    def fn(x, y):
        out = []
        if glow:
            out.append(((255, 230, 120), clamp(1 - math.hypot(x - w / 2, y - h * 0.55) / (w * 0.5)) * 0.55))
        chest = sd_round_rect(x, y, w / 2, h * 0.64, w * 0.40, h * 0.28, 6)
        lid_y = h * 0.26 if lid_open else h * 0.34
        lid = sd_round_rect(x, y, w / 2, lid_y, w * 0.42, h * 0.11, 6)
        out.append((mix(body, (30, 20, 14), clamp((y - h * 0.4) / h)), cov(chest)))
        out.append((rim, cov(max(chest, -(chest + 2.5)))))
        out.append((mix(body, (255, 255, 255), 0.15), cov(lid)))
        out.append((rim, cov(max(lid, -(lid + 2.5)))))
        out.append((rim, cov(sd_round_rect(x, y, w / 2, h * 0.56, 6, 8, 2))))
        if lid_open:
            out.append(((255, 240, 170), cov(sd_round_rect(x, y, w / 2, h * 0.40, w * 0.34, 4, 2))))
        return out
    return w, h, fn


def banner_result(w, h, face, rim, broken):
    """The fight result: a shield with a crown (won) or a cracked grey shield (lost)."""
    def fn(x, y):
        c = w / 2
        shield = max(sd_round_rect(x, y, c, h * 0.45, w * 0.30, h * 0.32, 14), -(h * 0.98 - y - abs(x - c) * 0.9))
        out = [((0, 0, 0), cov(shield - 4) * 0.35), (mix(face, (20, 16, 24), y / h), cov(shield)),
               (rim, cov(max(shield, -(shield + 5))))]
        # Ribbons either side.
        for side in (-1, 1):
            rib = sd_round_rect(x, y, c + side * w * 0.38, h * 0.55, w * 0.12, h * 0.09, 4)
            out.append((mix(rim, (90, 20, 20) if not broken else (60, 60, 64), 0.6), cov(rib)))
        u, v = x - c, y - h * 0.42
        if not broken:
            crown = max(sd_round_rect(x, y, c, h * 0.50, w * 0.14, h * 0.07, 2),
                        -(h * 0.50 - y + 8 + 12 * abs(math.sin((x - c) / (w * 0.14) * math.pi * 1.5))))
            out.append(((255, 220, 90), cov(min(crown, sd_round_rect(x, y, c, h * 0.55, w * 0.14, h * 0.04, 2)))))
        else:
            crack = abs(u * 0.8 + (8 if v > 0 else -8) * math.sin(v / 9)) - 2.5
            out.append(((20, 20, 24), cov(max(crack, abs(v) - h * 0.30))))
        return out
    return w, h, fn


def versus(w, h):
    def fn(x, y):
        c = w / 2
        d = sd_circle(x, y, c, h / 2, h / 2 - 2)
        out = [((120, 20, 20), cov(d)), (GOLD, cov(max(d, -(d + 3))))]
        # A "V" and an "S" drawn from strokes.
        def seg(ax, ay, bx, by, t):
            px, py = x - ax, y - ay
            dx, dy = bx - ax, by - ay
            k = clamp((px * dx + py * dy) / (dx * dx + dy * dy))
            return math.hypot(px - dx * k, py - dy * k) - t
        v = min(seg(c - 18, h * 0.28, c - 9, h * 0.72, 3), seg(c - 9, h * 0.72, c - 1, h * 0.28, 3))
        s = min(seg(c + 17, h * 0.30, c + 5, h * 0.30, 3), seg(c + 5, h * 0.30, c + 5, h * 0.50, 3),
                seg(c + 5, h * 0.50, c + 17, h * 0.50, 3), seg(c + 17, h * 0.50, c + 17, h * 0.70, 3),
                seg(c + 17, h * 0.70, c + 5, h * 0.70, 3))
        out.append(((255, 236, 190), cov(min(v, s))))
        return out
    return w, h, fn


def skill_icon(size, colour, n):
    """A square skill badge whose sign is n points on a ring (the skill's place in its sect's list)."""
    c = size / 2

    def fn(x, y):
        d = sd_round_rect(x, y, c, c, c - 2, c - 2, 8)
        out = [(mix(colour, (14, 12, 20), y / size), cov(d)), (GOLD, cov(max(d, -(d + 2))))]
        for k in range(n):
            a = 2 * math.pi * k / n - math.pi / 2
            out.append(((255, 240, 200), cov(sd_circle(x, y, c + math.cos(a) * c * 0.45, c + math.sin(a) * c * 0.45, 3.2))))
        out.append(((255, 240, 200), cov(sd_circle(x, y, c, c, c * 0.16))))
        return out
    return size, size, fn


PVP_FRAMES = [
    ("pic_zuduidb.png", tile(541, 127, (120, 40, 34), (52, 18, 18), (170, 50, 40), 0)),
    ("pic_hfqunzhan.png", tile(541, 127, (40, 64, 120), (16, 24, 56), (60, 90, 170), 1)),
    ("board_closedact.png", closed_board(540, 134)),
    ("pvp_touch_clear.png", clear(8)),
    # The plate that a closed tile's "waiting" text lies on.
    ("board_actpic.png", board(320, 60, (30, 28, 36), (20, 18, 26), (120, 112, 104), 16, 0.9)),
    ("board_pvp_panel.png", board(96, 96, (34, 30, 44), (18, 16, 24), GOLD, 18, 0.9)),
    ("board_diduim.png", enemy_tile(119, 136)),
    ("pic_overman.png", beaten_cover(119, 136)),
    ("pic_hfbox1.png", box(96, 86, (90, 84, 80), (150, 140, 130), True, False)),
    ("pic_hfbox2.png", box(96, 86, (150, 80, 30), GOLD, False, True)),
    ("pic_hfbox3.png", box(96, 86, (80, 52, 34), GOLD_DARK, False, False)),
    ("pic_hfwin.png", banner_result(260, 180, (180, 130, 30), GOLD, False)),
    ("pic_hffail.png", banner_result(260, 180, (90, 90, 96), (150, 150, 156), True)),
    ("board_dbresult.png", board(580, 110, (52, 44, 60), (28, 24, 34), GOLD_DARK, 12)),
    ("pic_vspic.png", versus(64, 56)),
    ("board_dbteammb.png", board(272, 76, (40, 70, 130), (20, 34, 70), (120, 170, 230), 10)),
    ("board_dbenemymb.png", board(272, 76, (72, 30, 34), (40, 16, 20), (200, 110, 100), 10)),
]

SECT_COLOURS = {1: (150, 44, 36), 2: (50, 64, 160), 3: (44, 120, 56)}
SKILL_FRAMES = [("skill_%d.png" % (role * 100 + n), skill_icon(48, SECT_COLOURS[role], n))
                for role in (1, 2, 3) for n in range(1, 11)]


def main():
    status = 0
    for frames, sheet in ((PVP_FRAMES, "Pvp"), (SKILL_FRAMES, "SkillIcon")):
        art.FRAMES, art.SHEET = frames, sheet
        status = status or art.main()
    return status


if __name__ == "__main__":
    sys.exit(main())
