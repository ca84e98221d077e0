/*
 * Exercises the main menu through its public methods on a scene with a character renderer, sound
 * buttons, a cash text and a loading panel. Settings and volume are read when the menu starts, so
 * tests set them before open(). Later effects are checked in the stored settings, the shared
 * volume, the texts and the active scene. Tests about ads start the facade before opening the
 * menu, and one leaves it out to see the menu cope without it. Some operations reload the scene,
 * after which menu() has to be called again to reach the new component.
 */
#include <algorithm>

#include "FrontendFixture.h"
#include "frontend/Menu.h"

using namespace frontend_test;
using game::Menu;

namespace {

// Holds two looks, index 0 and 1, with matching texture and material lists, so any stored index
// above 1 or below 0 is out of range.
struct MainMenu : FrontendWorld {
    void SetUp() override {
        FrontendWorld::SetUp();
        addMarkerScenes();
        for (auto n : {"Tex0", "Tex1"}) addTexture(n);
        // "Plain" is what the character wears in the scene file. It is in neither slot of
        // PlayerMats, so a different material afterwards shows that the menu changed it.
        for (auto n : {"Mat0", "Mat1", "Plain"}) addMaterial(n);
        addClip("Click");
        // The sound buttons start as they look while sound is on: "SoundOff" is offered and
        // "SoundOn" is hidden. The separate marker starts hidden as well.
        json objects = json::array(
            {inactive("Loading"),
             text("LoadingText", "Loading..."),
             text("CashText", "cash"),
             {{"name", "Player"},
              {"components",
               json::array({{{"type", "MeshRenderer"}, {"fields", {{"materials", {"Plain"}}}}}})}},
             {{"name", "SoundOn"}, {"active", false}, {"components", json::array({{{"type", "Button"}}})}},
             {{"name", "SoundOff"}, {"components", json::array({{{"type", "Button"}}})}},
             inactive("SoundOffMarker"),
             {{"name", "Menu"},
              {"components", json::array({{{"type", "SoundSource"}},
                                          {{"type", "Menu"},
                                           {"fields",
                                            {{"loading", "Loading"},
                                             {"LoadingText", "LoadingText"},
                                             {"CashText", "CashText"},
                                             {"Skins", {"Tex0", "Tex1"}},
                                             {"PlayerRend", "Player"},
                                             {"PlayerMats", {"Mat0", "Mat1"}},
                                             {"soundOn", "SoundOn"},
                                             {"soundOff", "SoundOff"},
                                             {"soundOffSpr", "SoundOffMarker"},
                                             {"Clip", "Click"}}}}})}}});
        // Must follow addMarkerScenes(), which registers a scene of this name too; otherwise
        // open() would load the bare marker.
        world->assets().addScene(game::scenes::MainMenu, json{{"objects", objects}}.dump());
    }
    void open() {
        loadNow(game::scenes::MainMenu);
        world->runFrames(1);
    }
    Menu& menu() { return component<Menu>("Menu"); }
    bool marker() { return object("SoundOffMarker").activeSelf(); }
};

TEST_F(MainMenu, StartShowsTheSoundMarkerUnlessTheVolumeIsFullAndDressesTheCharacter) {
    struct Case {
        float volume;
        bool marker;
    };
    world->settings().setInt(game::keys::Skin_, 1);
    world->settings().setInt(game::keys::Skin, 1);
    // Each case reloads the scene, so the marker starts hidden each time. The 0.5 case shows that
    // the marker depends on the volume being full, not on silence.
    for (Case c : {Case{0.5f, true}, Case{1.0f, false}, Case{0.0f, true}}) {
        SoundListener::setVolume(c.volume);
        open();
        EXPECT_EQ(marker(), c.marker) << c.volume;
        auto& rend = component<MeshRenderer>("Player");
        ASSERT_TRUE(rend.sharedMaterial());
        EXPECT_EQ(rend.sharedMaterial()->name, "Mat1");
        EXPECT_EQ(component<Text>("CashText").text, "cash");  // not filled at start-up
    }
}

TEST_F(MainMenu, AStoredLookOutsideTheArraysIsWarnedAboutAndTheFirstMaterialUsed) {
    // With two materials the valid range is 0 to 1, so 5 falls back to index 0, "Mat0", and the
    // warning names both the key and the range.
    world->settings().setInt(game::keys::Skin_, 5);
    LogCapture cap;
    open();
    EXPECT_EQ(component<MeshRenderer>("Player").sharedMaterial()->name, "Mat0");
    EXPECT_TRUE(cap.contains(LogLevel::Warning, "Menu: stored \"Skin_\" is 5, outside 0 to 1; using 0"));
}

TEST_F(MainMenu, SoundSwitches) {
    open();
    Menu& m = menu();
    // The fixture sets the volume to 1, so the first call silences and shows the marker, and the
    // second undoes both.
    m.VolumeOnOff();
    EXPECT_EQ(SoundListener::volume(), 0.0f);
    EXPECT_TRUE(marker());
    m.VolumeOnOff();
    EXPECT_EQ(SoundListener::volume(), 1.0f);
    EXPECT_FALSE(marker());

    // VolumeOff() swaps the two buttons but not the marker. The toggle then decides by the volume,
    // which is 0, and so turns the sound on.
    m.VolumeOff();
    EXPECT_EQ(SoundListener::volume(), 0.0f);
    EXPECT_TRUE(object("SoundOn").activeSelf());
    EXPECT_FALSE(object("SoundOff").activeSelf());
    EXPECT_FALSE(marker());  // the buttons pair leaves the marker alone
    m.VolumeOnOff();
    EXPECT_EQ(SoundListener::volume(), 1.0f);
    EXPECT_FALSE(marker());

    // At 0.5 the toggle goes to 0, not up to 1. VolumeOn() afterwards gives full volume and does
    // not bring 0.5 back.
    SoundListener::setVolume(0.5f);
    m.VolumeOnOff();  // anything but silence counts as on
    EXPECT_EQ(SoundListener::volume(), 0.0f);
    m.VolumeOn();
    EXPECT_EQ(SoundListener::volume(), 1.0f);
    EXPECT_FALSE(object("SoundOn").activeSelf());
    EXPECT_TRUE(object("SoundOff").activeSelf());
}

TEST_F(MainMenu, FreeCashAddsThreeHundredToTheStoredCashAndShowsIt) {
    open();
    // No cash is stored at first, which counts as 0: the two calls give 300 and then 600, and the
    // text follows the stored value.
    menu().FreeCash_Fun();
    EXPECT_EQ(component<Text>("CashText").text, "300");
    menu().FreeCash_Fun();
    EXPECT_EQ(component<Text>("CashText").text, "600");
    EXPECT_EQ(world->settings().getInt(game::keys::Cash), 600);
    // Near the 32-bit maximum the cash stops there instead of wrapping negative.
    world->settings().setInt(game::keys::Cash, 2147483647 - 1);
    menu().FreeCash_Fun();
    EXPECT_EQ(component<Text>("CashText").text, "2147483647");
}

TEST_F(MainMenu, PlayWaitsOneAndAHalfSecondsThenLoadsTheCharacterSelectionWithAReadout) {
    open();
    menu().Play();
    menu().Play();  // a second press is not refused; both loads end in the same scene
    EXPECT_TRUE(object("Loading").activeSelf());
    // Each frame's read-out as drawn on the menu, until the next scene takes over.
    std::vector<std::string> shown{component<Text>("LoadingText").text};
    double pressedAt = world->time();
    // The limit of 5 s ends the loop even if the next scene never comes; the check after it then
    // reports the failure.
    while (world->time() < pressedAt + 5) {
        world->runFrames(1);
        // Leaves before reading the text, because the next scene is a bare marker without a
        // "LoadingText" object.
        if (world->activeSceneName() != game::scenes::MainMenu) break;
        const std::string& text = component<Text>("LoadingText").text;
        // The limit lies slightly below 1.5 s so that the frame in which the load starts is not
        // held to the old text.
        if (world->time() < pressedAt + 1.45) {
            EXPECT_EQ(text, "Loading...");
        }
        shown.push_back(text);
    }
    EXPECT_TRUE(inMarkerScene(game::scenes::CharacterSelecton));
    EXPECT_GE(world->time(), pressedAt + 1.5);
    // "0%" in the frame the load starts, then one drawn frame of "100%" before the swap.
    ASSERT_GE(shown.size(), 3u);
    // The last two entries must be the two read-outs in this order, so the load adds no further
    // steps between them.
    EXPECT_EQ(std::vector<std::string>(shown.end() - 2, shown.end()),
              (std::vector<std::string>{"0%", "100%"}));
    // Everything before those two must be the untouched text: if 50 entries were gathered, 48 of
    // them read "Loading...". This also covers the stretch between 1.45 s and the start of the
    // load.
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "Loading..."), static_cast<long>(shown.size()) - 2);
}

