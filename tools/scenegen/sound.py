"""The game's sound in the scenes: the clip assets of the synthesised sound bank (app/audio) and
what plays them. gameplay.py and frontend.py call the hooks at the end of this file once their
objects are made; everything here finds its objects by path and adds sources, sound components and
calls to event lists, so the layout of the scenes stays theirs.

Buses (SoundSource "bus"): 0 game sounds (they pause with the game), 1 interface, 2 music."""

import house

GAME, INTERFACE = 0, 1

# Clip asset name -> length in seconds of the bank's sound of that name. A test compares them with
# the bank (tests/app/SoundBankTest.cpp), so a sound made longer or shorter there shows up here.
CLIPS = {
    "Click": 0.09, "Wrong": 0.46, "Tick": 0.10,
    "StepFloor0": 0.16, "StepFloor1": 0.16, "StepFloor2": 0.16, "StepFloor3": 0.16,
    "StepCarpet0": 0.20, "StepCarpet1": 0.20, "StepCarpet2": 0.20, "StepCarpet3": 0.20,
    "StepGrass0": 0.26, "StepGrass1": 0.26, "StepGrass2": 0.26, "StepGrass3": 0.26,
    "PickUp": 0.30, "PutDown": 0.30,
    "DoorOpen": 0.80, "DoorClose": 0.60, "DrawerOpen": 0.45, "DrawerClose": 0.42,
    "CarDoorOpen": 0.40, "CarDoorShut": 0.50, "CarHorn": 0.55, "CarEngine": 2.00,
    "BusIdle": 2.00, "BusHorn": 0.90, "AirBrake": 0.90,
    "Washing": 4.00, "Television": 8.00, "Water": 2.60, "Splash": 1.30,
    "LevelComplete": 3.12, "LevelFailed": 3.30, "Sting": 1.90, "Chime": 2.60, "Coins": 0.93, "Sparkle": 1.45,
    "Birds": 12.00, "Crickets": 8.00,
    "MenuMusic": 19.20, "DayMusic": 17.14, "NightMusic": 27.43,
}

FLOOR_STEPS = ["StepFloor%d" % i for i in range(4)]
CARPET_STEPS = ["StepCarpet%d" % i for i in range(4)]
GRASS_STEPS = ["StepGrass%d" % i for i in range(4)]
# What Nana's steps sound like on each floor of the house (house.ROOMS names the floor material).
STEPS_ON = {"Carpet": CARPET_STEPS, "FloorTiles": FLOOR_STEPS, "FloorWood": FLOOR_STEPS}
NIGHT_LEVELS = (13, 14)


def write_clips(write):
    for name, length in CLIPS.items():
        write("assets/clip/%s.json" % name, {"synth": name, "length": length})


# ---- finding and changing objects of a scene (lists of object dicts, as the generators make them)

def find(objects, path):
    """The object at a path of names from the scene root ("HUD/Win"); None when there is none."""
    first, _, rest = path.partition("/")
    for o in objects:
        if o["name"] == first:
            return find(o.get("children", []), rest) if rest else o
    return None


def need(objects, path):
    o = find(objects, path)
    if o is None:
        raise SystemExit("sound.py: the scene has no object \"%s\" to give sound to" % path)
    return o


def walk(o, path=""):
    here = (path + "/" if path else "") + o["name"]
    yield here, o
    for c in o.get("children", []):
        yield from walk(c, here)


def components(o, type_):
    return [c for c in o.get("components", []) if c["type"] == type_]


def add(o, type_, fields=None, enabled=None):
    c = {"type": type_}
    if enabled is not None:
        c["enabled"] = enabled
    if fields:
        c["fields"] = dict(fields)
    o.setdefault("components", []).append(c)
    return c


def source(o, **fields):
    """The object's sound source with these fields set (added when it has none)."""
    found = components(o, "SoundSource")
    c = found[0] if found else add(o, "SoundSource")
    c.setdefault("fields", {}).update(fields)
    return c


def call(target, type_, op, arg=None):
    c = {"target": target, "type": type_, "op": op}
    if arg is not None:
        c["arg"] = arg
    return c


def play(target, clip):
    return call(target, "SoundSource", "PlayOneShot", clip)


