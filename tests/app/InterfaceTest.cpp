// The interface as draw operations and its pointer handling, without a window: button states and
// clicks, sizes that follow the canvas scale, texts fitted to their boxes, shapes by kind, the
// loading bar, popups and test ads.
#include <gtest/gtest.h>

#include "app/ui/FontFiles.h"

#include <cmath>
#include <fstream>

#include "app/ui/Interface.h"
#include "platform/AdsSdk.h"
#include "platform/Host.h"
#include "platform/Popups.h"
#include "platform/World.h"
#include "support/TempDir.h"

using namespace app::ui;

namespace {

// Every glyph half as wide as the text is high; lines as high as the size.
struct Monospace : TextMeasure {
    // Sizes can be worked out by hand: "Play" at 30 px is 4 x 30 x 0.5 = 60 wide and 30 high. A
    // wrap of 0 or less means one line. Length is counted in bytes, so a character of two bytes
    // measures as two glyphs, and bold makes no difference.
    glm::vec2 measure(std::string_view text, float px, bool, float wrap) const override {
        float w = float(text.size()) * px * 0.5f;
        if (wrap <= 0 || w <= wrap) return {w, px};
        float lines = std::ceil(w / wrap);
        return {wrap, px * lines};
    }
};

// Holds a world on a screen of the given size together with the interface under test. A test calls
// run with a pointer state, which builds one frame, handles the pointer and keeps the draw
// operations; then it reads button states, clicks or operations. At the default 1280 x 720 the
// canvas has its reference size, so layout units and pixels agree and (640, 360) is the middle of
// the screen.
struct Ui {
    std::unique_ptr<engine::World> world;
    Monospace text;
    Interface ui;
    int clicks = 0;
    explicit Ui(int w = 1280, int h = 720, bool noPopupAnswers = true) {
        auto host = std::make_unique<engine::HeadlessHost>();
        host->width = w;
        host->height = h;
        // Without a default answer a popup stays open until the test clicks one of its buttons.
        if (noPopupAnswers) host->defaultPopupAnswer = std::nullopt;
        engine::World::Options o;
        o.host = std::move(host);
        world = std::make_unique<engine::World>(std::move(o));
        world->assets().addScene("S",
                                 R"({"objects": [{"name": "UI", "components": [{"type": "Canvas", "fields": {
            "referenceResolution": [1280, 720]}}], "children": [
            {"name": "Back", "components": [{"type": "RectLayout", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]}},
                {"type": "Image", "fields": {"color": "#FFE0B2"}}]},
            {"name": "Play", "components": [{"type": "RectLayout", "fields": {"position": [0, 0], "size": [300, 100]}},
                {"type": "Image", "fields": {"color": "#2E7D32"}}, {"type": "Button"},
                {"type": "Text", "fields": {"text": "Play", "fontSize": 30, "color": "#FFFFFF"}}]},
            {"name": "Locked", "components": [{"type": "RectLayout", "fields": {"position": [0, 200], "size": [300, 100]}},
                {"type": "Image", "fields": {"color": "#2E7D32"}}, {"type": "Button", "fields": {"interactable": false}},
                {"type": "Text", "fields": {"text": "Level 9", "fontSize": 30}}]},
            {"name": "Round", "components": [{"type": "RectLayout", "fields": {"position": [400, 0], "size": [90, 90]}},
                {"type": "Image", "fields": {"color": "#546E7A", "sprite": "ui/circle"}}]},
            {"name": "Note", "components": [{"type": "RectLayout", "fields": {"position": [0, -200], "size": [200, 40]}},
                {"type": "Text", "fields": {"text": "A long sentence that cannot fit on one line", "fontSize": 20}}]},
            {"name": "Read", "components": [{"type": "RectLayout", "fields": {"position": [0, 300], "size": [200, 40]}},
                {"type": "Text", "fields": {"text": "40%", "fontSize": 30}}]},
            {"name": "Pick", "components": [{"type": "RectLayout", "fields": {"position": [-400, 0], "size": [240, 50]}},
                {"type": "Image", "fields": {"color": "#FFFFFF"}},
                {"type": "Dropdown", "fields": {"options": ["One", "Two", "Three"]}}]},
            {"name": "Bar", "components": [{"type": "RectLayout", "fields": {"position": [0, 330], "size": [500, 20]}},
                {"type": "ProgressBar", "fields": {"source": "UI/Read"}}]}]}]})");
        EXPECT_TRUE(world->loadSceneNow("S"));
        // The listener captures this, so a Ui must stay where it was built: a copied or moved one
        // would leave the listener counting in the old object.
        button("UI/Play")->onClick.addListener([this] { ++clicks; });
    }
    // The path is not checked, so it has to name an object in the scene.
    engine::Button* button(const char* path) {
        return world->findByPath(path)->getComponent<engine::Button>();
    }
    // The result refers to the interface's own list, which is why run copies it into lastOps.
    const std::vector<DrawOp>& frame(PointerState p = {}) {
        return ui.build(*world, text, p, true, nullptr, 0);
    }
    // The pointers lead into lastOps, which the next run overwrites. Copy the values that are
    // needed later and ask again after each run. Operations are matched by the scene object they
    // were drawn for.
    std::vector<const DrawOp*> opsOf(const char* path, OpKind kind) {
        std::vector<const DrawOp*> out;
        engine::SceneObject* o = world->findByPath(path);
        for (auto& op : lastOps)
            if (op.source == o && op.kind == kind) out.push_back(&op);
        return out;
    }
    std::vector<DrawOp> lastOps;
    void run(PointerState p = {}) { lastOps = frame(p); }
};

