#!/usr/bin/env python3
"""Writes the front-end scenes: scenes/Splash.json, MainMenu.json, CharacterSelecton.json,
LevelSelection.json and the ads test screen Demo.json. Run as python3 tools/scenegen/frontend.py
[OUT] from any folder; OUT defaults to the repository's scenes/. The output is committed; the build never runs this."""

import sound
from gameplay import write, comp, obj, call, rect, button, shape, role, canvas, output_from_args, MIN_TOUCH
import people

C = [0.5, 0.5]
TASKS = ["Wake the children", "Breakfast and school bags", "School uniforms", "Serve breakfast", "The school bus",
         "Laundry", "The supermarket", "Shopping home", "Watering the plants", "To the park", "Home again",
         "Television", "Homework", "Dinner", "Bedtime"]
# What the level selection's task line says of a level (its `tasks`).
TASK_TEXTS = ["Wake Varuv and Vivov up.", "Ask the maid for breakfast, then take the school bags to the sofa.",
              "Dress the children in their school uniforms.", "Serve the children their breakfast.",
              "Walk the children to the school bus.", "Wash the dirty clothes.",
              "Drive to the supermarket, shop, drive back and have lunch.", "Bring the shopping home by car.",
              "Water the plants in the garden.", "Drive the children to the park.", "Drive the children home again.",
              "Switch on the television for the family.", "Help the children with their homework.",
              "Serve dinner.", "Go to sleep with the children."]
# The looks of Nana, in the order of the skin materials.
LOOKS = ["Rosy", "Honey", "Cocoa"]


def write_scene(file, doc):
    sound.wire_frontend(doc["name"], doc["objects"])
    write(file, doc)


def camera_and_light(pos=(0, 1.5, -5), rot=(5, 0, 0)):
    return [obj("Main Camera", list(pos), [comp("Camera")], tag="MainCamera", rot=list(rot)),
            obj("Sun", [0, 10, 0], [comp("Light")], rot=[50, 30, 0]),
            obj("RenderSettings", None, [comp("RenderSettings", {"sky": "DaySky"})])]


def loading_panel(name="Loading"):
    # The bar fills with the percentage the text shows (the progress loading sequence writes it).
    return obj(name, None, [rect([0, 0], [1, 1], [0, 0], [0, 0]), comp("Image", {"color": "#000000D0"})],
               [obj("Text", None, [rect(C, C, [0, 0], [600, 80]), comp("Text", {"text": "", "fontSize": 48, "color": "#FFFFFF"})]),
                obj("Bar", None, [rect(C, C, [0, 70], [520, 22]), comp("ProgressBar", {"source": "UI/%s/Text" % name})])],
               active=False)


def label(name, text, amin, amax, pos, size, font=32, colour="#000000"):
    return obj(name, None, [rect(amin, amax, pos, list(size)), comp("Text", {"text": text, "fontSize": font, "color": colour})])


def splash():
    write_scene("Splash.json", {"name": "Splash", "objects": camera_and_light() + [
        obj("AdService", None, [comp("AdmobScript")]),
        obj("AdsFacade", None, [comp("Ads", {"defaultBannerType": 1, "apkFor": 0})]),
        obj("Splash", None, [comp("Splash", {"internetcheck": "UI/NoInternet", "audioManager": "Sound"})]),
        obj("Sound", None, [comp("AudioManager"), comp("SoundSource", {"clip": "Click"})]),
        obj("UI", None, [canvas()], [
            obj("Picture", None, [rect([0, 0], [1, 1], [0, 0], [0, 0]), comp("Image", {"color": "#FFE0B2"})]),
            label("Title", "Nana's Day", C, C, [0, -40], [900, 140], 96, "#5D4037"),
            label("Publisher", "Quillfen", C, C, [0, 80], [600, 60], 36, "#5D4037"),
            obj("NoInternet", None, [rect([0.5, 1], [0.5, 1], [0, -120], [900, 80]), comp("Image", {"color": "#C62828"})],
                [label("Text", "No internet connection. Please connect to continue.", [0, 0], [1, 1], [0, 0], [0, 0], 30, "#FFFFFF")],
                active=False)])]})


