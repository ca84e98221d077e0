"""The family car and the school bus, each from a few sizes and colours.

The car's origin is the spot beside its driver's door (the car's own object, where level 7 puts
Nana and the car together); its body's middle is BODY from there. Its parts are separate objects
where they move: the four wheels (rolling and steering at draw time), the driver's door (swung by
the entry sequence about its hinge, the object's origin), the seated children on the back seat.
Local y 0 of the car's object rests at REST above the ground (what its suspension settles to)."""

import meshkit as mk

BODY = (1.5, 0.0, -0.5)   # the body's middle from the car's origin (the driver's spot)
REST = 1.027              # height of the car's origin over the ground when it stands
WHEEL_R = 0.35
WHEELS = {"WheelFL": (0.65, 0.9), "WheelFR": (2.35, 0.9), "WheelRL": (0.65, -1.9), "WheelRR": (2.35, -1.9)}
WHEEL_Y = -0.677          # the wheels' centres at rest, in the car's space
DOOR_HINGE = (0.6, -0.05, 0.5)
SEAT = (1.1, -0.35, -0.25)        # where Nana's body's middle sits when she drives
BACK_SEAT = (1.5, -0.45, -1.35)   # the top of the back seat's cushion, between the children

PAINT = "#C62828"
TRIM = "#2B2B2B"
INTERIOR = "#8D8275"
MATERIALS = ["CarPaint", "TintedGlass", "Tyre", "Chrome", "Lamp", "Fabric"]


def _parts(m):
    return {n: m.part(n, i) for i, n in enumerate(["paint", "glass", "trim", "chrome", "lamp", "interior"])}


