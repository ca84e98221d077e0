// The action table: target name x counter -> objects switched, mission text, cutscene requested,
// completion scheduled, "Carrying" flag and counter afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "MissionFixture.h"
#include "platform/Audio.h"
#include "platform/Log.h"

using namespace mission_test;

namespace {

// Every object under the level content, the carried items and the target, by a short path.
std::map<std::string, bool> snapshot(Mission& m, SceneObject& target) {
    // Keys are child indices below a short root: "L/2/0" is the first child of the third child of
    // the current level, "T/1" the second child of the target. The object's own flag is recorded,
    // so switching off a parent does not make its children look changed.
    std::map<std::string, bool> s;
    std::function<void(SceneObject&, const std::string&)> walk = [&](SceneObject& o, const std::string& p) {
        s[p] = o.activeSelf();
        for (size_t i = 0; i < o.childCount(); ++i) walk(*o.child(i), p + "/" + std::to_string(i));
    };
    walk(*m.levels->child(static_cast<size_t>(m.gm->currentLevel)), "L");
    walk(target, "T");
    for (auto [holder, name] : {std::pair{m.cond->Bags.get(), "Bags"},
                                {m.cond->Trays.get(), "Trays"},
                                {m.cond->Foods.get(), "Foods"},
                                {m.cond->clothes.get(), "clothes"},
                                {m.cond->ShopingBag.get(), "ShopingBag"},
                                {m.cond->Water_Pot.get(), "Water_Pot"}})
        walk(*holder, name);
    return s;
}

// Gives one entry per changed object, "+" for switched on and "-" for switched off, in key order.
// Both snapshots must cover the same objects, since a path found only in the second one makes at()
// throw.
std::vector<std::string> diff(const std::map<std::string, bool>& a, const std::map<std::string, bool>& b) {
    std::vector<std::string> out;
    for (auto& [k, v] : b)
        if (a.at(k) != v) out.push_back((v ? "+" : "-") + k);
    return out;
}

// Box colliders whose enabled flag changed.
std::vector<std::string> colliders(Mission& m, SceneObject& target,
                                   const std::function<bool(BoxCollider&)>& was) {
    // Works without an earlier snapshot: the caller supplies the former state through was(), which
    // is easy because it sets the colliders to one common value first. Paths match those of
    // snapshot(), but only the level and the target are walked, not the carried items.
    std::vector<std::string> out;
    std::function<void(SceneObject&, const std::string&)> walk = [&](SceneObject& o, const std::string& p) {
        if (auto* b = o.getComponent<BoxCollider>(); b && b->enabled() != was(*b))
            out.push_back((b->enabled() ? "+box " : "-box ") + p);
        for (size_t i = 0; i < o.childCount(); ++i) walk(*o.child(i), p + "/" + std::to_string(i));
    };
    walk(*m.levels->child(static_cast<size_t>(m.gm->currentLevel)), "L");
    walk(target, "T");
    return out;
}

// One press of the action button on one target. The lists hold what two runs found together, so a
// row names a change even if only one starting state can reveal it.
struct Row {
    const char* target;
    int counter;  // the counter the row reads (bags, trays or foods by name); -1: none
    int level;
    // Paths as snapshot() builds them, with the sign from diff(). The order in a row is free
    // because both sides are sorted before comparing.
    std::vector<std::string> switched;
    std::vector<std::string> boxes;
    const char* text;      // null: unchanged
    const char* cutscene;  // null: none
    float completeAfter;   // 0: none
    int carrying;          // -1 unchanged, 0 off, 1 on
    int counterAfter;
};

}  // namespace