# The top strip of every menu screen is left to the top banner (a smart banner is 50 pixels high
# on a 720-line screen, 90 on a 1080-line one): titles and corner buttons sit below it.
TOP = 160


def set_active(path, on):
    return call(path, "SceneObject", "SetActive", on)


def interactable(path, on):
    return call(path, "Button", "setInteractable", on)


def unpressable(b):
    """A button made by button() that starts unpressable."""
    for c in b["components"]:
        if c["type"] == "Button":
            c["fields"]["interactable"] = False
    return b


def small(b, font=22):
    """A button made by button() with a smaller label."""
    for c in b["components"]:
        if c["type"] == "Text":
            c["fields"]["fontSize"] = font
    return b


def load_scene(name):
    return {"type": "SceneManager", "op": "LoadScene", "arg": name}


def main_menu():
    M = "Menu"
    sound = ([0, 1], [0, 1], [160, -76], (240, MIN_TOUCH))
    # Nana close and tall, standing left of Play, clear of the buttons.
    write_scene("MainMenu.json", {"name": "Main Menu", "objects": camera_and_light((0, 1.1, -3.4), (0, 0, 0)) + [
        # Nana as she looks in the game: one renderer (the menu puts the chosen look on it).
        obj("Nana", [-1.5, 1, 0], None, [obj("Body", [0, -1, 0], [comp("MeshRenderer", {"mesh": "NanaFigure", "materials": ["Nana0"]})])],
            rot=[0, 180, 0]),
        obj(M, None, [comp("SoundSource"), comp("PopupView"), comp("Menu", {
            "loading": "UI/Loading", "LoadingText": "UI/Loading/Text", "CashText": "UI/Cash",
            "Skins": ["Skin0", "Skin1", "Skin2"], "PlayerRend": "Nana/Body", "PlayerMats": ["Nana0", "Nana1", "Nana2"],
            "soundOn": "UI/Muted/SoundOn", "soundOff": "UI/SoundOff", "soundImage": "UI/SoundOff",
            "soundOffSpr": "UI/Muted", "spr": ["sound_on", "sound_off"], "Clip": "Click"}),
            # The ads test screen by a key as well as by its entry.
            comp("KeyShortcut", {"key": "t", "onKey": [call("UI/AdsTest", "Button", "Click")]})]),
        obj("UI", None, [canvas(), comp("admobbanner")], [
            label("Title", "Nana's Day", [0.5, 0], [0.5, 0], [0, TOP], [900, 120], 80, "#5D4037"),
            label("Cash", "", [1, 0], [1, 0], [-180, TOP], [300, 60], 34),  # shown after a free-cash press
            button("Play", "Play", [call(M, "Menu", "Play")], C, C, [0, 120], (320, 110), "#2E7D32", extra=[role(primary=True)]),
            # The front end's own options (volume, window, interface), not the game's.
            button("Options", "Options", [], [0, 0], [0, 0], [136, TOP], (220, MIN_TOUCH), "#546E7A", extra=[role("options")]),
            # The sound switch: "SoundOff" (it turns the sound off) shows while the sound is on;
            # the marker "Muted" covers it while the sound is off and holds "SoundOn". Start-up
            # shows the marker by the volume, so the switch reads right when the menu comes back.
            button("SoundOff", "Sound: on", [call(M, "Menu", "VolumeOff"), set_active("UI/Muted", True)], *sound[:3],
                   sound[3], "#2E7D32"),
            obj("Muted", None, [rect(*sound[:3], list(sound[3])), comp("Image", {"color": "#455A64"})], [
                button("SoundOn", "Sound: off", [call(M, "Menu", "VolumeOn"), set_active("UI/Muted", False)],
                       [0, 0], [1, 1], [0, 0], (0, 0), "#78909C")], active=False),
            button("RateUs", "Rate us", [call(M, "Menu", "RateUs")], [1, 1], [1, 1], [-160, -76], (240, MIN_TOUCH)),
            button("MoreGames", "More games", [call(M, "Menu", "MoreGames")], [1, 1], [1, 1], [-160, -192], (240, MIN_TOUCH)),
            button("Privacy", "Privacy", [call(M, "Menu", "Privacy_Policy")], [1, 1], [1, 1], [-160, -308], (240, MIN_TOUCH)),
            button("FreeCash", "Free cash", [call(M, "Menu", "FreeCash_Fun")], [0, 1], [0, 1], [160, -192], (240, MIN_TOUCH)),
            small(button("AdsTest", "Ads test (T)", [load_scene("Demo")], [0.5, 1], [0.5, 1], [0, -60], (220, MIN_TOUCH),
                         "#90A4AE")),
            loading_panel()])]})


