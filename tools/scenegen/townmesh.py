"""The town's geometry (town.py has the plan): the street with its pavements, lamps and bus
stop; the family's garden with its fence, flower beds and porch; the houses and shops along the
street, the supermarket with its shelves, the park with its lake, trees. Each piece comes from a
few parameters and a seed; pieces are merged into a mesh per area, with a solid box for whatever
Nana or the car must not pass through."""

import math
import random

import meshkit as mk
import town as T
from sceneobj import obj, box_collider, mesh_renderer

SURFACES = ["asphalt", "paving", "concrete", "lawn", "wood", "painted", "brick", "roof", "glass", "leaves", "bark",
            "metal", "lamp", "facade", "fabric"]
MATERIALS = ["Asphalt", "Paving", "Concrete", "Lawn", "Wood", "Painted", "Brick", "RoofTiles", "Glass", "Leaves", "Bark",
             "Metal", "Lamp", "Facade", "Fabric"]


class Area:
    """One merged mesh and its solid boxes."""

    def __init__(self, name):
        self.name = name
        self.mesh = mk.Mesh(name)
        self.p = {s: self.mesh.part(s, i) for i, s in enumerate(SURFACES)}
        self.solids = []

    def solid(self, x0, x1, z0, z1, h=3.0, y0=0.0):
        self.solids.append(box_collider((x1 - x0, h, z1 - z0), ((x0 + x1) / 2, y0 + h / 2, (z0 + z1) / 2)))

    def flat(self, surface, x0, x1, z0, z1, y, color):
        self.p[surface].quad([(x0, y, z0), (x1, y, z0), (x1, y, z1), (x0, y, z1)], (0, 1, 0), color,
                             [(x0, z0), (x1, z0), (x1, z1), (x0, z1)])

    def objects(self):
        return obj(self.name, None, [mesh_renderer(self.mesh.name, MATERIALS)] + self.solids)


# ---------------------------------------------------------------- small things

def tree(a, x, z, seed, scale=1.0, solid=True, kind=None):
    rnd = random.Random(seed)
    kind = kind or rnd.choice(["round", "round", "cone", "tall"])
    h = scale * rnd.uniform(3.2, 4.6)
    trunk = mk.shade("#6D4C41", rnd.uniform(0.85, 1.1))
    green = rnd.choice(["#4C8C3A", "#5E9E3F", "#3F7D36", "#6BA34A", "#7FB04E"])
    a.p["bark"].frustum((x, 0, z), (x, h * 0.55, z), 0.16 * scale, 0.11 * scale, trunk, 6, smooth=False)
    if kind == "cone":
        for k, (y, r) in enumerate([(0.35, 1.5), (0.6, 1.1), (0.82, 0.7)]):
            a.p["leaves"].frustum((x, h * y, z), (x, h * (y + 0.3), z), r * scale, 0.05, mk.shade(green, 0.9 + 0.08 * k), 8)
    else:
        n = 3 if kind == "round" else 2
        for k in range(n):
            dx, dz = rnd.uniform(-0.5, 0.5) * scale, rnd.uniform(-0.5, 0.5) * scale
            r = rnd.uniform(1.0, 1.45) * scale * (0.8 if kind == "tall" else 1.0)
            cy = h * (0.7 + 0.12 * k) if kind == "round" else h * (0.6 + 0.25 * k)
            a.p["leaves"].ellipsoid((x + dx, cy, z + dz), (r, r * (1.2 if kind == "tall" else 0.9), r),
                                    mk.shade(green, rnd.uniform(0.85, 1.15)), 3, 6)
    if solid:
        a.solid(x - 0.25, x + 0.25, z - 0.25, z + 0.25, 2.5)


def street_lamp(a, x, z, facing=1):
    a.p["metal"].frustum((x, 0, z), (x, 4.2, z), 0.07, 0.05, "#455A64", 6)
    a.p["metal"].box((x, 4.2, z + facing * 0.5), (0.08, 0.08, 1.0), "#455A64")
    a.p["lamp"].box((x, 4.1, z + facing * 0.95), (0.3, 0.12, 0.45), "#FFF8E1")


