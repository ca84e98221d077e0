// The door and drawer finder driven through real trigger contacts and the real box query: a kinematic
// character walks a finder box past doors and drawers, and typed digits open them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fittings/h004_findCam.h"
#include "fittings/h004_openAnim_S.h"
#include "fittings/h004_openDoor_S.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Physics.h"
#include "platform/Rendering.h"
#include "platform/World.h"

using namespace engine;
using game::h004_findCam;
using game::h004_openAnim_S;
using game::h004_openDoor_S;

namespace {

constexpr float kDt = 1.0f / 60;

// Builds a player carrying a finder, a main camera and a label template, to which the tests add
// their doors. Doors should exist before the walk that is meant to find them, because standing
// still triggers no new search.
struct House : ::testing::Test {
    World world;
    SceneObject* player = nullptr;
    SceneObject* finderObj = nullptr;
    h004_openDoor_S* finder = nullptr;
    SceneObject* label = nullptr;
    SceneObject* camera = nullptr;

    House() {
        // Input is shared by the whole program, so it is cleared here and in the destructor; a key
        // or text left over from one test would reach the next.
        Input::reset();
        camera = &world.createObject("Main Camera");
        camera->setTag("MainCamera");
        camera->addComponent<Camera>();
        camera->transform().setPositionAndRotation({0, 5, -8}, quatFromEuler({25, 10, 0}));

        auto& templates = world.createObject("Templates");
        // Keeps the template itself inactive, while copies parented to an active door become
        // active, which a test below checks through activeInHierarchy.
        templates.setActive(false);
        label = &templates.addChild("KeyNumber");
        label->addComponent<Text3D>();
        label->addComponent<h004_findCam>();

        player = &world.createObject("Player");
        player->setTag("Player");
        player->transform().setPosition({0, 0, 0});
        player->addComponent<CapsuleCollider>().setCenter({0, 1, 0});
        player->addComponent<RigidBody>().setKinematic(true);
        finderObj = &player->addChild("DoorFinder");
        finderObj->transform().setLocalPosition({0, 1, 0});
        // Gives half extents of 2, 1 and 2: with the character at z = 1 the search covers z from
        // -1 to 3.
        finderObj->transform().setLocalScale({4, 2, 4});  // the search box
        finderObj->addComponent<BoxCollider>().setTrigger(true);
        finder = &finderObj->addComponent<h004_openDoor_S>();
        finder->keyNumberP = label->ref();
    }
    ~House() override { Input::reset(); }

    // A door (or drawer) standing on the floor at a world position, facing +z.
    SceneObject& door(const std::string& name, Vec3 at, const std::string& tag = "DOOR",
                      Vec3 size = {0.8f, 2, 0.1f}) {
        auto& o = world.createObject(name);
        o.setTag(tag);
        o.transform().setPosition(at);
        auto& box = o.addComponent<BoxCollider>();
        box.setSize(size);
        box.setCenter({0, size.y / 2, 0});
        auto& anim = o.addComponent<h004_openAnim_S>();
        // Any tag other than DOOR makes a drawer. Direction keeps its default, which turns a door
        // to a yaw of 90.
        anim.Type = tag == "DOOR" ? h004_openAnim_S::enumType::Door : h004_openAnim_S::enumType::Drawer;
        return o;
    }

    // Walks the character in a straight line at 3 units per second.
    void walkTo(Vec3 goal) {
        // Ends when the goal is reached exactly; the limit only stops an endless loop. A frame
        // follows each step, so contacts and the finder see the way in pieces of 0.05 units. If
        // the character already stands at the goal, no frame runs.
        for (int i = 0; i < 6000; ++i) {
            Vec3 at = player->transform().position();
            if (at == goal) break;
            player->transform().setPosition(moveTowards(at, goal, 3 * kDt));
            world.frame(kDt);
        }
    }
    void wait(double seconds) { world.runFor(seconds); }

