"""The family and the maid: one generator for a person from a few parameters (height, build,
clothes, hair), making a body mesh with swinging limbs and a head mesh, both mapped through one
texture atlas per look that this module also paints (skin, face, hair, clothes). Posed copies
(sitting, lying asleep, sitting up in bed, waving) are the same figure with its joints turned and
baked into one still mesh, for the cutscenes and the level casts.

Atlas (u right, v down, 0..1):
    0.0-0.5 x 0.0-0.5   the head, as a map around it (face at its middle, hair on top and back)
    0.5-0.75 x 0.0-0.25 hair          0.75-1.0 x 0.0-0.25 spare
    0.5-0.75 x 0.25-0.5 skin          0.75-1.0 x 0.25-0.5 shoes
    0.0-0.5 x 0.5-0.75  top           0.5-0.75 x 0.5-0.75 sleeves     0.75-1.0 x 0.5-0.75 accent
    0.0-0.5 x 0.75-1.0  skirt/trousers 0.5-0.75 x 0.75-1.0 legs        0.75-1.0 x 0.75-1.0 spare
"""

import math
import os

import meshkit as mk
import png

R_HEAD = (0.0, 0.0, 0.5, 0.5)
R_HAIR = (0.52, 0.02, 0.73, 0.23)
R_SKIN = (0.52, 0.27, 0.73, 0.48)
R_SHOES = (0.77, 0.27, 0.98, 0.48)
R_TOP = (0.02, 0.52, 0.48, 0.73)
R_SLEEVE = (0.52, 0.52, 0.73, 0.73)
R_ACCENT = (0.77, 0.52, 0.98, 0.73)
R_BOTTOM = (0.02, 0.77, 0.48, 0.98)
R_LEGS = (0.52, 0.77, 0.73, 0.98)

WHITE = (1, 1, 1, 1)

# ---------------------------------------------------------------- the people

# Looks: colours and patterns painted into the atlas; shape: what the meshes are made of.
NANA_LOOKS = [
    {"skin": "#F2C9B0", "hair": "#E8E4DC", "top": "#9C7BC4", "pattern": ("flowers", "#F3E5F5"), "sleeve": "#8A68B4",
     "bottom": "#5B5560", "legs": "#D9C6B8", "shoes": "#3E2F2A", "accent": "#FFFFFF", "glasses": "#6D4C41",
     "lips": "#C98A82", "age": "old"},
    {"skin": "#C68E6E", "hair": "#B8BCC2", "top": "#1E8C7E", "pattern": ("border", "#F2C94C"), "sleeve": "#1E8C7E",
     "bottom": "#1E8C7E", "bottomPattern": ("border", "#F2C94C"), "legs": "#A87458", "shoes": "#6D4C41",
     "accent": "#F2C94C", "glasses": None, "lips": "#9E5E4E", "age": "old"},
    {"skin": "#8D5A3C", "hair": "#4A4545", "streak": "#D8D8D8", "top": "#9B2D3A", "pattern": ("knit", "#7E1F2C"),
     "sleeve": "#9B2D3A", "bottom": "#25304F", "legs": "#6E4430", "shoes": "#1F1F1F", "accent": "#E0C080",
     "glasses": "#2B2B2B", "lips": "#6E3A2E", "age": "old"},
]
NANA_SHAPE = {"height": 1.6, "build": 1.12, "skirt": "long", "hair": "bun"}

