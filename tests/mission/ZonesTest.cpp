// The player's zones, walked into through the physics: which volumes show and hide the action
// button, the held target, the water, and the dressing zone with its camera glide.
#include <gtest/gtest.h>

#include <cmath>

#include "MissionFixture.h"
#include "TriggerBodies.h"
#include "platform/Log.h"
#include "platform/SceneFile.h"
#include "platform/Ui.h"

using namespace mission_test;

namespace {

// Puts a walking body on the fixture's player, so zones are entered through real contacts. `m`
// must stay declared before `w`, which is built on its world and player.
struct Zones {
    Mission m;
    Walker w;
    explicit Zones(int level) : m(level), w(m.world, *m.player) {}
    void start() {
        m.begin();
        // begin() moves the player to the level's spawn, at (1, 0, 1) for level 1, so the return
        // to the origin has to come after it. The extra frame lets the new position take effect
        // before any walking.
        m.player->transform().setPosition({0, 0, 0});
        m.world.frame(1.0f / 60);
    }
};

}  // namespace

// Showing and hiding follow different rules. A "Cube" hides the button on exit whatever its tag
// but doesn't show it on entry, while a "Bag" without the "Trigger" tag does neither. Holding the
// target depends on neither name nor tag.
TEST(Zones, WhichVolumesShowAndHideTheButton) {
    struct Row {
        const char* name;
        const char* tag;
        bool shows;  // on enter
        bool hides;  // on exit
    };
    const Row rows[] = {
        {"Bag", "Trigger", true, true},    {"Clothes", "Trigger", true, true},
        {"Cube", "Trigger", false, true},  {"Cube", "Untagged", false, true},
        {"Bag", "Untagged", false, false}, {"Wall", "Way", false, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.name) + " tagged " + r.tag);
        Zones z(1);
        BoxCollider& v = makeVolume(z.m.world.createObject("V"), r.name, {0, 0, 5}, r.tag);
        z.start();
        ASSERT_TRUE(z.w.walkTo({0, 0, 5}));
        EXPECT_EQ(z.m.actionBtn->activeSelf(), r.shows);
        EXPECT_EQ(z.m.cond->colObj.get(), &v) << "any volume becomes the held target";
        // Forced on so that the exit is tested by itself; otherwise the rows that show nothing on
        // entry would pass without any hiding.
        z.m.actionBtn->setActive(true);
        ASSERT_TRUE(z.w.walkTo({0, 0, 0}));
        EXPECT_EQ(z.m.actionBtn->activeSelf(), !r.hides);
        EXPECT_FALSE(z.m.cond->colObj);
    }
}

// Two overlapping volumes show that one target is held and not a stack of them: the latest entry
// replaces it, and any exit empties it.
TEST(Zones, AnUntaggedVolumeReplacesTheTargetAndLeavingAnyVolumeClearsIt) {
    Zones z(1);
    SceneObject& bagObj = z.m.world.createObject("Bag");
    BoxCollider& bag = makeVolume(bagObj, "Bag", {0, 0, 5}, "Trigger", {4, 2, 4});  // z 3 to 7
    BoxCollider& rug = makeVolume(z.m.world.createObject("Rug"), "Rug", {0, 0, 7.5f}, "Untagged", {1, 2, 1});
    z.start();
    ASSERT_TRUE(z.w.walkTo({0, 0, 4}));
    EXPECT_EQ(z.m.cond->colObj.get(), &bag);
    // The rug begins at z 7. With the feet near 6.6 the capsule, about half a unit in radius,
    // reaches just into it while the bag's volume still surrounds the player.
    ASSERT_TRUE(z.w.walkTo({0, 0, 6.6f}));  // into the rug, still inside the bag's volume
    EXPECT_EQ(z.m.cond->colObj.get(), &rug);
    EXPECT_TRUE(z.m.actionBtn->activeSelf()) << "the untagged volume does not hide the button";

    z.m.journal.clear();
    // The press hides the button even though the held target has no step to run, so the bag stays
    // where it is and nothing appears in the player's hands.
    z.m.gm->ActionBtn_Fun();
    EXPECT_FALSE(z.m.actionBtn->activeSelf());
    EXPECT_EQ(z.m.cond->bagPlaced, 0);
    EXPECT_FALSE(z.m.cond->Bags->child(0)->activeSelf()) << "the rug runs no step";
    EXPECT_TRUE(bagObj.activeSelf());

    ASSERT_TRUE(z.w.walkTo({0, 0, 4}));  // out of the rug only
    // Confirms the premise through the physics itself: the contact with the bag goes on, so the
    // empty target below comes from leaving the rug.
    EXPECT_TRUE(
        z.m.world.module<PhysicsWorld>().inContact(bag, *z.m.player->getComponent<CapsuleCollider>()));
    EXPECT_FALSE(z.m.cond->colObj)
        << "leaving the rug clears the target though the bag is still around the player";
    z.m.gm->ActionBtn_Fun();
    EXPECT_FALSE(z.m.cond->Bags->child(0)->activeSelf()) << "no target held: the press does nothing";
}