    // Typed this frame, read by the next one.
    void type(const std::string& text, bool fire2 = false) {
        if (fire2) Input::pressKey("left alt");
        Input::typeText(text);
        world.frame(kDt);
        // Released only after the frame that reads the text, so the key counts as held for it. The
        // second frame then runs with the key up.
        if (fire2) Input::releaseKey("left alt");
        world.frame(kDt);
    }

    std::vector<std::string> doorNames() const {
        std::vector<std::string> out;
        // A cleared entry shows as "-" instead of being skipped, so positions still match the
        // label numbers.
        for (auto& d : finder->allDoor) out.push_back(d ? d->name() : "-");
        return out;
    }
    int labelsAlive() const {
        int n = 0;
        for (auto& l : finder->keyNumbers) n += l ? 1 : 0;
        return n;
    }
};

bool isOpen(SceneObject& o) {
    return o.getComponent<h004_openAnim_S>()->open;
}

bool errorMentions(const LogCapture& cap, const std::string& text) {
    for (const auto& e : cap.texts(LogLevel::Error))
        if (e.find(text) != std::string::npos) return true;
    return false;
}

}  // namespace

TEST_F(House, WalkingUpToDoorsLabelsThemInQueryOrderOnTheirPlusXFace) {
    // Created out of their left-to-right order: the numbering follows the query, not the layout.
    SceneObject& c = door("Closet", {7, 0, 1});
    SceneObject& a = door("Bathroom", {5, 0, 1});
    SceneObject& b = door("Drawer", {6, 0, -1}, "DRAWER", {0.6f, 0.3f, 0.5f});
    door("FarAway", {30, 0, 0});
    wait(0.5);
    EXPECT_TRUE(finder->allDoor.empty()) << "nothing in the box yet";
    EXPECT_TRUE(finder->on);

    // The bathroom is met first: its near edge at x = 4.6 touches the box when the character is at
    // 2.6, the closet's at 6.6 only when it is at 4.6. The closet was created first and still ends
    // up as number 1.
    walkTo({6, 0, 0});
    ASSERT_EQ(doorNames(), (std::vector<std::string>{"Closet", "Bathroom", "Drawer"}));
    EXPECT_EQ(finder->keyCount, 3);
    EXPECT_EQ(finder->allCount, 3);
    // In these tests on is true while no doors are labelled and false once some are.
    EXPECT_FALSE(finder->on);
    EXPECT_EQ(finder->half, Vec3(2, 1, 2));

    SceneObject* doors[] = {&c, &a, &b};
    for (size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(doors[k]->name());
        SceneObject* l = finder->keyNumbers[k].get();
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->parent(), doors[k]) << "rides on its door";
        EXPECT_TRUE(l->activeInHierarchy());
        EXPECT_EQ(l->getComponent<Text3D>()->text(), std::to_string(k + 1));
        const BoxCollider* box = doors[k]->getComponent<BoxCollider>();
        // Half the width along x, at the height of the box centre: (0.4, 1, 0) for the closet and
        // (0.3, 0.15, 0) for the drawer.
        EXPECT_EQ(l->transform().localPosition(), Vec3(box->size().x / 2, box->center().y, 0));
    }
    EXPECT_EQ(b.childCount(), 1u) << "walking on among known doors makes no new labels";
}

