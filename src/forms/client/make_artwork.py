#!/usr/bin/python3
"""Draws the client's artwork and writes it beside this script.

Run by hand from anywhere, then commit the pictures it writes:

    /usr/bin/python3 src/forms/client/make_artwork.py

Needs (Debian): python3-cairo python3-pil python3-numpy fonts-wqy-zenhei
fonts-arphic-ukai fonts-arphic-uming. The build does not run it.

Outputs:
  launcher.jpg        launcher skin, 1132 x 599
  launcher_mask.jpg   its shape: black silhouette on white, 1132 x 599
  minimise.bmp        minimise button face, 19 x 19, 24 bits
  close.bmp           close button face, 22 x 22, 24 bits
  splash.jpg          loading splash, 380 x 250
  loading.gif         progress strip, 320 x 10, 12 frames, GIF87a
  program.ico         program icon, one 120 x 120 image at 24 bits

The skin's window shape keeps every mask pixel that is not pure white, so the
JPEG noise beside the silhouette's outline keeps a few pixels outside it; the
skin extends its edge colours over exactly those pixels.
"""
import io
import math
import os
import random
import struct

import cairo
import numpy as np
from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))

W, H = 1132, 599
BROWSER = (481, 127, 536, 378)  # the browser control: x, y, width, height
MINIMISE = (1026, 97, 19, 19)   # the two picture buttons
CLOSE = (1048, 94, 22, 22)
FRAME = (206, 52, 1104, 584)    # the skin's body: left, top, right, bottom
SANS = "WenQuanYi Zen Hei"
KAI = "AR PL UKai CN"
MING = "AR PL UMing CN"


# ---- Drawing helpers ----------------------------------------------------------------

def rgb(hex_colour, a=1.0):
    h = hex_colour.lstrip("#")
    return tuple(int(h[i:i + 2], 16) / 255 for i in (0, 2, 4)) + (a,)


def smooth(cr, pts, closed=True, tension=0.18):
    """A Catmull-Rom curve through the points."""
    n = len(pts)
    cr.move_to(*pts[0])
    last = n if closed else n - 1
    for i in range(last):
        p0 = pts[i - 1] if (closed or i > 0) else pts[i]
        p1 = pts[i]
        p2 = pts[(i + 1) % n]
        p3 = pts[(i + 2) % n] if (closed or i + 2 < n) else p2
        c1 = (p1[0] + (p2[0] - p0[0]) * tension, p1[1] + (p2[1] - p0[1]) * tension)
        c2 = (p2[0] - (p3[0] - p1[0]) * tension, p2[1] - (p3[1] - p1[1]) * tension)
        cr.curve_to(*c1, *c2, *p2)
    if closed:
        cr.close_path()


def linear(x0, y0, x1, y1, stops):
    g = cairo.LinearGradient(x0, y0, x1, y1)
    for off, col in stops:
        g.add_color_stop_rgba(off, *col)
    return g


def radial(x, y, r, stops, r0=0):
    g = cairo.RadialGradient(x, y, r0, x, y, r)
    for off, col in stops:
        g.add_color_stop_rgba(off, *col)
    return g


def shaded(cr, path, fill, light=None, edge=0.45, edge_width=14, rim=None, outline=(0, 0, 0, 0.55)):
    """Fills a path, darkens it towards its outline, adds a highlight and a rim light."""
    cr.save()
    path()
    cr.set_source(fill)
    cr.fill_preserve()
    cr.clip()
    if light:
        lx, ly, lr, lcol = light
        cr.set_source(radial(lx, ly, lr, [(0, lcol), (1, lcol[:3] + (0,))]))
        cr.paint()
    if edge:
        path()
        cr.set_line_width(edge_width)
        cr.set_source_rgba(0.02, 0.02, 0.06, edge)
        cr.stroke()
    if rim:
        dx, dy, col, width = rim
        cr.translate(dx, dy)
        path()
        cr.set_line_width(width)
        cr.set_source_rgba(*col)
        cr.stroke()
    cr.restore()
    if outline:
        path()
        cr.set_line_width(1.3)
        cr.set_source_rgba(*outline)
        cr.stroke()


def limb(p0, p1, r0, r1, bend=0.0):
    """A tapered limb from p0 (radius r0) to p1 (radius r1), bent sideways by bend."""
    def path(cr):
        dx, dy = p1[0] - p0[0], p1[1] - p0[1]
        length = math.hypot(dx, dy)
        nx, ny = -dy / length, dx / length
        mid = ((p0[0] + p1[0]) / 2 + nx * bend, (p0[1] + p1[1]) / 2 + ny * bend)
        rm = (r0 + r1) / 2 * 1.06
        pts = [(p0[0] + nx * r0, p0[1] + ny * r0), (mid[0] + nx * rm, mid[1] + ny * rm),
               (p1[0] + nx * r1, p1[1] + ny * r1), (p1[0] + dx / length * r1 * 0.8, p1[1] + dy / length * r1 * 0.8),
               (p1[0] - nx * r1, p1[1] - ny * r1), (mid[0] - nx * rm, mid[1] - ny * rm),
               (p0[0] - nx * r0, p0[1] - ny * r0), (p0[0] - dx / length * r0 * 0.8, p0[1] - dy / length * r0 * 0.8)]
        smooth(cr, pts)
    return path


def across(p0, p1, r, dark, light):
    """A gradient across a limb from p0 to p1: dark on the left side, light on the right."""
    dx, dy = p1[0] - p0[0], p1[1] - p0[1]
    length = math.hypot(dx, dy)
    nx, ny = -dy / length, dx / length
    cx, cy = (p0[0] + p1[0]) / 2, (p0[1] + p1[1]) / 2
    return linear(cx + nx * r, cy + ny * r, cx - nx * r, cy - ny * r,
                  [(0, dark), (0.55, light), (0.8, light), (1, dark)])


def rounded_rect(cr, x0, y0, x1, y1, r):
    cr.new_sub_path()
    cr.arc(x1 - r, y0 + r, r, -math.pi / 2, 0)
    cr.arc(x1 - r, y1 - r, r, 0, math.pi / 2)
    cr.arc(x0 + r, y1 - r, r, math.pi / 2, math.pi)
    cr.arc(x0 + r, y0 + r, r, math.pi, 3 * math.pi / 2)
    cr.close_path()


def text_centre(cr, text, cx, baseline, size, face, bold=False):
    cr.select_font_face(face, cairo.FONT_SLANT_NORMAL,
                        cairo.FONT_WEIGHT_BOLD if bold else cairo.FONT_WEIGHT_NORMAL)
    cr.set_font_size(size)
    ext = cr.text_extents(text)
    cr.move_to(cx - ext.x_advance / 2, baseline)
    return ext


