"""Who is where, and what the camera looks at, in each cutscene; and the people a level shows
(the children asleep before Nana wakes them, at the table while they wait for breakfast, the
family on the sofa). The figures are the people's walker meshes held in a pose at draw time
(FigurePose); a staged Nana wears the look the player chose (PlayerLook).

Cutscene objects sit at the world's origin, so the positions here are world positions."""

import math

import interior
import people
import town
from sceneobj import obj, comp, shape

IN = interior.PLACES
OUT = town.PLACES
SEAT = 0.49  # the top of a chair's cushion


def height(person):
    return people.NANA_SHAPE["height"] if person == "Nana" else people.PEOPLE[person]["shape"]["height"]


def person(name, who, pos, yaw=0, pose=None, pitch=0, active=None, material=None):
    """A figure of `who` ("Nana" wears the player's look) with its feet at pos."""
    comps = []
    if pose and pose != "stand":
        comps.append(comp("FigurePose", {"pose": pose}))
    if who == "Nana":
        comps.append(comp("PlayerLook", {"source": "Player/Body"}))
        material = "Nana0"
    else:
        material = material or who
    return obj(name, pos, comps, people.figure(who + "Body", who + "Head", material), rot=[pitch, yaw, 0], active=active)


def seated(name, who, x, z, yaw, seat=SEAT):
    """On a chair at (x, z) facing yaw: the hips come down to the seat, the shins hang."""
    return person(name, who, (x, seat - 0.5 * height(who), z), yaw, "sit")


def asleep(name, who, x, z, yaw, mattress=0.5, blanket=None):
    """Lying on the back in a bed whose middle is (x, z) and whose head end lies towards -z of
    yaw; a blanket over all but the head."""
    H = height(who)
    # Feet towards the foot end; turned so that the head points to the head end, face up.
    fx, fz = _local(x, z, yaw, 0, 0.72 if H < 1.3 else 0.8)
    sleeper = person("Figure", who, (0, 0, 0))
    sleeper["components"] = [comp("FigurePose", {"pose": "lie"})] + sleeper.get("components", [])
    children = [sleeper]
    if blanket:
        # A cover from the feet to the chest, in the sleeper's own frame (its body along +y, its
        # front +z), so it lies over it; beside the figure, so a look put on her leaves it alone.
        children.append(obj("Blanket", (0, 0.4 * H, 0.01 * H), [shape("box", blanket)],
                            scale=[0.8 if H < 1.3 else 0.95, 0.86 * H, (0.2 if H < 1.3 else 0.26) * H]))
    return obj(name, (fx, mattress + 0.08 * H, fz), None, children, rot=[-90, yaw, 0])


def sitting_up(name, who, x, z, yaw, mattress=0.5):
    """Sitting up in bed with the legs along it, the back against the pillow (head end at -z of yaw)."""
    H = height(who)
    hx, hz = _local(x, z, yaw, 0, -0.55)
    return person(name, who, (hx, mattress + 0.04 - 0.5 * H, hz), yaw, "sitUp")


def _local(x, z, yaw, lx, lz):
    c, s = math.cos(math.radians(yaw)), math.sin(math.radians(yaw))
    return (x + lx * c + lz * s, z - lx * s + lz * c)


def look(frm, at):
    """Euler angles (pitch, yaw, 0) of a camera at frm looking at at."""
    dx, dy, dz = at[0] - frm[0], at[1] - frm[1], at[2] - frm[2]
    yaw = math.degrees(math.atan2(dx, dz))
    pitch = math.degrees(math.atan2(-dy, math.hypot(dx, dz)))
    return [round(pitch, 2), round(yaw, 2), 0]


def shot(t0, frm0, at0, t1, frm1, at1):
    """Camera keys gliding from one view to another."""
    return [{"time": t0, "position": [round(v, 3) for v in frm0], "rotation": look(frm0, at0)},
            {"time": t1, "position": [round(v, 3) for v in frm1], "rotation": look(frm1, at1)}]


# Where the children sleep (the middles of their beds, head ends to the north).
BEDS = {"Varuv": (-11.3, 6.8), "Vivov": (-7.6, 6.8)}
BLANKETS = {"Varuv": "BlanketBlue", "Vivov": "BlanketOrange", "Nana": "BlanketLilac"}
SOFA = [(-1.0, -2.9), (-0.2, -2.9), (0.6, -2.9)]
TABLE = IN["tableSeats"]


def kids_asleep(prefix=""):
    return [asleep(prefix + k, k, *BEDS[k], 180, blanket=BLANKETS[k]) for k in ("Varuv", "Vivov")]


