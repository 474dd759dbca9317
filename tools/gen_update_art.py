#!/usr/bin/env python3
"""Draws the update screen's sprite sheet resources/sheets/AssetsUpdata.png with its frame table AssetsUpdata.json.

The update screen empties the frame cache and loads only this sheet, and the loading scene shows its background and
logo too, so the sheet carries everything both draw: the background "MainBack.png", the game's crest "pic_logo.png",
the button "button_creatname.png" and the loading bar "pic_enterloading01.png" / "pic_enterloading02.png". All but
the crest are drawn with the login road's generator, in its style; the bar's two frames are the login sheet's own
drawings, so a frame that both sheets name looks the same whichever sheet was loaded last. The loading scene also
puts "pic_updownboard.png" above the top edge and, flipped, below the bottom edge of the canvas, where a window
taller than the canvas shows them: a night-blue strip with a gold edge along the side that meets the canvas.

Deterministic and standard library only: running it twice gives the same bytes.

    tools/gen_update_art.py            write the sheet
    tools/gen_update_art.py --check    exit 1 when the committed files differ from what the script makes
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_login_art as login  # noqa: E402

SHEET = "AssetsUpdata"
SHARED_WITH_LOGIN = ("pic_enterloading01.png", "pic_enterloading02.png")


def crest(w, h):
    """The game's crest: a gold-rimmed shield with a castle in gold, spread wings on both sides and the gem above."""
    poly, vgrad = login.sd_polygon, login.vgrad
    gold, gold_dark, gold_light = login.GOLD, login.GOLD_DARK, login.GOLD_LIGHT
    cx, top, bottom = w / 2, 44, h - 8
    shield = [(cx - 62, top), (cx + 62, top), (cx + 62, top + 70), (cx, bottom), (cx - 62, top + 70)]

    def draw(c):
        box = (0, 0, w, h)
        for side in (-1, 1):
            # three feathers per wing, the longest on top
            for k, (reach, rise, drop) in enumerate(((150, 36, 10), (128, 10, 30), (100, -14, 48))):
                root = top + 18 + k * 22
                tip_x = cx + side * reach
                pts = [(cx + side * 50, root), (tip_x, root - rise), (tip_x - side * 26, root - rise + 22),
                       (cx + side * 56, root + drop)]
                c.shape(lambda x, y, p=pts: poly(x, y, p), box, vgrad(gold_light, gold, root - rise, root + drop))
                c.shape(lambda x, y, p=pts: max(poly(x, y, p), -(poly(x, y, p) + 1.5)), box, gold_dark, 0.8)
        c.shape(lambda x, y: poly(x, y, [(px, py + 4) for px, py in shield]), box, (0, 0, 0), 0.35)
        c.shape(lambda x, y: poly(x, y, shield), box, vgrad((60, 40, 100), (20, 14, 44), top, bottom))
        c.shape(lambda x, y: max(poly(x, y, shield), -(poly(x, y, shield) + 5)), box,
                vgrad(gold_light, gold_dark, top, bottom))
        # the castle: a keep between two towers, each with a pointed roof
        base = top + 108
        for tx, tw, th in ((cx - 30, 16, 46), (cx - 12, 24, 66), (cx + 14, 16, 46)):
            c.shape(lambda x, y, a=(tx, tw, th): login.sd_round_rect(x, y, a[0] + a[1] / 2, base - a[2] / 2,
                                                                     a[1] / 2, a[2] / 2, 1), box, gold)
            roof = [(tx - 3, base - th), (tx + tw / 2, base - th - 22), (tx + tw + 3, base - th)]
            c.shape(lambda x, y, p=roof: poly(x, y, p), box, gold_light)
        c.shape(lambda x, y: login.sd_round_rect(x, y, cx, base - 14, 4, 7, 3), box, (40, 26, 60))
        gem = [(cx, top - 36), (cx + 20, top - 12), (cx, top + 10), (cx - 20, top - 12)]
        c.shape(lambda x, y: poly(x, y, gem), box, vgrad((150, 230, 255), (40, 110, 200), top - 36, top + 10))
        c.shape(lambda x, y: max(poly(x, y, gem), -(poly(x, y, gem) + 2.5)), box, gold)
    return w, h, draw


def side_board(w, h):
    """The strip beyond the canvas's top edge; its bottom edge meets the canvas and carries a gold line."""
    def draw(c):
        box = (0, 0, w, h)
        c.shape(lambda x, y: -1e9, box, login.vgrad((8, 10, 28), (26, 30, 66), 0, h))
        c.shape(lambda x, y: abs(y - (h - 5)) - 2, box, login.GOLD)
        c.shape(lambda x, y: abs(y - (h - 11)) - 0.8, box, login.GOLD_DARK, 0.8)
    return w, h, draw


def frames(from_login):
    out = [
        ("MainBack.png", login.background(640, 960)),
        ("pic_logo.png", crest(400, 200)),
        ("button_creatname.png", login.rimmed_plate(257, 79, 24, (82, 126, 230), (30, 50, 140))),
        ("pic_updownboard.png", side_board(640, 200)),
    ]
    out.extend((name, from_login[name]) for name in SHARED_WITH_LOGIN)
    return out


def main():
    # The login generator packs, writes and checks the sheet; it is pointed at this sheet's frames, without the
    # figures' skeleton files that belong to its own sheet.
    from_login = dict(login.frames())
    login.frames = lambda: frames(from_login)
    login.SHEET, login.FIGURE_FILES = SHEET, {}
    return login.main()


if __name__ == "__main__":
    sys.exit(main())
