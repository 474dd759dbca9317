#!/usr/bin/env python3
"""Writes the guild war's two large layouts: resources/layouts/guild/war/GuildWarLayer.json (the war page with its
main, last-season and teams panels) and BattleListLayer.json (the 32-guild bracket: 32 slot buttons, the 60
winner lines and the champion's name, over a grey skeleton of the whole tree).

The bracket's places follow the war's place rule: slots 1-16 stand down the left side and 17-32 down the right,
each round's places halfway between the two places that meet in it, the final in the middle.

Deterministic and standard library only.

    tools/gen_guild_war_layouts.py            write the layouts
    tools/gen_guild_war_layouts.py --check    exit 1 when the committed files differ from what the script makes
"""
import json
import os
import sys

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "layouts", "guild", "war")

WHITE = [255, 255, 255]
CREAM = [255, 236, 190]
GOLD = [255, 200, 60]
GREY = [90, 92, 120]
OUTLINE = [0, 0, 0, 255]
FONT = "DejaVuSans-Bold"


def label(name, text, pos, size=20, color=WHITE, anchor=None, visible=True):
    node = {"type": "Label", "name": name, "text": text, "fontSize": size, "fontName": FONT, "position": pos,
            "color": color, "outline": OUTLINE}
    if anchor:
        node["anchor"] = anchor
    if not visible:
        node["visible"] = False
    return node


def button(name, handler, pos, size=(140, 50), frame="Event_btn_03.png", tag=None, title="", title_size=20):
    node = {"type": "Button", "name": name, "frame": frame, "insets": 12, "size": list(size), "position": pos,
            "handler": handler, "title": title, "titleSize": title_size, "titleColor": WHITE}
    if tag is not None:
        node["tag"] = tag
    return node


def icon_button(name, handler, pos, glyph):
    return {"type": "Button", "name": name, "frame": "frame_round_small.png", "size": [60, 60], "position": pos,
            "handler": handler,
            "children": [{"type": "Label", "text": glyph, "fontSize": 30, "fontName": FONT, "position": [30, 31],
                          "color": [255, 220, 140], "outline": [50, 26, 6, 255]}]}


def board(pos, size):
    return {"type": "Scale9Sprite", "frame": "board_guildpanel.png", "insets": 16, "size": list(size), "position": pos}


def title(name, pos, width=360):
    return [{"type": "Scale9Sprite", "frame": "board_wartitle.png", "insets": 18, "size": [width, 56], "position": pos},
            label(name, "", pos, 26, CREAM)]


def page():
    main = {"type": "Layer", "name": "mGuildWarLayer", "size": [640, 960], "position": [0, 0], "children": [
        board([320, 480], [610, 700]),
        *title("lbTitleGuildWar", [320, 800]),
        icon_button("mGoBackGuid", "onClickCloseGuildWar", [60, 800], "\u2190"),
        icon_button("mGuidWarHelp", "onClickGuidWarHelp", [580, 800], "?"),
        label("mNextWarTime", "", [320, 752], 20, GOLD),
        label("mNextWarShengTime", "", [320, 724], 18, WHITE),
        label("mCostDes", "", [40, 692], 18, CREAM, [0, 0.5]),
        label("mMyExtandDes", "", [600, 692], 18, CREAM, [1, 0.5]),
        {"type": "Layer", "name": "layer_paiming_title", "size": [580, 34], "position": [30, 646], "children": [
            {"type": "Scale9Sprite", "frame": "board_guildthings.png", "insets": 10, "size": [580, 34],
             "position": [290, 17]},
            label("lbGuildHomeRank", "", [50, 17], 18, CREAM),
            label("lbGuildHomeName", "", [193, 17], 18, CREAM),
            label("lbGuildHomePower", "", [353, 17], 18, CREAM)]},
        {"type": "Node", "name": "scrollLayer", "size": [580, 370], "position": [30, 272]},
        label("lbGuHit", "", [40, 248], 18, [120, 255, 120], [0, 0.5]),
        label("lbGuHp", "", [240, 248], 18, [120, 255, 120], [0, 0.5]),
        label("lbGuNum", "", [40, 222], 18, CREAM, [0, 0.5]),
        button("btStandings", "onCilckStandings", [92, 168], (138, 50)),
        button("btLastStandings", "onClickLastStandings", [244, 168], (138, 50)),
        button("btRewardb", "onClickRewardb", [396, 168], (138, 50)),
        button("mBtnGroup", "onGuildTeamGroup", [548, 168], (138, 50)),
    ]}
    last = {"type": "Layer", "name": "LastbattlefieldLayer", "size": [640, 960], "position": [0, 0],
            "visible": False, "children": [
                board([320, 480], [610, 700]),
                *title("lbTitleGuildWar02", [320, 800]),
                icon_button("mGoBackToGuid", "onClickGoBackToGuid", [60, 800], "\u2190"),
                label("mNextWarTime11", "", [320, 748], 18, CREAM),
                {"type": "Node", "name": "scrollLayerLast", "size": [580, 480], "position": [30, 236]},
                button("btShangjieZhanbao", "onClickLastZhanbao", [320, 180], (220, 54)),
            ]}
    teams = {"type": "Layer", "name": "mGuildWarGroupManagerLayer", "size": [640, 960], "position": [0, 0],
             "visible": False, "children": [
                 board([320, 480], [610, 700]),
                 *title("lbTitleGuildWarTeamManage", [320, 800]),
                 icon_button("mCloseGuildWarGroupsManager", "onCloseGuildWarGroupManagerLayer", [580, 800], "\u2715"),
                 button("btChooseGroup1", "onCilckChooseGroup", [96, 746], (130, 50), tag=1),
                 button("btChooseGroup2", "onCilckChooseGroup", [238, 746], (130, 50), tag=2),
                 button("btChooseGroup3", "onCilckChooseGroup", [380, 746], (130, 50), tag=3),
                 button("btGuWu", "onClickGuwu", [544, 746], (130, 50), frame="Event_btn_02.png"),
                 label("mGuildTeamNameTitle", "", [320, 706], 18, CREAM),
                 {"type": "Node", "name": "mWarTeamLayer", "size": [570, 530], "position": [35, 160]},
             ]}
    return {"root": {"type": "Layer", "name": "guildWarPage", "size": [640, 960], "children": [main, last, teams]}}


