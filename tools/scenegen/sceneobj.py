"""Scene-file building blocks shared by the generators: objects, components, calls."""


def comp(type_, fields=None, enabled=None):
    c = {"type": type_}
    if enabled is not None:
        c["enabled"] = enabled
    if fields:
        c["fields"] = fields
    return c


def r4(v):
    """Numbers as written to scene files: whole numbers stay whole, others keep four decimals."""
    out = []
    for x in v:
        x = round(float(x), 4)
        out.append(int(x) if x == int(x) else x)
    return out


def obj(name, pos=None, comps=None, children=None, tag=None, active=None, rot=None, scale=None):
    o = {"name": name}
    if tag:
        o["tag"] = tag
    if active is not None:
        o["active"] = active
    if pos is not None:
        o["position"] = r4(pos)
    if rot is not None:
        o["rotation"] = r4(rot)
    if scale is not None:
        o["scale"] = r4(scale)
    if comps:
        o["components"] = comps
    if children:
        o["children"] = children
    return o


def call(target, type_, op, arg=None):
    c = {"target": target, "type": type_, "op": op}
    if arg is not None:
        c["arg"] = arg
    return c


def shape(kind, material=None):
    f = {"shape": kind}
    if material:
        f["materials"] = [material]
    return comp("MeshRenderer", f)


def mesh_renderer(mesh, materials):
    return comp("MeshRenderer", {"mesh": mesh, "materials": list(materials)})


def box_collider(size, center=(0, 0, 0), trigger=False, enabled=None):
    f = {"size": r4(size)}
    if any(center):
        f["center"] = r4(center)
    if trigger:
        f["isTrigger"] = True
    return comp("BoxCollider", f, enabled=enabled)
