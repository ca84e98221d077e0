"""The family's house: a one-storey home of 26 x 16 units (x east, z north, front door to the
south, towards the street). Rooms, walls with doorways and windows, floors and the roof are data
here; shell_mesh() and roof_mesh() turn them into mesh assets and wall_colliders() into the solid
boxes that keep Nana inside the walls.

    z=8  +------------+-------------+--------------------+
         | children's | bathroom &  | kitchen (counter,  |
         | bedroom    | laundry     | fridge, stove)     |
    z=1  +---door-----+---door------+                    |
         |  hallway (corridor)                 (open)    |
    z=-1 +--door---+  +--archway--+    dining room       |
         | Nana's  |en|  living   |--   (table)       back|
         | bedroom |try| room (TV)|                   door|
    z=-8 +---------+FD-+-----------+--------------------+
        x=-13     -6 -3.5          3                    13
"""

import meshkit as mk
from sceneobj import obj, box_collider

HEIGHT = 2.8  # walls
EXT = 0.3     # outer wall thickness
INT = 0.15    # inner wall thickness
X0, X1, Z0, Z1 = -13.0, 13.0, -8.0, 8.0

# Rooms: floor rectangle, floor material and tint, wall tint.
ROOMS = {
    "kids": {"x": (-13, -5), "z": (1, 8), "floor": "Carpet", "floorColor": "#A9CCE3", "wall": "#FFF1B8"},
    "bath": {"x": (-5, 3), "z": (1, 8), "floor": "FloorTiles", "floorColor": "#E3EEF2", "wall": "#D6ECF5"},
    "kitchen": {"x": (3, 13), "z": (1, 8), "floor": "FloorTiles", "floorColor": "#EFE6D8", "wall": "#E4F2DF"},
    "dining": {"x": (3, 13), "z": (-8, 1), "floor": "FloorWood", "floorColor": "#C99A6B", "wall": "#FFF0DC"},
    "hall": {"x": (-13, 3), "z": (-1, 1), "floor": "FloorWood", "floorColor": "#B78A5E", "wall": "#F3E7D3"},
    "entry": {"x": (-6, -3.5), "z": (-8, -1), "floor": "FloorTiles", "floorColor": "#CFC6B8", "wall": "#F3E7D3"},
    "nana": {"x": (-13, -6), "z": (-8, -1), "floor": "Carpet", "floorColor": "#D9B8C4", "wall": "#E9E0F3"},
    "living": {"x": (-3.5, 3), "z": (-8, -1), "floor": "FloorWood", "floorColor": "#C4925F", "wall": "#FFE1C7"},
}

OUT = "out"  # the outside face of an outer wall

# Walls: (axis, at, from, to, thickness, room on the minus side, room on the plus side, openings).
# axis "z": the wall runs along x at z = at; "x": along z at x = at. Openings along the wall:
# (from, to, bottom, top); bottom 0 is a doorway, above 0 a window.
DOOR_TOP = 2.2


def door(a, b, top=DOOR_TOP):
    return (a, b, 0.0, top)


def window(a, b, sill=0.9, top=2.2):
    return (a, b, sill, top)


FRONT_DOOR = (-5.5, -4.0)   # x, south wall
BACK_DOOR = (-6.6, -5.1)    # z, east wall
KIDS_DOOR = (-9.6, -8.2)    # x, z = 1
BATH_DOOR = (-1.2, 0.2)     # x, z = 1
NANA_DOOR = (-9.2, -7.8)    # x, z = -1
ARCHWAY = (-2.6, 1.6)       # x, z = -1
ENTRY_TO_LIVING = (-5.5, -3.5)  # z, x = -3.5
LIVING_TO_DINING = (-6.0, -3.0)  # z, x = 3

