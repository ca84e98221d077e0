#!/usr/bin/env python3
"""Writes everything under scenes/: the mission scene and its assets (gameplay.py), the front-end
scenes (frontend.py), the look-through tour's shots (tour.py) and the build list build.json.

    python3 tools/scenegen/generate.py [OUT]   # OUT defaults to the repository's scenes/
    python3 tools/scenegen/generate.py --check # regenerate into a temporary folder and compare

Writing the repository's scenes also routes the level scripts' walks round the walls and
furniture (routes.py) and puts the whole-day script together again (autoplay.py). --check
compares all of them with the committed files. It exits 1 and shows the differences when a committed file is stale, missing or no
longer generated."""

import argparse
import difflib
import filecmp
import json
import os
import sys
import tempfile

import autoplay
import frontend
import gameplay
import tour
import routes

# Build positions are part of the scene contract: the splash must stay first.
BUILD_LIST = [("Splash", "Splash.json"), ("Main Menu", "MainMenu.json"),
              ("Character Selecton", "CharacterSelecton.json"), ("LevelSelection", "LevelSelection.json"),
              ("GamePlay", "GamePlay.json"), ("Demo", "Demo.json")]


def build_list():
    # One scene a line, as the file has always been written by hand.
    lines = ['    {"name": %s, "file": %s}' % (json.dumps(n), json.dumps(f)) for n, f in BUILD_LIST]
    path = os.path.join(gameplay.OUT, "build.json")
    with open(path, "w") as f:
        f.write('{\n  "scenes": [\n' + ",\n".join(lines) + "\n  ]\n}\n")


def generate(out):
    gameplay.set_output(out)
    gameplay.main()
    frontend.main()
    tour.main()
    build_list()


def files_under(folder):
    found = set()
    for here, _, names in os.walk(folder):
        for n in names:
            found.add(os.path.relpath(os.path.join(here, n), folder))
    return found


def show_diff(committed, fresh, label):
    with open(committed) as a, open(fresh) as b:
        lines = list(difflib.unified_diff(a.readlines(), b.readlines(), "committed/" + label, "generated/" + label, n=1))
    sys.stdout.writelines(lines[:40])
    if len(lines) > 40:
        print("... (%d more diff lines)" % (len(lines) - 40))


def check():
    problems = 0
    with tempfile.TemporaryDirectory(prefix="scenegen-") as tmp:
        fresh = os.path.join(tmp, "scenes")
        generate(fresh)
        committed, generated = files_under(gameplay.SCENES), files_under(fresh)
        for rel in sorted(committed - generated):
            print("scenes/%s: in scenes/ but no generator writes it" % rel)
            problems += 1
        for rel in sorted(generated - committed):
            print("scenes/%s: generated but not committed" % rel)
            problems += 1
        for rel in sorted(committed & generated):
            a, b = os.path.join(gameplay.SCENES, rel), os.path.join(fresh, rel)
            if not filecmp.cmp(a, b, shallow=False):
                print("scenes/%s: differs from what the generators write" % rel)
                show_diff(a, b, "scenes/" + rel)
                problems += 1
        # The level scripts' way points follow the scene's walls and furniture.
        problems += routes.main(["--check", fresh])
        day = os.path.join(tmp, "whole_day.json")
        autoplay.main(day)
        if not filecmp.cmp(autoplay.WHOLE_DAY, day, shallow=False):
            print("tests/e2e/scripts/whole_day.json: differs from what autoplay.py puts together")
            show_diff(autoplay.WHOLE_DAY, day, "whole_day.json")
            problems += 1
    if problems:
        print("%d stale file(s): run python3 tools/scenegen/generate.py, then commit the result" % problems)
        return 1
    print("scenes/ and the whole-day script match their generators")
    return 0


def main():
    parser = argparse.ArgumentParser(description="Writes every scene, prefab and asset and the build list.")
    parser.add_argument("out", nargs="?", default=gameplay.SCENES, help="output folder (default: %(default)s)")
    parser.add_argument("--check", action="store_true",
                        help="regenerate into a temporary folder and compare with the committed files")
    args = parser.parse_args()
    if args.check:
        return check()
    generate(args.out)
    if os.path.abspath(args.out) == os.path.abspath(gameplay.SCENES):
        routes.main([args.out])
        autoplay.main()
    return 0


if __name__ == "__main__":
    sys.exit(main())
