#!/usr/bin/env python3
"""Writes the mission scene scenes/GamePlay.json and the assets it names (cutscenes, animator
controllers, materials, textures, clips), following the level design of the project's LEVELS
guide. Run as python3 tools/scenegen/gameplay.py [OUT] from any folder; OUT defaults to the
repository's scenes/. The output is committed; the build never runs this."""

import argparse
import json
import os

import cast
import furniture
import house
import vehicles
import people
import interior
import town
import materials
import meshkit
import sound

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
SCENES = os.path.join(ROOT, "scenes")
OUT = SCENES  # where write() puts files; set_output() moves it

CUTSCENES = ["Dareve1", "ChildWakeUp", "Maid1stTalk", "SchoolBusArrived", "ChildrenByeBye", "KidsReturn", "Lunch",
             "Clothes_Machine", "Water_Plant1", "Water_Plant2", "KidsWaiting_Car", "ParkEnter", "MomDadReturn",
             "Kids_Return", "FamilyBored", "FamilyTvOn", "HomeWorkTime", "DinnerOne", "dinnerTwo",
             "KidsSleepingNight", "GranySleep", "DressChangingTimeline", "KidsWaitingForBreakfastTimeline",
             "SuperMarketTimeline", "DareveFirstTimeline"]
# Cutscenes whose end completes their level.
FINAL = {"ChildWakeUp", "ChildrenByeBye", "Lunch", "Water_Plant2", "ParkEnter", "Kids_Return", "FamilyTvOn",
         "dinnerTwo", "GranySleep"}
LENGTH = {"ChildrenByeBye": 9.0, "HomeWorkTime": 3.0}
TIMES = [100, 110, 100, 110, 100, 100, 170, 160, 100, 160, 160, 90, 90, 110, 90]


def set_output(folder):
    global OUT
    OUT = os.path.abspath(folder)


def output_from_args(description):
    """Reads the optional output folder from the command line and makes write() use it."""
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("out", nargs="?", default=SCENES, help="output folder (default: %(default)s)")
    set_output(parser.parse_args().out)