def bench(a, x, z, yaw=0):
    with a.p["wood"].at(mk.matmul(mk.translate(x, 0, z), mk.rot_y(yaw))):
        for dz in (-0.15, 0.0, 0.15):
            a.p["wood"].box((0, 0.45, dz), (1.6, 0.05, 0.12), "#8D6E63")
        a.p["wood"].box((0, 0.8, -0.22), (1.6, 0.3, 0.05), "#8D6E63")
    with a.p["metal"].at(mk.matmul(mk.translate(x, 0, z), mk.rot_y(yaw))):
        for dx in (-0.7, 0.7):
            a.p["metal"].box((dx, 0.22, 0), (0.06, 0.44, 0.45), "#37474F")


def fence(a, x0, z0, x1, z1, color="#E8DCC8", h=1.0, solid=True):
    """A garden fence along a straight line: posts every two units, boards between them."""
    length = math.hypot(x1 - x0, z1 - z0)
    n = max(1, int(round(length / 2.0)))
    yaw = math.degrees(math.atan2(x1 - x0, z1 - z0))
    with a.p["painted"].at(mk.matmul(mk.translate(x0, 0, z0), mk.rot_y(yaw))):
        for k in range(n + 1):
            a.p["painted"].box((0, h / 2 + 0.05, k * length / n), (0.1, h + 0.1, 0.1), mk.shade(color, 0.9), faces="xXzZY")
        for y in (h * 0.35, h * 0.8):
            a.p["painted"].box((0, y, length / 2), (0.05, 0.14, length), color, faces="xXyY")
    if solid:
        a.solid(min(x0, x1) - 0.06, max(x0, x1) + 0.06, min(z0, z1) - 0.06, max(z0, z1) + 0.06, 1.2)


def flower_bed(a, x0, x1, z0, z1, seed):
    rnd = random.Random(seed)
    a.p["wood"].box(((x0 + x1) / 2, 0.1, (z0 + z1) / 2), (x1 - x0, 0.2, z1 - z0), "#8D6E63", faces="xXzZ")
    a.p["lawn"].box(((x0 + x1) / 2, 0.18, (z0 + z1) / 2), (x1 - x0 - 0.08, 0.02, z1 - z0 - 0.08), "#5D4037", faces="Y")
    x = x0 + 0.2
    while x < x1 - 0.1:
        z = z0 + 0.2
        while z < z1 - 0.1:
            hgt = rnd.uniform(0.3, 0.55)
            a.p["leaves"].ellipsoid((x, 0.2 + hgt * 0.45, z), (0.16, hgt * 0.5, 0.16), "#689F38", 2, 5)
            c = rnd.choice(["#E53935", "#FDD835", "#8E24AA", "#FB8C00", "#F06292", "#FFFFFF"])
            a.p["painted"].ellipsoid((x, 0.2 + hgt, z), (0.1, 0.07, 0.1), c, 2, 5)
            z += rnd.uniform(0.4, 0.55)
        x += rnd.uniform(0.4, 0.55)


# ---------------------------------------------------------------- the street and the family's plot