def character_selection():
    CS = "CharacterSelection"
    # Every look waits off to the right; "Right" brings one into view from there, "Left" takes it
    # out to the left, and played backwards each undoes its move. The arrows, which each press
    # makes unpressable, are pressable again once a slide has ended.
    rearm = [interactable("UI/Right", True), interactable("UI/Left", True)]
    seen, right, left = [0, 0.9, 0], [7, 0.9, 0], [-7, 0.9, 0]
    models = []
    for i in range(3):
        models.append(obj("Nana%d" % i, right, [
            comp("Tween", {"id": "Right", "kind": 0, "from": right, "to": seen, "duration": 0.45, "onComplete": rearm}),
            comp("Tween", {"id": "Left", "kind": 0, "from": seen, "to": left, "duration": 0.45, "onComplete": rearm})],
            [*[dict(o, rotation=[0, 180, 0]) for o in people.figure("NanaBody", "NanaHead", "Nana%d" % i, (0, -0.9, 0))],
             obj("Name", [1.25, 0.3, 0], [comp("Text3D", {"text": LOOKS[i], "color": "#3E2723"})])]))
    # The look in view stands large between the title and Select, its name beside it.
    write_scene("CharacterSelecton.json", {"name": "Character Selecton", "objects": camera_and_light((0, 1.0, -3.6), (0, 0, 0)) + [
        obj("Models", None, None, models),
        obj("Sparkle", [0, 2.2, 0], [shape("sphere", "Marker")], active=False, scale=[0.25, 0.25, 0.25]),
        obj(CS, None, [comp("SoundSource"), comp("Character_Selection", {
            "Loading": "UI/Loading", "skins": ["Skin0", "Skin1", "Skin2"], "RightBtn": "UI/Right", "LeftBtn": "UI/Left",
            "Partical": "Sparkle", "Mats": ["Nana0", "Nana1", "Nana2"],
            "Skins": ["Models/Nana0", "Models/Nana1", "Models/Nana2"], "Clip": "Click"})]),
        obj("UI", None, [canvas(), comp("admobbanner")], [
            label("Title", "Choose Nana's look", [0.5, 0], [0.5, 0], [0, TOP], [900, 100], 56, "#5D4037"),
            button("Left", "<", [call(CS, "Character_Selection", "Left")], [0, 0.5], [0, 0.5], [120, 0], (120, 120)),
            button("Right", ">", [call(CS, "Character_Selection", "Right")], [1, 0.5], [1, 0.5], [-120, 0], (120, 120)),
            button("Select", "Select", [call(CS, "Character_Selection", "Select")], [0.5, 1], [0.5, 1], [0, -120], (320, 110),
                   "#2E7D32", extra=[role(primary=True)]),
            button("Back", "Back", [call(CS, "Character_Selection", "Back")], [0, 1], [0, 1], [140, -64], (200, MIN_TOUCH), "#546E7A",
                   extra=[role("back")]),
            loading_panel()])]})