TEST_F(House, ADigitOpensAndClosesThatDoorOnly) {
    SceneObject& a = door("A", {1, 0, 2});
    SceneObject& b = door("B", {-1, 0, 2});
    SceneObject& c = door("C", {0, 0, 2.5f});
    walkTo({0, 0, 1});
    ASSERT_EQ(doorNames().size(), 3u);

    type("2");
    EXPECT_FALSE(isOpen(a));
    EXPECT_TRUE(isOpen(b));
    EXPECT_TRUE(b.getComponent<h004_openAnim_S>()->animOn);
    EXPECT_FALSE(isOpen(c));
    // 180 frames leave (29/30)^180, about 0.2 percent of the way, so the door is well within the
    // one degree allowed.
    wait(3);
    EXPECT_LT(angleBetween(b.transform().localRotation(), quatFromEuler({0, 90, 0})), 1.0f)
        << "it really swings";

    type("0");   // no label 0
    type("4");   // past the end
    type("31");  // only the first character counts
    // "31" opens C, label 3, and must leave A, label 1, shut. "0" and "4" belong to none of the
    // three labels.
    EXPECT_FALSE(isOpen(a));
    EXPECT_TRUE(isOpen(b));
    EXPECT_TRUE(isOpen(c));
    type("2");
    EXPECT_FALSE(isOpen(b)) << "the same digit closes it again";
}

TEST_F(House, Fire2ReachesLabelsTenToNineteen) {
    // Twelve drawers in the box: three rows of four, created in row order.
    std::vector<SceneObject*> drawers;
    // i % 4 picks the column and i / 4 the row: D6, with i = 5, stands at x = -0.5 and z = 1.5.
    for (int i = 0; i < 12; ++i)
        drawers.push_back(&door("D" + std::to_string(i + 1), {-1.5f + (i % 4), 0.5f, 1.0f + 0.5f * (i / 4)},
                                "DRAWER", {0.4f, 0.3f, 0.3f}));
    walkTo({0, 0, 1});
    ASSERT_EQ(finder->allDoor.size(), 12u);

    struct Row {
        bool fire2;
        const char* typed;
        int opened;  // entry index, -1: none
        int outOfRange;
    };
    // Without Fire2 a digit n opens entry n - 1. With it, digit k stands for label 10 + k, which
    // is entry 9 + k: "2" opens entry 11, while "3" means label 13, past the twelve entries, and
    // logs one line. A letter matches no label and logs nothing.
    const Row rows[] = {
        {false, "1", 0, 0}, {false, "9", 8, 0}, {false, "0", -1, 0},  // 10 and above need Fire2
        {true, "0", 9, 0},  {true, "1", 10, 2},                       // k = 10 and 11 also start with "1"
        {true, "2", 11, 0}, {true, "3", -1, 1}, {true, "a", -1, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.fire2 ? "Fire2 + " : "") + r.typed);
        // Set directly, not by message, so each row starts with closed drawers whatever the row
        // before opened.
        for (auto* d : drawers) d->getComponent<h004_openAnim_S>()->open = false;
        LogCapture cap;
        type(r.typed, r.fire2);
        for (int k = 0; k < 12; ++k) EXPECT_EQ(isOpen(*drawers[size_t(k)]), k == r.opened) << "entry " << k;
        const auto lines = cap.texts(LogLevel::Info);
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "Out of range"), r.outOfRange);
    }
}

TEST_F(House, WalkingAwayRemovesTheLabelsAndDigitsThenDoNothing) {
    SceneObject& a = door("A", {0, 0, 2});
    walkTo({0, 0, 1});
    ASSERT_EQ(labelsAlive(), 1);
    SceneObject* l = finder->keyNumbers[0].get();

    walkTo({0, 0, -6});
    EXPECT_EQ(labelsAlive(), 0);
    EXPECT_EQ(a.childCount(), 0u) << "the label object is gone: " << (l ? "still there" : "");
    ASSERT_EQ(finder->allDoor.size(), 1u) << "the list keeps its length with cleared entries";
    EXPECT_FALSE(finder->allDoor[0]);
    EXPECT_TRUE(finder->on);
    // The cleared entry must make the digit do nothing: the door still exists, but label 1 no
    // longer leads to it.
    type("1");
    EXPECT_FALSE(isOpen(a));

    walkTo({0, 0, 1});  // and back: labelled again
    EXPECT_EQ(doorNames(), (std::vector<std::string>{"A"}));
    EXPECT_EQ(labelsAlive(), 1);
}

