#!/usr/bin/env bash
# The browser build's checks, run by ./test after the native pass (which built build/default):
# builds the page and the node runner (tools/web/setup.sh), plays the whole day and every level
# under node against the native runner, then opens the page in headless Chromium (Debian's) and
# taps through to level 1 (tests/web/page_test.mjs; screenshots in build/web/shots).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source "$ROOT/tools/web/setup.sh"
web_install_packages "$ROOT/tests/web/debian-packages.txt"

echo "== the browser build's runner under node against the native runner"
python3 "$ROOT/tests/web/compare_node.py" "$ROOT/build/default/app/nanaday" "$WEB_NODE_RUNNER" \
  "$ROOT/scenes" "$ROOT/tests/e2e/scripts" --jobs "$JOBS"

echo "== the page in headless Chromium"
NPM_DIR="$ROOT/build/web/npm"
if [ ! -d "$NPM_DIR/node_modules/playwright-core" ]; then
  # The driver only: it never fetches a browser of its own (Debian's chromium is used).
  mkdir -p "$NPM_DIR"
  (cd "$NPM_DIR" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm install --no-audit --no-fund --silent playwright-core@1.66)
fi
NODE_PATH="$NPM_DIR/node_modules" node "$ROOT/tests/web/page_test.mjs" "$WEB_PAGE_DIR" "$ROOT/build/web/shots"
