#!/usr/bin/env python3
"""Checks the include rules of the source tree:

- platform/ includes nothing of the game, app/, tools/, tests/, bench/ or scenes/;
- game folders include no window, rendering or input-device library (SDL, OpenGL, ImGui, X11, GLFW)
  and no Bullet header: physics lives behind platform/, the window in app/;
- only app/ sees a window library; only platform/ and bench/ see Bullet;
- the game folders include each other without circles.

    includes.py ROOT GAME_DIR...

Prints one line per broken rule (file:line: what) and exits 1 when there is any."""

import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".inl")
SKIP_DIRS = {"build", ".git", "node_modules"}
WINDOW = re.compile(r"^(SDL2?[/_.]|SDL\.h|GL/|GLES\d*/|EGL/|KHR/|imgui|X11/|GLFW/|wayland-)")
BULLET = re.compile(r"^(bt[A-Z]\w*\.h|Bullet\w*/|LinearMath/|bullet/)")
WINDOW_ALLOWED = {"app"}
BULLET_ALLOWED = {"platform", "bench"}
PLATFORM_MAY_INCLUDE = {"platform"}


def sources(root):
    for here, dirs, names in os.walk(root):
        dirs[:] = sorted(d for d in dirs if d not in SKIP_DIRS and not d.startswith("."))
        for n in sorted(names):
            if n.endswith(SOURCE_SUFFIXES):
                path = os.path.join(here, n)
                yield os.path.relpath(path, root).replace(os.sep, "/")


def includes(root, rel):
    with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            m = INCLUDE.match(line)
            if m:
                yield number, m.group(2)


def find_cycles(graph):
    """Strongly connected components with more than one folder (Tarjan), each sorted."""
    index, low, on_stack, stack, found = {}, {}, set(), [], []

    def visit(v):
        index[v] = low[v] = len(index)
        stack.append(v)
        on_stack.add(v)
        for w in sorted(graph.get(v, ())):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            component = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                component.append(w)
                if w == v:
                    break
            if len(component) > 1:
                found.append(sorted(component))

    for v in sorted(graph):
        if v not in index:
            visit(v)
    return found


def check(root, game_dirs):
    game_dirs = set(game_dirs)
    top_dirs = {d for d in os.listdir(root) if os.path.isdir(os.path.join(root, d))}
    problems = []
    edges = {}  # (from folder, to folder) -> first "file:line" that makes it
    for rel in sources(root):
        folder = rel.split("/")[0] if "/" in rel else ""
        for number, name in includes(root, rel):
            where = "%s:%d" % (rel, number)
            target = name.split("/")[0] if "/" in name else ""
            project = target in top_dirs
            if folder == "platform" and project and target not in PLATFORM_MAY_INCLUDE:
                problems.append("%s: the engine includes %s (platform/ includes only platform/)" % (where, name))
            if WINDOW.match(name) and folder not in WINDOW_ALLOWED:
                problems.append("%s: %s is a window or rendering library; only app/ includes one" % (where, name))
            if BULLET.match(name) and folder not in BULLET_ALLOWED:
                problems.append("%s: %s is a Bullet header; physics is reached through platform/" % (where, name))
            if folder in game_dirs and project and target not in game_dirs and target != "platform":
                problems.append("%s: game code includes %s (game folders include platform/ and each other)" % (where, name))
            if folder in game_dirs and target in game_dirs and target != folder:
                edges.setdefault((folder, target), where)
    graph = {}
    for a, b in edges:
        graph.setdefault(a, set()).add(b)
    for cycle in find_cycles(graph):
        inside = set(cycle)
        how = ["%s -> %s (%s)" % (a, b, w) for (a, b), w in sorted(edges.items()) if a in inside and b in inside]
        problems.append("game folders include each other in a circle: %s; %s" % (", ".join(cycle), "; ".join(how)))
    return problems


def main(argv):
    if len(argv) < 2:
        print("usage: includes.py ROOT GAME_DIR...", file=sys.stderr)
        return 2
    root, game_dirs = argv[0], argv[1:]
    missing = [d for d in game_dirs if not os.path.isdir(os.path.join(root, d))]
    if missing:
        print("includes.py: no such game folder under %s: %s" % (root, ", ".join(missing)), file=sys.stderr)
        return 2
    problems = check(root, game_dirs)
    for p in problems:
        print(p)
    if problems:
        print("%d include rule(s) broken" % len(problems))
        return 1
    print("include rules hold")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
