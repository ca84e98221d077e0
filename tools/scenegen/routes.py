#!/usr/bin/env python3
"""Walking routes for the level scripts (tests/e2e/scripts/levelNN.json): every "walk" step gets
the way points ("via") that lead Nana round the walls and furniture of the generated mission
scene, and every "driveTo" the way points of its road (town.ROUTES).

How: the solid box colliders of the scene (walls, furniture, fittings, fences, buildings; not the
car, whose body moves) are drawn into a grid of GRID units, grown by Nana's radius and a margin;
A* finds the shortest 8-way path from where the walk starts to its target, and the path is cut
down to the corners that straight lines cannot skip. A walk starts where the last one ended (or at
the level's spawn, or where Nana climbed out of the car).

    python3 tools/scenegen/routes.py [SCENES_DIR]          # rewrites the level scripts' way points
    python3 tools/scenegen/routes.py --check [SCENES_DIR]  # exit 1 when a script's are stale

Run after the scenes are generated (generate.py does it)."""

import heapq
import json
import math
import os
import sys

import town

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
SCRIPTS = os.path.join(ROOT, "tests", "e2e", "scripts")
GRID = 0.2
CLEARANCE = 0.5  # Nana's radius (0.4) and a margin: a 1.4-wide doorway leaves her a lane
BOUNDS = (-140.0, 140.0, -100.0, 30.0)  # x0, x1, z0, z1 of the walkable world

# Which road each drive of a level takes, by the drive's target.
DRIVES = {"Levels/6/1": "homeToMarket", "Levels/6/3/1": "marketToHome", "Levels/7/4": "marketToHome",
          "Levels/9/3": "homeToPark", "Levels/10/4": "parkToHome"}


# ---------------------------------------------------------------- the scene's geometry

def quat_euler(p, y, r):
    """The engine's Euler rotation as a 3x3 matrix (roll, then pitch, then yaw)."""
    import meshkit as mk
    m = mk.euler(p, y, r)
    return [[m[i][j] for j in range(3)] for i in range(3)]


def mat_mul(a, b):
    return [[sum(a[i][k] * b[k][j] for k in range(3)) for j in range(3)] for i in range(3)]


def mat_vec(a, v):
    return [sum(a[i][k] * v[k] for k in range(3)) for i in range(3)]


class Node:
    def __init__(self, doc, parent):
        self.doc = doc
        self.name = doc.get("name", "")
        self.parent = parent
        rot = doc.get("rotation", [0, 0, 0])
        self.local_rot = quat_euler(*rot)
        self.local_pos = doc.get("position", [0, 0, 0])
        self.local_scale = doc.get("scale", [1, 1, 1])
        if parent:
            self.rot = mat_mul(parent.rot, self.local_rot)
            sp = [self.local_pos[i] * parent.scale[i] for i in range(3)]
            off = mat_vec(parent.rot, sp)
            self.pos = [parent.pos[i] + off[i] for i in range(3)]
            self.scale = [parent.scale[i] * self.local_scale[i] for i in range(3)]
            self.path = (parent.path + "/" if parent.path else "") + self.name
            self.active = parent.active and doc.get("active", True)
            self.body = parent.body or any(c["type"] == "RigidBody" for c in doc.get("components", []))
        else:
            self.rot, self.pos, self.scale = self.local_rot, list(self.local_pos), list(self.local_scale)
            self.path = self.name
            self.active = doc.get("active", True)
            self.body = any(c["type"] == "RigidBody" for c in doc.get("components", []))
        self.children = [Node(c, self) for c in doc.get("children", [])]

    def walk(self):
        yield self
        for c in self.children:
            yield from c.walk()


class Scene(dict):
    """Nodes by their name path; looking up a path also takes child positions ("Levels/1/1/0"),
    a name first and a position when no child has that name, as the engine does."""

    def __init__(self, roots):
        super().__init__()
        self.roots = roots
        for r in roots:
            for n in r.walk():
                self.setdefault(n.path, n)

    def __missing__(self, path):
        segs = path.split("/")
        cur = next((r for r in self.roots if r.name == segs[0]), None)
        for seg in segs[1:]:
            if cur is None:
                break
            nxt = next((c for c in cur.children if c.name == seg), None)
            if nxt is None and seg.isdigit() and int(seg) < len(cur.children):
                nxt = cur.children[int(seg)]
            cur = nxt
        if cur is None:
            raise KeyError(path)
        return cur


