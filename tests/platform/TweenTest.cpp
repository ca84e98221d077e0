/*
 * Drives tweens through a running world and checks the value they write: a position, a layout
 * position or an alpha. The fixture puts two tweens with different ids on one panel and counts the
 * completions of the first. Tests start a play by component or by id, let the world run for a
 * stretch of time and compare the result with the linear course. Tolerances leave room for time
 * advancing in whole frames.
 */
#include <gtest/gtest.h>

#include "platform/Log.h"
#include "platform/Tween.h"
#include "platform/Ui.h"
#include "platform/World.h"

using namespace engine;

namespace {
struct TweenFixture : ::testing::Test {
    World world;
    SceneObject* panel = nullptr;
    Tween* in = nullptr;
    Tween* out = nullptr;
    int completions = 0;
    void SetUp() override {
        panel = &world.createObject("Panel0");
        in = &panel->addComponent<Tween>();
        in->id = "PanelIn";
        in->from = {-100, 0, 0};
        in->to = {0, 0, 0};
        in->duration = 1.0f;
        in->easing = Easing::Linear;
        in->onComplete.addListener([this] { ++completions; });
        // A second tween of another kind shares the panel, so a restart by id that picked the
        // wrong one would show up in the scale.
        out = &panel->addComponent<Tween>();
        out->id = "PanelOut";
        out->kind = TweenKind::Scale;
        out->from = {1, 1, 1};
        out->to = {0, 0, 0};
        world.runFrames(1);
    }
    float x() const { return panel->transform().localPosition().x; }
};
}  // namespace

TEST_F(TweenFixture, RestartPlaysFromTheBeginningAndCompletesOnce) {
    EXPECT_EQ(Tween::restartById(*panel, "PanelIn"), 1);
    EXPECT_EQ(x(), -100.0f) << "the start value is applied at once";
    world.runFor(0.5);
    // Linear from -100 to 0 in one second is -50 at half time. The tolerance of 2 units is worth
    // 0.02 s.
    EXPECT_NEAR(x(), -50.0f, 2.0f);
    Tween::restartById(*panel, "PanelIn");  // mid-way: back to the start
    EXPECT_EQ(x(), -100.0f);
    world.runFor(0.5);
    EXPECT_NEAR(x(), -50.0f, 2.0f);
    // 0.5 and 0.6 s make 1.1 s since the second restart, past the duration of 1. The first run was
    // cut off half-way and so adds no completion.
    world.runFor(0.6);
    EXPECT_EQ(x(), 0.0f);
    EXPECT_FALSE(in->isPlaying());
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(panel->transform().localScale(), Vec3(1, 1, 1)) << "other ids are untouched";
}

TEST_F(TweenFixture, PlayBackwardsRunsBackFromWhereItIs) {
    in->restart();
    world.runFor(0.6);
    float at = x();
    // After 0.6 s x should be about -40. The test stops here if the tween has not got that far, as
    // the checks below need room to move back.
    ASSERT_GT(at, -45.0f);
    Tween::playBackwardsById(*panel, "PanelIn");
    world.runFrames(1);
    EXPECT_LT(x(), at) << "moves back, no jump to the end first";
    EXPECT_GT(x(), at - 5.0f);
    // Going back takes as long as the way out did, about 0.6 s, so one frame and 0.65 s are enough
    // to reach -100.
    world.runFor(0.65);
    EXPECT_EQ(x(), -100.0f);
    EXPECT_FALSE(in->isPlaying());
    EXPECT_EQ(completions, 1) << "reaching the beginning completes the backwards play";
    in->playBackwards();  // already at the beginning: nothing more
    world.runFor(0.1);
    EXPECT_EQ(completions, 1);
}

TEST_F(TweenFixture, TimeScaleAndAnUnknownIdAreHandled) {
    LogCapture log;
    // At time scale 0 the restart still applies the start value, but a whole second of running
    // brings no progress.
    world.setTimeScale(0);
    in->restart();
    world.runFor(1.0);
    EXPECT_EQ(x(), -100.0f);
    // The flag is set while the play is under way and takes effect without another restart: 1.1 s
    // then carry it to the end.
    in->ignoreTimeScale = true;
    world.runFor(1.1);
    EXPECT_EQ(x(), 0.0f);
    EXPECT_EQ(Tween::restartById(*panel, "Missing"), 0);
    EXPECT_EQ(Tween::playBackwardsById(*panel, "Missing"), 0);
    // Both calls with the unknown id return 0 tweens and log one message apiece, which names the
    // id and the object.
    EXPECT_EQ(log.count("Tween \"Missing\" not found on Panel0"), 2u);
}