def street():
    a = Area("Street")
    x0, x1 = T.STREET_X
    zn, zs = T.STREET_Z + T.STREET_HALF, T.STREET_Z - T.STREET_HALF
    a.flat("asphalt", x0, x1, zs, zn, 0.03, "#5E5E5E")
    for x in range(int(x0), int(x1), 6):
        a.p["painted"].box((x + 1.5, 0.035, T.STREET_Z), (3.0, 0.005, 0.15), "#F5F5F5", faces="Y")
    for z in (zn - 0.2, zs + 0.2):
        a.p["painted"].box((0, 0.034, z), (x1 - x0, 0.005, 0.1), "#E0E0E0", faces="Y")
    # Pavements either side, a little raised.
    for za, zb in ((zn, zn + T.SIDEWALK), (zs - T.SIDEWALK, zs)):
        a.p["paving"].box(((x0 + x1) / 2, 0.04, (za + zb) / 2), (x1 - x0, 0.08, zb - za), "#BDB7AD", faces="YzZ")
    # A zebra crossing by the bus stop.
    for k in range(6):
        a.p["painted"].box((-9.0, 0.036, zs + 0.5 + k * 1.0), (2.2, 0.005, 0.5), "#FAFAFA", faces="Y")
    # The car parks of the market and the park, and their ways in.
    for lot in (T.MARKET_LOT, T.PARK_LOT):
        (lx0, lx1), (lz0, lz1) = lot["x"], lot["z"]
        a.flat("asphalt", lx0, lx1, lz0, lz1 + 0.05, 0.035, "#666666")
        for x in range(int(lx0) + 2, int(lx1) - 1, 3):
            a.p["painted"].box((x, 0.04, lz0 + 2.5), (0.1, 0.005, 4.5), "#F5F5F5", faces="Y")
        a.flat("asphalt", lx0 + 2, lx1 - 2, zs - T.SIDEWALK - 0.01, lz1 + 0.06, 0.045, "#5E5E5E")
    # Lamps along the north pavement, trees along the south one.
    for x in range(-120, 121, 20):
        street_lamp(a, x + 4, zn + 1.1, facing=-1)
    for k, x in enumerate(range(-118, 119, 14)):
        if T.MARKET_LOT["x"][0] - 2 < x < T.MARKET_LOT["x"][1] + 2 or T.PARK_LOT["x"][0] - 2 < x < T.PARK_LOT["x"][1] + 2:
            continue
        tree(a, x, zs - T.SIDEWALK - 1.2, 100 + k, 0.8)
    # The school-bus stop: a shelter with a bench and the sign, on the north pavement.
    sx = T.PLACES["busStop"][0] + 1.6
    a.p["metal"].box((sx, 1.25, zn + 1.35), (2.6, 2.5, 0.06), "#B0BEC5")
    a.p["glass"].box((sx, 1.3, zn + 1.3), (2.4, 1.9, 0.02), "#DDEFF5")
    a.p["metal"].box((sx, 2.52, zn + 0.9), (2.8, 0.06, 1.0), "#607D8B")
    for dx in (-1.3, 1.3):
        a.p["metal"].box((sx + dx, 1.25, zn + 0.45), (0.06, 2.5, 0.06), "#607D8B")
    bench(a, sx, zn + 1.0, 180)
    a.p["metal"].frustum((sx + 2.0, 0, zn + 0.4), (sx + 2.0, 2.6, zn + 0.4), 0.04, 0.04, "#546E7A", 6)
    a.p["painted"].box((sx + 2.0, 2.4, zn + 0.4), (0.5, 0.5, 0.04), "#FBC02D")
    a.p["painted"].box((sx + 2.0, 2.4, zn + 0.37), (0.3, 0.3, 0.01), "#1565C0", faces="z")
    a.solid(sx - 1.4, sx + 1.4, zn + 1.3, zn + 1.42, 2.5)
    return a


