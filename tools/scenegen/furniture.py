"""Furniture and household things, one small generator each. Every piece is built standing on
the floor at the origin with its front towards +z, from a few parameters (sizes, colours), and
returns a Mesh whose parts are named by surface: wood, fabric, painted, ceramic, metal, screen,
lamp, glass. Rooms merge the pieces into one mesh per room (house.py), so the renderer draws a
room's furniture in a handful of calls.

Each generator returns (mesh, footprint): footprint is the (width, depth) of the solid box that
stops Nana, or None for things she may walk over (rugs)."""

import math
import random

import meshkit as mk

SURFACES = ["wood", "fabric", "painted", "ceramic", "metal", "screen", "lamp", "glass"]
MATERIALS = ["Wood", "Fabric", "Painted", "Ceramic", "Metal", "Screen", "Lamp", "Glass"]


def new(name):
    m = mk.Mesh(name)
    return m, {s: m.part(s, i) for i, s in enumerate(SURFACES)}


def legs(p, w, d, h, r, color, inset=0.05, square=True):
    for sx in (-1, 1):
        for sz in (-1, 1):
            x, z = sx * (w / 2 - inset - r), sz * (d / 2 - inset - r)
            if square:
                p.box((x, h / 2, z), (2 * r, h, 2 * r), color)
            else:
                p.frustum((x, 0, z), (x, h, z), r * 0.8, r, color, 6, smooth=False)


def bed(w=1.1, l=2.1, frame="#8D6E63", blanket="#5C9BD6", pillow="#FFFFFF", head_h=0.95, pattern=None):
    m, s = new("bed")
    s["wood"].box((0, 0.2, 0), (w, 0.16, l), frame)
    legs(s["wood"], w, l, 0.14, 0.04, mk.shade(frame, 0.8))
    s["wood"].box((0, head_h / 2, -l / 2 + 0.04), (w + 0.06, head_h, 0.08), frame)      # headboard
    s["wood"].box((0, 0.3, l / 2 - 0.03), (w + 0.06, 0.6, 0.06), frame)                 # footboard
    s["fabric"].box((0, 0.37, 0), (w - 0.06, 0.2, l - 0.12), "#F5F5F0")                 # mattress
    s["fabric"].box((0, 0.49, 0.18), (w - 0.02, 0.06, l * 0.68), blanket)               # blanket
    s["fabric"].box((0, 0.35, 0.18), (w + 0.02, 0.22, l * 0.68), mk.shade(blanket, 0.9), faces="xXzZ")
    if pattern:
        for k in range(3):
            s["fabric"].box((0, 0.525, 0.18 - l * 0.22 + k * l * 0.22), (w - 0.03, 0.01, 0.08), pattern)
    s["fabric"].box((0, 0.53, -l / 2 + 0.3), (w * 0.7, 0.12, 0.32), pillow)
    return m, (w + 0.06, l)


def double_bed(**kw):
    return bed(w=1.6, l=2.1, **kw)


def nightstand(color="#A1887F", lamp="#FFE0B2"):
    m, s = new("nightstand")
    s["wood"].box((0, 0.28, 0), (0.5, 0.56, 0.45), color)
    s["wood"].box((0, 0.4, 0.23), (0.42, 0.16, 0.02), mk.shade(color, 1.15))
    s["metal"].box((0, 0.4, 0.25), (0.08, 0.03, 0.02), "#C0C0C0")
    s["metal"].frustum((0.08, 0.56, -0.05), (0.08, 0.85, -0.05), 0.06, 0.015, "#B0A79A", 6)
    s["lamp"].frustum((0.08, 0.8, -0.05), (0.08, 1.0, -0.05), 0.13, 0.08, lamp, 8, caps=False)
    return m, (0.5, 0.45)


