#!/usr/bin/env python3
"""Draws the sprite sheet of the tasks tab, the mail popup and the compensation popup:
resources/sheets/Tasks.png with its frame table Tasks.json.

Stand-in art in the style of the main frame's sheet (whose drawing helpers it uses): panels and rows, the
activity bar, the five chests closed, ready and claimed (open), the claim and go buttons, the list tabs, the
mail row board, date plate and parcel, the popup boards and a few icons. The chests' previews draw the item
pictures of the item icon sheet, which owns every "prop_<id>.png"; the red "button_killboss.png" is this sheet's
and serves the stage map's sweep button too.

Deterministic and standard library only: running it twice gives the same bytes.

    tools/gen_tasks_art.py            write the sheet
    tools/gen_tasks_art.py --check    exit 1 when the committed files differ from what the script makes
"""
import importlib.util
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
_found = importlib.util.spec_from_file_location("gen_frame_art", os.path.join(HERE, "gen_frame_art.py"))
art = importlib.util.module_from_spec(_found)
_found.loader.exec_module(art)

SHEET = "Tasks"
GOLD, GOLD_DARK = art.GOLD, art.GOLD_DARK
clamp, mix, cov = art.clamp, art.mix, art.cov
sd_round_rect, sd_circle = art.sd_round_rect, art.sd_circle

# Chest tiers from wood to gold.
CHEST_COLOURS = [((150, 96, 52), (92, 56, 30)), ((70, 130, 90), (34, 70, 46)), ((64, 104, 180), (30, 48, 100)),
                 ((150, 70, 190), (76, 30, 110)), ((240, 176, 60), (170, 100, 24))]


def chest(w, h, body, lid, glow):
    def fn(x, y):
        out = []
        s = 0.86 if glow else 1.0  # a ready chest stands a little smaller inside its halo
        box = sd_round_rect(x, y, w / 2, h * 0.66, w * 0.40 * s, h * 0.26 * s, 5)
        top0 = sd_round_rect(x, y, w / 2, h * 0.34 - 4, w * 0.42 * s, h * 0.14 * s, 7)
        if glow:
            edge = max(min(box, top0), 0.0)
            out.append(((255, 214, 90), clamp(1 - edge / 11) ** 1.4))
            out.append(((255, 250, 220), clamp(1 - edge / 4) * 0.9))
        out.append(((0, 0, 0), cov(sd_round_rect(x, y, w / 2, h * 0.70, w * 0.40, h * 0.26, 5)) * 0.35))
        out.append((mix(body, lid, (y - h * 0.4) / (h * 0.5)), cov(box)))
        top = top0 if glow else sd_round_rect(x, y, w / 2, h * 0.34, w * 0.42, h * 0.14, 7)
        out.append((mix(body, lid, 0.2), cov(top)))
        for band in (box, top):
            out.append((GOLD, cov(max(band, -(band + 2.2)))))
        out.append((GOLD, cov(max(sd_round_rect(x, y, w / 2, h * 0.5, 4, h * 0.36, 1), min(box, top)))))
        out.append(((255, 236, 160), cov(sd_circle(x, y, w / 2, h * 0.55, 5))))
        if glow:
            out.append(((255, 250, 210), cov(sd_round_rect(x, y, w / 2, h * 0.43, w * 0.36, 2.5, 2)) * 0.9))
        return out
    return w, h, fn


def star(size, colour):
    c = size / 2

    def fn(x, y):
        a = math.atan2(y - c, x - c) + math.pi / 2
        r = math.hypot(x - c, y - c)
        k = (math.cos(5 * a) + 1) / 2
        edge = c * (0.45 + 0.5 * k) - 1
        d = r - edge
        return [(GOLD_DARK, cov(d)), (colour, cov(d + 2)), ((255, 255, 230), cov(sd_circle(x, y, c * 0.8, c * 0.75, c * 0.16)) * 0.7)]
    return size, size, fn


def scroll_icon(size):
    def fn(x, y):
        paper = sd_round_rect(x, y, size / 2, size / 2, size * 0.30, size * 0.36, 4)
        out = [((0, 0, 0), cov(paper - 2) * 0.3), ((236, 220, 180), cov(paper))]
        for ry in (0.16, 0.84):
            out.append(((170, 120, 70), cov(sd_round_rect(x, y, size / 2, size * ry, size * 0.36, size * 0.06, 3))))
        for i in range(4):
            line = sd_round_rect(x, y, size / 2, size * (0.32 + i * 0.12), size * 0.18, 1.2, 1)
            out.append(((120, 90, 60), cov(line)))
        return out
    return size, size, fn


