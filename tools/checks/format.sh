#!/usr/bin/env bash
# Checks that the project's C++ sources are as clang-format writes them with the root's .clang-format
# and names the files that are not; `tools/checks/format.sh --fix` formats them in place.
# Only the C++ files git tracks in this checkout are ever read or written (never symlinks, never
# anything outside it); outside a git checkout of the project it refuses to run.
# Exit status: 0 formatted (or fixed), 1 some files are not formatted, 2 it could not check.
set -euo pipefail

usage() {
  echo "usage: tools/checks/format.sh [--fix]" >&2
  exit 2
}
fix=0
case "$#:${1:-}" in
  0:) ;;
  1:--fix) fix=1 ;;
  *) usage ;;
esac

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd -P)"
top="$(git -C "$ROOT" rev-parse --show-toplevel 2>/dev/null || true)"
top="$( [ -n "$top" ] && cd "$top" && pwd -P || true)"
if [ -z "$top" ] || [ "$top" != "$ROOT" ] || [ ! -f "$ROOT/.clang-format" ] ||
   [ ! -f "$ROOT/tools/checks/format.sh" ]; then
  echo "format.sh: $ROOT is not a git checkout of the project; run tools/checks/format.sh from one" >&2
  exit 2
fi
if ! command -v clang-format >/dev/null; then
  echo "format.sh: clang-format is not installed (it is in tools/debian-packages.txt; ./test installs it)" >&2
  exit 2
fi
cd "$ROOT"

# Tracked regular files only (mode 100644/100755): a tracked symlink could point anywhere.
files=()
while IFS=$'\t' read -r -d '' meta path; do
  case "${meta%% *}" in 100644 | 100755) files+=("$path") ;; esac
done < <(git ls-files -z --stage -- '*.cpp' '*.h' '*.hpp' '*.cc' '*.inl')
# A tracked file deleted in the checkout is git's business, not clang-format's.
present=()
for f in "${files[@]}"; do
  if [ -f "$f" ] && [ ! -L "$f" ]; then present+=("$f"); fi
done
if [ "${#present[@]}" -eq 0 ]; then
  echo "format.sh: git tracks no C++ sources in $ROOT" >&2
  exit 2
fi

jobs="${NANADAY_JOBS:-$(nproc)}"
[[ "$jobs" =~ ^[1-9][0-9]*$ ]] || jobs="$(nproc)"
# One clang-format per file, each answering in one short line, so parallel runs cannot interleave:
# "ok", "bad" (not formatted) or "err" with clang-format's first complaint (an unreadable file, a
# style this clang-format does not understand), which must never pass as formatted.
one() {
  local mode="$1" style="$2" f msg rc
  shift 2
  for f; do
    rc=0
    if [ "$mode" = fix ]; then
      msg="$(clang-format "$style" -i -- "$f" 2>&1)" || rc=$?
    else
      msg="$(clang-format "$style" --dry-run --Werror -- "$f" 2>&1)" || rc=$?
    fi
    if [ "$rc" -eq 0 ]; then
      echo "ok $f"
    elif [ "$mode" = check ] && [[ "$msg" == *"[-Wclang-format-violations]"* ]]; then
      echo "bad $f"
    else
      echo "err $f: $(printf '%s\n' "$msg" | head -1)"
    fi
  done
}
export -f one
mode=check
[ "$fix" -eq 1 ] && mode=fix
answers="$(printf '%s\0' "${present[@]}" |
  xargs -0 -n 16 -P "$jobs" bash -c 'one "$@"' one "$mode" "--style=file:$ROOT/.clang-format")"
mapfile -t bad < <(sed -n 's/^bad //p' <<<"$answers" | sort)
mapfile -t err < <(sed -n 's/^err //p' <<<"$answers" | sort)
checked="$(grep -c -e '^ok ' -e '^bad ' -e '^err ' <<<"$answers" || true)"
if [ "${#err[@]}" -gt 0 ] || [ "$checked" -ne "${#present[@]}" ]; then
  echo "format.sh: clang-format could not $mode every file (${#err[@]} failed, $checked of ${#present[@]} answered):" >&2
  printf '  %s\n' "${err[@]:0:10}" >&2
  exit 2
fi
if [ "$fix" -eq 1 ]; then
  echo "format.sh: formatted ${#present[@]} C++ files"
  exit 0
fi
if [ "${#bad[@]}" -gt 0 ]; then
  echo "${#bad[@]} of ${#present[@]} C++ files are not formatted:"
  printf '  %s\n' "${bad[@]}"
  echo "Format them with: tools/checks/format.sh --fix"
  exit 1
fi
echo "format.sh: ${#present[@]} C++ files are formatted"