h = EXT / 2
WALLS = [
    # outer walls; the south and north ones run the whole length, corners included
    ("z", Z0, X0 - h, -6, EXT, OUT, "nana", [window(-11.2, -8.8)]),
    ("z", Z0, -6, -3.5, EXT, OUT, "entry", [door(*FRONT_DOOR)]),
    ("z", Z0, -3.5, 3, EXT, OUT, "living", [window(-3.1, -1.6), window(1.1, 2.6)]),
    ("z", Z0, 3, X1 + h, EXT, OUT, "dining", [window(5.0, 7.0), window(9.0, 11.0)]),
    ("z", Z1, X0 - h, -5, EXT, "kids", OUT, [window(-10.6, -9.4, 1.0), window(-7.0, -6.0, 1.0)]),
    ("z", Z1, -5, 3, EXT, "bath", OUT, [window(-3.4, -2.4, 1.5)]),
    ("z", Z1, 3, X1 + h, EXT, "kitchen", OUT, [window(6.8, 9.2, 1.2)]),
    ("x", X0, Z0 + h, -1, EXT, OUT, "nana", [window(-7.4, -6.2)]),
    ("x", X0, -1, 1, EXT, OUT, "hall", []),
    ("x", X0, 1, Z1 - h, EXT, OUT, "kids", [window(4.6, 5.8, 1.0)]),
    ("x", X1, Z0 + h, 1, EXT, "dining", OUT, [door(*BACK_DOOR), window(-3.0, -1.0)]),
    ("x", X1, 1, Z1 - h, EXT, "kitchen", OUT, [window(3.0, 5.4, 1.1)]),
    # inner walls, between the outer ones
    ("z", 1, X0 + h, -5, INT, "hall", "kids", [door(*KIDS_DOOR)]),
    ("z", 1, -5, 3, INT, "hall", "bath", [door(*BATH_DOOR)]),
    ("z", -1, X0 + h, -6, INT, "nana", "hall", [door(*NANA_DOOR)]),
    ("z", -1, -3.5, 3, INT, "living", "hall", [door(*ARCHWAY, top=2.4)]),
    ("x", -5, 1 + INT / 2, Z1 - h, INT, "kids", "bath", []),
    ("x", -6, Z0 + h, -1 - INT / 2, INT, "nana", "entry", []),
    ("x", -3.5, Z0 + h, -1 - INT / 2, INT, "entry", "living", [door(*ENTRY_TO_LIVING)]),
    ("x", 3, 1 + INT / 2, Z1 - h, INT, "bath", "kitchen", []),
    ("x", 3, Z0 + h, -1 - INT / 2, INT, "living", "dining", [door(*LIVING_TO_DINING, top=2.4)]),
]

BRICK = "#B5654A"
CAP = "#8E8880"      # wall tops, seen from above
FRAME = "#F4F1EA"    # window and door frames
GLASS = "#BFE3F2"

# Materials of the shell mesh, in the order its renderer lists them.
SHELL_MATERIALS = ["Wallpaper", "Brick", "Plaster", "Glass", "FloorWood", "FloorTiles", "Carpet"]


def _room_color(room):
    return ROOMS[room]["wall"] if room != OUT else BRICK


def _wall_pieces(wall):
    """The boxes of one wall: full-height spans between openings, lintels over them and sills
    under windows, as (along0, along1, y0, y1)."""
    axis, at, a0, a1, t, minus, plus, openings = wall
    pieces = []
    cur = a0
    for (o0, o1, bottom, top) in sorted(openings):
        if o0 > cur:
            pieces.append((cur, o0, 0.0, HEIGHT))
        pieces.append((o0, o1, top, HEIGHT))
        if bottom > 0:
            pieces.append((o0, o1, 0.0, bottom))
        cur = o1
    if a1 > cur:
        pieces.append((cur, a1, 0.0, HEIGHT))
    return pieces


def _box_of(axis, at, a0, a1, y0, y1, t):
    """Centre and size of a wall piece in world axes."""
    if axis == "z":
        return ((a0 + a1) / 2, (y0 + y1) / 2, at), (a1 - a0, y1 - y0, t)
    return (at, (y0 + y1) / 2, (a0 + a1) / 2), (t, y1 - y0, a1 - a0)


def shell_mesh():
    """Floors, walls (wallpaper inside, brick outside, caps on top), window panes and frames."""
    m = mk.Mesh("HouseShell")
    wallpaper = m.part("wallpaper", 0)
    brick = m.part("brick", 1)
    plaster = m.part("plaster", 2)
    glass = m.part("glass", 3)
    floors = {"FloorWood": m.part("floorWood", 4), "FloorTiles": m.part("floorTiles", 5), "Carpet": m.part("carpet", 6)}

    for room in ROOMS.values():
        (x0, x1), (z0, z1) = room["x"], room["z"]
        floors[room["floor"]].quad([(x0, 0.02, z0), (x1, 0.02, z0), (x1, 0.02, z1), (x0, 0.02, z1)], (0, 1, 0),
                                   room["floorColor"], [(x0, z0), (x1, z0), (x1, z1), (x0, z1)])
    # A plinth under the outer walls, so the house stands on something.
    for wall in WALLS:
        axis, at, a0, a1, t, minus, plus, openings = wall
        # The big faces by side: minus side is -z (axis z) or -x (axis x).
        side_faces = ("z", "Z") if axis == "z" else ("x", "X")
        for (p0, p1, y0, y1) in _wall_pieces(wall):
            c, s = _box_of(axis, at, p0, p1, y0, y1, t)
            for face, room in zip(side_faces, (minus, plus)):
                part = brick if room == OUT else wallpaper
                part.box(c, s, _room_color(room), faces=face)
            # Ends of a piece show inside a doorway or a window: plaster like the frames.
            plaster.box(c, s, FRAME, faces=("xX" if axis == "z" else "zZ"))
            if y1 >= HEIGHT - 1e-6:
                plaster.box(c, s, CAP, faces="Y")
            else:
                plaster.box(c, s, FRAME, faces="Y")  # a window sill
            if y0 > 0:
                plaster.box(c, s, FRAME, faces="y")  # under a lintel
        for (o0, o1, bottom, top) in openings:
            if bottom <= 0:
                continue
            c, s = _box_of(axis, at, o0, o1, bottom, top, 0.03)
            glass.box(c, s, GLASS, faces=side_faces[0] + side_faces[1])
            # Glazing bars: a cross in the middle of the pane.
            mid = (o0 + o1) / 2
            bar = _box_of(axis, at, mid - 0.03, mid + 0.03, bottom, top, 0.06)
            plaster.box(bar[0], bar[1], FRAME)
            bar = _box_of(axis, at, o0, o1, (bottom + top) / 2 - 0.03, (bottom + top) / 2 + 0.03, 0.06)
            plaster.box(bar[0], bar[1], FRAME)
    return m