def plays_sound(calls):
    return any(c["op"] in ("PlayOneShot", "OneTimeClip", "OneTimePlay", "PressButton") for c in calls)


def click_buttons(root, path_prefix, click_call):
    """Every button under root plays the click first, unless it already plays a sound."""
    for path, o in walk(root, path_prefix):
        for b in components(o, "Button"):
            calls = b.setdefault("fields", {}).setdefault("onClick", [])
            if not plays_sound(calls):
                calls.insert(0, dict(click_call))


def on_shown(o, calls):
    """Calls made whenever the object is shown (the On_Enable component)."""
    add(o, "On_Enable", {"onEnableTask": calls})


def obj(name, comps, children=None, pos=None):
    o = {"name": name, "components": comps}
    if pos is not None:
        o["position"] = list(pos)
    if children:
        o["children"] = children
    return o


# ---- the mission scene

UI = "Sounds/Interface"  # clicks and jingles: they go on while the game is paused
FX = "Sounds/Game"       # the cutscene sting, the last seconds' tick, water


def wire_gameplay(objects):
    gm = "GameManager"
    # The sound object: the music, an interface source and a game source.
    music = ["DayMusic"] * 15
    for level in NIGHT_LEVELS:
        music[level] = "NightMusic"
    ambience = ["Birds"] * 15
    for level in NIGHT_LEVELS:
        ambience[level] = "Crickets"
    objects.append(obj("Sounds", [{"type": "MusicSelector", "fields": {"music": "DayMusic", "levelMusic": music}}], [
        obj("Interface", [{"type": "SoundSource", "fields": {"bus": INTERFACE, "playOnAwake": False}}]),
        obj("Ambience", [{"type": "SoundSource", "fields": {"bus": GAME, "playOnAwake": False, "volume": 0.6}},
                         {"type": "LevelAmbience", "fields": {"clip": "Birds", "levelClips": ambience}}]),
        obj("Game", [{"type": "SoundSource", "fields": {"bus": GAME, "playOnAwake": False}},
                     {"type": "CountdownTick", "fields": {"clip": "Tick"}}]),
    ]))
    # OneTimeClip (the homework's wrong answers) is an interface sound.
    source(need(objects, gm), bus=INTERFACE, playOnAwake=False)

    # Buttons click; the panels that end a level play their jingle over dipped music.
    hud = need(objects, "HUD")
    click_buttons(hud, "", play(UI, "Click"))
    click_buttons(need(objects, "Levels"), "", play(UI, "Click"))
    for panel, jingle in (("HUD/Win", "LevelComplete"), ("HUD/Fail", "LevelFailed")):
        on_shown(need(objects, panel), [play(UI, jingle), call("Sounds", "MusicSelector", "Duck", 4.0)])
    # The horn, between the steering pads and the pedals while they are shown.
    controls = need(objects, "HUD/CarControls")
    controls.setdefault("children", []).append(obj("Horn", [
        {"type": "RectLayout", "fields": {"anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5], "position": [0, 0], "size": [160, 110]}},
        {"type": "Image", "fields": {"color": "#FFB300"}},
        {"type": "Button", "fields": {"onClick": [play("Car/Door", "CarHorn")]}},
        {"type": "Text", "fields": {"text": "Horn", "fontSize": 28, "color": "#FFFFFF"}}]))

    # Every cutscene opens with the sting.
    for _, o in walk(need(objects, "AllCutscenesAssets")):
        for t in components(o, "TimelineEvents"):
            t["fields"].setdefault("OnTimelineStart", []).insert(0, play(FX, "Sting"))

    # Nana: footsteps by the ground under her, and the things she picks up and puts down.
    player = need(objects, "Player")
    source(player, bus=GAME, playOnAwake=False)
    add(player, "Footsteps", {"steps": GRASS_STEPS})
    carried = [p for p, _ in walk(player) if p.count("/") == 2 and p.split("/")[1] in ("Bags", "Trays", "Foods")]
    carried += ["Player/" + n for n in ("clothes", "ShopingBag", "Water_Pot") if find(objects, "Player/" + n)]
    add(player, "ToggleSound", {"watched": carried, "onClip": "PickUp", "offClip": "PutDown"})
    # The ground under her feet: each room's floor, and the road (a plane of 10 x 10 scaled);
    # outside them, grass.
    floors = []
    for room, r in house.ROOMS.items():
        (x0, x1), (z0, z1) = r["x"], r["z"]
        floors.append(obj(room, [{"type": "GroundSurface", "fields": {
            "size": [x1 - x0, 4, z1 - z0], "steps": STEPS_ON.get(r["floor"], FLOOR_STEPS)}}],
            pos=[(x0 + x1) / 2, 0, (z0 + z1) / 2]))
    need(objects, "Sounds")["children"].append(obj("Floors", [], floors))
    road = find(objects, "Road")
    if road is not None:
        add(road, "GroundSurface", {"size": [10, 4, 10], "steps": FLOOR_STEPS})

    # The car: the engine while someone drives, the door as it swings, the horn.
    car = need(objects, "Car")
    source(car, clip="CarEngine", loop=True, playOnAwake=False, bus=GAME)
    add(car, "EngineSound", {"driver": "Player"})
    door = need(objects, "Car/Door")
    source(door, bus=GAME, playOnAwake=False)
    add(door, "MotionSound", {"openClip": "CarDoorOpen", "closeClip": "CarDoorShut"})

    # Doors and drawers of the house, heard from where they are.
    for path, o in walk(need(objects, "Fittings")):
        kind = o.get("tag")
        if kind in ("DOOR", "DRAWER"):
            source(o, bus=GAME, playOnAwake=False, spatial=True, minDistance=3, maxDistance=25)
            a, b = ("DoorOpen", "DoorClose") if kind == "DOOR" else ("DrawerOpen", "DrawerClose")
            add(o, "MotionSound", {"openClip": a, "closeClip": b})

    # Things that hum while they are on: the washing machine, the school bus, the television.
    for path, clip, near, far in (("Levels/5/Washer/Machine", "Washing", 3, 30), ("Levels/4/Bus", "BusIdle", 5, 45),
                                  ("Levels/11/Screens", "Television", 3, 30)):
        o = find(objects, path)
        if o is not None:
            source(o, clip=clip, loop=True, bus=GAME, spatial=True, minDistance=near, maxDistance=far)

    # The lake.
    lake = find(objects, "City/Lake/waterPlane")
    if lake is not None:
        source(lake, bus=GAME, playOnAwake=False, spatial=True, minDistance=10, maxDistance=60)
        add(lake, "ContactSound", {"clip": "Splash"})


def cutscene_events(name):
    """Extra timed events of a cutscene asset: what is heard during it."""
    bus = "Levels/4/Bus"
    return {
        "SchoolBusArrived": [{"time": 0.3, "calls": [play(bus, "AirBrake")]}, {"time": 1.2, "calls": [play(bus, "BusHorn")]}],
        "ChildrenByeBye": [{"time": 7.5, "calls": [play(bus, "BusHorn")]}],
        "Water_Plant2": [{"time": 0.4, "calls": [play(FX, "Water")]}],
    }.get(name, [])


# ---- the front-end scenes

def wire_frontend(scene, objects):
    if scene == "Splash":
        # The sound object that outlives the splash greets the player with a chime.
        source(need(objects, "Sound"), clip="Chime", bus=INTERFACE)
        return
    owner, type_ = {"Main Menu": ("Menu", "Menu"), "Character Selecton": ("CharacterSelection", "Character_Selection"),
                    "LevelSelection": ("LevelSelection", "LevelSelection")}[scene]
    source(need(objects, owner), bus=INTERFACE, playOnAwake=False)
    objects.append(obj("Music", [{"type": "MusicSelector", "fields": {"music": "MenuMusic"}}]))
    for path, o in walk(need(objects, "UI")):
        for b in components(o, "Button"):
            calls = b.setdefault("fields", {}).setdefault("onClick", [])
            ops = [c["op"] for c in calls]
            if "FreeCash_Fun" in ops:
                calls.insert(0, play(owner, "Coins"))
            elif "Select" in ops and type_ == "Character_Selection":
                calls.insert(0, call(owner, type_, "OneTimePlay", "Sparkle"))
            elif not plays_sound(calls):
                calls.insert(0, call(owner, type_, "PressButton"))
