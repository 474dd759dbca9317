#!/usr/bin/env python3
"""Draws the main frame's sprite sheet resources/sheets/MainFrame.png with its frame table MainFrame.json.

Stand-in art for the in-game shell: the night-sky background, panels, bars, the tab and round buttons, the
bottom-bar highlight, ribbons, the portrait ring, currency icons, sect badges and the drifting cloud. Every
picture is drawn from signed distances, so edges are smooth without supersampling.

Deterministic and standard library only: running it twice gives the same bytes.

    tools/gen_frame_art.py            write the sheet
    tools/gen_frame_art.py --check    exit 1 when the committed files differ from what the script makes
"""
import json
import math
import os
import struct
import sys
import zlib

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "sheets")
SHEET = "MainFrame"
GOLD = (214, 172, 92)
GOLD_DARK = (120, 84, 40)


def clamp(v, lo=0.0, hi=1.0):
    return lo if v < lo else hi if v > hi else v


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(len(a)))


def cov(d):
    return clamp(0.5 - d)


def sd_round_rect(px, py, cx, cy, hw, hh, r):
    qx = abs(px - cx) - hw + r
    qy = abs(py - cy) - hh + r
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    inside = min(max(qx, qy), 0.0)
    return outside + inside - r


def sd_circle(px, py, cx, cy, r):
    return math.hypot(px - cx, py - cy) - r


def over(dst, rgb, a):
    """Composites colour rgb at coverage-times-alpha a (0..1) over dst (r, g, b, a in 0..1 floats, a 0..1)."""
    if a <= 0:
        return dst
    da = dst[3]
    oa = a + da * (1 - a)
    if oa <= 0:
        return (0.0, 0.0, 0.0, 0.0)
    out = tuple((rgb[i] * a + dst[i] * da * (1 - a)) / oa for i in range(3))
    return out + (oa,)


class Canvas:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = [(0.0, 0.0, 0.0, 0.0)] * (w * h)

    def paint(self, fn):
        """fn(x, y) -> list of (rgb, alpha) layers, bottom first; y runs down from the top edge."""
        w = self.w
        for y in range(self.h):
            for x in range(w):
                layers = fn(x + 0.5, y + 0.5)
                if not layers:
                    continue
                p = self.px[y * w + x]
                for rgb, a in layers:
                    p = over(p, rgb, a)
                self.px[y * w + x] = p

    def rgba_rows(self):
        rows = []
        for y in range(self.h):
            row = bytearray()
            for x in range(self.w):
                r, g, b, a = self.px[y * self.w + x]
                row += bytes((int(clamp(r / 255) * 255 + 0.5), int(clamp(g / 255) * 255 + 0.5),
                              int(clamp(b / 255) * 255 + 0.5), int(clamp(a) * 255 + 0.5)))
            rows.append(bytes(row))
        return rows


# ---- the pictures

def panel(w, h, r, top, bottom, alpha, rim=GOLD, rim_w=2.0):
    def fn(x, y):
        d = sd_round_rect(x, y, w / 2, h / 2, w / 2 - 1, h / 2 - 1, r)
        t = y / h
        fill = mix(top, bottom, t)
        out = [(fill, cov(d) * alpha)]
        ring = max(d, -(d + rim_w))  # the band [-rim_w, 0]
        out.append((mix(rim, GOLD_DARK, t), cov(ring)))
        hl = max(d + rim_w, -(d + rim_w + 1.5))  # a thin light line inside the rim
        out.append(((255, 236, 190), cov(hl) * 0.25 * (1 - t)))
        return out
    return w, h, fn


def round_button(size, inner, outer):
    c = size / 2

    def fn(x, y):
        d = sd_circle(x, y, c, c, c - 2)
        rr = math.hypot(x - c, y - c) / (c - 2)
        fill = mix(inner, outer, clamp(rr))
        out = [((0, 0, 0), cov(sd_circle(x, y, c, c + 2, c - 2)) * 0.35), (fill, cov(d))]
        out.append((mix(GOLD, GOLD_DARK, y / size), cov(max(d, -(d + 3.5)))))
        # a soft highlight on the upper part
        hd = math.hypot((x - c) / (c * 0.62), (y - c * 0.62) / (c * 0.34)) - 1
        out.append(((255, 255, 255), clamp(-hd * 2) * 0.18))
        return out
    return size, size, fn


def tab_button(size):
    def fn(x, y):
        d = sd_round_rect(x, y, size / 2, size / 2, size / 2 - 3, size / 2 - 3, 20)
        t = y / size
        out = [((0, 0, 0), cov(sd_round_rect(x, y, size / 2, size / 2 + 3, size / 2 - 3, size / 2 - 3, 20)) * 0.4)]
        out.append((mix((64, 76, 132), (26, 30, 64), t), cov(d)))
        out.append((mix(GOLD, GOLD_DARK, t), cov(max(d, -(d + 3)))))
        hl = max(d + 3, -(d + 6))
        out.append(((255, 240, 200), cov(hl) * 0.22 * (1 - t)))
        return out
    return size, size, fn