def at_table(who_by_seat):
    return [seated(who, who, TABLE[i][0], TABLE[i][1], TABLE[i][2]) for i, who in who_by_seat]


def on_sofa(who_by_seat):
    return [seated(who, who, SOFA[i][0], SOFA[i][1], 180, seat=0.52) for i, who in who_by_seat]


def staging(length):
    """{cutscene: (cast objects, camera keys, extra tracks)} for every cutscene."""
    d = length
    kb = IN["kidsBeds"]
    S = {}
    S["Dareve1"] = ([], shot(0, (-4.75, 3.5, -20), (-4.75, 2, -8), d("Dareve1"), (-4.75, 3.0, -16), (-4.75, 1.8, -8)), [])
    # Morning: Nana sits up in her bed.
    S["DareveFirstTimeline"] = (
        [sitting_up("Nana", "Nana", -11.8, -4.5, 90, mattress=0.52)],
        shot(0, (-8.2, 2.1, -6.8), (-11.6, 1.0, -4.5), d("DareveFirstTimeline"), (-8.8, 1.8, -6.0), (-11.6, 1.0, -4.5)), [])
    # The children wake: sitting up in their beds, Nana at the foot ends.
    S["ChildWakeUp"] = (
        [sitting_up(k, k, *BEDS[k], 180) for k in ("Varuv", "Vivov")] +
        [person("Nana", "Nana", (kb[0], 0, kb[1] + 0.3), 0, "talk")],
        shot(0, (-9.45, 2.3, 2.4), (-9.45, 0.9, 6.4), d("ChildWakeUp"), (-9.45, 2.0, 3.2), (-9.45, 0.9, 6.4)), [])
    # Nana asks the maid to make breakfast.
    S["Maid1stTalk"] = (
        [person("Maid", "Maid", (IN["maid"][0], 0, IN["maid"][1]), 180, "talk"),
         person("Nana", "Nana", (IN["maidTalk"][0], 0, IN["maidTalk"][1] - 0.2), 0, "talk")],
        shot(0, (6.6, 1.8, 4.0), (9.0, 1.4, 5.8), d("Maid1stTalk"), (6.9, 1.7, 4.4), (9.0, 1.4, 5.8)), [])
    # The bus comes down the street to the stop; the children wait at the gate with their bags.
    bx, bz = OUT["bus"]
    S["SchoolBusArrived"] = (
        [],  # the children wait at the gate: the level's cast
        shot(0, (-9.0, 2.2, -16.4), (6.0, 1.4, -19.5), d("SchoolBusArrived"), (-8.5, 2.2, -16.0), (-2.0, 1.3, -19.5)),
        [{"target": "Levels/4/4", "keys": [{"time": 0, "position": [bx + 34, 0, bz], "rotation": [0, -90, 0]},
                                           {"time": d("SchoolBusArrived") * 0.85, "position": [bx, 0, bz], "rotation": [0, -90, 0]}]}])
    # They walk to the bus; Nana waves them off.
    S["ChildrenByeBye"] = (
        [person("Nana", "Nana", (OUT["busStop"][0], 0, OUT["busStop"][1]), -90, "wave")],
        shot(0, (0.5, 2.3, -15.2), (-5.5, 1.0, -17.8), d("ChildrenByeBye"), (-0.5, 2.0, -15.6), (-6.0, 1.0, -18.3)), [])
    # Back from school: the children at the front door (while Nana is at the market).
    S["KidsReturn"] = (
        [person("Varuv", "Varuv", (-5.2, 0, -9.5), 180, "wave"), person("Vivov", "Vivov", (-4.3, 0, -9.6), 180)],
        shot(0, (-4.75, 2.0, -14.0), (-4.75, 1.0, -9.5), d("KidsReturn"), (-4.75, 1.8, -12.5), (-4.75, 1.0, -9.5)), [])
    # Lunch at the dining table.
    family_lunch = at_table([(0, "Varuv"), (2, "Vivov"), (4, "Nana")])
    S["Lunch"] = (family_lunch, shot(0, (5.2, 2.2, -1.4), (8.2, 0.9, -3.6), d("Lunch"), (5.8, 2.0, -1.8), (8.2, 0.9, -3.6)), [])
    # The dirty clothes wait in the hall cupboard.
    S["Clothes_Machine"] = ([], shot(0, (-8.5, 2.0, 0.5), (-12.3, 0.8, 0.0), d("Clothes_Machine"), (-9.5, 1.8, 0.3),
                                     (-12.3, 0.8, 0.0)), [])
    pl = OUT["plants"]
    S["Water_Plant1"] = ([], shot(0, (-6.0, 2.6, -14.0), (pl[0], 0.3, pl[1]), d("Water_Plant1"), (-6.5, 2.2, -13.2),
                                  (OUT["wateringPot"][0], 0.3, OUT["wateringPot"][1])), [])
    S["Water_Plant2"] = (
        [person("Nana", "Nana", (pl[0] + 0.2, 0, pl[1] + 0.9), 180, "water")],
        shot(0, (-7.8, 1.9, -12.2), (pl[0], 0.6, pl[1]), d("Water_Plant2"), (-8.2, 1.7, -12.0), (pl[0], 0.6, pl[1])), [])
    car = OUT["car"]
    S["KidsWaiting_Car"] = ([], shot(0, (19.5, 2.2, -8.5), (16.0, 0.9, -2.8), d("KidsWaiting_Car"), (19.0, 2.0, -7.5),
                                     (16.0, 0.9, -2.8)), [])
    ps = OUT["parkStop"]
    S["ParkEnter"] = (
        [person("Varuv", "Varuv", (ps[0] - 6.0, 0, ps[1] - 6.0), 135, "wave"), person("Vivov", "Vivov", (ps[0] - 7.2, 0, ps[1] - 5.2), 120),
         person("Nana", "Nana", (ps[0] - 2.5, 0, ps[1] - 1.5), -120, "talk")],
        shot(0, (ps[0] + 1.5, 2.6, ps[1] + 1.5), (ps[0] - 6.5, 0.8, ps[1] - 5.5), d("ParkEnter"), (ps[0] + 0.5, 2.2, ps[1] + 0.5),
             (ps[0] - 6.5, 0.8, ps[1] - 5.5)), [])
    # The parents are home: at the front door, waving.
    S["MomDadReturn"] = (
        [person("Mum", "Mum", (-5.3, 0, -9.4), 180, "wave"), person("Dad", "Dad", (-4.2, 0, -9.4), 180)],
        shot(0, (-4.75, 2.0, -14.5), (-4.75, 1.2, -9.4), d("MomDadReturn"), (-4.75, 1.8, -13.0), (-4.75, 1.2, -9.4)), [])
    # The children run from the car to their parents in the drive.
    ds = OUT["driveStop"]
    kids_run = [person("Varuv", "Varuv", (ds[0] - 1.8, 0, ds[1] + 1.0), -60), person("Vivov", "Vivov", (ds[0] - 1.8, 0, ds[1] - 0.2), -60),
                person("Mum", "Mum", (ds[0] - 5.0, 0, ds[1] + 2.2), 90, "wave"), person("Dad", "Dad", (ds[0] - 5.2, 0, ds[1] + 0.8), 90)]
    dk = d("Kids_Return")
    S["Kids_Return"] = (
        kids_run,
        shot(0, (ds[0] - 2.5, 2.3, ds[1] - 6.0), (ds[0] - 3.0, 1.0, ds[1] + 1.0), dk, (ds[0] - 3.0, 2.1, ds[1] - 5.0),
             (ds[0] - 4.0, 1.0, ds[1] + 1.2)),
        [{"target": "AllCutscenesAssets/Kids_Return/Varuv", "keys": [
            {"time": 0, "position": [ds[0] - 1.8, 0, ds[1] + 1.0], "rotation": [0, -80, 0]},
            {"time": dk * 0.7, "position": [ds[0] - 4.3, 0, ds[1] + 1.9], "rotation": [0, -80, 0]}]},
         {"target": "AllCutscenesAssets/Kids_Return/Vivov", "keys": [
             {"time": 0, "position": [ds[0] - 1.8, 0, ds[1] - 0.2], "rotation": [0, -80, 0]},
             {"time": dk * 0.75, "position": [ds[0] - 4.4, 0, ds[1] + 0.6], "rotation": [0, -80, 0]}]}])
    # The family on the sofa: bored, then watching television.
    # (the family on the sofa is the level's cast)
    S["FamilyBored"] = ([], shot(0, (-0.2, 1.6, -6.6), (-0.2, 0.9, -2.9), d("FamilyBored"), (-0.6, 1.5, -6.2),
                                          (-0.2, 0.9, -2.9)), [])
    S["FamilyTvOn"] = (
        [],
        shot(0, (-0.2, 2.2, -0.6), (-0.2, 1.0, -7.6), d("FamilyTvOn"), (0.4, 2.0, -1.0), (-0.2, 1.1, -7.6)), [])
    # Homework at the children's desk.
    dc = IN["deskChair"]
    S["HomeWorkTime"] = (
        [],  # the children at the desk: the level's cast
        shot(0, (-7.6, 1.8, 3.6), (-6.5, 0.8, 1.6), d("HomeWorkTime"), (-7.3, 1.7, 3.4), (-6.5, 0.8, 1.6)), [])
    # Dinner: the maid brings the food; then the whole family at the table.
    S["DinnerOne"] = (
        [person("Maid", "Maid", (7.5, 0, 5.8), 180, "tray")],
        shot(0, (5.0, 1.9, 3.0), (7.5, 1.2, 5.8), d("DinnerOne"), (5.4, 1.8, 3.4), (7.5, 1.2, 5.8)), [])
    S["dinnerTwo"] = (
        at_table([(4, "Nana")]),  # Nana joins the family (the level's cast) at the table
        shot(0, (5.2, 2.3, -1.2), (8.2, 0.9, -3.6), d("dinnerTwo"), (5.8, 2.1, -1.6), (8.2, 0.9, -3.6)), [])
    # Night: the children asleep; then Nana lies down beside them.
    S["KidsSleepingNight"] = ([], shot(0, (-9.45, 2.6, 3.0), (-9.45, 0.5, 6.6), d("KidsSleepingNight"),
                                                  (-9.45, 2.3, 3.8), (-9.45, 0.5, 6.6)), [])
    S["GranySleep"] = (
        [obj("Mattress", (kb[0], 0.1, kb[1] - 0.4), [shape("box", "Mattress")], scale=[1.0, 0.2, 2.0]),
                         asleep("Nana", "Nana", kb[0], kb[1] - 0.4, 180, mattress=0.2, blanket=BLANKETS["Nana"])],
        shot(0, (-7.6, 2.4, 2.2), (-9.45, 0.4, 4.6), d("GranySleep"), (-8.0, 2.2, 2.8), (-9.45, 0.4, 4.8)), [])
    S["DressChangingTimeline"] = ([], shot(0, (-8.8, 1.9, 3.1), (-11.9, 0.9, 3.1), d("DressChangingTimeline"),
                                           (-9.4, 1.7, 3.1), (-11.9, 0.9, 3.1)), [])
    S["KidsWaitingForBreakfastTimeline"] = (
        [],  # the children at the table: the level's cast
        shot(0, (5.6, 2.1, -1.4), (8.2, 0.9, -3.2), d("KidsWaitingForBreakfastTimeline"), (6.0, 1.9, -1.8), (8.2, 0.9, -3.2)), [])
    S["SuperMarketTimeline"] = ([], shot(0, (19.0, 2.6, -13.0), (16.0, 0.8, -3.0), d("SuperMarketTimeline"), (18.0, 2.2, -11.0),
                                         (16.0, 0.8, -3.0)), [])
    return S