PEOPLE = {
    # Varuv: the taller child, short dark hair, a green top and shorts.
    "Varuv": {"shape": {"height": 1.2, "build": 0.95, "skirt": None, "hair": "short", "child": True},
              "look": {"skin": "#E8B998", "hair": "#3B2A20", "top": "#43A047", "pattern": ("stripes", "#2E7D32"),
                       "sleeve": "#43A047", "bottom": "#3E5C8A", "legs": "#E8B998", "shoes": "#E53935",
                       "accent": "#FFFFFF", "lips": "#C77D70", "age": "child", "freckles": True}},
    # Vivov: smaller, two bunches tied with ribbons, an orange dress.
    "Vivov": {"shape": {"height": 1.08, "build": 0.9, "skirt": "short", "hair": "bunches", "child": True},
              "look": {"skin": "#E8B998", "hair": "#5A3A22", "top": "#FB8C00", "pattern": ("dots", "#FFE0B2"),
                       "sleeve": "#FB8C00", "bottom": "#FB8C00", "bottomPattern": ("dots", "#FFE0B2"), "legs": "#E8B998",
                       "shoes": "#8E24AA", "accent": "#E91E63", "lips": "#D0776B", "age": "child"}},
    # The maid, Vora Zur: a blue work dress, a white apron and a headscarf.
    "Maid": {"shape": {"height": 1.62, "build": 1.0, "skirt": "long", "hair": "scarf"},
             "look": {"skin": "#B97D5B", "hair": "#2A1E1A", "top": "#3F6FB5", "pattern": ("apron", "#FAFAFA"),
                      "sleeve": "#3F6FB5", "bottom": "#3F6FB5", "bottomPattern": ("apron", "#FAFAFA"), "legs": "#9C6447",
                      "shoes": "#2B2B2B", "accent": "#E57373", "lips": "#8E4C3F", "age": "adult"}},
    # The parents, home in the evening.
    "Mum": {"shape": {"height": 1.66, "build": 0.95, "skirt": None, "hair": "long"},
            "look": {"skin": "#E0AC88", "hair": "#2E1D14", "top": "#C2185B", "pattern": ("plain", None), "sleeve": "#C2185B",
                     "bottom": "#34495E", "legs": "#34495E", "shoes": "#5D4037", "accent": "#F8BBD0", "lips": "#B0505A",
                     "age": "adult"}},
    "Dad": {"shape": {"height": 1.78, "build": 1.08, "skirt": None, "hair": "short", "moustache": True},
            "look": {"skin": "#D09A78", "hair": "#1F1A17", "top": "#E3F2FD", "pattern": ("checks", "#90CAF9"),
                     "sleeve": "#E3F2FD", "bottom": "#4E4A45", "legs": "#4E4A45", "shoes": "#2B2B2B", "accent": "#1565C0",
                     "lips": "#A8705E", "age": "adult"}},
}

# The school uniform, the same for both children: a white shirt and navy below.
UNIFORM = {"top": "#F5F7FA", "pattern": ("collar", "#1A237E"), "sleeve": "#F5F7FA", "bottom": "#1A237E",
           "bottomPattern": ("plain", None), "shoes": "#1B1B1B"}


# ---------------------------------------------------------------- painting

def _region(c, r, color, alpha=1.0):
    c.rect(r[0], r[1], r[2], r[3], color, alpha)


def _pattern(c, r, pattern, seed):
    if not pattern or not pattern[0] or pattern[0] == "plain":
        return
    kind, col = pattern
    u0, v0, u1, v1 = r
    w, h = u1 - u0, v1 - v0
    if kind == "flowers":
        import random
        rnd = random.Random(seed)
        for _ in range(40):
            x, y = rnd.uniform(u0, u1), rnd.uniform(v0, v1)
            for a in range(5):
                c.ellipse(x + 0.006 * math.cos(a * 1.2566), y + 0.006 * math.sin(a * 1.2566), 0.004, 0.004, col)
            c.ellipse(x, y, 0.003, 0.003, "#FFD54F")
    elif kind == "dots":
        for i in range(8):
            for j in range(6):
                c.ellipse(u0 + w * (i + 0.5 * (j % 2) + 0.25) / 8, v0 + h * (j + 0.5) / 6, 0.007, 0.007, col)
    elif kind == "stripes":
        c.stripes(u0, v0, u1, v1, col, 0.03, 0.012)
    elif kind == "checks":
        c.stripes(u0, v0, u1, v1, col, 0.04, 0.01)
        c.stripes(u0, v0, u1, v1, col, 0.04, 0.01, vertical=True)
    elif kind == "knit":
        c.stripes(u0, v0, u1, v1, col, 0.02, 0.006, vertical=True)
    elif kind == "border":
        c.rect(u0, v1 - h * 0.12, u1, v1, col)
        c.rect(u0, v1 - h * 0.2, u1, v1 - h * 0.17, col)
    elif kind == "apron":
        # A white bib and apron down the middle of the front (the front is the middle of the strip).
        c.rect(u0 + w * 0.34, v0, u0 + w * 0.66, v1, col)
    elif kind == "collar":
        c.rect(u0 + w * 0.42, v0, u0 + w * 0.58, v0 + h * 0.15, col)  # the tie
        c.rect(u0, v0, u1, v0 + h * 0.06, "#E0E0E0")