def wardrobe_body(w=1.8, h=2.0, d=0.6, color="#B08A6A", inside=None):
    """A wardrobe without doors (the doors are fittings that swing): sides, back, top, plinth,
    a shelf, a rail, and what hangs inside (a list of (colour, kind) from left to right)."""
    m, s = new("wardrobe")
    t = 0.04
    s["wood"].box((0, h / 2, -d / 2 + t / 2), (w, h, t), mk.shade(color, 0.85))        # back
    for sx in (-1, 1):
        s["wood"].box((sx * (w / 2 - t / 2), h / 2, 0), (t, h, d), color)
    s["wood"].box((0, h - t / 2, 0), (w, t, d), color)
    s["wood"].box((0, 0.05, 0), (w, 0.1, d), mk.shade(color, 0.7))
    s["wood"].box((0, h - 0.35, 0), (w - 2 * t, 0.03, d - t), color)                   # shelf
    s["metal"].frustum((-w / 2 + t, h - 0.45, 0), (w / 2 - t, h - 0.45, 0), 0.012, 0.012, "#BDBDBD", 6)
    for k, (c, kind) in enumerate(inside or []):
        x = -w / 2 + 0.25 + k * (w - 0.5) / max(1, len(inside) - 1)
        top = h - 0.5
        s["metal"].box((x, top, 0), (0.02, 0.08, 0.02), "#9E9E9E")
        s["metal"].box((x, top - 0.06, 0), (0.02, 0.02, 0.36), "#9E9E9E")                # hanger
        ln = 0.55 if kind == "shirt" else 0.8
        s["fabric"].box((x, top - 0.07 - ln / 2, 0), (0.06, ln, 0.42), c)
    return m, (w, d)


def wardrobe_door(w=0.9, h=1.88, color="#C79E7B", knob_side=1):
    """A door leaf whose hinge is at the origin and which extends along +z (knob at the far end)."""
    m, s = new("door")
    s["wood"].box((0.0, h / 2, w / 2), (0.03, h, w - 0.01), color)
    s["wood"].box((0.018, h / 2, w / 2), (0.01, h - 0.2, w - 0.2), mk.shade(color, 1.08), faces="X")
    s["metal"].box((0.03, h * 0.5, w - 0.08), (0.03, 0.16, 0.025), "#D0C8B8")
    return m


def drawer(w=0.5, hgt=0.18, d=0.45, color="#A1887F"):
    """A drawer box whose front is at +z/2 (it slides along z)."""
    m, s = new("drawer")
    s["wood"].box((0, 0, d / 2 - 0.01), (w, hgt, 0.02), mk.shade(color, 1.1))
    s["wood"].box((0, -0.02, 0), (w - 0.04, hgt - 0.06, d - 0.04), mk.shade(color, 0.8), faces="xXyzY")
    s["metal"].box((0, 0, d / 2 + 0.01), (0.12, 0.025, 0.02), "#C8C8C8")
    return m


def desk(w=1.4, d=0.6, h=0.74, color="#D7B894", drawers_side=1):
    m, s = new("desk")
    s["wood"].box((0, h - 0.02, 0), (w, 0.04, d), color)
    x = -drawers_side * (w / 2 - 0.03)
    for sz in (-1, 1):
        s["wood"].box((x, (h - 0.04) / 2, sz * (d / 2 - 0.03)), (0.05, h - 0.04, 0.05), mk.shade(color, 0.85))
    # the drawer unit on one side (its drawers are fittings)
    ux = drawers_side * (w / 2 - 0.22)
    s["wood"].box((ux, (h - 0.04) / 2, -0.02), (0.44, h - 0.04, d - 0.04), mk.shade(color, 0.9), faces="xXyYZz")
    # things on it: books, a lamp, an exercise book and pencil cup
    for k, c in enumerate(["#C62828", "#1565C0", "#2E7D32"]):
        s["painted"].box((-w / 2 + 0.15 + k * 0.045, h + 0.12, -d / 2 + 0.12), (0.04, 0.24, 0.18), c)
    s["painted"].box((0.05, h + 0.006, 0.05), (0.3, 0.012, 0.22), "#FAFAFA")
    s["metal"].frustum((w / 2 - 0.35, h, -0.15), (w / 2 - 0.35, h + 0.35, -0.1), 0.07, 0.015, "#455A64", 6)
    s["lamp"].frustum((w / 2 - 0.35, h + 0.3, -0.05), (w / 2 - 0.35, h + 0.4, 0.02), 0.1, 0.05, "#FFEB3B", 8)
    return m, (w, d)


def chair(color="#8D6E63", seat="#D84315", h=0.45, back=True):
    m, s = new("chair")
    legs(s["wood"], 0.44, 0.44, h, 0.025, color)
    s["wood"].box((0, h, 0), (0.46, 0.04, 0.46), color)
    s["fabric"].box((0, h + 0.035, 0.01), (0.42, 0.03, 0.4), seat)
    if back:
        for sx in (-1, 1):
            s["wood"].box((sx * 0.2, h + 0.25, -0.2), (0.04, 0.5, 0.04), color)
        s["wood"].box((0, h + 0.42, -0.2), (0.44, 0.16, 0.03), color)
    return m, (0.46, 0.46)