TEST_F(MainMenu, TestOperationsChangeTheSettingsAndReloadTheMenu) {
    auto [service, ads] = startAds();
    open();
    // Marks the current scene. The scene name is the same after a reload, so only the text going
    // back to "cash" shows that the menu was really rebuilt.
    component<Text>("CashText").setText("changed");
    menu().TestUnlockLevels();
    world->runFrames(1);
    // Level indices start at 0, so a stored 14 opens the fifteenth and last level.
    EXPECT_EQ(world->settings().getInt(game::keys::UnlockedLevel), 14);
    EXPECT_EQ(world->activeSceneName(), game::scenes::MainMenu);
    EXPECT_EQ(component<Text>("CashText").text, "cash");

    menu().TestRemoveAds();
    world->runFrames(1);
    EXPECT_EQ(world->settings().getInt(game::keys::adspurchased), 1);
    EXPECT_EQ(world->activeSceneName(), game::scenes::MainMenu);
    // The facade still runs, but with adspurchased set to 1 the call no longer leads to a request.
    menu().ShowAds();
    EXPECT_EQ(ads->interstitialRequests, 0);
}

TEST_F(MainMenu, AdAndStoreButtonsGoThroughTheFacade) {
    auto [service, ads] = startAds();
    open();
    menu().ShowAds();
    EXPECT_EQ(ads->interstitialRequests, 1);
    menu().RateUs();
    menu().Privacy_Policy();
    menu().MoreGames();  // the delivered build has no more-games link: a warning, nothing opened
    // Two addresses in call order: the store path with the package name appended, then the privacy
    // page.
    EXPECT_EQ(host->openedUrls,
              (std::vector<std::string>{ads->PathOnStore + host->package, game::AdIds::PrivacyURL}));
}

TEST_F(MainMenu, WithoutAFacadeTheAdButtonsLogAndDoNothing) {
    open();
    LogCapture cap;
    menu().ShowAds();
    menu().MoreGames();
    // Two calls give two log lines, so the message is repeated for each press rather than logged
    // once.
    EXPECT_EQ(cap.count("Menu: no ads facade is registered"), 2u);
}

TEST_F(MainMenu, PressButtonPlaysTheClickOnTheMenusOwnSource) {
    open();
    menu().PressButton();
    menu().PlayAudio();
    // The two calls together leave a single entry in the play list.
    EXPECT_EQ(playedClips(), std::vector<std::string>{"Click"});
}

}  // namespace