def paint_face(c, look, shape):
    """The head map (0..0.5 x 0..0.5): the face's middle at (0.25, 0.27)."""
    skin, hair = look["skin"], look["hair"]
    H = lambda u, v: (u * 0.5, v * 0.5)  # head-map 0..1 to atlas
    _region(c, R_HEAD, skin)
    child = look["age"] == "child"
    # Hair over the top and the back (the map's edges are the back of the head).
    c.rect(0, 0, 0.5, 0.5 * (0.3 if shape.get("hair") != "scarf" else 0.34), hair)
    for side in (0.0, 0.5):
        c.rect(max(0, side - 0.16) if side else 0, 0, 0.08 if not side else 0.5, 0.5 * 0.78, hair)
    c.rect(0.42, 0, 0.5, 0.5 * 0.78, hair)
    # A soft hairline over the forehead.
    c.ellipse(*H(0.5, 0.3), 0.5 * 0.2, 0.5 * 0.06, hair)
    if look.get("streak"):
        c.rect(*H(0.46, 0.0), *H(0.52, 0.33), look["streak"])
    if shape.get("hair") == "scarf":
        c.rect(0, 0, 0.5, 0.5 * 0.3, look["accent"])
        c.ellipse(*H(0.5, 0.3), 0.5 * 0.22, 0.5 * 0.07, look["accent"])
    # Eyes, brows, nose, mouth, cheeks.
    eye_y = 0.47
    for dx in (-0.06, 0.06):
        x = 0.5 + dx
        c.ellipse(*H(x, eye_y), 0.5 * 0.032, 0.5 * 0.04, "#FFFFFF")
        c.ellipse(*H(x, eye_y + 0.004), 0.5 * 0.019, 0.5 * 0.03, "#3E2723" if not child else "#2B3A55")
        c.ellipse(*H(x + 0.006, eye_y - 0.006), 0.5 * 0.006, 0.5 * 0.007, "#FFFFFF")
        brow = look.get("brow", hair if hair not in ("#E8E4DC", "#B8BCC2") else "#8D8D8D")
        c.line(*H(x - 0.024, eye_y - 0.05), *H(x + 0.024, eye_y - 0.056 + (0.004 if dx > 0 else 0)), 0.5 * 0.009, brow)
        if look["age"] == "old":
            c.line(*H(x + (0.032 if dx > 0 else -0.032), eye_y), *H(x + (0.045 if dx > 0 else -0.045), eye_y + 0.012),
                   0.5 * 0.004, png_shade(skin, 0.8))
        c.ellipse(*H(x, eye_y + 0.075), 0.5 * 0.022, 0.5 * 0.014, "#F48FB1", alpha=0.35)
    c.ellipse(*H(0.5, 0.535), 0.5 * 0.012, 0.5 * 0.02, png_shade(skin, 0.88))
    c.arc(*H(0.5, 0.575), 0.5 * 0.035, 0.5 * 0.022, 20, 160, 0.5 * 0.008, look["lips"])
    if look["age"] == "old":
        c.line(*H(0.455, 0.39), *H(0.545, 0.39), 0.5 * 0.003, png_shade(skin, 0.85))
        c.line(*H(0.46, 0.405), *H(0.54, 0.405), 0.5 * 0.003, png_shade(skin, 0.85))
    if look.get("freckles"):
        for dx, dy in ((-0.07, 0.52), (-0.05, 0.53), (-0.06, 0.545), (0.06, 0.53), (0.07, 0.52), (0.05, 0.545)):
            c.ellipse(*H(0.5 + dx, dy), 0.5 * 0.003, 0.5 * 0.003, png_shade(skin, 0.7))
    if shape.get("moustache"):
        c.ellipse(*H(0.5, 0.56), 0.5 * 0.04, 0.5 * 0.012, hair)
    if look.get("glasses"):
        for dx in (-0.06, 0.06):
            c.arc(*H(0.5 + dx, eye_y + 0.002), 0.5 * 0.036, 0.5 * 0.036, 0, 360, 0.5 * 0.006, look["glasses"])
        c.line(*H(0.476, eye_y - 0.006), *H(0.524, eye_y - 0.006), 0.5 * 0.005, look["glasses"])


