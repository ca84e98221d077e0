// The real mission scene loaded in a test world: things the level scripts do not look at.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/Script.h"
#include "platform/Log.h"
#include "platform/NavMarkers.h"
#include "platform/Physics.h"
#include "platform/Rendering.h"
#include "platform/WalkingBody.h"
#include "platform/World.h"
#include "vehicles/DriveVehical.h"
#include "vehicles/GameControl.h"

using namespace engine;

namespace {
struct MissionScene : ::testing::Test {
    World world{[] {
        World::Options o;
        o.assetsRoot = std::string(NANADAY_SOURCE_DIR) + "/scenes";
        return o;
    }()};
    void play(const std::string& steps) {
        std::string error;
        auto script = app::Script::parse(Json::parse(steps), "test", error);
        ASSERT_NE(script, nullptr) << error;
        auto r = script->run(world);
        ASSERT_TRUE(r.ok) << r.failures.front();
    }
};
}  // namespace

TEST_F(MissionScene, TypingADoorsNumberSwingsItOpen) {
    world.settings().setInt("CurentLevel", 1);
    ASSERT_TRUE(world.loadSceneNow("GamePlay"));
    SceneObject* door = world.findByPath("Fittings/Door0");
    ASSERT_NE(door, nullptr);
    Quat shut = door->transform().rotation();
    // Door0 is the children's wardrobe: through their bedroom door from the hall.
    play(R"({"steps": [{"wait": 0.3}, {"walk": {"object": "Player", "to": "Fittings/Door0", "within": 1.0,
                                                 "via": [[-8.9, 0.0], [-8.9, 2.2]]}},
                       {"wait": 0.5}]})");
    ASSERT_GT(door->childCount(), 0u) << "a number label sits on the door";
    auto* label = door->child(door->childCount() - 1)->getComponent<Text3D>();
    ASSERT_NE(label, nullptr);
    std::string number = label->text();
    play((R"({"steps": [{"type": ")" + number + R"("}, {"wait": 1.5}]})").c_str());
    EXPECT_GT(angleBetween(shut, door->transform().rotation()), 60.0f) << "the door swung open";
}

TEST_F(MissionScene, TheOrbitCameraFollowsThePlayer) {
    world.settings().setInt("CurentLevel", 3);
    ASSERT_TRUE(world.loadSceneNow("GamePlay"));
    play(R"({"steps": [{"until": {"active": "Player"}, "timeout": 8},
                       {"walk": {"object": "Player", "to": "Levels/3/1/0", "within": 0.4, "via": [[4.0, 0.0]]}},
                       {"wait": 1}]})");
    Vec3 rig = world.findByPath("PlayerCam")->transform().position();
    Vec3 player = world.findByPath("Player")->transform().position();
    EXPECT_LT(glm::length(Vec3(rig.x - player.x, 0, rig.z - player.z)), 0.5f);
}

// Level 7 puts Nana and the car at one point: the car's body sits off its origin, so she stands
// beside the driver's door, in the handle's volume and clear of the body, and the car stands level.
TEST_F(MissionScene, LevelSevenStartsNanaBesideTheCarsDriverDoor) {
    world.settings().setInt("CurentLevel", 7);
    ASSERT_TRUE(world.loadSceneNow("GamePlay"));
    play(R"({"steps": [{"until": {"active": "Player"}, "timeout": 10}, {"wait": 1}]})");
    SceneObject* player = world.findByPath("Player");
    SceneObject* car = world.findByPath("Car");
    SceneObject* body = world.findByPath("Car/Body");
    SceneObject* handle = world.findByPath("Car/Handle");
    Vec3 p = player->transform().position();
    auto flat = [](Vec3 v) { return glm::length(Vec3(v.x, 0, v.z)); };
    EXPECT_LT(flat(handle->transform().position() - p), 0.5f) << "at the handle";
    EXPECT_GT(flat(body->transform().position() - p), 1.4f) << "outside the body";
    EXPECT_LT(flat(world.findByPath("Levels/7/0")->transform().position() - p), 0.3f) << "not pushed away";
    EXPECT_GT(car->transform().up().y, 0.99f);
    auto* carBox = car->getComponent<BoxCollider>();
    for (Collider* c : world.module<PhysicsWorld>().overlapBox(p, Vec3(0.35f, 0.5f, 0.35f)))
        EXPECT_NE(c, carBox) << "Nana overlaps the car's body";
}