TEST(Zones, TheWaterTripsAtOnceAndFailsThreeSecondsAfterEachEntry) {
    Zones z(1);
    makeVolume(z.m.world.createObject("Water"), "waterPlane", {0, 0, 3}, "Untagged", {4, 0.5f, 1});
    // Notes the moment of contact. walkTo returns some time later, near the volume's centre, so
    // measuring the delay from its return would give a wrong start.
    auto& clock = z.m.player->addComponent<EnterClock>();
    z.start();
    ASSERT_TRUE(z.w.walkTo({0, 0, 3}));
    ASSERT_EQ(clock.enters.size(), 1u);
    double entered = clock.enters[0].second;
    EXPECT_TRUE(z.m.anim->getBool("waterTred")) << "the one-shot trigger is fired on entering";
    EXPECT_FALSE(z.m.actionBtn->activeSelf());
    ASSERT_TRUE(z.w.walkTo({0, 0, 0}));
    // Cleared by hand so that the check after the second entry proves a new firing and not the old
    // one still set.
    z.m.anim->resetTrigger("waterTred");
    ASSERT_TRUE(z.w.walkTo({0, 0, 3}));  // a second entry, before the first failure
    ASSERT_EQ(clock.enters.size(), 2u);
    double second = clock.enters[1].second;
    EXPECT_TRUE(z.m.anim->getBool("waterTred"));
    // Guards the premise that both failures are pending at once. A slower walk would turn the test
    // into two separate cases.
    ASSERT_LT(second - entered, 2.5);

    // Runs to a point measured from the entry, 2.95 s after it. The next 0.1 s then crosses the 3
    // s mark, which brackets the delay.
    z.m.world.runFor(entered + 2.95 - z.m.world.time());
    EXPECT_FALSE(z.m.fail->activeSelf());
    z.m.world.runFor(0.1);
    EXPECT_TRUE(z.m.fail->activeSelf());
    EXPECT_FLOAT_EQ(z.m.world.timeScale(), 0.001f);
    EXPECT_EQ(z.m.ads->interstitialRequests, 1);

    // Nothing cancels the second call: it shows the panel again.
    z.m.fail->setActive(false);
    // The first failure slowed time to 0.001. Back at 1, world time can reach the second deadline,
    // bracketed between 2.9 and 3.1 s after the second entry.
    z.m.world.setTimeScale(1);
    z.m.world.runFor(second + 2.9 - z.m.world.time());
    EXPECT_FALSE(z.m.fail->activeSelf());
    z.m.world.runFor(0.2);
    EXPECT_TRUE(z.m.fail->activeSelf());
    EXPECT_EQ(z.m.ads->interstitialRequests, 2);
}

