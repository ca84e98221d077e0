#!/usr/bin/env python3
"""Writes scenes/tour.json, the shots of the look-through tour (`nanaday --tour DIR`): every
screen and a few moments in several levels, each reached with the same input-script steps the
level scripts use. Add a shot by adding a dict to SHOTS (fields in app/Tour.h); generate.py runs
this with the other generators."""

import json
import os

import gameplay

ROOT = gameplay.ROOT
SCRIPTS = os.path.join(ROOT, "tests", "e2e", "scripts")

# Sizes are taken in turn on the same world, so each after the first is also a window resized.
BIG = [[1280, 720], [800, 600]]
ALL = [[1280, 720], [800, 600], [2560, 1440]]


def level_steps(level):
    """The whole level script of a level (it ends on the win panel). The level scripts' walks are
    routed round the house's walls (routes.py), so the tour follows the same ways."""
    with open(os.path.join(SCRIPTS, "level%02d.json" % level)) as f:
        steps = json.load(f)["steps"]
    return [s for s in steps if not ("expect" in s and "setting" in json.dumps(s["expect"]))]


def level_until(level, condition):
    """A level script up to and including the first step that waits for the condition."""
    steps = level_steps(level)
    for i, s in enumerate(steps):
        if s.get("until") == condition:
            return steps[:i + 1]
    raise ValueError("level %d never waits for %s" % (level, condition))


ACTION = {"active": "HUD/ActionBtn"}
# Walk to the car, get in and drive off for a few seconds.
DRIVE_OFF = level_until(6, {"active": "HUD/CarControls"}) + [
    {"wait": 3.2}, {"drive": {"controls": "HUD/CarControls", "throttle": 1, "steering": 0, "seconds": 2}}]

SHOTS = [
    {"name": "splash", "scene": "Splash", "steps": [{"wait": 1}], "sizes": BIG},
    {"name": "splash-offline", "scene": "Splash", "network": "none", "steps": [{"wait": 1}]},
    {"name": "menu", "scene": "Main Menu", "steps": [{"wait": 1}], "sizes": ALL},
    {"name": "menu-rate-us", "scene": "Main Menu", "popups": "show", "steps": [{"wait": 3}]},
    {"name": "character-selection", "scene": "Character Selecton", "steps": [{"wait": 1.5}], "sizes": ALL},
    {"name": "level-selection", "scene": "LevelSelection", "settings": {"UnlockedLevel": 3, "Cash": 1200},
     "steps": [{"wait": 1.5}, {"press": "UI/Right"}, {"wait": 1}], "sizes": ALL},
    {"name": "loading", "scene": "LevelSelection", "steps": [{"wait": 1.5}, {"press": "UI/Back"}], "frames": 1},
    {"name": "level00-wake", "scene": "GamePlay", "settings": {"CurentLevel": 0}, "steps": [{"wait": 5}], "sizes": BIG},
    {"name": "level01-maid", "scene": "GamePlay", "settings": {"CurentLevel": 1},
     "steps": level_until(1, ACTION) + [{"wait": 0.5}], "sizes": BIG},
    # At the cupboard of dirty clothes, seen from over the hall: its doors' numbers.
    {"name": "level05-doors", "scene": "GamePlay", "settings": {"CurentLevel": 5}, "steps": level_until(5, ACTION) + [{"wait": 0.3}],
     "camera": {"follow": "Player", "offset": [0, 3, -3]}},
    {"name": "level06-drive", "scene": "GamePlay", "settings": {"CurentLevel": 6}, "steps": DRIVE_OFF, "sizes": BIG},
    # Out of the back door towards the car: the car's marker (blue, a car on it) over the car.
    {"name": "level09-car", "scene": "GamePlay", "settings": {"CurentLevel": 9}, "steps": [
        {"wait": 0.2}, {"until": {"active": "Player"}, "timeout": 10},
        {"walk": {"object": "Player", "to": "Car/Handle", "within": 4.5, "timeout": 40, "via": [[13.8, -5.8]]}}]},
    # Nana from above, a little behind: her shadow on the ground beside her (measured by a test).
    {"name": "level01-from-above", "scene": "GamePlay", "settings": {"CurentLevel": 1}, "steps": [{"wait": 0.5}],
     "camera": {"follow": "Player", "offset": [0, 6, -2.5]}},
    {"name": "level13-night", "scene": "GamePlay", "settings": {"CurentLevel": 13}, "steps": [{"wait": 5}]},
    {"name": "level12-homework", "scene": "GamePlay", "settings": {"CurentLevel": 12}, "steps": [
        {"until": {"active": "Levels/12/1"}, "timeout": 10}, {"wait": 0.5}]},
    {"name": "pause-ad", "scene": "GamePlay", "settings": {"CurentLevel": 3}, "steps": [
        {"wait": 2}, {"press": "HUD/PauseButton"}, {"until": {"adOpen": True}, "timeout": 2}]},
    {"name": "pause", "scene": "GamePlay", "settings": {"CurentLevel": 3}, "steps": [
        {"wait": 2}, {"press": "HUD/PauseButton"}, {"until": {"adOpen": True}, "timeout": 2}, {"closeAd": True}],
     "sizes": ALL},
    {"name": "fail", "scene": "GamePlay", "settings": {"CurentLevel": 14}, "steps": [
        {"until": {"active": "HUD/Fail"}, "timeout": 120}, {"until": {"adOpen": True}, "timeout": 2}, {"closeAd": True}]},
    {"name": "win", "scene": "GamePlay", "settings": {"CurentLevel": 0}, "steps": level_steps(0), "sizes": ALL},
]