TEST_F(House, StandingStillChangesNothingMovingAgainRenumbersForANewDoor) {
    door("A", {1, 0, 2});
    walkTo({0, 0, 1});
    ASSERT_EQ(doorNames(), (std::vector<std::string>{"A"}));
    SceneObject* firstLabel = finder->keyNumbers[0].get();
    wait(1);
    // dis falls to 0.1 or less while the character stands, and a door that then appears in the box
    // is not picked up.
    EXPECT_LE(finder->dis, 0.1f);

    SceneObject& late = door("Late", {-1, 0, 2});  // appears in the box while the character stands
    wait(1);
    EXPECT_EQ(doorNames(), (std::vector<std::string>{"A"}));
    EXPECT_EQ(late.childCount(), 0u);

    walkTo({0, 0, 1.5f});  // a step: the refresh sees a door it does not know
    EXPECT_EQ(doorNames(), (std::vector<std::string>{"A", "Late"}));
    EXPECT_EQ(labelsAlive(), 2);
    EXPECT_NE(finder->keyNumbers[0].get(), firstLabel) << "the old labels were replaced";
    EXPECT_EQ(late.childCount(), 1u);
}

TEST_F(House, AnObjectWithTwoTaggedCollidersGetsTwoEntries) {
    SceneObject& twin = door("DoubleDoor", {0, 0, 2});
    twin.addComponent<BoxCollider>().setSize({0.4f, 2, 0.1f});
    walkTo({0, 0, 1});
    // The query reports colliders, not objects, so the same door fills two entries, each with its
    // own label.
    EXPECT_EQ(doorNames(), (std::vector<std::string>{"DoubleDoor", "DoubleDoor"}));
    EXPECT_EQ(twin.childCount(), 2u);
    type("2");
    EXPECT_TRUE(isOpen(twin));
    // Both labels lead to the same animation, so 1 undoes what 2 did.
    type("1");
    EXPECT_FALSE(isOpen(twin));
}

TEST_F(House, TheSamplerRestartsAfterTheCharacterWasSwitchedOff) {
    door("A", {0, 0, 7});
    wait(1);                   // standing: dis 0
    player->setActive(false);  // e.g. while driving; the window in progress is cut short
    wait(0.5);
    player->setActive(true);
    walkTo({0, 0, 6});
    // A measurement that did not start again would leave dis at 0, and the door ahead would get no
    // label.
    EXPECT_GT(finder->dis, 0.1f);
    EXPECT_EQ(doorNames(), (std::vector<std::string>{"A"}));
}

TEST_F(House, BrokenInputIsLoggedAndSkipped) {
    LogCapture cap;
    SceneObject& odd = world.createObject("Wardrobe");  // tagged, but with a capsule only
    odd.setTag("DOOR");
    odd.transform().setPosition({0, 0, 2});
    odd.addComponent<CapsuleCollider>();
    finder->keyNumberP = {};
    door("A", {1, 0, 2});
    walkTo({0, 0, 1});
    // A capsule is enough to be found and listed; the box is needed only to place the label.
    EXPECT_EQ(doorNames(), (std::vector<std::string>{"Wardrobe", "A"}));
    EXPECT_TRUE(errorMentions(cap, "Player/DoorFinder: keyNumberP is not set; Wardrobe gets no label"));
    EXPECT_EQ(labelsAlive(), 0);

    finder->keyNumberP = label->ref();
    // The finder itself goes on working after this call: the next step fills its lists again, now
    // with the template in place.
    finder->destroy();
    walkTo({0, 0, 1.2f});
    EXPECT_EQ(labelsAlive(), 2);
    EXPECT_TRUE(errorMentions(cap, "Wardrobe is tagged DOOR but has no BoxCollider"));
    EXPECT_EQ(finder->keyNumbers[0]->transform().localPosition(), Vec3(0, 0, 0));
}

