// Carrying two items end to end: the player walks into each target, presses the action button and
// walks on; the completion, the cutscene of level 13, the used drop points, and the targets that
// stay usable ("Machine", "Bye").
#include <gtest/gtest.h>

#include "MissionFixture.h"
#include "TriggerBodies.h"
#include "platform/Audio.h"
#include "platform/Log.h"

using namespace mission_test;

namespace {

// One row of the carrying test. The pointers to members let the same test body reach a different
// holder and counter per row, as in `m.cond->*k.counter`. Levels 3 and 13 share the tray members
// and differ only in how the second put-down ends.
struct Kind {
    const char* pick;
    const char* drop;
    int level;
    Ref<SceneObject> Conditioner::*holder;
    int Conditioner::*counter;
    bool completes;  // false: the second put-down requests dinnerTwo instead
};

// rfind with position 0 matches only at the start of an entry, and the space after the number
// keeps id 1 from also counting "cut10". Each match adds 1.
int cutsceneCount(const Mission& m, int id) {
    int n = 0;
    for (auto& j : m.journal) n += j.rfind("cutscene cut" + std::to_string(id) + " ", 0) == 0;
    return n;
}

}  // namespace

// Each row makes two rounds of pick up and put down, and every step depends on the one before: a
// pick-up shows its drop point, and the first put-down enables the second pick-up. The walk
// therefore goes to pick 0, drop 0, pick 1 and drop 1 in that order.
TEST(CarryEndToEnd, TwoItemsWalkedToTheirDropPoints) {
    const Kind kinds[] = {
        {"Bag", "dropPointBag", 1, &Conditioner::Bags, &Conditioner::bagPlaced, true},
        {"Tray", "dropPointTray", 3, &Conditioner::Trays, &Conditioner::TrayPlaced, true},
        {"Food", "dropPointFood", 7, &Conditioner::Foods, &Conditioner::FoodPlaced, true},
        {"Tray", "dropPointTray", 13, &Conditioner::Trays, &Conditioner::TrayPlaced, false},
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(std::string(k.drop) + " in level " + std::to_string(k.level));
        LogCapture log;
        Mission m(k.level);
        Walker w(m.world, *m.player);
        SceneObject& L = *m.levels->child(k.level);
        // With their parent at the origin and unrotated, the pick-ups have the same local and
        // world coordinates, so the numbers given to makeVolume can serve as walking targets.
        L.child(1)->transform().setPosition({0, 0, 0});
        L.child(1)->transform().setRotation(Quat(1, 0, 0, 0));
        SceneObject& pick0 = *L.find("1/0");
        SceneObject& pick1 = *L.find("1/1");
        SceneObject& drop0 = *L.find("2/0");
        SceneObject& drop1 = *L.find("2/1");
        BoxCollider& pickBox0 = makeVolume(pick0, k.pick, {0, 0, 6});
        BoxCollider& pickBox1 = makeVolume(pick1, k.pick, {-6, 0, 6});
        BoxCollider& dropBox0 = makeVolume(drop0, k.drop, {6, 0, 6});
        BoxCollider& dropBox1 = makeVolume(drop1, k.drop, {6, 0, 12});
        pickBox0.setEnabled(true);  // the scene (or the maid's step) offers the first item
        drop0.setActive(false);
        drop1.setActive(false);
        SceneObject& carried0 = *(m.cond->*k.holder)->child(0);
        SceneObject& carried1 = *(m.cond->*k.holder)->child(1);
        // A reference, not a copy, so the later checks read the current count.
        int& placed = m.cond->*k.counter;

        m.begin();
        // Done after begin(), so that the walk starts at the origin wherever the level put the
        // player.
        m.player->transform().setPosition({0, 0, 0});
        m.journal.clear();

        ASSERT_TRUE(w.walkTo({0, 0, 6}));
        EXPECT_TRUE(m.actionBtn->activeSelf());
        // The button alone does not tell which target it belongs to; colObj names the collider
        // that the press will act on.
        EXPECT_EQ(m.cond->colObj.get(), &pickBox0);
        m.gm->ActionBtn_Fun();
        EXPECT_FALSE(m.actionBtn->activeSelf());
        EXPECT_TRUE(carried0.activeSelf());
        EXPECT_TRUE(drop0.activeSelf());
        EXPECT_FALSE(pick0.activeSelf());
        EXPECT_TRUE(m.anim->getBool("Carrying"));

        ASSERT_TRUE(w.walkTo({6, 0, 6}));
        EXPECT_TRUE(m.actionBtn->activeSelf());
        EXPECT_EQ(m.cond->colObj.get(), &dropBox0);
        m.gm->ActionBtn_Fun();
        EXPECT_EQ(placed, 1);
        EXPECT_FALSE(carried0.activeSelf());
        EXPECT_TRUE(drop0.child(0)->activeSelf()) << "the item as placed";
        EXPECT_FALSE(dropBox0.enabled());
        EXPECT_TRUE(pickBox1.enabled()) << "the first put-down releases the second item";
        EXPECT_FALSE(m.anim->getBool("Carrying"));
        // One item is not enough: no completion may be scheduled until the counter reaches 2.
        EXPECT_FALSE(m.gm->isInvoking("LevelCompletefunction"));

        ASSERT_TRUE(w.walkTo({-6, 0, 6}));
        EXPECT_TRUE(m.actionBtn->activeSelf());
        EXPECT_EQ(m.cond->colObj.get(), &pickBox1);
        m.gm->ActionBtn_Fun();
        EXPECT_TRUE(carried1.activeSelf());
        EXPECT_TRUE(drop1.activeSelf());

        ASSERT_TRUE(w.walkTo({6, 0, 12}));
        EXPECT_EQ(m.cond->colObj.get(), &dropBox1);
        m.gm->ActionBtn_Fun();
        EXPECT_EQ(placed, 2);
        EXPECT_FALSE(carried1.activeSelf());
        EXPECT_TRUE(drop1.child(0)->activeSelf());
        EXPECT_FALSE(dropBox1.enabled());
        EXPECT_EQ(log.contains(LogLevel::Info, "pkrlo"), !k.completes);

        // The two runs bracket a delay of three seconds: no win panel at 2.95, and at 3.05 a panel
        // only in the rows that complete. In level 13 the cutscene has been requested by then
        // instead, and the panel stays off.
        m.world.runFor(2.95);
        EXPECT_EQ(cutsceneCount(m, int(Cutscene::dinnerTwo)), k.completes ? 0 : 1);
        EXPECT_FALSE(m.win->activeSelf());
        m.world.runFor(0.1);
        EXPECT_EQ(m.win->activeSelf(), k.completes);

        // The used drop points are closed: walking back through both shows no button.
        ASSERT_TRUE(w.walkTo({6, 0, 6}));
        EXPECT_FALSE(m.actionBtn->activeSelf());
        ASSERT_TRUE(w.walkTo({6, 0, 12}));
        EXPECT_FALSE(m.actionBtn->activeSelf());
        // Leaves time for a stray second completion, which would raise the stored cash above 600.
        // In level 13 it must stay at 0.
        m.world.runFor(5);
        EXPECT_EQ(m.stored("Cash"), k.completes ? 600 : 0) << "exactly one completion";
        EXPECT_EQ(placed, 2);
    }
}

