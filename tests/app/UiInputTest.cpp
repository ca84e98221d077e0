// Which interface element takes the pointer: the topmost in draw order, panels over the HUD, ads
// over everything.
#include "app/UiInput.h"

#include <gtest/gtest.h>

#include "ads/AdsFixture.h"

using namespace ads_test;

namespace {

// On the 1920 x 1080 headless screen: a pause button in the bottom-right corner with a label over
// it, a joystick, a full-screen panel (off) with an OK button, a canvas of its own nested in the
// HUD with a lower sort order, and a popup canvas above the HUD.
const char* kScene = R"({"objects": [
  {"name": "Flag", "active": false},
  {"name": "HUD", "components": [{"type": "Canvas", "fields": {"sortOrder": 1}}], "children": [
    {"name": "Pause", "components": [
      {"type": "RectLayout", "fields": {"anchorMin": [1, 1], "anchorMax": [1, 1], "position": [-100, -100], "size": [100, 100]}},
      {"type": "Image"},
      {"type": "Button", "fields": {"onClick": [{"target": "Flag", "type": "SceneObject", "op": "SetActive", "arg": true}]}}],
     "children": [{"name": "Label", "components": [
      {"type": "RectLayout", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]}},
      {"type": "Text", "fields": {"text": "II"}}]}]},
    {"name": "Base", "components": [
      {"type": "RectLayout", "fields": {"anchorMin": [0, 1], "anchorMax": [0, 1], "position": [200, -200], "size": [200, 200]}},
      {"type": "Image"}], "children": [
      {"name": "Stick", "components": [{"type": "RectLayout", "fields": {"size": [80, 80]}}, {"type": "Image"},
                                       {"type": "Joystick"}]}]},
    {"name": "Behind", "components": [{"type": "Canvas", "fields": {"sortOrder": 0}}], "children": [
      {"name": "Hidden", "components": [
        {"type": "RectLayout", "fields": {"anchorMin": [1, 1], "anchorMax": [1, 1], "position": [-100, -100], "size": [60, 60]}},
        {"type": "Image"}, {"type": "Button"}]}]},
    {"name": "Panel", "active": false, "components": [
      {"type": "RectLayout", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]}},
      {"type": "Image", "fields": {"color": "#00000080"}}], "children": [
      {"name": "Ok", "components": [{"type": "RectLayout", "fields": {"size": [200, 80]}}, {"type": "Image"},
                                    {"type": "Button"}]}]}]},
  {"name": "Top", "components": [{"type": "Canvas", "fields": {"sortOrder": 5}}], "children": [
    {"name": "Note", "components": [
      {"type": "RectLayout", "fields": {"anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5], "position": [0, 0], "size": [10, 10]}},
      {"type": "Image"}]}]}
]})";

// Loads the scene afresh for each test, so a test may switch panels on or disable buttons without
// touching the others.
struct UiInput : AdsWorld {
    void SetUp() override {
        AdsWorld::SetUp();
        world->assets().addScene("S", kScene);
        ASSERT_TRUE(world->loadSceneNow("S"));
        world->runFrames(1);
    }
    // The path must exist, as the result is dereferenced unchecked. It has to find inactive
    // objects too: HUD/Panel is off when a test first asks for it.
    SceneObject& at(const char* path) { return *world->findByPath(path); }
    Button& button(const char* path) { return *at(path).getComponent<Button>(); }
    // Pause covers 1770 to 1870 by 930 to 1030. Its label and the 60 x 60 Hidden button share this
    // centre, so one point tests all three.
    const Vec2 pauseCentre{1920 - 100, 1080 - 100};
    // Note, a 10 x 10 image on the Top canvas, sits exactly here.
    const Vec2 centre{960, 540};
};

}  // namespace