def level_selection():
    LS = "LevelSelection"
    # The panels sit in a row on a strip, one screen-width apart, so one is in view at a time.
    # A panel's "PanelIn" slides the strip until that panel is in the middle (from wherever the
    # strip is, so both arrows slide the right way) and brightens it; "PanelOut" dims it. Each
    # button starts unpressable: start-up makes the unlocked ones pressable, and a locked one shows
    # "Locked" while it is browsed. The arrows wait for the first panel's entrance.
    gap = 1400
    arm = [interactable("UI/Left", True), interactable("UI/Right", True)]
    panels = []
    for i in range(15):
        me = "UI/Levels/Level%d" % i
        panels.append(obj("Level%d" % i, None, [
            rect(C, C, [gap * i, 0], [420, 300]), comp("Image", {"color": "#FFF3E0"}),
            comp("CanvasGroup", {"alpha": 0.3}),
            comp("Button", {"interactable": False, "onClick": [call(LS, "LevelSelection", "PlayLevel", i)]}),
            role(primary=True),  # only the panel in view can be reached
            comp("Tween", {"id": "PanelIn", "kind": 0, "target": "UI/Levels", "fromCurrent": True, "to": [-gap * i, 0, 0],
                           "duration": 0.35, "easing": "OutCubic"}),
            comp("Tween", {"id": "PanelIn", "kind": 2, "fromCurrent": True, "toAlpha": 1.0, "duration": 0.35,
                           "onComplete": arm if i == 0 else []}),
            comp("Tween", {"id": "PanelOut", "kind": 2, "fromCurrent": True, "toAlpha": 0.3, "duration": 0.35}),
            comp("LockMark", {"button": me, "mark": me + "/Locked"})],
            [label("Number", "Level %d" % (i + 1), [0.5, 0], [0.5, 0], [0, 60], [400, 80], 48),
             label("Task", TASKS[i], [0.5, 0], [0.5, 0], [0, 150], [400, 60], 28),
             label("Hint", "Tap to play", [0.5, 1], [0.5, 1], [0, -50], [400, 50], 26, "#2E7D32"),
             obj("Locked", None, [rect([0, 0], [1, 1], [0, 0], [0, 0]), comp("Image", {"color": "#3E2723B0"})],
                 [label("Text", "Locked", [0, 1], [1, 1], [0, -50], [0, 60], 40, "#FFFFFF")])]))
    dots = []
    for i in range(15):
        dots.append(obj("Dot%d" % i, None, [rect([0, 0.5], [0, 0.5], [18 + 36 * i, 0], [20, 20]),
                                            comp("Image", {"color": "#BCAAA4"})],
                        [obj("On", None, [rect([0, 0], [1, 1], [0, 0], [0, 0]), comp("Image", {"color": "#5D4037"})],
                             active=False)]))
    write_scene("LevelSelection.json", {"name": "LevelSelection", "objects": camera_and_light() + [
        obj(LS, None, [comp("SoundSource"), comp("LevelSelection", {
            "loading": "UI/Loading", "LoadingText": "UI/Loading/Text", "CashText": "UI/Cash", "description": "UI/Description",
            "levels": "UI/Levels", "PlayBtn": "UI/Play", "tasks": TASK_TEXTS,
            "Level": ["UI/Levels/Level%d" % i for i in range(15)],
            "whiteSprite": ["UI/Dots/Dot%d/On" % i for i in range(15)], "Clip": "Click"})]),
        obj("UI", None, [canvas(), comp("admobbanner")], [
            obj("Picture", None, [rect([0, 0], [1, 1], [0, 0], [0, 0]), comp("Image", {"color": "#FFE0B2"})]),
            label("Title", "Choose a level", [0.5, 0], [0.5, 0], [0, TOP], [900, 100], 56, "#5D4037"),
            label("CashLabel", "Cash", [1, 0], [1, 0], [-180, TOP - 40], [300, 40], 26, "#5D4037"),
            label("Cash", "", [1, 0], [1, 0], [-180, TOP], [300, 60], 34),
            obj("Levels", None, [rect([0, 0], [1, 1], [0, 0], [0, 0])], panels),
            label("Description", "", C, C, [0, 200], [1000, 60], 32),
            obj("Dots", None, [rect(C, C, [0, 260], [36 * 15, 28])], dots),
            unpressable(button("Left", "<", [call(LS, "LevelSelection", "Left")], [0, 0.5], [0, 0.5], [120, 0], (120, 120))),
            unpressable(button("Right", ">", [call(LS, "LevelSelection", "Right")], [1, 0.5], [1, 0.5], [-120, 0],
                               (120, 120))),
            button("Play", "Play", [call(LS, "LevelSelection", "Play_Fun")], [0.5, 1], [0.5, 1], [0, -120], (320, 110),
                   "#2E7D32", active=False),
            button("Back", "Back", [call(LS, "LevelSelection", "BackButton")], [0, 1], [0, 1], [140, -64], (200, MIN_TOUCH), "#546E7A",
                   extra=[role("back")]),
            button("FreeCash", "Free cash", [call(LS, "LevelSelection", "FreeCash_Fun")], [1, 1], [1, 1], [-160, -64], (240, MIN_TOUCH)),
            loading_panel()])]})


