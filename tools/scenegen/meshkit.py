"""Low-poly mesh building for the scene generators: parts of indexed triangles with normals,
vertex colours and uvs, made from boxes, frusta, ellipsoids, lathes and prisms under a transform
stack, and written as mesh assets (format: docs/scenes.md, "Mesh assets").

Winding: every triangle is stored so that cross(b - a, c - a) points the way of its normals (the
outward side), whatever order a primitive produced it in."""

import base64
import json
import math
import os
import struct

# ---------------------------------------------------------------- small vector and matrix maths


def add(a, b):
    return (a[0] + b[0], a[1] + b[1], a[2] + b[2])


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def mul(a, s):
    return (a[0] * s, a[1] * s, a[2] * s)


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def length(a):
    return math.sqrt(dot(a, a))


def normalize(a):
    n = length(a)
    return (a[0] / n, a[1] / n, a[2] / n) if n > 1e-12 else (0.0, 1.0, 0.0)


def lerp(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


IDENTITY = ((1, 0, 0, 0), (0, 1, 0, 0), (0, 0, 1, 0), (0, 0, 0, 1))


def matmul(a, b):
    return tuple(tuple(sum(a[i][k] * b[k][j] for k in range(4)) for j in range(4)) for i in range(4))


def translate(x, y, z):
    return ((1, 0, 0, x), (0, 1, 0, y), (0, 0, 1, z), (0, 0, 0, 1))


def scale(x, y=None, z=None):
    y = x if y is None else y
    z = x if z is None else z
    return ((x, 0, 0, 0), (0, y, 0, 0), (0, 0, z, 0), (0, 0, 0, 1))


def rot_x(deg):
    # Positive pitch turns +z down towards -y (the engine's convention).
    c, s = math.cos(math.radians(deg)), math.sin(math.radians(deg))
    return ((1, 0, 0, 0), (0, c, -s, 0), (0, s, c, 0), (0, 0, 0, 1))


def rot_y(deg):
    # Positive yaw turns +z towards +x.
    c, s = math.cos(math.radians(deg)), math.sin(math.radians(deg))
    return ((c, 0, s, 0), (0, 1, 0, 0), (-s, 0, c, 0), (0, 0, 0, 1))


def rot_z(deg):
    # Positive roll turns +x towards +y.
    c, s = math.cos(math.radians(deg)), math.sin(math.radians(deg))
    return ((c, -s, 0, 0), (s, c, 0, 0), (0, 0, 1, 0), (0, 0, 0, 1))


def euler(pitch, yaw, roll):
    """The engine's Euler rotation: roll, then pitch, then yaw."""
    return matmul(rot_y(yaw), matmul(rot_x(pitch), rot_z(roll)))


def about(pivot, m):
    """m applied about a pivot point."""
    return matmul(translate(*pivot), matmul(m, translate(-pivot[0], -pivot[1], -pivot[2])))


def apply(m, p):
    return (m[0][0] * p[0] + m[0][1] * p[1] + m[0][2] * p[2] + m[0][3],
            m[1][0] * p[0] + m[1][1] * p[1] + m[1][2] * p[2] + m[1][3],
            m[2][0] * p[0] + m[2][1] * p[1] + m[2][2] * p[2] + m[2][3])


def apply_dir(m, d):
    return (m[0][0] * d[0] + m[0][1] * d[1] + m[0][2] * d[2],
            m[1][0] * d[0] + m[1][1] * d[1] + m[1][2] * d[2],
            m[2][0] * d[0] + m[2][1] * d[1] + m[2][2] * d[2])


def apply_normal(m, n):
    # Inverse transpose of the 3x3 part, by cofactors (no need to divide: it is normalised).
    a = [[m[i][j] for j in range(3)] for i in range(3)]
    cof = [[a[(i + 1) % 3][(j + 1) % 3] * a[(i + 2) % 3][(j + 2) % 3] - a[(i + 1) % 3][(j + 2) % 3] * a[(i + 2) % 3][(j + 1) % 3]
            for j in range(3)] for i in range(3)]
    det = sum(a[0][j] * cof[0][j] for j in range(3))
    r = tuple(sum(cof[i][j] * n[j] for j in range(3)) for i in range(3))
    return normalize(r if det >= 0 else mul(r, -1))


def hex_color(h, a=1.0):
    h = h.lstrip("#")
    return (int(h[0:2], 16) / 255.0, int(h[2:4], 16) / 255.0, int(h[4:6], 16) / 255.0, a)


def shade(c, f):
    """A colour made lighter (f > 1) or darker (f < 1)."""
    c = hex_color(c) if isinstance(c, str) else c
    return (min(1.0, c[0] * f), min(1.0, c[1] * f), min(1.0, c[2] * f), c[3])


def as_color(c):
    if c is None:
        return (1.0, 1.0, 1.0, 1.0)
    if isinstance(c, str):
        return hex_color(c)
    return tuple(c) if len(c) == 4 else (c[0], c[1], c[2], 1.0)


# ---------------------------------------------------------------- parts and meshes


class Part:
    def __init__(self, name, material=0, pivot=None, parent=-1):
        self.name = name
        self.material = material
        self.pivot = pivot
        self.parent = parent
        self.positions, self.normals, self.colors, self.uvs, self.indices = [], [], [], [], []
        self.stack = [IDENTITY]

    # Transforms apply to every primitive added while they are pushed.
    def push(self, m):
        self.stack.append(matmul(self.stack[-1], m))
        return self

    def pop(self):
        self.stack.pop()
        return self

    def at(self, m):
        part = self

        class Scope:
            def __enter__(self):
                part.push(m)
                return part

            def __exit__(self, *a):
                part.pop()

        return Scope()

    def vertex(self, p, n, color, uv=(0.0, 0.0)):
        m = self.stack[-1]
        self.positions.append(apply(m, p))
        self.normals.append(apply_normal(m, n))
        self.colors.append(as_color(color))
        self.uvs.append(uv)
        return len(self.positions) - 1

    def tri(self, i, j, k):
        a, b, c = self.positions[i], self.positions[j], self.positions[k]
        n = add(add(self.normals[i], self.normals[j]), self.normals[k])
        if dot(cross(sub(b, a), sub(c, a)), n) < 0:
            j, k = k, j
        self.indices += [i, j, k]

    def quad(self, p, n, color, uvs=((0, 0), (1, 0), (1, 1), (0, 1))):
        """A flat quad of four corners in order around its edge, facing n (object space)."""
        ids = [self.vertex(p[i], n, color, uvs[i]) for i in range(4)]
        self.tri(ids[0], ids[1], ids[2])
        self.tri(ids[0], ids[2], ids[3])

    def box(self, center, size, color, faces="xXyYzZ", uv=None, colors=None):
        """An axis-aligned box (under the transform). faces: which sides to make (x = -x side,
        X = +x side, ...). uv: None for world units along each face, or (u0, v0, u1, v1) for every
        face. colors: optional per-face colours by face letter."""
        cx, cy, cz = center
        hx, hy, hz = size[0] / 2.0, size[1] / 2.0, size[2] / 2.0
        for f in faces:
            axis = "xyz".index(f.lower())
            sign = 1 if f.isupper() else -1
            n = [0, 0, 0]
            n[axis] = sign
            u_axis, v_axis = [(2, 1), (0, 2), (0, 1)][axis]
            h = (hx, hy, hz)
            corners = []
            for du, dv in ((-1, -1), (1, -1), (1, 1), (-1, 1)):
                p = [cx, cy, cz]
                p[axis] += sign * h[axis]
                p[u_axis] += du * h[u_axis]
                p[v_axis] += dv * h[v_axis]
                corners.append(tuple(p))
            if uv is None:
                uvs = [(c[u_axis], c[v_axis]) for c in corners]
            else:
                u0, v0, u1, v1 = uv
                uvs = [(u0, v1), (u1, v1), (u1, v0), (u0, v0)]
            c = colors.get(f, color) if colors else color
            self.quad(corners, tuple(n), c, uvs)

    def frustum(self, p0, p1, r0, r1, color, segments=8, caps=True, smooth=True, uv=None, r0z=None, r1z=None):
        """A tapered cylinder from p0 (radius r0) to p1 (radius r1); r0z/r1z make it elliptic."""
        axis = normalize(sub(p1, p0))
        # The ring's frame does not depend on which way the axis points, so that a texture lies
        # the same way round on a piece built downwards (a skirt) as on one built upwards.
        up = axis if (axis[1], axis[2], axis[0]) >= (0, 0, 0) else mul(axis, -1)
        ref = (1, 0, 0) if abs(up[0]) < 0.9 else (0, 0, 1)
        u = normalize(cross(up, ref))
        w = cross(up, u)
        r0z = r0 if r0z is None else r0z
        r1z = r1 if r1z is None else r1z
        u0, v0, u1, v1 = uv or (0, 0, 1, 1)
        ring0, ring1 = [], []
        for s in range(segments + 1):
            a = 2 * math.pi * s / segments
            ca, sa = math.cos(a), math.sin(a)
            q0 = add(p0, add(mul(u, ca * r0), mul(w, sa * r0z)))
            q1 = add(p1, add(mul(u, ca * r1), mul(w, sa * r1z)))
            radial = normalize(add(mul(u, ca / max(r0, 1e-6)), mul(w, sa / max(r0z, 1e-6))))
            slope = (r0 - r1) / max(length(sub(p1, p0)), 1e-6)
            n = normalize(add(radial, mul(axis, slope)))
            uu = u0 + (u1 - u0) * s / segments
            ring0.append((q0, n, (uu, v1)))
            ring1.append((q1, n, (uu, v0)))
        if smooth:
            i0 = [self.vertex(p, n, color, t) for p, n, t in ring0]
            i1 = [self.vertex(p, n, color, t) for p, n, t in ring1]
            for s in range(segments):
                self.tri(i0[s], i0[s + 1], i1[s + 1])
                self.tri(i0[s], i1[s + 1], i1[s])
        else:
            for s in range(segments):
                a, b, c, d = ring0[s][0], ring0[s + 1][0], ring1[s + 1][0], ring1[s][0]
                n = normalize(add(ring0[s][1], ring0[s + 1][1]))
                self.quad([a, b, c, d], n, color, [ring0[s][2], ring0[s + 1][2], ring1[s + 1][2], ring1[s][2]])
        if caps:
            for ring, p, n in ((ring0, p0, mul(axis, -1)), (ring1, p1, axis)):
                if (ring is ring0 and r0 <= 0) or (ring is ring1 and r1 <= 0):
                    continue
                c = self.vertex(p, n, color, ((u0 + u1) / 2, (v0 + v1) / 2))
                ids = [self.vertex(q, n, color, t) for q, _, t in ring]
                for s in range(segments):
                    self.tri(c, ids[s], ids[s + 1])

    def ellipsoid(self, center, radii, color, rings=6, segments=10, uv=None, uv_fn=None, cut=None):
        """An ellipsoid. uv_fn(lat, lon) -> (u, v) maps texture (lat -90..90, lon 0..360 from +z
        towards +x); otherwise uv is a rect spread over it. cut: drop rings below this latitude."""
        rx, ry, rz = radii
        u0, v0, u1, v1 = uv or (0, 0, 1, 1)
        lat0 = -90 if cut is None else cut
        grid = []
        for i in range(rings + 1):
            lat = lat0 + (90 - lat0) * i / rings
            row = []
            for j in range(segments + 1):
                lon = 360.0 * j / segments
                cl, sl = math.cos(math.radians(lat)), math.sin(math.radians(lat))
                d = (cl * math.sin(math.radians(lon)), sl, cl * math.cos(math.radians(lon)))
                p = (center[0] + rx * d[0], center[1] + ry * d[1], center[2] + rz * d[2])
                n = normalize((d[0] / rx, d[1] / ry, d[2] / rz))
                t = uv_fn(lat, lon) if uv_fn else (u0 + (u1 - u0) * j / segments, v1 - (v1 - v0) * i / rings)
                row.append(self.vertex(p, n, color, t))
            grid.append(row)
        for i in range(rings):
            for j in range(segments):
                a, b, c, d = grid[i][j], grid[i][j + 1], grid[i + 1][j + 1], grid[i + 1][j]
                if self.positions[a] != self.positions[b]:
                    self.tri(a, b, c)
                if self.positions[c] != self.positions[d]:
                    self.tri(a, c, d)
        if cut is not None:
            # Close the cut with a flat disc.
            y = center[1] + ry * math.sin(math.radians(lat0))
            c = self.vertex((center[0], y, center[2]), (0, -1, 0), color, ((u0 + u1) / 2, v1))
            for j in range(segments):
                self.tri(c, grid[0][j], grid[0][j + 1])

    def lathe(self, base, profile, color, segments=10, smooth=True, uv=None):
        """A solid of revolution about the vertical through base: profile [(radius, height), ...]
        from bottom to top; a zero radius closes it."""
        for k in range(len(profile) - 1):
            (ra, ya), (rb, yb) = profile[k], profile[k + 1]
            p0, p1 = add(base, (0, ya, 0)), add(base, (0, yb, 0))
            if abs(yb - ya) < 1e-9:
                # A flat ring: a disc between the radii.
                n = (0, 1, 0) if rb < ra else (0, -1, 0)
                for s in range(segments):
                    a0, a1 = 2 * math.pi * s / segments, 2 * math.pi * (s + 1) / segments
                    q = [add(p0, (ra * math.sin(a0), 0, ra * math.cos(a0))), add(p0, (ra * math.sin(a1), 0, ra * math.cos(a1))),
                         add(p0, (rb * math.sin(a1), 0, rb * math.cos(a1))), add(p0, (rb * math.sin(a0), 0, rb * math.cos(a0)))]
                    self.quad(q, n, color)
                continue
            self.frustum(p0, p1, max(ra, 1e-4), max(rb, 1e-4), color, segments, caps=False, smooth=smooth, uv=uv)
        r0, y0 = profile[0]
        r1, y1 = profile[-1]
        if r0 > 0:
            self.disc(add(base, (0, y0, 0)), r0, (0, -1, 0), color, segments)
        if r1 > 0:
            self.disc(add(base, (0, y1, 0)), r1, (0, 1, 0), color, segments)

    def disc(self, center, r, n, color, segments=10):
        ref = (1, 0, 0) if abs(n[0]) < 0.9 else (0, 0, 1)
        u = normalize(cross(n, ref))
        w = cross(n, u)
        c = self.vertex(center, n, color, (0.5, 0.5))
        ids = []
        for s in range(segments + 1):
            a = 2 * math.pi * s / segments
            ids.append(self.vertex(add(center, add(mul(u, r * math.cos(a)), mul(w, r * math.sin(a)))), n, color,
                                   (0.5 + 0.5 * math.cos(a), 0.5 + 0.5 * math.sin(a))))
        for s in range(segments):
            self.tri(c, ids[s], ids[s + 1])

    def prism(self, outline, y0, y1, color, top_color=None, uv=None):
        """A vertical prism over a convex outline [(x, z), ...] from y0 to y1."""
        n = len(outline)
        top = [(x, y1, z) for x, z in outline]
        bottom = [(x, y0, z) for x, z in outline]
        cx = sum(x for x, _ in outline) / n
        cz = sum(z for _, z in outline) / n
        for i in range(n):
            a, b = outline[i], outline[(i + 1) % n]
            side = normalize((b[1] - a[1], 0, -(b[0] - a[0])))
            mid = ((a[0] + b[0]) / 2 - cx, 0, (a[1] + b[1]) / 2 - cz)
            if dot(side, mid) < 0:
                side = mul(side, -1)
            w = math.hypot(b[0] - a[0], b[1] - a[1])
            self.quad([bottom[i], bottom[(i + 1) % n], top[(i + 1) % n], top[i]], side, color,
                      [(0, y0), (w, y0), (w, y1), (0, y1)] if uv is None else [(uv[0], uv[3]), (uv[2], uv[3]), (uv[2], uv[1]), (uv[0], uv[1])])
        for ring, ny, c in ((top, 1, top_color or color), (bottom, -1, color)):
            center = self.vertex((cx, ring[0][1], cz), (0, ny, 0), c, (cx, cz))
            ids = [self.vertex(p, (0, ny, 0), c, (p[0], p[2])) for p in ring] + []
            for i in range(n):
                self.tri(center, ids[i], ids[(i + 1) % n])

    def triangle(self, a, b, c, n, color, uvs=((0, 0), (1, 0), (0, 1))):
        i, j, k = self.vertex(a, n, color, uvs[0]), self.vertex(b, n, color, uvs[1]), self.vertex(c, n, color, uvs[2])
        self.tri(i, j, k)

    def merge(self, other, m=IDENTITY):
        """Adds another part's triangles, moved by m."""
        base = len(self.positions)
        full = matmul(self.stack[-1], m)
        for p, n, c, t in zip(other.positions, other.normals, other.colors, other.uvs):
            self.positions.append(apply(full, p))
            self.normals.append(apply_normal(full, n))
            self.colors.append(c)
            self.uvs.append(t)
        self.indices += [base + i for i in other.indices]

    def empty(self):
        return not self.indices


class Mesh:
    def __init__(self, name, pose=None):
        self.name = name
        self.parts = []
        self.pose = pose

    def part(self, name, material=0, pivot=None, parent=None):
        """The part of this name (made on first use; parts are looked up by name)."""
        for p in self.parts:
            if p.name == name:
                return p
        parent_index = -1
        if parent is not None:
            parent_index = [p.name for p in self.parts].index(parent)
        p = Part(name, material, pivot, parent_index)
        self.parts.append(p)
        return p

    def merge(self, other, m=IDENTITY, material_map=None):
        """Every part of another mesh added to the part of the same name here."""
        for op in other.parts:
            mat = material_map.get(op.material, op.material) if material_map else op.material
            self.part(op.name, mat).merge(op, m)

    def vertex_count(self):
        return sum(len(p.positions) for p in self.parts)

    def triangle_count(self):
        return sum(len(p.indices) for p in self.parts) // 3

    def to_json(self, uvs=True, colors=True):
        parts = []
        for p in self.parts:
            if p.empty():
                continue
            n = len(p.positions)
            d = {"name": p.name, "material": p.material,
                 "positions": b64("<%df" % (3 * n), [round(v, 4) for q in p.positions for v in q]),
                 "normals": b64("<%db" % (3 * n), [max(-127, min(127, int(round(v * 127)))) for q in p.normals for v in q])}
            if colors and any(c != (1.0, 1.0, 1.0, 1.0) for c in p.colors):
                d["colors"] = b64("<%dB" % (4 * n), [max(0, min(255, int(round(v * 255)))) for c in p.colors for v in c])
            if uvs:
                d["uvs"] = b64("<%df" % (2 * n), [round(v, 4) for t in p.uvs for v in t])
            d["indices"] = b64(("<%dH" if n <= 65536 else "<%dI") % len(p.indices), p.indices)
            if p.pivot is not None:
                d["pivot"] = [round(v, 4) for v in p.pivot]
            if p.parent >= 0:
                d["parent"] = p.parent
            parts.append(d)
        doc = {"parts": parts}
        if self.pose:
            doc["pose"] = self.pose
        return doc


def b64(fmt, values):
    return base64.b64encode(struct.pack(fmt, *values)).decode("ascii")


def write_mesh(out_dir, mesh, uvs=True):
    path = os.path.join(out_dir, "assets", "mesh", mesh.name + ".json")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        json.dump(mesh.to_json(uvs=uvs), f, separators=(",", ":"))
        f.write("\n")
