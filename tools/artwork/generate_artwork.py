#!/usr/bin/env python3
"""Draws every icon and image of the interface from simple geometric forms.

All artwork is original: circles, rounded rectangles, chevrons and strokes placed on a grid
here. The output is deterministic (fixed number formatting, no clock, no randomness), so the
committed files can be regenerated and compared:

    generate_artwork.py --write   rewrite resources/icons/*.svg and resources/images/*.png
    generate_artwork.py --check   compare the committed files with a fresh run (SVG byte for
                                  byte, PNG by decoded pixels) and fail on any difference

Only the Python 3 standard library is used.
"""

import math
import os
import struct
import sys
import zlib

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
ICON_DIR = os.path.join(ROOT, "resources", "icons")
IMAGE_DIR = os.path.join(ROOT, "resources", "images")
MANIFEST = os.path.join(ICON_DIR, "manifest.txt")

# Interface colours the artwork is drawn in.
MUTED = "#8685be"      # normal variants (muted text colour)
BRIGHT = "#eeeeee"     # pressed variants (main text colour)
ACCENT = "#815bf4"     # accent violet
DIM = "#4e4d7c"        # dim lock
RED = "#ff4576"        # alert red
WHITE = "#ffffff"


# ---------------------------------------------------------------------------------------------
# SVG building blocks

def num(v):
    """Formats a coordinate with at most three decimals and no trailing zeros."""
    s = "%.3f" % v
    s = s.rstrip("0").rstrip(".")
    return "0" if s in ("-0", "") else s


def pts(points):
    return " ".join("%s,%s" % (num(x), num(y)) for x, y in points)


def stroke(d, colour, width=2.0):
    return ('<path d="%s" fill="none" stroke="%s" stroke-width="%s" stroke-linecap="round" '
            'stroke-linejoin="round"/>' % (d, colour, num(width)))


def fill(d, colour, evenodd=False):
    rule = ' fill-rule="evenodd"' if evenodd else ""
    return '<path d="%s" fill="%s"%s/>' % (d, colour, rule)


def polygon(points, colour, round_width=0.0):
    if round_width > 0:
        return ('<polygon points="%s" fill="%s" stroke="%s" stroke-width="%s" '
                'stroke-linejoin="round"/>' % (pts(points), colour, colour, num(round_width)))
    return '<polygon points="%s" fill="%s"/>' % (pts(points), colour)


def circle(cx, cy, r, colour, width=None):
    if width is None:
        return '<circle cx="%s" cy="%s" r="%s" fill="%s"/>' % (num(cx), num(cy), num(r), colour)
    return ('<circle cx="%s" cy="%s" r="%s" fill="none" stroke="%s" stroke-width="%s"/>'
            % (num(cx), num(cy), num(r), colour, num(width)))


def ellipse(cx, cy, rx, ry, colour):
    return ('<ellipse cx="%s" cy="%s" rx="%s" ry="%s" fill="%s"/>'
            % (num(cx), num(cy), num(rx), num(ry), colour))


def rect(x, y, w, h, rx, colour, width=None):
    if width is None:
        return ('<rect x="%s" y="%s" width="%s" height="%s" rx="%s" fill="%s"/>'
                % (num(x), num(y), num(w), num(h), num(rx), colour))
    return ('<rect x="%s" y="%s" width="%s" height="%s" rx="%s" fill="none" stroke="%s" '
            'stroke-width="%s"/>' % (num(x), num(y), num(w), num(h), num(rx), colour, num(width)))


def document(body, width=24, height=24):
    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             '<svg xmlns="http://www.w3.org/2000/svg" width="%s" height="%s" viewBox="0 0 %s %s">'
             % (num(width), num(height), num(width), num(height))]
    # An invisible frame over the whole view box: JUCE fits a drawable by the bounds of its
    # content, so without it the padding would be lost and icons of different extents would
    # be drawn at different scales in the same box.
    lines.append('  <rect width="%s" height="%s" fill="none"/>' % (num(width), num(height)))
    lines += ["  " + element for element in body]
    lines.append("</svg>")
    return "\n".join(lines) + "\n"