def png_shade(color, f):
    r, g, b, a = png.rgba(color)
    return (int(min(255, r * f)), int(min(255, g * f)), int(min(255, b * f)), a)


def paint_atlas(look, shape, size=256, seed=1):
    c = png.Canvas(size, size, look["skin"])
    paint_face(c, look, shape)
    _region(c, R_HAIR, look["hair"])
    c.speckle(*R_HAIR, png_shade(look["hair"], 0.8), 0.3, seed)
    if look.get("streak"):
        c.stripes(*R_HAIR, look["streak"], 0.05, 0.012, vertical=True)
    if shape.get("hair") == "scarf":
        _region(c, R_HAIR, look["accent"])
    _region(c, R_SKIN, look["skin"])
    _region(c, R_SHOES, look["shoes"])
    _region(c, R_TOP, look["top"])
    _pattern(c, R_TOP, look.get("pattern"), seed)
    c.speckle(*R_TOP, png_shade(look["top"], 0.9), 0.15, seed + 1)
    _region(c, R_SLEEVE, look["sleeve"])
    if look.get("pattern") and look["pattern"][0] in ("flowers", "dots", "checks", "stripes", "knit"):
        _pattern(c, R_SLEEVE, look["pattern"], seed + 2)
    _region(c, R_ACCENT, look["accent"])
    _region(c, R_BOTTOM, look["bottom"])
    _pattern(c, R_BOTTOM, look.get("bottomPattern"), seed + 3)
    c.speckle(*R_BOTTOM, png_shade(look["bottom"], 0.85), 0.12, seed + 4)
    _region(c, R_LEGS, look["legs"])
    return c


# ---------------------------------------------------------------- building a figure

def _part(m, name, pivot=None, parent=None):
    return m.part(name, 0, pivot, parent)