def stool(color="#6D4C41", h=0.7):
    m, s = new("stool")
    s["metal"].frustum((0, 0, 0), (0, h, 0), 0.03, 0.03, "#9E9E9E", 6)
    s["metal"].lathe((0, 0, 0), [(0.2, 0), (0.2, 0.02), (0, 0.02)], "#9E9E9E", 8)
    s["wood"].lathe((0, h, 0), [(0.18, 0), (0.18, 0.05), (0, 0.05)], color, 10)
    return m, (0.36, 0.36)


def table(w=2.6, d=1.2, h=0.76, color="#A1744F", cloth=None):
    m, s = new("table")
    s["wood"].box((0, h - 0.03, 0), (w, 0.06, d), color)
    legs(s["wood"], w, d, h - 0.06, 0.04, mk.shade(color, 0.85), inset=0.08)
    if cloth:
        s["fabric"].box((0, h + 0.004, 0), (w * 0.55, 0.006, d * 0.9), cloth)
    return m, (w, d)


def plate(p, x, z, y, color="#FAFAFA", food=None):
    p.lathe((x, y, z), [(0.08, 0), (0.13, 0.02), (0.13, 0.025), (0, 0.025)], color, 12)
    if food:
        p.ellipsoid((x, y + 0.04, z), (0.07, 0.03, 0.06), food, 3, 8)


def sofa(w=2.4, d=0.9, color="#6D8FB3", legs_color="#5D4037", cushions=3):
    m, s = new("sofa")
    legs(s["wood"], w, d, 0.1, 0.03, legs_color)
    s["fabric"].box((0, 0.26, 0.05), (w - 0.3, 0.3, d - 0.1), color)                    # base
    for k in range(cushions):
        cw = (w - 0.3) / cushions
        x = -w / 2 + 0.15 + cw * (k + 0.5)
        s["fabric"].box((x, 0.47, 0.1), (cw - 0.03, 0.12, d - 0.25), mk.shade(color, 1.1))
        s["fabric"].box((x, 0.72, -d / 2 + 0.2), (cw - 0.04, 0.42, 0.18), mk.shade(color, 1.05))
    s["fabric"].box((0, 0.55, -d / 2 + 0.08), (w, 0.9, 0.16), color)                    # back
    for sx in (-1, 1):
        s["fabric"].box((sx * (w / 2 - 0.08), 0.38, 0), (0.16, 0.56, d), mk.shade(color, 0.95))
    return m, (w, d)


def armchair(color="#8E6C88"):
    return sofa(w=1.0, d=0.85, color=color, cushions=1)


def rug(w, d, color, border, round_=False):
    m, s = new("rug")
    if round_:
        s["fabric"].lathe((0, 0, 0), [(w / 2, 0), (w / 2, 0.01), (0, 0.01)], border, 20)
        s["fabric"].lathe((0, 0.011, 0), [(w / 2 - 0.12, 0), (0, 0)], color, 20)
    else:
        s["fabric"].box((0, 0.005, 0), (w, 0.01, d), border)
        s["fabric"].box((0, 0.011, 0), (w - 0.2, 0.002, d - 0.2), color, faces="Y")
    return m, None


def coffee_table(color="#795548"):
    m, s = new("coffeetable")
    s["wood"].box((0, 0.4, 0), (1.1, 0.05, 0.6), color)
    legs(s["wood"], 1.1, 0.6, 0.38, 0.025, mk.shade(color, 0.8))
    s["wood"].box((0, 0.12, 0), (1.0, 0.02, 0.5), mk.shade(color, 0.9))
    s["painted"].box((-0.25, 0.44, 0.05), (0.28, 0.03, 0.2), "#1E88E5")                 # a magazine
    s["ceramic"].frustum((0.25, 0.425, 0), (0.25, 0.5, 0), 0.04, 0.045, "#FFFFFF", 8)   # a mug
    return m, (1.1, 0.6)


def tv_cabinet(w=2.0, d=0.45, color="#5D4037"):
    m, s = new("tvcabinet")
    s["wood"].box((0, 0.25, 0), (w, 0.5, d), color)
    for k in range(3):
        s["wood"].box((-w / 3 + k * w / 3, 0.25, d / 2 + 0.005), (w / 3 - 0.04, 0.42, 0.01), mk.shade(color, 1.2))
    return m, (w, d)