def rotate(points, degrees, cx=12.0, cy=12.0):
    a = math.radians(degrees)
    c, s = math.cos(a), math.sin(a)
    return [(cx + (x - cx) * c - (y - cy) * s, cy + (x - cx) * s + (y - cy) * c) for x, y in points]


def mirror_x(points, width=24.0):
    return [(width - x, y) for x, y in points]


def path_of(points, closed=False):
    d = "M" + " L".join("%s %s" % (num(x), num(y)) for x, y in points)
    return d + (" Z" if closed else "")


# ---------------------------------------------------------------------------------------------
# Icon shapes: each takes the colour and returns the body elements of a 24 x 24 icon unless
# it says otherwise. About 10 % of the box stays empty on every side.

def arrow_fill(direction):
    # A filled triangle pointing down, turned to the wanted direction.
    base = [(5.5, 8.0), (18.5, 8.0), (12.0, 16.5)]
    turn = {"down": 0, "left": 90, "up": 180, "right": 270}[direction]
    return lambda c: [polygon(rotate(base, turn), c, 1.5)]


def chevron(direction, width=2.4):
    left = [(15.0, 5.0), (8.0, 12.0), (15.0, 19.0)]
    p = left if direction == "left" else mirror_x(left)
    return lambda c: [stroke(path_of(p), c, width)]


def double_chevron(direction):
    a = [(12.5, 6.0), (6.5, 12.0), (12.5, 18.0)]
    b = [(18.5, 6.0), (12.5, 12.0), (18.5, 18.0)]
    if direction == "right":
        a, b = mirror_x(a), mirror_x(b)
    return lambda c: [stroke(path_of(a) + " " + path_of(b), c, 2.2)]


def keyboard_arrow(direction):
    tri = [(16.5, 5.5), (16.5, 18.5), (7.5, 12.0)]
    bar = (4.5, 5.5)
    if direction == "right":
        tri = mirror_x(tri)
        bar = (24.0 - 4.5 - 2.4, 5.5)
    return lambda c: [polygon(tri, c, 1.4), rect(bar[0], bar[1], 2.4, 13.0, 1.2, c)]


def bend(c):
    return [stroke("M3 17 H6.5 C10.5 17 11.5 7 15.5 7 H18.5", c, 2.2), circle(20.2, 7, 1.8, c),
            circle(3.2, 17, 1.8, c)]


def chords_count(c):
    return [rect(4, 4.5, 16, 3.4, 1.7, c), rect(4, 10.3, 12, 3.4, 1.7, c),
            rect(4, 16.1, 8, 3.4, 1.7, c)]


def clear_sequence(c):
    return [circle(12, 12, 8.5, c, 2.0), stroke("M8.8 8.8 L15.2 15.2 M15.2 8.8 L8.8 15.2", c, 2.2)]


def close(c):
    return [stroke("M6 6 L18 18 M18 6 L6 18", c, 2.6)]


def combo_button(c):
    return [rect(3, 5, 18, 14, 3.5, c, 1.8), stroke("M8.5 10.5 L12 14 L15.5 10.5", c, 2.0)]


def copy_sequence(c):
    return [rect(8.5, 8.5, 11.5, 11.5, 2.2, c, 2.0), stroke("M15.5 4.5 H6.7 Q4.5 4.5 4.5 6.7 V15.5", c, 2.0)]


def die(c, width, pip):
    p = [(8.6, 8.6), (15.4, 8.6), (12, 12), (8.6, 15.4), (15.4, 15.4)]
    return [rect(4, 4, 16, 16, 3.6, c, width)] + [circle(x, y, pip, c) for x, y in p]


def dice_randomize(c):
    return die(c, 2.0, 1.5)


def dice_small(_):
    # Always white: it sits on the lit violet disc of the dice button.
    return die(WHITE, 2.2, 1.7)


def drop_down_arrow(direction):
    base = [(6.0, 9.0), (18.0, 9.0), (12.0, 15.5)]
    if direction == "up":
        base = rotate(base, 180)
    return lambda c: [polygon(base, c, 1.5)]


def control_arrow(direction, filled):
    # Flat chevrons for boxes much wider than high: a 16 x 10 view box.
    down = [(2.0, 2.5), (8.0, 7.5), (14.0, 2.5)]
    if direction == "up":
        down = [(x, 10.0 - y) for x, y in down]
    if filled:
        return lambda c: [polygon(down, c, 1.6)]
    return lambda c: [stroke(path_of(down), c, 2.0)]


