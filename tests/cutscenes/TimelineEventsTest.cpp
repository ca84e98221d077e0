/*
 * Checks that TimelineEvents hides the HUD canvas when its object goes on and shows it when the
 * object goes off, in both cases after the matching list of bound operations has run. Seen is
 * bound to both lists and notes whether the canvas was on at that moment, which makes the order
 * visible. The second test gets the same switching from a cutscene request instead of direct
 * setActive calls.
 */
#include <gtest/gtest.h>

#include "cutscenes/TimelineEvents.h"
#include "mission/MissionFixture.h"

using namespace mission_test;

namespace {
struct Seen : Component {
    // Points at a vector local to the test, so it is set back to null before that vector goes out
    // of scope.
    static inline std::vector<std::string>* log = nullptr;
    Ref<SceneObject> hud;
    void Note() {
        if (log) log->push_back(std::string("list ran, hud ") + (hud->activeSelf() ? "on" : "off"));
    }
    static void reflect() { Reflect<Seen>("TimelineEventsSeen").op("Note", &Seen::Note); }
};
}  // namespace

TEST(TimelineEvents, HideTheMarkerCanvasAfterTheStartListAndShowItAfterTheEndList) {
    // Has to come before the bindings are made, since they look the type and its Note operation up
    // by name.
    Seen::reflect();
    Mission m(1);
    auto& hud = m.world.createObject("HUDCanvas");
    m.gm->HUDCanvas = hud.ref();
    m.begin();
    std::vector<std::string> log;
    Seen::log = &log;
    auto& watcher = m.world.createObject("Watcher").addComponent<Seen>();
    watcher.hud = hud.ref();

    auto& cut = m.world.createObject("Cutscene object");
    cut.setActive(false);
    auto& ev = cut.addComponent<TimelineEvents>();
    const TypeInfo* seen = TypeRegistry::instance().find("TimelineEventsSeen");
    ev.OnTimelineStart.addBound({watcher.sceneObject().ref(), seen, seen->op("Note"), {}, false});
    ev.OnTimelineEnd.addBound({watcher.sceneObject().ref(), seen, seen->op("Note"), {}, false});

    cut.setActive(true);
    EXPECT_FALSE(hud.activeSelf());
    cut.setActive(false);
    EXPECT_TRUE(hud.activeSelf());
    // The list sees the state from before the switch: still on at the start, still off at the end.
    // Reversed entries would mean the canvas was switched first.
    EXPECT_EQ(log, (std::vector<std::string>{"list ran, hud on", "list ran, hud off"}));

    // Overlapping objects: the first to go off shows the canvas again.
    auto& other = m.world.createObject("Other");
    other.addComponent<TimelineEvents>();
    cut.setActive(true);
    EXPECT_FALSE(hud.activeSelf());
    other.setActive(false);
    EXPECT_TRUE(hud.activeSelf());
    Seen::log = nullptr;
}

TEST(TimelineEvents, ACutsceneSwitchingTheObjectDrivesTheLists) {
    Mission m(1);
    auto& hud = m.world.createObject("HUDCanvas");
    m.gm->HUDCanvas = hud.ref();
    m.begin();
    // The level-4 cutscene's probe object gets TimelineEvents; playing and ending the cutscene toggles the
    // canvas.
    SceneObject* probe = m.world.findByPath("Cutscenes/cut3");
    probe->addComponent<TimelineEvents>();
    m.gm->requestCutscene(Cutscene::SchoolBusArrived);
    EXPECT_FALSE(hud.activeSelf());
    m.world.runFor(5.1);
    EXPECT_FALSE(probe->activeSelf());
    EXPECT_TRUE(hud.activeSelf());
}