def body_mesh(name, shape, pose=None):
    """The body (torso and skirt, arms, legs) with joints for the walker pose. Feet at y = 0,
    facing +z. pose: joint angles in degrees baked in (armL, armR, legL, legR, shinL, shinR)."""
    H = shape["height"]
    b = shape["build"]
    child = shape.get("child", False)
    m = mk.Mesh(name, pose=None if pose else {"kind": "walker", "stride": 1.05 * H, "bob": 0.035 * H})
    hip_y, knee_y, ankle_y = 0.5 * H, 0.27 * H, 0.045 * H
    sh_y, sh_x = 0.8 * H, (0.13 if not child else 0.14) * H * b
    hip_x = 0.055 * H * b
    torso = _part(m, "torso")
    # Torso: a lathe flattened front to back, shaped at the waist and the chest.
    r = 0.1 * H * b
    prof = [(0.0, hip_y - 0.02 * H), (r * 1.0, hip_y - 0.01 * H), (r * 1.05, hip_y + 0.06 * H), (r * 0.92, 0.62 * H),
            (r * 1.02, 0.72 * H), (r * 0.95, sh_y - 0.01 * H), (0.055 * H, sh_y + 0.02 * H), (0.0, sh_y + 0.025 * H)]
    with torso.at(mk.scale(1, 1, 0.72)):
        torso.lathe((0, 0, 0), prof, WHITE, 12, uv=R_TOP)
    # Neck.
    torso.frustum((0, sh_y, 0), (0, sh_y + 0.065 * H, 0), 0.038 * H, 0.034 * H, WHITE, 8, caps=False, uv=R_SKIN)
    skirt = shape.get("skirt")
    if skirt:
        # Its own part hinged at the hips, so a seated figure's skirt lies over her lap instead of
        # hanging through the seat; a long one hinges again at the knees and falls to her ankles.
        hem = 0.08 * H if skirt == "long" else 0.34 * H
        flare = 1.55 if skirt == "long" else 1.35
        top = hip_y + 0.03 * H

        def radius(y):
            return r * (1.04 + (flare - 1.04) * (top - y) / (top - hem))

        def piece(p, y0, r0, y1, r1):
            # A closed flared ring from y0 down to y1: its top faces up, its bottom down.
            with p.at(mk.scale(1, 1, 0.85)):
                p.lathe((0, 0, 0), [(r0, y0), (0.0, y0)], WHITE, 14, uv=R_BOTTOM)
                p.lathe((0, 0, 0), [(r0, y0), (r1, y1)], WHITE, 14, uv=R_BOTTOM)
                p.lathe((0, 0, 0), [(0.0, y1), (r1, y1)], WHITE, 14, uv=R_BOTTOM)

        upper = _part(m, "skirt", pivot=(0, hip_y, 0))
        if skirt == "long":
            piece(upper, top, r * 1.04, knee_y - 0.01 * H, radius(knee_y - 0.01 * H))
            lower = _part(m, "hem", pivot=(0, knee_y, 0), parent="skirt")
            piece(lower, knee_y + 0.02 * H, radius(knee_y + 0.02 * H) * 0.97, hem, r * flare)
        else:
            piece(upper, top, r * 1.04, hem, r * flare)
    if shape.get("apronFront"):
        pass
    # Arms hang from the shoulders: upper arm, forearm, hand as one piece.
    arm_r = (0.034 if not child else 0.04) * H * b
    for side, nm in ((-1, "armL"), (1, "armR")):
        sx = side * sh_x
        p = _part(m, nm, pivot=(sx, sh_y, 0))
        elbow = (side * (sh_x + 0.012 * H), 0.62 * H, 0)
        wrist = (side * (sh_x + 0.018 * H), 0.45 * H, 0.01 * H)
        p.ellipsoid((sx, sh_y - 0.01 * H, 0), (arm_r * 1.25, arm_r * 1.2, arm_r * 1.2), WHITE, 5, 8, uv=R_SLEEVE)
        p.frustum((sx, sh_y, 0), elbow, arm_r * 1.15, arm_r, WHITE, 8, caps=False, uv=R_SLEEVE)
        sleeve_end = wrist if not child else mk.lerp(elbow, wrist, 0.1)
        p.frustum(elbow, mk.lerp(elbow, wrist, 0.85), arm_r, arm_r * 0.85, WHITE, 8, caps=True, uv=R_SLEEVE if not child else R_SKIN)
        p.ellipsoid((wrist[0], wrist[1] - 0.03 * H, wrist[2]), (arm_r * 0.85, 0.045 * H, arm_r * 1.0), WHITE, 4, 8, uv=R_SKIN)
    # Legs: thigh from the hip, shin and foot from the knee.
    leg_r = (0.055 if not child else 0.05) * H * b
    for side, nm, sn in ((-1, "legL", "shinL"), (1, "legR", "shinR")):
        hx = side * hip_x
        thigh = _part(m, nm, pivot=(hx, hip_y, 0))
        legwear = R_BOTTOM if not skirt else R_LEGS
        thigh.frustum((hx, hip_y + 0.03 * H, 0), (hx, knee_y, 0), leg_r, leg_r * 0.8, WHITE, 8, caps=True, uv=legwear)
        shin = _part(m, sn, pivot=(hx, knee_y, 0), parent=nm)
        shin_uv = R_LEGS if (skirt or child) else R_BOTTOM
        shin.frustum((hx, knee_y + 0.01 * H, 0), (hx, ankle_y, 0), leg_r * 0.8, leg_r * 0.6, WHITE, 8, caps=True, uv=shin_uv)
        shin.box((hx, ankle_y * 0.5, 0.03 * H), (leg_r * 1.5, ankle_y * 1.1, 0.14 * H), WHITE, uv=R_SHOES)
    if pose:
        return bake(m, pose, name)
    return m