// down means held, while pressed and released mark the frame in which that changed. A click
// therefore takes two runs, one with down and pressed and one with released alone.
PointerState at(float x, float y, bool down = false, bool pressed = false, bool released = false) {
    PointerState p;
    p.position = {x, y};
    p.down = down, p.pressed = pressed, p.released = released;
    return p;
}

}  // namespace

TEST(Interface, ButtonsShowTheirStateAndClickOnAPressAndReleaseOnThemselves) {
    Ui u;
    engine::Button& play = *u.button("UI/Play");
    engine::Button& locked = *u.button("UI/Locked");
    u.run(at(10, 10));
    EXPECT_EQ(u.ui.stateOf(play), ButtonState::Normal);
    EXPECT_EQ(u.ui.stateOf(locked), ButtonState::Disabled)
        << "a button that cannot be pressed looks disabled";
    // Play is centred on the canvas, so its middle is at (640, 360); Locked is 200 units lower, at
    // (640, 560).
    u.run(at(640, 360));
    EXPECT_EQ(u.ui.stateOf(play), ButtonState::Hover);
    u.run(at(640, 360, true, true));
    EXPECT_EQ(u.ui.stateOf(play), ButtonState::Pressed);
    EXPECT_EQ(u.clicks, 0) << "a press alone is no click";
    u.run(at(640, 360, false, false, true));
    EXPECT_EQ(u.clicks, 1);
    // Pressed on the button, let go elsewhere: no click; and the other way round neither.
    u.run(at(640, 360, true, true));
    // The pointer is still held but has moved off, so the button no longer looks pressed and the
    // release that follows counts for nothing.
    u.run(at(100, 100, true));
    EXPECT_EQ(u.ui.stateOf(play), ButtonState::Normal) << "the pointer left it";
    u.run(at(100, 100, false, false, true));
    // The reverse: the press lands on the backdrop and the release on Play. Both halves have to
    // hit the same button, so the count stays at 1.
    u.run(at(100, 100, true, true));
    u.run(at(640, 360, false, false, true));
    EXPECT_EQ(u.clicks, 1);
    // The disabled button takes no click and keeps its look under the pointer.
    int lockedClicks = 0;
    // The shared counter listens to Play alone, so Locked needs one of its own.
    locked.onClick.addListener([&] { ++lockedClicks; });
    u.run(at(640, 560, true, true));
    u.run(at(640, 560, false, false, true));
    EXPECT_EQ(lockedClicks, 0);
    EXPECT_EQ(u.ui.stateOf(locked), ButtonState::Disabled);
}