def load_scene(scenes_dir):
    doc = json.load(open(os.path.join(scenes_dir, "GamePlay.json")))
    return Scene([Node(o, None) for o in doc["objects"]])


def solid_boxes(nodes):
    """World-axis boxes (x0, x1, z0, z1) of the solid colliders Nana bumps into."""
    boxes = []
    for n in list(nodes.values()):
        if n.body or n.path.startswith("Levels/"):
            continue
        for c in n.doc.get("components", []):
            if c["type"] != "BoxCollider" or c.get("enabled", True) is False:
                continue
            f = c.get("fields", {})
            if f.get("isTrigger"):
                continue
            size = f.get("size", [1, 1, 1])
            center = f.get("center", [0, 0, 0])
            hx, hy, hz = [abs(size[i] * n.scale[i]) / 2 for i in range(3)]
            cw = mat_vec(n.rot, [center[i] * n.scale[i] for i in range(3)])
            cx, cy, cz = [n.pos[i] + cw[i] for i in range(3)]
            if cy + hy < 0.1 or cy - hy > 1.8:
                continue  # over her head or under her feet
            # The box's extent along the world axes (rotations are multiples of 90 degrees here).
            ex = abs(n.rot[0][0]) * hx + abs(n.rot[0][1]) * hy + abs(n.rot[0][2]) * hz
            ez = abs(n.rot[2][0]) * hx + abs(n.rot[2][1]) * hy + abs(n.rot[2][2]) * hz
            boxes.append((cx - ex, cx + ex, cz - ez, cz + ez, n.path))
    return boxes


# ---------------------------------------------------------------- the grid and A*

class Grid:
    def __init__(self, boxes):
        x0, x1, z0, z1 = BOUNDS
        self.x0, self.z0 = x0, z0
        self.w = int((x1 - x0) / GRID) + 1
        self.h = int((z1 - z0) / GRID) + 1
        self.blocked = bytearray(self.w * self.h)
        r = CLEARANCE
        for bx0, bx1, bz0, bz1, _ in boxes:
            i0, i1 = self.ix(bx0 - r), self.ix(bx1 + r)
            j0, j1 = self.iz(bz0 - r), self.iz(bz1 + r)
            for j in range(max(0, j0), min(self.h, j1 + 1)):
                row = j * self.w
                for i in range(max(0, i0), min(self.w, i1 + 1)):
                    self.blocked[row + i] = 1

    def ix(self, x):
        return int(round((x - self.x0) / GRID))

    def iz(self, z):
        return int(round((z - self.z0) / GRID))

    def cell(self, x, z):
        return self.ix(x), self.iz(z)

    def point(self, i, j):
        return (round(self.x0 + i * GRID, 2), round(self.z0 + j * GRID, 2))

    def free(self, i, j):
        return 0 <= i < self.w and 0 <= j < self.h and not self.blocked[j * self.w + i]

    def nearest_free(self, i, j):
        """The free cell nearest to (i, j) (the goal of a walk may sit in a grown margin)."""
        if self.free(i, j):
            return i, j
        for r in range(1, 12):
            best = None
            for di in range(-r, r + 1):
                for dj in range(-r, r + 1):
                    if max(abs(di), abs(dj)) == r and self.free(i + di, j + dj):
                        d = di * di + dj * dj
                        if best is None or d < best[0]:
                            best = (d, i + di, j + dj)
            if best:
                return best[1], best[2]
        return None

    def line_free(self, a, b):
        """Whether the straight segment between two cells stays on free cells."""
        (i0, j0), (i1, j1) = a, b
        n = int(max(abs(i1 - i0), abs(j1 - j0)) * 2) + 1
        for k in range(n + 1):
            t = k / n
            if not self.free(int(round(i0 + (i1 - i0) * t)), int(round(j0 + (j1 - j0) * t))):
                return False
        return True

    def astar(self, start, goal):
        if start == goal:
            return [start]
        steps = [(1, 0, 1.0), (-1, 0, 1.0), (0, 1, 1.0), (0, -1, 1.0),
                 (1, 1, 1.4142), (1, -1, 1.4142), (-1, 1, 1.4142), (-1, -1, 1.4142)]
        gi, gj = goal

        def h(i, j):
            di, dj = abs(i - gi), abs(j - gj)
            return max(di, dj) + 0.4142 * min(di, dj)

        open_ = [(h(*start), 0.0, start)]
        came = {start: None}
        cost = {start: 0.0}
        while open_:
            _, g, cur = heapq.heappop(open_)
            if cur == goal:
                path = []
                while cur:
                    path.append(cur)
                    cur = came[cur]
                return path[::-1]
            if g > cost[cur]:
                continue
            ci, cj = cur
            for di, dj, c in steps:
                nxt = (ci + di, cj + dj)
                if not self.free(*nxt):
                    continue
                if di and dj and not (self.free(ci + di, cj) and self.free(ci, cj + dj)):
                    continue  # no squeezing diagonally between two blocked cells
                ng = g + c
                if ng < cost.get(nxt, 1e18):
                    cost[nxt] = ng
                    came[nxt] = cur
                    heapq.heappush(open_, (ng + h(*nxt), ng, nxt))
        return None

    def route(self, a, b):
        """Way points from world point a to world point b, without a and b themselves."""
        s = self.nearest_free(*self.cell(*a))
        g = self.nearest_free(*self.cell(*b))
        if s is None or g is None:
            raise RuntimeError("no free ground near %s or %s" % (a, b))
        path = self.astar(s, g)
        if path is None:
            raise RuntimeError("no way from %s to %s" % (a, b))
        # String pulling: keep a corner only when the line past it would cross something.
        corners = [path[0]]
        k = 0
        while k < len(path) - 1:
            far = k + 1
            for m in range(len(path) - 1, k, -1):
                if self.line_free(path[k], path[m]):
                    far = m
                    break
            corners.append(path[far])
            k = far
        pts = [self.point(*c) for c in corners[1:-1]]
        # The start and goal cells may have been moved out of a margin: lead through them too.
        if s != self.cell(*a):
            pts.insert(0, self.point(*s))
        if g != self.cell(*b):
            pts.append(self.point(*g))
        return [list(p) for p in pts]