def head_mesh(name, shape, pose=None):
    """The head with its face and hair, for the walker pose (it bobs with the body)."""
    H = shape["height"]
    child = shape.get("child", False)
    m = mk.Mesh(name, pose=None if pose else {"kind": "walker", "stride": 1.05 * H, "bob": 0.035 * H})
    p = m.part("head", 0)
    hr = (0.085 if not child else 0.108) * H
    cy = 0.8 * H + 0.065 * H + hr * 0.92
    center = (0, cy, 0.004 * H)

    def head_uv(lat, lon):
        # The mesh is turned half round, so the map's middle (u 0.25) is the face.
        return (lon / 360.0 * 0.5, 0.25 - lat / 90.0 * 0.25)

    with p.at(mk.about(center, mk.rot_y(180))):
        p.ellipsoid(center, (hr * 0.92, hr * 1.05, hr), WHITE, 8, 14, uv_fn=head_uv)
    # A nose, the ears.
    p.ellipsoid((0, cy - hr * 0.12, center[2] + hr * 0.97), (hr * 0.13, hr * 0.16, hr * 0.12), WHITE, 3, 6, uv=R_SKIN)
    for side in (-1, 1):
        p.ellipsoid((side * hr * 0.92, cy - hr * 0.05, 0), (hr * 0.1, hr * 0.2, hr * 0.14), WHITE, 3, 6, uv=R_SKIN)
    hair = shape.get("hair")
    hair_r = (hr * 0.97, hr * 1.1, hr * 1.05)
    if hair in ("bun", "short", "long", "bunches"):
        # A cap over the top and the back of the head.
        # Tipped back, so that it ends at the forehead in front and low on the neck behind.
        with p.at(mk.about(center, mk.rot_x(-34))):
            p.ellipsoid((center[0], center[1] + hr * 0.02, center[2] - hr * 0.03), hair_r, WHITE, 6, 14, uv=R_HAIR, cut=-2)
        if hair == "bun":
            p.ellipsoid((0, cy + hr * 0.55, -hr * 0.75), (hr * 0.5, hr * 0.45, hr * 0.45), WHITE, 4, 8, uv=R_HAIR)
            p.frustum((0, cy + hr * 0.32, -hr * 0.62), (0, cy + hr * 0.6, -hr * 0.82), hr * 0.28, hr * 0.3, WHITE, 8, uv=R_ACCENT)
        if hair == "long":
            p.box((0, cy - hr * 1.0, -hr * 0.55), (hr * 1.9, hr * 1.9, hr * 0.5), WHITE, uv=R_HAIR)
        if hair == "bunches":
            for side in (-1, 1):
                p.ellipsoid((side * hr * 1.05, cy - hr * 0.2, -hr * 0.25), (hr * 0.32, hr * 0.55, hr * 0.32), WHITE, 4, 8, uv=R_HAIR)
                p.ellipsoid((side * hr * 0.92, cy + hr * 0.2, -hr * 0.25), (hr * 0.14, hr * 0.14, hr * 0.14), WHITE, 3, 6, uv=R_ACCENT)
    elif hair == "scarf":
        with p.at(mk.about(center, mk.rot_x(-30))):
            p.ellipsoid((center[0], center[1] + hr * 0.02, center[2] - hr * 0.05), (hr * 1.02, hr * 1.14, hr * 1.1), WHITE, 6, 14,
                        uv=R_HAIR, cut=-12)
        p.ellipsoid((0, cy - hr * 0.3, -hr * 1.0), (hr * 0.3, hr * 0.3, hr * 0.25), WHITE, 3, 6, uv=R_HAIR)
    if pose:
        return bake(m, pose, name)
    return m


def bake(m, pose, name):
    """The figure with its joints turned by pose (degrees, positive swings backwards) and the whole
    turned by pose["whole"] (a matrix), merged into one still part."""
    out = mk.Mesh(name)
    still = out.part("figure", 0)
    mats = {}
    for i, p in enumerate(m.parts):
        angle = pose.get(p.name, 0.0)
        local = mk.about(p.pivot, mk.rot_x(angle)) if p.pivot is not None and angle else mk.IDENTITY
        parent = m.parts[p.parent].name if p.parent >= 0 else None
        mats[p.name] = mk.matmul(mats[parent], local) if parent else local
        still.merge(p, mk.matmul(pose.get("whole", mk.IDENTITY), mats[p.name]))
    return out


