#pragma once
// The look-through tour: pictures of every screen and of moments in several levels, for a person
// to look at and for a test to measure. The shots are data, the scenes folder's tour.json
// (written by tools/scenegen/tour.py):
//
//   {"shots": [{"name": "level06-drive",            file names: <name>-<width>x<height>.png
//               "scene": "GamePlay",                 loaded after the first scene of the build
//                                                    list (which holds the ad service), as in play
//               "settings": {"CurentLevel": 6},      stored values set before the scene loads
//               "network": "wifi",                   none, mobile or wifi (default wifi)
//               "popups": "dismiss",                 dismiss (answer "Later", "No", "Retry") or show
//               "steps": [...],                      an input script (app/Script.h) played first
//               "camera": {"position": [x, y, z], "lookAt": [x, y, z]},   optional free camera,
//                         or {"follow": "Player", "offset": [x, y, z]}: placed at the object plus
//                         the offset, looking at the object
//               "hide": ["City/Roof"],               objects switched off for the picture
//               "frames": 3,                         frames drawn before the picture is taken
//               "measure": 300,                      then this many more frames, timed (fps in
//                                                    shots.json and the log); 0: none
//               "sizes": [[1280, 720], [800, 600]]}]}  default [[1280, 720]]
//
// Besides the pictures, DIR/shots.json lists them with what a test needs to find things in them:
// the screen points under the player's feet, in its shadow and on lit ground beside it, and the
// rectangles of the larger texts.

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/Options.h"
#include "platform/Math.h"

namespace app {

struct TourShot {
    std::string name;
    std::string scene;
    std::vector<std::pair<std::string, int>> settings;
    std::string network = "wifi";
    bool showPopups = false;
    nlohmann::json steps = nlohmann::json::array();
    struct Camera {
        glm::vec3 position{0}, lookAt{0, 0, 1};
        std::string follow;  // when set, position is an offset from this object, which it looks at
    };
    std::optional<Camera> camera;
    std::vector<std::string> hide;
    int frames = 3;
    int measure = 0;
    std::vector<std::pair<int, int>> sizes{{1280, 720}};
};

// Null result and error naming the file, the shot and the field for an unusable list.
bool parseTour(const nlohmann::json& doc, const std::string& label, std::vector<TourShot>& shots,
               std::string& error);

class View;

// Plays every shot and writes the pictures and shots.json into options.tour. Needs the window's GL
// context and Dear ImGui. Pictures are taken with edge smoothing unless --antialiasing says
// otherwise. Returns the exit status: 0, or 1 when a shot failed (the others are still taken).
int runTour(const Options& options, const std::filesystem::path& exe, View& view);

}  // namespace app