TEST(Interface, ADisabledButtonIsDrawnGreyedAndAPressedOneSinks) {
    Ui u;
    u.run(at(10, 10));
    auto playFills = u.opsOf("UI/Play", OpKind::Fill);
    auto lockedFills = u.opsOf("UI/Locked", OpKind::Fill);
    ASSERT_FALSE(playFills.empty());
    ASSERT_FALSE(lockedFills.empty());
    // The last fill drawn for a button is taken as its face. The colours are copied as values,
    // because the pointers do not outlast the next run.
    glm::vec4 face = playFills.back()->colorBottom, grey = lockedFills.back()->colorBottom;
    EXPECT_LT(grey.w, face.w) << "faded";
    // The sum of the channel differences measures colour and is 0 for a pure grey. The green
    // #2E7D32 taken alone gives (79 + 75) / 255 = 0.60.
    EXPECT_LT(std::abs(grey.x - grey.y) + std::abs(grey.y - grey.z),
              std::abs(face.x - face.y) + std::abs(face.y - face.z))
        << "drained of colour";
    float restingY = playFills.back()->rect.y;
    u.run(at(640, 360, true, true));
    EXPECT_GT(u.opsOf("UI/Play", OpKind::Fill).back()->rect.y, restingY);
    // The two labels have the same font size and equal boxes 200 units apart, so Locked's label
    // less 200 marks where Play's label rests. The pressed one must lie below that, so the text
    // sinks along with the face.
    EXPECT_GT(u.opsOf("UI/Play", OpKind::Text).back()->rect.y,
              u.opsOf("UI/Locked", OpKind::Text).back()->rect.y - 200.0f);
}

TEST(Interface, SizesFollowTheCanvasScaleFrom800x600To2560x1440) {
    for (auto [w, h] : {std::pair{800, 600}, {1280, 720}, {2560, 1440}}) {
        // The factor is taken from the canvas that governs Play and not worked out here: at 800 x
        // 600 the width ratio is 0.625 and the height ratio 0.83, and how to weigh them is the
        // canvas's choice. At 1280 x 720 both are 1, giving a 30 px label and a face 300 wide.
        Ui u(w, h);
        float scale =
            engine::Canvas::governing(*u.world->findByPath("UI/Play"))->scaleFactor(float(w), float(h));
        u.run();
        auto text = u.opsOf("UI/Play", OpKind::Text);
        ASSERT_EQ(text.size(), 1u);
        EXPECT_NEAR(text[0]->pixels, 30 * scale, 0.01f) << w;
        EXPECT_TRUE(text[0]->bold) << "button labels are bold";
        auto fills = u.opsOf("UI/Play", OpKind::Fill);
        EXPECT_NEAR(fills.back()->rect.width, 300 * scale, 0.01f);
        // Everything lies on the screen.
        for (const DrawOp& op : u.lastOps) {
            // Triangles are left out because the check reads the rectangle. For the rest,
            // overlapping the screen's width in part is enough.
            if (op.kind == OpKind::Triangle) continue;
            EXPECT_GE(op.rect.x + op.rect.width, 0.0f);
            EXPECT_LE(op.rect.x, float(w));
        }
    }
}

TEST(Interface, TextsAreFittedToTheirBoxesAndShapesFollowTheElement) {
    Ui u;
    u.run();
    auto note = u.opsOf("UI/Note", OpKind::Text);
    ASSERT_EQ(note.size(), 1u);
    // By the Monospace measure the 43 characters at 20 px are 430 wide, which makes three lines in
    // a box 200 wide: 60 high where there is room for 40. At the lower limit of 0.6 x 20 = 12 px
    // they take two lines, 24 high, and fit.
    EXPECT_LT(note[0]->pixels, 20.0f) << "a text too long for its box gets smaller";
    EXPECT_GE(note[0]->pixels, 12.0f - 1e-3f) << "but never below 60%";
    EXPECT_FLOAT_EQ(note[0]->wrap, 200.0f);
    auto back = u.opsOf("UI/Back", OpKind::Fill);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0]->radius, 0.0f) << "a full-screen backdrop has square corners";
    EXPECT_FALSE(u.opsOf("UI/Round", OpKind::Circle).empty()) << "ui/circle draws a disc";
    // The disc replaces the rounded box rather than lying on top of one.
    EXPECT_TRUE(u.opsOf("UI/Round", OpKind::Fill).empty());
}