// Level 6 leads the way with one marker at a time: the car, the market, the bag, the car and
// home, home, the table. Getting in again does not bring back the way to the market.
TEST_F(MissionScene, TheSupermarketLevelsMarkersLeadTheWayOneStepAtATime) {
    world.settings().setInt("CurentLevel", 6);
    ASSERT_TRUE(world.loadSceneNow("GamePlay"));
    auto shown = [&] {
        std::vector<std::string> labels;
        for (auto& m : world.findComponent<NavigationMarkerSystem>()->markers())
            labels.push_back(m.marker->label);
        std::sort(labels.begin(), labels.end());
        return labels;
    };
    using L = std::vector<std::string>;
    const char* getIn =
        R"({"until": {"active": "HUD/DriveButton"}, "timeout": 10}, {"press": "HUD/DriveButton"},
                           {"until": {"active": "HUD/CarControls"}, "timeout": 20}, {"wait": 3.2})";
    const char* getOut = R"({"wait": 3.2}, {"until": {"active": "HUD/DriveButton"}, "timeout": 10},
                            {"press": "HUD/DriveButton"}, {"until": {"inactive": "HUD/CarControls"}, "timeout": 20},
                            {"wait": 3})";
    play(R"({"steps": [{"until": {"active": "AllCutscenesAssets/SuperMarketTimeline"}, "timeout": 2},
                       {"until": {"inactive": "AllCutscenesAssets/SuperMarketTimeline"}, "timeout": 10}]})");
    EXPECT_EQ(shown(), (L{"CarMarker"})) << "after the opening cutscene";
    play(
        std::string(
            R"({"steps": [{"walk": {"object": "Player", "to": "Car/Handle", "within": 0.3, "timeout": 40}},)") +
        getIn + "]}");
    EXPECT_EQ(shown(), (L{"Market"}));
    play(std::string(
             R"({"steps": [{"driveTo": {"car": "Car", "controls": "HUD/CarControls", "to": "Levels/6/1",
                                                "within": 4, "timeout": 60, "maxSpeed": 11,
                                                "via": [[16, -14], [17.5, -22.5], [58, -22.5], [64, -27]]}},)") +
         getOut + "]}");
    EXPECT_EQ(shown(), (L{"ShoppingBag"}));
    play(
        R"({"steps": [{"walk": {"object": "Player", "to": "Levels/6/5", "within": 0.4, "timeout": 40, "via": [[68, -38]]}},
                       {"until": {"active": "HUD/ActionBtn"}, "timeout": 3}, {"press": "HUD/ActionBtn"}]})");
    EXPECT_EQ(shown(), (L{"CarAt", "Home"}));
    play(
        std::string(
            R"({"steps": [{"walk": {"object": "Player", "to": "Car/Handle", "within": 0.3, "timeout": 40}},)") +
        getIn + "]}");
    EXPECT_EQ(shown(), (L{"Home"}));
    play(std::string(
             R"({"steps": [{"driveTo": {"car": "Car", "controls": "HUD/CarControls", "to": "Levels/6/3/1",
                                                "within": 4, "timeout": 60, "maxSpeed": 11,
                                                "via": [[65, -25], [60, -19.5], [22, -19.5], [16.6, -16.5], [16.3, -12]]}},)") +
         getOut + "]}");
    EXPECT_EQ(shown(), (L{"Table"}));
}