RIDGE = HEIGHT + 3.6
EAVE = 0.6


def roof_mesh():
    """A gable roof over the whole house, ridge along x. It folds away while the camera or Nana
    is inside the house, so the rooms are seen and lit from above."""
    m = mk.Mesh("HouseRoof", pose={"kind": "cutaway"})
    tiles = m.part("tiles", 0)
    gable = m.part("gable", 1)
    trim = m.part("trim", 2)
    x0, x1 = X0 - EAVE, X1 + EAVE
    z0, z1 = Z0 - EAVE - h, Z1 + EAVE + h
    drop = (RIDGE - HEIGHT) * EAVE / (Z1 + h)  # the eaves sit a little below the wall tops
    y_eave = HEIGHT - drop
    roof_red = "#A8432F"
    for zs in (z0, z1):
        n = mk.normalize((0, abs(zs), (RIDGE - y_eave) * (1 if zs > 0 else -1)))
        tiles.quad([(x0, y_eave, zs), (x1, y_eave, zs), (x1, RIDGE, 0), (x0, RIDGE, 0)], n, roof_red,
                   [(x0, 0), (x1, 0), (x1, 9), (x0, 9)])
        # Underside of the overhang, seen from the garden.
        trim.quad([(x0, y_eave - 0.02, zs), (x1, y_eave - 0.02, zs), (x1, HEIGHT - 0.02, Z1 * (1 if zs > 0 else -1)),
                   (x0, HEIGHT - 0.02, Z1 * (1 if zs > 0 else -1))], (0, -1, 0), "#EDE6DA")
    for x, nx in ((X0 - h, -1), (X1 + h, 1)):
        gable.triangle((x, HEIGHT, Z0 - h), (x, HEIGHT, Z1 + h), (x, RIDGE - 0.05, 0), (nx, 0, 0), BRICK,
                       [(Z0, HEIGHT), (Z1, HEIGHT), (0, RIDGE)])
    # Ridge cap and fascia boards.
    trim.box((0, RIDGE + 0.04, 0), (x1 - x0, 0.12, 0.3), "#6E2A1E")
    for zs in (z0, z1):
        trim.box((0, y_eave - 0.08, zs), (x1 - x0, 0.2, 0.06), "#EDE6DA")
    # A chimney.
    trim.box((-8.5, RIDGE - 0.2, 2.6), (0.9, 2.2, 0.9), "#8C4A36")
    return m


ROOF_MATERIALS = ["RoofTiles", "Brick", "Plaster"]


# The walls' solid boxes reach well above the walls, so that the camera never looks over a wall
# into the next room: its guard pulls it in front of them (cameras/CameraWallGuard).
COLLIDER_HEIGHT = 6.0


def wall_colliders():
    """Solid boxes for the walls: every span that is not a doorway, windows included, and a box
    over every doorway from its top up, which Nana walks under but the camera's rays do not pass
    through: from the next room it would look at her through the door frame, or at the wall."""
    colliders = []
    for i, wall in enumerate(WALLS):
        axis, at, a0, a1, t, minus, plus, openings = wall
        cur = a0
        spans = []
        lintels = []
        for (o0, o1, bottom, top) in sorted(openings):
            if bottom > 0:
                continue
            if o0 > cur:
                spans.append((cur, o0))
            lintels.append((o0, o1, top))
            cur = o1
        if a1 > cur:
            spans.append((cur, a1))
        for k, (s0, s1) in enumerate(spans):
            c, s = _box_of(axis, at, s0, s1, 0, COLLIDER_HEIGHT, t)
            colliders.append(box_collider(s, c))
        for (o0, o1, top) in lintels:
            c, s = _box_of(axis, at, o0, o1, top, COLLIDER_HEIGHT, t)
            colliders.append(box_collider(s, c))
    return colliders


def house_objects():
    import interior
    return obj("House", None, None, [
        obj("Shell", None, [mk_renderer("HouseShell", SHELL_MATERIALS)]),
        obj("Roof", None, [mk_renderer("HouseRoof", ROOF_MATERIALS)]),
        # One object holds every wall's box (fewer objects for the engine to walk each frame).
        obj("Walls", None, wall_colliders()),
        interior.objects(),
    ])


def mk_renderer(mesh, materials):
    from sceneobj import mesh_renderer
    return mesh_renderer(mesh, materials)


def meshes():
    import interior
    return [shell_mesh(), roof_mesh()] + interior.meshes()