TEST(Tweens, FadeSetsTheGroupAlphaAndEasingsKeepTheirEnds) {
    World world;
    world.assets().addScene("S", R"({"objects": [{"name": "Fade", "components": [{"type": "CanvasGroup"},
        {"type": "Tween", "fields": {"id": "FadeOut", "kind": "Fade", "fromAlpha": 1, "toAlpha": 0,
                                     "duration": 0.5, "easing": "InOutSine", "playOnStart": true}}]}]})");
    ASSERT_TRUE(world.loadSceneNow("S"));
    // The fade starts by itself through playOnStart, and 0.6 s outlast its 0.5 s.
    world.runFor(0.6);
    EXPECT_EQ(world.find("Fade")->getComponent<CanvasGroup>()->alpha, 0.0f);
    // The loop casts whole numbers to Easing, from 0 up to OutBounce. It relies on the values
    // being consecutive with OutBounce as the last: one added behind it would not be tried.
    for (int e = 0; e <= static_cast<int>(Easing::OutBounce); ++e) {
        EXPECT_NEAR(ease(Easing(e), 0.0f), 0.0f, 1e-6) << toString(Easing(e));
        EXPECT_NEAR(ease(Easing(e), 1.0f), 1.0f, 1e-6) << toString(Easing(e));
    }
    EXPECT_LT(ease(Easing::InQuad, 0.5f), 0.5f);
    EXPECT_GT(ease(Easing::OutQuad, 0.5f), 0.5f);
    EXPECT_GT(ease(Easing::OutBack, 0.8f), 1.0f) << "overshoots before settling";

    world.assets().addScene("Bad", R"({"objects": [{"name": "X", "components": [
        {"type": "Tween", "fields": {"easing": "Wobbly"}}]}]})");
    LogCapture log;
    // An easing name that is not known makes the whole load fail instead of falling back to a
    // default.
    EXPECT_FALSE(world.loadSceneNow("Bad"));
}

// A panel's tween slides the strip it sits on: it moves the strip's layout position, and a restart
// half-way goes on from where the strip is.
TEST(Tweens, AMoveOnAnotherElementSlidesItsLayoutFromWhereItIs) {
    World world;
    SceneObject& strip = world.createObject("Strip");
    auto& layout = strip.addComponent<RectLayout>();
    SceneObject& panel = world.createObject("Panel1", &strip);
    auto& t = panel.addComponent<Tween>();
    t.id = "PanelIn";
    t.target = Ref<SceneObject>(&strip);
    t.fromCurrent = true;
    t.to = {-600, 0, 0};
    t.duration = 1.0f;
    t.easing = Easing::Linear;
    world.runFrames(1);
    t.restart();
    world.runFor(0.5);
    // From 0 towards -600 in one second is -300 at half time. The tolerance of 12 is again 0.02 s
    // at that speed.
    EXPECT_NEAR(layout.position.x, -300.0f, 12.0f);
    EXPECT_EQ(panel.transform().localPosition(), Vec3(0)) << "the tween's own object stays";
    EXPECT_EQ(strip.transform().localPosition(), Vec3(0)) << "an element moves by its layout";
    float halfway = layout.position.x;
    t.to = {0, 0, 0};
    // With fromCurrent the start is read at the restart, so this run goes from about -300 back to
    // 0.
    t.restart();
    EXPECT_FLOAT_EQ(layout.position.x, halfway) << "no jump back to a fixed start";
    world.runFor(1.1);
    EXPECT_FLOAT_EQ(layout.position.x, 0.0f);

    // A fade from where the alpha is now.
    auto& group = panel.addComponent<CanvasGroup>();
    group.alpha = 0.4f;
    auto& fade = panel.addComponent<Tween>();
    fade.kind = TweenKind::Fade;
    fade.fromCurrent = true;
    fade.toAlpha = 1.0f;
    fade.duration = 0.5f;
    world.runFrames(1);
    fade.restart();
    EXPECT_FLOAT_EQ(group.alpha, 0.4f);
    world.runFor(0.6);
    EXPECT_FLOAT_EQ(group.alpha, 1.0f);
}