# Cutscenes that put their own figures where a level's cast lies: the cast goes when they begin.
HIDES_CAST = {"ChildWakeUp": 0}
# Cutscenes whose cast plays the maid: the one in the kitchen steps aside while they run.
STANDS_IN = {"Maid1stTalk": "Maid", "DinnerOne": "Maid"}


def level_casts():
    """{level: [objects]} appended to a level's content after its addressed children."""
    return {
        0: kids_asleep(),
        3: at_table([(0, "Varuv"), (2, "Vivov")]),
        4: [person("Varuv", "Varuv", (-5.2, 0, -15.6), 180, material="Uniform0"),
            person("Vivov", "Vivov", (-4.4, 0, -15.5), 180, material="Uniform1")],
        11: on_sofa([(0, "Varuv"), (1, "Mum"), (2, "Vivov")]) + [seated("Dad", "Dad", -2.75, -6.9, 90, seat=0.52)],
        12: [seated("Varuv", "Varuv", IN["deskChair"][0], IN["deskChair"][1] + 0.05, 180),
             person("Vivov", "Vivov", (IN["deskChair"][0] - 0.7, 0, IN["deskChair"][1] + 0.2), 150)],
        13: at_table([(0, "Varuv"), (1, "Mum"), (2, "Vivov"), (3, "Dad")]),
        14: kids_asleep(),
    }


MATERIALS = {
    "BlanketBlue": {"color": "#4F8FD8", "pattern": "fabric", "patternScale": 0.25},
    "BlanketOrange": {"color": "#F28B50", "pattern": "fabric", "patternScale": 0.25},
    "BlanketLilac": {"color": "#9575CD", "pattern": "fabric", "patternScale": 0.25},
    "Mattress": {"color": "#F5F5F0", "pattern": "fabric", "patternScale": 0.3},
}