TEST(ActionSteps, EveryRowOfTheTable) {
    // A null pointer, used both for "text unchanged" and for "no cutscene".
    const char* same = nullptr;
    // Drop rows belong in pairs. The first bag is dropped at counter 0, which raises it to 1 and
    // asks for the other bag; the second raises it to 2 and completes the level after 3 s. The
    // same target can end differently by level: the second tray schedules completion on level 3
    // but requests "cut18" on level 13.
    const Row rows[] = {
        {"WakeUpChild", -1, 0, {"-T"}, {}, same, "cut1", 0, -1, -1},
        {"Sleep", -1, 14, {"-T"}, {}, same, "cut20", 0, -1, -1},
        {"Maid1stTalk",
         -1,
         1,
         {"-T"},
         {"+box L/1/0"},
         "Now Pick up the school bags from Tv lounge and Take Them to the Sofa Outside.",
         "cut2",
         0,
         -1,
         -1},
        {"Bag", 0, 1, {"+L/2/0", "+Bags/0", "-T"}, {}, "Take it to the Sofa Outside.", same, 0, 1, 0},
        {"Bag", 1, 1, {"+L/2/1", "-L/3/1", "+Bags/1", "-T"}, {}, same, same, 0, 1, 1},
        {"Tray", 0, 3, {"+L/2/0", "-L/3/0", "+Trays/0", "-T"}, {}, "Take it to the table.", same, 0, 1, 0},
        {"Tray", 1, 3, {"+L/2/1", "-L/3/1", "+Trays/1", "-T"}, {}, same, same, 0, 1, 1},
        {"Food", 0, 7, {"+L/2/0", "-L/3/0", "+Foods/0", "-T"}, {}, "Take it to the counter.", same, 0, 1, 0},
        {"Food", 1, 7, {"+L/2/1", "-L/3/1", "+Foods/1", "-T"}, {}, "Take it to the counter.", same, 0, 1, 1},
        {"dropPointBag",
         0,
         1,
         {"+L/1/1/1", "+L/3/1", "+T/0", "-T/1", "-T/2", "-Bags/0"},
         {"+box L/1/1", "-box T"},
         "Now Go back and bring the other bag here.",
         same,
         0,
         0,
         1},
        {"dropPointBag", 1, 1, {"+T/0", "-T/2", "-Bags/1"}, {"-box T"}, same, same, 3, 0, 2},
        {"dropPointTray",
         0,
         3,
         {"+L/1/1/1", "-L/3/0", "+L/3/1", "+T/0", "-T/1", "-T/2", "-Trays/0"},
         {"+box L/1/1", "-box T"},
         "Now Go back and bring the other Tray here.",
         same,
         0,
         0,
         1},
        {"dropPointTray", 1, 3, {"+T/0", "-T/2", "-Trays/1"}, {"-box T"}, same, same, 3, 0, 2},
        {"dropPointTray", 1, 13, {"+T/0", "-T/2", "-Trays/1"}, {"-box T"}, same, "cut18", 0, 0, 2},
        {"dropPointFood",
         0,
         7,
         {"+L/1/1/0", "+L/1/1/1", "-L/3/0", "+L/3/1", "+T/0", "-T/1", "-T/2", "-Foods/0"},
         {"+box L/1/1", "-box T"},
         "Now Pick up the Meat Cutlets and bring here.",
         same,
         0,
         0,
         1},
        {"dropPointFood", 1, 7, {"+T/0", "-T/2", "-Foods/1"}, {"-box T"}, same, same, 3, 0, 2},
        {"Clothes",
         -1,
         5,
         {"+L/2/0", "-L/3/0", "+L/3/1", "+clothes", "-T"},
         {},
         "Take it to washing Machine in Bathroom.",
         same,
         0,
         1,
         -1},
        {"Machine", -1, 5, {"+T/0", "-T/1", "-clothes"}, {}, same, same, 4, 0, -1},
        {"ShopingBag",
         -1,
         6,
         {"-L/2/0", "+L/2/1", "+L/3", "+ShopingBag", "-T"},
         {},
         "Now Get in the Car and Return to your Kids",
         same,
         0,
         -1,
         -1},
        {"Watering_Pot",
         -1,
         8,
         {"-L/2/0", "+L/2/1", "+L/3", "+Water_Pot", "-T"},
         {},
         "Now water the Plants outside the house.",
         same,
         0,
         -1,
         -1},
        {"Water_Plant", -1, 8, {"-L/2/1", "-T"}, {}, same, "cut9", 0, -1, -1},
        {"Switch", -1, 11, {"+L/2", "-L/3", "-T"}, {}, same, "cut15", 0, -1, -1},
        {"Bye", -1, 4, {}, {}, same, "cut4", 0, -1, -1},
        {"Lunch", -1, 6, {"-T"}, {}, same, "cut6", 0, -1, -1},
        {"Nothing", -1, 1, {}, {}, same, same, 0, -1, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.target) + " counter " + std::to_string(row.counter) + " level " +
                     std::to_string(row.level));
        // Run the press twice: once with every object and box collider on (what the step switches
        // off shows), once with all off (what it switches on shows).
        std::vector<std::string> switched, boxes;
        // An object that is already on cannot show being switched on, and the reverse holds for
        // off, so neither run is enough alone. Each run gets its own Mission, which keeps counters
        // and scheduled calls apart.
        for (bool allOn : {true, false}) {
            Mission m(row.level);
            m.begin();
            // The step is chosen by the object's name, so the target is named after the row. The
            // name "Nothing" stands for a target without a step and must change nothing but the
            // button.
            SceneObject& T = m.world.createObject(row.target);
            T.setTag("Trigger");
            auto& box = T.addComponent<BoxCollider>();
            box.setTrigger(true);
            // Gives the target the children "T/0" to "T/2" that the drop point rows switch.
            for (int i = 0; i < 3; ++i) T.addChild(std::to_string(i));
            // The source starts disabled so that finding it enabled after the press is due to the
            // step.
            if (std::string(row.target) == "Machine") T.addComponent<SoundSource>().setEnabled(false);
            std::string name = row.target;
            // The counter follows from a part of the name, so "dropPointBag" uses the same one as
            // "Bag". "ShopingBag" matches as well, but its row has -1 in both counter columns, so
            // the counter is neither set nor checked.
            int* counter = name.find("Bag") != std::string::npos    ? &m.cond->bagPlaced
                           : name.find("Tray") != std::string::npos ? &m.cond->TrayPlaced
                           : name.find("Food") != std::string::npos ? &m.cond->FoodPlaced
                                                                    : nullptr;
            if (counter && row.counter >= 0) *counter = row.counter;
            // Puts the target in place directly instead of moving the player into the trigger.
            m.cond->colObj = Ref<Collider>(&box);
            m.actionBtn->setActive(true);
            // The flag starts opposite to what the row expects: true when the step should clear
            // it, false when it should set it. A step that left it alone would fail.
            m.anim->setBool("Carrying", row.carrying == 0);
            // Everything the steps may touch starts in one state.
            auto all = snapshot(m, T);
            // Changes everything below the given object but not the object itself. The level root
            // and the carried item holders therefore keep their own state.
            std::function<void(SceneObject&, bool)> setAll = [&](SceneObject& o, bool on) {
                for (size_t i = 0; i < o.childCount(); ++i) {
                    o.child(i)->setActive(on);
                    setAll(*o.child(i), on);
                }
            };
            setAll(*m.levels->child(static_cast<size_t>(row.level)), allOn);
            setAll(T, allOn);
            // The target is active in both runs, whatever its children are set to, so a step that
            // hides it shows "-T" each time.
            T.setActive(true);
            for (auto* h : {m.cond->Bags.get(), m.cond->Trays.get(), m.cond->Foods.get()}) setAll(*h, allOn);
            // These three are switched as whole objects and not through their children, so the
            // flag is set on the object itself.
            for (auto* h : {m.cond->clothes.get(), m.cond->ShopingBag.get(), m.cond->Water_Pot.get()})
                h->setActive(allOn);
            for (auto* b : m.world.findComponents<BoxCollider>(true)) b->setEnabled(allOn);
            box.setEnabled(allOn);
            // Taken after the mission has begun, so that an unchanged text is compared with the
            // briefing of that level.
            std::string textBefore = m.brief->text;
            // Drops entries from before the press; the cutscene list below must hold only what the
            // press requests.
            m.journal.clear();
            auto before = snapshot(m, T);
            m.gm->ActionBtn_Fun();
            for (auto& d : diff(before, snapshot(m, T))) switched.push_back(d);
            for (auto& d : colliders(m, T, [&](BoxCollider&) { return allOn; })) boxes.push_back(d);

            EXPECT_EQ(m.brief->text, row.text ? std::string(row.text) : textBefore);
            std::vector<std::string> cut;
            // The cutscene name starts at position 9 of a journal entry and runs to the next
            // space, so nine characters followed by "cut1 " yield "cut1". Without a space the rest
            // of the entry is taken.
            for (auto& j : m.journal) cut.push_back(j.substr(9, j.find(' ', 9) - 9));
            EXPECT_EQ(cut,
                      row.cutscene ? std::vector<std::string>{row.cutscene} : std::vector<std::string>{});
            // A row with -1 makes no claim about the flag, so nothing is checked.
            if (row.carrying >= 0) {
                EXPECT_EQ(m.anim->getBool("Carrying"), row.carrying == 1);
            }
            if (row.counterAfter >= 0) {
                EXPECT_EQ(*counter, row.counterAfter);
            }
            if (name == "Machine") {
                EXPECT_TRUE(T.getComponent<SoundSource>()->enabled());
            }
            EXPECT_FALSE(m.actionBtn->activeSelf()) << "every press hides the button";
            // Checked in both directions: rows without a delay must not schedule a completion.
            EXPECT_EQ(m.gm->isInvoking("LevelCompletefunction"), row.completeAfter > 0);
            if (row.completeAfter > 0 && allOn) {
                // Hidden first so that its showing up later can only come from the completion. For
                // a delay of 3 s the panel must still be off at 2.95 s and on at 3.05 s.
                m.win->setActive(false);
                m.world.runFor(row.completeAfter - 0.05);
                EXPECT_FALSE(m.win->activeSelf());
                m.world.runFor(0.1);
                EXPECT_TRUE(m.win->activeSelf());
            }
            (void)all;
        }
        // Merges the two runs. Duplicates have to go because some changes appear in both, "-T" for
        // example, while a row lists them once.
        std::sort(switched.begin(), switched.end());
        switched.erase(std::unique(switched.begin(), switched.end()), switched.end());
        std::vector<std::string> expected = row.switched;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(switched, expected);
        // Box colliders are merged likewise: the run with all on reveals the "-box" entries, the
        // run with all off the "+box" ones.
        std::sort(boxes.begin(), boxes.end());
        boxes.erase(std::unique(boxes.begin(), boxes.end()), boxes.end());
        std::vector<std::string> expectedBoxes = row.boxes;
        std::sort(expectedBoxes.begin(), expectedBoxes.end());
        EXPECT_EQ(boxes, expectedBoxes);
    }
}

