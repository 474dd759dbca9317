#!/usr/bin/env python3
"""Draws the sprite sheet of the exchange shop popup: resources/sheets/Exchange (the goods board of a grid cell
and the buy button), with its frame table.

Stand-in art in the style of the main frame's sheet, whose drawing helpers, packing and PNG writer it uses.

Deterministic and standard library only: running it twice gives the same bytes.

    tools/gen_exchange_art.py            write the sheet
    tools/gen_exchange_art.py --check    exit 1 when the committed files differ from what the script makes
"""
import importlib.util
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
_found = importlib.util.spec_from_file_location("gen_frame_art", os.path.join(HERE, "gen_frame_art.py"))
art = importlib.util.module_from_spec(_found)
_found.loader.exec_module(art)

EXCHANGE_FRAMES = [
    ("board_pvpgoods.png", art.panel(180, 180, 14, (70, 56, 82), (36, 28, 46), 0.95)),
    ("Event_btn_05.png", art.panel(144, 50, 14, (90, 160, 220), (34, 80, 140), 1.0, rim=(210, 236, 255))),
]


def main():
    art.FRAMES, art.SHEET = EXCHANGE_FRAMES, "Exchange"
    return art.main()


if __name__ == "__main__":
    sys.exit(main())