// Getting into the car in each driving level of the shipped scene shows that drive's markers and
// hides the markers at the car, as the driving switch's table says.
TEST(MissionSceneDrives, GettingInShowsEachDrivesMarkers) {
    struct Row {
        int level;
        std::vector<std::string> on, off;
    };
    const Row rows[] = {{6, {"Levels/6/4", "Levels/6/4/0"}, {"Levels/6/6"}},
                        {7, {"Levels/7/3"}, {}},
                        {9, {"Levels/9/2"}, {"Levels/9/1"}},
                        {10, {"Levels/10/3"}, {"Levels/10/2/0", "HUD/MissionBox"}}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.level);
        // The driving flags are class-wide: each level starts from a fresh run of the game.
        game::GameControl::resetClassState();
        game::DriveVehical::resetClassState();
        World::Options o;
        o.assetsRoot = std::string(NANADAY_SOURCE_DIR) + "/scenes";
        World world(std::move(o));
        world.settings().setInt("CurentLevel", r.level);
        ASSERT_TRUE(world.loadSceneNow("GamePlay"));
        nlohmann::json steps =
            nlohmann::json::parse(R"([{"wait": 4.5}, {"until": {"active": "Player"}, "timeout": 10},
            {"walk": {"object": "Player", "to": "Car/Handle", "within": 0.3, "timeout": 40}},
            {"until": {"active": "HUD/DriveButton"}, "timeout": 3}, {"press": "HUD/DriveButton"}, {"wait": 0.2}])");
        for (auto& p : r.on) steps.push_back({{"expect", {{"active", p}}}});
        for (auto& p : r.off) steps.push_back({{"expect", {{"inactive", p}}}});
        std::string error;
        auto script = app::Script::parse({{"steps", steps}}, "drive", error);
        ASSERT_NE(script, nullptr) << error;
        auto result = script->run(world);
        EXPECT_EQ(result.failures, std::vector<std::string>{});
    }
}

// Between the walking rig and the car camera (climbing in, climbing out) the car's own camera
// shows her at the door: no frame of either way has no camera to draw the world from.
TEST_F(MissionScene, ACameraShowsTheWorldWhileNanaClimbsInAndOut) {
    game::GameControl::resetClassState();
    game::DriveVehical::resetClassState();
    world.settings().setInt("CurentLevel", 6);
    ASSERT_TRUE(world.loadSceneNow("GamePlay"));
    auto cameraOn = [] {
        for (Camera* c : Camera::allCameras())
            if (c->isActiveAndEnabled()) return true;
        return false;
    };
    auto watch = [&](const char* way) {
        for (int frame = 0; frame < 6 * 60; ++frame) {
            play(R"({"steps": [{"wait": 0.016}]})");
            ASSERT_TRUE(cameraOn()) << "no camera on " << frame << " frames into " << way;
        }
    };
    play(R"({"steps": [{"until": {"active": "Player"}, "timeout": 10},
                       {"walk": {"object": "Player", "to": "Car/Handle", "within": 0.3, "timeout": 40, "via": [[13.8, -5.8]]}},
                       {"until": {"active": "HUD/DriveButton"}, "timeout": 3}, {"press": "HUD/DriveButton"}]})");
    watch("getting in");
    EXPECT_TRUE(world.findByPath("CarCam")->activeInHierarchy()) << "seated at the wheel";
    play(
        R"({"steps": [{"until": {"active": "HUD/DriveButton"}, "timeout": 5}, {"press": "HUD/DriveButton"}]})");
    watch("getting out");
    EXPECT_TRUE(world.findByPath("PlayerCam")->activeInHierarchy()) << "walking again";
}