def duplicate(c):
    return [stroke("M13.5 4.5 H6.6 Q4.5 4.5 4.5 6.6 V13.5", c, 2.0),
            rect(8.5, 8.5, 11.5, 11.5, 2.2, c, 2.0),
            stroke("M14.25 11.5 V17 M11.5 14.25 H17", c, 1.8)]


def edit(c):
    return [stroke("M5 19 L6 14.5 L15.5 5 L19 8.5 L9.5 18 Z", c, 1.9),
            stroke("M13.2 7.3 L16.7 10.8", c, 1.9)]


def erase(c):
    return [stroke("M4 7 H20 M9.5 7 V4.8 H14.5 V7 M6.2 7 L7.2 19.8 H16.8 L17.8 7", c, 1.9),
            stroke("M10.2 10.5 V16.5 M13.8 10.5 V16.5", c, 1.7)]


def tray_arrow(up):
    arrow = "M12 15 V4 M7.5 8.5 L12 4 L16.5 8.5" if up else "M12 4 V15 M7.5 10.5 L12 15 L16.5 10.5"
    return lambda c: [stroke("M4 14.5 V19.5 H20 V14.5", c, 2.0), stroke(arrow, c, 2.0)]


def star_points(cx, cy, outer, inner, n=5, start=-90.0):
    out = []
    for i in range(2 * n):
        r = outer if i % 2 == 0 else inner
        a = math.radians(start + i * 180.0 / n)
        out.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return out


def favorite(c):
    return [polygon(star_points(12, 12.6, 9.2, 4.0), c, 1.4)]


def hihat(c):
    return [ellipse(12, 7.5, 8.5, 1.9, c), ellipse(12, 11, 8.5, 1.9, c),
            stroke("M12 11 V20 M8 20.5 H16 M12 5.6 V3.8", c, 1.8)]


def human(c):
    return [circle(12, 7.8, 3.8, c), fill("M4.5 20.5 Q4.5 13 12 13 Q19.5 13 19.5 20.5 Z", c)]


def robot(c):
    return [rect(5, 8.5, 14, 11, 3, c, 2.0), circle(9.6, 13.8, 1.6, c), circle(14.4, 13.8, 1.6, c),
            stroke("M12 8.5 V5.5 M3 12.5 V15.5 M21 12.5 V15.5", c, 1.8), circle(12, 4.2, 1.5, c)]


INFINITY = ("M12 12 C9.5 7.3 3 7.3 3 12 C3 16.7 9.5 16.7 12 12 "
            "C14.5 7.3 21 7.3 21 12 C21 16.7 14.5 16.7 12 12 Z")


def infinity(c):
    return [stroke(INFINITY, c, 2.2)]


def infinity_small(c):
    # Drawn tiny: a heavier stroke keeps it readable.
    return [stroke(INFINITY, c, 3.0)]


def keyboard(c):
    keys = [rect(x, 6, 2.2, 6.5, 0.6, c) for x in (6.6, 10.9, 15.2)]
    return [rect(3, 6, 18, 12, 2, c, 1.8), stroke("M8 12.5 V18 M12 12.5 V18 M16 12.5 V18", c, 1.4)] + keys


def load(c):
    return [stroke("M3.5 7 Q3.5 5 5.5 5 H9.5 L11.5 7.5 H18.5 Q20.5 7.5 20.5 9.5 V17 Q20.5 19 18.5 19 "
                   "H5.5 Q3.5 19 3.5 17 Z", c, 2.0)]


def padlock(c):
    return [rect(5.5, 10.5, 13, 10, 2.2, c), stroke("M8.5 10.5 V8 A3.5 3.5 0 0 1 15.5 8 V10.5", c, 2.2)]


def lock_chord(c):
    return [rect(5.5, 10.5, 13, 10, 2.2, c, 1.9), stroke("M8.5 10.5 V8 A3.5 3.5 0 0 1 15.5 8 V10.5", c, 2.0),
            circle(9, 15.5, 1.3, c), circle(12, 15.5, 1.3, c), circle(15, 15.5, 1.3, c)]


