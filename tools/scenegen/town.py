"""Outside the house: the garden, the drive, the street with the school-bus stop, and the town
around it — the supermarket to the east, the park with its lake to the west — with the places
the levels use (PLACES) and the roads the drives follow (ROUTES).

    the street runs east-west along z = -21 (lanes at z = -19.5 westbound, -22.5 eastbound);
    the family's plot is x -15..19.5, z -16.5..10 (house, porch, garden, drive at x 14..18.5);
    the supermarket stands south of the street at x 56..80 behind its car park;
    the park lies south of the street at x -95..-50, its car park at x -62..-50, the lake beside it."""

STREET_Z = -21.0
STREET_HALF = 3.0
LANE_WEST = -19.5  # westbound lane (north half)
LANE_EAST = -22.5  # eastbound lane (south half)
STREET_X = (-130.0, 130.0)
SIDEWALK = 1.5

PLOT = {"x": (-15.0, 19.5), "z": (-16.5, 10.0)}
GATE = (-5.6, -3.9)            # x of the front gate in the plot's street fence
DRIVE = {"x": (14.0, 18.5), "z": (-16.5, 3.0)}

MARKET = {"x": (56.0, 80.0), "z": (-54.0, -40.0)}          # the supermarket building
MARKET_LOT = {"x": (54.0, 82.0), "z": (-39.0, -25.5)}      # its car park
MARKET_ENTRANCE = (66.0, 70.0)                            # x of its glass doors (north wall)
PARK = {"x": (-95.0, -50.0), "z": (-75.0, -27.0)}
PARK_LOT = {"x": (-62.0, -50.0), "z": (-38.0, -25.5)}
LAKE = {"x": (-80.0, -63.5), "z": (-60.0, -36.0)}

PLACES = {
    "porchSofa": (-2.6, -8.62),           # the sofa outside, against the house's south wall
    "bagDrops": [(-3.15, -9.75), (-2.05, -9.75)],
    "wateringPot": (-7.7, -9.6),
    "plants": (-10.6, -12.6),
    "busStop": (-2.5, -17.4),              # beside the shelter, clear of the children's way points
    "bus": (-2.4, LANE_WEST),              # the bus's middle; it points west, its door opens north
    "busDoor": (-6.0, -18.1),
    "walkers": [(-5.0, -14.6), (-4.4, -14.2)],  # on the front path, inside the gate
    "ways": [(-4.75, -16.3), (-5.7, -17.4), (-6.0, -17.95)],
    "car": (17.5, -3.0),                   # the car's origin: the driver's spot, east of the car
    "driveStop": (16.0, -8.5),
    "foodAtCar": [(14.6, -9.6), (14.6, -10.7)],
    "marketStop": (66.0, -31.5),
    "marketCar": (63.2, -31.0),            # level 7's placement: the driver's spot, car facing north
    "shoppingBag": (68.0, -44.0),          # the checkout inside the supermarket
    "checkHome": (30.0, STREET_Z),         # on the street home, past the market's turning
    "parkStop": (-56.0, -31.5),
    "parkCar": (-57.5, -32.0),             # level 10's placement, facing north
    "parkSpawn": (-58.5, -36.5),
}

DRIVE_SPEED = 11.0  # units per second the level scripts drive at in town (about 40 km/h)

# Drives as way points (x, z) the scripts steer through; the car keeps to the left-hand lane.
ROUTES = {
    "homeToMarket": [(16.0, -14.0), (17.5, LANE_EAST), (30.0, LANE_EAST), (58.0, LANE_EAST), (64.0, -27.0)],
    "marketToHome": [(65.0, -25.0), (60.0, LANE_WEST), (22.0, LANE_WEST), (16.6, -16.5), (16.3, -12.0)],
    "homeToPark": [(16.0, -14.0), (14.5, LANE_WEST), (-20.0, LANE_WEST), (-50.0, LANE_WEST), (-56.5, -25.0)],
    "parkToHome": [(-57.0, -24.0), (-50.0, LANE_EAST), (10.0, LANE_EAST), (15.8, -17.0), (16.2, -12.0)],
}


# ---------------------------------------------------------------- scene objects

from sceneobj import obj, comp, shape, box_collider  # noqa: E402


def _solid(x0, x1, z0, z1, h, y0=0.0):
    return box_collider((x1 - x0, h, z1 - z0), ((x0 + x1) / 2, y0 + h / 2, (z0 + z1) / 2))


def market_walls():
    """The supermarket's walls as solid boxes, open at its glass doors."""
    (x0, x1), (z0, z1) = MARKET["x"], MARKET["z"]
    e0, e1 = MARKET_ENTRANCE
    t, h = 0.4, 5.0
    return [_solid(x0, x1, z0, z0 + t, h), _solid(x0, x0 + t, z0, z1, h), _solid(x1 - t, x1, z0, z1, h),
            _solid(x0, e0, z1 - t, z1, h), _solid(e1, x1, z1 - t, z1, h)]


def outside_objects():
    """What stands outside the house from the start: the street and the family's plot."""
    import townmesh
    return [townmesh.street().objects(), townmesh.plot().objects()]


def city_objects():
    """The town, switched on when the mission starts: the houses and shops along the street, the
    supermarket, the park and its lake (whose surface "waterPlane" fails a level)."""
    import townmesh
    from sceneobj import mesh_renderer
    (lx0, lx1), (lz0, lz1) = LAKE["x"], LAKE["z"]
    lake = ((lx0 + lx1) / 2, (lz0 + lz1) / 2)
    areas = [a.objects() for a in townmesh.neighbourhood()] + [townmesh.park().objects()]
    market = townmesh.supermarket().objects()
    market["components"] += market_walls()
    return obj("City", None, None, areas + [
        market,
        obj("Lake", None, [mesh_renderer("LakeWater", ["LakeWater"])], [
            obj("waterPlane", (lake[0], 0, lake[1]), [box_collider((lx1 - lx0, 1, lz1 - lz0), trigger=True)])])],
        active=False)


def meshes():
    import townmesh
    return [a.mesh for a in townmesh.areas()] + [townmesh.lake_surface()]