# The world, place by place: every room of the house from a corner under its ceiling, the house
# and its plot from above, the street and the bus stop, the town, the supermarket, the park and
# its lake, the people in their looks and poses, the car with Nana at the wheel, the night. A
# level whose mission sends Nana to a place shows it, so a player who has read the mission text
# finds the place in the picture.
def place(name, level, position, look_at, wait=6, steps=None, settings=None):
    shot = {"name": name, "scene": "GamePlay", "settings": dict({"CurentLevel": level}, **(settings or {})),
            "steps": steps or [{"wait": wait}], "camera": {"position": position, "lookAt": look_at}}
    return shot


def close_up(name, level, follow, offset, steps, settings=None):
    return {"name": name, "scene": "GamePlay", "settings": dict({"CurentLevel": level}, **(settings or {})),
            "steps": steps, "camera": {"follow": follow, "offset": offset}}


AFTER_WAKING = [{"until": {"active": "AllCutscenesAssets/DareveFirstTimeline"}, "timeout": 2},
                {"until": {"inactive": "AllCutscenesAssets/DareveFirstTimeline"}, "timeout": 15}, {"wait": 0.5}]
SEATED = level_until(6, {"active": "HUD/CarControls"}) + [{"wait": 3.2}]

WORLD = [
    place("house-childrens-room", 2, [-5.6, 2.5, 7.4], [-10, 0.6, 3.5]),
    place("house-bathroom-laundry", 5, [2.5, 2.5, 1.5], [-1.5, 0.6, 5.5]),
    place("house-kitchen", 1, [3.6, 2.5, 1.6], [9, 0.6, 6]),
    place("house-dining-room", 3, [12.4, 2.5, -7.4], [8, 0.5, -3]),
    place("house-hall", 5, [2.5, 2.3, 0], [-10, 0.6, 0]),
    place("house-entry", 4, [-3.9, 2.5, -1.5], [-5, 0.5, -7]),
    place("house-nanas-room", 1, [-6.4, 2.5, -1.4], [-10, 0.5, -5]),
    place("house-living-room", 11, [2.6, 2.5, -1.4], [-0.5, 0.6, -6]),
    place("house-from-above", 1, [0, 26, -16], [0, 0, 0]),
    place("garden", 8, [-6, 4, -20], [-6, 0.5, -10]),
    place("plot-and-street", 4, [0, 22, -30], [0, 0, -4]),
    place("bus-stop", 4, [-10, 3, -24], [-3, 0.5, -17]),
    place("town", 7, [40, 12, -40], [60, 0, -25]),
    place("supermarket", 7, [66, 2.6, -40], [66, 0.6, -46]),
    place("park-and-lake", 10, [-50, 8, -38], [-62, 0, -50]),
    place("nana-rosy", 0, [-9.3, 1.5, -2.3], [-9.0, 1.2, -4.4], steps=AFTER_WAKING, settings={"Skin_": 0}),
    place("nana-honey", 0, [-9.3, 1.5, -2.3], [-9.0, 1.2, -4.4], steps=AFTER_WAKING, settings={"Skin_": 1}),
    place("nana-cocoa", 0, [-9.3, 1.5, -2.3], [-9.0, 1.2, -4.4], steps=AFTER_WAKING, settings={"Skin_": 2}),
    place("maid", 1, [8.4, 1.6, 4.3], [9, 1.05, 6.3]),
    place("children-asleep", 0, [-7.5, 2.6, 3.5], [-9.5, 0.5, 5.5], wait=0.5),
    place("children-at-the-table", 3, [10.5, 2.2, -1.0], [8.2, 0.8, -3.6]),
    place("children-at-the-desk", 12, [-5.5, 2.0, 3.9], [-6.6, 0.8, 1.5], wait=1),
    place("family-on-the-sofa", 11, [-0.2, 2.0, -6.0], [-0.2, 0.7, -2.8]),
    # Drawn for a while, so that the draw-time pose has eased her into the seat.
    dict(close_up("car-nana-at-the-wheel", 6, "Car/Seat", [2.8, 1.8, 1.0], SEATED), frames=40),
    place("night-living-room", 13, [2.6, 2.5, -1.4], [-0.5, 0.6, -6]),
]
SHOTS += WORLD


def main():
    gameplay.write("tour.json", {"shots": SHOTS})


if __name__ == "__main__":
    gameplay.output_from_args(__doc__)
    main()