TEST(Interface, TheLoadingBarFillsWithTheReadOutAndIsBusyWithoutOne) {
    Ui u;
    u.run();
    auto fills = u.opsOf("UI/Bar", OpKind::Fill);
    ASSERT_EQ(fills.size(), 2u) << "the track and the fill";
    float track = fills[0]->rect.width, fill = fills[1]->rect.width;
    // The bar's source is the Read text, whose "40%" is turned into a share of 0.4. Comparing with
    // the track's own width keeps the check free of any inset.
    EXPECT_NEAR(fill / track, 0.4f, 0.02f);
    // A text without a percentage gives no share to show, so the bar falls back to a segment about
    // 0.3 of the track wide.
    u.world->findByPath("UI/Read")->getComponent<engine::Text>()->text = "Loading...";
    u.run();
    // The list is fetched again because the run above replaced the operations.
    fills = u.opsOf("UI/Bar", OpKind::Fill);
    ASSERT_EQ(fills.size(), 2u);
    EXPECT_NEAR(fills[1]->rect.width / fills[0]->rect.width, 0.3f, 0.02f) << "a busy segment";
}

TEST(Interface, APopupCoversTheGameAndItsButtonsAnswerIt) {
    Ui u;
    // No answer has come while this is -1. The event it listens to is static and outlives the Ui,
    // so the test ends with a reset of the popups.
    int answered = -1;
    engine::NativePopup::rateUsCompleted.subscribe([&](engine::RateState s) { answered = int(s); });
    engine::NativePopup::showRateUs("Like this game?", "Please rate it.", "market://details?id=x");
    u.run();
    ASSERT_TRUE(u.ui.popupOpen(*u.world));
    bool title = false, later = false, cross = false;
    const DrawOp* laterOp = nullptr;
    for (const DrawOp& op : u.lastOps)
        if (op.kind == OpKind::Text) {
            title |= op.text == "Like this game?";
            if (op.text == "Later") later = true, laterOp = &op;
            cross |= op.text == "\xC3\x97";
        }
    EXPECT_TRUE(title && later) << "the texts as the game gives them";
    EXPECT_TRUE(cross) << "the button without a label is the dialog's close cross";
    ASSERT_NE(laterOp, nullptr);
    // The place is worked out before the next run, while laterOp still points at a live operation.
    glm::vec2 p(laterOp->rect.x + laterOp->rect.width / 2, laterOp->rect.y + laterOp->rect.height / 2);
    // The game under the popup takes nothing: pressing where Play lies does nothing.
    u.run(at(640, 360, true, true));
    u.run(at(640, 360, false, false, true));
    EXPECT_EQ(u.clicks, 0);
    u.run(at(p.x, p.y, true, true));
    u.run(at(p.x, p.y, false, false, true));
    // The answer comes with the click itself, as the next test shows without running a frame; here
    // a frame passes before the popup is expected to be gone.
    u.world->frame(1.0f / 60);
    EXPECT_FALSE(u.ui.popupOpen(*u.world));
    EXPECT_EQ(answered, int(engine::RateState::RemindLater));
    engine::NativePopup::reset();
}

