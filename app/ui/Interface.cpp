/*
 * Walks the scene's interface each frame and turns it into a flat list of draw operations, while
 * working out what the pointer does to it. build() settles modality, hover, press and focus first,
 * because the painters read them, then sends the elements through element() and paints the
 * overlays last. Paint order is simply the order of ops_. With controls_ set, input has been
 * handled there and is mostly just shown here; without it, this code handles the pointer itself.
 * Changes to the game leave through the small methods at the end, which prefer a Feed over a
 * direct call.
 */
#include "app/ui/Interface.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/Controls.h"
#include "app/Feed.h"
#include "app/UiInput.h"
#include "platform/AdsSdk.h"
#include "platform/Input.h"
#include "platform/Popups.h"
#include "platform/SceneObject.h"
#include "platform/World.h"

namespace app::ui {

namespace {

glm::vec4 rgba(const engine::Color& c, float alpha = 1.0f) {
    return {c.r, c.g, c.b, c.a * alpha};
}

glm::vec4 lighten(glm::vec4 c, float t) {
    return {c.x + (1 - c.x) * t, c.y + (1 - c.y) * t, c.z + (1 - c.z) * t, c.w};
}
glm::vec4 darken(glm::vec4 c, float t) {
    return {c.x * (1 - t), c.y * (1 - t), c.z * (1 - t), c.w};
}
// Perceived brightness from 0 to 1. Callers compare it with 0.6 to choose between dark and light
// ink, or to decide on a text shadow.
float luma(glm::vec4 c) {
    return 0.299f * c.x + 0.587f * c.y + 0.114f * c.z;
}
// A disabled control: its colour drained towards grey and faded.
glm::vec4 disabled(glm::vec4 c) {
    glm::vec4 grey(0.6f, 0.62f, 0.64f, c.w);
    // Three quarters of the way to grey: a red channel of 1 falls to 0.7, so a trace of the
    // button's own colour remains.
    glm::vec4 m = c + (grey - c) * 0.75f;
    m.w = c.w * 0.62f;
    return m;
}

engine::ScreenRect inset(const engine::ScreenRect& r, float d) {
    return {r.x + d, r.y + d, r.width - 2 * d, r.height - 2 * d};
}
// What a finger may press for a control drawn at r: at least 96 units each way (9 mm on a phone, as
// the scenes' controls), centred on it, however small it is drawn.
engine::ScreenRect touchArea(const engine::ScreenRect& r, float scale) {
    // Grows about the centre: at scale 1 a 40 unit square at x = 100 becomes 96 wide and starts at
    // 72. Larger controls keep their size.
    float w = std::max(r.width, 96 * scale), h = std::max(r.height, 96 * scale);
    return {r.x + (r.width - w) / 2, r.y + (r.height - h) / 2, w, h};
}

engine::ScreenRect moved(const engine::ScreenRect& r, float dx, float dy) {
    return {r.x + dx, r.y + dy, r.width, r.height};
}

bool isSprite(const engine::Image& img, const char* name) {
    return img.sprite == name;
}

const char* adTitle(engine::AdFormat f) {
    switch (f) {
        case engine::AdFormat::Interstitial:
            return "Interstitial";
        case engine::AdFormat::Rewarded:
            return "Rewarded video";
        case engine::AdFormat::RewardedInterstitial:
            return "Rewarded interstitial";
        case engine::AdFormat::AppOpen:
            return "App open";
        case engine::AdFormat::Banner:
            return "Banner";
    }
    return "Ad";
}

const glm::vec4 kInk(0.13f, 0.16f, 0.2f, 1.0f);
const glm::vec4 kTestBadge(1.0f, 0.76f, 0.03f, 1.0f);

}  // namespace

// Overlays such as popups and ads belong to no canvas of the scene, so a temporary one with a 1280
// by 720 reference supplies their scale.
float overlayScale(float w, float h) {
    engine::Canvas c;
    c.referenceResolution = {1280, 720};
    c.matchWidthOrHeight = 0.5f;
    return c.scaleFactor(w, h);
}

// ---------------------------------------------------------------- paint helpers

void Interface::fill(const engine::ScreenRect& r, float radius, glm::vec4 color, glm::vec4 bottom) {
    // Operations too faint to see are left out. Either end of the gradient being visible is enough
    // to keep the fill.
    if (color.w <= 0.002f && bottom.w <= 0.002f) return;
    DrawOp op;
    op.kind = OpKind::Fill;
    op.rect = r;
    // Half the shorter side is the largest radius that fits, so callers may pass a generous one
    // and get a pill.
    op.radius = std::min(radius, std::min(r.width, r.height) * 0.5f);
    op.color = color;
    op.colorBottom = bottom;
    op.source = current_;
    ops_.push_back(std::move(op));
}

void Interface::stroke(const engine::ScreenRect& r, float radius, glm::vec4 color, float thickness) {
    if (color.w <= 0.002f) return;
    DrawOp op;
    op.kind = OpKind::Stroke;
    op.rect = r;
    op.radius = std::min(radius, std::min(r.width, r.height) * 0.5f);
    op.color = color;
    op.thickness = thickness;
    op.source = current_;
    ops_.push_back(std::move(op));
}

// A shadow reuses the general fields of DrawOp: its downward offset travels in points[0] and its
// blur in thickness.
void Interface::shadow(const engine::ScreenRect& r, float offset, float radius, float blur, float alpha) {
    if (alpha <= 0.002f) return;
    DrawOp op;
    op.kind = OpKind::Shadow;
    op.rect = r;
    op.points[0] = {0, offset};
    op.radius = std::min(radius, std::min(r.width, r.height) * 0.5f);
    op.thickness = blur;
    op.color = {0.05f, 0.07f, 0.1f, alpha};
    op.source = current_;
    ops_.push_back(std::move(op));
}

// The ring width travels in thickness, and rect is the square around the circle.
void Interface::circle(glm::vec2 centre, float radius, glm::vec4 color, float ring) {
    if (color.w <= 0.002f) return;
    DrawOp op;
    op.kind = OpKind::Circle;
    op.rect = {centre.x - radius, centre.y - radius, radius * 2, radius * 2};
    op.radius = radius;
    op.color = color;
    op.thickness = ring;
    op.source = current_;
    ops_.push_back(std::move(op));
}

void Interface::triangle(glm::vec2 a, glm::vec2 b, glm::vec2 c, glm::vec4 color) {
    DrawOp op;
    op.kind = OpKind::Triangle;
    op.points[0] = a, op.points[1] = b, op.points[2] = c;
    op.color = color;
    op.source = current_;
    ops_.push_back(std::move(op));
}

void Interface::label(const engine::ScreenRect& r, const std::string& s, float pixels, bool bold,
                      glm::vec4 color, bool wrap, glm::vec4 shadowColor) {
    if (s.empty() || color.w <= 0.002f || pixels < 1) return;
    // Fitted to the rectangle: wrapped at its width, and made smaller (to 60%) when it would
    // still spill out of it, so a small window keeps every label inside its box.
    float px = pixels;
    float width = std::max(r.width, 1.0f);
    // Each pass takes off 8% while the text spills. 0.92 to the sixth power is 0.606, so the
    // seventh shrink lands on the 60% floor and the eighth pass stops there. Text that still does
    // not fit is drawn at the floor size.
    for (int i = 0; i < 8; ++i) {
        // A wrap width of zero measures the text as a single line.
        glm::vec2 size = measure_->measure(s, px, bold, wrap ? width : 0.0f);
        if ((size.x <= width + 0.5f && size.y <= r.height + 0.5f) || px <= pixels * 0.6f) break;
        px = std::max(pixels * 0.6f, px * 0.92f);
    }
    DrawOp op;
    op.kind = OpKind::Text;
    op.rect = r;
    op.text = s;
    op.pixels = px;
    op.bold = bold;
    // The operation carries the width the text was measured with, so it can be broken into the
    // same lines when drawn.
    op.wrap = wrap ? width : 0.0f;
    op.color = color;
    op.textShadow = shadowColor;
    op.source = current_;
    ops_.push_back(std::move(op));
}

// Looks up a popup or ad button by the name given when it was drawn, such as "popup/0" or
// "ad/Close". The rectangles are those of the latest build(); a button that was not drawn then
// gives no value.
std::optional<engine::ScreenRect> Interface::overlayButton(const std::string& name) const {
    auto it = overlayButtons_.find(name);
    if (it == overlayButtons_.end()) return std::nullopt;
    return it->second;
}

// A click counts on the frame of the release, and it is the position at that moment that decides.
bool Interface::clickedOn(const engine::ScreenRect& r) const {
    return pointer_.released && r.contains(pointer_.position);
}

void Interface::focusRing(const engine::ScreenRect& r, float radius, float scale) {
    // Two rings, dark inside light, so the focus reads on any colour; it breathes a little so the
    // eye finds it after a key press.
    float pulse = 0.5f + 0.5f * std::sin(time_ * 5.0f);
    float gap = 4 * scale;
    engine::ScreenRect outer{r.x - gap, r.y - gap, r.width + 2 * gap, r.height + 2 * gap};
    // The dark ring goes first and is wider, so it shows around the light one painted over it.
    stroke(outer, radius + gap, glm::vec4(0.1f, 0.12f, 0.16f, 0.75f), 5.0f * scale);
    stroke(inset(outer, 1.5f * scale), radius + gap, glm::vec4(1.0f, 0.84f, 0.2f, 0.8f + 0.2f * pulse),
           3.0f * scale);
}

void Interface::keyBadge(const engine::ScreenRect& r, const std::string& key, float scale) {
    // A key cap at the top right corner of its button, half outside so it hides no label.
    float h = 30 * scale;
    // Never narrower than it is high, so a single letter sits on a square cap and longer names
    // widen it.
    float w = std::max(h, measure_->measure(key, 18 * scale, true, 0).x + 14 * scale);
    engine::ScreenRect cap{r.x + r.width - w * 0.75f, r.y - h * 0.35f, w, h};
    shadow(cap, 2 * scale, 7 * scale, 4 * scale, 0.3f);
    fill(cap, 7 * scale, glm::vec4(0.98f, 0.98f, 0.96f, 1), glm::vec4(0.86f, 0.87f, 0.88f, 1));
    stroke(inset(cap, 0.5f), 7 * scale, glm::vec4(0.1f, 0.12f, 0.16f, 0.55f), 1.5f * scale);
    label(cap, key, 18 * scale, true, kInk, false);
}

void Interface::gear(glm::vec2 c, float radius, glm::vec4 color) {
    const float pi = 3.14159265f;
    // Eight discs at steps of 45 degrees make the teeth. The thick ring drawn after them joins
    // them and leaves the middle open.
    for (int k = 0; k < 8; ++k) {
        float a = float(k) * pi / 4;
        circle(c + glm::vec2(std::cos(a), std::sin(a)) * radius, radius * 0.3f, color);
    }
    circle(c, radius * 0.82f, color, radius * 0.42f);
}

// ---------------------------------------------------------------- the frame

const std::vector<DrawOp>& Interface::build(engine::World& world, const TextMeasure& text,
                                            const PointerState& pointer, bool acceptInput,
                                            const render::FramePlan* plan, float time) {
    // These lists describe one frame, so the returned reference and the overlay rectangles hold
    // until the next call. The open list, the pressed button and the dragged stick are kept, as
    // those gestures span frames.
    ops_.clear();
    states_.clear();
    clicks_.clear();
    overlayButtons_.clear();
    // Only a pointer is kept, so the text measurer must outlive the painting that uses it.
    measure_ = &text;
    pointer_ = pointer;
    time_ = time;
    screenW_ = float(world.host().screenWidth());
    screenH_ = float(world.host().screenHeight());
    const float overlay = overlayScale(screenW_, screenH_);

    auto* ads = world.findModule<engine::AdsTestNetwork>();
    const bool adOpen = ads && ads->anyAdOpen();
    const bool optionsOpen = controls_ && controls_->optionsMenu().isOpen();
    modal_ = adOpen || popupOpen(world) || optionsOpen;
    // The gate for the scene's own elements. Popups, ads and the options menu are what makes the
    // frame modal, so they cannot use it and check for themselves whether they may take input.
    acceptInput_ = acceptInput && !modal_;
    // A drag in the options menu must not carry over to the next time it opens.
    if (!optionsOpen) optionsDrag_ = -1, optionsPressSeen_ = false;

    if (controls_) {
        // The controls took this frame's pointer already; only hover is the interface's own, and
        // only for a mouse (a lifted finger hovers nowhere).
        openList_ = engine::Ref<engine::Dropdown>(controls_->openList());
        if (openList_) {
            // The list's entries are painted after the walk, outside element(), so the scale of
            // the list's own canvas is remembered for them.
            const engine::Canvas* c = engine::Canvas::governing(openList_->sceneObject());
            openListScale_ = c ? c->scaleFactor(screenW_, screenH_) : 1.0f;
        }
        bool mouse = controls_->lastDevice() == InputDevice::Mouse;
        // An open list covers what lies below it, so no button is hovered meanwhile.
        hovered_ = acceptInput_ && mouse && !openList_ ? buttonAt(world, pointer.position) : nullptr;
        // Here the pressed button only affects how it is drawn: with controls_ set, the click code
        // at the end of build() is skipped.
        pressedButton_ = engine::Ref<engine::Button>(acceptInput_ ? controls_->pointerPressed() : nullptr);
        focused_ = acceptInput_ ? controls_->shownFocus() : nullptr;
    } else {
        focused_ = nullptr;
        // An open list takes the next click; a click on a closed list opens it.
        if (acceptInput_ && pointer.released) {
            if (engine::Dropdown* list = openList_.get()) {
                // The rectangles are worked out from openList_, so they must be taken before it is
                // reset. A click outside them just closes the list.
                auto entries = entryRects();
                openList_.reset();
                for (size_t i = 0; i < entries.size(); ++i)
                    if (entries[i].contains(pointer.position)) choose(*list, int(i));
            } else if (PointerTarget t = pointerTarget(world, pointer.position);
                       t.element && !buttonAt(world, pointer.position)) {
                // Reached only when no button lies under the pointer, so a button over a dropdown
                // wins the click.
                if (auto* list = t.element->getComponent<engine::Dropdown>();
                    list && list->isActiveAndEnabled()) {
                    openList_ = list;
                    const engine::Canvas* c = engine::Canvas::governing(list->sceneObject());
                    openListScale_ = c ? c->scaleFactor(screenW_, screenH_) : 1.0f;
                }
            }
        }
        // A popup, an ad or the options menu closes the list, as does a caller that turns input
        // off.
        if (!acceptInput_) openList_.reset();
        hovered_ = acceptInput_ && !openList_ ? buttonAt(world, pointer.position) : nullptr;
        if (acceptInput_ && pointer.pressed) {
            // Remembers where the press began. A button that cannot be pressed is dropped at once,
            // so a later release on it does nothing.
            pressedButton_ = hovered_;
            if (engine::Button* b = pressedButton_.get(); b && !b->isPressable()) pressedButton_.reset();
        }
        // On the frame of the release the pointer is no longer down, yet the button must survive
        // until the click test at the end; the check for released keeps it.
        if (!acceptInput_ || (!pointer.down && !pointer.released)) pressedButton_.reset();
    }

    // Pins over targets in view belong to the world: under the whole interface, so they never
    // hide the mission text. Arrows at the screen's edge lie over the HUD (canvases sorted up to
    // 1), where a box could hide them, and under what comes above it (panels, the levels' own
    // screens). None while something covers the controls (a panel, an ad).
    const bool showMarkers = plan && !controlsCovered(world);
    if (showMarkers) {
        current_ = nullptr;
        markers(*plan, overlay, true);
    }
    // Starting as true when there are no markers turns drawArrows() into a no-op, so plan is not
    // read when it is null.
    bool arrowsDrawn = !showMarkers;
    auto drawArrows = [&] {
        if (arrowsDrawn) return;
        arrowsDrawn = true;
        current_ = nullptr;
        markers(*plan, overlay, false);
    };
    forEachElement(world, [&](engine::SceneObject& o, const engine::ScreenRect& r) {
        const engine::Canvas* c = engine::Canvas::governing(o);
        // The first element from a canvas sorted above 1 triggers the arrows, and the flag stops
        // later ones from repeating them. This relies on the walk visiting canvases in rising sort
        // order.
        if (c && c->sortOrder > 1) drawArrows();
        element(world, o, r);
    });
    // Draws the arrows when no canvas above 1 came up during the walk.
    drawArrows();
    // From here on the operations belong to no scene object. The calls run from bottom to top: the
    // open list, banners, the options menu, popups, and a full-screen ad over everything.
    current_ = nullptr;
    openList(openListScale_);
    banners(world, overlay);
    if (optionsOpen) optionsOverlay(overlay, acceptInput && !adOpen && !popupOpen(world));
    popups(world, overlay);
    fullScreenAd(world, overlay);

    if (!controls_ && acceptInput_ && pointer.released) {
        // A click needs the same button under the press and the release, so sliding off before
        // letting go cancels it.
        if (engine::Button* b = pressedButton_.get(); b && b == buttonAt(world, pointer.position))
            clicks_.push_back(b);
        pressedButton_.reset();
    }
    // Presses change the hierarchy, so they come after the walk.
    for (engine::Button* b : clicks_) press(*b);
    return ops_;
}

// Searches the states button() recorded in this build, so it gives a useful answer only after the
// button was painted. Buttons not painted count as Normal.
ButtonState Interface::stateOf(const engine::Button& button) const {
    for (auto& [b, s] : states_)
        if (b == &button) return s;
    return ButtonState::Normal;
}

bool Interface::popupOpen(engine::World& world) const {
    auto* popups = world.findModule<engine::PopupModule>();
    return popups && !popups->openPopups().empty();
}

// Paints one object. The first of joystick, dropdown, button and plain image that is active
// supplies the body. Label, focus ring, key badge, progress bar and car pads then go over it, as
// far as the object has them.
void Interface::element(engine::World& world, engine::SceneObject& o, const engine::ScreenRect& r) {
    current_ = &o;
    const engine::Canvas* canvas = engine::Canvas::governing(o);
    const float scale = canvas ? canvas->scaleFactor(screenW_, screenH_) : 1.0f;
    const float alpha = engine::CanvasGroup::effectiveAlpha(o);
    auto* img = o.getComponent<engine::Image>();
    const engine::Image* shownImage = img && img->enabled() ? img : nullptr;
    auto* btn = o.getComponent<engine::Button>();
    auto* stick = o.getComponent<engine::Joystick>();
    bool isButton = btn && btn->isActiveAndEnabled();
    auto* list = o.getComponent<engine::Dropdown>();
    if (stick && stick->isActiveAndEnabled()) {
        joystick(world, o, r, *stick, alpha);
    } else if (list && list->isActiveAndEnabled()) {
        dropdown(r, *list, scale, alpha);
    } else if (isButton) {
        button(o, r, shownImage, *btn, scale, alpha);
    } else if (shownImage) {
        image(o, r, *shownImage, scale, alpha);
    }
    // The role stays null unless the button is active, so a role found below also means that btn
    // is valid.
    auto* role = isButton ? o.getComponent<engine::ButtonRole>() : nullptr;
    // The same distance button() lowers a pressed face, so the label moves with it.
    const float sink = isButton && stateOf(*btn) == ButtonState::Pressed ? 2.5f * scale : 0.0f;
    engine::ScreenRect textRect = moved(r, 0, sink);
    // Only buttons clearly wider than high have room for a gear: 200 by 100 gets one, 150 by 100
    // does not.
    if (role && role->role == "options" && r.width > r.height * 1.6f) {
        // The gear says "options" before the label is read; the label moves over to make room.
        float g = std::min(r.height * 0.24f, 16 * scale);
        gear({r.x + r.height * 0.45f, r.y + r.height * 0.5f - 2 * scale + sink}, g,
             glm::vec4(1, 1, 1, 0.95f * alpha));
        // A 200 by 60 button gives the label a start at 42 and a width of 152, which leaves 6 free
        // on the right.
        textRect = {r.x + r.height * 0.7f, r.y + sink, r.width - r.height * 0.8f, r.height};
    }
    if (auto* t = o.getComponent<engine::Text>(); t && t->isActiveAndEnabled()) {
        float a = alpha;
        // The label fades on its own, since button() dims only the face.
        if (isButton && !btn->isPressable()) a *= 0.75f;
        text(o, textRect, *t, scale, a, isButton);
    }
    if (focused_ == &o) {
        bool round = shownImage && isSprite(*shownImage, "ui/circle");
        // The ring follows the shape below it: a circle for round sprites, else the corner radius
        // button() uses.
        focusRing(r, round ? std::min(r.width, r.height) / 2 : std::min(16 * scale, r.height / 2), scale);
    }
    // A key's badge only where the key would press this button now: not under a panel or a popup.
    if (controls_ && role && btn->isPressable() && acceptInput_ && whyNotPressable(world, *btn).empty())
        if (std::string key = controls_->hint(role->role); !key.empty()) keyBadge(r, key, scale);
    if (auto* bar = o.getComponent<engine::ProgressBar>(); bar && bar->isActiveAndEnabled())
        progress(r, *bar, scale, alpha);
    if (auto* car = o.getComponent<engine::CarControls>(); car && car->acting())
        carControls(world, o, r, *car, scale);
}

// Sprite names beginning with "ui/" are shapes painted here rather than textures. Circle, pill and
// card have their own look; other such names, and images without a sprite, become a plain
// rectangle.
void Interface::image(engine::SceneObject&, const engine::ScreenRect& r, const engine::Image& img,
                      float scale, float alpha) {
    glm::vec4 c = rgba(img.color, alpha);
    // Half a pixel of tolerance absorbs rounding from the layout. A rectangle covering the screen
    // gets square corners, as rounded ones would let the scene show through.
    bool fullScreen =
        r.x <= 0.5f && r.y <= 0.5f && r.x + r.width >= screenW_ - 0.5f && r.y + r.height >= screenH_ - 0.5f;
    if (isSprite(img, "ui/circle")) {
        glm::vec2 centre(r.x + r.width / 2, r.y + r.height / 2);
        float radius = std::min(r.width, r.height) / 2;
        circle(centre, radius, c);
        circle(centre, radius - 1.5f * scale, glm::vec4(1, 1, 1, 0.35f * c.w), 2.0f * scale);
    } else if (isSprite(img, "ui/pill")) {
        shadow(r, 3 * scale, r.height / 2, 8 * scale, 0.18f * c.w);
        fill(r, r.height / 2, lighten(c, 0.08f), c);
        stroke(inset(r, 1), r.height / 2, glm::vec4(1, 1, 1, 0.5f * c.w), 1.5f * scale);
    } else if (isSprite(img, "ui/card")) {
        float radius = 22 * scale;
        shadow(r, 8 * scale, radius, 22 * scale, 0.28f * c.w);
        fill(r, radius, lighten(c, 0.06f), darken(c, 0.03f));
        stroke(inset(r, 1), radius, glm::vec4(1, 1, 1, 0.55f * c.w), 1.5f * scale);
    } else if (!img.sprite.empty() && img.sprite.rfind("ui/", 0) != 0) {
        // A texture the scene names (a picture, an icon); its colour tints it.
        std::string error;
        // The asset store is reached through current_, so element() must have set it before this
        // is called.
        auto tex = std::static_pointer_cast<const engine::Texture>(
            current_->world()->assets().asset("texture", img.sprite, error));
        if (tex) {
            DrawOp op;
            op.kind = OpKind::Image;
            op.rect = r;
            op.color = c;
            op.texture = tex;
            op.source = current_;
            ops_.push_back(std::move(op));
        } else {
            // A texture that cannot be had leaves a flat rectangle in the tint colour, so the
            // element keeps its place.
            fill(r, 0, c);
        }
    } else if (fullScreen) {
        fill(r, 0, c);  // a backdrop or a dimmer
    } else {
        fill(r, std::min(10 * scale, r.height / 2), c);
    }
}

void Interface::button(engine::SceneObject&, const engine::ScreenRect& r, const engine::Image* img,
                       const engine::Button& b, float scale, float alpha) {
    // Under the controls a finger holds its button pressed wherever it slides; a mouse shows the
    // press only while over it (a release elsewhere presses nothing).
    bool heldOver = (pressedButton_.get() == &b &&
                     (hovered_ == &b || (controls_ && controls_->lastDevice() != InputDevice::Mouse))) ||
                    (controls_ && controls_->keyPressed() == &b);
    // The order of the tests is the priority: a disabled button does not look pressed, and a
    // pressed one does not look hovered. Keyboard focus borrows the hover look.
    ButtonState state = !b.isPressable()                                             ? ButtonState::Disabled
                        : heldOver                                                   ? ButtonState::Pressed
                        : (hovered_ == &b && !pointer_.down) || focused_ == current_ ? ButtonState::Hover
                                                                                     : ButtonState::Normal;
    // Recorded before the early return, because element() asks for the state of buttons without an
    // image too.
    states_.push_back({&b, state});
    if (!img) return;  // a button without a visible image shows its label only
    glm::vec4 base = rgba(img->color, alpha);
    glm::vec4 face = state == ButtonState::Hover      ? lighten(base, 0.1f)
                     : state == ButtonState::Pressed  ? darken(base, 0.12f)
                     : state == ButtonState::Disabled ? disabled(base)
                                                      : base;
    const bool round = isSprite(*img, "ui/circle");
    // At scale 1 a 60 unit button shows a 56 unit face above a 4 unit lip. Pressed, the face is 59
    // units high and sits 2.5 lower, with 1 unit of lip left.
    const float lip = (state == ButtonState::Pressed ? 1.0f : 4.0f) * scale;
    const float sink = state == ButtonState::Pressed ? 2.5f * scale : 0.0f;
    engine::ScreenRect body{r.x, r.y + sink, r.width, r.height - lip};
    if (round) {
        // A round button has no lip; a dark disc 3 units below it gives the depth instead, and a
        // press moves the face down towards it.
        glm::vec2 centre(r.x + r.width / 2, r.y + r.height / 2);
        float radius = std::min(r.width, r.height) / 2;
        if (state != ButtonState::Disabled)
            circle(centre + glm::vec2(0, 3 * scale), radius, glm::vec4(0, 0, 0, 0.22f * face.w));
        circle(centre + glm::vec2(0, sink), radius, face);
        circle(centre + glm::vec2(0, sink), radius - 1.5f * scale, glm::vec4(1, 1, 1, 0.35f * face.w),
               1.5f * scale);
        return;
    }
    float radius = std::min(16 * scale, r.height / 2);
    if (state != ButtonState::Disabled)
        shadow(r, 4 * scale, radius, 10 * scale, (state == ButtonState::Pressed ? 0.12f : 0.26f) * face.w);
    // The lip under the face gives the button its depth; a press pushes the face down onto it.
    // Only the strip that shows is filled (software GL pays for every pixel).
    fill({body.x, body.y + body.height - radius, body.width, radius + lip}, radius, darken(face, 0.28f));
    // Painted after the lip, whose strip begins one radius above the face's lower edge so that it
    // also fills the gaps at the rounded corners.
    fill(body, radius, lighten(face, state == ButtonState::Disabled ? 0.0f : 0.12f), face);
    stroke(inset(body, 1), radius,
           glm::vec4(1, 1, 1, (state == ButtonState::Disabled ? 0.15f : 0.35f) * face.w), 1.5f * scale);
}

void Interface::text(engine::SceneObject&, const engine::ScreenRect& r, const engine::Text& t, float scale,
                     float alpha, bool onButton) {
    std::string shown = t.visibleText();
    // The floor of 6 applies before scaling, so a tiny font size in a scene still gives readable
    // text on a large screen.
    float px = float(std::max(t.fontSize, 6)) * scale;
    glm::vec4 c = rgba(t.color, alpha);
    // Button labels and headings of 36 units or more use the bold weight.
    bool bold = onButton || t.fontSize >= 36;
    // Light text gets a soft shadow so it reads on any colour.
    glm::vec4 shadowColor = luma(c) > 0.6f ? glm::vec4(0, 0, 0, 0.35f * c.w) : glm::vec4(0);
    label(r, shown, px, bold, c, true, shadowColor);
}

void Interface::joystick(engine::World& world, engine::SceneObject& o, const engine::ScreenRect& r,
                         engine::Joystick& stick, float alpha) {
    // A knob that takes no input (Nana at the wheel) is not shown: the car's pads take its place.
    if (!stick.acceptsInput()) return;
    // The stick's object is the knob and its parent the base it moves on. Without a parent that
    // has a layout, the knob's own rectangle serves as the base.
    engine::SceneObject* base = o.parent();
    engine::ScreenRect area = r;
    if (base)
        if (auto* layout = base->getComponent<engine::RectLayout>()) area = layout->screenRect();
    glm::vec2 centre(area.x + area.width / 2, area.y + area.height / 2);
    float knob = std::min(r.width, r.height) / 2;
    // How far the knob's centre may travel. A 200 unit base with an 80 unit knob gives 100 - 18 =
    // 82, so the knob overhangs the rim at full tilt. The minimum of 1 protects the division
    // below.
    float range = std::max(std::min(area.width, area.height) / 2 - knob * 0.45f, 1.0f);
    if (stick.acceptsInput() && !controls_) {
        // A drag must begin with a press on the base. After that dragging_ holds on to the stick,
        // so the pointer may leave the base without losing it.
        bool grab =
            pointer_.pressed && acceptInput_ && reachesElement(world, pointer_.position, base ? *base : o);
        if (pointer_.down && acceptInput_ && (grab || dragging_.get() == &stick)) {
            dragging_ = engine::Ref<engine::Joystick>(&stick);
            glm::vec2 d = (pointer_.position - centre) / range;
            // Screen y grows downwards and the stick's y upwards, hence the minus; drawing the
            // knob turns it back.
            dragStick(stick, {d.x, -d.y});
        } else if (dragging_.get() == &stick) {
            // Reached when the pointer is lifted and also when input is blocked in mid-drag, so a
            // popup does not leave the stick deflected.
            releaseStick(stick);
            dragging_.reset();
        }
    }
    auto* img = o.getComponent<engine::Image>();
    glm::vec4 c = img ? rgba(img->color, alpha) : glm::vec4(1, 1, 1, 0.8f * alpha);
    // Keeps the knob visible even where the scene gives its image a very low alpha.
    c.w = std::max(c.w, 0.55f * alpha);
    // The position comes from the stick's values, not the pointer, so the knob also shows
    // deflection from other sources.
    glm::vec2 at = centre + glm::vec2(stick.horizontal(), -stick.vertical()) * range;
    circle(at + glm::vec2(0, 3), knob, glm::vec4(0, 0, 0, 0.2f * alpha));
    circle(at, knob, c);
    circle(at, knob * 0.55f, glm::vec4(1, 1, 1, 0.35f * alpha), 2.0f);
}

void Interface::carControls(engine::World& world, engine::SceneObject& o, const engine::ScreenRect& r,
                            engine::CarControls& car, float scale) {
    // Four pads laid out for two thumbs (app/UiInput's carPads): steering left, brake and gas
    // right. Under the controls they show what keys, sticks, triggers and fingers hold; without
    // them the pointer and the arrow keys and W, A, S, D hold them here.
    auto pads = carPads(r);
    // Indexed as left, right, brake, gas, the order that the pads, the labels and the key names
    // below share.
    bool held[4] = {};
    if (controls_) {
        // Values within 0.05 of rest do not light a pad, so slight drift on an analogue stick or
        // trigger goes unseen.
        held[0] = car.steering() < -0.05f;
        held[1] = car.steering() > 0.05f;
        held[2] = car.brake() > 0.05f;
        held[3] = car.throttle() > 0.05f;
    } else {
        bool reachable = acceptInput_ && reachesElement(world, pointer_.position, o);
        for (int k = 0; k < 4; ++k)
            held[k] = reachable && pointer_.down && pads[size_t(k)].contains(pointer_.position);
    }
    // Keys on the pads only while they would reach them (nothing over the pads).
    const bool live = controls_ && acceptInput_ && !controlsCovered(world);
    const bool pad = live && controls_->lastDevice() == InputDevice::Gamepad;
    const bool keys = live && controls_->lastDevice() == InputDevice::Keyboard;
    for (int k = 0; k < 4; ++k) {
        const engine::ScreenRect& p = pads[size_t(k)];
        // Steering pads are dark, the brake red and the gas green, all see-through so the road
        // stays visible.
        glm::vec4 face = k < 2    ? glm::vec4(0.12f, 0.15f, 0.2f, 0.62f)
                         : k == 2 ? glm::vec4(0.78f, 0.16f, 0.16f, 0.78f)
                                  : glm::vec4(0.18f, 0.6f, 0.24f, 0.8f);
        if (held[k]) face = lighten(face, 0.25f), face.w = std::min(1.0f, face.w + 0.15f);
        float radius = 18 * scale;
        float sink = held[k] ? 2.5f * scale : 0.0f;
        engine::ScreenRect body = moved(p, 0, sink);
        if (!held[k]) shadow(p, 4 * scale, radius, 10 * scale, 0.25f);
        fill(body, radius, lighten(face, 0.1f), face);
        stroke(inset(body, 1), radius, glm::vec4(1, 1, 1, held[k] ? 0.7f : 0.35f),
               (held[k] ? 3.0f : 1.5f) * scale);
        // The symbol is centred at 40% of the pad's height, which leaves the band from 64% to 90%
        // for the word.
        glm::vec2 c(body.x + body.width / 2, body.y + body.height * 0.4f);
        float s = std::min(body.width, body.height) * 0.16f;
        glm::vec4 ink(1, 1, 1, 0.95f);
        if (k == 0)
            triangle(c + glm::vec2(-s, 0), c + glm::vec2(s * 0.8f, -s), c + glm::vec2(s * 0.8f, s), ink);
        if (k == 1)
            triangle(c + glm::vec2(s, 0), c + glm::vec2(-s * 0.8f, s), c + glm::vec2(-s * 0.8f, -s), ink);
        if (k == 2) fill({c.x - s, c.y - s * 0.8f, 2 * s, 1.6f * s}, 3 * scale, ink);
        if (k == 3)
            triangle(c + glm::vec2(0, -s), c + glm::vec2(s, s * 0.8f), c + glm::vec2(-s, s * 0.8f), ink);
        const char* names[4] = {"Left", "Right", "Brake", "Gas"};
        label({body.x, body.y + body.height * 0.64f, body.width, body.height * 0.26f}, names[k], 22 * scale,
              true, ink, false, glm::vec4(0, 0, 0, 0.3f));
        // The key or pad control that holds the pad too.
        const char* padKeys[4] = {"LS", "LS", "LT", "RT"};
        const char* keyKeys[4] = {"A", "D", "S", "W"};
        if (pad || keys) keyBadge(body, pad ? padKeys[k] : keyKeys[k], scale);
    }
    if (!controls_) {
        auto key = [](const char* a, const char* b) {
            return engine::Input::getKey(a) || engine::Input::getKey(b);
        };
        // The pointer and the keys are joined, so either can hold a pad.
        bool left = held[0] || key("left", "a"), right = held[1] || key("right", "d");
        bool brake = held[2] || key("down", "s"), gas = held[3] || key("up", "w");
        // Steering is zero when both sides or neither are held. The values are written each frame,
        // so letting go brings them back to zero.
        setCar(car, left == right ? 0.0f : (right ? 1.0f : -1.0f), gas ? 1.0f : 0.0f, brake ? 1.0f : 0.0f);
    }
}

void Interface::progress(const engine::ScreenRect& r, const engine::ProgressBar& bar, float scale,
                         float alpha) {
    float radius = r.height / 2;
    fill(r, radius, rgba(bar.backColor, alpha));
    glm::vec4 c = rgba(bar.fillColor, alpha);
    engine::ScreenRect inner = inset(r, 2 * scale);
    // A bar without a value is busy, which is different from a value of zero: zero shows an empty
    // track.
    if (auto v = bar.value()) {
        // The fill is at least as wide as it is high, so its round ends keep their shape: 2% of a
        // 200 by 10 track would be 4 units and is drawn as 10.
        if (*v > 0)
            fill({inner.x, inner.y, std::max(inner.height, inner.width * *v), inner.height}, inner.height / 2,
                 lighten(c, 0.15f), c);
    } else {
        // Busy: a segment sweeping back and forth.
        float t = 0.5f + 0.5f * std::sin(time_ * 2.2f);
        // The segment takes 30% of the track, and its left edge swings across the other 70%, there
        // and back in about 2.9 seconds.
        float w = inner.width * 0.3f;
        fill({inner.x + (inner.width - w) * t, inner.y, w, inner.height}, inner.height / 2, lighten(c, 0.15f),
             c);
    }
}

// Paints the closed box only. Its entries come from openList() after the walk, so that elements
// painted later cannot cover them.
void Interface::dropdown(const engine::ScreenRect& r, const engine::Dropdown& list, float scale,
                         float alpha) {
    float radius = std::min(12 * scale, r.height / 2);
    bool open = openList_.get() == &list, hover = r.contains(pointer_.position) && acceptInput_;
    shadow(r, 3 * scale, radius, 8 * scale, 0.2f * alpha);
    fill(r, radius, glm::vec4(1, 1, 1, alpha), glm::vec4(0.95f, 0.96f, 0.97f, alpha));
    stroke(inset(r, 1), radius, glm::vec4(0.2f, 0.45f, 0.8f, (open || hover ? 0.9f : 0.35f) * alpha),
           (open ? 2.5f : 1.5f) * scale);
    float chevron = std::min(r.height * 0.18f, 10 * scale);
    glm::vec2 c(r.x + r.width - r.height * 0.5f, r.y + r.height * 0.5f);
    glm::vec4 ink = kInk;
    ink.w *= alpha;
    // The arrow points up while the list is open and down while it is closed.
    if (open)
        triangle(c + glm::vec2(-chevron, chevron * 0.5f), c + glm::vec2(chevron, chevron * 0.5f),
                 c + glm::vec2(0, -chevron * 0.6f), ink);
    else
        triangle(c + glm::vec2(-chevron, -chevron * 0.5f), c + glm::vec2(0, chevron * 0.6f),
                 c + glm::vec2(chevron, -chevron * 0.5f), ink);
    // The label ends one box height before the right edge, which keeps it clear of the arrow.
    label({r.x + 12 * scale, r.y, r.width - r.height - 12 * scale, r.height}, list.selectedText(),
          std::min(26 * scale, r.height * 0.5f), false, ink, false);
}

// Places the entries below the closed box, each as large as the box: with the box at y = 100 and
// 40 high, entry 0 starts at 140 and entry 2 at 220. Painting and click testing both use this, so
// they agree. The result is empty when no list is open, or when it is inactive or has no layout.
std::vector<engine::ScreenRect> Interface::entryRects() const {
    std::vector<engine::ScreenRect> out;
    engine::Dropdown* list = openList_.get();
    auto* layout =
        list && list->isActiveAndEnabled() ? list->sceneObject().getComponent<engine::RectLayout>() : nullptr;
    if (!layout) return out;
    engine::ScreenRect r = layout->screenRect();
    for (size_t i = 0; i < list->options.size(); ++i)
        out.push_back({r.x, r.y + r.height * float(i + 1), r.width, r.height});
    return out;
}

void Interface::openList(float scale) {
    engine::Dropdown* list = openList_.get();
    auto entries = entryRects();
    // Also guards front() and back() below, which need at least one entry.
    if (!list || entries.empty()) return;
    engine::ScreenRect all{entries.front().x, entries.front().y, entries.front().width,
                           entries.back().y + entries.back().height - entries.front().y};
    float radius = 12 * scale;
    shadow(all, 6 * scale, radius, 14 * scale, 0.3f);
    fill(all, radius, glm::vec4(1));
    for (size_t i = 0; i < entries.size(); ++i) {
        const engine::ScreenRect& e = entries[i];
        // The highlight from keys or a gamepad is shown only while one of those was used last;
        // with a mouse or a finger the pointer shows the place.
        bool keyed = controls_ && controls_->listHighlight() == int(i) &&
                     controls_->lastDevice() != InputDevice::Mouse &&
                     controls_->lastDevice() != InputDevice::Touch;
        // Several rows can be lit at once: the selected one in blue, and the hovered or keyed one
        // in a paler tone.
        bool lit = (e.contains(pointer_.position) && acceptInput_) || int(i) == list->value || keyed;
        if (lit)
            fill(inset(e, 3 * scale), radius * 0.6f,
                 int(i) == list->value ? glm::vec4(0.82f, 0.9f, 1, 1) : glm::vec4(0.93f, 0.95f, 0.98f, 1));
        if (keyed) focusRing(inset(e, 2 * scale), radius * 0.6f, scale);
        label({e.x + 12 * scale, e.y, e.width - 24 * scale, e.height}, list->options[i],
              std::min(26 * scale, e.height * 0.5f), int(i) == list->value, kInk, false);
    }
    // Drawn last so the rows' fills do not cover the outline.
    stroke(all, radius, glm::vec4(0.2f, 0.45f, 0.8f, 0.5f), 1.5f * scale);
}

// Paints either the pins or the edge arrows, as onScreen says. build() calls it once for each,
// since the two belong at different depths.
void Interface::markers(const render::FramePlan& plan, float scale, bool onScreen) {
    for (const render::ScreenMarker& m : plan.markers) {
        if (m.onScreen != onScreen) continue;
        glm::vec4 c = m.color;
        // Markers stay nearly opaque whatever alpha the plan gives them, so they read against the
        // scene.
        c.w = std::max(c.w, 0.9f);
        glm::vec4 outline(0.08f, 0.1f, 0.14f, 0.7f);
        float radius = 15 * scale;
        glm::vec2 p = m.position;
        if (m.onScreen) {
            // A pin over the target: its point touches the spot.
            triangle(p + glm::vec2(-radius * 0.62f, -radius * 0.6f),
                     p + glm::vec2(radius * 0.62f, -radius * 0.6f), p + glm::vec2(0, radius * 0.5f), outline);
            // The pin is painted twice, first slightly larger in the outline colour and then in
            // its own, which leaves a dark rim.
            circle(p + glm::vec2(0, -radius * 1.45f), radius + 2.5f * scale, outline);
            triangle(p + glm::vec2(-radius * 0.5f, -radius * 0.75f),
                     p + glm::vec2(radius * 0.5f, -radius * 0.75f), p + glm::vec2(0, radius * 0.3f), c);
            circle(p + glm::vec2(0, -radius * 1.45f), radius, c);
            glm::vec2 head = p + glm::vec2(0, -radius * 1.45f);
            // An empty or unknown icon leaves a plain white dot in the pin's head.
            if (!markerIcon(m.icon, head, radius * 0.72f, glm::vec4(1, 1, 1, 0.97f)))
                circle(head, radius * 0.42f, glm::vec4(1, 1, 1, 0.95f));
            // Moves the distance tag below the pin's point, so it does not cover the tip.
            p.y += radius * 1.1f;
        } else {
            // At the screen's edge: a disc with an arrow in it pointing the way.
            glm::vec2 dir(std::cos(m.angle), std::sin(m.angle)), side(-dir.y, dir.x);
            circle(p + glm::vec2(0, 2 * scale), radius * 1.25f + 2.5f * scale, glm::vec4(0, 0, 0, 0.25f));
            circle(p, radius * 1.25f + 2.5f * scale, outline);
            circle(p, radius * 1.25f, c);
            glm::vec2 tip = p + dir * (radius * 0.8f), back = p - dir * (radius * 0.45f);
            // Bright discs get dark ink and dark ones white, so the arrow stands out on either.
            glm::vec4 ink = luma(c) > 0.6f ? glm::vec4(0.1f, 0.12f, 0.16f, 0.95f) : glm::vec4(1, 1, 1, 0.95f);
            triangle(tip, back + side * (radius * 0.62f), back - side * (radius * 0.62f), ink);
            // What waits there, on a small disc beside the arrow (the car, the drive's end).
            glm::vec2 badge = p - dir * (radius * 1.25f) + side * (radius * 1.25f);
            if (!m.icon.empty()) {
                circle(badge, radius * 0.72f + 1.5f * scale, outline);
                circle(badge, radius * 0.72f, c);
                if (!markerIcon(m.icon, badge, radius * 0.5f, ink)) circle(badge, radius * 0.25f, ink);
            }
            // Pulls the tag from the edge towards the middle of the screen, against the arrow: 39
            // units at scale 1. The 12 units upwards are half the tag's height.
            p -= dir * (radius * 2.6f);
            p.y -= 12 * scale;
        }
        char text[32];
        // Rounded to whole metres: 12.6 shows as "13 m".
        std::snprintf(text, sizeof text, "%.0f m", m.distance);
        engine::ScreenRect tag{p.x - 36 * scale, p.y + 2 * scale, 72 * scale, 24 * scale};
        fill(tag, tag.height / 2, glm::vec4(0.08f, 0.1f, 0.14f, 0.62f));
        label(tag, text, 17 * scale, true, glm::vec4(1), false);
    }
}

// Draws the icon from simple shapes within about size of the centre. A false result means nothing
// was drawn, and the caller puts a dot there instead.
bool Interface::markerIcon(const std::string& icon, glm::vec2 c, float size, glm::vec4 ink) {
    if (icon == "car") {
        // A car from the side: the body, the cabin over it and two wheels.
        fill({c.x - size, c.y - size * 0.05f, size * 2, size * 0.55f}, size * 0.2f, ink);
        fill({c.x - size * 0.55f, c.y - size * 0.5f, size * 1.1f, size * 0.6f}, size * 0.25f, ink);
        // A quarter of the ink's brightness sets the wheels off from the body, with the same alpha
        // so they fade together.
        glm::vec4 tyre(ink.x * 0.25f, ink.y * 0.25f, ink.z * 0.25f, ink.w);
        circle(c + glm::vec2(-size * 0.55f, size * 0.5f), size * 0.3f, tyre);
        circle(c + glm::vec2(size * 0.55f, size * 0.5f), size * 0.3f, tyre);
        return true;
    }
    if (icon == "flag") {
        // The end of a drive: a flag on its pole.
        fill({c.x - size * 0.6f, c.y - size * 0.9f, size * 0.22f, size * 1.8f}, size * 0.08f, ink);
        triangle(c + glm::vec2(-size * 0.4f, -size * 0.9f), c + glm::vec2(size * 0.85f, -size * 0.45f),
                 c + glm::vec2(-size * 0.4f, 0.0f), ink);
        return true;
    }
    return false;
}

void Interface::banners(engine::World& world, float scale) {
    auto* ads = world.findModule<engine::AdsTestNetwork>();
    if (!ads) return;
    for (auto& b : ads->visibleBanners()) {
        // The ad network gives this rectangle in screen coordinates, so it is used without the
        // overlay's scale. The scale affects the badge and the text inside.
        engine::Banner::Rect br = b->rect();
        engine::ScreenRect r{float(br.x), float(br.y), float(br.width), float(br.height)};
        shadow(r, 2, 4, 6, 0.25f);
        fill(r, 4, glm::vec4(0.98f, 0.98f, 0.97f, 1), glm::vec4(0.92f, 0.93f, 0.94f, 1));
        stroke(inset(r, 0.5f), 4, glm::vec4(0.55f, 0.58f, 0.62f, 1), 1.5f);
        // Marked so nobody takes it for a real ad.
        float bh = std::min(18 * scale, r.height * 0.42f);
        engine::ScreenRect badge{r.x + 4, r.y + 4, 64 * scale, bh};
        fill(badge, bh / 2, kTestBadge);
        label(badge, "Test Ad", bh * 0.7f, true, kInk, false);
        label({r.x + badge.width + 8, r.y, r.width - badge.width - 12, r.height}, b->label(),
              std::min(20 * scale, r.height * 0.4f), false, kInk, true);
    }
}

void Interface::popups(engine::World& world, float scale) {
    auto* popups = world.findModule<engine::PopupModule>();
    if (!popups) return;
    auto open = popups->openPopups();
    if (open.empty()) return;
    const engine::OpenPopup& p = open.front();  // one at a time, oldest first, like the phone's dialogs
    fill({0, 0, screenW_, screenH_}, 0, glm::vec4(0, 0, 0, 0.45f));
    float w = std::min(620 * scale, screenW_ * 0.92f);
    float bodyW = w - 56 * scale;
    // Measured with the size and width the message is painted with below, so the card's height
    // matches its lines.
    glm::vec2 msg = measure_->measure(p.message, 24 * scale, false, bodyW);
    // 186 units cover the title, the buttons and the margins: a message 60 high at scale 1 gives a
    // card of 246. Long messages stop at 90% of the screen's height.
    float h = std::min(screenH_ * 0.9f, 186 * scale + msg.y);
    engine::ScreenRect card{(screenW_ - w) / 2, (screenH_ - h) / 2, w, h};
    shadow(card, 10 * scale, 20 * scale, 26 * scale, 0.35f);
    fill(card, 20 * scale, glm::vec4(1, 1, 1, 1), glm::vec4(0.96f, 0.97f, 0.98f, 1));
    label({card.x + 28 * scale, card.y + 22 * scale, bodyW, 40 * scale}, p.title, 30 * scale, true, kInk,
          false);
    label({card.x + 28 * scale, card.y + 70 * scale, bodyW, std::max(msg.y, h - 150 * scale)}, p.message,
          24 * scale, false, glm::vec4(0.25f, 0.28f, 0.33f, 1), true);
    // Buttons at the bottom right; a button without a label is the dialog's close cross.
    const bool input = !(world.findModule<engine::AdsTestNetwork>() &&
                         world.findModule<engine::AdsTestNetwork>()->anyAdOpen());
    // The right edge for the next button; each labelled button moves it left by its width and a
    // gap of 12.
    float x = card.x + card.width - 24 * scale;
    // Clicks are collected here and acted on once after the loop, so answering cannot disturb the
    // popup while it is being painted.
    int answer = -1;
    // Keys and the pad move a focus over the answers (app/Controls); back gives the cancel one.
    const bool keyed = controls_ && (controls_->lastDevice() == InputDevice::Keyboard ||
                                     controls_->lastDevice() == InputDevice::Gamepad);
    // -1 matches no button, so no focus ring appears for a mouse or a finger.
    const int focus = keyed ? controls_->popupFocus(p.id) : -1;
    // Counts down because the row is filled from the right: the last button ends up rightmost and
    // button 0, the filled one, leftmost. Testing before the decrement keeps the unsigned index
    // from wrapping, also when there are no buttons.
    for (size_t i = p.buttons.size(); i-- > 0;) {
        const std::string& text = p.buttons[i];
        if (text.empty()) {
            glm::vec2 c(card.x + card.width - 30 * scale, card.y + 30 * scale);
            engine::ScreenRect hit{c.x - 20 * scale, c.y - 20 * scale, 40 * scale, 40 * scale};
            bool hover = input && hit.contains(pointer_.position);
            circle(c, 17 * scale,
                   hover ? glm::vec4(0.9f, 0.91f, 0.93f, 1) : glm::vec4(0.94f, 0.95f, 0.96f, 1));
            label(hit, "\xC3\x97", 28 * scale, true, glm::vec4(0.35f, 0.38f, 0.42f, 1), false);
            if (int(i) == focus) focusRing(hit, hit.height / 2, scale);
            overlayButtons_["popup/" + std::to_string(i)] = hit;
            // The cross is drawn 40 units wide but accepts a click within 96.
            if (input && clickedOn(touchArea(hit, scale))) answer = int(i);
            continue;
        }
        // Wide enough for the label with 20 units on either side, and at least 96 so a short word
        // still makes an easy target.
        float bw = std::max(measure_->measure(text, 24 * scale, true, 0).x + 40 * scale, 96 * scale);
        engine::ScreenRect br{x - bw, card.y + card.height - 84 * scale, bw, 64 * scale};
        bool hover = input && touchArea(br, scale).contains(pointer_.position);
        bool primary = i == 0;
        glm::vec4 accent(0.0f, 0.54f, 0.48f, 1);
        if (primary)
            fill(br, 12 * scale, hover ? lighten(accent, 0.1f) : accent);
        else if (hover)
            fill(br, 12 * scale, glm::vec4(0, 0.54f, 0.48f, 0.1f));
        label(br, text, 24 * scale, true, primary ? glm::vec4(1) : accent, false);
        if (int(i) == focus) focusRing(br, 12 * scale, scale);
        overlayButtons_["popup/" + std::to_string(i)] = br;
        if (input && clickedOn(touchArea(br, scale))) answer = int(i);
        x -= bw + 12 * scale;
    }
    // The id ties the answer to the popup that was painted. The this-> is needed because the local
    // number hides the method of the same name.
    if (answer >= 0) this->answer(*popups, answer, p.id);
}

void Interface::fullScreenAd(engine::World& world, float scale) {
    auto* ads = world.findModule<engine::AdsTestNetwork>();
    if (!ads || !ads->anyAdOpen()) return;
    auto open = ads->openAds();
    // With several ads open the last in the list is shown; the opaque background hides everything
    // else.
    const auto& ad = open.back();
    fill({0, 0, screenW_, screenH_}, 0, glm::vec4(0.07f, 0.08f, 0.1f, 1), glm::vec4(0.12f, 0.13f, 0.16f, 1));
    float w = std::min(980 * scale, screenW_ * 0.9f), h = std::min(600 * scale, screenH_ * 0.86f);
    engine::ScreenRect card{(screenW_ - w) / 2, (screenH_ - h) / 2, w, h};
    fill(card, 22 * scale, glm::vec4(1), glm::vec4(0.95f, 0.96f, 0.97f, 1));
    float pad = 28 * scale;
    engine::ScreenRect badge{card.x + pad, card.y + pad, 130 * scale, 36 * scale};
    fill(badge, badge.height / 2, kTestBadge);
    label(badge, "Test Ad", 22 * scale, true, kInk, false);
    label({card.x + pad, badge.y + badge.height + 14 * scale, w - 2 * pad, 52 * scale}, adTitle(ad->format()),
          40 * scale, true, kInk, false);
    bool rewarded =
        ad->format() == engine::AdFormat::Rewarded || ad->format() == engine::AdFormat::RewardedInterstitial;
    std::string note = "A test ad from the offline test network: no real advertiser, nothing is paid.";
    if (rewarded) note += " Closing it grants the test reward.";
    label({card.x + pad, badge.y + badge.height + 70 * scale, w - 2 * pad, 60 * scale}, note, 22 * scale,
          false, glm::vec4(0.3f, 0.33f, 0.38f, 1), true);
    // The "creative": a panel a click on which counts as a click on the ad.
    engine::ScreenRect creative{card.x + pad, card.y + 230 * scale, w - 2 * pad, h - 230 * scale - pad};
    fill(creative, 16 * scale, glm::vec4(0.99f, 0.6f, 0.25f, 1), glm::vec4(0.93f, 0.33f, 0.35f, 1));
    label(inset(creative, 10 * scale), "Nana's Day \xE2\x80\x94 test creative", 44 * scale, true,
          glm::vec4(1), true, glm::vec4(0, 0, 0, 0.3f));
    glm::vec2 closeAt(card.x + card.width - 34 * scale, card.y + 34 * scale);
    engine::ScreenRect closeHit{closeAt.x - 26 * scale, closeAt.y - 26 * scale, 52 * scale, 52 * scale};
    // No check of acceptInput_ here: an open ad makes the frame modal, so that flag is false for
    // as long as this is shown.
    bool hover = touchArea(closeHit, scale).contains(pointer_.position);
    circle(closeAt, 22 * scale, hover ? glm::vec4(0.2f, 0.22f, 0.26f, 1) : glm::vec4(0.3f, 0.32f, 0.36f, 1));
    label(closeHit, "\xC3\x97", 34 * scale, true, glm::vec4(1), false);
    overlayButtons_["ad/Close"] = closeHit;
    // The close button is tested first, so one release either closes the ad or counts as a click
    // on it, not both.
    if (clickedOn(touchArea(closeHit, scale)))
        closeAd(*ads);
    else if (clickedOn(creative))
        clickAd(*ads);
}

// ---------------------------------------------------------------- acting on the game

Feed* Interface::feed() const {
    // A feed set on the interface wins over the one the controls bring. When there is neither, the
    // result is null and the methods below act on the game's objects directly.
    return feed_ ? feed_ : controls_ ? &controls_->feed() : nullptr;
}

// Like its siblings below, the single way out for its action, so a new caller should go through it
// rather than call the component: otherwise the action would bypass the feed.
void Interface::press(engine::Button& b) {
    if (Feed* f = feed())
        f->press(b);
    else
        b.click();
}

void Interface::choose(engine::Dropdown& list, int index) {
    if (Feed* f = feed())
        f->choose(list, index);
    else
        list.setValue(index);
}

// The offset is in units of the knob's travel with y upwards, as joystick() works it out.
void Interface::dragStick(engine::Joystick& stick, engine::Vec2 offset) {
    if (Feed* f = feed())
        f->dragStick(stick, offset);
    else
        stick.drag(offset);
}

void Interface::releaseStick(engine::Joystick& stick) {
    if (Feed* f = feed())
        f->releaseStick(stick);
    else
        stick.release();
}

// Steering runs from -1 for left to 1 for right; throttle and brake are 0 or 1 as carControls()
// sends them. The feed takes the three together, while the component has a setter for each.
void Interface::setCar(engine::CarControls& car, float steering, float throttle, float brake) {
    if (Feed* f = feed()) {
        f->setCarControls(car, steering, throttle, brake);
        return;
    }
    car.setSteering(steering);
    car.setThrottle(throttle);
    car.setBrake(brake);
}

void Interface::answer(engine::PopupModule& popups, int button, uint64_t id) {
    if (Feed* f = feed())
        f->answerPopup(button, id);
    else
        popups.answer(button, id);
}

void Interface::closeAd(engine::AdsTestNetwork& ads) {
    if (Feed* f = feed())
        f->closeAd();
    else
        ads.closeAd();
}

void Interface::clickAd(engine::AdsTestNetwork& ads) {
    if (Feed* f = feed())
        f->clickAd();
    else
        ads.clickAd();
}

}  // namespace app::ui