def plot():
    """The family's plot: fence, drive, path, porch, garden beds, the plants to water."""
    a = Area("Garden")
    (px0, px1), (pz0, pz1) = T.PLOT["x"], T.PLOT["z"]
    g0, g1 = T.GATE
    d0, d1 = T.DRIVE["x"]
    fence(a, px0, pz0, g0, pz0)
    fence(a, g1, pz0, d0, pz0)
    fence(a, d1, pz0, px1, pz0)
    fence(a, px0, pz0, px0, pz1)
    fence(a, px1, pz0, px1, pz1)
    fence(a, px0, pz1, px1, pz1)
    # The drive, the front path, the porch.
    a.flat("paving", d0, d1, pz0, T.DRIVE["z"][1], 0.05, "#A7A39A")
    a.flat("paving", -5.3, -4.2, pz0, -10.3, 0.05, "#C9C2B5")
    a.p["wood"].box((-4.35, 0.06, -9.25), (6.3, 0.12, 2.1), "#A47551")
    for x in (-7.4, -1.3):
        a.p["wood"].box((x, 1.4, -10.2), (0.14, 2.8, 0.14), "#F4F1EA")
    a.p["wood"].box((-4.35, 2.75, -9.35), (6.5, 0.1, 2.3), "#F4F1EA")
    a.solid(-7.48, -7.32, -10.28, -10.12, 2.8)
    a.solid(-1.38, -1.22, -10.28, -10.12, 2.8)
    # A path of stepping stones to the plants, the beds, a vegetable patch, a tree, a hedge.
    pl = T.PLACES["plants"]
    for k in range(5):
        a.p["paving"].lathe((-6.8 - k * 0.8, 0.05, -10.9 - k * 0.35), [(0.25, 0), (0.25, 0.03), (0, 0.03)], "#B0A89A", 8)
    flower_bed(a, pl[0] - 2.4, pl[0] + 2.0, pl[1] - 1.6, pl[1] - 0.6, 7)
    flower_bed(a, px0 + 0.5, px0 + 1.5, -15.8, -9.5, 8)
    a.solid(pl[0] - 2.4, pl[0] + 2.0, pl[1] - 1.6, pl[1] - 0.6, 0.5)
    a.solid(px0 + 0.5, px0 + 1.5, -15.8, -9.5, 0.5)
    for k in range(6):
        a.p["leaves"].ellipsoid((7.0 + k * 1.1, 0.5, pz0 + 0.7), (0.6, 0.55, 0.45), mk.shade("#3F7D36", 0.9 + 0.04 * k), 3, 6)
    a.solid(6.4, 13.3, pz0 + 0.2, pz0 + 1.2, 1.0)
    tree(a, 9.0, -12.0, 5, 1.1)
    tree(a, -14.0, 9.0, 6, 0.9)
    # The garden tap by the porch.
    a.p["metal"].box((-7.6, 0.5, -8.3), (0.06, 0.9, 0.06), "#78909C")
    a.p["metal"].box((-7.6, 0.9, -8.4), (0.08, 0.06, 0.2), "#B0BEC5")
    # A letterbox by the gate.
    a.p["painted"].box((g1 + 0.4, 1.0, pz0 + 0.2), (0.3, 0.25, 0.4), "#C62828")
    a.p["wood"].box((g1 + 0.4, 0.45, pz0 + 0.2), (0.06, 0.9, 0.06), "#6D4C41")
    return a


# ---------------------------------------------------------------- houses, shops, blocks

