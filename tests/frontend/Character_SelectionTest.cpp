/*
 * Checks a skin selection screen by loading a JSON scene with four models, each carrying a "Right"
 * and a "Left" tween, and calling the screen's methods directly. The results are read back as the
 * shown index, the tweens that run and their direction, the stored Skin_ value, log lines and the
 * active scene. Tests register settings before open() when the screen should find them at its
 * start. Because playing() counts whatever is still in motion, tests let earlier slides end with
 * settle() before judging what one call started.
 */
#include "FrontendFixture.h"
#include "frontend/Character_Selection.h"

using namespace frontend_test;
using game::Character_Selection;

namespace {

// Size of the model list built in SetUp(). The refusal test spells the same count out in its
// expected message as "4 models", so the two must change together.
constexpr int kSkins = 4;

// Registers the scene in SetUp() but leaves loading to open(), which gives a test room to store
// settings first. The scene takes over the name CharacterSelecton from the marker scene added just
// before, so the order of those two registrations matters.
struct SlidingScreen : FrontendWorld {
    void SetUp() override {
        FrontendWorld::SetUp();
        addMarkerScenes();
        addClip("Click");
        addClip("Whoosh");
        // The models become children of "Models", so the references handed to the Skins field are
        // paths such as "Models/Model2", in index order.
        json models = json::array(), refs = json::array();
        for (int k = 0; k < kSkins; ++k) {
            std::string n = "Model" + std::to_string(k);
            models.push_back({{"name", n}, {"components", json::array({tween("Right"), tween("Left")})}});
            refs.push_back("Models/" + n);
        }
        // "Loading" and "Particles" start inactive, so finding them active later proves that a
        // call switched them on.
        json objects =
            json::array({inactive("Loading"),
                         inactive("Particles"),
                         {{"name", "RightBtn"}, {"components", json::array({{{"type", "Button"}}})}},
                         {{"name", "LeftBtn"}, {"components", json::array({{{"type", "Button"}}})}},
                         {{"name", "Models"}, {"children", models}},
                         {{"name", "Screen"},
                          {"components", json::array({{{"type", "SoundSource"}},
                                                      {{"type", "Character_Selection"},
                                                       {"fields",
                                                        {{"Loading", "Loading"},
                                                         {"RightBtn", "RightBtn"},
                                                         {"LeftBtn", "LeftBtn"},
                                                         {"Partical", "Particles"},
                                                         {"Skins", refs},
                                                         {"Clip", "Click"}}}}})}}});
        addScene(game::scenes::CharacterSelecton, objects);
    }
    // One frame runs after the load so that the screen's start-up work is done before a test looks
    // at it.
    void open() {
        loadNow(game::scenes::CharacterSelecton);
        world->runFrames(1);
    }
    Character_Selection& screen() { return component<Character_Selection>("Screen"); }
    std::string model(int k) { return "Models/Model" + std::to_string(k); }
    // Adds up the running tweens over both ids of the four models, whichever way they run. Right
    // after opening only the "Right" tween of model 0 runs, which gives 1; a change from one model
    // to another gives 2. Taking entry [0] relies on each model having a tween of that id.
    int playing() {
        int n = 0;
        for (int k = 0; k < kSkins; ++k)
            for (auto id : {"Right", "Left"}) n += Tween::withId(object(model(k)), id)[0]->isPlaying();
        return n;
    }
    void settle() { world->runFor(0.5); }  // tweens of 0.2 s are over
};

TEST_F(SlidingScreen, OpensOnSkinZeroWhateverIsStored) {
    // The stored 2 is read and logged, yet the screen still opens on index 0, so the setting does
    // not choose the first model.
    world->settings().setInt(game::keys::Skin_, 2);
    LogCapture cap;
    open();
    EXPECT_TRUE(cap.contains(LogLevel::Info, "Index   =2"));
    EXPECT_EQ(screen().shownIndex(), 0);
    EXPECT_TRUE(tweenPlaying(model(0), "Right"));
    EXPECT_EQ(playing(), 1);
}

TEST_F(SlidingScreen, RightSlidesTheNextSkinInAndAtTheLastOnlyDisablesTheArrow) {
    open();
    settle();
    // Going from 0 to 1 runs two tweens: the new model plays "Right" to come in and the old one
    // plays "Left" to go out.
    screen().Right();
    EXPECT_EQ(screen().shownIndex(), 1);
    EXPECT_TRUE(tweenPlaying(model(1), "Right"));
    EXPECT_TRUE(tweenPlaying(model(0), "Left"));
    EXPECT_FALSE(component<Button>("RightBtn").interactable);
    EXPECT_TRUE(screen().isInvoking("AnimFalse"));

    // The calls bypass the button, so the disabled arrow does not hold them back: the index goes
    // from 1 to 2 to 3.
    screen().Right();
    screen().Right();
    settle();
    // The arrow is enabled by hand, and the 2.5 s let pending "AnimFalse" calls run out. What is
    // checked afterwards therefore comes from the last press alone.
    component<Button>("RightBtn").setInteractable(true);
    world->runFor(2.5);
    screen().Right();
    EXPECT_EQ(screen().shownIndex(), kSkins - 1);
    EXPECT_FALSE(component<Button>("RightBtn").interactable);
    EXPECT_EQ(playing(), 0);
    EXPECT_FALSE(screen().isInvoking("AnimFalse"));
}

TEST_F(SlidingScreen, LeftPlaysTheSlidesBackwardsAlsoOnSkinZero) {
    open();
    settle();
    screen().Right();
    settle();
    LogCapture cap;
    // Moving back reuses the tweens of the forward step in reverse: model 0 returns by playing its
    // "Left" backwards and model 1 leaves by playing its "Right" backwards.
    screen().Left();
    EXPECT_EQ(screen().shownIndex(), 0);
    EXPECT_TRUE(tweenPlaying(model(0), "Left", true));
    EXPECT_TRUE(tweenPlaying(model(1), "Right", true));
    EXPECT_FALSE(component<Button>("LeftBtn").interactable);
    EXPECT_TRUE(cap.contains(LogLevel::Info, "Left Index  =   0"));
    settle();
    // On index 0 the call still logs its line but the index stays. The count of 2 is one line for
    // the step from 1 to 0 and one for this press.
    screen().Left();
    EXPECT_EQ(screen().shownIndex(), 0);
    EXPECT_EQ(cap.count("Left Index  =   0"), 2u);
}

TEST_F(SlidingScreen, DirectChoicesStoreAtOnceAndSlideOutThePreviousDirectChoice) {
    open();
    settle();
    LogCapture cap;
    // No direct choice came before this one, so model 0, the one the screen opened on, counts as
    // the previous choice and slides out.
    screen().SelctSkin(3);
    EXPECT_EQ(world->settings().getInt(game::keys::Skin_), 3);
    EXPECT_TRUE(cap.contains(LogLevel::Info, "Skin_3"));
    EXPECT_EQ(screen().shownIndex(), 3);
    EXPECT_TRUE(tweenPlaying(model(3), "Right"));
    EXPECT_TRUE(tweenPlaying(model(0), "Left"));
    EXPECT_TRUE(screen().isInvoking("AnimFalse"));
    // Waits until the scheduled "AnimFalse" is over; otherwise the check after the repeated choice
    // could see the old call still pending.
    world->runFor(2.5);

    screen().SelctSkin(3);  // the same again: slides it in, nothing out, no call
    EXPECT_TRUE(tweenPlaying(model(3), "Right"));
    EXPECT_EQ(playing(), 1);
    EXPECT_FALSE(screen().isInvoking("AnimFalse"));
    settle();

    screen().Left();  // browsing does not move the last direct choice
    settle();
    // Left() moved the shown index from 3 to 2, but the last direct choice is still 3. Choosing 1
    // therefore slides out model 3 and leaves model 2 alone.
    screen().SelctSkin(1);
    EXPECT_TRUE(tweenPlaying(model(3), "Left"));
    EXPECT_FALSE(tweenPlaying(model(2), "Left"));
}

TEST_F(SlidingScreen, ADirectChoiceOutsideTheModelsIsRefused) {
    open();
    LogCapture cap;
    // Valid indices are 0 to 3. A refused choice must leave both the setting and the shown index
    // as they were.
    screen().SelctSkin(9);
    EXPECT_EQ(world->settings().getInt(game::keys::Skin_), 0);
    // An absent key also reads as 0, so only hasKey() tells "nothing written" from "0 written".
    EXPECT_FALSE(world->settings().hasKey(game::keys::Skin_));
    EXPECT_EQ(screen().shownIndex(), 0);
    EXPECT_TRUE(cap.contains(LogLevel::Error,
                             "Character_Selection: SelctSkin(9) is outside Skins (4 models); ignored"));
}

TEST_F(SlidingScreen, SelectOpensTheLevelSelectionAfterTwoAndAHalfSecondsAndBackTheMenuAfterTwo) {
    open();
    screen().Right();
    // Select() stores the index reached by browsing, here 1.
    screen().Select();
    EXPECT_EQ(world->settings().getInt(game::keys::Skin_), 1);
    EXPECT_TRUE(object("Particles").activeSelf());
    // The waits bracket the delay: at 2.4 s the screen is still there, at 2.6 s the next scene is
    // active. Back() is bracketed in the same way with 1.9 s and 2.1 s around its 2 s.
    world->runFor(2.4);
    EXPECT_EQ(world->activeSceneName(), game::scenes::CharacterSelecton);
    world->runFor(0.2);
    EXPECT_TRUE(inMarkerScene(game::scenes::LevelSelection));

    open();
    screen().Back();
    EXPECT_TRUE(object("Loading").activeSelf());
    world->runFor(1.9);
    EXPECT_EQ(world->activeSceneName(), game::scenes::CharacterSelecton);
    world->runFor(0.2);
    EXPECT_TRUE(inMarkerScene(game::scenes::MainMenu));
}

TEST_F(SlidingScreen, SceneLoadHidesTheChosenModel) {
    open();
    screen().SelctSkin(2);
    // Only the chosen model 2 is hidden. Model 0 has slid out but stays active, which shows that
    // sliding out does not deactivate a model.
    screen().SceneLoad();
    EXPECT_TRUE(object("Loading").activeSelf());
    EXPECT_FALSE(object(model(2)).activeSelf());
    EXPECT_TRUE(object(model(0)).activeSelf());
}

TEST_F(SlidingScreen, ClickSounds) {
    open();
    screen().PressButton();
    // PressButton() plays the clip set in the Clip field, while OneTimePlay() takes a clip name;
    // both land in the play list in call order.
    screen().OneTimePlay("Whoosh");
    EXPECT_EQ(playedClips(), (std::vector<std::string>{"Click", "Whoosh"}));
}

TEST_F(SlidingScreen, ASceneWithOneModelIsRefused) {
    // The single reference is valid in itself, so the error is about the number of entries. The
    // load as a whole fails and returns false.
    addScene(
        "OneModel",
        json::array({{{"name", "M"}, {"components", json::array({tween("Right"), tween("Left")})}},
                     {{"name", "Screen"},
                      {"components",
                       json::array({{{"type", "Character_Selection"}, {"fields", {{"Skins", {"M"}}}}}})}}}));
    LogCapture cap;
    EXPECT_FALSE(world->loadSceneNow("OneModel"));
    EXPECT_TRUE(cap.contains(
        LogLevel::Error, "<scene OneModel>: Screen: Character_Selection: Skins holds 1 entries, needs 2"));
}

}  // namespace