TEST(Interface, APopupsAnswersTakeAFingerAtLeastNinetySixUnitsEachWay) {
    Ui u;
    int answered = -1;
    engine::NativePopup::rateUsCompleted.subscribe([&](engine::RateState s) { answered = int(s); });
    engine::NativePopup::showRateUs("Like this game?", "Please rate it.", "market://details?id=x");
    u.run();
    const DrawOp* later = nullptr;
    for (const DrawOp& op : u.lastOps)
        if (op.kind == OpKind::Text && op.text == "Later") later = &op;
    ASSERT_NE(later, nullptr);
    EXPECT_GE(later->rect.width, 96.0f) << "a short answer is still a finger wide";
    // If the button were drawn 96 high, the press below could land on the drawn part and would say
    // nothing about the wider reach.
    ASSERT_LT(later->rect.height, 96.0f) << "drawn smaller than it takes";
    // Just above the drawn button, inside the 96 units a finger is given.
    glm::vec2 p(later->rect.x + later->rect.width / 2, later->rect.y + later->rect.height / 2 - 46);
    u.run(at(p.x, p.y, true, true));
    u.run(at(p.x, p.y, false, false, true));
    EXPECT_EQ(answered, int(engine::RateState::RemindLater));
    engine::NativePopup::reset();
}

TEST(Interface, TestAdsAreMarkedAsTestAdsAndCloseWithTheirCross) {
    Ui u;
    auto& ads = u.world->module<engine::AdsTestNetwork>();
    std::shared_ptr<engine::InterstitialAd> ad;
    // The ad arrives later through the callback, while frames run. A failed load hands over no ad,
    // so the variable stays null and the check after the loop reports it.
    engine::InterstitialAd::load(
        "nana-app-pub-1234567890123456/1234567890", engine::AdRequest{},
        [&](std::shared_ptr<engine::InterstitialAd> a, std::optional<engine::AdError>) { ad = a; });
    // At most 600 frames of 1/60 s, ten seconds of game time, so a load that does not finish fails
    // the test instead of hanging it.
    for (int i = 0; i < 600 && !ad; ++i) u.world->frame(1.0f / 60);
    ASSERT_NE(ad, nullptr);
    ad->show();
    ASSERT_TRUE(ads.anyAdOpen());
    u.run();
    const DrawOp* cross = nullptr;
    bool badge = false;
    for (const DrawOp& op : u.lastOps)
        if (op.kind == OpKind::Text) {
            badge |= op.text == "Test Ad";
            if (op.text == "\xC3\x97") cross = &op;
        }
    EXPECT_TRUE(badge);
    ASSERT_NE(cross, nullptr);
    // The game under the ad takes nothing.
    u.run(at(640, 360, true, true));
    u.run(at(640, 360, false, false, true));
    EXPECT_EQ(u.clicks, 0);
    glm::vec2 p(cross->rect.x + cross->rect.width / 2, cross->rect.y + cross->rect.height / 2);
    u.run(at(p.x, p.y, true, true));
    u.run(at(p.x, p.y, false, false, true));
    // No frame runs after the release, so the cross has to close the ad within the click itself.
    EXPECT_FALSE(ads.anyAdOpen());
}

TEST(Interface, ADropDownOpensOnAClickAndItsNextClickChoosesOrClosesIt) {
    Ui u;
    auto* list = u.world->findByPath("UI/Pick")->getComponent<engine::Dropdown>();
    // Collecting the values shows how often the list reports as well as what: one choice must give
    // exactly one call.
    std::vector<int> chosen;
    list->onValueChanged.addArgListener([&](const engine::Arg& a) { chosen.push_back(std::get<int>(a)); });
    auto shows = [&](const char* text) {
        for (const DrawOp& op : u.lastOps)
            if (op.kind == OpKind::Text && op.text == text) return true;
        return false;
    };
    // Two frames per click, as for the buttons; lastOps then holds the frame of the release, which
    // is what shows reads.
    auto click = [&](float x, float y) {
        u.run(at(x, y, true, true));
        u.run(at(x, y, false, false, true));
    };
    u.run(at(10, 10));
    EXPECT_TRUE(shows("One")) << "the closed list shows its choice";
    EXPECT_FALSE(shows("Three")) << "and not its other entries";
    // The box is centred at 640 - 400 = 240 and is 50 high, so it reaches from y = 335 to 385.
    click(240, 360);
    EXPECT_TRUE(shows("Three")) << "a click opens it";
    // At y = 460 the pointer is 75 below the box's lower edge. Entries count from 0, so "Two" is
    // value 1.
    click(240, 460);  // the second entry, below the box
    EXPECT_EQ(list->value, 1);
    EXPECT_EQ(chosen, std::vector<int>{1});
    EXPECT_FALSE(shows("Three")) << "choosing closes it";
    // Open, then click elsewhere: closed, nothing chosen, and the button under it not clicked.
    click(240, 360);
    // The first click on Play just closes the list. Once it is closed, the same click further down
    // reaches the button.
    click(640, 360);
    EXPECT_FALSE(shows("Three"));
    EXPECT_EQ(u.clicks, 0) << "the open list took the click";
    EXPECT_EQ(list->value, 1);
    click(640, 360);
    EXPECT_EQ(u.clicks, 1);
}

