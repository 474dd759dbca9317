#!/usr/bin/env python3
"""Draws the workshop popups' sprite sheet resources/sheets/Workshop.png with its frame table Workshop.json.

Stand-in art in the style of the main frame's sheet (whose drawing helpers it uses): the green and red arrows
that show how a refined value moved, the padlock of a locked refine row and the plate of its toggle, and the
open, empty pore that waits for a gem.

Deterministic and standard library only: running it twice gives the same bytes.

    tools/gen_workshop_art.py            write the sheet
    tools/gen_workshop_art.py --check    exit 1 when the committed files differ from what the script makes
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_frame_art as art  # noqa: E402

SHEET = "Workshop"


def arrow(up, colour):
    """A thick arrow 28 x 32 pointing up or down."""
    w, h = 28, 32

    def fn(x, y):
        yy = y if not up else h - y  # measured from the tip
        head = max(abs(x - w / 2) - (yy - 2) * 0.75, yy - 16, -(yy - 2))
        stem = max(abs(x - w / 2) - 5, yy - (h - 2), -(yy - 14))
        d = min(head, stem)
        dark = tuple(int(v * 0.55) for v in colour)
        return [((0, 0, 0), art.cov(d - 1.5) * 0.4), (art.mix(colour, dark, y / h), art.cov(d)),
                ((255, 255, 255), art.cov(max(d, -(d + 1.2))) * 0.5)]
    return w, h, fn


def padlock():
    """A golden padlock 32 x 36."""
    w, h = 32, 36

    def fn(x, y):
        body = art.sd_round_rect(x, y, w / 2, 24, 12, 10, 3)
        shackle = max(abs(art.sd_circle(x, y, w / 2, 13, 8)) - 2.2, y - 16)
        legs = max(abs(abs(x - w / 2) - 8) - 2.2, y - 22, -(y - 12))
        d = min(body, shackle, legs)
        hole = art.sd_circle(x, y, w / 2, 23, 2.6)
        return [((0, 0, 0), art.cov(d - 1.5) * 0.4), (art.mix((255, 222, 110), (190, 130, 30), y / h), art.cov(d)),
                ((90, 50, 10), art.cov(hole))]
    return w, h, fn


def lock_plate():
    return art.panel(48, 48, 10, (86, 70, 52), (46, 34, 24), 1.0, rim=(200, 170, 110))


def open_pore():
    """An open pore: a dark hollow ring on a light plate, with a plus in it."""
    size = 100
    c = size / 2

    def fn(x, y):
        plate = art.sd_round_rect(x, y, c, c, 46, 46, 10)
        hollow = art.sd_circle(x, y, c, c, 30)
        plus = min(max(abs(x - c) - 12, abs(y - c) - 3), max(abs(x - c) - 3, abs(y - c) - 12))
        return [((0, 0, 0), art.cov(plate - 1.5) * 0.4),
                (art.mix((120, 104, 86), (70, 58, 46), y / size), art.cov(plate)),
                ((34, 26, 22), art.cov(hollow)), ((150, 130, 100), art.cov(max(hollow, -(hollow + 2.5)))),
                ((150, 220, 140), art.cov(plus))]
    return size, size, fn


FRAMES = [
    ("icon_arrow_up.png", arrow(True, (90, 220, 90))),
    ("icon_arrow_down.png", arrow(False, (230, 70, 60))),
    ("icon_lock.png", padlock()),
    ("board_lock.png", lock_plate()),
    ("board_chooseprop.png", open_pore()),
]


def main():
    art.FRAMES, art.SHEET = FRAMES, SHEET
    return art.main()


if __name__ == "__main__":
    sys.exit(main())
