#!/usr/bin/env python3
"""Writes the layouts of the activity tab's event panels (ranking tribute, flash sale, treasure hunt, gem workshop)
under resources/layouts/events/: the panels, their rows and their popups, in the layout format of docs/layouts.md.

The panels share one frame (the tab's panel area, 640 x 620 at y 136) and one look, so they are written from the
helpers below rather than by hand. Deterministic: running it twice gives the same bytes.

    tools/gen_event_panel_layouts.py            write the layouts
    tools/gen_event_panel_layouts.py --check    exit 1 when the committed files differ from what the script makes
"""
import json
import os
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "layouts", "events")
CREAM, GOLDEN, WHITE = [255, 236, 190], [255, 214, 120], [255, 255, 255]
OUTLINE = [30, 18, 8, 255]


def label(name, pos, size=17, anchor=None, width=0, color=None, align=None):
    n = {"type": "Label", "text": "", "fontSize": size, "fontName": "DejaVuSans-Bold", "position": pos,
         "color": color or CREAM, "outline": OUTLINE}
    if name:
        n["name"] = name
    if anchor:
        n["anchor"] = anchor
    if width:
        n["dimensions"] = [width, 0]
        n["hAlign"] = align or "center"
    elif align:
        n["hAlign"] = align
    return n


def left(name, pos, size=17, color=None):
    return label(name, pos, size, anchor=[0, 0.5], color=color)


def button(name, handler, pos, size=(170, 52), caption=None, frame="frame_btn_gold.png", text_size=22):
    b = {"type": "Button", "name": name, "frame": frame, "insets": 16, "size": list(size), "position": pos,
         "handler": handler}
    if caption:
        b["children"] = [label(caption, [size[0] / 2, size[1] / 2], text_size, color=WHITE)]
    return b


def hidden_button(name, handler, pos, size=(100, 100)):
    """A tap area over a picture: the button draws nothing of its own."""
    return {"type": "Button", "name": name, "frame": "frame_round_small.png", "size": list(size), "position": pos,
            "handler": handler, "opacity": 0}


def sprite(name, frame, pos, visible=True, scale=None):
    s = {"type": "Sprite", "frame": frame, "position": pos}
    if name:
        s["name"] = name
    if not visible:
        s["visible"] = False
    if scale:
        s["scale"] = scale
    return s


def plate(pos, size, frame="frame_plate.png", insets=12):
    return {"type": "Scale9Sprite", "frame": frame, "insets": insets, "size": list(size), "position": pos}


def help_button(handler):
    return {"type": "Button", "name": "mActHelpBtn", "frame": "frame_round_small.png", "size": [48, 48],
            "position": [575, 440], "handler": handler,
            "children": [dict(label(None, [24, 26], 26, color=[255, 220, 140]), text="?")]}


def panel(name, title_picture, picture_name, title_label, children):
    title = sprite(picture_name, title_picture, [320, 530])
    title["children"] = [dict(left(title_label, [44, 105], 22, color=[255, 240, 200]), z=2)]
    return {"root": {"type": "Layer", "name": name, "size": [640, 620], "position": [0, 136],
                     "children": [plate([320, 308], (600, 612), "frame_panel.png", 16), title] + children}}


def popup(name, size, children, full=False):
    """A popup over the panel (or over the whole canvas): a dimmed touch blocker and a framed board."""
    w, h = (640, 960) if full else (640, 620)
    return {"type": "Layer", "name": name, "size": [w, h],
            "children": [{"type": "ColorLayer", "name": "swallowLayerSmall", "color": [0, 0, 0, 170], "size": [w, h]},
                         plate([w / 2, h / 2], size, "frame_panel.png", 16)] + children}


def slot(i, pos):
    """Item slot i of a prize or bundle popup: frame, icon, count, name and the tap area."""
    n = str(i)
    return {"type": "Node", "name": "saleComLayer" + n, "size": [110, 150], "position": pos, "children": [
        sprite("imIco" + n, "frame_grey.png", [55, 90]),
        sprite("im_item_kuang_" + n, "frame_grey.png", [55, 90]),
        label("lbNum" + n, [100, 52], 16, anchor=[1, 0.5], color=WHITE),
        label("lbName" + n, [55, 18], 14, width=120),
        hidden_button("button" + n, "onclickButton" + n, [55, 90]),
    ]}