// The panels lie over everything of a level: the homework's own canvas does not show through the
// pause panel or take its touches.
TEST_F(MissionScene, APanelCoversTheHomeworkAndTakesItsTouches) {
    world.settings().setInt("CurentLevel", 12);
    ASSERT_TRUE(world.loadSceneNow("GamePlay"));
    std::string error;
    auto script =
        app::Script::parse(Json::parse(R"({"steps": [{"until": {"active": "Levels/12/1"}, "timeout": 10},
        {"press": "HUD/PauseButton"}, {"press": "Levels/12/1/0/Answer1"}, {"press": "HUD/Pause/Resume"},
        {"press": "Levels/12/1/0/Answer1"}, {"expect": {"active": "Levels/12/1/1"}}]})"),
                           "homework", error);
    ASSERT_NE(script, nullptr) << error;
    EXPECT_EQ(script->run(world).failures,
              std::vector<std::string>{"homework: steps[2]: the button Levels/12/1/0/Answer1 cannot be "
                                       "pressed: it is covered by HUD/Pause/Card"});
}

// The house's walls are solid: walking straight at a place behind a wall leaves Nana on her side
// of it, pressed against it; the doorways are where she gets through (the level scripts' routes).
TEST(MissionSceneWalls, WalkingIntoAWallStopsNana) {
    struct Row {
        int level;
        const char* to;
        int axis;    // 0: x, 2: z
        float wall;  // where the wall's face on her side is
        bool below;  // she stays below (true) or above that coordinate
    } rows[] = {
        {0, "Levels/0/1", 2, -1.075f, true},   // from her bedroom north, beside its door, into the hall wall
        {11, "Levels/4/1", 2, -7.85f, false},  // from the living room south, past the TV, into the front wall
        {2, "Levels/5/2/0", 0, -5.075f, true},  // from the children's room east into the bathroom wall
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.level);
        World world{[] {
            World::Options o;
            o.assetsRoot = std::string(NANADAY_SOURCE_DIR) + "/scenes";
            return o;
        }()};
        world.settings().setInt("CurentLevel", r.level);
        ASSERT_TRUE(world.loadSceneNow("GamePlay"));
        std::string error;
        auto script = app::Script::parse(
            Json::parse(std::string(R"({"steps": [{"until": {"active": "Player"}, "timeout": 10},
                                                  {"walk": {"object": "Player", "to": ")") +
                        r.to + R"(", "within": 0.4, "timeout": 4}}]})"),
            "walls", error);
        ASSERT_NE(script, nullptr) << error;
        auto result = script->run(world);
        EXPECT_FALSE(result.ok) << "she cannot get there straight";
        float at = world.findByPath("Player")->transform().position()[r.axis];
        if (r.below)
            EXPECT_LT(at, r.wall - 0.3f) << "stopped on her side of the wall";
        else
            EXPECT_GT(at, r.wall + 0.3f) << "stopped on her side of the wall";
    }
}

