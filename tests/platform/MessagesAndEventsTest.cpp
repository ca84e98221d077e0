/*
 * Checks how operations and fields are reached by name: through messages sent to an object,
 * through calls that a scene binds into an event list, and through the type registry directly.
 * Recorder is the usual receiver; it notes its calls in the journal and keeps the last value it
 * was given. Button::reflect() has to run before a scene that names "TestButton" is loaded.
 */
#include <gtest/gtest.h>

#include "platform/EventList.h"
#include "platform/Log.h"
#include "platform/World.h"
#include "support/Recorder.h"

using namespace engine;
using testing_support::JournalScope;
using testing_support::Recorder;
using Lines = std::vector<std::string>;

namespace {
class Button : public Component {
public:
    // Filled from the scene's "onClick" array through the field registered below; code can add its
    // own listeners to the same list.
    SceneEventList onClick;
    static void reflect() { Reflect<Button>("TestButton").field("onClick", &Button::onClick); }
};
}  // namespace

TEST(Messages, GoToEveryComponentThatHasTheOperation) {
    JournalScope j;
    World world;
    auto& o = world.createObject("O");
    auto& a = o.addComponent<Recorder>();
    auto& b = o.addComponent<Recorder>();
    // The label replaces the object's name in the journal, which tells the two recorders on one
    // object apart.
    b.label = "B";
    o.addComponent<Button>();
    j.journal.clear();
    // The result counts the components that took the message. The Button has no such operation, so
    // it is passed over and the count is 2, not 3.
    EXPECT_EQ(o.sendMessage("Ping"), 2);
    EXPECT_EQ(o.sendMessage("Set", 4), 2);
    EXPECT_EQ(a.lastValue, 4);
    EXPECT_EQ(b.lastValue, 4);
    EXPECT_EQ(o.sendMessage("Nothing"), 0);
    EXPECT_EQ(j.lines(), (Lines{"O.Ping", "B.Ping", "O.Set", "B.Set"}));
}

TEST(Messages, AWrongArgumentIsAnErrorNotACrash) {
    LogCapture log;
    World world;
    auto& o = world.createObject("O");
    Recorder::reflect();
    auto& a = o.addComponent<Recorder>();
    // Set takes a number, so the text is refused before the call: nothing is counted, lastValue
    // stays 0 and an error is logged.
    EXPECT_EQ(o.sendMessage("Set", std::string("x")), 0);
    EXPECT_EQ(a.lastValue, 0);
    EXPECT_FALSE(log.texts(LogLevel::Error).empty());
}

TEST(EventLists, BoundCallsRunFirstThenRunTimeHandlersAndRemoveAllKeepsTheBoundOnes) {
    JournalScope j;
    Button::reflect();
    World world;
    world.assets().addScene("S", R"({"objects": [
        {"name": "Target", "components": [{"type": "Recorder"}]},
        {"name": "Panel", "active": false},
        {"name": "UI", "components": [{"type": "TestButton", "fields": {"onClick": [
            {"target": "Target", "type": "Recorder", "op": "Ping"},
            {"target": "Target", "type": "Recorder", "op": "Set", "arg": 9},
            {"target": "Panel", "type": "SceneObject", "op": "SetActive", "arg": true},
            {"target": "Target", "type": "Recorder", "op": "setEnabled", "arg": false}
        ]}}]}
    ]})");
    ASSERT_TRUE(world.loadSceneNow("S"));
    auto* button = world.find("UI")->getComponent<Button>();
    auto* target = world.find("Target")->getComponent<Recorder>();
    // Drops the awake and enable lines from the load, leaving only what invoke causes.
    j.journal.clear();
    button->onClick.addListener([&] { j.journal.add("runtime 1"); });
    button->onClick.addListener([&] { j.journal.add("runtime 2"); });
    button->onClick.invoke();
    // Bound calls run in the order the scene lists them. Switching Panel on leaves no line because
    // it has no Recorder, so it is checked separately below.
    EXPECT_EQ(j.lines(), (Lines{"Target.Ping", "Target.Set", "Target.disable", "runtime 1", "runtime 2"}));
    EXPECT_EQ(target->lastValue, 9);
    EXPECT_TRUE(world.findByPath("Panel")->activeSelf());
    EXPECT_FALSE(target->enabled());

    j.journal.clear();
    button->onClick.removeAllListeners();
    button->onClick.invoke();
    // The bound setEnabled call runs again, but the target is already disabled, so there is no
    // second disable line.
    EXPECT_EQ(j.lines(), (Lines{"Target.Ping", "Target.Set"}));
}

TEST(EventLists, ABoundCallCanLoadASceneByName) {
    Button::reflect();
    World world;
    world.assets().addScene("Next", R"({"objects": [{"name": "N"}]})");
    world.assets().addScene(
        "S", R"({"objects": [{"name": "UI", "components": [{"type": "TestButton", "fields": {"onClick": [
        {"type": "SceneManager", "op": "LoadScene", "arg": "Next"}]}}]}]})");
    ASSERT_TRUE(world.loadSceneNow("S"));
    world.find("UI")->getComponent<Button>()->onClick.invoke();
    // The call only asks for the load. S stays active until the next frame, so the button is not
    // removed while its own event is still running.
    EXPECT_EQ(world.activeSceneName(), "S");
    world.frame(0.016f);
    EXPECT_EQ(world.activeSceneName(), "Next");
}

TEST(Reflection, FieldsAndOperationsByName) {
    Recorder::reflect();
    World world;
    auto& r = world.createObject("O").addComponent<Recorder>();
    const TypeInfo* t = TypeRegistry::instance().find("Recorder");
    ASSERT_NE(t, nullptr);
    ASSERT_NE(t->field("label"), nullptr);
    EXPECT_EQ(t->field("nothing"), nullptr);
    // A context that finds no objects, prefabs or assets, which is enough for a plain text field
    // such as label.
    struct NoScene : FieldContext {
        SceneObject* resolvePath(const std::string&) override { return nullptr; }
        SceneObject* resolvePrefab(const std::string&) override { return nullptr; }
        std::shared_ptr<const void> resolveAsset(const std::string&, const std::string&,
                                                 std::string&) override {
            return nullptr;
        }
    } ctx;
    t->field("label")->read(r, Json("hello"), ctx);
    EXPECT_EQ(r.label, "hello");
    // Despite the names, read copies JSON into the component and write returns the component's
    // value as JSON.
    EXPECT_EQ(t->field("lastValue")->write(r), Json(0));
    EXPECT_TRUE(callOperation(r, "Set", 3));
    EXPECT_EQ(r.lastValue, 3);
    EXPECT_TRUE(callOperation(r, "Ping"));
    EXPECT_EQ(r.pings, 1);
    // The capture starts after the calls that succeed, so the two errors counted below come from
    // the unknown operation and the wrong argument.
    LogCapture log;
    EXPECT_FALSE(callOperation(r, "Missing"));
    EXPECT_FALSE(callOperation(r, "Set", std::string("three")));
    EXPECT_EQ(log.texts(LogLevel::Error).size(), 2u);
}