def house(a, x, z, w, d, seed, faces=-1):
    """A neighbour's house standing on (x, z), its front towards faces (-1: south, +1: north)."""
    rnd = random.Random(seed)
    wall = rnd.choice(["#EFE6D8", "#F2D7B6", "#D9E4EC", "#E8D0D0", "#DDE8D0", "#F5F0E6"])
    roof = rnd.choice(["#A8432F", "#6D4C41", "#546E7A", "#8E5A3C", "#7B3F2E"])
    h = rnd.uniform(2.8, 3.4)
    a.p["facade"].box((x, h / 2, z), (w, h, d), wall, faces="xXzZ")
    ridge = h + rnd.uniform(1.6, 2.4)
    for zs in (z - d / 2 - 0.4, z + d / 2 + 0.4):
        n = mk.normalize((0, abs(zs - z), (ridge - h) * (1 if zs > z else -1)))
        a.p["roof"].quad([(x - w / 2 - 0.4, h - 0.1, zs), (x + w / 2 + 0.4, h - 0.1, zs), (x + w / 2 + 0.4, ridge, z),
                          (x - w / 2 - 0.4, ridge, z)], n, roof, [(0, 0), (w, 0), (w, 3), (0, 3)])
    for xs, nx in ((x - w / 2, -1), (x + w / 2, 1)):
        a.p["facade"].triangle((xs, h, z - d / 2), (xs, h, z + d / 2), (xs, ridge - 0.05, z), (nx, 0, 0), wall)
    front = z + faces * d / 2
    a.p["wood"].box((x + rnd.uniform(-w / 4, w / 4), 1.05, front + faces * 0.02), (1.0, 2.1, 0.05),
                    rnd.choice(["#6D4C41", "#1565C0", "#2E7D32", "#B71C1C"]))
    for k in range(int(w // 2.2)):
        wx = x - w / 2 + 1.1 + k * 2.2
        for zz, sgn in ((front, faces), (z - faces * d / 2, -faces)):
            a.p["glass"].box((wx, 1.7, zz + sgn * 0.02), (1.0, 0.9, 0.04), "#BFDCEB", faces="z" if sgn < 0 else "Z")
            a.p["painted"].box((wx, 1.22, zz + sgn * 0.05), (1.2, 0.08, 0.08), "#FAFAFA", faces="Y" + ("z" if sgn < 0 else "Z"))
    if rnd.random() < 0.5:
        a.p["brick"].box((x + w / 4, ridge, z + 0.6), (0.6, 1.6, 0.6), "#8C4A36")
    a.solid(x - w / 2, x + w / 2, z - d / 2, z + d / 2, h)


def shop(a, x, z, w, d, seed, faces=1):
    rnd = random.Random(seed)
    h = rnd.uniform(3.6, 5.5)
    wall = rnd.choice(["#E0E0E0", "#FFE0B2", "#D7CCC8", "#C5CAE9", "#DCEDC8"])
    awning = rnd.choice(["#E53935", "#1E88E5", "#43A047", "#FB8C00", "#8E24AA"])
    a.p["facade"].box((x, h / 2, z), (w, h, d), wall)
    front = z + faces * d / 2
    a.p["glass"].box((x, 1.4, front + faces * 0.03), (w - 1.0, 2.0, 0.04), "#CFE8F3")
    a.p["fabric"].box((x, 2.7, front + faces * 0.6), (w - 0.6, 0.12, 1.2), awning)
    a.p["painted"].box((x, h - 0.7, front + faces * 0.05), (w * 0.7, 0.7, 0.08), mk.shade(awning, 0.8))
    # Behind: a door, small windows and a parapet, so the back does not read as a blank box.
    back = z - faces * d / 2
    a.p["wood"].box((x + w / 4, 1.0, back - faces * 0.03), (0.9, 2.0, 0.04), "#5D4037", faces="z" if faces > 0 else "Z")
    for k in range(int(w // 2.5)):
        a.p["glass"].box((x - w / 2 + 1.2 + k * 2.5, h * 0.62, back - faces * 0.03), (0.9, 0.8, 0.04), "#C5DCE8",
                         faces="z" if faces > 0 else "Z")
    a.p["concrete"].box((x, h + 0.15, z), (w + 0.1, 0.3, d + 0.1), mk.shade(wall, 0.8), faces="xXzZY")
    a.solid(x - w / 2, x + w / 2, z - d / 2, z + d / 2, h)


def apartment(a, x, z, w, d, seed, faces=-1):
    rnd = random.Random(seed)
    floors = rnd.randint(3, 6)
    h = floors * 3.0
    wall = rnd.choice(["#E8D9C0", "#D9C2A8", "#F0E0C8", "#E3CDBA", "#CBD6C2", "#E6D3D3"])
    a.p["facade"].box((x, h / 2, z), (w, h, d), wall)
    a.p["concrete"].box((x, h + 0.15, z), (w + 0.3, 0.3, d + 0.3), "#9E9E9E")
    # Windows on every side, a band between the floors and the way in at the front, so a block
    # seen from the family's garden or from the car reads as flats, not as a blank box.
    band = mk.shade(wall, 0.82)
    for f in range(floors):
        y = 1.7 + f * 3.0
        for side in (-1, 1):
            zz = z + side * (d / 2 + 0.02)
            for k in range(int(w // 2.5)):
                wx = x - w / 2 + 1.25 + k * 2.5
                if f == 0 and side == faces and k == int(w // 2.5) // 2:
                    continue  # the entrance
                a.p["glass"].box((wx, y, zz), (1.2, 1.3, 0.04), "#BFD4E0", faces="z" if side < 0 else "Z")
            xx = x + side * (w / 2 + 0.02)
            for k in range(int(d // 2.5)):
                wz = z - d / 2 + 1.25 + k * 2.5
                a.p["glass"].box((xx, y, wz), (0.04, 1.3, 1.2), "#BFD4E0", faces="x" if side < 0 else "X")
        if f > 0:
            a.p["painted"].box((x, f * 3.0, z), (w + 0.08, 0.18, d + 0.08), band, faces="xXzZ")
    mid = x - w / 2 + 1.25 + (int(w // 2.5) // 2) * 2.5
    a.p["wood"].box((mid, 1.1, z + faces * (d / 2 + 0.02)), (1.3, 2.2, 0.04), "#5D4037", faces="z" if faces < 0 else "Z")
    a.p["painted"].box((mid, 2.45, z + faces * (d / 2 + 0.5)), (2.0, 0.12, 1.0), "#78909C")
    a.solid(x - w / 2, x + w / 2, z - d / 2, z + d / 2, h)


def neighbourhood():
    """Houses along the north side of the street (with their own trees), shops and offices on the
    south side where the market and the park leave room, taller blocks behind: driving goes past
    a town, not an empty field."""
    west, east = Area("TownWest"), Area("TownEast")
    zn = T.STREET_Z + T.STREET_HALF + T.SIDEWALK   # the north pavement's edge
    zs = T.STREET_Z - T.STREET_HALF - T.SIDEWALK
    seed = 200
    for area, xs in ((west, range(-122, -18, 13)), (east, range(26, 124, 13))):
        for x in xs:
            seed += 1
            rnd = random.Random(seed)
            w, d = rnd.uniform(7, 9.5), rnd.uniform(6.5, 8)
            zc = zn + 5 + d / 2
            house(area, x + 6, zc, w, d, seed, faces=-1)
            fence(area, x + 0.5, zn + 0.4, x + 11.8, zn + 0.4, rnd.choice(["#E8DCC8", "#FFFFFF", "#BCAAA4"]), 0.8, solid=False)
            tree(area, x + 1.5, zn + 2.5, seed * 3, 0.9)
    # South side: shops and offices, leaving the park, the market and their ways in.
    for x in range(-46, 52, 12):
        seed += 1
        if -8 < x < 10:
            area = west if x < 0 else east
            shop(area, x + 6, zs - 5.5, 10, 8, seed, faces=1)
            continue
        area = west if x < 0 else east
        shop(area, x + 6, zs - 5.5, 10, 8, seed, faces=1)
    for x in range(86, 124, 12):
        seed += 1
        shop(east, x + 6, zs - 5.5, 10, 8, seed, faces=1)
    for x in range(-128, -98, 12):
        seed += 1
        shop(west, x + 6, zs - 5.5, 10, 8, seed, faces=1)
    # Taller blocks behind the houses, both sides of the family's plot.
    for area, xs in ((west, range(-120, -20, 18)), (east, range(28, 124, 18))):
        for x in xs:
            seed += 1
            apartment(area, x + 7, zn + 24, 12, 10, seed)
    return [west, east]


# ---------------------------------------------------------------- the supermarket

def supermarket():
    a = Area("Supermarket")
    (x0, x1), (z0, z1) = T.MARKET["x"], T.MARKET["z"]
    e0, e1 = T.MARKET_ENTRANCE
    h = 5.0
    wall = "#ECEFF1"
    # Walls: the back and sides solid, the front glass either side of the doors.
    a.p["facade"].box(((x0 + x1) / 2, h / 2, z0 + 0.2), (x1 - x0, h, 0.4), wall)
    for x in (x0 + 0.2, x1 - 0.2):
        a.p["facade"].box((x, h / 2, (z0 + z1) / 2), (0.4, h, z1 - z0), wall)
    for a0, a1 in ((x0, e0), (e1, x1)):
        a.p["facade"].box(((a0 + a1) / 2, h - 0.9, z1 - 0.2), (a1 - a0, 1.8, 0.4), wall)
        a.p["glass"].box(((a0 + a1) / 2, 1.6, z1 - 0.2), (a1 - a0, 3.2, 0.1), "#CFE8F3")
    a.p["facade"].box(((e0 + e1) / 2, h - 0.6, z1 - 0.2), (e1 - e0, 1.2, 0.4), wall)
    a.p["concrete"].box(((x0 + x1) / 2, h + 0.1, (z0 + z1) / 2), (x1 - x0 + 0.4, 0.2, z1 - z0 + 0.4), "#9E9E9E")
    # The sign over the doors: a green board with a white trolley and stripes.
    a.p["painted"].box(((x0 + x1) / 2, h + 0.9, z1 + 0.1), (14.0, 1.6, 0.2), "#2E7D32")
    for k in range(5):
        a.p["painted"].box(((x0 + x1) / 2 - 5 + k * 2.5, h + 0.9, z1 + 0.21), (1.6, 0.9, 0.02), "#FAFAFA", faces="Z")
    a.p["fabric"].box(((e0 + e1) / 2, 3.1, z1 + 1.0), (e1 - e0 + 2, 0.1, 2.0), "#E53935")
    a.flat("paving", x0 + 0.4, x1 - 0.4, z0 + 0.4, z1 - 0.4, 0.03, "#E8E4DC")
    # Shelves in rows, filled with goods; the checkouts by the doors.
    rnd = random.Random(31)
    for k, x in enumerate([x0 + 3, x0 + 6.5, x0 + 10, x1 - 10, x1 - 6.5, x1 - 3]):
        sz0, sz1 = z0 + 2.0, z1 - 7.0
        a.p["metal"].box((x, 0.9, (sz0 + sz1) / 2), (0.9, 1.8, sz1 - sz0), "#CFD8DC")
        for level in range(4):
            z = sz0 + 0.3
            while z < sz1 - 0.3:
                c = rnd.choice(["#E53935", "#FDD835", "#43A047", "#1E88E5", "#FB8C00", "#8E24AA", "#FFFFFF", "#795548"])
                bh = rnd.uniform(0.2, 0.32)
                for sx in (-1, 1):
                    a.p["painted"].box((x + sx * 0.47, 0.3 + level * 0.42 + bh / 2, z), (0.08, bh, 0.5), c,
                                       faces=("x" if sx < 0 else "X") + "Y")
                z += 0.56
        a.solid(x - 0.45, x + 0.45, sz0, sz1, 2.0)
    bx = T.PLACES["shoppingBag"][0]
    for cx in (bx - 3.0, bx + 2.2):
        a.p["wood"].box((cx, 0.45, z1 - 4.3), (1.6, 0.9, 0.7), "#5D4037")
        a.p["metal"].box((cx - 0.4, 1.05, z1 - 4.3), (0.3, 0.3, 0.3), "#263238")
        a.solid(cx - 0.8, cx + 0.8, z1 - 4.65, z1 - 3.95, 1.0)
    # Trolleys outside.
    for k in range(4):
        tx = x1 - 3 - k * 0.7
        a.p["metal"].box((tx, 0.55, z1 + 1.5), (0.55, 0.5, 0.9), "#90A4AE", faces="xXzZ")
        a.p["metal"].box((tx, 0.95, z1 + 1.05), (0.55, 0.04, 0.04), "#E53935")
    return a


# ---------------------------------------------------------------- the park

def park():
    a = Area("Park")
    (x0, x1), (z0, z1) = T.PARK["x"], T.PARK["z"]
    (lx0, lx1), (lz0, lz1) = T.LAKE["x"], T.LAKE["z"]
    a.flat("lawn", x0, x1, z0, z1, 0.025, "#7CB342")
    # Paths from the car park round the lake.
    (px0, px1), (pz0, pz1) = T.PARK_LOT["x"], T.PARK_LOT["z"]
    a.flat("paving", px0 - 0.5, px0 + 1.5, z0 + 6, pz0, 0.03, "#D7CCC8")
    a.flat("paving", lx0 - 4, px0 + 1.5, pz0 - 4, pz0 - 2.5, 0.03, "#D7CCC8")
    # The lake: water with a stone edge.
    a.flat("concrete", lx0 - 0.6, lx1 + 0.6, lz0 - 0.6, lz1 + 0.6, 0.028, "#9E9E9E")
    for k in range(22):
        ang = k / 22 * 2 * math.pi
        a.p["concrete"].ellipsoid(((lx0 + lx1) / 2 + math.cos(ang) * (lx1 - lx0) / 2, 0.05,
                                   (lz0 + lz1) / 2 + math.sin(ang) * (lz1 - lz0) / 2), (0.6, 0.25, 0.5), "#8D8D8D", 2, 6)
    # A playground: swings and a slide, with benches.
    sx, sz = x1 - 6, pz0 - 9
    for dx in (-1.5, 1.5):
        a.p["metal"].frustum((sx + dx, 0, sz - 0.8), (sx + dx, 2.4, sz), 0.05, 0.05, "#1E88E5", 6)
        a.p["metal"].frustum((sx + dx, 0, sz + 0.8), (sx + dx, 2.4, sz), 0.05, 0.05, "#1E88E5", 6)
    a.p["metal"].frustum((sx - 1.6, 2.4, sz), (sx + 1.6, 2.4, sz), 0.05, 0.05, "#1E88E5", 6)
    for dx in (-0.6, 0.6):
        a.p["metal"].box((sx + dx, 1.5, sz), (0.02, 1.8, 0.02), "#9E9E9E")
        a.p["wood"].box((sx + dx, 0.6, sz), (0.45, 0.05, 0.2), "#E53935")
    a.solid(sx - 1.7, sx + 1.7, sz - 0.9, sz + 0.9, 2.4)
    tx, tz = sx + 1, sz - 6
    a.p["painted"].box((tx, 1.0, tz), (0.8, 2.0, 0.8), "#FDD835")
    with a.p["painted"].at(mk.about((tx, 2.0, tz + 0.4), mk.rot_x(-35))):
        a.p["painted"].box((tx, 2.0, tz + 1.8), (0.7, 0.06, 2.8), "#E53935")
    a.solid(tx - 0.4, tx + 0.4, tz - 0.4, tz + 0.4, 2.0)
    for k, (bx, bz, yaw) in enumerate([(sx, sz + 4, 180), (lx1 + 2, (lz0 + lz1) / 2, -90), (lx1 + 2, lz0 + 4, -90)]):
        bench(a, bx, bz, yaw)
    # Trees round the edge and in clumps.
    seed = 400
    for k in range(18):
        seed += 1
        rnd = random.Random(seed)
        x = rnd.uniform(x0 + 2, x1 - 2)
        z = rnd.uniform(z0 + 2, z1 - 2)
        if lx0 - 3 < x < lx1 + 3 and lz0 - 3 < z < lz1 + 3:
            continue
        if px0 - 3 < x < px1 + 3 and z > pz0 - 3:
            continue
        tree(a, x, z, seed, 1.1)
    # A low hedge round the park, open to its car park.
    for x in range(int(x0), int(x1), 2):
        if px0 - 1 < x < px1 + 1:
            continue
        a.p["leaves"].ellipsoid((x + 1, 0.45, z1 - 0.4), (1.1, 0.5, 0.45), "#3F7D36", 3, 6)
    return a


def lake_surface():
    """The water itself, a mesh of its own (the renderer draws it see-through and shining)."""
    m = mk.Mesh("LakeWater")
    p = m.part("water", 0)
    (lx0, lx1), (lz0, lz1) = T.LAKE["x"], T.LAKE["z"]
    # An oval, as a fan of triangles.
    cx, cz = (lx0 + lx1) / 2, (lz0 + lz1) / 2
    rx, rz = (lx1 - lx0) / 2, (lz1 - lz0) / 2
    n = 24
    c = p.vertex((cx, 0.06, cz), (0, 1, 0), "#FFFFFF", (cx, cz))
    ring = [p.vertex((cx + rx * math.cos(2 * math.pi * k / n), 0.06, cz + rz * math.sin(2 * math.pi * k / n)), (0, 1, 0), "#FFFFFF",
                     (cx + rx * math.cos(2 * math.pi * k / n), cz + rz * math.sin(2 * math.pi * k / n))) for k in range(n)]
    for k in range(n):
        p.tri(c, ring[k], ring[(k + 1) % n])
    return m


def areas():
    return [street(), plot()] + neighbourhood() + [supermarket(), park()]
