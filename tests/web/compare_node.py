#!/usr/bin/env python3
"""The browser build's headless runner under node against the native runner: the whole day from
the splash and every level script, each on a fresh store, must hold every check, leave the same
stored progress and take the same number of frames, give or take FRAME_SLACK of them.

The slack is there because the two C libraries' transcendental functions (sin, cos, atan2, ...)
differ in the last bit and the physics (Bullet included) calls them: a drive can end a few frames
apart. Every difference is printed; equal counts are the rule.

    compare_node.py NATIVE_RUNNER NODE_RUNNER_JS SCENES_DIR SCRIPTS_DIR [--jobs N] [--only NAME...]
"""
import argparse
import concurrent.futures
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

FRAME_SLACK = 0.01  # a share of the native count
SUMMARY = re.compile(r"Script .*: (\d+) steps, (.*) \((\d+) frames, (\d+) s of play\)")


def run(cmd, save_dir, level, timeout):
    os.makedirs(save_dir, exist_ok=True)
    if level is not None:
        with open(os.path.join(save_dir, "settings.json"), "w") as f:
            json.dump({"format": "nanaday-settings", "version": 1, "values": {"CurentLevel": level}}, f)
    start = time.monotonic()
    p = subprocess.run(cmd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                       text=True, timeout=timeout)
    elapsed = time.monotonic() - start
    found = SUMMARY.findall(p.stdout)
    settings = None
    path = os.path.join(save_dir, "settings.json")
    if os.path.exists(path):
        with open(path) as f:
            settings = json.load(f).get("values")
    return {"status": p.returncode, "summary": found[-1] if found else None, "settings": settings,
            "seconds": elapsed, "tail": p.stdout[-600:]}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("native")
    ap.add_argument("node_runner")
    ap.add_argument("scenes")
    ap.add_argument("scripts")
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    ap.add_argument("--only", nargs="*")
    ap.add_argument("--timeout", type=float, default=600)
    a = ap.parse_args()

    cases = [("whole_day", None)] + [(f"level{n:02d}", n) for n in range(15)]
    if a.only:
        cases = [c for c in cases if c[0] in a.only]
    work = tempfile.mkdtemp(prefix="nanaday-web-compare-")
    jobs = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, a.jobs)) as pool:
        for name, level in cases:
            script = os.path.join(a.scripts, name + ".json")
            common = ["--headless", "--scenes-dir", a.scenes, "--script", script]
            if level is not None:
                common += ["--scene", "GamePlay"]
            native = [a.native] + common + ["--save-dir", os.path.join(work, name, "native")]
            node = ["node", a.node_runner] + common + ["--save-dir", os.path.join(work, name, "node")]
            jobs.append((name,
                         pool.submit(run, native, os.path.join(work, name, "native"), level, a.timeout),
                         pool.submit(run, node, os.path.join(work, name, "node"), level, a.timeout)))
        passed = failed = 0
        for name, fn, fw in jobs:
            n, w = fn.result(), fw.result()
            problems = []
            for label, r in (("native", n), ("node", w)):
                if r["status"] != 0 or not r["summary"] or r["summary"][1] != "all held":
                    problems.append(f"{label} run failed (status {r['status']}):\n{r['tail']}")
            if not problems:
                fn_, fw_ = int(n["summary"][2]), int(w["summary"][2])
                if abs(fn_ - fw_) > FRAME_SLACK * fn_:
                    problems.append(f"frames differ: native {fn_}, node {fw_}")
                elif fn_ != fw_:
                    print(f"note {name}: frames native {fn_}, node {fw_} (within {FRAME_SLACK:.0%})")
                if n["settings"] != w["settings"]:
                    problems.append(f"stored progress differs: native {n['settings']}, node {w['settings']}")
            if problems:
                failed += 1
                print(f"FAIL {name}: " + "\n  ".join(problems))
            else:
                passed += 1
                print(f"ok   {name}: {n['summary'][2]} frames, progress {json.dumps(n['settings'], sort_keys=True)}"
                      f" (native {n['seconds']:.2f} s, node {w['seconds']:.2f} s)")
    shutil.rmtree(work, ignore_errors=True)
    print(f"web node runs: {passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