# Joint angles of the held poses (degrees; positive swings a hanging limb backwards, as in the
# draw-time walker).
POSES = {
    "sit": {"legL": -88, "legR": -88, "shinL": 86, "shinR": 86, "skirt": -88, "hem": 86, "armL": -25, "armR": -25},
    "sitUp": {"legL": 0, "legR": 0, "armL": -15, "armR": -15},     # sitting up in bed: the body turned, legs along the bed
    "lie": {"armL": 0, "armR": 0},
    "wave": {"armR": 165, "armL": -8},
    "water": {"armR": -60, "armL": -10},
    "talk": {"armR": -35, "armL": -10},
    "tray": {"armL": -70, "armR": -70},
}


def posed(person, shape, pose_name, base):
    """A posed figure of a person: body and head baked into one mesh; base lifts/turns it."""
    pose = dict(POSES[pose_name])
    pose["whole"] = base
    b = body_mesh(person + pose_name.capitalize() + "Body", shape, pose)
    h = head_mesh(person + pose_name.capitalize() + "Head", shape, pose)
    m = mk.Mesh(person + pose_name.capitalize())
    m.merge(b)
    m.merge(h)
    return m


def seat_base(shape):
    """Sitting: the hips come down to the seat (the figure's origin stays at the seat's front edge
    on the floor), the shins hang."""
    H = shape["height"]
    return mk.translate(0, -(0.5 * H - 0.27 * H) + 0.0, 0.0)


def lie_base(shape, pillow_y=0.55):
    """Lying on the back along +z (the head at -z): turned a quarter about x and laid on the bed."""
    H = shape["height"]
    return mk.matmul(mk.translate(0, pillow_y, -H * 0.5), mk.rot_x(-90))


def sit_up_base(shape, pillow_y=0.5):
    """Sitting up in bed: the legs along the bed, the back up."""
    H = shape["height"]
    # Only the upper body turns: approximated by sitting pose with the legs forward along the bed.
    return mk.translate(0, pillow_y - 0.5 * H + 0.05, -0.3 * H)


# ---------------------------------------------------------------- writing

def textures():
    """(texture name, look, shape) of every atlas."""
    out = [("Skin%d" % i, look, NANA_SHAPE) for i, look in enumerate(NANA_LOOKS)]
    for name, p in PEOPLE.items():
        out.append((name, p["look"], p["shape"]))
    for kid in ("Varuv", "Vivov"):
        look = dict(PEOPLE[kid]["look"])
        look.update(UNIFORM)
        if kid == "Vivov":
            look["bottom"] = "#1A237E"
        out.append((kid + "Uniform", look, PEOPLE[kid]["shape"]))
    return out


def write_textures(out_dir, write_json):
    for i, (name, look, shape) in enumerate(textures()):
        c = paint_atlas(look, shape, 256, seed=7 + i)
        path = os.path.join(out_dir, "assets", "texture", name.lower() + ".png")
        os.makedirs(os.path.dirname(path), exist_ok=True)
        c.write(path)
        write_json("assets/texture/%s.json" % name, {"file": name.lower() + ".png", "width": 256, "height": 256})


def meshes():
    # NanaFigure: her body and head as one mesh, for a screen with one renderer for her (the menu).
    whole = mk.Mesh("NanaFigure", pose={"kind": "walker", "stride": 1.05 * NANA_SHAPE["height"], "bob": 0.035 * NANA_SHAPE["height"]})
    whole.merge(body_mesh("NanaBody", NANA_SHAPE))
    for p in head_mesh("NanaHead", NANA_SHAPE).parts:
        whole.part(p.name, p.material).merge(p)
    out = [body_mesh("NanaBody", NANA_SHAPE), head_mesh("NanaHead", NANA_SHAPE), whole]
    for name, p in PEOPLE.items():
        out += [body_mesh(name + "Body", p["shape"]), head_mesh(name + "Head", p["shape"])]
    return out


# ---------------------------------------------------------------- scene objects

def figure(body, head, material, feet=(0, 0, 0)):
    """The two drawn objects of a figure (body, then head) with their feet at `feet` in the
    parent's space: a walker's meshes and one material (its atlas)."""
    from sceneobj import obj, mesh_renderer
    return [obj("Body", feet, [mesh_renderer(body, [material])]), obj("Head", feet, [mesh_renderer(head, [material])])]