def car_body():
    """Everything of the car that does not move, in the car's space (its origin at the driver's
    spot, y 0 at REST over the ground)."""
    m = mk.Mesh("CarBody")
    p = _parts(m)
    g = -REST                      # the ground
    cx, cz = BODY[0], BODY[2]
    w, half = 1.76, 2.0
    x0, x1 = cx - w / 2, cx + w / 2
    zb, zf = cz - half, cz + half  # back, front
    sill, belt, roof = g + 0.28, g + 0.86, g + 1.45
    # The lower body, in pieces so the driver's door can open out of its side.
    dz0, dz1 = DOOR_HINGE[2] - 1.1, DOOR_HINGE[2]
    p["paint"].box((cx + 0.06, (sill + belt) / 2, cz), (w - 0.12, belt - sill, 2 * half), PAINT, faces="XyzZY")
    p["paint"].box((x0 + 0.03, (sill + belt) / 2, (zb + dz0) / 2), (0.06, belt - sill, dz0 - zb), PAINT, faces="xX")
    p["paint"].box((x0 + 0.03, (sill + belt) / 2, (dz1 + zf) / 2), (0.06, belt - sill, zf - dz1), PAINT, faces="xX")
    # The nose and the tail slope in a little.
    p["paint"].box((cx, belt - 0.05, zf - 0.45), (w - 0.06, 0.1, 0.9), mk.shade(PAINT, 1.05), faces="Y")
    # Bumpers, sills, wheel arches.
    for z in (zb - 0.04, zf + 0.04):
        p["trim"].box((cx, sill + 0.1, z), (w + 0.04, 0.22, 0.1), TRIM)
    for z in (0.9, -1.9):
        for x in (x0 - 0.01, x1 + 0.01):
            p["trim"].box((x, g + 0.62, z), (0.04, 0.1, 0.9), TRIM)
    # The cabin: pillars, roof, windows (a trapezoid seen from the side).
    cz0, cz1 = zb + 0.35, zf - 1.25     # roof from back to front
    bz0, bz1 = zb + 0.05, zf - 0.85     # where the windows meet the belt line
    for x, inset in ((x0 + 0.08, 1), (x1 - 0.08, -1)):
        side = [(bz0, belt), (bz1, belt), (cz1, roof), (cz0, roof)]
        n = (-1 if inset > 0 else 1, 0, 0)
        quad = [(x, y, z) for z, y in side]
        p["glass"].quad(quad, n, "#FFFFFF")
        # The pillars between the windows.
        for zz in (bz0 + 0.05, (bz0 + bz1) / 2 - 0.1, bz1 - 0.08):
            top = cz0 + (zz - bz0) / (bz1 - bz0) * (cz1 - cz0)
            p["paint"].box((x + (0.01 if inset > 0 else -0.01), (belt + roof) / 2, (zz + top) / 2),
                           (0.05, roof - belt, 0.08), PAINT)
    p["paint"].box((cx, roof - 0.03, (cz0 + cz1) / 2), (w - 0.14, 0.06, cz1 - cz0), PAINT)
    # Windscreen and rear window, sloping.
    for (za, zr), n in (((bz1, cz1), (0, 0.6, 1)), ((bz0, cz0), (0, 0.6, -1))):
        p["glass"].quad([(x0 + 0.08, belt, za), (x1 - 0.08, belt, za), (x1 - 0.08, roof - 0.05, zr),
                         (x0 + 0.08, roof - 0.05, zr)], mk.normalize(n), "#FFFFFF")
    # Lights and a number plate.
    for x in (x0 + 0.22, x1 - 0.22):
        p["lamp"].box((x, belt - 0.15, zf + 0.005), (0.32, 0.13, 0.02), "#FFF8E1")
        p["lamp"].box((x, belt - 0.12, zb - 0.005), (0.3, 0.12, 0.02), "#E53935")
    p["interior"].box((cx, sill + 0.12, zf + 0.1), (0.5, 0.12, 0.02), "#FAFAFA")
    p["chrome"].box((cx, belt - 0.3, zf + 0.03), (0.8, 0.08, 0.03), "#BDBDBD")
    # Mirrors.
    for x, s in ((x0 - 0.1, -1), (x1 + 0.1, 1)):
        p["paint"].box((x, belt + 0.08, bz1 - 0.1), (0.16, 0.1, 0.06), PAINT)
    # Inside: the floor, seats, a dashboard and the wheel on the driver's side (left).
    p["interior"].box((cx, sill + 0.04, cz), (w - 0.16, 0.04, 2 * half - 0.4), "#4E4A45", faces="Y")
    seat_y = SEAT[1] - 0.12
    for x in (SEAT[0], 2 * cx - SEAT[0]):
        p["interior"].box((x, (sill + seat_y) / 2, SEAT[2]), (0.5, seat_y - sill, 0.5), INTERIOR)
        p["interior"].box((x, seat_y + 0.32, SEAT[2] - 0.28), (0.5, 0.65, 0.1), INTERIOR)
    p["interior"].box((cx, (sill + BACK_SEAT[1]) / 2, BACK_SEAT[2]), (w - 0.2, BACK_SEAT[1] - sill, 0.55), INTERIOR)
    p["interior"].box((cx, BACK_SEAT[1] + 0.3, BACK_SEAT[2] - 0.32), (w - 0.2, 0.62, 0.1), INTERIOR)
    p["interior"].box((cx, belt - 0.02, bz1 - 0.1), (w - 0.2, 0.16, 0.3), "#3A3631")
    wheel_at = (SEAT[0], belt + 0.02, bz1 - 0.32)
    with p["trim"].at(mk.about(wheel_at, mk.rot_x(-65))):
        p["trim"].lathe(wheel_at, [(0.17, 0), (0.17, 0.025), (0.14, 0.025), (0.14, 0.0)], TRIM, 14)
    p["trim"].frustum(wheel_at, (SEAT[0], belt - 0.1, bz1 - 0.1), 0.025, 0.025, TRIM, 6)
    return m


def car_door():
    """The driver's door, its hinge at the origin, the leaf along -z (shut), outside to -x."""
    m = mk.Mesh("CarDoor")
    p = _parts(m)
    g = -REST - DOOR_HINGE[1]
    sill, belt, roof = g + 0.28, g + 0.86, g + 1.4
    length = 1.1
    p["paint"].box((0.0, (sill + belt) / 2, -length / 2), (0.06, belt - sill, length), PAINT)
    p["glass"].quad([(-0.01, belt, -length + 0.05), (-0.01, belt, -0.25), (-0.01, roof - 0.1, -0.55),
                     (-0.01, roof - 0.1, -length + 0.05)], (-1, 0, 0), "#FFFFFF")
    p["chrome"].box((-0.04, belt - 0.12, -length + 0.18), (0.03, 0.04, 0.16), "#E0E0E0")
    p["interior"].box((0.035, (sill + belt) / 2, -length / 2), (0.01, belt - sill - 0.05, length - 0.1), "#6D6458", faces="X")
    return m


