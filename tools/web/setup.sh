#!/usr/bin/env bash
# Set-up of the browser build, sourced by ./play --web and ./test: installs Emscripten from Debian
# (as root; otherwise prints the apt line and stops), fetches the source packages of SDL2, Dear
# ImGui and Bullet through a private apt configuration under build/web/apt (its own sources list
# and state; the system's sources are never touched), builds them for wasm once into
# build/web/deps, then builds the game into build/web/game. Sets WEB_PAGE_DIR (the finished page)
# and WEB_NODE_RUNNER (the headless runner for node).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
WEB="$ROOT/build/web"
JOBS="${NANADAY_JOBS:-$(nproc)}"

web_install_packages() {
  local list=() missing=() p
  for f in "$@"; do mapfile -t -O "${#list[@]}" list < <(grep -v '^\s*\(#\|$\)' "$f"); done
  for p in "${list[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  ((${#missing[@]})) || return 0
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing Debian packages: ${missing[*]}"
    DEBIAN_FRONTEND=noninteractive apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
  else
    echo "Some Debian packages are missing. Run this once, then try again:"
    echo "  sudo apt-get install -y --no-install-recommends ${missing[*]}"
    exit 1
  fi
}
web_install_packages "$ROOT/tools/web/debian-packages.txt" "$ROOT/tools/debian-packages.txt"

# Emscripten's own tools are node programs that need Debian's node modules (acorn); a node from
# elsewhere does not look there.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"

# ---- the three source packages, fetched once
SRC="$WEB/src"
if [ ! -f "$SRC/.fetched" ]; then
  APT="$WEB/apt"
  mkdir -p "$APT/lists/partial" "$APT/cache/archives/partial" "$SRC"
  keyring=/usr/share/keyrings/debian-archive-keyring.gpg
  {
    echo "deb-src [signed-by=$keyring] http://deb.debian.org/debian bookworm main"
    echo "deb-src [signed-by=$keyring] http://deb.debian.org/debian bookworm-updates main"
    echo "deb-src [signed-by=$keyring] http://deb.debian.org/debian-security bookworm-security main"
  } >"$APT/sources.list"
  apt_private=(-o "Dir::Etc::SourceList=$APT/sources.list" -o "Dir::Etc::SourceParts=$APT/none"
               -o "Dir::State=$APT" -o "Dir::State::Lists=$APT/lists" -o "Dir::Cache=$APT/cache"
               -o "Dir::State::status=/var/lib/dpkg/status" -o "APT::Sandbox::User=$(id -un)"
               -o "Debug::NoLocking=1")
  echo "== fetching the source packages of SDL2, Dear ImGui and Bullet (private apt configuration in $APT)"
  apt-get "${apt_private[@]}" -qq update
  rm -rf "$SRC" && mkdir -p "$SRC"
  (cd "$SRC" && apt-get "${apt_private[@]}" -qq source libsdl2 imgui bullet >"$SRC/fetch.log" 2>&1) ||
    { cat "$SRC/fetch.log"; echo "nanaday: could not fetch the source packages"; exit 1; }
  touch "$SRC/.fetched"
fi
one_dir() {  # the single extracted folder of a source package
  local d=("$SRC"/$1-*/)
  [ -d "${d[0]}" ] || { echo "nanaday: no extracted source of $1 in $SRC (remove $SRC and retry)"; exit 1; }
  echo "${d[0]%/}"
}
SDL2_SOURCE="$(one_dir libsdl2)"
IMGUI_SOURCE="$(one_dir imgui)"
BULLET_SOURCE="$(one_dir bullet)"

# ---- the libraries for wasm, rebuilt when their recipe or sources change
DEPS="$WEB/deps"
stamp="$(cat "$ROOT/tools/web/deps/CMakeLists.txt" <(echo "$SDL2_SOURCE $IMGUI_SOURCE $BULLET_SOURCE") | sha256sum | cut -c1-16)"
if [ "$(cat "$DEPS/.stamp" 2>/dev/null)" != "$stamp" ]; then
  echo "== building SDL2, Dear ImGui, Bullet and stb for wasm into $DEPS"
  rm -rf "$DEPS" "$WEB/deps-build"
  emcmake cmake -S "$ROOT/tools/web/deps" -B "$WEB/deps-build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$DEPS" -DSDL2_SOURCE="$SDL2_SOURCE" -DIMGUI_SOURCE="$IMGUI_SOURCE" \
    -DBULLET_SOURCE="$BULLET_SOURCE" >/dev/null
  cmake --build "$WEB/deps-build" -j "$JOBS" --target install >/dev/null
  echo "$stamp" >"$DEPS/.stamp"
fi

# ---- the game
cd "$ROOT"
emcmake cmake --preset web >/dev/null
cmake --build --preset web -j "$JOBS"
WEB_PAGE_DIR="$WEB/game/app/web/page"
WEB_NODE_RUNNER="$WEB/game/app/web/nanaday-node.js"
