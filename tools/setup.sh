#!/usr/bin/env bash
# Shared set-up of ./play and ./test: install the missing Debian packages (as root) or say which
# line to run, then configure and build the given preset. Sourced; sets BUILD_DIR.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
PRESET="${PRESET:-default}"

mapfile -t wanted < <(grep -v '^\s*\(#\|$\)' "$ROOT/tools/debian-packages.txt")
missing=()
for p in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if ((${#missing[@]})); then
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing Debian packages: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y --no-install-recommends "${missing[@]}"
  else
    echo "Some Debian packages are missing. Run this once, then try again:"
    echo "  sudo apt-get install -y --no-install-recommends ${missing[*]}"
    exit 1
  fi
fi

cd "$ROOT"
cmake --preset "$PRESET" >/dev/null
JOBS="${NANADAY_JOBS:-$(nproc)}"
cmake --build --preset "$PRESET" -j "$JOBS"
BUILD_DIR="$ROOT/build/$PRESET"