def magnifying_glass(c):
    return [circle(10.5, 10.5, 6, c, 2.2), stroke("M15 15 L20 20", c, 2.6)]


def menu(c):
    return [stroke("M5 7 H19 M5 12 H19 M5 17 H19", c, 2.2)]


def metronome(c):
    return [stroke("M7.5 20 L10.3 4.5 H13.7 L16.5 20 Z", c, 1.9), stroke("M12 16 L17.5 7", c, 1.9),
            circle(12, 16, 1.4, c)]


def midi_socket(c):
    pins = []
    for deg in (180, 225, 270, 315, 360):
        a = math.radians(deg)
        pins.append(circle(12 + 4.8 * math.cos(a), 12.5 + 4.8 * math.sin(a), 1.25, c))
    return [circle(12, 12, 8.6, c, 1.9), rect(10.8, 18.2, 2.4, 2.4, 0.6, c)] + pins


def pack(c):
    return [stroke("M4 8 L12 4 L20 8 V16 L12 20 L4 16 Z M4 8 L12 12 L20 8 M12 12 V20", c, 1.8)]


def pad_arp(c):
    dots = [(5, 17.5), (9.7, 14), (14.3, 10.5), (19, 7)]
    return [stroke(path_of(dots), c, 1.4)] + [circle(x, y, 2.1, c) for x, y in dots]


def pad_chord(c):
    return [stroke("M16 5 V18", c, 1.6)] + [ellipse(12, y, 3.4, 2.3, c) for y in (6.5, 12, 17.5)]


def pads(c):
    return [rect(x, y, 7, 7, 1.6, c) for y in (4, 13) for x in (4, 13)]


def pads_settings(c):
    return [rect(4 + i * 5.6, 4 + j * 5.6, 4.4, 4.4, 1.1, c) for j in range(3) for i in range(3)]


def play(c):
    return [polygon([(7.5, 5), (19, 12), (7.5, 19)], c, 1.8)]


def stop(c):
    return [rect(6, 6, 12, 12, 2, c)]


def plus(c):
    return [stroke("M12 5 V19 M5 12 H19", c, 2.4)]


def preset_arrow(up):
    d = "M6 14.5 L12 8.5 L18 14.5" if up else "M6 9.5 L12 15.5 L18 9.5"
    return lambda c: [stroke(d, c, 2.4)]


def arc_arrow(c, cx, cy, r, start_deg, sweep_deg, width):
    """A circular arc with an arrowhead at its end (angles clockwise on screen)."""
    a0, a1 = math.radians(start_deg), math.radians(start_deg + sweep_deg)
    x0, y0 = cx + r * math.cos(a0), cy + r * math.sin(a0)
    x1, y1 = cx + r * math.cos(a1), cy + r * math.sin(a1)
    large = 1 if abs(sweep_deg) > 180 else 0
    sweep = 1 if sweep_deg > 0 else 0
    arc = "M%s %s A%s %s 0 %d %d %s %s" % (num(x0), num(y0), num(r), num(r), large, sweep, num(x1), num(y1))
    sign = 1 if sweep_deg > 0 else -1
    tx, ty = -math.sin(a1) * sign, math.cos(a1) * sign          # direction of travel at the end
    nx, ny = -ty, tx
    tip = (x1 + tx * 2.6, y1 + ty * 2.6)
    head = [tip, (x1 + nx * 2.8 - tx * 0.6, y1 + ny * 2.8 - ty * 0.6),
            (x1 - nx * 2.8 - tx * 0.6, y1 - ny * 2.8 - ty * 0.6)]
    return [stroke(arc, c, width), polygon(head, c, 1.0)]


def reset(c):
    return arc_arrow(c, 12, 12, 7, 20, 280, 2.1)


def resize(c):
    return [stroke("M14 4 H20 V10 M20 4 L13.5 10.5 M10 20 H4 V14 M4 20 L10.5 13.5", c, 2.0)]


