#!/usr/bin/env bash
# The window's frame rate, screen by screen and level by level, and its peak memory: the
# look-through tour (app/Tour.h) takes one measured shot per level (the level's start, once its
# opening cutscene is over) and per front-end screen, plus the drive through the town, each drawn
# at 1280x720 under a virtual X server with Mesa's software renderer pinned to two cores, then
# timed over FRAMES frames. Run from the repository root after a build:
#   bench/window_fps.sh [FRAMES] [extra nanaday options, e.g. --antialiasing on]
# Figures are kept in docs/performance.md.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BIN="${NANADAY_BIN:-$ROOT/build/default/app/nanaday}"
FRAMES="${1:-300}"
shift $(( $# > 0 ? 1 : 0 ))
TMP="$(mktemp -d /tmp/nanaday-fps.XXXXXX)"
trap 'rm -rf "$TMP"' EXIT
python3 - "$FRAMES" "$TMP/shots.json" "$ROOT" <<'PY'
import json, sys
frames, out, root = int(sys.argv[1]), sys.argv[2], sys.argv[3]
sys.path.insert(0, root + "/tools/scenegen")
import tour
shots = [{"name": s, "scene": scene, "steps": [{"wait": 1.5}], "measure": frames}
         for s, scene in [("menu", "Main Menu"), ("character-selection", "Character Selecton"), ("level-selection", "LevelSelection")]]
for level in range(15):
    shots.append({"name": "level%02d" % level, "scene": "GamePlay", "settings": {"CurentLevel": level},
                  "steps": [{"wait": 6}], "measure": frames})
shots.append({"name": "level06-drive", "scene": "GamePlay", "settings": {"CurentLevel": 6}, "steps": tour.DRIVE_OFF,
              "measure": frames})
json.dump({"shots": shots}, open(out, "w"), indent=1)
PY
aa=(--antialiasing auto)  # as the window has it, unless the options say otherwise
for a in "$@"; do case "$a" in --antialiasing*) aa=() ;; esac; done
/usr/bin/time -f '%M' -o "$TMP/mem" env LP_NUM_THREADS=2 taskset -c 0,1 \
  xvfb-run -a -s '-screen 0 1280x720x24' "$BIN" --tour "$TMP/pictures" --tour-shots "$TMP/shots.json" "${aa[@]}" "$@" \
  > "$TMP/log" 2>&1 || { tail -20 "$TMP/log"; exit 1; }
# fps: frames per second on the clock; cpu ms: the program's processor time per frame (the
# renderer's threads included), which other programs on the same cores do not inflate much.
printf '%-22s %8s %8s %7s %10s\n' shot fps "cpu ms" draws triangles
sed -n 's/.*Tour: shot \([^:]*\): [0-9]* frames at [0-9x]* in [0-9.]* s (\([0-9.]*\) frames per second; \([0-9]*\) draws, \([0-9]*\) triangles; \([0-9.]*\) ms of processor time per frame).*/\1 \2 \5 \3 \4/p' "$TMP/log" |
  while read -r name fps cpu draws tris; do printf '%-22s %8s %8s %7s %10s\n' "$name" "$fps" "$cpu" "$draws" "$tris"; done
echo "peak memory of the whole run (every shot's world in turn): $(( $(tail -1 "$TMP/mem") / 1024 )) MB"
