#pragma once
// The interface of a frame as draw operations, decided without a GL context or Dear ImGui: the
// world's canvases in draw order (app/UiInput), styled by what each element is (buttons with
// shape and state, cards, pills, circles, full-screen backdrops, images, texts fitted to their
// rectangles, the joystick, the car pads, progress bars), the navigation markers, and above
// everything the ad network's banners and full-screen test ads and the native popups. It also
// takes the pointer: presses go to the topmost element (a click is a press and a release on the
// same button), drags to the joystick, holds to the car pads, clicks on popups and ads; a click on
// a drop-down list opens it, and an open list takes the next click, wherever it lands (an entry
// chooses it).
//
// Sizes follow the canvas scale (platform/Ui.h: reference resolution), so every screen keeps its
// proportions from 800x600 to 2560x1440. Overlays the game itself does not lay out (popups, ads,
// markers) scale like a canvas with a 1280x720 reference.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/render/FramePlan.h"
#include "app/ui/TextMeasure.h"
#include "platform/Rendering.h"
#include "platform/Ui.h"

namespace engine {
class AdsTestNetwork;
class PopupModule;
class World;
class SceneObject;
}  // namespace engine

namespace app {
class Controls;
class Feed;
}  // namespace app

namespace app::ui {

enum class OpKind { Fill, Stroke, Shadow, Circle, Triangle, Text, Image };

// One thing to paint, in screen pixels (origin top left). Colours are display colours with
// straight alpha.
struct DrawOp {
    OpKind kind = OpKind::Fill;
    engine::ScreenRect rect;
    float radius = 0;  // corner radius (Fill, Stroke, Shadow); Circle: its radius
    glm::vec4 color{1};
    glm::vec4 colorBottom{-1};  // Fill: a vertical gradient down to this colour (x < 0: flat)
    float thickness = 0;        // Stroke and ring Circles (0: a filled circle); Shadow: its blur
    glm::vec2 points[3]{};      // Triangle; Shadow: points[0] is its offset from the element
    std::string text;           // Text: centred in rect
    float pixels = 0;
    bool bold = false;
    float wrap = 0;                                  // wrap width (0: one line)
    glm::vec4 textShadow{0};                         // alpha 0: none
    std::shared_ptr<const engine::Texture> texture;  // Image
    const engine::SceneObject* source = nullptr;     // the element it was made for (tests)
};

enum class ButtonState { Normal, Hover, Pressed, Disabled };

struct PointerState {
    glm::vec2 position{-1e6f};
    bool down = false;      // held now
    bool pressed = false;   // went down this frame
    bool released = false;  // went up this frame
};

// The scale a canvas without a reference resolution, or an overlay, is drawn at.
float overlayScale(float screenWidth, float screenHeight);

class Interface {
public:
    // Builds this frame's operations and handles the pointer. acceptInput is false while the
    // game is covered by something the front end owns (a full-screen ad handles its own input
    // here, the rest of the game takes none). plan may be null (no markers). time in seconds
    // animates busy bars.
    const std::vector<DrawOp>& build(engine::World& world, const TextMeasure& text,
                                     const PointerState& pointer, bool acceptInput,
                                     const render::FramePlan* plan, float time);

    // The player's controls (app/Controls.h) take the pointer over the game's own interface and
    // move its joystick and car pads; the interface then draws what they hold (the focus, a button
    // held down, the keys of role buttons, an open list and its highlight, the options overlay)
    // and itself answers only popups, ads and the options overlay. Without them (the tour, tests)
    // it takes the pointer itself.
    void setControls(Controls* controls) { controls_ = controls; }
    // What the interface does to the game goes through the front end's feed (app/Feed.h), so a
    // recording sees it: this one, else the controls' own. Without either it acts on the world.
    void setFeed(Feed* feed) { feed_ = feed; }