def television(w=1.6, h=0.95):
    """A flat screen on a foot, standing on furniture (origin at its foot's base)."""
    m, s = new("tv")
    s["metal"].box((0, 0.015, 0), (0.5, 0.03, 0.25), "#263238")
    s["metal"].box((0, 0.12, -0.02), (0.08, 0.2, 0.04), "#263238")
    s["metal"].box((0, 0.2 + h / 2, 0), (w, h, 0.06), "#212121")
    s["screen"].box((0, 0.2 + h / 2, 0.031), (w - 0.06, h - 0.06, 0.002), "#10161C", faces="Z")
    return m, None


def bookshelf(w=1.0, h=1.8, d=0.32, color="#8D6E63", seed=1):
    m, s = new("bookshelf")
    rnd = random.Random(seed)
    t = 0.03
    for sx in (-1, 1):
        s["wood"].box((sx * (w / 2 - t / 2), h / 2, 0), (t, h, d), color)
    s["wood"].box((0, h / 2, -d / 2 + 0.01), (w, h, 0.02), mk.shade(color, 0.8))
    shelves = 4
    for k in range(shelves + 1):
        y = 0.05 + k * (h - 0.1) / shelves
        s["wood"].box((0, y, 0), (w - 2 * t, 0.025, d), color)
        if k < shelves:
            x = -w / 2 + t + 0.02
            while x < w / 2 - t - 0.06:
                bw = rnd.uniform(0.03, 0.07)
                bh = rnd.uniform(0.2, 0.34)
                c = rnd.choice(["#B71C1C", "#0D47A1", "#1B5E20", "#F9A825", "#4A148C", "#E65100", "#37474F", "#ECEFF1"])
                s["painted"].box((x + bw / 2, y + 0.0125 + bh / 2, 0.01), (bw, bh, d - 0.08), c)
                x += bw + 0.004
    return m, (w, d)


def plant(pot="#B5651D", leaves="#388E3C", h=0.9, seed=3):
    m, s = new("plant")
    rnd = random.Random(seed)
    s["ceramic"].lathe((0, 0, 0), [(0.14, 0), (0.19, 0.32), (0.17, 0.32), (0, 0.3)], pot, 10)
    s["fabric"].lathe((0, 0.29, 0), [(0.16, 0), (0, 0.02)], "#4E342E", 8)
    for k in range(7):
        a = k * 360 / 7 + rnd.uniform(-20, 20)
        tilt = rnd.uniform(15, 40)
        ln = h * rnd.uniform(0.5, 0.8)
        tip = (math.sin(math.radians(a)) * math.sin(math.radians(tilt)) * ln, 0.3 + math.cos(math.radians(tilt)) * ln,
               math.cos(math.radians(a)) * math.sin(math.radians(tilt)) * ln)
        s["fabric"].ellipsoid(mk.lerp((0, 0.3, 0), tip, 0.6), (0.09, ln * 0.35, 0.09), mk.shade(leaves, rnd.uniform(0.85, 1.15)), 3, 5)
    return m, (0.4, 0.4)


def floor_lamp(color="#FFE0B2"):
    m, s = new("floorlamp")
    s["metal"].lathe((0, 0, 0), [(0.16, 0), (0.16, 0.03), (0, 0.03)], "#5D4037", 10)
    s["metal"].frustum((0, 0.03, 0), (0, 1.45, 0), 0.015, 0.015, "#6D4C41", 6)
    s["lamp"].frustum((0, 1.35, 0), (0, 1.65, 0), 0.22, 0.14, color, 10, caps=False)
    return m, (0.32, 0.32)


# ---------------------------------------------------------------- kitchen