TEST_F(House, SceneContract) {
    EXPECT_TRUE(world.checkScene().empty()) << ::testing::PrintToString(world.checkScene());
    finder->keyNumberP = {};
    // The two finders fail in different ways: the first lacks its template, the second has no
    // player above it, no trigger box, and a template without Text3D or h004_findCam.
    auto& loose = world.createObject("LooseFinder");
    loose.addComponent<h004_openDoor_S>().keyNumberP = camera->ref();  // no text, no facing
    const auto problems = world.checkScene();
    auto has = [&](const char* text) {
        for (auto& p : problems)
            if (p.find(text) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(has("keyNumberP is not set")) << ::testing::PrintToString(problems);
    EXPECT_TRUE(has("child of the player character")) << ::testing::PrintToString(problems);
    EXPECT_TRUE(has("BoxCollider trigger")) << ::testing::PrintToString(problems);
    EXPECT_TRUE(has("Text3D")) << ::testing::PrintToString(problems);
    EXPECT_TRUE(has("h004_findCam")) << ::testing::PrintToString(problems);
}

TEST(DoorFinderScene, AFinderFromASceneFileLabelsWithItsPrefab) {
    // No fixture here, so the test clears the shared input itself, before and after.
    Input::reset();
    World world;
    world.assets().addPrefab("KeyNumber", Json::parse(R"({"name": "KeyNumber",
        "components": [{"type": "Text3D"}, {"type": "h004_findCam"}]})"));
    world.assets().addScene("House", R"({"objects": [
        {"name": "Main Camera", "tag": "MainCamera", "position": [0, 4, -6], "rotation": [30, 0, 0],
         "components": [{"type": "Camera"}]},
        {"name": "Player", "tag": "Player",
         "components": [{"type": "CapsuleCollider", "fields": {"center": [0, 1, 0]}},
                        {"type": "RigidBody", "fields": {"isKinematic": true}}],
         "children": [{"name": "DoorFinder", "position": [0, 1, 0], "scale": [3, 2, 3],
                       "components": [{"type": "BoxCollider", "fields": {"isTrigger": true}},
                                      {"type": "h004_openDoor_S", "fields": {"keyNumberP": {"prefab": "KeyNumber"}}}]}]},
        {"name": "KitchenDrawer", "tag": "DRAWER", "position": [0, 0.8, 5],
         "components": [{"type": "BoxCollider", "fields": {"size": [0.5, 0.2, 0.6]}},
                        {"type": "h004_openAnim_S", "fields": {"Type": 0, "Direction": 0}}]}]})");
    ASSERT_TRUE(world.loadSceneNow("House"));
    EXPECT_TRUE(world.checkScene().empty()) << ::testing::PrintToString(world.checkScene());
    SceneObject* player = world.find("Player");
    auto* finder = world.find("Player/DoorFinder")->getComponent<h004_openDoor_S>();
    // Reaching z = 4.5 takes 90 of the 150 frames at 0.05 units each; the other 60 pass standing
    // still, and the label must survive them.
    for (int i = 0; i < 150; ++i) {
        player->transform().setPosition(moveTowards(player->transform().position(), {0, 0, 4.5f}, 3 * kDt));
        world.frame(kDt);
    }
    ASSERT_EQ(finder->keyNumbers.size(), 1u);
    SceneObject* label = finder->keyNumbers[0].get();
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->activeInHierarchy());
    EXPECT_EQ(label->getComponent<Text3D>()->text(), "1");
    EXPECT_EQ(label->getComponent<h004_findCam>()->Target.get(), world.find("Main Camera"));

    Input::typeText("1");
    world.runFor(5);
    // The closed z of 5 plus 0.6 / 1.2, the box depth over the default range, gives 5.5.
    EXPECT_NEAR(world.find("KitchenDrawer")->transform().localPosition().z, 5.5f, 1e-3f);
    Input::reset();
}