// The orbit camera sits behind Nana; in her bedroom that is beyond the house's front wall, so the
// guard keeps it inside the room, on her side of the wall. Walking into the hall, the camera
// stays inside the house all the way.
TEST_F(MissionScene, TheCameraStaysOnTheRoomSideOfTheWalls) {
    world.settings().setInt("CurentLevel", 0);
    ASSERT_TRUE(world.loadSceneNow("GamePlay"));
    // After the opening cutscene, when the walking camera takes over.
    play(R"({"steps": [{"until": {"active": "AllCutscenesAssets/DareveFirstTimeline"}, "timeout": 2},
                       {"until": {"inactive": "AllCutscenesAssets/DareveFirstTimeline"}, "timeout": 10}, {"wait": 1}]})");
    SceneObject* cam = world.findByPath("PlayerCam/Pivot/Camera");
    auto inRoom = [&](float x0, float x1, float z0, float z1) {
        Vec3 p = cam->transform().position();
        return p.x > x0 && p.x < x1 && p.z > z0 && p.z < z1;
    };
    EXPECT_TRUE(inRoom(-12.85f, -6.075f, -7.85f, -1.075f)) << "in Nana's bedroom";
    // Standing still against the wall's pull, the camera stands still too (no jitter frame to frame).
    Vec3 before = cam->transform().position();
    play(R"({"steps": [{"frames": 1}]})");
    EXPECT_LT(glm::length(cam->transform().position() - before), 0.01f);
    // Out of her room and along the hall, looking at the camera on every frame.
    SceneObject* nana = world.findByPath("Player");
    auto* body = nana->getComponent<WalkingBody>();
    int outside = 0;
    for (Vec3 to : {Vec3(-8.5f, 0, -2.0f), Vec3(-8.5f, 0, 0.0f), Vec3(-2.0f, 0, 0.0f)})
        for (int f = 0; f < 240; ++f) {
            Vec3 d = to - nana->transform().position();
            d.y = 0;
            if (glm::length(d) < 0.3f) break;
            body->setMoveInput(Vec2(d.x, d.z) / glm::length(d));
            world.frame(1.0f / 60);
            if (!inRoom(-12.85f, 12.85f, -7.85f, 7.85f)) ++outside;
        }
    body->setMoveInput(Vec2(0));
    EXPECT_EQ(outside, 0) << "frames with the camera outside the house";
    EXPECT_GT(nana->transform().position().x, -2.5f) << "she got along the hall";
}

// At the start of every level that begins in the house, once the walking camera has taken over,
// it is in the room Nana is in: never beyond a wall, nor in the next room looking at her through
// a doorway (the ray from her head would slip under the wall above the door).
TEST(MissionSceneWalls, EachLevelStartsWithTheCameraInNanasRoom) {
    struct Room {
        const char* name;
        float x0, x1, z0, z1;  // the floor inside the walls (the kitchen and dining room are one)
    } rooms[] = {{"children's room", -13, -5, 1, 8}, {"bathroom", -5, 3, 1, 8},
                 {"kitchen", 3, 13, -8, 8},          {"hall", -13, 3, -1, 1},
                 {"entry", -6, -3.5f, -8, -1},       {"Nana's room", -13, -6, -8, -1},
                 {"living room", -3.5f, 3, -8, -1}};
    auto roomOf = [&](Vec3 p) -> const Room* {
        for (const Room& r : rooms)
            if (p.x > r.x0 && p.x < r.x1 && p.z > r.z0 && p.z < r.z1) return &r;
        return nullptr;
    };
    int indoors = 0;
    for (int level = 0; level < 15; ++level) {
        SCOPED_TRACE(level);
        World world{[] {
            World::Options o;
            o.assetsRoot = std::string(NANADAY_SOURCE_DIR) + "/scenes";
            return o;
        }()};
        world.settings().setInt("CurentLevel", level);
        ASSERT_TRUE(world.loadSceneNow("GamePlay"));
        std::string error;
        auto script = app::Script::parse(
            Json::parse(R"({"steps": [{"until": {"active": "HUD/MissionBox"}, "timeout": 30},
                                                                   {"until": {"active": "PlayerCam/Pivot/Camera"}, "timeout": 30},
                                                                   {"wait": 1}]})"),
            "start", error);
        ASSERT_NE(script, nullptr) << error;
        auto r = script->run(world);
        ASSERT_TRUE(r.ok) << r.failures.front();
        const Room* hers = roomOf(world.findByPath("Player")->transform().position());
        if (!hers) continue;  // she starts outside
        ++indoors;
        const Room* cams = roomOf(world.findByPath("PlayerCam/Pivot/Camera")->transform().position());
        Vec3 cp = world.findByPath("PlayerCam/Pivot/Camera")->transform().position();
        EXPECT_EQ(cams, hers) << "Nana is in the " << hers->name << ", the camera (at " << cp.x << ", "
                              << cp.z << ") in the " << (cams ? cams->name : "open air");
    }
    EXPECT_GE(indoors, 10);
}