def demo():
    """The ads test screen ("Demo"): five drop-down lists whose entries fire every kind of ad by
    their position, the build's store, and a way back. It carries its own ad service and facade on
    one object, so it also runs on its own (--scene Demo); reached from the menu, the ad service
    there is a second copy, which takes its object (and the facade on it) away before it starts."""
    D = "Demo"
    lists = [("IndividualDropDown", "DropDownForIndividualAds", "Full-screen ads",
              ["Choose an ad", "Interstitial", "Rewarded", "App open", "Rewarded interstitial"]),
             ("BannerDropDown", "DropDownForBanners", "Banners",
              ["Destroy all banners", "Top banner", "Smart banner at the top", "Custom banner"]),
             ("RewardedvideoDropDown", "DropDownForRewardedvideos", "Rewarded videos",
              ["Choose an ad", "App open", "(none)", "Rewarded"]),
             ("DevOpsDropDown", "DropDownForGamingBuddy", "Store and dialogs",
              ["Choose one", "Interstitial (ShowAds)", "Rate (store page)", "More games", "Rate-us dialog"]),
             ("InHouseDropDown", "DropDownForInHouseAds", "In-house ads", ["(none yet)"])]
    rows = []
    # A list whose first entry does nothing goes back to it after each choice, so the same ad can
    # be chosen again (a list only reports a change).
    resets = {"IndividualDropDown", "RewardedvideoDropDown", "DevOpsDropDown"}
    for n, (field, handler, title, options) in enumerate(lists):
        y = 250 + 68 * n
        rows.append(label(field + "Label", title, [0.5, 0], [0.5, 0], [-200, y], [360, 56], 28, "#3E2723"))
        rows.append(obj(field, None, [rect([0.5, 0], [0.5, 0], [200, y], [420, 56]), comp("Image", {"color": "#FFFFFF"}),
                                      comp("Dropdown", {"options": options, "value": 0,
                                                        "onValueChanged": [call(D, "Demo", handler)] + (
                                                            [call("UI/" + field, "Dropdown", "setValue", 0)]
                                                            if field in resets else [])})]))
    write("Demo.json", {"name": "Demo", "objects": camera_and_light() + [
        obj("AdServices", None, [comp("AdmobScript"), comp("Ads", {"defaultBannerType": 1, "apkFor": 0})]),
        obj(D, None, [comp("Demo", dict({f: "UI/" + f for f, _, _, _ in lists}, BuildName="UI/BuildName"))]),
        obj("UI", None, [canvas()], [
            obj("Picture", None, [rect([0, 0], [1, 1], [0, 0], [0, 0]), comp("Image", {"color": "#ECEFF1"})]),
            label("Title", "Ads test", [0.5, 0], [0.5, 0], [0, 120], [900, 80], 56, "#37474F"),
            label("BuildName", "", [0.5, 0], [0.5, 0], [0, 180], [600, 40], 28, "#607D8B"),
            label("Note", "Test ads from the offline test network. No reward changes the game.", [0.5, 1], [0.5, 1],
                  [0, -120], [1100, 40], 24, "#607D8B")] + rows + [
            button("Back", "Back", [load_scene("Main Menu")], [0, 1], [0, 1], [140, -64], (200, MIN_TOUCH), "#546E7A",
                   extra=[role("back")])])]})


def main():
    splash()
    main_menu()
    character_selection()
    level_selection()
    demo()


if __name__ == "__main__":
    output_from_args("Writes the front-end scenes.")
    main()
