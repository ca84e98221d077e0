#!/usr/bin/env bash
# tests/package/check-deb.sh BUILD_DIR: builds the Debian package of a configured and built tree
# (./test uses the release preset's) into a temporary folder and checks it: control fields, no
# maintainer scripts, the exact file list with owners and modes, the checksums, and that the game
# unpacked from it plays the whole day headless and opens its window without being told where its
# scenes are. Installs nothing. Exit status 0 when every check held.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
if [ $# -ne 1 ] || [ ! -f "$1/CPackConfig.cmake" ]; then
  echo "usage: $0 BUILD_DIR (a configured and built tree with CPackConfig.cmake)" >&2
  exit 2
fi
BUILD="$(cd "$1" && pwd)"
WORK="$(mktemp -d "${TMPDIR:-/tmp}/nanaday-deb.XXXXXX")"
trap 'rm -rf "$WORK"' EXIT

failures=0
fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}

(cd "$BUILD" && cpack -G DEB -B "$WORK/out" >"$WORK/cpack.log" 2>&1) || {
  cat "$WORK/cpack.log" >&2
  echo "FAILED: cpack -G DEB" >&2
  exit 1
}
debs=("$WORK"/out/nanaday_*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
  echo "FAILED: expected one nanaday_*.deb in $WORK/out, found: $(ls "$WORK/out")" >&2
  exit 1
fi
DEB="${debs[0]}"
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$BUILD/CMakeCache.txt")"
arch="$(dpkg --print-architecture)"
field() { dpkg-deb -f "$DEB" "$1"; }

# Control fields.
[ "$(basename "$DEB")" = "nanaday_${version}_${arch}.deb" ] || fail "file name $(basename "$DEB")"
[ "$(field Package)" = nanaday ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version), the project's version is $version"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
[ "$(field Section)" = games ] || fail "Section: $(field Section)"
[ "$(field Priority)" = optional ] || fail "Priority: $(field Priority)"
[[ "$(field Maintainer)" =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] || fail "Maintainer: $(field Maintainer)"
description="$(field Description)"
[ "$(printf '%s\n' "$description" | wc -l)" -ge 3 ] || fail "Description needs a summary and a long text: $description"
printf '%s\n' "$description" | grep -q "Varuv and Vivov" || fail "Description: $description"
[ "$(field Recommends)" = xdg-utils ] || fail "Recommends: $(field Recommends) (xdg-utils opens the links)"
# Depends: the linked libraries as dpkg-shlibdeps found them, each with its version floor, and what
# the game opens at run time without linking to it (GL, the interface's fonts).
depends="$(field Depends)"
for want in 'libc6 (>= ' 'libstdc++6 (>= ' 'libsdl2-2.0-0 (>= ' 'libbullet' 'libstb0 (>= ' 'libfreetype6 (>= ' \
  'libgl1' 'fonts-quicksand' 'fonts-dejavu-core'; do
  [[ ", $depends," == *", $want"* ]] || fail "Depends lacks $want: $depends"
done
IFS=',' read -ra deps <<<"$depends"
for d in "${deps[@]}"; do
  name="$(echo "$d" | sed 's/^ *//; s/[ (].*//')"
  apt-cache show "$name" >/dev/null 2>&1 || fail "Depends names $name, which no Debian archive here offers"
done

# The control archive holds no maintainer scripts: installing runs nothing, and upgrading or
# removing never touches the players' stored progress.
mkdir "$WORK/control"
dpkg-deb -e "$DEB" "$WORK/control"
[ "$(cd "$WORK/control" && ls | sort | tr '\n' ' ')" = "control md5sums " ] ||
  fail "control archive holds: $(cd "$WORK/control" && ls | tr '\n' ' ')"

# The file list: exactly the program, its scenes and assets, the desktop entry, the icons and the
# manual page; owned by root, the program executable, everything else read-only.
{
  echo "-rwxr-xr-x root/root ./usr/bin/nanaday"
  echo "-rw-r--r-- root/root ./usr/share/applications/nanaday.desktop"
  for size in 16 22 24 32 48 64 128 256 512; do
    echo "-rw-r--r-- root/root ./usr/share/icons/hicolor/${size}x${size}/apps/nanaday.png"
  done
  echo "-rw-r--r-- root/root ./usr/share/icons/hicolor/scalable/apps/nanaday.svg"
  echo "-rw-r--r-- root/root ./usr/share/man/man6/nanaday.6.gz"
  (cd "$ROOT/scenes" && find . -type f ! -name '*.md' ! -name '*.py' | sed 's|^\./|-rw-r--r-- root/root ./usr/share/nanaday/scenes/|')
} | sort >"$WORK/expected"
dpkg-deb -c "$DEB" | awk '$1 !~ /^d/ {print $1, $2, $6}' | sort >"$WORK/files"
diff -u "$WORK/expected" "$WORK/files" >"$WORK/files.diff" || fail "file list (- expected, + in the package):
$(cat "$WORK/files.diff")"
dpkg-deb -c "$DEB" | awk '$1 ~ /^d/ && ($1 != "drwxr-xr-x" || $2 != "root/root") {print}' >"$WORK/dirs"
[ ! -s "$WORK/dirs" ] || fail "folders not drwxr-xr-x root/root: $(cat "$WORK/dirs")"

# Unpacked, the files match their checksums, the program is stripped and reports the package's
# version, and the desktop entry is valid and starts the program by name.
mkdir "$WORK/root"
dpkg-deb -x "$DEB" "$WORK/root"
(cd "$WORK/root" && md5sum --quiet -c "$WORK/control/md5sums") || fail "md5sums"
file "$WORK/root/usr/bin/nanaday" | grep -q ', stripped' || fail "usr/bin/nanaday is not stripped"
game="$WORK/root/usr/bin/nanaday"
[ "$("$game" --version)" = "nanaday $version" ] || fail "--version says \"$("$game" --version)\", the package is $version"
entry="$WORK/root/usr/share/applications/nanaday.desktop"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$entry" || fail "desktop-file-validate"
fi
exec_line="$(sed -n 's/^Exec=//p' "$entry")"
[ "$exec_line" = nanaday ] || fail "Exec=$exec_line"

# The unpacked game finds its own scenes (nothing tells it where) and plays the whole day, from
# the splash to the last level; then it opens its window from the desktop entry's Exec line.
mkdir "$WORK/save"
if ! (cd "$WORK" && PATH="$WORK/root/usr/bin:$PATH" $exec_line --headless --save-dir "$WORK/save" \
  --script "$ROOT/tests/e2e/scripts/whole_day.json" >"$WORK/day.log" 2>&1); then
  tail -20 "$WORK/day.log" >&2
  fail "the unpacked game did not play the whole day"
fi
grep -q "all held" "$WORK/day.log" || fail "the whole day's script did not report \"all held\""
if command -v xvfb-run >/dev/null; then
  if ! (cd "$WORK" && PATH="$WORK/root/usr/bin:$PATH" timeout 120 xvfb-run -a -s '-screen 0 1280x720x24' \
    $exec_line --frames 5 --screenshot "$WORK/shot.png" --save-dir "$WORK/save" >"$WORK/window.log" 2>&1); then
    tail -20 "$WORK/window.log" >&2
    fail "the unpacked game did not open its window"
  fi
  [ -s "$WORK/shot.png" ] || fail "no screenshot from the window"
  # The interface's typeface comes from the font packages it depends on, not a bitmap stand-in.
  grep -q "Font: Quicksand from /usr/share/fonts/" "$WORK/window.log" ||
    fail "the unpacked game did not find Quicksand: $(grep 'Font:' "$WORK/window.log")"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures package checks failed ($(basename "$DEB"))" >&2
  exit 1
fi
echo "Package $(basename "$DEB"): every check held"
