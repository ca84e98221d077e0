/*
 * Tests a character selection screen that shows one model and changes its look by swapping the
 * texture. The fixture registers three textures, a small animator controller and the scene without
 * loading it; a test stores the look it wants, calls open, and then drives Left, Right, Select or
 * SceneLoad directly. Results are read from the model's material, the animator's Think flag, the
 * settings and the log. Delayed effects are checked by running the world to just before and just
 * after they are due.
 */
#include "FrontendFixture.h"
#include "frontend/CharacterSelection.h"

using namespace frontend_test;
using game::CharacterSelection;

namespace {

struct OneModelScreen : FrontendWorld {
    void SetUp() override {
        FrontendWorld::SetUp();
        addMarkerScenes();
        for (auto n : {"Look0", "Look1", "Look2"}) addTexture(n);
        addMaterial("Grany");
        auto c = std::make_shared<AnimatorController>();
        c->parameters.push_back({"Think", AnimatorParameterType::Bool, 0});
        AnimatorState idle;
        idle.name = "Idle";
        c->states.push_back(idle);
        world->assets().addAsset(AnimatorController::assetKind, "Grany", c);
        json objects = json::array(
            {inactive("Loading"),
             inactive("Particles"),
             {{"name", "Grany"},
              {"components", json::array({{{"type", "MeshRenderer"}, {"fields", {{"materials", {"Grany"}}}}},
                                          {{"type", "Animator"}, {"fields", {{"controller", "Grany"}}}}})}},
             {{"name", "Screen"},
              {"components", json::array({{{"type", "CharacterSelection"},
                                           {"fields",
                                            {{"Loading", "Loading"},
                                             {"skins", {"Look0", "Look1", "Look2"}},
                                             {"granyRend", "Grany"},
                                             {"Anim", "Grany"},
                                             {"Partical", "Particles"}}}}})}}});
        addScene(game::scenes::CharacterSelecton, objects);
    }
    void open() {
        loadNow(game::scenes::CharacterSelecton);
        // This frame lets the screen start and read the stored look, so settings have to be
        // written before open is called.
        world->runFrames(1);
    }
    CharacterSelection& screen() { return component<CharacterSelection>("Screen"); }
    std::string shownTexture() {
        auto& r = component<MeshRenderer>("Grany");
        auto m = r.sharedMaterial();
        // Empty when the model has no material or the material has no texture.
        return m && m->mainTexture ? m->mainTexture->name : "";
    }
    bool thinking() { return component<Animator>("Grany").getBool("Think"); }
};

TEST_F(OneModelScreen, OpensOnTheStoredLookAndRightAtTheLastLookShowsItAgain) {
    world->settings().setInt(game::keys::Skin, 2);
    LogCapture cap;
    open();
    EXPECT_TRUE(cap.contains(LogLevel::Info, "Index   =2"));
    EXPECT_EQ(shownTexture(), "Look2");
    EXPECT_EQ(screen().shownIndex(), 2);

    screen().Right();
    EXPECT_TRUE(cap.contains(LogLevel::Info, "Right Index  =   3"));
    // The log line shows the raw step to 3; the index itself is held at the last look.
    EXPECT_EQ(screen().shownIndex(), 2);
    EXPECT_EQ(shownTexture(), "Look2");
    EXPECT_TRUE(thinking());

    screen().Left();
    screen().Left();
    screen().Left();
    EXPECT_TRUE(cap.contains(LogLevel::Info, "Left Index  =   1"));
    // From 2 the three calls give 1, 0 and 0: at the first look Left stays there instead of
    // wrapping round.
    EXPECT_EQ(cap.count("Left Index  =   0"), 2u);
    EXPECT_EQ(shownTexture(), "Look0");
}

TEST_F(OneModelScreen, ThinkingEndsTwoPointTwoSecondsAfterRightAndTwoPointFiveAfterLeft) {
    open();
    screen().Right();
    world->runFor(1.0);
    screen().Left();  // its own call comes 2.5 s after it; the first still ends the thinking at 2.2 s
    world->runFor(1.1);
    EXPECT_TRUE(thinking());
    world->runFor(0.15);
    EXPECT_FALSE(thinking());
    // Turned on by hand because the first call has already cleared it; otherwise the one due at
    // 3.5 s would change nothing visible. The checks fall at 2.1, 2.25, 3.35 and 3.55 s.
    component<Animator>("Grany").setBool("Think", true);
    world->runFor(1.1);
    EXPECT_TRUE(thinking());
    world->runFor(0.2);
    EXPECT_FALSE(thinking());
}

TEST_F(OneModelScreen, SelectStoresAtOnceAndOpensTheLevelSelectionTwoAndAHalfSecondsLater) {
    open();
    screen().Right();
    screen().Select();
    EXPECT_EQ(world->settings().getInt(game::keys::Skin), 1);
    EXPECT_TRUE(object("Particles").activeSelf());
    world->runFor(2.4);
    EXPECT_EQ(world->activeSceneName(), game::scenes::CharacterSelecton);
    // At 2.4 s this shows look 0 again, yet 1 must still be stored once the load due at 2.5 s has
    // happened.
    screen().Left();  // still browsing while the call is pending: the stored value stays
    world->runFor(0.2);
    EXPECT_TRUE(inMarkerScene(game::scenes::LevelSelection));
    EXPECT_EQ(world->settings().getInt(game::keys::Skin), 1);
}

TEST_F(OneModelScreen, SceneLoadShowsTheLoadingPanelAndHidesTheModel) {
    open();
    screen().SceneLoad();
    // Checked before the next frame, because that frame replaces the scene and these objects with
    // it.
    EXPECT_TRUE(object("Loading").activeSelf());
    EXPECT_FALSE(object("Grany").activeSelf());
    world->runFrames(1);
    EXPECT_TRUE(inMarkerScene(game::scenes::LevelSelection));
}

TEST_F(OneModelScreen, AStoredLookOutsideTheTexturesFallsBackToTheFirst) {
    world->settings().setInt(game::keys::Skin, 7);
    LogCapture cap;
    open();
    EXPECT_EQ(shownTexture(), "Look0");
    EXPECT_EQ(screen().shownIndex(), 0);
    // The log gives the stored 7 as it was read, although look 0 is shown.
    EXPECT_TRUE(cap.contains(LogLevel::Info, "Index   =7"));
    EXPECT_TRUE(
        cap.contains(LogLevel::Warning, "CharacterSelection: stored \"Skin\" is 7, outside 0 to 2; using 0"));
}

}  // namespace
