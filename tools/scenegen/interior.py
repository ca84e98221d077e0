"""What stands in the house's rooms (house.py has the plan): furniture merged into one mesh per
room, a solid box for each piece, and the fittings — the wardrobe, cupboard and fridge doors and
the drawers that the door finder numbers. Positions of the places the levels use are in PLACES.

Doors of the fittings are authored shut with their object at yaw 0 and their hinge at the object's
origin (their open yaw is absolute: Left = +90, Right = -90), so each door's mesh is built already
turned the way its leaf lies; drawers slide along their local z (Left: out towards +z, Right:
towards -z) by their collider's depth / drawerRange."""

import meshkit as mk
import furniture as fu
from sceneobj import obj, comp, box_collider, mesh_renderer

# Where the levels' targets and people go (x, z on the floor).
PLACES = {
    "nanaStart": (-9.6, -4.4),       # beside her bed, where the day begins
    "kidsBeds": (-9.45, 4.9),        # between the foot ends of the children's beds
    "wardrobe": (-12.55, 3.1),
    "dressZone": (-10.0, 3.1),
    "child0Dress": (-11.9, 2.45),
    "child1Dress": (-11.9, 3.75),
    "desk": (-6.5, 1.375),
    "deskChair": (-6.7, 2.05),
    "clothesCupboard": (-11.65, 0.0),
    "machine": (2.35, 6.25),
    "maid": (9.0, 6.3),
    "maidTalk": (9.0, 5.35),
    "trays": [(4.3, 6.45), (5.5, 6.45)],
    "counterFood": [(7.0, 6.45), (10.0, 6.45)],
    "tableDrops": [(7.5, -2.0), (8.9, -2.0)],
    "lunch": (8.2, -1.95),
    "tableSeats": [(7.3, -2.7, 180), (8.2, -2.7, 180), (9.1, -2.7, 180), (7.3, -4.5, 0), (8.2, -4.5, 0), (9.1, -4.5, 0)],
    "bags": [(1.8, -2.9), (1.8, -4.0)],
    "tvSwitch": (-0.2, -6.45),
    "tvScreen": (-0.2, 1.175, -7.6),
    "sofa": (-0.2, -2.8),
    "sofaSeats": [(-1.0, -2.75), (-0.2, -2.75), (0.6, -2.75)],
    "frontDoorInside": (-4.75, -6.8),
    "backDoorInside": (12.1, -5.85),
}

# The house's lamps at night (x, z, range), by night level: a few wide pools of light where the
# level's mission takes Nana (dinner: the hall, the kitchen and the dining table; bedtime: the
# hall and the children's room). Every lamp costs the window light worked out per pixel, so
# there are one or two, each lighting a whole room.
NIGHT_LAMPS = {
    13: [(-1.5, -0.5, 6.5), (7.5, 0.5, 10.0)],
    14: [(-9.0, 2.8, 7.5)],
}
LAMP_HEIGHT = 2.5

ROOM_MATERIALS = fu.MATERIALS


class Room:
    def __init__(self, name):
        self.name = name
        self.mesh = mk.Mesh("Room" + name)
        for i, s in enumerate(fu.SURFACES):
            self.mesh.part(s, i)
        self.colliders = []

    def put(self, piece, x, z, yaw=0, y=0.0, height=1.2, solid=True):
        mesh, footprint = piece
        m = mk.matmul(mk.translate(x, y, z), mk.rot_y(yaw))
        self.mesh.merge(mesh, m)
        if solid and footprint:
            w, d = footprint
            if round(yaw) % 180 != 0:
                w, d = d, w
            self.colliders.append(box_collider((w, height, d), (x, y + height / 2, z)))
        return self

    def add(self, build, *a, **k):
        """Something drawn straight into the room's parts (plates, a kettle)."""
        parts = {p.name: p for p in self.mesh.parts}
        build(parts, *a, **k)

    def objects(self):
        # The room's pieces stop Nana with boxes on the room's own object.
        return obj(self.name, None, [mesh_renderer(self.mesh.name, ROOM_MATERIALS)] + self.colliders)


UNIFORMS = [("#FFFFFF", "shirt"), ("#1A237E", "trousers"), ("#FFFFFF", "shirt"), ("#1A237E", "skirt"),
            ("#F8BBD0", "shirt"), ("#90CAF9", "shirt")]