def ring_glow(_):
    # 48 x 48. The ring is lit from one side (a bright spot and a gradient along the ring) so a
    # slow rotation is visible; the glow itself is a radial gradient fading to transparent.
    sx, sy = 24 + 16 * math.cos(math.radians(-50)), 24 + 16 * math.sin(math.radians(-50))
    return [
        "<defs>",
        '  <radialGradient id="spot" gradientUnits="userSpaceOnUse" cx="%s" cy="%s" r="13">'
        % (num(sx), num(sy)),
        '    <stop offset="0" stop-color="#ffffff" stop-opacity="0.9"/>',
        '    <stop offset="0.35" stop-color="#9775ff" stop-opacity="0.45"/>',
        '    <stop offset="1" stop-color="#815bf4" stop-opacity="0"/>',
        "  </radialGradient>",
        '  <radialGradient id="halo" gradientUnits="userSpaceOnUse" cx="24" cy="24" r="22">',
        '    <stop offset="0.6" stop-color="#815bf4" stop-opacity="0"/>',
        '    <stop offset="0.73" stop-color="#815bf4" stop-opacity="0.35"/>',
        '    <stop offset="1" stop-color="#815bf4" stop-opacity="0"/>',
        "  </radialGradient>",
        '  <linearGradient id="ring" gradientUnits="userSpaceOnUse" x1="10" y1="40" x2="%s" y2="%s">'
        % (num(sx), num(sy)),
        '    <stop offset="0" stop-color="#4f46a3"/>',
        '    <stop offset="1" stop-color="#eeeeee"/>',
        "  </linearGradient>",
        "</defs>",
        '<circle cx="24" cy="24" r="22" fill="url(#halo)"/>',
        '<circle cx="24" cy="24" r="16" fill="none" stroke="url(#ring)" stroke-width="2.6"/>',
        '<circle cx="%s" cy="%s" r="13" fill="url(#spot)"/>' % (num(sx), num(sy)),
    ]


def gear_path(cx, cy, outer, inner, hole, teeth=8):
    pts_ = []
    step = 360.0 / teeth
    for i in range(teeth):
        a = -90 + i * step
        for da, r in ((-step * 0.30, inner), (-step * 0.17, outer), (step * 0.17, outer), (step * 0.30, inner)):
            t = math.radians(a + da)
            pts_.append((cx + r * math.cos(t), cy + r * math.sin(t)))
    d = path_of(pts_, closed=True)
    d += " M%s %s A%s %s 0 1 0 %s %s A%s %s 0 1 0 %s %s Z" % (
        num(cx + hole), num(cy), num(hole), num(hole), num(cx - hole), num(cy), num(hole), num(hole),
        num(cx + hole), num(cy))
    return d


def settings(c):
    return [fill(gear_path(12, 12, 9, 6.6, 3), c, evenodd=True)]


def settings_fluid(c):
    return [stroke("M4 7 H20 M4 12 H20 M4 17 H20", c, 1.6), circle(9, 7, 2.3, c), circle(15.5, 12, 2.3, c),
            circle(7, 17, 2.3, c)]


def smart_preset(c):
    return [fill("M11 4 Q12 12 19.5 13 Q12 14 11 21.5 Q10 14 2.5 13 Q10 12 11 4 Z", c),
            fill("M18 3 Q18.4 5.6 21 6 Q18.4 6.4 18 9 Q17.6 6.4 15 6 Q17.6 5.6 18 3 Z", c)]


def step_length(c):
    return [stroke("M4 7.5 V16.5 M20 7.5 V16.5 M4 12 H20", c, 2.0),
            polygon([(6.2, 12), (9.2, 9.6), (9.2, 14.4)], c), polygon([(17.8, 12), (14.8, 9.6), (14.8, 14.4)], c)]


def success(c):
    return [circle(12, 12, 8.6, c, 2.0), stroke("M8 12.3 L11 15.3 L16.4 9", c, 2.3)]


def trigger(c):
    return [polygon([(13.8, 3), (6, 13.6), (11.4, 13.6), (10.2, 21), (18, 10.4), (12.6, 10.4)], c, 1.2)]


def undo(c):
    # Deliberately lopsided: a hook to the left with the arrowhead at its upper end, so the
    # redo button can show it mirrored.
    return [stroke("M9 8 H14.5 A5 5 0 0 1 14.5 18 H8", c, 2.2), stroke("M12 4.5 L8.5 8 L12 11.5", c, 2.2)]