// Entering the zone swaps the player's camera and joystick for the dressing view. Staying in it
// moves the dressing camera towards a pose chosen by the controller. Both halves are tested in one
// visit because the second needs the player to remain inside.
TEST(Zones, TheDressingZoneFreezesTheWalkAndGlidesTheCamera) {
    Zones z(2);
    auto& playerCam = z.m.world.createObject("PlayerCam");
    auto& joyBase = z.m.world.createObject("JoystickBase");
    auto& baseImage = joyBase.addComponent<Image>();
    auto& joy = joyBase.addChild("Joystick");
    auto& joyImage = joy.addComponent<Image>();
    z.m.gm->playerCam = playerCam.ref();
    // The controller is given the inner stick object, yet the image on its parent must be switched
    // off as well.
    z.m.gm->playerCnt = joy.ref();
    SceneObject& L = *z.m.levels->child(2);
    SceneObject& cam = *L.child(1);
    SceneObject& pose0 = *L.find("2/0");
    SceneObject& pose1 = *L.find("2/1");
    // Both start off so that the checks after entering show they were switched on by the zone.
    cam.setActive(false);
    L.find("4/0")->setActive(false);
    pose0.transform().setPosition({10, 4, -3});
    pose0.transform().setEulerAngles({20, 90, 0});
    pose1.transform().setPosition({-8, 2, 6});
    pose1.transform().setEulerAngles({0, -60, 0});
    makeVolume(z.m.world.createObject("Customize"), "Customize", {0, 0, 4}, "Trigger", {3, 2, 3});
    z.start();

    ASSERT_TRUE(z.w.walkTo({0, 0, 4}));
    EXPECT_TRUE(z.m.actionBtn->activeSelf());
    EXPECT_TRUE(L.find("4/0")->activeSelf()) << "the dressing view of the first child";
    EXPECT_FALSE(playerCam.activeSelf());
    EXPECT_FALSE(baseImage.enabled());
    EXPECT_FALSE(joyImage.enabled());
    EXPECT_EQ(z.m.cond->Customize_camPos.get(), &pose0);
    EXPECT_TRUE(cam.activeSelf()) << "standing in the zone switches the dressing camera on";

    // From a known pose, 100 physics ticks of 0.02 s close all but 0.94^100 of the gap.
    auto glide = [&](SceneObject& pose) {
        const Vec3 from{0, 3, 0};
        const Quat fromRot = quatFromEuler({0, 0, 0});
        cam.transform().setPosition(from);
        cam.transform().setRotation(fromRot);
        for (int i = 0; i < 100; ++i) z.m.world.frame(0.02f);
        float gap = glm::distance(from, pose.transform().position());
        float left = glm::distance(cam.transform().position(), pose.transform().position());
        // Each tick closes 6 percent of the remaining gap, so 0.94^100, about 0.002, is left. For
        // the first pose that is roughly 0.02 of 10.5 units.
        EXPECT_NEAR(left / gap, std::pow(0.94f, 100.0f), 1e-4f);
        // A quaternion and its negative are the same rotation, hence the absolute value. The cap
        // at 1 keeps rounding from pushing acos out of its range and giving NaN.
        float angle = glm::degrees(
            2 * std::acos(std::min(
                    1.0f, std::abs(glm::dot(cam.transform().rotation(), pose.transform().rotation())))));
        EXPECT_LT(angle, 0.5f);
    };
    {
        SCOPED_TRACE("towards the first child");
        glide(pose0);
    }
    // The player hasn't left the zone, so the new target has to take effect without another entry.
    z.m.gm->Change_CustomizeTarget();  // after the first uniform
    {
        SCOPED_TRACE("towards the second child");
        glide(pose1);
    }

    // Leaving the zone gives nothing back.
    ASSERT_TRUE(z.w.walkTo({0, 0, 0}));
    EXPECT_FALSE(playerCam.activeSelf());
    EXPECT_FALSE(baseImage.enabled());
    EXPECT_FALSE(joyImage.enabled());
}

TEST(Zones, TheHoldersNeedTwoChildrenAndTheWaterPotIsReadFromTheScene) {
    Json scene = {{"objects",
                   {{{"name", "Pot"}},
                    {{"name", "OneBag"}, {"children", {{{"name", "0"}}}}},
                    {{"name", "Player"},
                     {"components",
                      {{{"type", "Conditioner"}, {"fields", {{"Bags", "OneBag"}}}},
                       {{"type", "PlayerActorConditioner"}, {"fields", {{"waterPot", "Pot"}}}}}}}}}};
    AssetDB assets;
    // Parsed with the last argument false so that the object tree can be inspected even though
    // "OneBag" has too few children. The second parse below leaves the argument out and must
    // report exactly that.
    auto r = parseSceneJson(scene, "GamePlay.json", assets, false);
    ASSERT_TRUE(r.root);
    SceneObject* player = r.root->find("Player");
    ASSERT_TRUE(player);
    auto* actor = player->getComponent<PlayerActorConditioner>();
    ASSERT_TRUE(actor);
    // Compares addresses: the name in the scene must resolve to the very object called "Pot", not
    // merely to something set.
    EXPECT_EQ(actor->waterPot.get(), r.root->find("Pot"));

    auto checked = parseSceneJson(scene, "GamePlay.json", assets);
    EXPECT_FALSE(checked.ok());
    bool reported = false;
    // Searches the whole list, since the position of this message and the number of other errors
    // are not part of the test.
    for (auto& e : checked.errors) reported |= e.find("Bags needs two children") != std::string::npos;
    EXPECT_TRUE(reported);
}