def counter(w, d=0.62, h=0.92, color="#E8E1D3", top="#5D5D5D", sink_at=None, hob_at=None, doors=True):
    """A run of base cabinets with a worktop; an optional sink and hob at x offsets."""
    m, s = new("counter")
    s["painted"].box((0, 0.05, 0.03), (w, 0.1, d - 0.06), "#3E3E3E")                    # plinth
    s["painted"].box((0, (h - 0.04) / 2 + 0.05, 0), (w, h - 0.14, d - 0.02), color, faces="xXyYz")
    n = max(1, int(round(w / 0.6)))
    for k in range(n):
        x = -w / 2 + (k + 0.5) * w / n
        s["painted"].box((x, 0.46, d / 2 - 0.005), (w / n - 0.02, 0.56, 0.02), mk.shade(color, 1.04))
        s["metal"].box((x + (w / n) * 0.35, 0.62, d / 2 + 0.01), (0.02, 0.12, 0.02), "#9E9E9E")
    s["ceramic"].box((0, h - 0.02, 0), (w + 0.02, 0.04, d + 0.02), top)
    if sink_at is not None:
        s["metal"].box((sink_at, h - 0.035, 0.03), (0.7, 0.02, 0.42), "#B0BEC5", faces="Y")
        s["metal"].box((sink_at, h - 0.1, 0.03), (0.62, 0.12, 0.36), "#90A4AE", faces="y")
        s["metal"].frustum((sink_at, h, -0.22), (sink_at, h + 0.3, -0.22), 0.02, 0.02, "#CFD8DC", 6)
        s["metal"].frustum((sink_at, h + 0.3, -0.22), (sink_at, h + 0.3, -0.02), 0.018, 0.018, "#CFD8DC", 6)
    if hob_at is not None:
        s["metal"].box((hob_at, h + 0.005, 0), (0.6, 0.01, 0.52), "#212121")
        for dx in (-0.14, 0.14):
            for dz in (-0.12, 0.12):
                s["metal"].lathe((hob_at + dx, h + 0.01, dz), [(0.09, 0), (0.09, 0.006), (0, 0.006)], "#424242", 10)
        # the oven under it, with a window and a handle
        s["metal"].box((hob_at, 0.45, d / 2 + 0.006), (0.58, 0.6, 0.01), "#37474F")
        s["glass"].box((hob_at, 0.42, d / 2 + 0.012), (0.4, 0.28, 0.002), "#607D8B")
        s["metal"].box((hob_at, 0.68, d / 2 + 0.03), (0.42, 0.025, 0.025), "#CFD8DC")
    return m, (w, d)


def upper_cabinets(w, color="#EFE8DA", h=0.7, d=0.35):
    m, s = new("uppers")
    s["painted"].box((0, h / 2, 0), (w, h, d), color, faces="xXyYz")
    n = max(1, int(round(w / 0.5)))
    for k in range(n):
        x = -w / 2 + (k + 0.5) * w / n
        s["painted"].box((x, h / 2, d / 2 - 0.005), (w / n - 0.02, h - 0.03, 0.02), mk.shade(color, 1.04))
        s["metal"].box((x + (w / n) * 0.35, 0.1, d / 2 + 0.01), (0.02, 0.1, 0.02), "#9E9E9E")
    return m


def fridge_body(w=0.8, h=1.9, d=0.7, color="#ECEFF1"):
    """A fridge without its door (the door is a fitting)."""
    m, s = new("fridge")
    s["painted"].box((0, h / 2, -0.02), (w, h, d - 0.04), color, faces="xXyYz")
    s["painted"].box((0, h / 2, d / 2 - 0.045), (w - 0.06, h - 0.06, 0.01), "#F5F9FA", faces="Z")
    for y in (0.5, 0.9, 1.3):
        s["glass"].box((0, y, 0.05), (w - 0.1, 0.01, d - 0.2), "#DCEFF5")
    for k, c in enumerate(["#FFB300", "#E53935", "#43A047"]):
        s["painted"].box((-0.2 + k * 0.18, 0.99, 0.1), (0.1, 0.17, 0.1), c)
    s["painted"].box((0, 0.05, 0.3), (w, 0.1, 0.02), "#B0BEC5")
    return m, (w, d)


def fridge_door(w=0.8, h=1.84, color="#F2F5F6"):
    """Hinge at the origin, the leaf along -x (hinged on its right-hand side)."""
    m, s = new("fridgedoor")
    s["painted"].box((-w / 2, h / 2, 0.03), (w, h, 0.06), color)
    s["metal"].box((-w + 0.07, h * 0.62, 0.08), (0.03, 0.5, 0.03), "#B0BEC5")
    s["painted"].box((-w / 2, h * 0.35, 0.061), (w - 0.02, 0.01, 0.001), "#CFD8DC", faces="Z")
    return m


def kettle(p, x, y, z):
    p.lathe((x, y, z), [(0.08, 0), (0.09, 0.12), (0.06, 0.2), (0, 0.21)], "#E53935", 10)


def pot(p, x, y, z, color="#90A4AE"):
    p.lathe((x, y, z), [(0.12, 0), (0.12, 0.14), (0.0, 0.14)], color, 10)


# ---------------------------------------------------------------- bathroom and laundry


def bathtub(w=1.7, d=0.78, color="#FAFAFA"):
    m, s = new("bathtub")
    s["ceramic"].box((0, 0.28, 0), (w, 0.56, d), color, faces="xXzZ")
    s["ceramic"].box((0, 0.555, 0), (w, 0.01, d), color, faces="Y")
    s["ceramic"].box((0, 0.5, 0), (w - 0.14, 0.02, d - 0.14), "#BFE3F2", faces="Y")       # water
    s["metal"].frustum((-w / 2 + 0.12, 0.56, -d / 2 + 0.08), (-w / 2 + 0.12, 0.8, -d / 2 + 0.08), 0.02, 0.02, "#CFD8DC", 6)
    return m, (w, d)