TEST(FontFiles, QuicksandFirstThenDejaVuThenTheBuiltInFontWithAWarning) {
    testing_support::TempDir dir;
    // The files hold the word "font" and nothing usable, so the search has to go by path and name
    // without reading them.
    auto touch = [&](const char* rel) {
        std::filesystem::create_directories((dir.path / rel).parent_path());
        std::ofstream(dir.path / rel) << "font";
    };
    // The temporary folder is the one place searched, so fonts installed on the machine do not
    // change the result. With nothing found the family is empty and the warning names both
    // packages.
    FontFiles none = findFontFiles({dir.path});
    EXPECT_TRUE(none.family.empty());
    EXPECT_NE(none.warning.find("fonts-quicksand"), std::string::npos) << none.warning;
    EXPECT_NE(none.warning.find("fonts-dejavu-core"), std::string::npos);
    touch("truetype/dejavu/DejaVuSans.ttf");
    touch("truetype/dejavu/DejaVuSans-Bold.ttf");
    FontFiles dejavu = findFontFiles({dir.path});
    EXPECT_EQ(dejavu.family, "DejaVu Sans");
    EXPECT_EQ(dejavu.bold.filename(), "DejaVuSans-Bold.ttf");
    EXPECT_TRUE(dejavu.warning.empty());
    // The DejaVu files stay in place, which shows that Quicksand is preferred when both are there
    // and that DejaVu still supplies the symbols.
    touch("truetype/quicksand/Quicksand-Medium.ttf");
    touch("truetype/quicksand/Quicksand-Bold.ttf");
    FontFiles quicksand = findFontFiles({dir.path});
    EXPECT_EQ(quicksand.family, "Quicksand");
    EXPECT_EQ(quicksand.regular.filename(), "Quicksand-Medium.ttf");
    EXPECT_EQ(quicksand.symbols.filename(), "DejaVuSans-Bold.ttf") << "arrows and ticks from DejaVu";
}

TEST(FontFiles, SizesAreRasterisedInStepsAndDrawnSmallerNeverLarger) {
    struct Case {
        float px;
        int bucket;
    };
    // Steps widen with size: 13.2 goes up to 14, 21 to 22, 49 to 52 and 97 to 104. Below 6 the
    // size is raised to 6, and 256 is the ceiling, so 300 comes out smaller than asked.
    const Case cases[] = {{1, 6},   {13, 13}, {13.2f, 14}, {20, 20},  {21, 22},
                          {47, 48}, {49, 52}, {96, 96},    {97, 104}, {300, 256}};
    for (const Case& c : cases) EXPECT_EQ(fontBucket(c.px), c.bucket) << c.px;
    // The loop ends before 256, because beyond the ceiling a bucket can no longer be at least as
    // large as the size. The odd step of 0.37 brings in sizes between whole pixels.
    for (float px = 6; px < 256; px += 0.37f) {
        int b = fontBucket(px);
        EXPECT_GE(float(b), px - 1e-3f);
        // For 49 px the bucket of 52 stays under 49 x 1.09 + 1 = 54.4; the added 1 leaves room for
        // rounding up at small sizes.
        EXPECT_LE(float(b), px * 1.09f + 1.0f) << "close enough to stay sharp";
    }
}
