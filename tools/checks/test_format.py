#!/usr/bin/env python3
"""The format check reads and writes only the C++ files git tracks in the checkout it sits in."""

import os
import shutil
import subprocess
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "format.sh")
STYLE = os.path.join(HERE, "..", "..", ".clang-format")

UGLY = "int  f( ){return 0;}\n"
TIDY = "int f() {\n    return 0;\n}\n"


def git(cwd, *args):
    subprocess.run(["git", "-c", "user.name=t", "-c", "user.email=t@t", *args], cwd=cwd, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


class FormatCheck(unittest.TestCase):
    def setUp(self):
        tmp = tempfile.TemporaryDirectory(prefix="format-")
        self.addCleanup(tmp.cleanup)
        self.base = tmp.name
        self.repo = os.path.join(tmp.name, "repo")
        os.makedirs(os.path.join(self.repo, "tools", "checks"))
        os.makedirs(os.path.join(self.repo, "mission"))
        shutil.copy(SCRIPT, os.path.join(self.repo, "tools", "checks"))
        shutil.copy(STYLE, self.repo)
        self.outside = os.path.join(tmp.name, "outside.cpp")
        self.write(self.outside, UGLY)
        git(self.repo, "init", "-q")

    def write(self, path, text):
        with open(path, "w") as f:
            f.write(text)

    def read(self, path):
        with open(path) as f:
            return f.read()

    def run_script(self, *args, cwd=None, script=None):
        return subprocess.run(["bash", script or os.path.join(self.repo, "tools", "checks", "format.sh"), *args],
                              cwd=cwd or self.base, capture_output=True, text=True, timeout=120)

    def track(self, files, untracked=(), links=()):
        for rel, text in files.items():
            self.write(os.path.join(self.repo, rel), text)
        for rel, target in links:
            os.symlink(target, os.path.join(self.repo, rel))
        git(self.repo, "add", "-A", ".")
        for rel, text in untracked:
            self.write(os.path.join(self.repo, rel), text)

    def test_the_check_names_each_unformatted_file_and_the_fix(self):
        self.track({"mission/Ugly.cpp": UGLY, "mission/Tidy.cpp": TIDY, "mission/Ugly.h": UGLY})
        r = self.run_script()
        self.assertEqual(r.returncode, 1, r.stdout + r.stderr)
        self.assertIn("mission/Ugly.cpp", r.stdout)
        self.assertIn("mission/Ugly.h", r.stdout)
        self.assertNotIn("mission/Tidy.cpp", r.stdout)
        self.assertIn("tools/checks/format.sh --fix", r.stdout)

        r = self.run_script("--fix")
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertEqual(self.read(os.path.join(self.repo, "mission/Ugly.cpp")), TIDY)
        self.assertEqual(self.run_script().returncode, 0)

    def test_fix_leaves_untracked_files_symlinks_and_the_outside_alone(self):
        self.track({"mission/Ugly.cpp": UGLY}, untracked=[("mission/Mine.cpp", UGLY)],
                   links=[("mission/Link.cpp", self.outside)])
        r = self.run_script("--fix")
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertEqual(self.read(os.path.join(self.repo, "mission/Ugly.cpp")), TIDY)
        self.assertEqual(self.read(os.path.join(self.repo, "mission/Mine.cpp")), UGLY)
        self.assertEqual(self.read(self.outside), UGLY)
        self.assertEqual(self.run_script().returncode, 0)

    def test_it_refuses_outside_a_checkout_and_on_a_style_it_cannot_read(self):
        loose = os.path.join(self.base, "loose")
        os.makedirs(os.path.join(loose, "tools", "checks"))
        shutil.copy(SCRIPT, os.path.join(loose, "tools", "checks"))
        shutil.copy(STYLE, loose)
        self.write(os.path.join(loose, "Ugly.cpp"), UGLY)
        for args in ((), ("--fix",)):
            r = self.run_script(*args, script=os.path.join(loose, "tools", "checks", "format.sh"))
            self.assertEqual(r.returncode, 2, r.stdout + r.stderr)
            self.assertIn("not a git checkout", r.stderr)
        self.assertEqual(self.read(os.path.join(loose, "Ugly.cpp")), UGLY)

        self.track({"mission/Ugly.cpp": UGLY})
        with open(os.path.join(self.repo, ".clang-format"), "a") as f:
            f.write("NoSuchOption: 1\n")
        r = self.run_script()
        self.assertEqual(r.returncode, 2, r.stdout + r.stderr)
        self.assertIn("could not check", r.stderr)
        self.assertEqual(self.run_script("--bogus").returncode, 2)


if __name__ == "__main__":
    unittest.main()
