// The keyboard and pad focus over the interface model: what it can reach, where it starts and how
// Tab and the arrows move it.
#include "app/Focus.h"

#include <gtest/gtest.h>

#include "ads/AdsFixture.h"

using namespace ads_test;

namespace {

// A 3 x 2 grid of buttons in the middle of the 1920 x 1080 screen (B1 the largest, C2 not
// pressable), one off the screen, and a panel (off) with two buttons of its own.
const char* kScene = R"({"objects": [{"name": "UI", "components": [{"type": "Canvas"}], "children": [
  {"name": "A1", "components": [{"type": "RectLayout", "fields": {"position": [-300, -100], "size": [200, 96]}}, {"type": "Image"}, {"type": "Button"}]},
  {"name": "B1", "components": [{"type": "RectLayout", "fields": {"position": [0, -90], "size": [260, 120]}}, {"type": "Image"}, {"type": "Button"}]},
  {"name": "C1", "components": [{"type": "RectLayout", "fields": {"position": [300, -100], "size": [200, 96]}}, {"type": "Image"}, {"type": "Button"}]},
  {"name": "A2", "components": [{"type": "RectLayout", "fields": {"position": [-300, 100], "size": [200, 96]}}, {"type": "Image"}, {"type": "Button"}]},
  {"name": "B2", "components": [{"type": "RectLayout", "fields": {"position": [0, 100], "size": [200, 96]}}, {"type": "Image"},
                                {"type": "Dropdown", "fields": {"options": ["x", "y"]}}]},
  {"name": "C2", "components": [{"type": "RectLayout", "fields": {"position": [300, 100], "size": [200, 96]}}, {"type": "Image"},
                                {"type": "Button", "fields": {"interactable": false}}]},
  {"name": "Away", "components": [{"type": "RectLayout", "fields": {"position": [3000, 0], "size": [200, 96]}}, {"type": "Image"}, {"type": "Button"}]},
  {"name": "Panel", "active": false, "components": [
    {"type": "RectLayout", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]}}, {"type": "Image"}], "children": [
    {"name": "Yes", "components": [{"type": "RectLayout", "fields": {"position": [-150, 300], "size": [200, 96]}}, {"type": "Image"}, {"type": "Button"}]},
    {"name": "No", "components": [{"type": "RectLayout", "fields": {"position": [150, 300], "size": [200, 96]}}, {"type": "Image"},
                                  {"type": "Button"}, {"type": "ButtonRole", "fields": {"primary": true}}]}]}]}]})";

// The base SetUp runs first because the lines after it use the inherited world. The focus member
// is new for each test, with nothing set in it yet.
struct FocusTest : AdsWorld {
    app::Focus focus;
    void SetUp() override {
        AdsWorld::SetUp();
        world->assets().addScene("S", kScene);
        ASSERT_TRUE(world->loadSceneNow("S"));
        world->runFrames(1);
    }
    // Paths start below the canvas, so at("Panel/No") looks up UI/Panel/No.
    SceneObject* at(const char* name) { return world->findByPath(std::string("UI/") + name); }
    // choices is a static call on the world, so the list does not depend on where the focus is.
    // Its order is kept, so the tests check order as well as contents.
    std::vector<std::string> names() {
        std::vector<std::string> out;
        for (auto& c : app::Focus::choices(*world)) out.push_back(c.element->name());
        return out;
    }
};

}  // namespace

// A plain sort by height would give A1, C1, B1, since B1's centre is 10 units lower (-90 against
// -100); a step that small still counts as the same row. Away sits at x = 3000, far past the 960
// units from the middle to the edge. C2 stays a choice although it cannot be pressed.
TEST_F(FocusTest, ChoicesAreWhatAFingerCouldReachInReadingOrderAndTabSkipsTheUnpressable) {
    EXPECT_EQ(names(), (std::vector<std::string>{"A1", "B1", "C1", "A2", "B2", "C2"}))
        << "rows top to bottom (B1 sits a little lower, in the same row), off-screen left out";
    // B1 covers 260 x 120 = 31200 square units, the other buttons 200 x 96 = 19200.
    EXPECT_EQ(focus.current(*world), at("B1")) << "no primary choice: the largest";
    std::vector<std::string> tabbed;
    // Six steps over five pressable choices: the walk wraps from B2 to A1 and reaches C1 a second
    // time.
    for (int i = 0; i < 6; ++i) tabbed.push_back(focus.next(*world)->name());
    EXPECT_EQ(tabbed, (std::vector<std::string>{"C1", "A2", "B2", "A1", "B1", "C1"}))
        << "C2 cannot be pressed";
    EXPECT_EQ(focus.next(*world, true), at("B1"));
}

TEST_F(FocusTest, ArrowsGoToTheNearestChoiceThatWayAndStopAtTheEdge) {
    // The cases below form one walk, each starting where the one before it ended, so their order
    // matters.
    focus.set(at("A1"));
    struct Case {
        app::Direction d;
        const char* to;
    };
    // B2 to the right: C2 cannot be pressed, so the nearest one ahead is C1 above it.
    for (auto [d, to] : {Case{app::Direction::Right, "B1"}, Case{app::Direction::Down, "B2"},
                         Case{app::Direction::Right, "C1"}, Case{app::Direction::Left, "B1"},
                         Case{app::Direction::Left, "A1"}, Case{app::Direction::Left, "A1"},
                         Case{app::Direction::Up, "A1"}, Case{app::Direction::Down, "A2"}})
        EXPECT_EQ(focus.move(*world, d)->name(), to);
}

TEST_F(FocusTest, APanelTakesTheFocusAndItComesBackWhenThePanelGoes) {
    focus.set(at("C1"));
    at("C1")->getComponent<Button>()->setInteractable(false);
    EXPECT_EQ(focus.current(*world), at("C1")) << "it stays on a choice that cannot be pressed for a moment";
    at("Panel")->setActive(true);
    EXPECT_EQ(names(), (std::vector<std::string>{"Yes", "No"})) << "the panel covers everything under it";
    // No comes second in reading order and is as large as Yes, so its primary role is what decides
    // here.
    EXPECT_EQ(focus.current(*world), at("Panel/No")) << "its primary choice";
    EXPECT_EQ(focus.move(*world, app::Direction::Left), at("Panel/Yes"));
    at("Panel")->setActive(false);
    // C1 had the focus before the panel opened but still cannot be pressed, so the focus lands on
    // B1, where a fresh start would put it.
    EXPECT_EQ(focus.current(*world), at("B1"));
}