# ---------------------------------------------------------------- the scripts

def xz(node):
    return (node.pos[0], node.pos[2])


def car_handle(nodes, car_at, car_yaw):
    """World position of the car's handle point with the car's origin at car_at."""
    h = nodes["Car/Handle"].local_pos
    rot = quat_euler(0, car_yaw, 0)
    off = mat_vec(rot, h)
    return (car_at[0] + off[0], car_at[1] + off[2])


def plan_level(level, steps, nodes, grid):
    """Fills in the way points of one level's walks and drives; returns the steps."""
    spawn = nodes["Levels/%d/0" % level]
    player = nodes["Player"]
    here = xz(player) if level == 0 else xz(spawn)
    car_node = nodes["Car"]
    car_at, car_yaw = xz(car_node), car_node.doc.get("rotation", [0, 0, 0])[1]
    placement = {7: "Levels/7/0", 10: "Levels/10/1"}.get(level)
    if placement:
        car_at, car_yaw = xz(nodes[placement]), nodes[placement].doc.get("rotation", [0, 0, 0])[1]
    out = []
    for s in steps:
        s = json.loads(json.dumps(s))
        if "walk" in s:
            w = s["walk"]
            to = w["to"]
            goal = car_handle(nodes, car_at, car_yaw) if to == "Car/Handle" else xz(nodes[to])
            via = grid.route(here, goal)
            if via:
                w["via"] = via
            else:
                w.pop("via", None)
            here = goal
        elif "driveTo" in s:
            d = s["driveTo"]
            road = DRIVES.get(d["to"])
            if road:
                d["via"] = [list(p) for p in town.ROUTES[road]]
                d["maxSpeed"] = town.DRIVE_SPEED
                # The car's origin is the driver's spot beside it: it stops a little off the target.
                d["within"] = max(d.get("within", 3), 4)
            target = xz(nodes[d["to"]])
            car_at = target
            # She climbs out beside the car, at its handle: about where the target is.
            here = target
        out.append(s)
    return out


def main(argv):
    check = "--check" in argv
    args = [a for a in argv if not a.startswith("--")]
    scenes = args[0] if args else os.path.join(ROOT, "scenes")
    nodes = load_scene(scenes)
    grid = Grid(solid_boxes(nodes))
    stale = 0
    for level in range(15):
        path = os.path.join(SCRIPTS, "level%02d.json" % level)
        doc = json.load(open(path))
        planned = plan_level(level, doc["steps"], nodes, grid)
        fresh = dict(doc)
        fresh["steps"] = planned
        text = json.dumps(fresh, indent=1) + "\n"
        old = open(path).read()
        if text != old:
            if check:
                print("tests/e2e/scripts/level%02d.json: its way points are not what routes.py finds" % level)
                stale += 1
            else:
                with open(path, "w") as f:
                    f.write(text)
    return 1 if stale else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
