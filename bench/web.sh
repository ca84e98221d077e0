#!/usr/bin/env bash
# The browser build's figures (docs/performance.md): the download (gzip -9 of the page's code and
# scenes), the whole day from the splash under node against the native runner (best of N runs
# each), and the first frame in headless Chromium (tests/web/page_test.mjs measures it). Run after
# ./play --web --no-serve and a native build (build/default).
#
#   bench/web.sh [RUNS]
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
RUNS="${1:-5}"
PAGE="$ROOT/build/web/game/app/web/page"
NODE_RUNNER="$ROOT/build/web/game/app/web/nanaday-node.js"
NATIVE="$ROOT/build/default/app/nanaday"
for f in "$PAGE/index.html" "$NODE_RUNNER" "$NATIVE"; do
  [ -e "$f" ] || { echo "bench/web.sh: $f is missing (./play --web --no-serve; cmake --build --preset default)"; exit 1; }
done

echo "download, gzip -9:"
total=0
for f in index.html index.js index.wasm index.data; do
  raw=$(stat -c %s "$PAGE/$f")
  gz=$(gzip -9 -c "$PAGE/$f" | wc -c)
  total=$((total + gz))
  printf '  %-11s %9d bytes, %8d gzipped\n' "$f" "$raw" "$gz"
done
printf '  total                  %8d gzipped (%d KB)\n' "$total" $((total / 1024))

best() {  # best wall time of RUNS runs of the whole day
  local bestms=999999999 t0 t1 ms dir
  for _ in $(seq "$RUNS"); do
    dir="$(mktemp -d)"
    t0=$(date +%s%N)
    "$@" --headless --scenes-dir "$ROOT/scenes" --save-dir "$dir" --script "$ROOT/tests/e2e/scripts/whole_day.json" >/dev/null 2>&1
    t1=$(date +%s%N)
    rm -rf "$dir"
    ms=$(((t1 - t0) / 1000000))
    ((ms < bestms)) && bestms=$ms
  done
  echo "$bestms"
}
native=$(best "$NATIVE")
node=$(best node "$NODE_RUNNER")
echo "whole day, best of $RUNS: native ${native} ms, node ${node} ms ($(python3 -c "print(f'{$node/$native:.2f}')")x)"
if [ -f "$ROOT/build/web/shots/first-frame-ms.txt" ]; then
  echo "first frame in headless Chromium (last page test): $(cat "$ROOT/build/web/shots/first-frame-ms.txt") ms after the page began loading"
fi