def banner_icon(size):
    def fn(x, y):
        pole = sd_round_rect(x, y, size * 0.28, size / 2, 2.5, size * 0.42, 2)
        flag = max(sd_round_rect(x, y, size * 0.56, size * 0.36, size * 0.26, size * 0.22, 3),
                   -((size * 0.82 - x) - abs(y - size * 0.36) * 0.6) + 2 if x > size * 0.7 else -1e9)
        out = [((110, 80, 50), cov(pole)), ((200, 50, 40), cov(flag)), (GOLD, cov(max(flag, -(flag + 1.5))))]
        out.append((GOLD, cov(sd_circle(x, y, size * 0.28, size * 0.1, 4))))
        return out
    return size, size, fn


def help_icon(size):
    c = size / 2

    def fn(x, y):
        d = sd_circle(x, y, c, c, c - 2)
        out = [((40, 90, 150), cov(d)), (GOLD, cov(max(d, -(d + 3))))]
        # the hook: the upper three quarters of a ring, then a short stem and the dot
        ring_d = abs(math.hypot(x - c, y - c * 0.78) - c * 0.27) - 3.0
        open_side = (x < c and y > c * 0.78)
        hook = ring_d if not open_side else 1e9
        stem = sd_round_rect(x, y, c, c * 1.16, 3.0, c * 0.13, 2)
        dot = sd_circle(x, y, c, c * 1.52, 3.4)
        out.append(((255, 255, 255), cov(min(hook, stem, dot))))
        return out
    return size, size, fn


def mail_row(w, h):
    def fn(x, y):
        d = sd_round_rect(x, y, w / 2, h / 2, w / 2 - 2, h / 2 - 3, 14)
        out = [((0, 0, 0), cov(d - 2) * 0.3)]
        out.append((mix((64, 48, 88), (30, 24, 46), y / h), cov(d) * 0.95))
        out.append((mix(GOLD, GOLD_DARK, y / h), cov(max(d, -(d + 2.5)))))
        # a soft sheen along the top edge; the row's text and buttons fill the rest
        out.append(((255, 240, 210), cov(d + 6) * 0.07 * clamp(1 - y / (h * 0.35))))
        return out
    return w, h, fn


def open_chest(w, h, body, lid):
    """A chest already claimed: lid thrown back, empty inside, its colours faded."""
    body = mix(body, (96, 92, 104), 0.45)
    lid = mix(lid, (60, 56, 66), 0.45)
    rim = mix(GOLD, (140, 130, 120), 0.5)

    def fn(x, y):
        box = sd_round_rect(x, y, w / 2, h * 0.68, w * 0.40, h * 0.24, 5)
        inside = sd_round_rect(x, y, w / 2, h * 0.45, w * 0.36, h * 0.07, 4)
        back = sd_round_rect(x, y, w / 2, h * 0.24, w * 0.38, h * 0.12, 6)
        out = [((0, 0, 0), cov(sd_round_rect(x, y, w / 2, h * 0.72, w * 0.40, h * 0.24, 5)) * 0.3)]
        out.append((mix(lid, body, 0.3), cov(back)))
        out.append((rim, cov(max(back, -(back + 2.0)))))
        out.append((mix(body, lid, (y - h * 0.4) / (h * 0.5)), cov(box)))
        out.append((rim, cov(max(box, -(box + 2.2)))))
        out.append(((18, 12, 20), cov(inside)))
        out.append((rim, cov(max(sd_round_rect(x, y, w / 2, h * 0.70, 3.5, h * 0.22, 1), box))))
        return out
    return w, h, fn