def kids_room():
    r = Room("KidsRoom")
    r.put(fu.bed(blanket="#4F8FD8", pattern="#2C5F9E"), -11.3, 6.8, 180)
    r.put(fu.bed(blanket="#F28B50", pattern="#FFD54F", pillow="#FFF3E0"), -7.6, 6.8, 180)
    r.put(fu.nightstand(), -9.45, 7.58, 180, height=0.6)
    r.put(fu.wardrobe_body(inside=UNIFORMS, color="#C49A6C"), PLACES["wardrobe"][0], PLACES["wardrobe"][1], 90, height=2.0)
    r.put(fu.desk(color="#E0C29A"), PLACES["desk"][0], PLACES["desk"][1], 0, height=0.8)
    r.put(fu.chair(color="#FFFFFF", seat="#42A5F5"), PLACES["deskChair"][0], PLACES["deskChair"][1], 180, height=0.9)
    r.put(fu.toy_box(), -12.42, 5.0, 90, height=0.6)
    r.put(fu.rug(2.2, 2.2, "#FFE082", "#FFB300", round_=True), -9.4, 3.6)
    r.put(fu.bookshelf(w=0.9, seed=7, color="#E0C29A"), -5.24, 5.2, -90, height=1.8)
    r.put(fu.picture(0.8, 0.55, seed=1), -9.45, 6.0 + 1.84, 180, y=1.75, solid=False)
    return r


def bathroom():
    r = Room("Bathroom")
    r.put(fu.bathtub(), -3.9, 7.46, 180, height=0.6)
    r.put(fu.toilet(), -1.8, 7.5, 180, height=0.8)
    r.put(fu.wash_basin(), -4.71, 4.6, 90, height=0.9)
    r.put(fu.washing_machine(), 2.45, 7.5, 180, height=0.9)
    r.put(fu.laundry_basket(), 1.6, 7.5, 0, height=0.5)
    r.put(fu.towel_rail(), 0.3, 7.84, 180, solid=False)
    r.put(fu.rug(1.2, 0.6, "#80CBC4", "#4DB6AC"), -3.9, 6.6)
    r.put(fu.plant(seed=5), 2.5, 1.5, height=0.9)
    # a shelf of soaps over the machine
    r.add(lambda s: (s["wood"].box((2.3, 1.45, 7.7), (1.2, 0.03, 0.25), "#A1887F"),
                     s["painted"].box((1.95, 1.56, 7.7), (0.1, 0.2, 0.1), "#29B6F6"),
                     s["painted"].box((2.2, 1.54, 7.7), (0.12, 0.16, 0.1), "#EC407A"),
                     s["painted"].box((2.5, 1.58, 7.7), (0.16, 0.24, 0.12), "#FFCA28")))
    return r


def nana_room():
    r = Room("NanaRoom")
    r.put(fu.double_bed(blanket="#9575CD", pattern="#D1C4E9", frame="#6D4C41", head_h=1.1), -11.8, -4.5, 90)
    r.put(fu.nightstand(color="#6D4C41"), -12.6, -3.0, 90, height=0.6)
    r.put(fu.nightstand(color="#6D4C41"), -12.6, -6.0, 90, height=0.6)
    r.put(fu.wardrobe_body(color="#7B5E4A", inside=[("#7E57C2", "dress"), ("#8D6E63", "dress"), ("#26A69A", "dress"),
                                                    ("#EF9A9A", "shirt")]), -11.7, -1.375, 180, height=2.0)
    r.put(fu.dresser(color="#6D4C41"), -7.6, -7.625, 0, height=0.9)
    r.put(fu.armchair(color="#A1887F"), -6.9, -4.9, -90, height=1.0)
    r.put(fu.floor_lamp(), -6.6, -6.4, height=1.6)
    r.put(fu.rug(2.6, 3.0, "#B39DDB", "#7E57C2"), -9.6, -4.5)
    r.put(fu.plant(seed=11, leaves="#2E7D32"), -6.55, -1.6)
    r.put(fu.picture(0.7, 0.5, seed=4), -12.84, -4.5, 90, y=1.7, solid=False)
    return r


def hall():
    r = Room("Hall")
    r.put(fu.cupboard_body(), -12.55, 0.0, 90, height=2.0)
    r.put(fu.coat_rack(), -5.92, -4.2, 90, solid=False)
    r.put(fu.shoe_bench(), -5.75, -5.6, 90, height=0.5)
    r.put(fu.rug(1.3, 0.8, "#8D6E63", "#5D4037"), -4.75, -7.3)
    r.put(fu.rug(9.5, 1.1, "#C62828", "#8E1B1B"), -6.5, 0.0)
    for k, x in enumerate([-10.8, -6.8, -2.5]):
        r.put(fu.picture(0.55, 0.4, seed=10 + k), x, 0.925, 180, y=1.6, solid=False)
    r.put(fu.plant(seed=8), 2.3, 0.55, height=0.9)
    return r