def tribute():
    tabs = [("bt_rank_jingji", "onClickBtRankJingji"), ("bt_rank_zhanshi", "onClickBtRankZhanshi"),
            ("bt_rank_fashi", "onClickBtRankFashi"), ("bt_rank_lieren", "onClickBtRankLieren")]
    children = [label("lbdesc", [320, 440], 15, width=560)]
    for i, (name, handler) in enumerate(tabs):
        children.append(button(name, handler, [92 + 152 * i, 396], (144, 50), "lb_" + name, "frame_tab_btn.png", 18))
    children += [
        left("lbpaimingdesc", [40, 352], 16), left("lbpaimingnum", [190, 352], 16, GOLDEN),
        left("lbtimedesc", [340, 352], 16), left("lbtimenum", [450, 352], 16, GOLDEN),
        {"type": "Node", "name": "scrollLayer", "size": [580, 272], "position": [30, 68]},
        button("mActPayBack", "onActPayBack", [320, 34], caption="lbActPayBack"),
    ]
    cell = {"cellSize": [580, 150], "root": {"type": "Layer", "name": "placeAwardCell", "size": [580, 150], "children": [
        plate([290, 75], (570, 140)),
        left("lbPaiming", [22, 128], 19, GOLDEN),
        label("lbName", [558, 128], 17, anchor=[1, 0.5], color=WHITE),
        left("lbPurchases", [22, 72], 15),
    ] + [{"type": "Node", "name": "layerItem" + str(i), "size": [100, 100], "scale": 0.8,
          "position": [112 + 90 * (i - 1), 38]} for i in range(1, 6)]}}
    return {"tribute/PlaceAward.json": panel("paimingxianli", "board_xinfcb.png", "pic_Title_ActPaiming",
                                             "lbActPaimingiTitle", children),
            "tribute/PlaceAwardCell.json": cell}


def flashsale():
    children = [
        label("lbTimeDesc", [320, 440], 15, width=560),
        left("lbTimeName", [40, 408], 16), left("lbTime", [190, 408], 16, GOLDEN),
        {"type": "Node", "name": "scrollLayer", "size": [580, 326], "position": [30, 70]},
        button("mActPayBack", "onActPayBack", [320, 34], caption="lbActPayBack"),
        help_button("onActHelpClick"),
    ]
    cell = {"cellSize": [570, 150], "root": {"type": "Layer", "name": "flashSaleCell", "size": [570, 150], "children": [
        plate([285, 75], (560, 140)),
        sprite("imHend", "frame_grey.png", [78, 80]),
        sprite("ico_flash_biankuang", "frame_grey.png", [78, 80]),
        label("lbNum", [124, 40], 16, anchor=[1, 0.5], color=WHITE),
        hidden_button("buttonHear", "onClickButtonHear", [78, 80]),
        left("lbName", [145, 122], 18, GOLDEN),
        left("lbPurchases", [145, 90], 15), left("lbWas", [145, 62], 15), left("lbNow", [145, 34], 15, WHITE),
        left("lbStock", [330, 100], 15), left("lbStockNum", [440, 100], 15, WHITE), left("lbCanbuy", [330, 74], 15),
        button("buttonclike", "onClickRButton", [480, 32], (140, 44), "lbButtonclike", text_size=20),
    ]}}
    tan = popup("flashSaleTan", (540, 420), [
        label("lbTanTitle", [320, 640], 22, color=GOLDEN),
    ] + [slot(i, [105 + 110 * (i - 1), 470]) for i in range(1, 5)] + [
        button("btTanBuy", "onClickBtTanBuy", [210, 340], (170, 52), "lbTanBuy"),
        button("btTanCancel", "onClickBtTanCancel", [430, 340], (170, 52), "lbTanCancel"),
        button("btTanClose", "onClickBtTanClose", [320, 340], (170, 52), "lbTanClose"),
    ], full=True)
    return {"flashsale/FlashSaleLayer.json": panel("flashSaleLayer", "board_flashsale.png", "pic_Title_ActFlash",
                                                   "lbActFlashTitle", children),
            "flashsale/FlashSaleCell.json": cell,
            "flashsale/FlashSaleTan.json": {"root": tan}}