def logo(_):
    # The word mark "Tunehive" built from strokes on a 104 x 32 box (about 161 x 49 px in the
    # header). Caps at 5..25, x-height from 12.
    c = BRIGHT
    w = 3.4
    letters = [
        "M3 6 H15 M9 6 V25",                                                         # T
        "M19 12 V20.5 Q19 25 23.5 25 Q28 25 28 20.5 V12 M28 12 V25",                  # u
        "M32.5 25 V12 M32.5 16.5 Q32.5 12 37 12 Q41.5 12 41.5 16.5 V25",              # n
        "M45.5 18.5 H54.5 C54.5 14.5 52.5 12 50 12 C47.5 12 45.5 14.5 45.5 18.5 "
        "C45.5 22.5 47.5 25 50 25 C51.8 25 53.2 24.2 54 22.8",                        # e
        "M59 5 V25 M59 16.5 Q59 12 63.5 12 Q68 12 68 16.5 V25",                       # h
        "M73 12 V25",                                                                 # i
        "M77.5 12 L82.5 25 L87.5 12",                                                 # v
        "M91.5 18.5 H100.5 C100.5 14.5 98.5 12 96 12 C93.5 12 91.5 14.5 91.5 18.5 "
        "C91.5 22.5 93.5 25 96 25 C97.8 25 99.2 24.2 100 22.8",                       # e
    ]
    return [stroke(" ".join(letters), c, w), circle(73, 6.3, 2.1, c)]


# name -> (shape, colour, view box width, view box height)
def icon_table():
    t = {}

    def pair(base, shape, normal=MUTED, pressed=BRIGHT, vb=(24, 24)):
        t[base + ".svg"] = (shape, normal, vb)
        t[base + "_pressed.svg"] = (shape, pressed, vb)

    def single(name, shape, colour=MUTED, vb=(24, 24)):
        t[name + ".svg"] = (shape, colour, vb)

    for d in ("down", "left", "right", "up"):
        pair("arrow_fill_" + d, arrow_fill(d))
    pair("arrow_left", chevron("left"))
    pair("arrow_right", chevron("right"))
    pair("bend", bend)
    single("chords_count", chords_count)
    pair("clear_sequence", clear_sequence)
    pair("close", close)
    single("close_red", close, RED)
    single("combo_button", combo_button)
    pair("copy_sequence", copy_sequence)
    pair("dice_randomize", dice_randomize)
    single("dice_small", dice_small, WHITE)
    for d in ("down", "up"):
        pair("drop_down_%s_arrow" % d, drop_down_arrow(d))
        pair("drop_down_%s_control_arrow" % d, control_arrow(d, False), vb=(16, 10))
        single("drop_down_%s_control_arrow_chord_editor" % d, control_arrow(d, True), vb=(16, 10))
    pair("duplicate", duplicate)
    pair("edit", edit)
    pair("erase", erase)
    pair("export_preset", tray_arrow(True))
    pair("favorite", favorite)
    single("hihat", hihat)
    pair("human", human)
    pair("infinity", infinity)
    pair("infinity_small", infinity_small)
    single("keyboard", keyboard)
    pair("keyboard_arrow_left", keyboard_arrow("left"))
    pair("keyboard_arrow_right", keyboard_arrow("right"))
    pair("load", load)
    pair("lock", padlock)
    pair("lock_chord", lock_chord)
    pair("lock_dark", padlock, DIM, ACCENT)
    single("logo", logo, BRIGHT, vb=(104, 32))
    pair("magnifying_glass", magnifying_glass)
    pair("menu", menu)
    single("metronome", metronome)
    pair("midi_socket", midi_socket)
    single("pack", pack)
    single("pad_arp", pad_arp, BRIGHT)
    single("pad_chord", pad_chord, BRIGHT)
    pair("pads", pads)
    single("pads_settings", pads_settings)
    single("play", play)
    pair("plus", plus)
    single("preset_arrow_down", preset_arrow(False))
    single("preset_arrow_up", preset_arrow(True))
    pair("reset", reset)
    pair("resize", resize)
    single("ring_glow", ring_glow, BRIGHT, vb=(48, 48))
    pair("robot", robot)
    pair("save", tray_arrow(False))
    pair("sequencer_arrow_left", double_chevron("left"))
    pair("sequencer_arrow_right", double_chevron("right"))
    pair("settings", settings)
    single("settings_fluid", settings_fluid)
    pair("smart_preset", smart_preset)
    single("step_length", step_length)
    single("stop", stop)
    single("success", success)
    pair("trigger", trigger)
    t["trigger_violet_pressed.svg"] = (trigger, ACCENT, (24, 24))
    pair("undo", undo)
    return t