def toilet(color="#FFFFFF"):
    m, s = new("toilet")
    s["ceramic"].lathe((0, 0, 0.05), [(0.15, 0), (0.2, 0.38), (0.2, 0.4), (0, 0.4)], color, 12)
    s["ceramic"].box((0, 0.6, -0.22), (0.4, 0.4, 0.18), color)
    s["ceramic"].box((0, 0.42, 0.04), (0.38, 0.03, 0.44), "#F0F0F0")
    return m, (0.42, 0.65)


def wash_basin(color="#FFFFFF"):
    m, s = new("basin")
    s["ceramic"].frustum((0, 0, -0.1), (0, 0.7, -0.1), 0.07, 0.09, color, 8)
    s["ceramic"].box((0, 0.8, 0), (0.56, 0.16, 0.42), color)
    s["ceramic"].box((0, 0.875, 0.02), (0.44, 0.01, 0.3), "#DDEFF5", faces="Y")
    s["metal"].frustum((0, 0.88, -0.16), (0, 1.0, -0.12), 0.015, 0.015, "#CFD8DC", 6)
    s["glass"].box((0, 1.45, -0.2), (0.6, 0.7, 0.02), "#D8ECF4")                        # mirror
    s["painted"].box((0, 1.45, -0.205), (0.66, 0.76, 0.02), "#8D6E63")
    return m, (0.56, 0.42)


def washing_machine(color="#FAFAFA"):
    """Front loader, door towards +z; the drum window is the part a level lights up."""
    m, s = new("washer")
    s["painted"].box((0, 0.43, 0), (0.6, 0.86, 0.6), color)
    s["painted"].box((0, 0.78, 0.301), (0.56, 0.12, 0.004), "#ECEFF1", faces="Z")
    s["metal"].lathe((0.18, 0.78, 0.3), [(0.035, 0), (0.035, 0.02), (0, 0.02)], "#90A4AE", 8)
    with s["metal"].at(mk.about((0, 0.38, 0.3), mk.rot_x(90))):
        s["metal"].lathe((0, 0.38, 0.3), [(0.2, 0), (0.2, 0.03), (0.16, 0.03), (0, 0.02)], "#B0BEC5", 14)
    with s["glass"].at(mk.about((0, 0.38, 0.3), mk.rot_x(90))):
        s["glass"].lathe((0, 0.38, 0.3), [(0.15, 0.025), (0, 0.035)], "#455A64", 14)
    return m, (0.6, 0.6)


def laundry_basket(color="#D7CCC8", clothes=("#E57373", "#64B5F6", "#FFF176")):
    m, s = new("basket")
    s["fabric"].lathe((0, 0, 0), [(0.2, 0), (0.24, 0.45), (0.0, 0.44)], color, 10)
    for k, c in enumerate(clothes):
        s["fabric"].ellipsoid((-0.08 + k * 0.08, 0.47, 0.02 * k), (0.1, 0.05, 0.09), c, 3, 6)
    return m, (0.45, 0.45)


def cupboard_body(w=1.2, h=2.1, d=0.6, color="#D6C3A5", heap=True):
    """The hall cupboard that holds the dirty clothes; its door is a fitting."""
    m, s = new("cupboard")
    wb, s2 = wardrobe_body(w, h, d, color)
    m.merge(wb)
    if heap:
        s2 = {p.name: p for p in m.parts}
        for k, c in enumerate(["#EF9A9A", "#90CAF9", "#FFF59D", "#A5D6A7", "#CE93D8"]):
            s2["fabric"].ellipsoid((-0.3 + k * 0.15, 0.22 + 0.04 * (k % 2), 0.02 * k - 0.04), (0.16, 0.1, 0.2), c, 3, 6)
        s2["fabric"].lathe((0.3, 0.1, 0.0), [(0.18, 0), (0.2, 0.42), (0, 0.42)], "#BCAAA4", 10)
    return m, (w, d)


def towel_rail(color="#FFFFFF"):
    m, s = new("towels")
    s["metal"].frustum((-0.35, 1.2, 0), (0.35, 1.2, 0), 0.015, 0.015, "#CFD8DC", 6)
    s["fabric"].box((-0.15, 0.95, 0.02), (0.3, 0.5, 0.03), "#4DB6AC")
    s["fabric"].box((0.17, 0.98, 0.02), (0.3, 0.44, 0.03), "#F06292")
    return m, None


