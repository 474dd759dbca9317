#!/usr/bin/env python3
"""Draws the sprite sheet of the guild page: resources/sheets/Guild (the page's boards, the list rows, the header
strip of the lists, the guild experience bar and the boss's HP bar), with its frame table.

Stand-in art in the style of the main frame's sheet, whose drawing helpers, packing and PNG writer it uses.

Deterministic and standard library only: running it twice gives the same bytes.

    tools/gen_guild_art.py            write the sheet
    tools/gen_guild_art.py --check    exit 1 when the committed files differ from what the script makes
"""
import importlib.util
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
_found = importlib.util.spec_from_file_location("gen_frame_art", os.path.join(HERE, "gen_frame_art.py"))
art = importlib.util.module_from_spec(_found)
_found.loader.exec_module(art)
_pvp = importlib.util.spec_from_file_location("gen_pvp_art", os.path.join(HERE, "gen_pvp_art.py"))
pvp = importlib.util.module_from_spec(_pvp)
_pvp.loader.exec_module(pvp)
# The header board is one picture under one name: the PvP sheet draws it too, and whichever sheet is loaded last
# must show the same board.
HEADER_BOARD = dict(pvp.PVP_FRAMES)["board_guildthings.png"]

GUILD_FRAMES = [
    ("board_guildpanel.png", art.panel(64, 64, 12, (44, 40, 58), (24, 22, 32), 0.92)),
    ("board_guildrow.png", art.panel(64, 40, 8, (62, 54, 44), (38, 32, 26), 0.95, rim=art.GOLD_DARK, rim_w=1.5)),
    ("board_guildthings.png", HEADER_BOARD),
    ("pic_equiptiao02.png", art.bar(260, 22, (70, 170, 60), (170, 230, 80))),
    ("pic_bossblood2.png", art.bar(460, 24, (150, 20, 20), (236, 70, 50))),
]


def main():
    art.FRAMES, art.SHEET = GUILD_FRAMES, "Guild"
    return art.main()


if __name__ == "__main__":
    sys.exit(main())