def materials():
    """Materials of the people: one per atlas, white so the texture shows as painted."""
    mats = {}
    for name, _, _ in textures():
        mat = "Nana" + name[4:] if name.startswith("Skin") else name
        if name.endswith("Uniform"):
            mat = "Uniform%d" % (0 if name.startswith("Varuv") else 1)
        mats[mat] = {"color": "#FFFFFF", "mainTexture": name}
    return mats


# ---------------------------------------------------------------- the television's pictures

def paint_tv(kind, size=128):
    """Four programmes for the television: a sunny hillside, a cartoon cat, football, a fish tank."""
    c = png.Canvas(size, size, "#000000")
    if kind == 0:
        c.rect(0, 0, 1, 0.6, "#81D4FA")
        c.ellipse(0.78, 0.2, 0.1, 0.1, "#FFEB3B")
        c.ellipse(0.3, 0.85, 0.6, 0.35, "#66BB6A")
        c.ellipse(0.85, 0.9, 0.5, 0.3, "#43A047")
        c.rect(0.2, 0.5, 0.26, 0.7, "#6D4C41")
        c.ellipse(0.23, 0.45, 0.09, 0.09, "#2E7D32")
    elif kind == 1:
        c.rect(0, 0, 1, 1, "#FFE0B2")
        c.ellipse(0.5, 0.58, 0.28, 0.25, "#FF9800")
        for dx in (-1, 1):
            c.line(0.5 + dx * 0.12, 0.4, 0.5 + dx * 0.24, 0.18, 0.06, "#FF9800")
            c.ellipse(0.5 + dx * 0.1, 0.52, 0.05, 0.06, "#FFFFFF")
            c.ellipse(0.5 + dx * 0.1, 0.53, 0.025, 0.04, "#212121")
            c.line(0.5 + dx * 0.06, 0.66, 0.5 + dx * 0.3, 0.62, 0.01, "#5D4037")
        c.ellipse(0.5, 0.62, 0.03, 0.02, "#E91E63")
    elif kind == 2:
        c.rect(0, 0, 1, 1, "#388E3C")
        c.stripes(0, 0, 1, 1, "#43A047", 0.2, 0.1, vertical=True)
        c.rect(0.49, 0, 0.51, 1, "#FFFFFF")
        c.arc(0.5, 0.5, 0.15, 0.15, 0, 360, 0.015, "#FFFFFF")
        c.ellipse(0.62, 0.42, 0.04, 0.04, "#FFFFFF")
        for x, col in ((0.3, "#E53935"), (0.72, "#1E88E5"), (0.4, "#E53935")):
            c.ellipse(x, 0.6 - (x - 0.4) * 0.3, 0.04, 0.07, col)
    else:
        c.rect(0, 0, 1, 1, "#0277BD")
        c.rect(0, 0.85, 1, 1, "#D7CCC8")
        for x, y, col in ((0.3, 0.35, "#FF7043"), (0.65, 0.55, "#FFEB3B"), (0.45, 0.7, "#F06292")):
            c.ellipse(x, y, 0.1, 0.06, col)
            c.line(x + 0.1, y, x + 0.16, y - 0.04, 0.04, col)
            c.ellipse(x - 0.05, y - 0.01, 0.012, 0.012, "#000000")
        for k in range(6):
            c.ellipse(0.8 - k * 0.03, 0.8 - k * 0.12, 0.012, 0.012, "#B3E5FC")
        c.line(0.15, 0.85, 0.12, 0.55, 0.02, "#2E7D32")
    return c


def write_tv(out_dir, write_json):
    for k in range(4):
        path = os.path.join(out_dir, "assets", "texture", "tv%d.png" % k)
        paint_tv(k).write(path)
        write_json("assets/texture/TvPicture%d.json" % k, {"file": "tv%d.png" % k, "width": 128, "height": 128})


def tv_picture_mesh():
    """A flat picture, 1 x 1 facing +z, mapped whole."""
    m = mk.Mesh("TvPicture")
    p = m.part("picture", 0)
    p.quad([(-0.5, -0.5, 0), (0.5, -0.5, 0), (0.5, 0.5, 0), (-0.5, 0.5, 0)], (0, 0, 1), WHITE,
           [(0, 1), (1, 1), (1, 0), (0, 0)])
    return m