# ---------------------------------------------------------------- hall and porch


def coat_rack(color="#6D4C41"):
    """A board of hooks on the wall (its back at the origin, facing +z) with three coats hanging
    from it, clear of the wall."""
    m, s = new("coatrack")
    s["wood"].box((0, 1.7, 0.02), (1.1, 0.14, 0.04), color)
    for k, c in enumerate(["#5D4037", "#1E88E5", "#C62828"]):
        x = -0.36 + k * 0.36
        s["metal"].box((x, 1.7, 0.08), (0.03, 0.03, 0.1), "#BDBDBD")
        # Shoulders on the hook, the coat falling straight below them.
        s["fabric"].ellipsoid((x, 1.5, 0.17), (0.16, 0.09, 0.09), c, rings=4, segments=8)
        s["fabric"].frustum((x, 0.85, 0.17), (x, 1.5, 0.17), 0.15, 0.15, c, 8, r0z=0.08, r1z=0.08)
        s["fabric"].box((x, 1.62, 0.12), (0.05, 0.12, 0.05), mk.shade(c, 0.8))  # the loop on the hook
    return m, None


def shoe_bench(color="#A1887F"):
    m, s = new("shoebench")
    s["wood"].box((0, 0.42, 0), (1.0, 0.05, 0.35), color)
    legs(s["wood"], 1.0, 0.35, 0.4, 0.025, mk.shade(color, 0.85))
    for k, c in enumerate(["#3E2723", "#283593", "#AD1457", "#2E7D32"]):
        s["fabric"].box((-0.35 + k * 0.23, 0.06, 0.02), (0.1, 0.1, 0.26), c)
    return m, (1.0, 0.35)


def picture(w=0.6, h=0.45, seed=0):
    """A framed picture hanging on a wall (its back at the origin, facing +z)."""
    m, s = new("picture")
    rnd = random.Random(seed)
    s["wood"].box((0, 0, 0.015), (w, h, 0.03), "#6D4C41")
    sky = rnd.choice(["#90CAF9", "#FFCC80", "#B39DDB"])
    s["painted"].box((0, h * 0.12, 0.031), (w - 0.08, h * 0.5, 0.002), sky, faces="Z")
    s["painted"].box((0, -h * 0.2, 0.031), (w - 0.08, h * 0.3, 0.002), rnd.choice(["#81C784", "#A1887F", "#4DB6AC"]), faces="Z")
    s["painted"].ellipsoid((w * 0.2, h * 0.22, 0.033), (0.04, 0.04, 0.002), "#FFF176", 2, 6)
    return m, None


def outdoor_sofa(w=2.2, color="#7CB342"):
    m, s = new("outdoorsofa")
    wood = "#8D6E63"
    legs(s["wood"], w, 0.8, 0.38, 0.04, wood)
    s["wood"].box((0, 0.38, 0), (w, 0.05, 0.8), wood)
    for sx in (-1, 1):
        s["wood"].box((sx * (w / 2 - 0.03), 0.55, 0), (0.06, 0.35, 0.8), wood)
    s["wood"].box((0, 0.7, -0.37), (w, 0.6, 0.05), wood)
    for k in range(2):
        x = -w / 4 + k * w / 2
        s["fabric"].box((x, 0.46, 0.02), (w / 2 - 0.1, 0.1, 0.7), color)
        s["fabric"].box((x, 0.72, -0.3), (w / 2 - 0.14, 0.4, 0.1), mk.shade(color, 1.1))
    return m, (w, 0.8)


def toy_box(color="#FFB74D"):
    m, s = new("toybox")
    s["painted"].box((0, 0.25, 0), (0.8, 0.5, 0.45), color)
    s["painted"].box((0, 0.52, 0), (0.82, 0.04, 0.47), mk.shade(color, 0.85))
    s["painted"].ellipsoid((-0.2, 0.6, 0), (0.1, 0.1, 0.1), "#E53935", 4, 8)
    s["painted"].box((0.15, 0.6, 0.05), (0.16, 0.16, 0.16), "#1E88E5")
    return m, (0.8, 0.45)