def render_icon(entry):
    shape, colour, (w, h) = entry
    return document(shape(colour), w, h).encode("utf-8")


# ---------------------------------------------------------------------------------------------
# PNG images: raw RGBA rows, written with filter 0 and compared by decoded pixels, since zlib's
# compressed bytes may differ between library versions.

def white_glow_pixels(size=64):
    rows = []
    centre = (size - 1) / 2.0
    radius = size / 2.0
    for y in range(size):
        row = bytearray()
        for x in range(size):
            d = math.hypot(x - centre, y - centre) / radius
            a = max(0.0, 1.0 - d)
            alpha = int(round(255 * a * a * (3 - 2 * a)))   # smoothstep falloff
            row += bytes((255, 255, 255, alpha))
        rows.append(bytes(row))
    return size, size, rows


def ui_overlay_pixels(size=8):
    row = bytes((0x37, 0x36, 0x64, 0xff)) * size
    return size, size, [row] * size


IMAGES = {"white_glow.png": white_glow_pixels, "ui_overlay.png": ui_overlay_pixels}


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)


def encode_png(width, height, rows):
    raw = b"".join(b"\x00" + r for r in rows)
    return (b"\x89PNG\r\n\x1a\n"
            + png_chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + png_chunk(b"IDAT", zlib.compress(raw, 9))
            + png_chunk(b"IEND", b""))


def decode_png(data):
    """Decodes an 8-bit RGBA, non-interlaced PNG with any row filter; returns (w, h, rows)."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    pos, idat, width, height = 8, b"", 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if (depth, colour, interlace) != (8, 6, 0):
                raise ValueError("only 8-bit RGBA without interlace is expected")
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * 4
    rows, prev = [], bytes(stride)
    for y in range(height):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 4] if i >= 4 else 0
            b = prev[i]
            c = prev[i - 4] if i >= 4 else 0
            if f == 1:
                line[i] = (line[i] + a) & 0xff
            elif f == 2:
                line[i] = (line[i] + b) & 0xff
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xff
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pred) & 0xff
        rows.append(bytes(line))
        prev = rows[-1]
    return width, height, rows


# ---------------------------------------------------------------------------------------------

def read_manifest():
    with open(MANIFEST, encoding="utf-8") as f:
        return [line.strip() for line in f if line.strip() and not line.startswith("#")]


def expected_files():
    names = read_manifest()
    icons = icon_table()
    drawn = set(icons) | set(IMAGES)
    missing = [n for n in names if n not in drawn]
    extra = sorted(drawn - set(names))
    if missing or extra:
        raise SystemExit("artwork and manifest disagree: missing %s, not in manifest %s" % (missing, extra))
    out = []
    for n in names:
        if n.endswith(".svg"):
            out.append((os.path.join(ICON_DIR, n), render_icon(icons[n]), None))
        else:
            out.append((os.path.join(IMAGE_DIR, n), None, IMAGES[n]()))
    return out


def main(argv):
    mode = argv[1] if len(argv) > 1 else "--check"
    if mode not in ("--write", "--check"):
        print(__doc__)
        return 2
    problems = []
    for path, svg_bytes, pixels in expected_files():
        rel = os.path.relpath(path, ROOT)
        if mode == "--write":
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(svg_bytes if svg_bytes is not None else encode_png(*pixels))
            continue
        try:
            with open(path, "rb") as f:
                committed = f.read()
        except OSError:
            problems.append(rel + ": missing")
            continue
        if svg_bytes is not None:
            if committed != svg_bytes:
                problems.append(rel + ": differs from the generator's output")
        else:
            try:
                if decode_png(committed) != pixels:
                    problems.append(rel + ": pixels differ from the generator's output")
            except (ValueError, zlib.error, struct.error) as e:
                problems.append(rel + ": unreadable (%s)" % e)
    for p in problems:
        print(p)
    if problems:
        print("run tools/artwork/generate_artwork.py --write and commit the result")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