def living_room():
    r = Room("LivingRoom")
    r.put(fu.tv_cabinet(), -0.2, -7.625, 0, height=0.6)
    r.put(fu.television(), -0.2, -7.65, 0, y=0.5, solid=False)
    r.put(fu.sofa(color="#5B86B8"), PLACES["sofa"][0], PLACES["sofa"][1], 180, height=0.9)
    r.put(fu.coffee_table(), -0.2, -4.6, 0, height=0.5)
    r.put(fu.armchair(color="#C0794E"), -2.8, -6.9, 90, height=1.0)
    r.put(fu.rug(3.2, 2.4, "#E6C9A8", "#B3835A"), -0.2, -4.7)
    r.put(fu.floor_lamp(), 2.5, -1.6, height=1.6)
    r.put(fu.plant(seed=2), 2.55, -7.45)
    r.put(fu.bookshelf(w=0.7, seed=3), -3.2, -2.1, 90, height=1.8)
    return r


def kitchen():
    r = Room("Kitchen")
    cx = 7.2  # the counter's middle
    r.put(fu.counter(8.2, sink_at=-(8.0 - cx), hob_at=-(4.6 - cx)), cx, 7.54, 180, height=1.0)
    r.put((fu.upper_cabinets(3.6), None), 4.9, 7.675, 180, y=1.55, solid=False)
    r.put((fu.upper_cabinets(2.0), None), 10.3, 7.675, 180, y=1.55, solid=False)
    r.put(fu.fridge_body(), 12.4, 7.5, 180, height=2.0)
    r.put(fu.counter(2.5, d=0.8, color="#B3835A", top="#E0D7C8"), 6.75, 4.0, 0, height=1.0)
    for x in (6.0, 6.75, 7.5):
        r.put(fu.stool(), x, 3.15, height=0.75)

    def things(s):
        top = 0.92
        fu.kettle(s["ceramic"], 9.8, top, 7.6)
        fu.pot(s["metal"], 4.45, top + 0.01, 7.45)
        for k in range(4):  # a stack of plates
            fu.plate(s["ceramic"], 11.0, 7.55, top + 0.025 * k)
        s["wood"].box((10.55, top + 0.02, 7.5), (0.4, 0.03, 0.28), "#C8A27A")  # chopping board
        s["ceramic"].lathe((6.6, 0.92, 4.0), [(0.1, 0), (0.16, 0.08), (0, 0.07)], "#FFFFFF", 10)  # fruit bowl
        for k, c in enumerate(["#E53935", "#FDD835", "#FB8C00"]):
            s["painted"].ellipsoid((6.55 + 0.06 * k, 1.0, 4.0 + 0.03 * (k - 1)), (0.045, 0.045, 0.045), c, 3, 6)
    r.add(things)
    return r


def dining_room():
    r = Room("DiningRoom")
    r.put(fu.table(cloth="#FFFDE7"), 8.2, -3.6, 0, height=0.8)
    for x, z, yaw in PLACES["tableSeats"]:
        r.put(fu.chair(color="#8D6E63", seat="#C0794E"), x, z, yaw, height=0.9)
    r.put(fu.chair(color="#8D6E63", seat="#C0794E"), 6.55, -3.6, 90, height=0.9)
    r.put(fu.chair(color="#8D6E63", seat="#C0794E"), 9.85, -3.6, -90, height=0.9)
    r.put(fu.tv_cabinet(w=1.8, color="#8D6E63"), 8.2, -7.625, 0, height=0.6)
    r.put(fu.plant(seed=9, h=1.2), 12.4, -7.4)
    r.put(fu.plant(seed=12, h=1.0), 3.6, 0.4)
    r.put(fu.picture(0.9, 0.6, seed=6), 8.2, -7.84, 0, y=1.6, solid=False)

    def settings(s):
        for x, z, yaw in PLACES["tableSeats"]:
            fu.plate(s["ceramic"], x, z + (0.55 if yaw == 0 else -0.55), 0.765)
        s["ceramic"].frustum((8.2, 0.765, -3.6), (8.2, 0.95, -3.6), 0.05, 0.05, "#E1F5FE", 8)  # a jug
        fu.plate(s["ceramic"], 8.9, -7.6, 0.5, "#FFFFFF", "#8BC34A")
    r.add(settings)
    return r


def rooms():
    return [kids_room(), bathroom(), nana_room(), hall(), living_room(), kitchen(), dining_room()]


# ---------------------------------------------------------------- fittings

def _door_mesh(name, build, m=mk.IDENTITY):
    mesh = mk.Mesh(name)
    mesh.merge(build, m)
    return mesh


