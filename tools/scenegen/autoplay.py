#!/usr/bin/env python3
"""Puts the whole-day autoplay script tests/e2e/scripts/whole_day.json together from the level
scripts: the splash, the menu, the character and level selection, then every level won and
followed by Next on a fresh store, except that after level BACK_TO_MENU the player goes back to the
menu, picks another look and browses the level selection with its arrows to the next level. Run as python3 tools/scenegen/autoplay.py [OUT_FILE] from any
folder; OUT_FILE defaults to that script."""

import argparse
import json
import os

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
SCRIPTS = os.path.join(ROOT, "tests", "e2e", "scripts")
WHOLE_DAY = os.path.join(SCRIPTS, "whole_day.json")

LEVEL_COUNT = 15
BACK_TO_MENU = 4


def look(arrows, expected):
    """The character selection: the arrows pressed one slide at a time, then Select."""
    steps = [{"until": {"scene": "Character Selecton"}, "timeout": 6}, {"wait": 0.6}]
    for a in arrows:
        steps += [{"press": "UI/" + a}, {"wait": 0.6}]
    return steps + [{"press": "UI/Select"}, {"expect": {"setting": ["Skin_", expected]}},
                    {"until": {"scene": "LevelSelection"}, "timeout": 6}]


def level(lvl, browse):
    """The level selection: wait for the first panel's entrance, browse with the arrows, press."""
    steps = [{"wait": 1.5}]
    for a in browse:
        steps += [{"press": "UI/" + a}, {"wait": 0.4}]
    # The level button asks for an interstitial; no game time passes until it is closed.
    return steps + [{"press": "UI/Levels/Level%d" % lvl}, {"expect": {"setting": ["CurentLevel", lvl]}},
                    {"expect": {"adOpen": True}}, {"closeAd": True}, {"until": {"scene": "GamePlay"}, "timeout": 6}]


def main(out=WHOLE_DAY):
    steps = [{"until": {"scene": "Main Menu"}, "timeout": 8}, {"wait": 0.5}, {"press": "UI/Play"}]
    steps += look(["Right"], 1)
    steps += level(0, ["Right", "Left"])
    for lvl in range(LEVEL_COUNT):
        s = json.load(open(os.path.join(SCRIPTS, "level%02d.json" % lvl)))["steps"]
        # The level scripts check the store of a single level; the day checks its own totals.
        s = [x for x in s if not ("expect" in x and "setting" in json.dumps(x["expect"]))]
        if lvl == 10:
            # Level 9 ended with Nana at the wheel: the driving flag outlives the scene, so touching
            # the car's door starts the ride without a press.
            s = [x for x in s if x != {"press": "HUD/DriveButton"}
                 and x != {"until": {"active": "HUD/DriveButton"}, "timeout": 3}]
        steps += s
        if lvl < LEVEL_COUNT - 1:
            steps.append({"expect": {"all": [{"setting": ["Cash", 600 + 300 * lvl]},
                                             {"setting": ["UnlockedLevel", lvl + 1]},
                                             {"setting": ["CurentLevel", lvl]}]}})
            if lvl == BACK_TO_MENU:
                # Back to the menu (the panel's interstitial first), another look, and the next
                # level found by browsing.
                steps += [{"press": "HUD/Win/Menu"}, {"closeAd": True}, {"until": {"scene": "Main Menu"}, "timeout": 8},
                          {"wait": 0.5}, {"press": "UI/Play"}]
                steps += look(["Right", "Right", "Left", "Right"], 2)
                steps += level(lvl + 1, ["Right"] * (lvl + 1))
            else:
                steps.append({"press": "HUD/Win/Next"})
                steps.append({"closeAd": True})
    steps.append({"expect": {"all": [{"setting": ["Cash", 600 + 300 * (LEVEL_COUNT - 1)]},
                                     {"setting": ["UnlockedLevel", LEVEL_COUNT]}, {"setting": ["CurentLevel", 0]}]}})
    with open(out, "w") as f:
        json.dump({"steps": steps}, f, indent=1)
        f.write("\n")


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description="Puts the whole-day autoplay script together.")
    parser.add_argument("out", nargs="?", default=WHOLE_DAY, help="output file (default: %(default)s)")
    main(parser.parse_args().out)