def parcel(size):
    """The gift on the mail's claim button: a wrapped box with a ribbon and a bow."""
    c = size / 2

    def fn(x, y):
        box = sd_round_rect(x, y, c, size * 0.64, size * 0.36, size * 0.26, 4)
        lid = sd_round_rect(x, y, c, size * 0.38, size * 0.42, size * 0.08, 3)
        ribbon = max(abs(x - c) - size * 0.07, min(box, lid))
        loop_l = abs(math.hypot((x - c + size * 0.14) / 1.5, y - size * 0.22) - size * 0.09) - 2.2
        loop_r = abs(math.hypot((x - c - size * 0.14) / 1.5, y - size * 0.22) - size * 0.09) - 2.2
        out = [((0, 0, 0), cov(min(box, lid) - 2) * 0.35)]
        out.append((mix((210, 60, 70), (130, 24, 40), (y - size * 0.3) / (size * 0.6)), cov(box)))
        out.append(((232, 84, 90), cov(lid)))
        out.append(((255, 226, 120), cov(ribbon)))
        out.append(((255, 226, 120), cov(min(loop_l, loop_r))))
        out.append(((255, 244, 190), cov(sd_circle(x, y, c, size * 0.27, size * 0.05))))
        return out
    return size, size, fn


FRAMES = [
    ("board_tasks.png", art.panel(96, 96, 20, (34, 32, 64), (16, 14, 32), 0.92, rim_w=3.0)),
    ("board_task_head.png", art.panel(72, 72, 16, (70, 46, 86), (32, 22, 46), 0.95)),
    ("board_taskcell.png", art.panel(64, 64, 14, (58, 50, 92), (28, 24, 50), 0.95)),
    ("board_mail.png", art.panel(96, 96, 22, (42, 36, 70), (18, 16, 34), 0.97, rim_w=3.5)),
    ("board_mail_inner.png", art.panel(48, 48, 10, (0, 0, 0), (0, 0, 0), 0.40, rim=GOLD_DARK, rim_w=1.5)),
    ("board_mername.png", art.ribbon(150, 32, (36, 110, 116), (16, 60, 66))),
    ("title_mail.png", art.ribbon(300, 60, (168, 44, 40), (92, 18, 22))),
    ("task_title_back.png", art.ribbon(300, 36, (60, 44, 90), (30, 22, 50))),
    ("button_tab_task.png", art.panel(64, 60, 16, (52, 58, 104), (24, 26, 56), 1.0)),
    ("button_tab_task_on.png", art.panel(64, 60, 16, (196, 146, 60), (124, 78, 24), 1.0, rim=(255, 236, 180))),
    ("button_reward.png", art.panel(64, 56, 16, (250, 196, 80), (186, 110, 30), 1.0, rim=(255, 238, 180))),
    ("button_killboss.png", art.panel(64, 56, 16, (200, 70, 56), (110, 26, 26), 1.0)),
    ("button_blue.png", art.panel(64, 64, 18, (70, 110, 190), (30, 50, 110), 1.0)),
    # The popup kit's red button, drawn as the kit's sheet draws it: the item, task and raid screens show it
    # without the kit's sheet, and the update screen shows the kit's sheet without this one.
    ("Event_btn_01.png", art.panel(144, 50, 14, (200, 70, 56), (110, 26, 26), 1.0)),
    ("loading_task_1.png", art.bar(60, 30, (10, 10, 20), (10, 10, 20))),
    ("loading_task_2.png", art.bar(512, 18, (250, 170, 40), (255, 230, 110))),
    ("icon_activity.png", star(40, (255, 206, 80))),
    ("icon_task_holder.png", art.round_button(96, (74, 80, 130), (28, 30, 60))),
    ("icon_task_daily.png", scroll_icon(60)),
    ("icon_task_main.png", banner_icon(60)),
    ("icon_help_round.png", help_icon(56)),
    ("board_equipchoose.png", mail_row(496, 161)),
    ("icon_mail_gift.png", parcel(48)),
]
for i, (body, lid) in enumerate(CHEST_COLOURS, 1):
    FRAMES.append(("box_task_%d.png" % i, chest(76, 70, body, lid, False)))
    FRAMES.append(("box_task_%d_2.png" % i, chest(76, 70, body, lid, True)))
    FRAMES.append(("box_task_%d_3.png" % i, open_chest(76, 70, body, lid)))


def main():
    # The main frame's generator packs, writes and checks a sheet; it is pointed at this sheet's frames.
    art.FRAMES, art.SHEET = FRAMES, SHEET
    return art.main()


if __name__ == "__main__":
    sys.exit(main())
