#!/usr/bin/env python3
"""Draws the chat window's sprite sheet resources/sheets/Chat.png with its frame table Chat.json.

Stand-in art in the style of the main frame's sheet (whose drawing helpers it uses): the speech bubble that a
player's line sits in, the red and blue channel tab plates, and the 65 faces of the face picker. Each face is a
small round head whose colour, eyes and mouth follow from its number, so every face is told apart from the
others at a glance and in a line.

Deterministic and standard library only: running it twice gives the same bytes.

    tools/gen_chat_art.py            write the sheet
    tools/gen_chat_art.py --check    exit 1 when the committed files differ from what the script makes
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_frame_art as art  # noqa: E402

SHEET = "Chat"

# Face colours, eyes and mouths; a face's number picks one of each.
SKINS = [(250, 212, 82), (246, 170, 74), (236, 120, 110), (150, 206, 110), (120, 180, 236), (200, 150, 230),
         (244, 236, 210)]
EYES = ["dot", "wide", "happy", "wink", "closed"]
MOUTHS = ["smile", "grin", "flat", "open", "frown", "tongue", "o"]


def bubble(w, h):
    """A light rounded bubble with a small tail at the upper left (the speaker's name stands above it)."""
    def fn(x, y):
        body = art.sd_round_rect(x, y, w / 2 + 2, h / 2 + 3, w / 2 - 4, h / 2 - 6, 12)
        # the tail: a small triangle pointing up-left from the body's upper edge
        tail = max(-(x - 8), (x - 8) * 0.9 - (y - 2) * 1.2 - 8, (y - 2) - 12 + (x - 8) * 0.0)
        tail = max(tail, -(y - 2))
        d = min(body, tail)
        out = [((0, 0, 0), art.cov(d - 1.5) * 0.3)]
        out.append((art.mix((62, 70, 112), (40, 46, 84), y / h), art.cov(d)))
        out.append(((170, 182, 230), art.cov(max(d, -(d + 1.6)))))
        return out
    return w, h, fn


def tab_plate(top, bottom, rim):
    return art.panel(130, 56, 14, top, bottom, 1.0, rim=rim)


def face(number):
    size = 28
    c = size / 2
    # Colour and eyes repeat after 35 faces; the mouth is shifted then, so no two faces are alike.
    k = number - 1
    skin = SKINS[k % len(SKINS)]
    eyes = EYES[(k // len(SKINS)) % len(EYES)]
    mouth = MOUTHS[(k + 3 * (k // 35)) % len(MOUTHS)]
    ink = (50, 30, 20)

    def eye_d(x, y, ex):
        ey = c - 3
        if eyes == "dot":
            return art.sd_circle(x, y, ex, ey, 1.8)
        if eyes == "wide":
            return min(abs(art.sd_circle(x, y, ex, ey, 2.6)) - 0.7, art.sd_circle(x, y, ex, ey, 1.0))
        if eyes == "happy":
            arc = abs(math.hypot(x - ex, y - (ey + 1.5)) - 2.4) - 0.7
            return arc if y < ey + 1.0 else 9
        if eyes == "wink" and ex > c:
            return max(abs(y - ey) - 0.7, abs(x - ex) - 2.4)
        if eyes == "closed":
            arc = abs(math.hypot(x - ex, y - (ey - 1.5)) - 2.4) - 0.7
            return arc if y > ey - 1.0 else 9
        return art.sd_circle(x, y, ex, ey, 1.8)

    def mouth_d(x, y):
        my = c + 5
        if mouth == "smile":
            arc = abs(math.hypot(x - c, y - (my - 4)) - 5) - 0.8
            return arc if y > my - 2.5 else 9
        if mouth == "grin":
            return art.sd_round_rect(x, y, c, my, 5, 2, 1.5) if y > my - 2 else 9
        if mouth == "flat":
            return max(abs(y - my) - 0.8, abs(x - c) - 4)
        if mouth == "open":
            return art.sd_circle(x, y, c, my, 2.8)
        if mouth == "frown":
            arc = abs(math.hypot(x - c, y - (my + 4)) - 5) - 0.8
            return arc if y < my + 1.5 else 9
        if mouth == "tongue":
            return min(max(abs(y - my) - 0.8, abs(x - c) - 4), art.sd_circle(x, y, c + 1, my + 2, 2))
        return abs(art.sd_circle(x, y, c, my, 2.2)) - 0.8

    def fn(x, y):
        d = art.sd_circle(x, y, c, c, c - 1.5)
        out = [((0, 0, 0), art.cov(art.sd_circle(x, y, c, c + 1, c - 1.5)) * 0.35)]
        out.append((art.mix(skin, tuple(v * 0.75 for v in skin), y / size), art.cov(d)))
        out.append(((110, 70, 30), art.cov(max(d, -(d + 1.2)))))
        out.append((ink, art.cov(min(eye_d(x, y, c - 4.5), eye_d(x, y, c + 4.5)))))
        tongue = mouth == "tongue" and art.sd_circle(x, y, c + 1, c + 7, 2) < 0
        out.append(((200, 40, 60) if tongue else ink, art.cov(mouth_d(x, y))))
        sheen = math.hypot((x - c + 3) / 5, (y - c + 6) / 2.5) - 1
        out.append(((255, 255, 255), art.clamp(-sheen * 2) * 0.3))
        return out
    return size, size, fn


FRAMES = [
    ("ease_qipao.png", bubble(64, 64)),
    ("board_guildinfo_red_btn.png", tab_plate((196, 74, 58), (112, 30, 28), (240, 200, 150))),
    ("board_guildinfo_bule_btn.png", tab_plate((76, 118, 204), (32, 52, 116), (200, 220, 255))),
] + [("face_%02d.png" % n, face(n)) for n in range(1, 66)]


def main():
    art.FRAMES, art.SHEET = FRAMES, SHEET
    return art.main()


if __name__ == "__main__":
    sys.exit(main())