def highlight(size):
    c = size / 2

    def fn(x, y):
        r = math.hypot(x - c, y - c)
        ring = math.exp(-((r - c * 0.80) / (c * 0.14)) ** 2)
        core = clamp(1 - r / (c * 0.85)) * 0.35
        return [((255, 214, 110), clamp(core + ring * 0.9))]
    return size, size, fn


def background(w, h):
    stars = []
    seed = 7
    for _ in range(90):
        seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
        sx = seed % w
        seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
        sy = seed % int(h * 0.55)
        seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
        stars.append((sx + 0.5, sy + 0.5, 0.4 + (seed % 100) / 160.0))

    def ridge(x, base, amp, f1, f2, ph):
        return base + amp * (0.6 * math.sin(x * f1 + ph) + 0.4 * math.sin(x * f2 + ph * 2.3))

    def fn(x, y):
        t = y / h
        if t < 0.55:
            sky = mix((10, 12, 34), (44, 34, 78), t / 0.55)
        else:
            sky = mix((44, 34, 78), (70, 44, 70), (t - 0.55) / 0.45)
        out = [(sky, 1.0)]
        # moon glow
        md = math.hypot(x - w * 0.74, y - h * 0.16)
        out.append(((255, 236, 200), clamp(1 - md / 90) ** 2 * 0.25))
        out.append(((250, 240, 214), cov(md - 17)))
        for sx, sy, b in stars:
            sd = math.hypot(x - sx, y - sy)
            if sd < 2.0:
                out.append(((255, 255, 240), clamp(1 - sd / 1.4) * b))
        far = ridge(x, h * 0.60, 18, 0.021, 0.057, 0.4)
        out.append(((54, 40, 78), cov(far - y)))
        # a castle on the far ridge
        cx = w * 0.30
        keep = min(sd_round_rect(x, y, cx, far - 40, 18, 46, 1), sd_round_rect(x, y, cx - 30, far - 22, 9, 28, 1),
                   sd_round_rect(x, y, cx + 30, far - 24, 9, 30, 1))
        spire = max(abs(x - cx) - (y - (far - 118)) * 0.3, y - (far - 82), (far - 118) - y)
        out.append(((40, 28, 58), cov(min(keep, spire))))
        win = sd_round_rect(x, y, cx, far - 56, 3, 5, 2)
        out.append(((255, 196, 110), cov(win) * 0.9))
        near = ridge(x, h * 0.70, 24, 0.013, 0.041, 1.7)
        out.append(((30, 22, 42), cov(near - y)))
        ground = h * 0.86 + 6 * math.sin(x * 0.03)
        out.append(((18, 14, 26), cov(ground - y)))
        # mist above the near ridge
        out.append(((150, 120, 170), clamp(1 - abs(y - near + 8) / 26) * 0.10))
        return out
    return w, h, fn


def cloud(w, h):
    blobs = [(0.22, 0.62, 0.20), (0.40, 0.45, 0.26), (0.60, 0.50, 0.24), (0.78, 0.62, 0.18), (0.50, 0.70, 0.30)]

    def fn(x, y):
        a = 0.0
        for bx, by, br in blobs:
            d = math.hypot((x - bx * w) / (w * br), (y - by * h) / (h * br * 1.6))
            a = max(a, clamp((1 - d) * 1.6))
        return [((236, 226, 246), a * 0.22)]
    return w, h, fn


def ribbon(w, h, top, bottom):
    def fn(x, y):
        notch = abs(x - w / 2) - (w / 2 - 12) - (h / 2 - abs(y - h / 2)) * 0.5
        d = max(sd_round_rect(x, y, w / 2, h / 2, w / 2 - 1, h / 2 - 3, 6), notch)
        t = y / h
        out = [(mix(top, bottom, t), cov(d))]
        out.append((GOLD, cov(max(d, -(d + 2)))))
        return out
    return w, h, fn


def marquee(w, h):
    def fn(x, y):
        out = [((0, 0, 0), 0.55)]
        if y < 1.5 or y > h - 1.5:
            out.append((GOLD, 0.7))
        return out
    return w, h, fn


def bar_bottom(w, h):
    def fn(x, y):
        t = y / h
        out = [(mix((52, 40, 36), (20, 16, 16), t), 1.0)]
        # stone grain
        out.append(((0, 0, 0), 0.08 * (0.5 + 0.5 * math.sin(x * 0.9 + y * 0.3) * math.sin(y * 1.7))))
        if y < 4:
            out.append((GOLD, 1.0 if y > 1 else 0.6))
        return out
    return w, h, fn


