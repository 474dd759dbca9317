#!/usr/bin/env python3
"""Draws the sprite sheet of the guild war: resources/sheets/GuildWar (the glow around the player's own guild in
the bracket, the win and loss marks of a match report, the bracket's slot plate and the page's title plate),
with its frame table.

Stand-in art in the style of the main frame's sheet, whose drawing helpers, packing and PNG writer it uses.

Deterministic and standard library only: running it twice gives the same bytes.

    tools/gen_guild_war_art.py            write the sheet
    tools/gen_guild_war_art.py --check    exit 1 when the committed files differ from what the script makes
"""
import importlib.util
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
_found = importlib.util.spec_from_file_location("gen_frame_art", os.path.join(HERE, "gen_frame_art.py"))
art = importlib.util.module_from_spec(_found)
_found.loader.exec_module(art)


def glow(w, h):
    """A soft golden rim around a slot button, open in the middle so the name stays legible."""
    def fn(x, y):
        d = art.sd_round_rect(x, y, w / 2, h / 2, w / 2 - 4, h / 2 - 4, 8)
        band = max(d - 2, -(d + 2))
        return [((255, 214, 110), art.clamp(0.5 - band / 3) * 0.9)]
    return w, h, fn


GUILD_WAR_FRAMES = [
    ("Event_btn_eff2.png", glow(132, 46)),
    ("banghui_3.png", art.badge(44, (40, 150, 60))),
    ("banghui_4.png", art.badge(44, (110, 110, 120))),
    ("board_warslot.png", art.panel(64, 34, 7, (70, 62, 96), (40, 34, 60), 1.0, rim=art.GOLD_DARK, rim_w=1.5)),
    ("board_wartitle.png", art.panel(96, 56, 14, (150, 40, 36), (96, 20, 20), 1.0)),
]


def main():
    art.FRAMES, art.SHEET = GUILD_WAR_FRAMES, "GuildWar"
    return art.main()


if __name__ == "__main__":
    sys.exit(main())