// The machine is never used up, so a second visit earns a second reward. Its children start the
// wrong way round, 0 off and 1 on, with the sound disabled and the clothes shown, so the first
// press has to change all of them.
TEST(CarryEndToEnd, TheMachineCompletesAgainAfterWalkingBackIn) {
    Mission m(5);
    Walker w(m.world, *m.player);
    auto& machine = m.world.createObject("Machine");
    machine.addChild("0").setActive(false);
    machine.addChild("1");
    auto& sound = machine.addComponent<SoundSource>();
    sound.setEnabled(false);
    BoxCollider& box = makeVolume(machine, "Machine", {0, 0, 5});
    m.cond->clothes->setActive(true);
    m.begin();
    m.player->transform().setPosition({0, 0, 0});

    for (int press = 1; press <= 2; ++press) {
        SCOPED_TRACE("press " + std::to_string(press));
        ASSERT_TRUE(w.walkTo({0, 0, 5}));
        EXPECT_TRUE(m.actionBtn->activeSelf());
        EXPECT_EQ(m.cond->colObj.get(), &box);
        m.gm->ActionBtn_Fun();
        EXPECT_TRUE(sound.enabled());
        EXPECT_FALSE(m.cond->clothes->activeSelf());
        EXPECT_TRUE(machine.child(0)->activeSelf());
        EXPECT_FALSE(machine.child(1)->activeSelf());
        EXPECT_TRUE(machine.activeSelf());
        EXPECT_TRUE(box.enabled()) << "the machine stays usable";
        // Brackets a delay of four seconds after each press. The cash goes from 0 to 600 on the
        // first and from 600 to 900 on the second, so it also shows that the second press
        // completed again.
        m.world.runFor(3.95);
        EXPECT_EQ(m.stored("Cash"), press == 1 ? 0 : 600);
        m.world.runFor(0.1);
        EXPECT_EQ(m.stored("Cash"), press == 1 ? 600 : 900);
        // Leaving clears colObj and hides the button; the next pass must walk in again to get both
        // back.
        ASSERT_TRUE(w.walkTo({0, 0, 0}));
        EXPECT_FALSE(m.actionBtn->activeSelf());
        EXPECT_FALSE(m.cond->colObj);
    }
}

// The journal is cleared once, before the loop, so the number of cutscene requests must equal the
// number of presses. The target stays active with its box enabled, and neither press schedules a
// completion.
TEST(CarryEndToEnd, ByeCanBeAskedForAgain) {
    Mission m(4);
    Walker w(m.world, *m.player);
    auto& bye = m.world.createObject("Bye");
    BoxCollider& box = makeVolume(bye, "Bye", {0, 0, 5});
    m.begin();
    m.player->transform().setPosition({0, 0, 0});
    m.journal.clear();
    for (int press = 1; press <= 2; ++press) {
        SCOPED_TRACE("press " + std::to_string(press));
        ASSERT_TRUE(w.walkTo({0, 0, 5}));
        EXPECT_TRUE(m.actionBtn->activeSelf());
        m.gm->ActionBtn_Fun();
        EXPECT_EQ(cutsceneCount(m, int(Cutscene::ChildrenByeBye)), press);
        EXPECT_TRUE(bye.activeSelf());
        EXPECT_TRUE(box.enabled());
        ASSERT_TRUE(w.walkTo({0, 0, 0}));
        m.world.runFor(5.5);  // the cutscene ends before the next request
    }
    EXPECT_FALSE(m.gm->isInvoking("LevelCompletefunction"));
}
