#!/usr/bin/env python3
"""Writes the front-end scenes: scenes/Splash.json, MainMenu.json, CharacterSelecton.json and
LevelSelection.json. Run as python3 tools/scenegen/frontend.py [OUT] from any folder; OUT defaults
to the repository's scenes/. The output is committed; the build never runs this."""

from gameplay import write, comp, obj, call, rect, button, shape, output_from_args

C = [0.5, 0.5]
TASKS = ["Wake the children", "Breakfast and school bags", "School uniforms", "Serve breakfast", "The school bus",
         "Laundry", "The supermarket", "Shopping home", "Watering the plants", "To the park", "Home again",
         "Television", "Homework", "Dinner", "Bedtime"]


def camera_and_light(pos=(0, 1.5, -5), rot=(5, 0, 0)):
    return [obj("Main Camera", list(pos), [comp("Camera")], tag="MainCamera", rot=list(rot)),
            obj("Sun", [0, 10, 0], [comp("Light")], rot=[50, 30, 0])]


def loading_panel(name="Loading"):
    return obj(name, None, [rect([0, 0], [1, 1], [0, 0], [0, 0]), comp("Image", {"color": "#000000D0"})],
               [obj("Text", None, [rect(C, C, [0, 0], [600, 80]), comp("Text", {"text": "", "fontSize": 48, "color": "#FFFFFF"})])],
               active=False)


def label(name, text, amin, amax, pos, size, font=32, colour="#000000"):
    return obj(name, None, [rect(amin, amax, pos, list(size)), comp("Text", {"text": text, "fontSize": font, "color": colour})])


def splash():
    write("Splash.json", {"name": "Splash", "objects": camera_and_light() + [
        obj("AdService", None, [comp("AdmobScript")]),
        obj("AdsFacade", None, [comp("Ads", {"defaultBannerType": 1, "apkFor": 0})]),
        obj("Splash", None, [comp("Splash", {"internetcheck": "UI/NoInternet", "audioManager": "Sound"})]),
        obj("Sound", None, [comp("AudioManager"), comp("SoundSource", {"clip": "Click"})]),
        obj("UI", None, [comp("Canvas")], [
            obj("Picture", None, [rect([0, 0], [1, 1], [0, 0], [0, 0]), comp("Image", {"color": "#FFE0B2"})]),
            label("Title", "Nana's Day", C, C, [0, -40], [900, 140], 96, "#5D4037"),
            label("Publisher", "Quillfen", C, C, [0, 80], [600, 60], 36, "#5D4037"),
            obj("NoInternet", None, [rect([0.5, 1], [0.5, 1], [0, -120], [900, 80]), comp("Image", {"color": "#C62828"})],
                [label("Text", "No internet connection. Please connect to continue.", [0, 0], [1, 1], [0, 0], [0, 0], 30, "#FFFFFF")],
                active=False)])]})


def main_menu():
    M = "Menu"
    write("MainMenu.json", {"name": "Main Menu", "objects": camera_and_light() + [
        obj("Nana", [0, 1, 0], None, [obj("Body", [0, 0, 0], [shape("capsule", "Nana0")], scale=[0.8, 0.85, 0.8])]),
        obj(M, None, [comp("SoundSource"), comp("PopupView"), comp("Menu", {
            "loading": "UI/Loading", "LoadingText": "UI/Loading/Text", "CashText": "UI/Cash",
            "Skins": ["Skin0", "Skin1", "Skin2"], "PlayerRend": "Nana/Body", "PlayerMats": ["Nana0", "Nana1", "Nana2"],
            "soundOn": "UI/SoundOn", "soundOff": "UI/SoundOff", "soundImage": "UI/SoundOn", "soundOffSpr": "UI/SoundOff",
            "spr": ["sound_on", "sound_off"], "Clip": "Click"})]),
        obj("UI", None, [comp("Canvas")], [
            label("Title", "Nana's Day", [0.5, 0], [0.5, 0], [0, 90], [900, 120], 80, "#5D4037"),
            label("Cash", "", [1, 0], [1, 0], [-180, 60], [300, 60], 34),
            button("Play", "Play", [call(M, "Menu", "Play")], C, C, [0, 160], (320, 110), "#2E7D32"),
            button("SoundOn", "Sound on", [call(M, "Menu", "VolumeOff")], [0, 1], [0, 1], [160, -80], (240, 80), "#546E7A"),
            button("SoundOff", "Sound off", [call(M, "Menu", "VolumeOn")], [0, 1], [0, 1], [160, -80], (240, 80), "#90A4AE",
                   active=False),
            button("RateUs", "Rate us", [call(M, "Menu", "RateUs")], [1, 1], [1, 1], [-160, -80], (240, 80)),
            button("MoreGames", "More games", [call(M, "Menu", "MoreGames")], [1, 1], [1, 1], [-160, -180], (240, 80)),
            button("Privacy", "Privacy", [call(M, "Menu", "Privacy_Policy")], [1, 1], [1, 1], [-160, -280], (240, 80)),
            button("FreeCash", "Free cash", [call(M, "Menu", "FreeCash_Fun")], [0, 1], [0, 1], [160, -180], (240, 80)),
            loading_panel()])]})


