/*
 * Loads a scene in which MissionBrief carries a Text and a TextEffect with two slots, then plays
 * and stops effects and checks the visible text, the end callbacks and the log. A running
 * typewriter limits visibleCharacters on the Text, where -1 shows everything. End callbacks come
 * from the scene data, which pings a Recorder, and from a listener added in code. The pointers
 * SetUp fills belong to objects in world.
 */
#include <gtest/gtest.h>

#include "platform/Log.h"
#include "platform/TextEffect.h"
#include "platform/Ui.h"
#include "platform/World.h"
#include "support/Recorder.h"

using namespace engine;
using testing_support::JournalScope;
using testing_support::Recorder;

namespace {
struct TextEffectFixture : ::testing::Test {
    JournalScope journal;
    World world;
    Text* text = nullptr;
    TextEffect* fx = nullptr;
    Recorder* target = nullptr;
    void SetUp() override {
        world.assets().addScene("S", R"({"objects": [
            {"name": "Target", "components": [{"type": "Recorder"}]},
            {"name": "MissionBrief", "components": [{"type": "Text", "fields": {"text": "Go and wake Varuv!"}},
              {"type": "TextEffect", "fields": {"effects": [
                 {"name": "Typewriter", "charactersPerSecond": 60,
                  "onEnd": [{"target": "Target", "type": "Recorder", "op": "Ping"}]},
                 {"name": "Slow", "charactersPerSecond": 6}]}}]}]})");
        ASSERT_TRUE(world.loadSceneNow("S"));
        text = world.find("MissionBrief")->getComponent<Text>();
        fx = world.find("MissionBrief")->getComponent<TextEffect>();
        target = world.find("Target")->getComponent<Recorder>();
        // Lets the components go through their first frame before a test plays an effect.
        world.runFrames(1);
    }
};
}  // namespace

TEST_F(TextEffectFixture, TypewriterRevealsTheTextAndRunsItsEndCallbacks) {
    int runTime = 0;
    fx->effects[0].onEnd.addListener([&] { ++runTime; });
    fx->play(0);
    EXPECT_EQ(text->visibleText(), "");
    world.runFor(0.1);
    // 0.1 s at 60 per second reveals 6 characters.
    EXPECT_EQ(text->visibleText(), "Go and");
    world.runFor(0.3);  // 18 characters at 60 per second
    // After 0.4 s the effect could have shown 24 characters, so it has ended on the way and lifted
    // the limit.
    EXPECT_EQ(text->visibleText(), "Go and wake Varuv!");
    EXPECT_EQ(text->visibleCharacters, -1);
    EXPECT_FALSE(fx->anyPlaying());
    EXPECT_EQ(target->pings, 1);
    EXPECT_EQ(runTime, 1);
}

TEST_F(TextEffectFixture, StopAllEndsRunningEffectsWithTheirCallbacksThenSlotZeroReplays) {
    fx->play(0);
    world.runFor(0.05);
    ASSERT_TRUE(fx->isPlaying(0));
    // Changed while the effect runs, so stopping has to show the whole new text and not a part cut
    // to the old count.
    text->text = "Take it to the Sofa Outside.";
    fx->stopAll();
    EXPECT_EQ(target->pings, 1) << "the stopped effect's end callbacks ran";
    EXPECT_EQ(text->visibleText(), "Take it to the Sofa Outside.");
    fx->stopAll();
    EXPECT_EQ(target->pings, 1) << "nothing running, nothing to end";
    fx->play(0);
    EXPECT_EQ(text->visibleCharacters, 0);
    // The new text has 28 characters and needs about 0.47 s, so the replay ends well within this
    // second.
    world.runFor(1.0);
    EXPECT_EQ(target->pings, 2);
}

TEST_F(TextEffectFixture, AMissingSlotIsALoggedErrorNamingIt) {
    LogCapture log;
    fx->play(5);
    fx->play(-1);
    EXPECT_FALSE(fx->anyPlaying());
    // A slot that does not exist leaves the text as it was, at either end of the range.
    EXPECT_EQ(text->visibleCharacters, -1);
    EXPECT_TRUE(log.contains(LogLevel::Error, "Text effect on MissionBrief: no effect in slot 5 (it has 2)"));
}