def fitting_meshes():
    """Door leaves and drawers, each turned the way it lies in its cabinet (see the module note)."""
    leaf = fu.wardrobe_door()
    tall = fu.wardrobe_door(w=1.15, h=2.0, color="#E2D2B6")
    drawer = fu.drawer(0.4, 0.16, 0.45, "#E0C29A")
    wide = fu.drawer(1.1, 0.28, 0.4, "#6D4C41")
    kdrawer = fu.drawer(0.55, 0.12, 0.45, "#E8E1D3")
    return [
        _door_mesh("LeafZ", leaf),                                  # along +z, front +x
        _door_mesh("LeafZm", leaf, mk.scale(1, 1, -1)),             # along -z, front +x
        _door_mesh("LeafX", fu.wardrobe_door(color="#8D6E63"), mk.rot_y(90)),                     # along +x, front -z
        _door_mesh("LeafXm", fu.wardrobe_door(color="#8D6E63"), mk.matmul(mk.scale(-1, 1, 1), mk.rot_y(90))),  # along -x
        _door_mesh("CupboardLeaf", tall),
        _door_mesh("FridgeLeaf", fu.fridge_door(), mk.scale(1, 1, -1)),  # along -x, front -z
        _door_mesh("DeskDrawer", drawer),                           # front +z
        _door_mesh("DresserDrawer", wide),                          # front +z
        _door_mesh("KitchenDrawer", kdrawer, mk.scale(1, 1, -1)),   # front -z
    ]


def _door(i, pos, mesh, center, size, direction):
    return obj("Door%d" % i, pos, [box_collider(size, center), comp("h004_openAnim_S", {"Type": 1, "Direction": direction}),
                                   mesh_renderer(mesh, ROOM_MATERIALS)], tag="DOOR")


def _drawer(i, pos, mesh, size, direction):
    return obj("Drawer%d" % i, pos, [box_collider(size), comp("h004_openAnim_S", {"Type": 0, "Direction": direction,
                                                                                    "drawerRange": 1.2}),
                                     mesh_renderer(mesh, ROOM_MATERIALS)], tag="DRAWER")


LEFT, RIGHT, MIDDLE = 0, 1, 2


def fittings():
    """Doors (tag "DOOR") and drawers (tag "DRAWER") in the house, numbered by the door finder."""
    wx = PLACES["wardrobe"][0] + 0.3   # the children's wardrobe front
    doors = [
        _door(0, (wx, 0.06, 2.2), "LeafZ", (0, 0.94, 0.45), (0.05, 1.88, 0.9), LEFT),
        _door(1, (wx, 0.06, 4.0), "LeafZm", (0, 0.94, -0.45), (0.05, 1.88, 0.9), RIGHT),
        _door(2, (-12.25, 0.05, -0.575), "CupboardLeaf", (0, 1.0, 0.575), (0.05, 2.0, 1.15), LEFT),
        _door(3, (-12.6, 0.06, -1.675), "LeafX", (0.45, 0.94, 0), (0.9, 1.88, 0.05), LEFT),
        _door(4, (-10.8, 0.06, -1.675), "LeafXm", (-0.45, 0.94, 0), (0.9, 1.88, 0.05), RIGHT),
        _door(5, (12.8, 0.04, 7.15), "FridgeLeaf", (-0.4, 0.92, -0.03), (0.8, 1.84, 0.06), RIGHT),
    ]
    drawers = [
        _drawer(0, (5.8, 0.8, 7.455), "KitchenDrawer", (0.55, 0.12, 0.45), RIGHT),
        _drawer(1, (9.4, 0.8, 7.455), "KitchenDrawer", (0.55, 0.12, 0.45), RIGHT),
        _drawer(2, (10.6, 0.8, 7.455), "KitchenDrawer", (0.55, 0.12, 0.45), RIGHT),
        _drawer(3, (-6.02, 0.56, 1.45), "DeskDrawer", (0.4, 0.16, 0.45), LEFT),
        _drawer(4, (-6.02, 0.33, 1.45), "DeskDrawer", (0.4, 0.16, 0.45), LEFT),
        _drawer(5, (-7.6, 0.62, -7.61), "DresserDrawer", (1.1, 0.28, 0.4), LEFT),
        _drawer(6, (-7.6, 0.3, -7.61), "DresserDrawer", (1.1, 0.28, 0.4), LEFT),
    ]
    return doors + drawers


def meshes():
    return [r.mesh for r in rooms()] + fitting_meshes()


def objects():
    return obj("Interior", None, None, [r.objects() for r in rooms()])
