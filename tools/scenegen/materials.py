"""Materials of the world's meshes. Most are white or nearly so: the meshes' vertex colours give
each piece its colour, the material its surface (a procedural pattern drawn by the renderer,
shine, glow)."""

MATERIALS = {
    # the house
    "Wallpaper": {"color": "#FFFFFF", "pattern": "wallpaper", "patternScale": 0.6},
    "Brick": {"color": "#FFFFFF", "pattern": "brick", "patternScale": 0.5},
    "Plaster": {"color": "#FFFFFF"},
    "Glass": {"color": [0.85, 0.95, 1.0, 0.35], "specular": 0.9, "doubleSided": True},
    "FloorWood": {"color": "#FFFFFF", "pattern": "wood", "patternScale": 1.2},
    "FloorTiles": {"color": "#FFFFFF", "pattern": "tiles", "patternScale": 0.6},
    "Carpet": {"color": "#FFFFFF", "pattern": "carpet", "patternScale": 0.8},
    "RoofTiles": {"color": "#FFFFFF", "pattern": "roof", "patternScale": 0.7},
    # furniture and things
    "Wood": {"color": "#FFFFFF", "pattern": "wood", "patternScale": 0.5},
    "Fabric": {"color": "#FFFFFF", "pattern": "fabric", "patternScale": 0.25},
    "Painted": {"color": "#FFFFFF", "specular": 0.2},
    "Ceramic": {"color": "#FFFFFF", "specular": 0.7},
    "Metal": {"color": "#FFFFFF", "pattern": "metal", "specular": 0.8},
    "Screen": {"color": "#FFFFFF", "specular": 0.9},
    "Lamp": {"color": "#FFF6D8", "emission": 0.8},
    # outside
    "Lawn": {"color": "#FFFFFF", "pattern": "grass", "patternScale": 2.0},
    "Asphalt": {"color": "#FFFFFF", "pattern": "road", "patternScale": 6.0},
    "Paving": {"color": "#FFFFFF", "pattern": "tiles", "patternScale": 1.0},
    "Concrete": {"color": "#FFFFFF", "pattern": "concrete", "patternScale": 2.0},
    "Leaves": {"color": "#FFFFFF", "pattern": "leaves", "patternScale": 0.7},
    "Bark": {"color": "#FFFFFF", "pattern": "wood", "patternScale": 0.4},
    "LakeWater": {"color": [0.25, 0.55, 0.8, 0.85], "pattern": "water", "patternScale": 3.0, "specular": 0.9},
    "Facade": {"color": "#FFFFFF", "pattern": "concrete", "patternScale": 1.5},
    "LitWindow": {"color": "#FFE9A8", "emission": 0.6},
    # what Nana carries
    "BagBlue": {"color": "#3F78C9", "pattern": "fabric", "patternScale": 0.2},
    "BagPink": {"color": "#E05A8C", "pattern": "fabric", "patternScale": 0.2},
    # vehicles
    "CarPaint": {"color": "#FFFFFF", "specular": 0.8},
    "Tyre": {"color": "#FFFFFF", "specular": 0.1},
    "Chrome": {"color": "#FFFFFF", "pattern": "metal", "specular": 1.0},
    "TintedGlass": {"color": [0.35, 0.45, 0.55, 0.55], "specular": 1.0, "doubleSided": True},
}


def write_all(write):
    for name, doc in MATERIALS.items():
        write("assets/material/%s.json" % name, doc)