    // The state a button was drawn in this frame (Normal for one not drawn).
    ButtonState stateOf(const engine::Button& button) const;
    // A popup is open: it takes every touch.
    bool popupOpen(engine::World& world) const;
    // Where this frame drew an overlay's button: "ad/Close" on the open full-screen ad, "popup/N"
    // for button N of the open popup (for tests that tap them as a player would).
    std::optional<engine::ScreenRect> overlayButton(const std::string& name) const;

private:
    struct Pad {
        int index;
        engine::ScreenRect rect;
    };
    void element(engine::World& world, engine::SceneObject& o, const engine::ScreenRect& r);
    void button(engine::SceneObject& o, const engine::ScreenRect& r, const engine::Image* image,
                const engine::Button& b, float scale, float alpha);
    void text(engine::SceneObject& o, const engine::ScreenRect& r, const engine::Text& t, float scale,
              float alpha, bool onButton);
    void image(engine::SceneObject& o, const engine::ScreenRect& r, const engine::Image& img, float scale,
               float alpha);
    void joystick(engine::World& world, engine::SceneObject& o, const engine::ScreenRect& r,
                  engine::Joystick& stick, float alpha);
    void carControls(engine::World& world, engine::SceneObject& o, const engine::ScreenRect& r,
                     engine::CarControls& car, float scale);
    void progress(const engine::ScreenRect& r, const engine::ProgressBar& bar, float scale, float alpha);
    void dropdown(const engine::ScreenRect& r, const engine::Dropdown& list, float scale, float alpha);
    void openList(float scale);
    std::vector<engine::ScreenRect> entryRects() const;
    void markers(const render::FramePlan& plan, float scale, bool onScreen);  // pins or edge arrows
    // What the controls add: a ring round the focused choice, a key badge, the gear of "options".
    void focusRing(const engine::ScreenRect& r, float radius, float scale);
    void keyBadge(const engine::ScreenRect& r, const std::string& key, float scale);
    void gear(glm::vec2 centre, float radius, glm::vec4 color);
    void optionsOverlay(float scale, bool input);  // app/ui/OptionsOverlay.cpp
    void banners(engine::World& world, float scale);
    void fullScreenAd(engine::World& world, float scale);
    void popups(engine::World& world, float scale);
    bool clickedOn(const engine::ScreenRect& r) const;

    // Paint helpers.
    void fill(const engine::ScreenRect& r, float radius, glm::vec4 color, glm::vec4 bottom = glm::vec4(-1));
    void stroke(const engine::ScreenRect& r, float radius, glm::vec4 color, float thickness);
    // A soft shadow under r, offset down by offset.
    void shadow(const engine::ScreenRect& r, float offset, float radius, float blur, float alpha);
    void circle(glm::vec2 centre, float radius, glm::vec4 color, float ring = 0);
    void triangle(glm::vec2 a, glm::vec2 b, glm::vec2 c, glm::vec4 color);
    // Draws a marker's icon ("car", "flag") of about 2 * size across at c; false for no icon.
    bool markerIcon(const std::string& icon, glm::vec2 c, float size, glm::vec4 ink);
    void label(const engine::ScreenRect& r, const std::string& s, float pixels, bool bold, glm::vec4 color,
               bool wrap, glm::vec4 shadowColor = glm::vec4(0));

    // Acting on the game, through the feed when there is one.
    Feed* feed() const;
    void press(engine::Button& b);
    void choose(engine::Dropdown& list, int index);
    void dragStick(engine::Joystick& stick, engine::Vec2 offset);
    void releaseStick(engine::Joystick& stick);
    void setCar(engine::CarControls& car, float steering, float throttle, float brake);
    void answer(engine::PopupModule& popups, int button, uint64_t id);
    void closeAd(engine::AdsTestNetwork& ads);
    void clickAd(engine::AdsTestNetwork& ads);

    Feed* feed_ = nullptr;
    std::vector<DrawOp> ops_;
    const TextMeasure* measure_ = nullptr;
    const engine::SceneObject* current_ = nullptr;
    PointerState pointer_;
    bool acceptInput_ = true;
    bool modal_ = false;  // a popup or an ad has the pointer
    float time_ = 0;
    float screenW_ = 0, screenH_ = 0;
    engine::Button* hovered_ = nullptr;          // the button the pointer is over this frame
    engine::Ref<engine::Button> pressedButton_;  // the press in progress
    engine::Ref<engine::Joystick> dragging_;
    engine::Ref<engine::Dropdown> openList_;  // a drop-down list showing its entries
    float openListScale_ = 1;
    std::vector<std::pair<const engine::Button*, ButtonState>> states_;
    std::vector<engine::Button*> clicks_;
    Controls* controls_ = nullptr;
    const engine::SceneObject* focused_ = nullptr;  // the controls' focus shown this frame
    int optionsDrag_ = -1;                          // the overlay's slider a pointer holds
    bool optionsPressSeen_ = false;                 // a press began while the overlay was up
    std::map<std::string, engine::ScreenRect> overlayButtons_;
};

}  // namespace app::ui
