#!/usr/bin/env python3
"""The include rules' checker finds what it must on small trees."""

import os
import tempfile
import unittest

import includes

GAME = ["common", "mission", "ads", "cutscenes"]


class IncludeRules(unittest.TestCase):
    def tree(self, files):
        tmp = tempfile.TemporaryDirectory(prefix="includes-")
        self.addCleanup(tmp.cleanup)
        for d in GAME + ["platform", "app", "bench"]:
            os.makedirs(os.path.join(tmp.name, d), exist_ok=True)
        for rel, text in files.items():
            path = os.path.join(tmp.name, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                f.write(text)
        return includes.check(tmp.name, GAME)

    def test_a_tree_that_keeps_the_rules_passes(self):
        self.assertEqual(self.tree({
            "platform/World.h": '#include <vector>\n#include "platform/Ref.h"\n',
            "platform/Physics.cpp": "#include <btBulletDynamicsCommon.h>\n",
            "common/Vocabulary.h": '#include "platform/World.h"\n',
            "mission/GameManager.cpp": '#include "common/Vocabulary.h"\n#include "ads/Ads.h"\n',
            "ads/Ads.h": '#include "common/Vocabulary.h"\n',
            "app/Desktop.cpp": '#include <SDL.h>\n#include <imgui.h>\n#include "mission/GameManager.h"\n',
            "bench/physics.cpp": "#include <BulletCollision/btBroadphase.h>\n",
        }), [])

    def test_each_forbidden_include_is_named_with_its_file_and_line(self):
        cases = [
            ("platform/Ui.cpp", '#include "mission/GameManager.h"\n', "the engine includes mission/GameManager.h"),
            ("platform/Ui.cpp", '#include "app/Desktop.h"\n', "the engine includes app/Desktop.h"),
            ("platform/Ui.cpp", "#include <SDL2/SDL.h>\n", "window or rendering library"),
            ("mission/Hud.cpp", "\n  #  include <GL/gl.h>\n", "window or rendering library"),
            ("ads/Banner.cpp", '#include "imgui.h"\n', "window or rendering library"),
            ("mission/Car.cpp", "#include <btBulletDynamicsCommon.h>\n", "Bullet header"),
            ("cutscenes/Cam.cpp", "#include <LinearMath/btVector3.h>\n", "Bullet header"),
            ("mission/Run.cpp", '#include "app/Runner.h"\n', "game code includes app/Runner.h"),
        ]
        for rel, text, expected in cases:
            with self.subTest(rel=rel, text=text):
                problems = self.tree({rel: text})
                self.assertEqual(len(problems), 1, problems)
                self.assertIn(rel + ":" + str(text.count("\n")), problems[0])
                self.assertIn(expected, problems[0])

    def test_circles_between_game_folders_are_found_with_the_includes_that_make_them(self):
        problems = self.tree({
            "mission/GameManager.cpp": '#include "cutscenes/Timeline.h"\n',
            "cutscenes/Events.cpp": '#include "ads/Ads.h"\n',
            "ads/Ads.cpp": '\n#include "mission/GameManager.h"\n',
            "common/Car.h": '#include "platform/World.h"\n',
        })
        self.assertEqual(len(problems), 1, problems)
        self.assertIn("circle: ads, cutscenes, mission", problems[0])
        self.assertIn("ads -> mission (ads/Ads.cpp:2)", problems[0])
        self.assertIn("mission -> cutscenes (mission/GameManager.cpp:1)", problems[0])

    def test_a_chain_is_not_a_circle(self):
        self.assertEqual(self.tree({
            "mission/A.cpp": '#include "cutscenes/B.h"\n#include "common/C.h"\n',
            "cutscenes/B.cpp": '#include "common/C.h"\n',
        }), [])


if __name__ == "__main__":
    unittest.main()