TEST_F(UiInput, TheTopmostElementTakesThePressAndTextPassesItToTheButtonUnder) {
    EXPECT_EQ(app::buttonAt(*world, pauseCentre), &button("HUD/Pause"))
        << "over the label and the lower canvas";
    // An empty answer means the button can be pressed; otherwise the text gives the reason.
    EXPECT_EQ(app::whyNotPressable(*world, button("HUD/Pause")), "");
    // Behind is a child of HUD, but its sort order 0 puts it under HUD's 1, so its place in the
    // tree does not lift it over Pause.
    EXPECT_EQ(app::whyNotPressable(*world, button("HUD/Behind/Hidden")), "it is covered by HUD/Pause")
        << "a nested canvas is drawn in its own, earlier turn";
    // No active element reaches this corner while the panel is off, so there is no target at all.
    // At the centre there is one, Note, but it has no button.
    EXPECT_EQ(app::pointerTarget(*world, {5, 5}).element, nullptr);
    EXPECT_EQ(app::buttonAt(*world, centre), nullptr) << "an image without a button takes the press";
    EXPECT_EQ(app::pathOf(at("HUD/Pause/Label")), "HUD/Pause/Label");
}

// Panel is HUD's last child, so it is drawn over Pause and the joystick. Its half-transparent
// image still takes presses: what counts is being drawn there, not being opaque.
TEST_F(UiInput, AnActiveFullScreenPanelTakesEveryPressOnItsAreaAndCoversTheControls) {
    EXPECT_FALSE(app::controlsCovered(*world));
    at("HUD/Panel").setActive(true);
    EXPECT_EQ(app::buttonAt(*world, pauseCentre), nullptr);
    EXPECT_EQ(app::whyNotPressable(*world, button("HUD/Pause")), "it is covered by HUD/Panel");
    // 50 pixels to the right is (1010, 540): still on Ok, which spans 860 to 1060, but off Note,
    // which would take a press at the exact centre.
    EXPECT_EQ(app::buttonAt(*world, centre + Vec2(50, 0)), &button("HUD/Panel/Ok"));
    EXPECT_TRUE(app::controlsCovered(*world)) << "the joystick under the panel is not live";
    // (200, 880) is the centre of the joystick's base, now under the panel.
    EXPECT_FALSE(app::reachesElement(*world, {200, 880}, at("HUD/Base/Stick")));

    // A group that lets rays through makes the panel transparent to the pointer.
    at("HUD/Panel").addComponent<CanvasGroup>().blocksRaycasts = false;
    // The panel is still active here, so only the group's setting has changed the outcome.
    EXPECT_EQ(app::buttonAt(*world, pauseCentre), &button("HUD/Pause"));
    EXPECT_FALSE(app::controlsCovered(*world));
}

// The disabled Pause stays the pointer's target while buttonAt gives null. Hidden, a working
// button under the same point, must not get the press instead.
TEST_F(UiInput, AButtonThatCannotBePressedTakesThePressWithoutPassingItOn) {
    button("HUD/Pause").setInteractable(false);
    EXPECT_EQ(app::buttonAt(*world, pauseCentre), nullptr);
    EXPECT_EQ(app::pointerTarget(*world, pauseCentre).element, &at("HUD/Pause"));
}

TEST_F(UiInput, BannersAndFullScreenAdsLieOverTheInterface) {
    // Placed at (1720, 960), so the pause button's centre lies 100 pixels right of and 20 below
    // that position, within the banner.
    auto banner = Banner::create(AdIds::BannerId, AdSize::banner(), 1920 - 200, 1080 - 120);
    banner->loadAd(AdRequest{});
    // Loading takes world time, so the world must run on before the banner can be visible; the
    // interstitial below needs the same.
    world->runFor(0.6);
    ASSERT_TRUE(banner->isVisible());
    EXPECT_TRUE(app::pointerTarget(*world, pauseCentre).ad);
    EXPECT_EQ(app::buttonAt(*world, pauseCentre), nullptr);
    EXPECT_EQ(app::whyNotPressable(*world, button("HUD/Pause")), "it is covered by a banner ad");
    // Hiding is enough to give the button back; the banner object itself still exists.
    banner->hide();
    EXPECT_EQ(app::whyNotPressable(*world, button("HUD/Pause")), "");

    AdmobScript& svc = addService();
    svc.LoadInterstitialAd();
    world->runFor(0.6);
    ASSERT_TRUE(svc.ShowInterstitialAd());
    // The corner (5, 5) had no target without ads, so this shows that a full-screen ad takes the
    // whole screen, not just the elements under it.
    EXPECT_TRUE(app::pointerTarget(*world, {5, 5}).ad);
    EXPECT_EQ(app::whyNotPressable(*world, button("HUD/Pause")), "a full-screen ad covers the screen");
}