// colObj is left unset here. The press must cope with that and still hide the button.
TEST(ActionSteps, APressWithoutATargetOnlyHidesTheButton) {
    Mission m(1);
    m.begin();
    m.actionBtn->setActive(true);
    m.gm->ActionBtn_Fun();
    EXPECT_FALSE(m.actionBtn->activeSelf());
}

TEST(ActionSteps, AMissingChildIsAnErrorNamingItsPath) {
    LogCapture log;
    Mission m(1);
    m.begin();
    // Takes away the children at index 2 to 4, where the step for "Bag" expects its objects. The
    // frame that follows lets the removal take effect before the press.
    for (size_t i = 2; i < 5; ++i) m.levels->child(1)->child(i)->destroy();
    m.world.frame(1.0f / 60);
    auto& T = m.world.createObject("Bag");
    m.cond->colObj = Ref<Collider>(&T.addComponent<BoxCollider>());
    m.gm->ActionBtn_Fun();
    // "2/0" is the child that the first bag row switches on; the message gives the level and the
    // path below it, so a scene mistake can be located.
    EXPECT_TRUE(log.contains(LogLevel::Error, "GameManager: level 1 has no child 2/0"));
}

TEST(ActionSteps, UniformsChangeTheViewThenComplete) {
    Mission m(2);
    m.begin();
    auto uniform0 = std::make_shared<Material>();
    auto uniform1 = std::make_shared<Material>();
    // Two uniforms make 0 and 1 the valid choices.
    m.gm->UniformMaterials = {{"U0", uniform0}, {"U1", uniform1}};
    // Choices outside the list, above and below, are ignored: the view change is not scheduled.
    m.gm->Change_Uniform(5);
    m.gm->Change_Uniform(-1);
    EXPECT_FALSE(m.gm->isInvoking("Change_CustomizeTarget"));
    // The material goes to the renderer at 3/0/0 at once, while the "Checking" animation starts on
    // its parent 3/0.
    m.gm->Change_Uniform(0);
    EXPECT_EQ(m.L("3/0/0")->getComponent<Renderer>()->sharedMaterial().get(), uniform0.get());
    EXPECT_TRUE(m.L("3/0")->getComponent<Animator>()->getBool("Checking"));
    // Just over 3 s later the view has moved on: 4/1 replaces 4/0 and the camera position becomes
    // 2/1, ready for the second choice.
    m.world.runFor(3.05);
    EXPECT_FALSE(m.L("4/0")->activeSelf());
    EXPECT_TRUE(m.L("4/1")->activeSelf());
    EXPECT_EQ(m.cond->Customize_camPos.get(), m.L("2/1"));
    // The second choice dresses 3/1/0 and leads to completion instead of another view change.
    m.gm->Change_Uniform(1);
    EXPECT_EQ(m.L("3/1/0")->getComponent<Renderer>()->sharedMaterial().get(), uniform1.get());
    // Brackets the delay: no win panel after 2.9 s, but it is there after 3.1 s.
    m.world.runFor(2.9);
    EXPECT_FALSE(m.win->activeSelf());
    m.world.runFor(0.2);
    EXPECT_TRUE(m.win->activeSelf());
}
