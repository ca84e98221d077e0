#!/usr/bin/env bash
# Runs the fuzz targets for a fixed budget each (docs/fuzzing.md).
#
#   tools/fuzz.sh [SECONDS] [TARGET...]
#
# SECONDS is each target's budget (default 10); TARGETs are scene, assets, settings, script,
# options and replay (default: all). The targets are built by `cmake --build --preset fuzz` (the
# asan tree; NANADAY_FUZZ_BUILD names another tree). Each target first runs every regression input of
# fuzz/regressions/<target> once, then fuzzes from those and from the game's own files (scenes,
# prefabs, assets, scripts, command lines). New inputs go to <tree>/fuzz/corpus/<target>, a crash,
# leak, hang or broken property to <tree>/fuzz/crashes/<target>/. The exit status tells.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${NANADAY_FUZZ_BUILD:-$ROOT/build/asan}"
BUDGET="${1:-10}"
shift || true
TARGETS=("$@")
if ((${#TARGETS[@]} == 0)); then TARGETS=(scene assets settings script options replay); fi
if ! [[ "$BUDGET" =~ ^[0-9]+$ ]]; then
  echo "tools/fuzz.sh: the budget is a whole number of seconds, not \"$BUDGET\"" >&2
  exit 2
fi

# The seeds: the game's real files, in the shape each target reads.
seeds() {
  local t="$1" dir="$BUILD/fuzz/seeds/$1"
  rm -rf "$dir"
  mkdir -p "$dir"
  case "$t" in
    scene)
      for f in "$ROOT"/scenes/*.json; do
        [ "$(basename "$f")" = build.json ] || cp "$f" "$dir/"
      done
      ;;
    assets)
      for kindDir in "$ROOT"/scenes/assets/*/; do
        kind="$(basename "$kindDir")"
        for f in "$kindDir"*.json; do { printf '%s\n' "$kind"; cat "$f"; } >"$dir/$kind-$(basename "$f")"; done
      done
      for f in "$ROOT"/scenes/prefabs/*.json; do { printf 'prefab\n'; cat "$f"; } >"$dir/prefab-$(basename "$f")"; done
      { printf 'build\n'; cat "$ROOT/scenes/build.json"; } >"$dir/build.json"
      ;;
    settings) ;;  # fuzz/regressions/settings holds a whole day's file
    replay) ;;    # fuzz/regressions/replay holds a recording
    script) cp "$ROOT"/tests/e2e/scripts/*.json "$dir/" ;;
    options)
      # The command lines of README.md and the tests, NUL-separated.
      local i=0
      while IFS= read -r line; do
        read -r -a words <<<"$line"
        printf '%s\0' "${words[@]}" | head -c -1 >"$dir/line$((i++))"
      done <<'EOF'
--headless --frames 600 --save-dir /tmp/x
--headless --scene GamePlay --save-dir /tmp/x --script tests/e2e/scripts/level00.json
--frames 5 --screenshot shot.png --scenes-dir tests/e2e/data/desktop
--headless --network none --log log.txt --audio-out mix.wav
--version
--help
EOF
      ;;
  esac
}

# How big an input may grow: the mission scene is some 150 kB.
maxLen() {
  case "$1" in
    scene) echo 262144 ;;
    assets) echo 131072 ;;
    *) echo 16384 ;;
  esac
}

status=0
for t in "${TARGETS[@]}"; do
  bin="$BUILD/fuzz/fuzz_$t"
  if [ ! -x "$bin" ]; then
    echo "tools/fuzz.sh: no $bin; build it with: cmake --preset asan && cmake --build --preset fuzz" >&2
    exit 2
  fi
  seeds "$t"
  corpus="$BUILD/fuzz/corpus/$t"
  crashes="$BUILD/fuzz/crashes/$t"
  mkdir -p "$corpus" "$crashes"
  regressions=("$ROOT"/fuzz/regressions/"$t"/*)
  echo "== fuzz_$t: ${#regressions[@]} regression inputs, then $BUDGET s"
  if ! "$bin" -rss_limit_mb=2048 -timeout=60 "${regressions[@]}" >"$crashes/regressions.log" 2>&1; then
    echo "fuzz_$t: a regression input fails again:" >&2
    tail -40 "$crashes/regressions.log" >&2
    status=1
    continue
  fi
  if ! "$bin" -max_total_time="$BUDGET" -max_len="$(maxLen "$t")" -timeout=60 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$crashes/" \
      "$corpus" "$BUILD/fuzz/seeds/$t" "$ROOT/fuzz/regressions/$t" >"$crashes/run.log" 2>&1; then
    echo "fuzz_$t found a fault; the input is in $crashes/:" >&2
    tail -40 "$crashes/run.log" >&2
    status=1
    continue
  fi
  grep -E '^stat::number_of_executed_units|^Done' "$crashes/run.log" | tr '\n' ' '
  echo
done
exit "$status"