def portrait(size):
    c = size / 2

    def fn(x, y):
        d = sd_circle(x, y, c, c, c - 1)
        out = [(mix((90, 110, 160), (40, 44, 80), y / size), cov(d))]
        head = sd_circle(x, y, c, c * 0.78, c * 0.30)
        body = max(sd_circle(x, y, c, c * 1.70, c * 0.62), d)
        out.append(((230, 200, 170), cov(head)))
        out.append(((150, 40, 40), cov(body)))
        hair = max(sd_circle(x, y, c, c * 0.70, c * 0.33), y - c * 0.66)
        out.append(((70, 44, 30), cov(hair)))
        return out
    return size, size, fn


def ring(size, width):
    c = size / 2

    def fn(x, y):
        d = sd_circle(x, y, c, c, c - 1)
        band = max(d, -(d + width))
        out = [(mix(GOLD, GOLD_DARK, y / size), cov(band))]
        out.append(((255, 236, 180), cov(max(d + 1.5, -(d + 2.5))) * 0.5))
        return out
    return size, size, fn


def coin(size, face, rim):
    c = size / 2

    def fn(x, y):
        d = sd_circle(x, y, c, c, c - 1)
        out = [(rim, cov(d)), (face, cov(d + 3))]
        out.append(((255, 255, 255), cov(sd_circle(x, y, c * 0.7, c * 0.7, c * 0.22)) * 0.6))
        return out
    return size, size, fn


def gem(size):
    c = size / 2

    def fn(x, y):
        d = abs(x - c) / (c - 2) + abs(y - c) / (c - 1) - 1
        out = [((40, 200, 240), cov(d * c))]
        facet = (x < c) != (y < c)
        out.append(((200, 250, 255) if facet else (20, 120, 190), cov(d * c + 3) * 0.45))
        return out
    return size, size, fn


def badge(size, colour):
    c = size / 2

    def fn(x, y):
        d = sd_circle(x, y, c, c, c - 1)
        out = [(colour, cov(d)), (GOLD, cov(max(d, -(d + 2.5))))]
        star = abs(x - c) / (c * 0.45) + abs(y - c) / (c * 0.6) - 1
        out.append(((255, 240, 210), cov(star * 6)))
        return out
    return size, size, fn


def exclamation(w, h):
    """The sign of an attention mark: a gold-rimmed red exclamation mark."""
    def fn(x, y):
        stem = sd_round_rect(x, y, w / 2, h * 0.36, w * 0.30, h * 0.31, w * 0.28)
        dot = sd_circle(x, y, w / 2, h * 0.86, w * 0.26)
        d = min(stem, dot)
        return [((80, 20, 10), cov(d - 1.5)), ((255, 214, 90), cov(d)), ((230, 50, 36), cov(d + 2.2)),
                ((255, 170, 140), cov(d + 4) * 0.5 * clamp(1 - y / h))]
    return w, h, fn


def question(w, h):
    """The sign of a question mark: the hook, its stem and the dot, in the exclamation's colours."""
    def fn(x, y):
        cx, cy, r = w / 2, h * 0.30, w * 0.28
        hook = abs(math.hypot(x - cx, y - cy) - r) - w * 0.12
        if y > cy and x < cx:  # open on the lower left, where the stem leaves the hook
            hook = 1e9
        stem = sd_round_rect(x, y, cx, h * 0.62, w * 0.12, h * 0.08, w * 0.1)
        dot = sd_circle(x, y, cx, h * 0.88, w * 0.17)
        d = min(hook, stem, dot)
        return [((80, 20, 10), cov(d - 1.5)), ((255, 214, 90), cov(d)), ((230, 50, 36), cov(d + 2.2))]
    return w, h, fn


def pulse_ring(size, width):
    """The ring an attention mark sends out."""
    c = size / 2

    def fn(x, y):
        d = abs(math.hypot(x - c, y - c) - (c - width)) - width / 2
        return [((255, 214, 90), cov(d) * 0.85)]
    return size, size, fn


def pulse_glow(size):
    c = size / 2

    def fn(x, y):
        r = math.hypot(x - c, y - c) / c
        return [((255, 150, 60), clamp(1 - r) ** 1.6 * 0.8)]
    return size, size, fn


def bar(w, h, left, right):
    def fn(x, y):
        d = sd_round_rect(x, y, w / 2, h / 2, w / 2 - 1, h / 2 - 1, h / 2 - 1)
        fill = mix(left, right, x / w)
        out = [(fill, cov(d))]
        out.append(((255, 255, 255), cov(d) * 0.25 * clamp(1 - y / (h * 0.5))))
        return out
    return w, h, fn