def character_selection():
    CS = "CharacterSelection"
    models = []
    for i in range(3):
        x = 3.0 * i
        models.append(obj("Nana%d" % i, [x, 0.9, 0], [
            comp("Tween", {"id": "Right", "kind": 0, "from": [x, 0.9, 0], "to": [x - 3, 0.9, 0], "duration": 0.4}),
            comp("Tween", {"id": "Left", "kind": 0, "from": [x, 0.9, 0], "to": [x + 3, 0.9, 0], "duration": 0.4})],
            [obj("Body", [0, 0, 0], [shape("capsule", "Nana%d" % i)], scale=[0.8, 0.85, 0.8])]))
    write("CharacterSelecton.json", {"name": "Character Selecton", "objects": camera_and_light() + [
        obj("Models", None, None, models),
        obj("Sparkle", [0, 2, 0], [shape("sphere", "Marker")], active=False, scale=[0.2, 0.2, 0.2]),
        obj(CS, None, [comp("SoundSource"), comp("Character_Selection", {
            "Loading": "UI/Loading", "skins": ["Skin0", "Skin1", "Skin2"], "RightBtn": "UI/Right", "LeftBtn": "UI/Left",
            "Partical": "Sparkle", "Mats": ["Nana0", "Nana1", "Nana2"],
            "Skins": ["Models/Nana0", "Models/Nana1", "Models/Nana2"], "Clip": "Click"})]),
        obj("UI", None, [comp("Canvas")], [
            label("Title", "Choose Nana's look", [0.5, 0], [0.5, 0], [0, 80], [900, 100], 56, "#5D4037"),
            button("Left", "<", [call(CS, "Character_Selection", "Left")], [0, 0.5], [0, 0.5], [120, 0], (120, 120)),
            button("Right", ">", [call(CS, "Character_Selection", "Right")], [1, 0.5], [1, 0.5], [-120, 0], (120, 120)),
            button("Select", "Select", [call(CS, "Character_Selection", "Select")], [0.5, 1], [0.5, 1], [0, -120], (320, 110),
                   "#2E7D32"),
            button("Back", "Back", [call(CS, "Character_Selection", "Back")], [0, 0], [0, 0], [140, 60], (200, 80), "#546E7A"),
            loading_panel()])]})


def level_selection():
    LS = "LevelSelection"
    panels = []
    for i in range(15):
        x = 0
        panels.append(obj("Level%d" % i, None, [
            rect(C, C, [x, 0], [420, 300]), comp("Image", {"color": "#FFF3E0"}),
            comp("Button", {"onClick": [call(LS, "LevelSelection", "PlayLevel", i)]}),
            comp("Tween", {"id": "PanelIn", "kind": 1, "from": [0.6, 0.6, 0.6], "to": [1, 1, 1], "duration": 0.25}),
            comp("Tween", {"id": "PanelOut", "kind": 1, "from": [1, 1, 1], "to": [0.6, 0.6, 0.6], "duration": 0.25})],
            [label("Number", "Level %d" % (i + 1), [0.5, 0], [0.5, 0], [0, 60], [400, 80], 48),
             label("Task", TASKS[i], [0.5, 0], [0.5, 0], [0, 150], [400, 60], 28),
             obj("Locked", None, [rect([0, 0], [1, 1], [0, 0], [0, 0]), comp("Image", {"color": "#00000090"})],
                 [label("Text", "Locked", [0, 0], [1, 1], [0, 0], [0, 0], 40, "#FFFFFF")])],
            active=(i == 0)))
    write("LevelSelection.json", {"name": "LevelSelection", "objects": camera_and_light() + [
        obj(LS, None, [comp("SoundSource"), comp("LevelSelection", {
            "loading": "UI/Loading", "LoadingText": "UI/Loading/Text", "CashText": "UI/Cash", "description": "UI/Description",
            "levels": "UI/Levels", "PlayBtn": "UI/Play", "tasks": TASKS,
            "Level": ["UI/Levels/Level%d" % i for i in range(15)],
            "whiteSprite": ["UI/Levels/Level%d/Locked" % i for i in range(15)], "Clip": "Click"})]),
        obj("UI", None, [comp("Canvas")], [
            obj("Picture", None, [rect([0, 0], [1, 1], [0, 0], [0, 0]), comp("Image", {"color": "#FFE0B2"})]),
            label("Title", "Choose a level", [0.5, 0], [0.5, 0], [0, 70], [900, 100], 56, "#5D4037"),
            label("Cash", "", [1, 0], [1, 0], [-180, 60], [300, 60], 34),
            label("Description", "", [0.5, 1], [0.5, 1], [0, -240], [900, 60], 32),
            obj("Levels", None, [rect([0, 0], [1, 1], [0, 0], [0, 0])], panels),
            button("Left", "<", [call(LS, "LevelSelection", "Left")], [0, 0.5], [0, 0.5], [120, 0], (120, 120)),
            button("Right", ">", [call(LS, "LevelSelection", "Right")], [1, 0.5], [1, 0.5], [-120, 0], (120, 120)),
            button("Play", "Play", [call(LS, "LevelSelection", "Play_Fun")], [0.5, 1], [0.5, 1], [0, -120], (320, 110),
                   "#2E7D32", active=False),
            button("Back", "Back", [call(LS, "LevelSelection", "BackButton")], [0, 0], [0, 0], [140, 60], (200, 80), "#546E7A"),
            button("FreeCash", "Free cash", [call(LS, "LevelSelection", "FreeCash_Fun")], [0, 1], [0, 1], [160, -80], (240, 80)),
            loading_panel()])]})


def main():
    splash()
    main_menu()
    character_selection()
    level_selection()


if __name__ == "__main__":
    output_from_args("Writes the front-end scenes.")
    main()