def dresser(w=1.2, h=0.8, d=0.45, color="#A1887F"):
    """A chest whose drawers are fittings: only the carcass and what stands on it."""
    m, s = new("dresser")
    s["wood"].box((0, h / 2, -0.02), (w, h, d - 0.04), color, faces="xXyYz")
    s["wood"].box((0, 0.04, d / 2 - 0.03), (w, 0.08, 0.02), mk.shade(color, 0.8))
    s["glass"].box((0, h + 0.45, -d / 2 + 0.04), (0.7, 0.8, 0.02), "#DCEFF5")
    s["wood"].box((0, h + 0.45, -d / 2 + 0.03), (0.78, 0.88, 0.02), mk.shade(color, 0.85))
    s["painted"].frustum((0.4, h, 0), (0.4, h + 0.12, 0), 0.04, 0.03, "#CE93D8", 8)
    return m, (w, d)


# ---------------------------------------------------------------- things Nana carries

def school_bag(color="#FFFFFF"):
    """A child's backpack (its colour from the material), standing on its bottom."""
    m, s = new("schoolbag")
    s["fabric"].box((0, 0.2, 0), (0.32, 0.38, 0.16), color)
    s["fabric"].ellipsoid((0, 0.39, 0), (0.16, 0.06, 0.08), color, 2, 8)
    s["fabric"].box((0, 0.14, 0.1), (0.24, 0.18, 0.06), mk.shade(color, 0.85))
    s["metal"].box((0, 0.25, 0.135), (0.2, 0.02, 0.01), "#BDBDBD")
    for x in (-0.09, 0.09):
        s["fabric"].box((x, 0.22, -0.09), (0.04, 0.34, 0.02), "#455A64")
    return m


def breakfast_tray():
    m, s = new("tray")
    s["wood"].box((0, 0.02, 0), (0.46, 0.03, 0.32), "#B0855A")
    for x in (-0.23, 0.23):
        s["wood"].box((x, 0.05, 0), (0.02, 0.05, 0.32), "#8D6E63")
    plate(s["ceramic"], -0.08, 0.0, 0.035, "#FFFFFF", "#FFB74D")
    s["ceramic"].frustum((0.13, 0.035, 0.06), (0.13, 0.14, 0.06), 0.03, 0.035, "#F5F5F5", 8)       # milk
    s["ceramic"].lathe((0.13, 0.035, -0.07), [(0.04, 0), (0.06, 0.05), (0, 0.045)], "#FFFFFF", 10)  # a bowl
    s["painted"].ellipsoid((0.13, 0.08, -0.07), (0.04, 0.015, 0.04), "#FFEB3B", 2, 6)
    return m


def grocery_bag():
    """A paper shopping bag with bread and greens showing."""
    m, s = new("grocery")
    s["fabric"].box((0, 0.18, 0), (0.3, 0.36, 0.18), "#C8A27A", faces="xXzZy")
    s["painted"].frustum((-0.06, 0.3, 0.0), (-0.03, 0.48, 0.02), 0.04, 0.035, "#E0B26B", 6)        # a loaf
    s["painted"].ellipsoid((0.07, 0.38, 0.0), (0.07, 0.06, 0.06), "#43A047", 3, 6)               # lettuce
    s["painted"].ellipsoid((0.0, 0.36, -0.04), (0.04, 0.04, 0.04), "#E53935", 2, 6)              # a tomato
    return m


def clothes_bundle():
    m, s = new("clothes")
    for k, c in enumerate(["#EF9A9A", "#90CAF9", "#FFF59D", "#A5D6A7"]):
        s["fabric"].ellipsoid((0.03 * (k % 2) - 0.015, 0.05 + 0.06 * k, 0.01 * k), (0.2 - 0.02 * k, 0.05, 0.14), c, 2, 7)
    return m


def watering_can():
    m, s = new("can")
    s["metal"].lathe((0, 0, 0), [(0.12, 0), (0.12, 0.22), (0.09, 0.26), (0, 0.26)], "#43A047", 10)
    s["metal"].frustum((0.08, 0.08, 0), (0.3, 0.26, 0), 0.025, 0.018, "#388E3C", 6)
    s["metal"].disc((0.3, 0.27, 0), 0.035, (0.6, 0.8, 0), "#2E7D32", 8)
    s["metal"].box((-0.02, 0.31, 0), (0.18, 0.03, 0.03), "#2E7D32")
    return m


def item_meshes():
    def one(name, mesh):
        out = mk.Mesh(name)
        out.merge(mesh)
        return out
    return [one("SchoolBag", school_bag()), one("BreakfastTray", breakfast_tray()), one("GroceryBag", grocery_bag()),
            one("ClothesBundle", clothes_bundle()), one("WateringCan", watering_can())]
