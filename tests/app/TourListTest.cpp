// The look-through tour's shot list: what a shot may say, its defaults, and the messages for a
// list that cannot be used (the file, the shot and the field).
#include <gtest/gtest.h>

#include "app/Tour.h"

using app::TourShot;
using nlohmann::json;

// The first shot gives only a name and a scene, so what it holds beyond those are defaults; the
// second sets the optional fields to values that differ from the defaults.
TEST(TourList, ShotsGetTheirDefaultsAndKeepWhatTheySay) {
    json doc = json::parse(R"({"shots": [
        {"name": "menu", "scene": "Main Menu"},
        {"name": "level06-drive", "scene": "GamePlay", "settings": {"CurentLevel": 6}, "network": "none", "popups": "show",
         "steps": [{"wait": 1}], "camera": {"follow": "Player", "offset": [0, 6, -2]}, "hide": ["Roof"], "frames": 5,
         "measure": 100, "sizes": [[800, 600], [2560, 1440]]}]})");
    std::vector<TourShot> shots;
    std::string error;
    ASSERT_TRUE(app::parseTour(doc, "tour.json", shots, error)) << error;
    // An ASSERT, since the lines below index both shots.
    ASSERT_EQ(shots.size(), 2u);
    EXPECT_EQ(shots[0].network, "wifi");
    // Pop-ups are dismissed unless the shot says "show"; the field takes only those two words.
    EXPECT_FALSE(shots[0].showPopups);
    EXPECT_FALSE(shots[0].camera.has_value());
    EXPECT_EQ(shots[0].frames, 3);
    EXPECT_EQ(shots[0].measure, 0);
    EXPECT_EQ(shots[0].sizes, (std::vector<std::pair<int, int>>{{1280, 720}}));
    const TourShot& d = shots[1];
    EXPECT_EQ(d.settings, (std::vector<std::pair<std::string, int>>{{"CurentLevel", 6}}));
    EXPECT_EQ(d.network, "none");
    EXPECT_TRUE(d.showPopups);
    // Stops the test before an empty optional is dereferenced.
    ASSERT_TRUE(d.camera.has_value());
    EXPECT_EQ(d.camera->follow, "Player");
    // For a camera that follows an object, the list's "offset" is kept in the same field as a
    // fixed camera's "position".
    EXPECT_EQ(d.camera->position, glm::vec3(0, 6, -2));
    EXPECT_EQ(d.hide, (std::vector<std::string>{"Roof"}));
    EXPECT_EQ(d.frames, 5);
    EXPECT_EQ(d.measure, 100);
    EXPECT_EQ(d.sizes, (std::vector<std::pair<int, int>>{{800, 600}, {2560, 1440}}));
}

// The shot's name appears in brackets only once it has been read and accepted. The unknown field
// "zoom" is reported without "(a)" although the name is good, so unknown fields are looked for
// first.
TEST(TourList, AnUnusableListNamesTheShotAndTheField) {
    struct Case {
        const char* shot;
        const char* error;  // the message ends with this
    };
    // Each entry breaks one rule: 1.5 is not whole, 100x100 is under 320x240, 0 frames is under 1,
    // and a camera at the point it looks at has no direction.
    const Case cases[] = {
        {R"({"name": "a", "scene": "S", "zoom": 2})", "shots[0]: unknown field \"zoom\""},
        {R"({"scene": "S"})", "shots[0]: \"name\" must be a text"},
        {R"({"name": "a/b", "scene": "S"})",
         "shots[0]: \"name\" may hold letters, digits, '-' and '_' only (it names the picture files)"},
        {R"({"name": "a"})", "shots[0] (a): \"scene\" must be the name of a scene"},
        {R"({"name": "a", "scene": "S", "settings": {"Cash": 1.5}})",
         "shots[0] (a): settings.Cash: expected a 32-bit whole number"},
        {R"({"name": "a", "scene": "S", "sizes": [[100, 100]]})",
         "shots[0] (a): \"sizes\" entries are [width, height] from 320x240 to 4096x4096"},
        {R"({"name": "a", "scene": "S", "camera": {"position": [0, 1, 0], "lookAt": [0, 1, 0]}})",
         "shots[0] (a): camera: the camera looks at its own position"},
        {R"({"name": "a", "scene": "S", "frames": 0})",
         "shots[0] (a): \"frames\" is a whole number from 1 to 600"},
        {R"({"name": "a", "scene": "S", "popups": "answer"})", "shots[0] (a): \"popups\" is dismiss or show"},
    };
    for (const Case& c : cases) {
        // A fresh list and message for each case, so nothing left by the one before can make it
        // pass.
        std::vector<TourShot> shots;
        std::string error;
        // The shot is wrapped as the only entry of a list, which is why every expected message
        // says shots[0].
        EXPECT_FALSE(app::parseTour(json::parse(std::string(R"({"shots": [)") + c.shot + "]}"), "tour.json",
                                    shots, error))
            << c.shot;
        EXPECT_EQ(error, std::string("tour.json: ") + c.error) << c.shot;
    }
    // Two shots of one name would write the same pictures.
    std::vector<TourShot> shots;
    std::string error;
    EXPECT_FALSE(app::parseTour(
        json::parse(R"({"shots": [{"name": "a", "scene": "S"}, {"name": "a", "scene": "T"}]})"), "tour.json",
        shots, error));
    // The scenes differ, S and T, so the name alone makes the clash, and the later shot is the one
    // reported.
    EXPECT_EQ(error, "tour.json: shots[1]: a second shot named \"a\"");
    // A step the input script does not know is refused with the script's own message.
    EXPECT_FALSE(
        app::parseTour(json::parse(R"({"shots": [{"name": "a", "scene": "S", "steps": [{"jump": 1}]}]})"),
                       "tour.json", shots, error));
    // The error string is reused from the duplicate-name check, whose message holds neither "jump"
    // nor "(a)", so finding both proves it was written anew. Only fragments are compared because
    // the rest of the wording belongs to the input script.
    EXPECT_NE(error.find("jump"), std::string::npos) << error;
    EXPECT_NE(error.find("(a)"), std::string::npos) << error;
}