FRAMES = [
    ("frame_bg.png", background(320, 480)),
    ("pic_bigcloud.png", cloud(720, 240)),
    ("frame_panel.png", panel(48, 48, 12, (30, 32, 62), (14, 14, 30), 0.88)),
    ("frame_plate.png", panel(40, 40, 10, (0, 0, 0), (0, 0, 0), 0.45, rim=GOLD_DARK, rim_w=1.5)),
    ("frame_tile.png", panel(60, 60, 14, (84, 58, 104), (30, 22, 46), 0.95, rim_w=3.0)),
    ("frame_bar_bottom.png", bar_bottom(48, 48)),
    ("frame_tab_btn.png", tab_button(100)),
    ("eff_btn_zhuye.png", highlight(116)),
    ("frame_round_btn.png", round_button(84, (74, 96, 160), (26, 34, 74))),
    ("frame_round_red.png", round_button(84, (170, 70, 60), (78, 22, 26))),
    ("frame_round_small.png", round_button(60, (86, 96, 140), (34, 38, 70))),
    ("frame_strip.png", ribbon(96, 56, (168, 44, 40), (92, 18, 22))),
    ("frame_ribbon.png", ribbon(96, 40, (34, 120, 120), (16, 64, 70))),
    ("frame_marquee.png", marquee(32, 32)),
    ("frame_btn_gold.png", panel(48, 44, 12, (250, 196, 80), (186, 110, 30), 1.0, rim=(255, 238, 180), rim_w=2.0)),
    ("Event_btn_04.png", panel(144, 50, 14, (250, 196, 80), (186, 110, 30), 1.0, rim=(255, 238, 180))),
    ("frame_vip_badge.png", panel(40, 34, 12, (150, 70, 190), (80, 30, 110), 1.0)),
    ("frame_head_1.png", portrait(80)),
    ("frame_head_ring.png", ring(96, 6)),
    ("frame_exp_back.png", bar(40, 18, (12, 12, 20), (12, 12, 20))),
    ("exp_low.png", bar(200, 18, (60, 190, 90), (230, 200, 70))),
    ("frame_coin.png", coin(30, (200, 204, 214), (120, 124, 140))),
    ("frame_cash.png", gem(30)),
    ("school_icon_1.png", badge(36, (170, 50, 40))),
    ("school_icon_2.png", badge(36, (50, 90, 180))),
    ("school_icon_3.png", badge(36, (50, 140, 70))),
    # the attention marks that sit on every button with something waiting behind it
    ("pic_xiaotanhao.png", exclamation(18, 34)),
    ("eff_xiaotanhao.png", pulse_ring(46, 2.5)),
    ("eff_xiaotanhao2.png", pulse_glow(46)),
    ("pic_tanhao.png", exclamation(26, 48)),
    ("pic_wenhao.png", question(30, 48)),
    ("eff_tanhao.png", pulse_ring(70, 3.5)),
    ("eff_wenhao.png", pulse_ring(70, 3.5)),
]


def pack(frames, width):
    """Shelf packing in list order: rows left to right, a new row when the next frame does not fit."""
    x = y = row_h = 0
    places = []
    for name, (w, h, _) in frames:
        if x + w > width:
            x, y, row_h = 0, y + row_h + 2, 0
        places.append((name, x, y, w, h))
        x += w + 2
        row_h = max(row_h, h)
    return places, y + row_h


def png_bytes(width, height, rows):
    raw = b"".join(b"\x00" + r for r in rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def build():
    width = 1024
    places, height = pack(FRAMES, width)
    sheet = [bytearray(width * 4) for _ in range(height)]
    table = {}
    for (name, x, y, w, h), (_, (_, _, fn)) in zip(places, FRAMES):
        c = Canvas(w, h)
        c.paint(fn)
        for row_index, row in enumerate(c.rgba_rows()):
            sheet[y + row_index][x * 4:(x + w) * 4] = row
        table[name] = {"x": x, "y": y, "w": w, "h": h}
    png = png_bytes(width, height, [bytes(r) for r in sheet])
    doc = json.dumps({"image": SHEET + ".png", "frames": dict(sorted(table.items()))}, indent=1) + "\n"
    return png, doc.encode()


def write_or_check(targets):
    """Writes each (path, bytes) of targets, or with --check compares them with the files: 1 when one differs."""
    if "--check" in sys.argv:
        for path, data in targets:
            if not os.path.exists(path) or open(path, "rb").read() != data:
                print("differs: " + path)
                return 1
        return 0
    for path, data in targets:
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
    return 0


def main():
    png, doc = build()
    return write_or_check([(os.path.join(ROOT, SHEET + ".png"), png), (os.path.join(ROOT, SHEET + ".json"), doc)])


if __name__ == "__main__":
    sys.exit(main())