def surface_to_array(surface):
    """Straight (not premultiplied) RGBA from a cairo ARGB32 surface."""
    surface.flush()
    w, h = surface.get_width(), surface.get_height()
    a = np.ndarray((h, surface.get_stride() // 4, 4), np.uint8, surface.get_data())[:, :w, :].astype(np.float64)
    alpha = a[:, :, 3:4]
    rgb_ = np.where(alpha > 0, a[:, :, 2::-1] * 255 / np.maximum(alpha, 1), 0)
    return np.concatenate([np.clip(rgb_, 0, 255), alpha], axis=2)


# ---- Launcher skin --------------------------------------------------------------------

def draw_scene(cr):
    """The world behind the character inside the frame: night sky, moon, mountains, haze."""
    x0, y0, x1, y1 = FRAME
    cr.save()
    rounded_rect(cr, x0, y0, x1, y1, 22)
    cr.clip()
    cr.set_source(linear(0, y0, 0, y1, [(0, rgb("#0a0f26")), (0.45, rgb("#1b2150")),
                                        (0.72, rgb("#51305a")), (1, rgb("#c0663c"))]))
    cr.paint()
    cr.set_source(radial(330, 175, 260, [(0, rgb("#fff4d6", 0.95)), (0.18, rgb("#ffe3a8", 0.55)),
                                         (0.45, rgb("#8aa0ff", 0.18)), (1, rgb("#000000", 0))]))
    cr.paint()
    cr.arc(330, 175, 64, 0, 2 * math.pi)
    cr.set_source(radial(318, 162, 64, [(0, rgb("#fffdf4")), (0.8, rgb("#ffeec4")), (1, rgb("#f5d08a"))]))
    cr.fill()
    rnd = random.Random(7)
    for _ in range(140):  # stars
        sx, sy = rnd.uniform(x0, x1), rnd.uniform(y0, y0 + 260)
        cr.arc(sx, sy, rnd.uniform(0.4, 1.3), 0, 2 * math.pi)
        cr.set_source_rgba(1, 1, 0.9, rnd.uniform(0.3, 0.9))
        cr.fill()
    ranges = [(330, "#2a2452", 0.0), (380, "#231c3f", 1.0), (430, "#1a142e", 2.0), (480, "#120d20", 3.0)]
    for base, colour, seed in ranges:
        rnd = random.Random(seed)
        pts = [(x0 - 20, y1 + 20), (x0 - 20, base)]
        x = x0 - 20
        while x < x1 + 40:
            x += rnd.uniform(40, 110)
            pts.append((x, base - rnd.uniform(10, 90)))
            x += rnd.uniform(30, 80)
            pts.append((x, base + rnd.uniform(-10, 25)))
        pts += [(x1 + 40, y1 + 20)]
        cr.move_to(*pts[0])
        for p in pts[1:]:
            cr.line_to(*p)
        cr.close_path()
        cr.set_source(linear(0, base - 90, 0, base + 120, [(0, rgb(colour)), (1, rgb("#07050c"))]))
        cr.fill()
        cr.set_source(linear(0, base - 20, 0, base + 60, [(0, rgb("#e0905a", 0)), (0.6, rgb("#e0905a", 0.16)),
                                                          (1, rgb("#e0905a", 0))]))
        cr.rectangle(x0, base - 20, x1 - x0, 80)
        cr.fill()
    rnd = random.Random(11)
    for _ in range(60):  # embers rising from the valley
        ex, ey = rnd.uniform(x0, x1), rnd.uniform(y0 + 200, y1)
        r = rnd.uniform(1, 2.6)
        cr.set_source(radial(ex, ey, r * 3, [(0, rgb("#ffd27a", 0.9)), (1, rgb("#ff7a2a", 0))]))
        cr.arc(ex, ey, r * 3, 0, 2 * math.pi)
        cr.fill()
    cr.restore()


def draw_frame(cr):
    """The gold frame around the body, its header band and corner ornaments."""
    x0, y0, x1, y1 = FRAME
    # Header band behind the captions and buttons.
    cr.save()
    rounded_rect(cr, x0, y0, x1, y1, 22)
    cr.clip()
    cr.set_source(linear(0, y0, 0, 126, [(0, rgb("#0b0a18", 0.75)), (1, rgb("#0b0a18", 0.0))]))
    cr.rectangle(x0, y0, x1 - x0, 80)
    cr.fill()
    cr.set_source(linear(0, 512, 0, y1, [(0, rgb("#05040a", 0)), (0.35, rgb("#05040a", 0.8)),
                                        (1, rgb("#05040a", 0.92))]))
    cr.rectangle(x0, 512, x1 - x0, y1 - 512)
    cr.fill()
    cr.restore()
    gold = linear(0, y0, 0, y1, [(0, rgb("#fff0b8")), (0.25, rgb("#c9963c")), (0.5, rgb("#f6d98a")),
                                (0.75, rgb("#9c6a24")), (1, rgb("#e8c070"))])
    rounded_rect(cr, x0 + 2, y0 + 2, x1 - 2, y1 - 2, 21)
    cr.set_line_width(5)
    cr.set_source(gold)
    cr.stroke()
    rounded_rect(cr, x0 + 7, y0 + 7, x1 - 7, y1 - 7, 16)
    cr.set_line_width(1)
    cr.set_source_rgba(0.95, 0.8, 0.45, 0.55)
    cr.stroke()
    rounded_rect(cr, x0, y0, x1, y1, 22)
    cr.set_line_width(1.2)
    cr.set_source_rgba(0.2, 0.12, 0.02, 1)
    cr.stroke()
    for cx, cy, sx, sy in [(x1 - 2, y0 + 2, -1, 1), (x1 - 2, y1 - 2, -1, -1), (x0 + 2, y1 - 2, 1, -1)]:
        cr.save()
        cr.translate(cx, cy)
        cr.scale(sx, sy)
        cr.move_to(0, 0)
        cr.curve_to(30, 2, 46, 10, 56, 26)
        cr.curve_to(40, 18, 24, 18, 14, 28)
        cr.curve_to(18, 40, 10, 50, 0, 56)
        cr.close_path()
        cr.set_source(linear(0, 0, 50, 50, [(0, rgb("#fff2c0")), (0.5, rgb("#c48a30")), (1, rgb("#7a4e14"))]))
        cr.fill_preserve()
        cr.set_source_rgba(0.25, 0.15, 0.03, 0.9)
        cr.set_line_width(1)
        cr.stroke()
        cr.arc(18, 18, 4, 0, 2 * math.pi)
        cr.set_source(radial(17, 17, 4, [(0, rgb("#bff6ff")), (1, rgb("#1a6c9a"))]))
        cr.fill()
        cr.restore()


def draw_panel(cr):
    """The dark panel under the browser control, with a glowing edge outside it."""
    x, y, w, h = BROWSER
    for grow, alpha in [(9, 0.10), (6, 0.18), (3, 0.35)]:
        rounded_rect(cr, x - grow, y - grow, x + w + grow, y + h + grow, 4 + grow)
        cr.set_source_rgba(0.45, 0.75, 1.0, alpha)
        cr.set_line_width(2)
        cr.stroke()
    cr.rectangle(x - 1.5, y - 1.5, w + 3, h + 3)
    cr.set_source(linear(x, y, x + w, y + h, [(0, rgb("#f3d58a")), (0.5, rgb("#8a6224")), (1, rgb("#f3d58a"))]))
    cr.set_line_width(3)
    cr.stroke()
    cr.rectangle(x, y, w, h)
    cr.set_source(linear(0, y, 0, y + h, [(0, rgb("#11131f")), (1, rgb("#07080e"))]))
    cr.fill()
    cr.set_source(radial(x + w / 2, y + h / 2, w / 1.6, [(0, rgb("#1b2340", 0.55)), (1, rgb("#000000", 0))]))
    cr.rectangle(x, y, w, h)
    cr.fill()


def draw_captions(cr):
    """Four link captions above the panel: official site, top-up, customer service, forum."""
    x, y, w, _ = BROWSER
    captions = ["官方网站", "充值中心", "客服中心", "玩家论坛"]
    slot = w / 4
    for i, text in enumerate(captions):
        cx = x + slot * i + slot / 2
        tab_x0, tab_x1 = x + slot * i + 6, x + slot * (i + 1) - 6
        cr.move_to(tab_x0 + 10, y - 4)
        cr.line_to(tab_x0, y - 15)
        cr.line_to(tab_x0 + 10, y - 27)
        cr.line_to(tab_x1 - 10, y - 27)
        cr.line_to(tab_x1, y - 15)
        cr.line_to(tab_x1 - 10, y - 4)
        cr.close_path()
        cr.set_source(linear(0, y - 27, 0, y - 4, [(0, rgb("#3a2a14", 0.92)), (1, rgb("#120c05", 0.92))]))
        cr.fill_preserve()
        cr.set_source(linear(tab_x0, 0, tab_x1, 0, [(0, rgb("#7a5520")), (0.5, rgb("#f5d78c")), (1, rgb("#7a5520"))]))
        cr.set_line_width(1.2)
        cr.stroke()
        cr.save()
        cr.translate(tab_x0 + 20, y - 15.5)
        cr.rotate(math.pi / 4)
        cr.rectangle(-3, -3, 6, 6)
        cr.set_source(linear(-3, -3, 3, 3, [(0, rgb("#bff6ff")), (1, rgb("#2a86c0"))]))
        cr.fill()
        cr.restore()
        text_centre(cr, text, cx + 6, y - 10, 14, SANS, bold=True)
        cr.text_path(text)
        cr.set_source_rgba(0, 0, 0, 0.8)
        cr.set_line_width(2.5)
        cr.stroke_preserve()
        cr.set_source(linear(0, y - 23, 0, y - 9, [(0, rgb("#fff6d4")), (1, rgb("#e6b458"))]))
        cr.fill()


def draw_advice(cr):
    """The healthy-gaming advice at the bottom."""
    cx = BROWSER[0] + BROWSER[2] / 2
    lines = ["抵制不良游戏，拒绝盗版游戏。注意自我保护，谨防受骗上当。",
             "适度游戏益脑，沉迷游戏伤身。合理安排时间，享受健康生活。"]
    for i, line in enumerate(lines):
        text_centre(cr, line, cx, 536 + i * 19, 12, SANS)
        cr.set_source_rgba(0.85, 0.78, 0.62, 0.92)
        cr.show_text(line)


def draw_logo(cr):
    """The game's logo at the top, breaking out of the frame's top edge."""
    cx = 742
    cr.save()
    # A jade plate behind the title.
    plate = lambda: smooth(cr, [(cx - 190, 56), (cx - 150, 20), (cx, 8), (cx + 150, 20), (cx + 190, 56),
                                (cx + 150, 86), (cx, 94), (cx - 150, 86)], tension=0.2)
    shaded(cr, plate, linear(0, 8, 0, 94, [(0, rgb("#23395c")), (0.5, rgb("#0d1a33")), (1, rgb("#060b18"))]),
           light=(cx, 20, 180, rgb("#6fb6ff", 0.35)), edge=0.5, edge_width=10,
           rim=(0, 2, rgb("#f7dc92", 0.9), 2.5), outline=(0.3, 0.2, 0.05, 1))
    for sx in (-1, 1):  # wings of the plate
        cr.save()
        cr.translate(cx, 52)
        cr.scale(sx, 1)
        cr.move_to(182, 2)
        cr.curve_to(215, -20, 240, -12, 262, -30)
        cr.curve_to(250, -4, 232, 10, 205, 14)
        cr.curve_to(228, 18, 240, 28, 252, 22)
        cr.curve_to(232, 42, 205, 34, 184, 16)
        cr.close_path()
        cr.set_source(linear(180, -30, 260, 40, [(0, rgb("#fff0b8")), (0.5, rgb("#c48a30")), (1, rgb("#6a420e"))]))
        cr.fill_preserve()
        cr.set_source_rgba(0.25, 0.15, 0.03, 1)
        cr.set_line_width(1)
        cr.stroke()
        cr.restore()
    title = "凌霄战纪"
    ext = text_centre(cr, title, cx, 72, 58, KAI, bold=True)
    cr.text_path(title)
    path = cr.copy_path()
    cr.new_path()
    cr.append_path(path)
    cr.set_line_join(cairo.LINE_JOIN_ROUND)
    cr.set_source_rgba(0.08, 0.03, 0.0, 1)
    cr.set_line_width(7)
    cr.stroke()
    cr.append_path(path)
    cr.set_source(linear(0, 72 - ext.height, 0, 76, [(0, rgb("#fffbe6")), (0.45, rgb("#ffd970")),
                                                    (0.55, rgb("#d9902a")), (1, rgb("#fff0b0"))]))
    cr.fill_preserve()
    cr.set_source_rgba(1, 1, 0.9, 0.7)
    cr.set_line_width(0.8)
    cr.stroke()
    text_centre(cr, "QELTO · 微端", cx, 89, 11, SANS, bold=True)
    cr.set_source_rgba(*rgb("#bfe6ff"))
    cr.show_text("QELTO · 微端")
    cr.restore()


def draw_window_glyphs(cr):
    """Minimise and close glyphs exactly under the two picture buttons."""
    for (x, y, w, h), kind in [(MINIMISE, "min"), (CLOSE, "close")]:
        rounded_rect(cr, x + 0.5, y + 0.5, x + w - 0.5, y + h - 0.5, 4)
        top = "#8a2a1a" if kind == "close" else "#2a3c62"
        bottom = "#4a0e06" if kind == "close" else "#0e1730"
        cr.set_source(linear(0, y, 0, y + h, [(0, rgb(top)), (1, rgb(bottom))]))
        cr.fill_preserve()
        cr.set_source_rgba(*rgb("#e8c070"))
        cr.set_line_width(1)
        cr.stroke()
        cr.set_source_rgba(*rgb("#fff4d8"))
        cr.set_line_width(2)
        cr.set_line_cap(cairo.LINE_CAP_ROUND)
        if kind == "min":
            cr.move_to(x + 5, y + h - 6)
            cr.line_to(x + w - 5, y + h - 6)
        else:
            cr.move_to(x + 7, y + 7)
            cr.line_to(x + w - 7, y + h - 7)
            cr.move_to(x + w - 7, y + 7)
            cr.line_to(x + 7, y + h - 7)
        cr.stroke()


# The character: a swordswoman in silver-blue armour with a red cape, her sword raised.

SKIN = (rgb("#b8765a"), rgb("#f6d2b8"))
ARMOUR = (rgb("#2a3550"), rgb("#c8d6ec"))
GOLD = (rgb("#6a420e"), rgb("#ffe29a"))


def draw_cape(cr):
    cape = lambda: smooth(cr, [(252, 246), (214, 300), (160, 380), (96, 470), (30, 560), (-10, 640),
                               (70, 618), (140, 640), (210, 622), (260, 640), (300, 470), (372, 262)], tension=0.17)
    shaded(cr, cape, linear(40, 600, 330, 260, [(0, rgb("#3a0508")), (0.55, rgb("#8e1418")), (1, rgb("#d8383a"))]),
           light=(300, 330, 190, rgb("#ff7a6a", 0.45)), edge=0.55, edge_width=22,
           rim=(3, -2, rgb("#ffb08a", 0.55), 3))
    cr.save()  # folds
    cape()
    cr.clip()
    for a, b, c in [((230, 300), (150, 450), (60, 610)), ((270, 320), (200, 470), (150, 630)),
                    ((300, 300), (280, 430), (300, 600))]:
        cr.move_to(*a)
        cr.curve_to(a[0] - 10, a[1] + 60, b[0], b[1], *c)
        cr.set_source_rgba(0.1, 0, 0.02, 0.45)
        cr.set_line_width(9)
        cr.stroke()
    cr.restore()


def draw_hair_back(cr):
    """Long hair behind her shoulders, blown to the left like the cape."""
    hair = lambda: smooth(cr, [(318, 78), (364, 86), (386, 114), (388, 152), (378, 204), (352, 238), (300, 252),
                               (256, 292), (206, 332), (146, 352), (84, 344), (140, 326), (102, 306), (166, 298),
                               (212, 258), (246, 206), (266, 150), (282, 104)], tension=0.17)
    shaded(cr, hair, linear(90, 350, 360, 90, [(0, rgb("#05060d")), (0.6, rgb("#141a30")), (1, rgb("#2c3658"))]),
           light=(330, 110, 110, rgb("#7c9cff", 0.45)), edge=0.4, rim=(2, -2, rgb("#9ec4ff", 0.6), 2.5))
    cr.save()
    hair()
    cr.clip()
    cr.set_line_width(1.3)
    rnd = random.Random(3)
    for i in range(22):  # strands following the flow
        t = i / 21
        cr.move_to(300 + 40 * t, 86 + 10 * t)
        cr.curve_to(270 + 20 * t, 170 + 20 * t, 230 - 10 * t, 260 + 30 * t, 90 + 60 * t + rnd.uniform(-10, 10),
                    330 + 20 * t)
        cr.set_source_rgba(0.55, 0.68, 1, 0.10 + 0.08 * rnd.random())
        cr.stroke()
    cr.restore()


def draw_body(cr):
    # A cloth skirt under armoured tassets below the waist.
    cloth = lambda: smooth(cr, [(262, 392), (370, 392), (404, 470), (452, 580), (470, 640), (180, 640),
                                (196, 580), (230, 470)], tension=0.14)
    shaded(cr, cloth, linear(180, 0, 470, 0, [(0, rgb("#0a1228")), (0.55, rgb("#24386a")), (1, rgb("#0c1530"))]),
           light=(380, 470, 110, rgb("#6a8ad8", 0.35)), edge=0.5, edge_width=18, rim=(2, -1, rgb("#9cc0ff", 0.5), 2))
    cr.save()
    cloth()
    cr.clip()
    for a, c in [((290, 400), (240, 640)), ((330, 400), (330, 640)), ((362, 400), (420, 640))]:
        cr.move_to(*a)
        cr.curve_to(a[0], a[1] + 90, c[0], c[1] - 120, *c)
        cr.set_source_rgba(0, 0, 0.05, 0.45)
        cr.set_line_width(8)
        cr.stroke()
    cr.restore()
    tassets = [[(284, 396), (348, 396), (356, 500), (318, 526), (278, 500)],
               [(262, 396), (290, 400), (282, 492), (238, 512), (230, 460)],
               [(342, 400), (370, 396), (402, 460), (396, 512), (352, 492)]]
    for plate in tassets[1:] + tassets[:1]:
        path = lambda plate=plate: smooth(cr, plate, tension=0.12)
        shaded(cr, path, linear(plate[0][0], 396, plate[2][0], 520,
                                [(0, ARMOUR[1]), (0.55, rgb("#7d92bc")), (1, ARMOUR[0])]),
               light=(plate[0][0] + 30, 420, 50, rgb("#ffffff", 0.45)), edge=0.45, edge_width=8,
               rim=(1, -1, rgb("#f6dc92", 0.9), 2.5))
    # Waist belt.
    belt = lambda: smooth(cr, [(258, 378), (372, 378), (374, 404), (256, 404)], tension=0.1)
    shaded(cr, belt, linear(0, 378, 0, 404, [(0, GOLD[1]), (0.5, rgb("#b07a28")), (1, GOLD[0])]), edge=0.3,
           edge_width=6)
    cr.arc(316, 391, 9, 0, 2 * math.pi)
    cr.set_source(radial(313, 388, 9, [(0, rgb("#d6fbff")), (0.5, rgb("#3cb4e6")), (1, rgb("#0a3a66"))]))
    cr.fill()
    # Torso: breastplate.
    torso = lambda: smooth(cr, [(258, 246), (318, 232), (392, 248), (384, 300), (364, 350), (370, 382),
                                (262, 382), (268, 350), (250, 300)], tension=0.16)
    shaded(cr, torso, linear(250, 0, 392, 0, [(0, ARMOUR[0]), (0.35, rgb("#6e82aa")), (0.75, ARMOUR[1]),
                                               (1, rgb("#5a6a90"))]),
           light=(350, 280, 80, rgb("#ffffff", 0.55)), edge=0.5, edge_width=16, rim=(2, -2, rgb("#dff0ff", 0.8), 2))
    cr.save()
    torso()
    cr.clip()
    for (a, b, c, d) in [((262, 300), (290, 330), (330, 330), (352, 300)), ((282, 252), (300, 290), (330, 292), (350, 252))]:
        cr.move_to(*a)
        cr.curve_to(*b, *c, *d)
        cr.set_source(linear(260, 0, 360, 0, [(0, GOLD[0]), (0.5, GOLD[1]), (1, GOLD[0])]))
        cr.set_line_width(3)
        cr.stroke()
    cr.arc(316, 300, 11, 0, 2 * math.pi)
    cr.set_source(radial(312, 296, 11, [(0, rgb("#e6fdff")), (0.45, rgb("#38b0e8")), (1, rgb("#08305a"))]))
    cr.fill()
    cr.restore()


def draw_right_arm(cr):
    """Her left arm (on the viewer's right) resting at her side."""
    upper = ((392, 262), (418, 350))
    fore = ((418, 350), (430, 440))
    for (p0, p1), r0, r1 in [(upper, 17, 14), (fore, 14, 11)]:
        shaded(cr, lambda p0=p0, p1=p1, r0=r0, r1=r1: limb(p0, p1, r0, r1)(cr),
               across(p0, p1, r0, ARMOUR[0], ARMOUR[1]), edge=0.4, edge_width=8,
               rim=(2, -1, rgb("#dff0ff", 0.7), 2))
    bracer = lambda: smooth(cr, [(404, 392), (434, 388), (444, 440), (416, 446)], tension=0.1)
    shaded(cr, bracer, linear(400, 0, 446, 0, [(0, GOLD[0]), (0.6, GOLD[1]), (1, GOLD[0])]), edge=0.3, edge_width=6)
    hand = lambda: smooth(cr, [(416, 440), (444, 438), (450, 462), (436, 476), (418, 468)], tension=0.15)
    shaded(cr, hand, linear(414, 0, 452, 0, [(0, SKIN[0]), (1, SKIN[1])]), edge=0.3, edge_width=6)
    pauldron = lambda: smooth(cr, [(362, 240), (404, 236), (432, 262), (428, 300), (400, 294), (372, 270)],
                              tension=0.16)
    shaded(cr, pauldron, linear(362, 236, 430, 300, [(0, ARMOUR[1]), (0.6, rgb("#6f84ae")), (1, ARMOUR[0])]),
           light=(400, 250, 40, rgb("#ffffff", 0.6)), edge=0.45, edge_width=10, rim=(1, -2, rgb("#fff2c8", 0.9), 2.5))


def draw_sword(cr):
    """The sword in her raised right hand, its blade leaving the frame at the top left."""
    hx, hy = 178, 138  # grip centre
    angle = math.atan2(-1, -0.42)  # blade direction: up and to the left
    cr.save()
    cr.translate(hx, hy)
    cr.rotate(angle)
    # Glow along the blade.
    cr.set_source(linear(0, -22, 0, 22, [(0, rgb("#7fe6ff", 0)), (0.5, rgb("#7fe6ff", 0.45)),
                                        (1, rgb("#7fe6ff", 0))]))
    cr.rectangle(20, -22, 230, 44)
    cr.fill()
    blade = lambda: (cr.move_to(22, -8), cr.line_to(228, -5), cr.line_to(262, 0), cr.line_to(228, 5),
                     cr.line_to(22, 8), cr.close_path())
    blade()
    cr.set_source(linear(0, -8, 0, 8, [(0, rgb("#eefcff")), (0.48, rgb("#9fd8f0")), (0.52, rgb("#4a7ea0")),
                                      (1, rgb("#c6eeff"))]))
    cr.fill_preserve()
    cr.set_source_rgba(0.05, 0.15, 0.25, 0.9)
    cr.set_line_width(1)
    cr.stroke()
    cr.move_to(26, 0)
    cr.line_to(240, 0)
    cr.set_source_rgba(1, 1, 1, 0.7)
    cr.set_line_width(1)
    cr.stroke()
    guard = lambda: smooth(cr, [(14, -26), (24, -20), (22, 0), (24, 20), (14, 26), (10, 0)], tension=0.15)
    shaded(cr, guard, linear(10, -26, 24, 26, [(0, GOLD[1]), (0.5, rgb("#b07a28")), (1, GOLD[0])]), edge=0.3,
           edge_width=5)
    cr.rectangle(-30, -5, 42, 10)  # grip
    cr.set_source(linear(0, -5, 0, 5, [(0, rgb("#5a2a10")), (0.5, rgb("#a05a2a")), (1, rgb("#3a1a08"))]))
    cr.fill()
    cr.arc(-34, 0, 7, 0, 2 * math.pi)  # pommel
    cr.set_source(radial(-36, -2, 7, [(0, rgb("#e6fdff")), (0.5, rgb("#38b0e8")), (1, rgb("#08305a"))]))
    cr.fill()
    cr.restore()


def draw_left_arm(cr):
    """Her raised right arm (on the viewer's left) holding the sword."""
    shoulder, elbow, wrist = (262, 262), (196, 222), (182, 152)
    for (p0, p1), r0, r1 in [((shoulder, elbow), 17, 14), ((elbow, wrist), 14, 11)]:
        shaded(cr, lambda p0=p0, p1=p1, r0=r0, r1=r1: limb(p0, p1, r0, r1)(cr),
               across(p0, p1, r0, ARMOUR[0], ARMOUR[1]), edge=0.4, edge_width=8,
               rim=(2, -1, rgb("#dff0ff", 0.7), 2))
    couter = lambda: smooth(cr, [(180, 214), (194, 204), (212, 210), (214, 228), (200, 238), (184, 232)],
                            tension=0.2)
    shaded(cr, couter, linear(180, 204, 214, 238, [(0, ARMOUR[1]), (0.6, rgb("#6f84ae")), (1, ARMOUR[0])]),
           light=(200, 212, 14, rgb("#ffffff", 0.7)), edge=0.4, edge_width=6, rim=(1, -1, rgb("#f6dc92", 0.9), 1.5))
    bracer = lambda: smooth(cr, [(170, 196), (200, 192), (198, 156), (168, 158)], tension=0.1)
    shaded(cr, bracer, linear(168, 0, 200, 0, [(0, GOLD[0]), (0.6, GOLD[1]), (1, GOLD[0])]), edge=0.3, edge_width=6)
    draw_sword(cr)
    fist = lambda: smooth(cr, [(166, 150), (184, 128), (200, 136), (198, 156), (176, 162)], tension=0.18)
    shaded(cr, fist, linear(166, 0, 200, 0, [(0, SKIN[0]), (1, SKIN[1])]), edge=0.35, edge_width=6)
    cr.set_source_rgba(0.35, 0.15, 0.08, 0.6)
    cr.set_line_width(1)
    for y in (140, 146, 152):
        cr.move_to(186, y)
        cr.line_to(198, y + 2)
        cr.stroke()
    pauldron = lambda: smooth(cr, [(238, 236), (276, 240), (292, 270), (270, 292), (236, 290), (222, 262)],
                              tension=0.16)
    shaded(cr, pauldron, linear(222, 236, 292, 292, [(0, rgb("#6f84ae")), (0.45, ARMOUR[1]), (1, ARMOUR[0])]),
           light=(262, 250, 40, rgb("#ffffff", 0.55)), edge=0.45, edge_width=10, rim=(1, -2, rgb("#fff2c8", 0.9), 2.5))


def draw_head(cr):
    # Neck.
    neck = lambda: smooth(cr, [(315, 184), (335, 184), (337, 230), (311, 230)], tension=0.1)
    shaded(cr, neck, linear(311, 0, 337, 0, [(0, SKIN[0]), (1, SKIN[1])]), edge=0.35, edge_width=8)
    cr.set_source(linear(0, 190, 0, 214, [(0, rgb("#6a3020", 0.55)), (1, rgb("#6a3020", 0))]))
    cr.rectangle(309, 190, 30, 24)
    cr.fill()
    # An armoured collar where the neck meets the breastplate.
    gorget = lambda: smooth(cr, [(296, 228), (318, 218), (342, 219), (358, 230), (352, 248), (324, 252),
                                 (298, 246)], tension=0.16)
    shaded(cr, gorget, linear(296, 218, 358, 252, [(0, rgb("#5d7098")), (0.55, ARMOUR[1]), (1, ARMOUR[0])]),
           light=(338, 226, 26, rgb("#ffffff", 0.6)), edge=0.4, edge_width=7, rim=(0, -1, rgb("#f6dc92", 0.95), 2))
    # Face: a three-quarter view turned towards the panel.
    face = lambda: smooth(cr, [(300, 120), (330, 106), (360, 116), (370, 146), (366, 170), (353, 188),
                               (336, 199), (318, 193), (304, 174), (297, 148)], tension=0.17)
    shaded(cr, face, linear(296, 0, 372, 0, [(0, rgb("#d89a7c")), (0.6, SKIN[1]), (1, rgb("#ffe6d4"))]),
           light=(350, 150, 40, rgb("#fff6ee", 0.55)), edge=0.22, edge_width=10, outline=(0.35, 0.15, 0.08, 0.7))
    cr.set_source(radial(352, 176, 12, [(0, rgb("#ff8a8a", 0.35)), (1, rgb("#ff8a8a", 0))]))
    cr.arc(352, 176, 12, 0, 2 * math.pi)
    cr.fill()
    for ex, ey, w in [(322, 156, 15), (352, 155, 12)]:  # eyes
        eye = lambda ex=ex, ey=ey, w=w: smooth(cr, [(ex - w / 2, ey), (ex, ey - 5), (ex + w / 2, ey - 1),
                                                    (ex, ey + 4)], tension=0.2)
        eye()
        cr.set_source_rgba(*rgb("#fbf6f2"))
        cr.fill()
        cr.save()
        eye()
        cr.clip()
        cr.arc(ex + 1.5, ey, 4.2, 0, 2 * math.pi)
        cr.set_source(radial(ex + 1.5, ey, 4.2, [(0, rgb("#0a0a14")), (0.45, rgb("#1c3c70")), (1, rgb("#4a8ad0"))]))
        cr.fill()
        cr.arc(ex + 2.5, ey - 1.5, 1.2, 0, 2 * math.pi)
        cr.set_source_rgba(1, 1, 1, 0.95)
        cr.fill()
        cr.restore()
        cr.move_to(ex - w / 2 - 1, ey)
        cr.curve_to(ex - 2, ey - 7, ex + 3, ey - 6.5, ex + w / 2 + 1, ey - 1)
        cr.set_source_rgba(*rgb("#1a0e10"))
        cr.set_line_width(1.8)
        cr.stroke()
        cr.move_to(ex - w / 2, ey - 11)
        cr.curve_to(ex - 2, ey - 15, ex + 4, ey - 14, ex + w / 2 + 2, ey - 11)
        cr.set_line_width(1.6)
        cr.stroke()
    cr.move_to(342, 160)
    cr.curve_to(345, 166, 347, 171, 341, 174)
    cr.set_source_rgba(0.55, 0.3, 0.2, 0.7)
    cr.set_line_width(1.2)
    cr.stroke()
    lips = lambda: smooth(cr, [(332, 184), (339, 181.5), (346, 184), (339, 188)], tension=0.2)
    lips()
    cr.set_source(linear(0, 181, 0, 188, [(0, rgb("#c04a4e")), (1, rgb("#e07a7a"))]))
    cr.fill()
    # Front hair: fringe and a lock over the cheek, then a gold circlet.
    fringe = lambda: smooth(cr, [(294, 160), (286, 118), (302, 90), (334, 78), (366, 84), (386, 108),
                                 (390, 138), (380, 122), (364, 110), (346, 110), (328, 120), (314, 136),
                                 (304, 160)], tension=0.16)
    shaded(cr, fringe, linear(288, 86, 380, 150, [(0, rgb("#0a0c18")), (0.6, rgb("#232c4c")), (1, rgb("#3a4a78"))]),
           light=(350, 96, 40, rgb("#a6c2ff", 0.5)), edge=0.35, edge_width=8, rim=(1, -2, rgb("#b8d4ff", 0.7), 2))
    cr.save()
    fringe()
    cr.clip()
    cr.set_line_width(1.2)
    for i in range(9):  # strands sweeping from the parting to the left
        t = i / 8
        cr.move_to(350 + 20 * t, 84 + 4 * t)
        cr.curve_to(340 - 10 * t, 100 + 10 * t, 316 - 6 * t, 118 + 10 * t, 300 + 40 * t, 150 - 26 * t)
        cr.set_source_rgba(0.6, 0.72, 1, 0.22)
        cr.stroke()
    cr.restore()
    lock = lambda: smooth(cr, [(300, 150), (305, 174), (300, 208), (292, 238), (290, 206), (295, 172)],
                          tension=0.16)
    shaded(cr, lock, linear(288, 0, 306, 0, [(0, rgb("#0a0c18")), (1, rgb("#2c3658"))]), edge=0.3, edge_width=5)
    cr.move_to(290, 112)
    cr.curve_to(318, 92, 356, 90, 384, 108)
    cr.set_source(linear(292, 0, 380, 0, [(0, GOLD[0]), (0.6, GOLD[1]), (1, GOLD[0])]))
    cr.set_line_width(4)
    cr.stroke()
    cr.arc(336, 95, 5, 0, 2 * math.pi)
    cr.set_source(radial(335, 94, 5, [(0, rgb("#e6fdff")), (0.5, rgb("#38b0e8")), (1, rgb("#08305a"))]))
    cr.fill()


def draw_character(cr):
    draw_cape(cr)
    draw_hair_back(cr)
    draw_body(cr)
    draw_right_arm(cr)
    draw_head(cr)
    draw_left_arm(cr)


def skin_layers():
    s = cairo.ImageSurface(cairo.FORMAT_ARGB32, W, H)
    cr = cairo.Context(s)
    cr.set_antialias(cairo.ANTIALIAS_BEST)
    draw_scene(cr)
    draw_frame(cr)
    draw_panel(cr)
    draw_captions(cr)
    draw_advice(cr)
    draw_character(cr)
    draw_logo(cr)
    draw_window_glyphs(cr)
    return s


def extend_edges(colours, known, steps):
    """Spreads known colours outwards, one pixel ring a step, averaging known neighbours."""
    colours, known = colours.copy(), known.copy()
    for _ in range(steps):
        total = np.zeros_like(colours)
        count = np.zeros(known.shape)
        for dy, dx in [(-1, 0), (1, 0), (0, -1), (0, 1), (-1, -1), (-1, 1), (1, -1), (1, 1)]:
            k = np.roll(np.roll(known, dy, 0), dx, 1)
            c = np.roll(np.roll(colours, dy, 0), dx, 1)
            total += c * k[:, :, None]
            count += k
        grow = (~known) & (count > 0)
        colours[grow] = total[grow] / count[grow][:, None]
        known |= grow
    return colours, known


def jpeg_bytes(image, quality):
    out = io.BytesIO()
    image.save(out, "JPEG", quality=quality, subsampling=0, optimize=True)
    return out.getvalue()


def make_launcher():
    art = surface_to_array(skin_layers())
    inside = art[:, :, 3] >= 128
    mask = np.where(inside, 0, 255).astype(np.uint8)
    mask_jpeg = jpeg_bytes(Image.fromarray(np.dstack([mask] * 3)), 98)
    decoded = np.asarray(Image.open(io.BytesIO(mask_jpeg)).convert("RGB"))
    kept = (decoded != 255).any(axis=2)
    # Colours for the pixels the shape keeps outside the drawing: the edge, extended.
    extended, known = extend_edges(art[:, :, :3], inside, 16)
    backdrop = np.where(known[:, :, None], extended, np.array([12.0, 10.0, 18.0]))
    alpha = art[:, :, 3:4] / 255
    skin = art[:, :, :3] * alpha + backdrop * (1 - alpha)
    skin = np.clip(np.round(skin), 0, 255).astype(np.uint8)
    stray = kept & ~known
    if stray.any():
        raise SystemExit(f"{stray.sum()} pixels of the shape lie too far outside the drawing")
    skin_image = Image.fromarray(skin)
    with open(os.path.join(HERE, "launcher.jpg"), "wb") as f:
        f.write(jpeg_bytes(skin_image, 88))
    with open(os.path.join(HERE, "launcher_mask.jpg"), "wb") as f:
        f.write(mask_jpeg)
    for name, (x, y, w, h) in [("minimise.bmp", MINIMISE), ("close.bmp", CLOSE)]:
        write_bmp(os.path.join(HERE, name), skin[y:y + h, x:x + w])
    print(f"launcher: {kept.sum()} pixels kept by the mask, {(kept & ~inside).sum()} of them outside the drawing")


# ---- Picture files ---------------------------------------------------------------------

def write_bmp(path, pixels):
    """A 24-bit bottom-up BMP; two zero bytes follow the pixel rows."""
    h, w, _ = pixels.shape
    row = (w * 3 + 3) & ~3
    data = bytearray()
    for y in range(h - 1, -1, -1):
        line = pixels[y, :, ::-1].tobytes()
        data += line + b"\0" * (row - len(line))
    data += b"\0\0"
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + data)


def write_ico(path, rgba):
    """An icon file with one 24-bit image and its transparency mask."""
    h, w, _ = rgba.shape
    row = (w * 3 + 3) & ~3
    mask_row = ((w + 31) // 32) * 4
    xor, and_mask = bytearray(), bytearray()
    for y in range(h - 1, -1, -1):
        opaque = rgba[y, :, 3] >= 128
        colours = np.where(opaque[:, None], rgba[y, :, :3], 0).astype(np.uint8)
        line = colours[:, ::-1].tobytes()
        xor += line + b"\0" * (row - len(line))
        bits = np.packbits(~opaque).tobytes()
        and_mask += bits + b"\0" * (mask_row - len(bits))
    image = struct.pack("<IiiHHIIiiII", 40, w, h * 2, 1, 24, 0, len(xor) + len(and_mask), 0, 0, 0, 0)
    image += bytes(xor) + bytes(and_mask)
    directory = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", w, h, 0, 0, 1, 24, len(image), 22)
    with open(path, "wb") as f:
        f.write(directory + image)


def make_splash():
    s = cairo.ImageSurface(cairo.FORMAT_RGB24, 380, 250)
    cr = cairo.Context(s)
    cr.set_source(linear(0, 0, 0, 250, [(0, rgb("#2a6fd0")), (1, rgb("#123c86"))]))
    cr.paint()
    cr.set_source(radial(190, 60, 220, [(0, rgb("#6fb0ff", 0.45)), (1, rgb("#6fb0ff", 0))]))
    cr.paint()
    rounded_rect(cr, 26, 40, 354, 214, 10)
    cr.set_source_rgba(0, 0.05, 0.2, 0.35)
    cr.fill()
    rounded_rect(cr, 22, 34, 358, 208, 10)
    cr.set_source(linear(0, 34, 0, 208, [(0, rgb("#ffffff")), (1, rgb("#e2ecf8"))]))
    cr.fill_preserve()
    cr.set_source_rgba(*rgb("#9ab8e0"))
    cr.set_line_width(1)
    cr.stroke()
    text_centre(cr, "qeltoVantor微端", 190, 80, 20, SANS, bold=True)
    cr.set_source_rgba(*rgb("#1d4f9a"))
    cr.show_text("qeltoVantor微端")
    text_centre(cr, "正在加载，请稍候……", 190, 126, 16, MING)
    cr.set_source_rgba(*rgb("#26384f"))
    cr.show_text("正在加载，请稍候……")
    # The picture box's strip (63, 145, 260 x 10) lies on a plain track that covers every
    # 8 x 8 JPEG block the strip touches, so the strip decodes plain.
    rounded_rect(cr, 52, 138, 332, 164, 6)
    cr.set_source_rgba(*rgb("#d4e0ef"))
    cr.fill()
    text_centre(cr, "首次启动需要连接服务器，请保持网络畅通", 190, 182, 12, SANS)
    cr.set_source_rgba(*rgb("#5a6e88"))
    cr.show_text("首次启动需要连接服务器，请保持网络畅通")
    s.flush()
    pixels = np.ndarray((250, s.get_stride() // 4, 4), np.uint8, s.get_data())[:, :380, 2::-1]
    with open(os.path.join(HERE, "splash.jpg"), "wb") as f:
        f.write(jpeg_bytes(Image.fromarray(np.ascontiguousarray(pixels)), 95))


def make_loading_gif():
    """A moving striped progress strip: 12 frames, the stripes advance one twelfth of a period each."""
    w, h, period = 320, 10, 24
    palette = [(0xd4, 0xe0, 0xef), (0x1e, 0x6a, 0xd0), (0x4a, 0x9a, 0xf0), (0x8c, 0xc8, 0xff),
               (0x12, 0x48, 0x9a), (0xff, 0xff, 0xff)]
    frames = []
    for f in range(12):
        img = Image.new("P", (w, h))
        img.putpalette([c for p in palette for c in p] + [0] * (256 - len(palette)) * 3)
        px = img.load()
        for y in range(h):
            for x in range(w):
                stripe = (x + y - f * period // 12) % period < period // 2
                if y == 0 or y == h - 1:
                    px[x, y] = 4
                elif y == 1:
                    px[x, y] = 3 if stripe else 2
                else:
                    px[x, y] = 2 if stripe else 1
        frames.append(img)
    out = io.BytesIO()
    frames[0].save(out, "GIF", save_all=True, append_images=frames[1:], duration=80, loop=0, optimize=False)
    data = bytearray(out.getvalue())
    data[3:6] = b"87a"
    with open(os.path.join(HERE, "loading.gif"), "wb") as f:
        f.write(bytes(data))


def make_icon():
    size = 120
    s = cairo.ImageSurface(cairo.FORMAT_ARGB32, size, size)
    cr = cairo.Context(s)
    shield = lambda: smooth(cr, [(60, 4), (108, 18), (110, 60), (92, 96), (60, 116), (28, 96), (10, 60), (12, 18)],
                            tension=0.16)
    shaded(cr, shield, linear(0, 4, 0, 116, [(0, rgb("#2b4f8e")), (0.6, rgb("#12244a")), (1, rgb("#081430"))]),
           light=(60, 30, 60, rgb("#7fc0ff", 0.5)), edge=0.4, edge_width=10, outline=None)
    shield()
    cr.set_source(linear(0, 0, 120, 120, [(0, rgb("#fff0b8")), (0.5, rgb("#c48a30")), (1, rgb("#7a4e14"))]))
    cr.set_line_width(5)
    cr.stroke()
    cr.save()
    cr.translate(60, 62)
    cr.rotate(-math.pi / 4)
    cr.set_source(linear(0, -6, 0, 6, [(0, rgb("#7fe6ff", 0)), (0.5, rgb("#7fe6ff", 0.6)), (1, rgb("#7fe6ff", 0))]))
    cr.rectangle(-10, -10, 60, 20)
    cr.fill()
    cr.move_to(-8, -4)
    cr.line_to(40, -3)
    cr.line_to(50, 0)
    cr.line_to(40, 3)
    cr.line_to(-8, 4)
    cr.close_path()
    cr.set_source(linear(0, -4, 0, 4, [(0, rgb("#f0fcff")), (0.5, rgb("#8ad0f0")), (1, rgb("#3a6e90"))]))
    cr.fill()
    cr.rectangle(-14, -12, 6, 24)
    cr.set_source(linear(0, -12, 0, 12, [(0, rgb("#ffe29a")), (1, rgb("#8a5a18"))]))
    cr.fill()
    cr.rectangle(-36, -3, 22, 6)
    cr.set_source_rgba(*rgb("#6a3414"))
    cr.fill()
    cr.restore()
    text_centre(cr, "凌", 60, 96, 46, KAI, bold=True)
    cr.text_path("凌")
    cr.set_source_rgba(0.05, 0.02, 0, 1)
    cr.set_line_width(4)
    cr.stroke_preserve()
    cr.set_source(linear(0, 56, 0, 98, [(0, rgb("#fffbe6")), (0.5, rgb("#ffd060")), (1, rgb("#d08a20"))]))
    cr.fill()
    art = surface_to_array(s)
    write_ico(os.path.join(HERE, "program.ico"), np.clip(np.round(art), 0, 255).astype(np.uint8))


if __name__ == "__main__":
    make_launcher()
    make_splash()
    make_loading_gif()
    make_icon()