def hunt():
    children = [
        label("lbTimeDesc1", [300, 446], 15, width=500),
        label("lbTimeDesc2", [300, 422], 15, width=500),
        left("lbTimeName", [40, 394], 16), left("lbTime", [190, 394], 16, GOLDEN),
        sprite("treasureBox", "duobao_closebox.png", [170, 260]),
        button("btPreview", "onClickBtPreview", [470, 372], (180, 46), "lbPreview", text_size=18),
        left("lbDireName", [340, 326], 16), left("lbCashNum", [500, 326], 16, GOLDEN),
        left("lbTimes", [340, 294], 16), left("lbremTimeNum", [500, 294], 16, GOLDEN),
        left("lbFreeTime", [340, 262], 16), left("lbFreeTimeNum", [500, 262], 16, GOLDEN),
        button("btHunt1", "onClickBtHunt1", [180, 138], (200, 52), caption="lbHunt1"),
        label("lbFindCost", [180, 100], 15),
        button("btHunt10", "onClickBtHunt10", [450, 138], (200, 52), caption="lbHunt10"),
        label("lbFind10Cost", [450, 100], 15),
        button("mActPayBack", "onActPayBack", [320, 34], caption="lbActPayBack"),
        help_button("onActHelpClick"),
    ]
    tan = popup("tanLayer", (520, 330), [label("lbTanTitle", [320, 460], 21, color=GOLDEN)] +
                [slot(i, [155 + 110 * (i - 1), 290]) for i in range(1, 4)] + [
        button("btTanOk", "onClickBtTanOk", [320, 220], caption="lbTanOk"),
        button("btTanCancel", "onClickBtTanCancel", [320, 220], caption="lbTanCancel"),
    ])
    tan["z"] = 10
    children.append(tan)
    return {"hunt/FindTreasureLayer.json": panel("findTreasureLayer", "board_duobao.png", "pic_Title_ActFind",
                                                 "lbActFindTitle", children)}


def gem(stem, pos, with_label, button_name=None):
    """A gem display: the frame carries the gem picture (below it) and its text, so hiding the frame hides all."""
    x, y = pos
    nodes = []
    if button_name:
        nodes.append(hidden_button(button_name, "onClick" + button_name[0].upper() + button_name[1:], [x, y]))
    frame = sprite("im" + stem + "Frame", "frame_grey.png", [x, y], visible=False)
    inner = [dict(sprite("im" + stem + "Jewel", "frame_grey.png", [50, 50]), z=-1)]
    if with_label == "num":
        inner.append(label("lb" + stem + "Num", [96, 16], 16, anchor=[1, 0.5], color=WHITE))
    else:
        inner.append(label("lb" + stem + "Jewel", [50, -14], 16, color=WHITE))
    frame["children"] = inner
    nodes.append(frame)
    return nodes


def gemshop():
    children = [
        label("lbTimeDesc", [300, 446], 15, width=500),
        label("lbTimeDesc2", [300, 422], 15, width=500),
        left("lbTimeName", [40, 396], 16), left("lbTime", [190, 396], 16, GOLDEN),
        left("lbUserCashName", [360, 396], 16), left("lbUserCash", [500, 396], 16, GOLDEN),
        label("lbupgradeName", [510, 364], 15),
    ]
    children += gem("Original", [130, 300], "jewel") + gem("Cailiao", [320, 300], "jewel") + \
        gem("Shengcheng", [510, 300], "jewel")
    children += [label("lbDireDesc1", [225, 300], 26, color=GOLDEN), label("lbDireDesc2", [415, 300], 26, color=GOLDEN),
                 left("lbMaterials", [40, 222], 15), label("lbDireDesc3", [84, 164], 26, color=GOLDEN)]
    for i, (stem, handler) in enumerate([("Green", "btChoseGreen"), ("Red", "btChoseRed"), ("Blue", "btChoseBlue"),
                                          ("Yellow", "btChoseYellow")]):
        children += gem(stem, [176 + 118 * i, 164], "num", handler)
    children += [
        button("btChose", "onClickBtChose", [110, 84], (170, 48), "lbChose", text_size=19),
        left("lbCost", [214, 84], 16), left("lbcostnum", [300, 84], 16, GOLDEN),
        button("btCraft", "onClickBtCraft", [480, 84], (170, 48), "lbCraft", text_size=19),
        button("mActPayBack", "onActPayBack", [320, 30], (170, 48), "lbActPayBack"),
        help_button("onActHelpClick"),
    ]
    tan = popup("tanLayer", (560, 500), [
        label("lbTitle02", [320, 522], 22, color=GOLDEN),
        {"type": "Node", "name": "scrollLayer", "size": [540, 360], "position": [50, 150]},
        button("btCancel", "onClickCancel", [320, 110], caption="lbCancel"),
    ])
    tan["z"] = 10
    children.append(tan)
    return {"gemshop/JewelManiaLayer.json": panel("jewelManiaLayer", "board_jewel.png", "pic_Title_ActJewel",
                                                  "lbActjewelmanialTitle", children)}


def layouts():
    out = {}
    for part in (tribute, flashsale, hunt, gemshop):
        out.update(part())
    return {name: json.dumps(doc, indent=1) + "\n" for name, doc in out.items()}


def main():
    check = "--check" in sys.argv[1:]
    differs = False
    for name, text in sorted(layouts().items()):
        path = os.path.join(ROOT, name)
        if check:
            try:
                with open(path) as f:
                    differs |= f.read() != text
            except OSError:
                differs = True
            continue
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)
    if check and differs:
        print("event panel layouts differ from tools/gen_event_panel_layouts.py", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
