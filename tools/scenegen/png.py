"""A small RGBA canvas and PNG writer for the generated textures (skins and faces). Pixels are
painted with rectangles, ellipses, lines and seeded speckle; the file is written with zlib, so
the output is the same on every run."""

import random
import struct
import zlib


def rgba(c, a=255):
    if isinstance(c, str):
        c = c.lstrip("#")
        return (int(c[0:2], 16), int(c[2:4], 16), int(c[4:6], 16), int(c[6:8], 16) if len(c) == 8 else a)
    return tuple(c) if len(c) == 4 else (c[0], c[1], c[2], a)


class Canvas:
    def __init__(self, width, height, fill="#000000"):
        self.w, self.h = width, height
        self.px = bytearray(rgba(fill) * (width * height))

    def put(self, x, y, c, alpha=1.0):
        if 0 <= x < self.w and 0 <= y < self.h:
            i = 4 * (y * self.w + x)
            if alpha >= 1.0:
                self.px[i:i + 4] = bytes(c)
            else:
                for k in range(3):
                    self.px[i + k] = int(self.px[i + k] * (1 - alpha) + c[k] * alpha + 0.5)

    def get(self, x, y):
        i = 4 * (y * self.w + x)
        return tuple(self.px[i:i + 4])

    # Coordinates are in 0..1 of the canvas (u right, v down), so painters do not depend on size.
    def _box(self, u0, v0, u1, v1):
        return (int(round(u0 * self.w)), int(round(v0 * self.h)), int(round(u1 * self.w)), int(round(v1 * self.h)))

    def rect(self, u0, v0, u1, v1, c, alpha=1.0):
        x0, y0, x1, y1 = self._box(u0, v0, u1, v1)
        c = rgba(c)
        for y in range(max(0, y0), min(self.h, y1)):
            for x in range(max(0, x0), min(self.w, x1)):
                self.put(x, y, c, alpha)

    def ellipse(self, cu, cv, ru, rv, c, alpha=1.0):
        c = rgba(c)
        x0, y0, x1, y1 = self._box(cu - ru, cv - rv, cu + ru, cv + rv)
        for y in range(max(0, y0), min(self.h, y1 + 1)):
            for x in range(max(0, x0), min(self.w, x1 + 1)):
                du = ((x + 0.5) / self.w - cu) / ru
                dv = ((y + 0.5) / self.h - cv) / rv
                if du * du + dv * dv <= 1.0:
                    self.put(x, y, c, alpha)

    def line(self, u0, v0, u1, v1, width, c, alpha=1.0):
        steps = int(max(abs(u1 - u0) * self.w, abs(v1 - v0) * self.h) * 2) + 1
        for s in range(steps + 1):
            t = s / steps
            self.ellipse(u0 + (u1 - u0) * t, v0 + (v1 - v0) * t, width / 2, width / 2 * self.w / self.h, c, alpha)

    def arc(self, cu, cv, ru, rv, a0, a1, width, c):
        """Part of an ellipse outline, angles in degrees (0 = right, 90 = down)."""
        import math
        n = 24
        pts = [(cu + ru * math.cos(math.radians(a0 + (a1 - a0) * i / n)), cv + rv * math.sin(math.radians(a0 + (a1 - a0) * i / n)))
               for i in range(n + 1)]
        for (ua, va), (ub, vb) in zip(pts, pts[1:]):
            self.line(ua, va, ub, vb, width, c)

    def speckle(self, u0, v0, u1, v1, c, amount, seed, alpha=0.35):
        """Seeded dots over a region (fabric weave, hair strands)."""
        rnd = random.Random(seed)
        x0, y0, x1, y1 = self._box(u0, v0, u1, v1)
        c = rgba(c)
        for _ in range(int((x1 - x0) * (y1 - y0) * amount)):
            self.put(rnd.randrange(x0, max(x0 + 1, x1)), rnd.randrange(y0, max(y0 + 1, y1)), c, alpha)

    def stripes(self, u0, v0, u1, v1, c, period, width, vertical=False, alpha=1.0):
        x0, y0, x1, y1 = self._box(u0, v0, u1, v1)
        c = rgba(c)
        p = max(1, int(period * (self.w if vertical else self.h)))
        wd = max(1, int(width * (self.w if vertical else self.h)))
        for y in range(max(0, y0), min(self.h, y1)):
            for x in range(max(0, x0), min(self.w, x1)):
                k = (x - x0) if vertical else (y - y0)
                if k % p < wd:
                    self.put(x, y, c, alpha)

    def write(self, path):
        raw = b"".join(b"\x00" + bytes(self.px[4 * y * self.w:4 * (y + 1) * self.w]) for y in range(self.h))

        def chunk(kind, data):
            return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n")
            f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, 6, 0, 0, 0)))
            f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
            f.write(chunk(b"IEND", b""))