def write(rel, doc):
    path = os.path.join(OUT, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        json.dump(doc, f, indent=1)
        f.write("\n")


def comp(type_, fields=None, enabled=None):
    c = {"type": type_}
    if enabled is not None:
        c["enabled"] = enabled
    if fields:
        c["fields"] = fields
    return c


def obj(name, pos=None, comps=None, children=None, tag=None, active=None, rot=None, scale=None):
    o = {"name": name}
    if tag:
        o["tag"] = tag
    if active is not None:
        o["active"] = active
    if pos is not None:
        o["position"] = list(pos)
    if rot is not None:
        o["rotation"] = list(rot)
    if scale is not None:
        o["scale"] = list(scale)
    if comps:
        o["components"] = comps
    if children:
        o["children"] = children
    return o


def call(target, type_, op, arg=None):
    c = {"target": target, "type": type_, "op": op}
    if arg is not None:
        c["arg"] = arg
    return c


def shape(kind, material=None):
    f = {"shape": kind}
    if material:
        f["materials"] = [material]
    return comp("MeshRenderer", f)


def target(name, pos, tagged=True, collider_on=True, children=None, active=None, extra=None, size=(1.6, 2, 1.6)):
    comps = [comp("BoxCollider", {"isTrigger": True, "size": list(size), "center": [0, 1, 0]}, enabled=collider_on)]
    comps += extra or []
    return obj(name, pos, comps, children, tag="Trigger" if tagged else None, active=active)


def set_active(path, on):
    return call(path, "SceneObject", "SetActive", on)


def on_enable(on=None, off=None):
    f = {}
    if on:
        f["onEnableTask"] = on
    if off:
        f["OnDisableTask"] = off
    return comp("On_Enable", f)


# How a marker looks by what it leads to: the car Nana should get into, or the end of a drive;
# the rest are white pins.
MARKER_LOOKS = {"car": {"color": "#42A5F5", "icon": "car"}, "drive": {"color": "#66BB6A", "icon": "flag"}}


def marker_fields(name, kind=None):
    return dict({"label": name}, **MARKER_LOOKS.get(kind, {}))


def marker(name, pos, active=None, kind=None):
    return obj(name, pos, [comp("NavigationMarker", marker_fields(name, kind))], active=active)


# The things Nana carries, as drawn: a mesh and its materials.
ITEMS = {"Bag": ("SchoolBag", ["BagBlue", "Metal"]), "Bag1": ("SchoolBag", ["BagPink", "Metal"]),
         "Tray": ("BreakfastTray", interior.ROOM_MATERIALS), "Food": ("GroceryBag", interior.ROOM_MATERIALS),
         "Clothes": ("ClothesBundle", interior.ROOM_MATERIALS), "Pot": ("WateringCan", interior.ROOM_MATERIALS)}


def item(kind, name=None, pos=(0, 0, 0), active=None, yaw=0):
    mesh, mats = ITEMS[kind]
    return obj(name or kind, pos, [comp("MeshRenderer", {"mesh": mesh, "materials": list(mats)})], active=active, rot=[0, yaw, 0])


# Where an item lies from the target Nana stands at: on the furniture beside her.
ON_FURNITURE = {"dropPointBag": (0, 0.47, 0.95), "dropPointTray": (0, 0.78, -1.25), "dropPointFood": (0, 0.93, 0.95)}
WAITING = {"Bag": (0.35, 0, 0.1), "Tray": (0, 0.93, 0.95), "Food": (0.45, 0, 0)}


def drop_point(name, pos, kind="Bag", index=0):
    # T/0 the item as placed, T/1 a ring, T/2 an arrow.
    placed = item(kind + ("1" if kind == "Bag" and index else ""), "Placed", ON_FURNITURE[name], active=False)
    return target(name, pos, active=False, children=[
        placed,
        obj("Ring", [0, 0.05, 0], [shape("cylinder", "Marker")], scale=[1.4, 0.02, 1.4]),
        obj("Arrow", [0, 2.2, 0], [shape("sphere", "Marker")], scale=[0.3, 0.3, 0.3]),
    ])


def carry_level(spawn, kind, picks, drops, first_pick_on, extra=None):
    """A level with two items to carry: 0 spawn, 1 pick-ups, 2 drop points, 3 markers."""
    # Each pick-up shows its item where it waits (the target goes when it is picked up).
    pick0 = target(kind, picks[0], collider_on=first_pick_on, children=[item(kind, "Item", WAITING[kind])])
    pick1 = target(kind, picks[1], collider_on=False, children=[
        obj("Meat", [0, 0.5, 0], [shape("box", "Food")], active=False, scale=[0.4, 0.2, 0.4]),
        obj("Highlight", [0, 1.8, 0], [shape("sphere", "Marker")], active=False, scale=[0.3, 0.3, 0.3]),
        item(kind + ("1" if kind == "Bag" else ""), "Item", WAITING[kind])])
    drop_name = {"Bag": "dropPointBag", "Tray": "dropPointTray", "Food": "dropPointFood"}[kind]
    children = [obj("Spawn", spawn),
                obj("Pickups", None, None, [pick0, pick1]),
                obj("DropPoints", None, None, [drop_point(drop_name, drops[0], kind, 0), drop_point(drop_name, drops[1], kind, 1)]),
                obj("Markers", None, None, [marker("Item0", picks[0]), marker("Item1", picks[1], active=False)])]
    return children + (extra or [])


# Places of the house (interior.py) and outside (town.py), as [x, y, z] on the ground.
def at(xz, y=0):
    return [xz[0], y, xz[1]]


IN = interior.PLACES
OUT_ = town.PLACES
NANA_START = at(IN["nanaStart"], 1)
DRIVEWAY = at(OUT_["car"], 0.6)  # the car's origin is the driver's spot beside its door
DRIVE_STOP = at(OUT_["driveStop"])
MARKET_STOP = at(OUT_["marketStop"])
PARK_STOP = at(OUT_["parkStop"])
CAR_YAW = 180  # parked facing the street


def level_contents():
    L = []
    # 0 wake the children (Nana starts beside her bed, where the scene puts her)
    L.append([obj("Spawn", NANA_START), target("WakeUpChild", at(IN["kidsBeds"])), marker("Kids", at(IN["kidsBeds"]))])
    # 1 the maid, then the school bags from the lounge to the sofa outside
    L.append(carry_level([-8.5, 1, 0], "Bag", [at(p) for p in IN["bags"]], [at(p) for p in OUT_["bagDrops"]], False,
                         [target("Maid1stTalk", at(IN["maidTalk"]))]))
    # 2 dressing: camera, its poses, the children, the dressing views, the zone
    views = []
    for i in range(2):
        views.append(obj("View%d" % i, None, [canvas(5)], active=False, children=[
            obj("Uniform", None, [comp("RectLayout", {"anchorMin": [0.5, 1], "anchorMax": [0.5, 1], "position": [0, -160],
                                                       "size": [320, MIN_TOUCH]}),
                                  comp("Image", {"color": "#2E7D32"}),
                                  comp("Button", {"onClick": [call("GameManager", "GameManager", "Change_Uniform", i)]}),
                                  comp("Text", {"text": "Put on the uniform", "fontSize": 28, "color": "#FFFFFF"})])]))
    c0, c1 = IN["child0Dress"], IN["child1Dress"]
    L.append([obj("Spawn", [-8.9, 1, -0.2]),
              obj("DressingCamera", [-8.6, 1.9, 3.1], [comp("Camera")], active=False, rot=[12, -90, 0]),
              obj("Poses", None, None, [obj("Child0", [c0[0] + 1.7, 1.15, c0[1]], rot=[8, -90, 0]),
                                        obj("Child1", [c1[0] + 1.7, 1.15, c1[1]], rot=[8, -90, 0])]),
              obj("Children", None, None, [
                  # Child 0 of each is the body, whose material the uniform replaces.
                  obj("Varuv", at(c0), [comp("Animator", {"controller": "Child"})],
                      people.figure("VaruvBody", "VaruvHead", "Varuv"), rot=[0, 90, 0]),
                  obj("Vivov", at(c1), [comp("Animator", {"controller": "Child"})],
                      people.figure("VivovBody", "VivovHead", "Vivov"), rot=[0, 90, 0])]),
              obj("Views", None, None, views),
              target("Customize", at(IN["dressZone"]), tagged=False, size=(3, 2, 2))])
    # 3 breakfast: trays from the kitchen counter to the dining table
    L.append(carry_level([-1.0, 1, 0], "Tray", [at(p) for p in IN["trays"]], [at(p) for p in IN["tableDrops"]], True))
    # 4 the school bus at the stop in the street
    L.append([obj("Spawn", at(IN["frontDoorInside"], 1), rot=[0, 180, 0]),
              target("Bye", at(OUT_["busStop"])),
              obj("Walkers", None, None, [walker("Varuv", at(OUT_["walkers"][0])), walker("Vivov", at(OUT_["walkers"][1]))],
                  active=False),
              obj("Ways", None, None, [obj("Way%d" % i, at(p), [comp("BoxCollider", {"isTrigger": True, "size": [1.2, 2, 0.8],
                                                                                        "center": [0, 1, 0]})], tag="Way")
                                        for i, p in enumerate(OUT_["ways"])]),
              obj("Bus", [OUT_["bus"][0], 0, OUT_["bus"][1]], [comp("MeshRenderer", {"mesh": "SchoolBus",
                                                                                 "materials": vehicles.MATERIALS})],
                  rot=[0, -90, 0])])
    # 5 laundry: the dirty clothes from the hall cupboard to the washing machine in the bathroom
    mx = IN["machine"]
    L.append([obj("Spawn", [-8.5, 1, 0], rot=[0, -90, 0]),
              target("Clothes", at(IN["clothesCupboard"])),
              obj("Washer", None, None, [target("Machine", at(mx), active=False,
                                                 extra=[comp("SoundSource", {"clip": "Washing"}, enabled=False)],
                                                 children=[obj("Drum", [0.1, 0.38, 0.93], [shape("cylinder", "Marker")],
                                                               active=False, rot=[90, 0, 0], scale=[0.28, 0.01, 0.28]),
                                                           marker("MachineMarker", [0, 1, 0])])]),
              obj("Markers", None, None, [marker("Cupboard", at(IN["clothesCupboard"])),
                                          marker("MachineSpot", at(mx), active=False)])])
    # 6 supermarket (a drive there, the shop, a drive back, lunch). One marker at a time leads the
    # way: the car at the start (6), the market while driving there (4/0), the bag once the car
    # stands at the market (2/0, shown as "Stop" goes), the car again (2/1), home (3/1), the table.
    L.append([obj("Spawn", at(IN["backDoorInside"], 1), rot=[0, 90, 0]),
              target("Stop", MARKET_STOP, tagged=False, size=(7, 3, 7),
                     extra=[on_enable(off=[set_active("Levels/6/2/0", True)])]),
              obj("Lunch", None, None, [marker("ShoppingBag", at(OUT_["shoppingBag"]), active=False),
                                        marker("CarAt", MARKET_STOP, active=False, kind="car"),
                                        target("Lunch", at(IN["lunch"]), active=False, children=[marker("Table", [0, 0, 0])])]),
              obj("WayBack", None, [on_enable(on=[set_active("Levels/6/4/0", False)])],
                  [obj("Check", at(OUT_["checkHome"]), [comp("BoxCollider", {"isTrigger": True, "size": [8, 3, 8],
                                                                               "center": [0, 1, 0]}),
                                                        comp("Check")]),
                   marker("Home", DRIVE_STOP, kind="drive")], active=False),
              # Switched on at every get-in: it hides the markers at the car; its own marker goes
              # once the way back is on, so the drive home does not point back at the market.
              obj("ToMarket", MARKET_STOP, [on_enable(on=[set_active("Levels/6/6", False), set_active("Levels/6/2/1", False)])],
                  [marker("Market", [0, 0, 0], kind="drive")], active=False),
              target("ShopingBag", at(OUT_["shoppingBag"]), children=[item("Food", "Bag", (0.0, 0.9, -0.3))]),
              marker("CarMarker", DRIVEWAY, kind="car")])
    # 7 the shopping home: Nana and the car start at the market; the food goes from the car to the counter
    L.append(carry_level(at(OUT_["marketCar"], 1), "Food", [at(p) for p in OUT_["foodAtCar"]],
                         [at(p) for p in IN["counterFood"]], True,
                         [target("Stop", DRIVE_STOP, tagged=False, size=(6, 3, 7))]))
    L[7][0]["rotation"] = [0, 0, 0]
    L[7][3]["name"] = "DriveHome"
    L[7][3]["active"] = False
    L[7][3]["position"] = DRIVE_STOP  # the drive's own marker, at the stop in the driveway
    L[7][3]["components"] = [comp("NavigationMarker", marker_fields("Home", "drive"))]
    for m in L[7][3]["children"]:  # the food markers keep their world places
        m["position"] = [m["position"][0] - DRIVE_STOP[0], m["position"][1], m["position"][2] - DRIVE_STOP[2]]
    # 8 watering: the pot on the porch, the plants in the front garden
    L.append([obj("Spawn", at(IN["frontDoorInside"], 1), rot=[0, 180, 0]),
              target("Watering_Pot", at(OUT_["wateringPot"]), children=[item("Pot", "Can", (0.1, 0.12, 0.55), yaw=60)]),
              obj("Markers", None, None, [marker("Pot", at(OUT_["wateringPot"])),
                                          marker("Plants", at(OUT_["plants"]), active=False)]),
              target("Water_Plant", at(OUT_["plants"]), active=False)])
    # 9 the park, with the children in the car
    L.append([obj("Spawn", at(IN["backDoorInside"], 1), rot=[0, 90, 0]), marker("CarMarker", DRIVEWAY, kind="car"),
              marker("ToPark", PARK_STOP, active=False, kind="drive"), target("Park", PARK_STOP, tagged=False, size=(8, 3, 8))])
    # 10 home again from the park
    L.append([obj("Spawn", at(OUT_["parkSpawn"], 1)), obj("CarPlacement", at(OUT_["parkCar"], 0.6)),
              obj("CarMarkers", None, None, [marker("CarMarker", at(OUT_["parkCar"]), kind="car")]),
              marker("ToHome", DRIVE_STOP, active=False, kind="drive"), target("ParkHome", DRIVE_STOP, tagged=False, size=(6, 3, 7))])
    # 11 television in the living room
    tx, ty, tz = IN["tvScreen"]
    tvs = [obj("Picture%d" % i, [0, 0, 0.004 * i], [comp("MeshRenderer", {"mesh": "TvPicture", "materials": ["Tv%d" % i]})],
               active=(i == 0), scale=[1.5, 0.86, 1]) for i in range(4)]
    L.append([obj("Spawn", [0.8, 1, -2.0], rot=[0, 180, 0]), target("Switch", at(IN["tvSwitch"])),
              obj("Screens", [tx, ty, tz], [comp("TvSystem", {"Tvs": ["Levels/11/2/%d" % i for i in range(4)]})], tvs,
                  active=False),
              marker("SwitchMarker", at(IN["tvSwitch"]))])
    # 12 homework at the children's desk: three sums, three answers each
    L.append([obj("Spawn", [-7.9, 1, 2.4], rot=[0, 90, 0]), homework_panel()])
    # 13 dinner at night
    L.append(carry_level([-1.0, 1, 0], "Tray", [at(p) for p in IN["trays"]], [at(p) for p in IN["tableDrops"]], True))
    # 14 sleep, by the children's beds
    L.append([obj("Spawn", [-8.9, 1, 2.0]), target("Sleep", at(IN["kidsBeds"]))])
    # The people a level shows, after the children the game addresses.
    casts = cast.level_casts()
    for level, children in enumerate(L):
        LEVEL_CHILDREN[level] = len(children)
        if level in casts:
            children.append(obj("Cast", None, None, casts[level]))
        if level in NIGHT_LEVELS:
            children.append(night_lamps(level))
    return [obj(str(i), None, None, children, active=False) for i, children in enumerate(L)]


LEVEL_CHILDREN = {}  # how many addressed children each level content has (filled by level_contents)
NIGHT_LEVELS = (13, 14)  # the ones the game gives the night sky and the blue moonlight


def night_lamps(level):
    """The house's lamps, lit while a night level's content is on: warm pools of light in the
    rooms under the blue moonlight."""
    return obj("Lamps", None, None, [
        obj("Lamp%d" % i, [x, interior.LAMP_HEIGHT, z], [comp("Light", {"type": 1, "range": r, "intensity": 1.3, "color": "#FFD59A"})])
        for i, (x, z, r) in enumerate(interior.NIGHT_LAMPS[level])])


def walker(name, pos):
    return obj(name, pos, [comp("RigidBody", {"isKinematic": True, "useGravity": False}),
                           comp("CapsuleCollider", {"radius": 0.3, "height": 1.2, "center": [0, 0.6, 0]}),
                           comp("Animator", {"controller": "Child"}),
                           comp("FollowToBus", {"ways": "Levels/4/3"})],
               people.figure(name + "Body", name + "Head", "Uniform%d" % (0 if name == "Varuv" else 1)), rot=[0, 180, 0])


def homework_panel():
    sums = [("3 + 4", ["6", "7", "8"], 1), ("9 - 5", ["4", "5", "3"], 0), ("2 x 6", ["10", "14", "12"], 2)]
    questions = []
    for q, (text, answers, right) in enumerate(sums):
        buttons = [obj("Question", None, [comp("RectLayout", {"anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5],
                                                              "position": [0, -120], "size": [400, 80]}),
                                          comp("Text", {"text": text + " = ?", "fontSize": 40})])]
        for a, answer in enumerate(answers):
            if a == right:
                on_click = [call("Levels/12/1/%d" % q, "SceneObject", "SetActive", False),
                            call("Levels/12/1/Again", "SceneObject", "SetActive", False)]
                if q + 1 < len(sums):
                    on_click.append(call("Levels/12/1/%d" % (q + 1), "SceneObject", "SetActive", True))
                else:
                    on_click.append(call("GameManager", "GameManager", "LevelCompletefunction"))
            else:
                on_click = [call("GameManager", "GameManager", "OneTimeClip", "Wrong"),
                            call("Levels/12/1/Again", "SceneObject", "SetActive", True)]
            buttons.append(obj("Answer%d" % a, None, [
                comp("RectLayout", {"anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5], "position": [-220 + 220 * a, 40],
                                    "size": [180, MIN_TOUCH]}),
                comp("Image", {"color": "#1565C0"}), comp("Button", {"onClick": on_click}),
                comp("Text", {"text": answer, "fontSize": 36, "color": "#FFFFFF"})]))
        questions.append(obj(str(q), None, None, buttons, active=(q == 0)))
    questions.append(obj("Again", None, [comp("RectLayout", {"anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5],
                                                             "position": [0, 160], "size": [400, 60]}),
                                         comp("Text", {"text": "Try again", "fontSize": 32, "color": "#C62828"})],
                         active=False))
    return obj("Homework", None, [canvas(5)], questions, active=False)


# Every canvas is laid out at this size and scaled with the screen, as a phone's canvas scaler does.
REFERENCE_RESOLUTION = [1280, 720]


def canvas(sort=None):
    fields = {"referenceResolution": REFERENCE_RESOLUTION, "matchWidthOrHeight": 0.5}
    if sort is not None:
        fields["sortOrder"] = sort
    return comp("Canvas", fields)


def rect(amin, amax, pos, size, pivot=None):
    f = {"anchorMin": amin, "anchorMax": amax, "position": pos, "size": size}
    if pivot:
        f["pivot"] = pivot
    return comp("RectLayout", f)


# The least a finger is given on a fixed-size control, in reference units (every canvas is laid out
# at 1280 x 720): the reference screen stands for a 16:9 phone held sideways, whose 720 lines are
# about 68 mm, so 96 units are 9 mm.
MIN_TOUCH = 96


def button(name, label, on_click, amin, amax, pos, size=(260, MIN_TOUCH), colour="#1565C0", active=None, extra=None,
           sprite=None):
    image = {"color": colour}
    if sprite:
        image["sprite"] = sprite  # "ui/circle" draws a round button
    comps = [rect(amin, amax, pos, list(size)), comp("Image", image), comp("Button", {"onClick": on_click}),
             comp("Text", {"text": label, "fontSize": 30, "color": "#FFFFFF"})] + (extra or [])
    return obj(name, None, comps, active=active)


def role(name=None, primary=False):
    """What a button answers besides a touch: the key or pad button of its role ("action", "drive",
    "pause", "resume", "back", "options"), and whether the keyboard focus starts on it."""
    fields = {}
    if name:
        fields["role"] = name
    if primary:
        fields["primary"] = True
    return comp("ButtonRole", fields)


PANELS = ["Win", "Fail", "Extra", "Pause"]
PANEL_ORDER = 20  # above the HUD (1) and the levels' own canvases (5); the loading overlay above all


def panel(name, title, buttons, colour="#FFFFFF", size=(720, 480), extra=None):
    """A full-screen panel: a dim backdrop that takes every touch on the screen (the HUD under it is
    not live), an opaque card in the middle with the title at its top, and the buttons (placed
    from the middle). Showing one panel hides the others, so panels never stack. Each is a canvas
    of its own above every other one of the mission (the homework's, the dressing views'), so
    nothing of the level lies over it or takes its touches."""
    w, h = size
    others = [set_active("HUD/" + p, False) for p in PANELS if p != name]
    return obj(name, None, [canvas(PANEL_ORDER), rect([0, 0], [1, 1], [0, 0], [0, 0]),
                            comp("Image", {"color": "#00000099"}), on_enable(on=others)] + (extra or []),
               [obj("Card", None, [rect([0.5, 0.5], [0.5, 0.5], [0, 0], [w, h]), comp("Image", {"color": colour, "sprite": "ui/card"})]),
                obj("Title", None, [rect([0.5, 0.5], [0.5, 0.5], [0, -h / 2 + 60], [w - 20, 80]),
                                    comp("Text", {"text": title, "fontSize": 44})])]
               + buttons, active=False)


GM = "GameManager"
TM = "TimelineManager"


def hud():
    c = [0.5, 0.5]
    # Banners: a top banner while the win, fail or pause panel is up; the pause panel also shows
    # the medium rectangle beside its card (the top banner's component last, so that closing the
    # panel leaves no banner over the HUD).
    win = panel("Win", "Well done!", [
        obj("Earnings", None, [rect(c, c, [0, -100], [600, 60]), comp("Text", {"text": "", "fontSize": 32})]),
        button("Next", "Next", [call(GM, GM, "Next")], c, c, [0, 40], extra=[role(primary=True)]),
        button("Restart", "Replay", [call(GM, GM, "Restart")], c, c, [-280, 150]),
        button("Menu", "Menu", [call(GM, GM, "Menu")], c, c, [280, 150]),
        button("FreeCash", "Free cash", [call(GM, GM, "FreeCash_Fun")], c, c, [0, 150])],
        size=(880, 480), extra=[comp("admobbanner")])
    # The extra-time offer is made once: either answer takes its button off the fail panel.
    used = set_active("HUD/Fail/ExtraTime", False)
    fail = panel("Fail", "Time is up", [
        button("ExtraTime", "Extra time", [call(GM, GM, "ExtraTimeFunction")], c, c, [0, 0], extra=[role(primary=True)]),
        button("Restart", "Retry", [call(GM, GM, "Restart")], c, c, [-280, 130]),
        button("Skip", "Skip level", [call(GM, GM, "SkipYes")], c, c, [0, 130]),
        button("Menu", "Menu", [call(GM, GM, "Menu")], c, c, [280, 130])],
        colour="#FFEBEE", size=(880, 480), extra=[comp("admobbanner")])
    extra = panel("Extra", "Thirty more seconds?", [
        button("Yes", "Yes", [call(GM, GM, "ExtraTimeYes"), used, set_active("HUD/Fail", False)], c, c, [-160, 40],
               extra=[role(primary=True)]),
        button("No", "No", [used, call(GM, GM, "ExtraTimeNo")], c, c, [160, 40], extra=[role("back")])],
        colour="#E8F5E9", size=(600, 320))
    pause = panel("Pause", "Paused", [
        button("Resume", "Resume", [call(GM, GM, "Resume")], c, c, [-160, 10], extra=[role("resume", primary=True)]),
        button("Menu", "Menu", [call(GM, GM, "Menu")], c, c, [160, 10]),
        # The front end's own options (volume, window, interface); no call of the game's.
        button("Options", "Options", [], c, c, [0, 122], (240, MIN_TOUCH), "#546E7A", extra=[role("options")])],
        size=(600, 380), extra=[comp("nativebanner"), comp("admobbanner")])
    loading = obj("Loading", None, [canvas(PANEL_ORDER + 10), rect([0, 0], [1, 1], [0, 0], [0, 0]),
                                    comp("Image", {"color": "#000000D0"})],
                  [obj("Text", None, [rect(c, c, [0, 0], [600, 80]),
                                      comp("Text", {"text": "Loading...", "fontSize": 44, "color": "#FFFFFF"})]),
                   obj("Bar", None, [rect(c, c, [0, 70], [520, 22]), comp("ProgressBar", {"source": "HUD/Loading/Text"})])],
                  active=False)
    return obj("HUD", None, [canvas(1)], [
        obj("Timer", None, [rect([0.5, 0], [0.5, 0], [0, 40], [240, 70]), comp("Image", {"color": "#FFFFFFC0", "sprite": "ui/pill"}),
                            comp("Text", {"text": "", "fontSize": 40})]),
        obj("MissionBox", None, [rect([0, 0], [0, 0], [330, 190], [620, 120]), comp("Image", {"color": "#FFF8E1E0", "sprite": "ui/card"})],
            [obj("MissionBrief", None, [rect([0, 0], [1, 1], [0, 0], [-20, -20]), comp("Text", {"text": "", "fontSize": 26}),
                                        comp("TextEffect", {"effects": [{"name": "Typewriter", "charactersPerSecond": 60}]})])],
            active=False),
        button("ActionBtn", "Action", [call(GM, GM, "ActionBtn_Fun")], [1, 1], [1, 1], [-170, -300], (240, 120),
               "#EF6C00", active=False, extra=[comp("TimelineController"), role("action")]),
        button("DriveButton", "Drive", [call("GameControl", "GameControl", "GetInVehicle"),
                                         call("GameControl", "GameControl", "GetOutVehicle")],
               [1, 1], [1, 1], [-170, -450], (240, 100), "#1565C0", active=False, extra=[role("drive")]),
        button("PauseButton", "II", [call(GM, GM, "Pause")], [1, 0], [1, 0], [-72, 64], (104, 104), "#546E7A", sprite="ui/circle",
               extra=[role("pause")]),
        obj("JoystickBase", None, [rect([0, 1], [0, 1], [170, -170], [240, 240]), comp("Image", {"color": "#00000040", "sprite": "ui/circle"})],
            [obj("Joystick", None, [rect(c, c, [0, 0], [120, 120]), comp("Image", {"color": "#FFFFFF80", "sprite": "ui/circle"}),
                                    comp("Joystick")])]),
        # A strip along the bottom: the steering pads under the left thumb, the pedals under the right.
        obj("CarControls", None, [rect([0, 1], [1, 1], [0, -110], [-40, 170]), comp("CarControls")], active=False),
        button("SkipButton", "Skip", [], [1, 0], [1, 0], [-224, 64], (160, MIN_TOUCH), "#37474F", active=False,
               extra=[role("back")]),
        win, fail, extra, pause, loading])


def cutscene_length(name):
    return LENGTH.get(name, 4.0)


def cast_path(level):
    """Where a level's cast sits: its last child, after the ones the game addresses."""
    if not LEVEL_CHILDREN:
        level_contents()
    return "Levels/%d/%d" % (level, LEVEL_CHILDREN[level])


def cutscene_assets():
    staging = cast.staging(cutscene_length)
    for name in CUTSCENES:
        d = cutscene_length(name)
        events = []
        if name == "ChildrenByeBye":
            # The children at the gate become the two who walk to the bus.
            events.append({"time": 0.2, "calls": [call("Levels/4/2", "SceneObject", "SetActive", True),
                                                  call(cast_path(4), "SceneObject", "SetActive", False)]})
        if name in cast.HIDES_CAST:
            events.append({"time": 0.02, "calls": [call(cast_path(cast.HIDES_CAST[name]), "SceneObject", "SetActive", False)]})
        _, keys, tracks = staging[name]
        events = sorted(events + sound.cutscene_events(name), key=lambda e: e["time"])
        write("assets/cutscene/%s.json" % name, {
            "duration": d,
            "activation": [{"target": "AllCutscenesAssets/%s" % name, "start": 0.0, "end": d}],
            "events": events,
            "camera": [{"target": "CutsceneCamera", "keys": keys}] + tracks})


def cutscene_objects():
    staging = cast.staging(cutscene_length)
    children = []
    for name in CUTSCENES:
        start = [call(TM, TM, "isTimeLine", True), call(GM, GM, "Timer_Stop")]
        end = [call(TM, TM, "isTimeLine", False), call(GM, GM, "Timer_Start")]
        if name == "HomeWorkTime":
            end.append(call("Levels/12/1", "SceneObject", "SetActive", True))
        if name in cast.STANDS_IN:
            start.append(call(cast.STANDS_IN[name], "SceneObject", "SetActive", False))
            end.append(call(cast.STANDS_IN[name], "SceneObject", "SetActive", True))
        if name in FINAL:
            end.append(call(GM, GM, "LevelCompletefunction"))
        children.append(obj(name, None, [comp("TimelineEvents", {"OnTimelineStart": start, "OnTimelineEnd": end})],
                            staging[name][0] or None, active=False))
    return obj("AllCutscenesAssets", None, None, children)


def fittings():
    """Doors (tag "DOOR") in the outer walls and kitchen drawers (tag "DRAWER"), away from the walks.
    A door's open yaw is absolute (Left: +doorRange, Right: -doorRange), so doors are authored shut at yaw 0."""
    doors = []
    for i, (pos, yaw, direction) in enumerate([([-11.5, 1, 0], 0, 0), ([11.5, 1, 0], 0, 1), ([-11.5, 1, -6], 0, 1),
                                              ([11.5, 1, 6], 0, 0)]):
        doors.append(obj("Door%d" % i, pos, [comp("BoxCollider", {"isTrigger": True}),
                                            comp("h004_openAnim_S", {"Type": 1, "Direction": direction}),
                                            shape("box", "Bag")], tag="DOOR", rot=[0, yaw, 0], scale=[0.1, 2, 1]))
    for i, x in enumerate([-5.5, -6.5]):
        doors.append(obj("Drawer%d" % i, [x, 0.8, 7.6], [comp("BoxCollider", {"isTrigger": True, "size": [0.9, 0.3, 0.5]}),
                                                       comp("h004_openAnim_S", {"Type": 0, "drawerRange": 0.4}),
                                                       shape("box", "Tray")], tag="DRAWER", rot=[0, 180, 0]))
    return doors


def player():
    # What she carries, held in front of her at her waist.
    holder = lambda name, kinds: obj(name, [0, -0.05, 0.42], None, [
        item(k, "%s%d" % (name, i), [0.16 * (i * 2 - 1) if k == "Bag" else 0, 0, 0], active=False) for i, k in enumerate(kinds)])
    single = lambda name, kind: item(kind, name, [0, -0.05, 0.42], active=False)
    return obj("Player", NANA_START, [
        comp("RigidBody", {"freezeRotation": True, "mass": 60}),
        comp("CapsuleCollider", {"radius": 0.4, "height": 1.8, "center": [0, 0, 0]}),
        comp("WalkingBody", {"speed": 4, "joystick": "HUD/JoystickBase/Joystick"}),
        comp("Animator", {"controller": "Player"}),
        comp("Conditioner", {"Bags": "Player/Bags", "Trays": "Player/Trays", "Foods": "Player/Foods",
                             "clothes": "Player/clothes", "ShopingBag": "Player/ShopingBag", "Water_Pot": "Player/Water_Pot"}),
        comp("PlayerActorConditioner", {"waterPot": "Player/Water_Pot"}),
        comp("DriveVehical")], [
        # Her figure stands with its feet on the floor, 0.9 below the body's centre.
        *people.figure("NanaBody", "NanaHead", "Nana0", (0, -0.9, 0)),
        holder("Bags", ["Bag", "Bag1"]), holder("Trays", ["Tray", "Tray"]), holder("Foods", ["Food", "Food"]),
        single("clothes", "Clothes"), single("ShopingBag", "Food"), single("Water_Pot", "Pot"),
        # The finder's local scale is its search box.
        obj("DoorFinder", [0, 0, 0], [comp("RigidBody", {"isKinematic": True, "useGravity": False}),
                                      comp("BoxCollider", {"isTrigger": True}),
                                      comp("h004_openDoor_S", {"keyNumberP": {"prefab": "KeyNumber"}})],
            scale=[5, 2, 5])], tag="Player")


# The car's origin is the spot beside its driver's door, so that a level can put Nana and the
# car at one point (level 7): the body, its colliders and its centre of mass sit at BODY from it.
CAR_BODY = [1.5, 0, -0.5]


def car():
    at = lambda x, y, z: [CAR_BODY[0] + x, CAR_BODY[1] + y, CAR_BODY[2] + z]
    V = vehicles
    # The children on the back seat (switched on in the park levels), seated either side of its middle.
    kids = [cast.seated("Varuv", "Varuv", -0.36, 0, 0, seat=0), cast.seated("Vivov", "Vivov", 0.36, 0, 0, seat=0)]
    wheels = [obj(name, [x, V.WHEEL_Y, z], [comp("MeshRenderer", {"mesh": "CarWheel", "materials": V.MATERIALS})])
              for name, (x, z) in V.WHEELS.items()]
    car = obj("Car", DRIVEWAY, [
        comp("RigidBody", {"mass": 1200, "centerOfMass": CAR_BODY}),
        comp("BoxCollider", {"size": [2, 1, 4], "center": CAR_BODY}),
        comp("VehicleController", {"controls": "HUD/CarControls"}),
        comp("CarComponents", {"handleTrigger": "Car/Handle", "sitPoint": "Car/Seat", "CamAnim": "Car/CamAnim",
                               "door": "Car/Door", "Kids": "Car/Kids"}),
        comp("CarConditioner")], [
        obj("Handle", at(-1.3, 0, 0.5), [comp("BoxCollider", {"isTrigger": True, "size": [1, 2, 1]})], tag="HandleTrigger"),
        # Where she sits at the wheel: low enough that her head clears the roof.
        obj("Seat", list(V.SEAT)),
        # The view while she climbs in or out (neither the walking rig nor the car camera is on):
        # from behind the driver's side, looking down at the door.
        obj("CamAnim", at(-4.0, 2.0, -3.5), [comp("Animator", {"controller": "CamAnim"}), comp("Camera", {"fieldOfView": 60})],
            rot=[10.6, 34, 0]),
        # The driver's door, its hinge at the object's origin: shut at rotation 0, open at (0, 45, 0).
        obj("Door", list(V.DOOR_HINGE), [comp("MeshRenderer", {"mesh": "CarDoor", "materials": V.MATERIALS})]),
        obj("Kids", list(V.BACK_SEAT), None, kids, active=False),
        obj("Body", CAR_BODY, [comp("MeshRenderer", {"mesh": "CarBody", "materials": V.MATERIALS})]),
        *wheels])
    car["rotation"] = [0, CAR_YAW, 0]
    return car


def assets():
    colours = {"Grass": {"color": "#5B9B3C", "pattern": "grass", "patternScale": 3.0}, "Floor": "#D7CCC8", "Wall": "#EFEBE9", "Bag": "#6D4C41", "Tray": "#B0BEC5",
               "Food": "#E65100", "Clothes": "#7986CB", "Marker": "#FDD835", "Car": "#C62828", "Bus": "#F9A825",
               "KidClothes": "#4FC3F7", "Water": "#1E88E5",
               "Road": "#616161", "Tv0": {"color": "#FFFFFF", "mainTexture": "TvPicture0", "emission": 0.8},
               "Tv1": {"color": "#FFFFFF", "mainTexture": "TvPicture1", "emission": 0.8},
               "Tv2": {"color": "#FFFFFF", "mainTexture": "TvPicture2", "emission": 0.8},
               "Tv3": {"color": "#FFFFFF", "mainTexture": "TvPicture3", "emission": 0.8},
               "DaySky": "#8EC5FF", "NightSky": "#0D1B3D"}
    for name, c in colours.items():
        write("assets/material/%s.json" % name, c if isinstance(c, dict) else {"color": c})
    # The skies: the day's blue fading to a pale horizon; the night's with stars and the moon.
    write("assets/material/DaySky.json", {"color": "#6FA8E8", "horizonColor": "#DCEBF7"})
    write("assets/material/NightSky.json", {"color": "#0D1B3D", "horizonColor": "#2B3E66", "pattern": "stars"})
    # The skin textures and materials of Nana's three looks, the children's, the uniforms':
    # people.py paints and writes them.
    sound.write_clips(write)
    write("assets/controller/Player.json", {
        "parameters": [{"name": "Carrying", "type": "bool"}, {"name": "waterTred", "type": "trigger"},
                       {"name": "CarStatus", "type": "float"}, {"name": "DriveCar", "type": "bool"}],
        "defaultState": "Idle",
        "states": [{"name": "Idle", "length": 1.0}, {"name": "Carry", "length": 1.0}, {"name": "Water", "length": 2.0},
                   {"name": "Drive Car", "length": 1.0,
                    "lengthBy": {"parameter": "CarStatus", "lengths": {"1": 2.0, "2": 1.5, "3": 1.5, "4": 2.0}}}],
        "transitions": [
            {"from": "Any", "to": "Water", "conditions": [{"parameter": "waterTred"}]},
            {"from": "Idle", "to": "Carry", "conditions": [{"parameter": "Carrying", "mode": "true"}]},
            {"from": "Carry", "to": "Idle", "conditions": [{"parameter": "Carrying", "mode": "false"}]},
            {"from": "Idle", "to": "Drive Car", "conditions": [{"parameter": "DriveCar", "mode": "true"}]},
            {"from": "Drive Car", "to": "Idle", "conditions": [{"parameter": "DriveCar", "mode": "false"}]}]})
    write("assets/controller/Child.json", {
        "parameters": [{"name": "Checking", "type": "bool"}, {"name": "Idle", "type": "bool"}],
        "defaultState": "Walk", "states": [{"name": "Walk", "length": 1.0}, {"name": "Stand", "length": 1.0}],
        "transitions": [{"from": "Walk", "to": "Stand", "conditions": [{"parameter": "Idle", "mode": "true"}]}]})
    write("assets/controller/CamAnim.json", {
        "parameters": [{"name": "CamIn", "type": "bool"}, {"name": "CamOut", "type": "bool"}],
        "defaultState": "Out", "states": [{"name": "Out", "length": 1.0}, {"name": "In", "length": 1.0}],
        "transitions": [{"from": "Out", "to": "In", "conditions": [{"parameter": "CamIn", "mode": "true"}]},
                        {"from": "In", "to": "Out", "conditions": [{"parameter": "CamOut", "mode": "true"}]}]})


def prefabs():
    write("prefabs/KeyNumber.json", {"name": "KeyNumber", "components": [
        comp("Text3D", {"text": "", "color": "#FFFFFF"}), comp("h004_findCam")]})


def gameplay():
    objects = [
        obj("Sun", [0, 10, 0], [comp("Light", {"color": "#FFF4E0"})], rot=[50, 30, 0]),
        obj("RenderSettings", None, [comp("RenderSettings", {"sky": "DaySky"})]),
        obj("Ground", [0, 0, 0], [comp("GroundPlane"), shape("plane", "Grass")], scale=[30, 1, 30]),
        house.house_objects(),
        *town.outside_objects(),
        town.city_objects(),
        obj("CityActivator", None, [comp("CityActivator", {"city": "City"})]),
        obj("GameControl", None, [comp("GameControl", {"getInVehicle": "HUD/DriveButton"})]),
        # The walking camera: behind and above Nana, looking down at her; the guard keeps it out of
        # the walls (it slides in front of a wall between her and the camera).
        obj("PlayerCam", NANA_START, [comp("OrbitCamera", {"m_MoveSpeed": 4, "m_TurnSpeed": 1.5, "m_TiltMax": 60, "Distance": 5.5,
                                                            "Height": -1.0, "m_TiltMin": 10, "xRotationAngleCam": 18})], [
            obj("Pivot", [0, 1.8, 0], None, [
                obj("Camera", [0, 1.0, -5.5], [comp("Camera", {"fieldOfView": 60}), comp("CameraWallGuard")], tag="MainCamera")])],
            rot=[0, 0, 0]),
        obj("CarCam", [8, 4, -18], [comp("Camera"), comp("CarCamera", {"car": "Car", "target": CAR_BODY, "distance": 7.5,
                                                                   "height": 3.0, "lookHeight": 1.2})], active=False),
        obj("CutsceneCamera", [0, 6, -14], [comp("Camera")], active=False),
        player(),
        car(),
        obj("Maid", at(IN["maid"]), None, people.figure("MaidBody", "MaidHead", "Maid"), rot=[0, 180, 0]),
        obj("Fittings", None, None, interior.fittings()),
        obj("Levels", None, None, level_contents()),
        obj("MarkerCanvas", None, [comp("NavigationMarkerCanvas")]),
        obj("Markers", None, [comp("NavigationMarkerSystem", {"viewCamera": "PlayerCam/Pivot/Camera", "referenceObject": "Player",
                                                              "markerCanvas": "MarkerCanvas"})]),
        obj("Cutscenes", None, [comp("CutscenePlayer")]),
        cutscene_objects(),
        obj(TM, None, [comp("TimelineManager", {
            "CutsceneCamera": "CutsceneCamera", "SkipButton": "HUD/SkipButton", "playableDirector": "Cutscenes",
            "Custscens": CUTSCENES, "AllCutscenesAssets": "AllCutscenesAssets",
            "CutscenesShowObject": ["HUD/SkipButton"], "CutscenesHideObjects": ["HUD/MissionBox", "HUD/JoystickBase"],
            "Player": "Player", "MainCamera": "PlayerCam"})]),
        hud(),
        obj(GM, None, [comp("SoundSource"), comp("GameManager", {
            "Car": "Car", "Player": "Player", "levels": "Levels", "playerCam": "PlayerCam", "CarCam": "CarCam",
            "RccCam": "CarCam", "PlayerCam": "PlayerCam/Pivot/Camera", "UniformMaterials": ["Uniform0", "Uniform1"],
            "nightSky": "NightSky", "DRLight": "Sun", "ActionBtn": "HUD/ActionBtn", "CarControls": "HUD/CarControls",
            "playerCnt": "HUD/JoystickBase/Joystick", "GameWinPanel": "HUD/Win", "GameFailedPanel": "HUD/Fail",
            "PausePanel": "HUD/Pause", "ExtraTimePanel": "HUD/Extra", "loading": "HUD/Loading", "timertxt": "HUD/Timer",
            "Earnings": "HUD/Win/Earnings", "MissionBrief": "HUD/MissionBox/MissionBrief", "times": TIMES,
            "PlayerAnim": "Player", "Skins": ["Skin0", "Skin1", "Skin2"], "ActorRend": "Player/Body",
            "PlayerRend": "Player/Head", "PlayerMats": ["Nana0", "Nana1", "Nana2"], "audio": GM,
            "HUDCanvas": "MarkerCanvas", "hns": "Markers"})]),
    ]
    sound.wire_gameplay(objects)
    write("GamePlay.json", {"name": "GamePlay", "objects": objects})


def world_assets():
    materials.write_all(write)
    for m in house.meshes():
        meshkit.write_mesh(OUT, m, uvs=False)
    for m in people.meshes():
        meshkit.write_mesh(OUT, m)
    for m in furniture.item_meshes():
        meshkit.write_mesh(OUT, m, uvs=False)
    for m in vehicles.meshes() + town.meshes():
        meshkit.write_mesh(OUT, m, uvs=False)
    people.write_textures(OUT, write)
    people.write_tv(OUT, write)
    meshkit.write_mesh(OUT, people.tv_picture_mesh())
    for name, doc in list(people.materials().items()) + list(cast.MATERIALS.items()):
        write("assets/material/%s.json" % name, doc)


def main():
    assets()
    world_assets()
    cutscene_assets()
    prefabs()
    gameplay()


if __name__ == "__main__":
    output_from_args("Writes the mission scene, its prefabs and assets.")
    main()