def wheel():
    """A wheel whose axle is the x axis through the origin: tyre, rim and hub."""
    m = mk.Mesh("CarWheel", pose={"kind": "wheel", "radius": WHEEL_R})
    p = _parts(m)
    r, wd = WHEEL_R, 0.24
    p["trim"].frustum((-wd / 2, 0, 0), (wd / 2, 0, 0), r, r, "#222222", 16, caps=False, smooth=False)
    for x, n in ((-wd / 2, -1), (wd / 2, 1)):
        p["trim"].disc((x, 0, 0), r, (n, 0, 0), "#262626", 16)
        p["chrome"].disc((x + n * 0.005, 0, 0), r * 0.62, (n, 0, 0), "#BDBDBD", 12)
        # Spokes, so the roll shows.
        for k in range(5):
            with p["trim"].at(mk.about((x, 0, 0), mk.rot_x(72 * k))):
                p["trim"].box((x + n * 0.008, r * 0.32, 0), (0.01, r * 0.5, 0.05), "#7A7A7A", faces="xX")
    return m


def bus():
    """The yellow school bus, facing +z with its door on its right (+x) near the front; its
    origin on the ground under its middle."""
    m = mk.Mesh("SchoolBus")
    p = _parts(m)
    w, length, h = 2.5, 10.0, 2.9
    yellow = "#F9A825"
    p["paint"].box((0, 0.3 + (h - 0.3) / 2, 0), (w, h - 0.3, length), yellow)
    p["paint"].box((0, h + 0.02, 0), (w - 0.2, 0.06, length - 0.4), mk.shade(yellow, 0.9))
    p["trim"].box((0, 0.75, 0), (w + 0.02, 0.12, length + 0.02), "#1B1B1B")
    p["trim"].box((0, 1.2, 0), (w + 0.02, 0.08, length + 0.02), "#1B1B1B")
    for z in (-length / 2 - 0.06, length / 2 + 0.06):
        p["trim"].box((0, 0.5, z), (w, 0.3, 0.12), "#333333")
    # Windows along both sides; the door on the right, at the front.
    for side in (-1, 1):
        for k in range(8):
            z = -length / 2 + 1.0 + k * 1.05
            if side > 0 and z > length / 2 - 1.8:
                continue
            p["glass"].box((side * (w / 2 + 0.005), 1.9, z), (0.01, 0.8, 0.85), "#FFFFFF", faces="xX")
    p["glass"].box((w / 2 + 0.006, 1.45, length / 2 - 1.3), (0.01, 2.1, 0.9), "#FFFFFF", faces="xX")  # the door
    p["trim"].box((w / 2 + 0.01, 1.45, length / 2 - 1.3), (0.01, 2.2, 0.04), "#1B1B1B", faces="xX")
    p["glass"].box((0, 1.9, length / 2 + 0.005), (w - 0.3, 1.0, 0.01), "#FFFFFF", faces="zZ")   # windscreen
    p["glass"].box((0, 1.9, -length / 2 - 0.005), (w - 0.5, 0.8, 0.01), "#FFFFFF", faces="zZ")
    for x in (-w / 2 + 0.3, w / 2 - 0.3):
        p["lamp"].box((x, 0.9, length / 2 + 0.01), (0.3, 0.2, 0.02), "#FFF8E1", faces="Z")
        p["lamp"].box((x, 0.9, -length / 2 - 0.01), (0.25, 0.25, 0.02), "#E53935", faces="z")
    p["interior"].box((0, 2.55, -length / 2 + 0.005), (1.6, 0.3, 0.01), "#1B1B1B", faces="z")  # a sign at the back
    # Wheels (the bus's roll well enough without turning).
    for z in (-length / 2 + 2.0, length / 2 - 2.2):
        for x in (-w / 2 + 0.15, w / 2 - 0.15):
            p["trim"].frustum((x - 0.15, 0.5, z), (x + 0.15, 0.5, z), 0.5, 0.5, "#222222", 14)
            p["chrome"].disc((x + (0.16 if x > 0 else -0.16), 0.5, z), 0.28, (1 if x > 0 else -1, 0, 0), "#BDBDBD", 10)
    return m


def meshes():
    # The body's object sits at BODY (its middle), so its mesh is moved by -BODY.
    body = mk.Mesh("CarBody")
    body.merge(car_body(), mk.translate(-BODY[0], -BODY[1], -BODY[2]))
    return [body, car_door(), wheel(), bus()]