# The bracket: 580 x 660, slots 40 apart from the top, line columns 25 apart towards the middle.
WIDTH, HEIGHT = 580, 660
SLOT_W, SLOT_H = 116, 34
COLUMN = [121 + 25 * r for r in range(5)]  # x where round r+1's line starts, left half
LINE = 3


def slot_y(i):
    return 630 - 40 * ((i - 1) % 16)


def place_y(round_, place):
    """Centre height of place `place` (1-based, across both halves) of round `round_`."""
    if round_ == 1:
        return slot_y(place)
    return (place_y(round_ - 1, 2 * place - 1) + place_y(round_ - 1, 2 * place)) / 2


def places(round_):
    return 2 ** (6 - round_)


def mirror(x, left):
    return x if left else WIDTH - x


def bar(x0, x1, y0, y1, color, name=None):
    """A line from (x0, y0) across to x1, then up or down to y1, as two thin bars."""
    lo, hi = min(x0, x1), max(x0, x1)
    parts = [{"type": "ColorLayer", "color": color, "size": [hi - lo + LINE / 2, LINE],
              "position": [lo, y0 - LINE / 2]}]
    if y1 != y0:
        bottom, top = min(y0, y1), max(y0, y1)
        parts.append({"type": "ColorLayer", "color": color, "size": [LINE, top - bottom + LINE / 2],
                      "position": [x1 - LINE / 2, bottom - LINE / 4]})
    node = {"type": "Node", "size": [WIDTH, HEIGHT], "position": [0, 0], "children": parts}
    if name:
        node["name"] = name
        node["visible"] = False
    return node


def line_of(round_, place, color, name=None):
    half = places(round_) // 2
    left = place <= half
    y0 = place_y(round_, place)
    # A semi-final winner reaches its side of the final, in the middle; every other winner the next place.
    y1 = (place_y(4, 1) + place_y(4, 2)) / 2 if round_ == 4 else place_y(round_ + 1, (place + 1) // 2)
    return bar(mirror(COLUMN[round_ - 1], left), mirror(COLUMN[round_], left), y0, y1, color, name)


def bracket():
    skeleton, lines, slots = [], [], []
    for round_, prefix in ((1, "imline32_"), (2, "imline16_"), (3, "imline8_"), (4, "imline4_")):
        for p in range(1, places(round_) + 1):
            skeleton.append(line_of(round_, p, GREY))
            lines.append(line_of(round_, p, GOLD, prefix + str(p)))
    # The final between the two semi-final columns.
    mid = (place_y(4, 1) + place_y(4, 2)) / 2
    skeleton.append(bar(COLUMN[4], WIDTH - COLUMN[4], mid, mid, GREY))
    for i in range(1, 33):
        left = i <= 16
        slots.append({"type": "Button", "name": "btBattleReport%d" % i, "frame": "board_warslot.png", "insets": 8,
                      "size": [SLOT_W, SLOT_H], "position": [mirror(4 + SLOT_W / 2, left), slot_y(i)],
                      "handler": "onClickBattleReport", "tag": i, "title": "", "titleSize": 14,
                      "titleColor": WHITE})
    champion = [{"type": "Sprite", "frame": "frame_round_red.png", "position": [WIDTH / 2, mid + 62], "scale": 0.6},
                {"type": "Label", "text": "\u265b", "fontSize": 26, "fontName": FONT, "position": [WIDTH / 2, mid + 64],
                 "color": [255, 220, 140], "outline": [50, 26, 6, 255]},
                label("lbChampion", "", [WIDTH / 2, mid + 24], 20, GOLD, visible=False)]
    return {"root": {"type": "Layer", "name": "battleList", "size": [WIDTH, HEIGHT],
                     "children": skeleton + lines + slots + champion}}


def main():
    check = "--check" in sys.argv
    files = {"GuildWarLayer.json": page(), "BattleListLayer.json": bracket()}
    os.makedirs(OUT, exist_ok=True)
    differ = False
    for name, doc in files.items():
        text = json.dumps(doc, indent=1, ensure_ascii=False) + "\n"
        path = os.path.join(OUT, name)
        if check:
            with open(path, encoding="utf-8") as f:
                differ |= f.read() != text
        else:
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
    return 1 if differ else 0


if __name__ == "__main__":
    sys.exit(main())
