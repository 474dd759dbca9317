#!/usr/bin/env python3
"""Draws the popup boards of the editions without nine-slice boards: resources/sheets/PopupBoards.png with its
frame table PopupBoards.json.

On those editions a framed popup shows its kind's board as one picture at its natural size instead of the kit's
nine-sliced "ease_bg.png": "board_bgmap.png" (640 x 835, the largest popup), "board_big.png" (560 x 840),
"board_middle.png" (560 x 660) and "board_small.png" (560 x 340). Each is the kit's board drawn whole at that size:
a deep blue field, a double gold rim and a gold diamond in each corner, so the popups of both kinds of edition look
alike. The sheet is loaded only by those editions.

Deterministic and standard library only: running it twice gives the same bytes.

    tools/gen_board_art.py            write the sheet
    tools/gen_board_art.py --check    exit 1 when the committed files differ from what the script makes
"""
import os
import sys

# The main frame's generator holds the drawing helpers and the packing, writing and checking of a sheet.
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_frame_art as art  # noqa: E402

SHEET = "PopupBoards"
CORNER = 22  # the corner diamonds' distance from the edges, as on the kit's board


def board(w, h):
    cx, cy = w / 2, h / 2

    def fn(x, y):
        d = art.sd_round_rect(x, y, cx, cy, cx - 3, cy - 3, 26)
        t = y / h
        out = [((0, 0, 0), art.cov(art.sd_round_rect(x, y, cx, cy + 3, cx - 3, cy - 3, 26)) * 0.45)]
        out.append((art.mix((34, 36, 74), (14, 14, 34), t), art.cov(d) * 0.97))
        if d < -12:
            return out  # the field: nothing else reaches the middle
        out.append((art.mix(art.GOLD, art.GOLD_DARK, t), art.cov(max(d, -(d + 3.5)))))
        inner = d + 9
        out.append((art.mix(art.GOLD_DARK, (90, 62, 30), t), art.cov(max(inner, -(inner + 1.5))) * 0.9))
        out.append(((255, 236, 190), art.cov(max(d + 3.5, -(d + 5))) * 0.25 * (1 - t)))
        for px, py in ((CORNER, CORNER), (w - CORNER, CORNER), (CORNER, h - CORNER), (w - CORNER, h - CORNER)):
            if abs(x - px) < 14 and abs(y - py) < 14:
                out.append((art.GOLD, art.cov(abs(x - px) + abs(y - py) - 9)))
                out.append(((120, 40, 40), art.cov(art.sd_circle(x, y, px, py, 3.2))))
        return out
    return w, h, fn


FRAMES = [
    ("board_bgmap.png", board(640, 835)),
    ("board_big.png", board(560, 840)),
    ("board_middle.png", board(560, 660)),
    ("board_small.png", board(560, 340)),
]


def main():
    # The main frame's generator packs, writes and checks a sheet; it is pointed at this sheet's frames.
    art.FRAMES, art.SHEET = FRAMES, SHEET
    return art.main()


if __name__ == "__main__":
    sys.exit(main())
