/*
 * Works out where interface elements sit on the screen, what they show and whether they take
 * input. For a rectangle, screenRect() finds the governing canvas, converts the screen to that
 * canvas's units, applies rectIn() from the outermost layout inwards and scales the result back to
 * pixels. Layout, alpha and press checks walk up the parents at each call and cache nothing, so a
 * change higher up counts at once. Buttons and drop-downs report to the scene through their event
 * lists, while the joystick and car controls hold values to be read.
 */
#include "platform/Ui.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/Contract.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "platform/World.h"

namespace engine {

// Blending logarithms multiplies the ratios instead of averaging them. For an 800x600 reference on
// a 1600x600 screen at match 0.5, the logs are 1 and 0, the blend is 0.5 and the scale is about
// 1.41. Without a usable reference or screen size the result is plain 1, and the player's scale is
// left out too.
float Canvas::scaleFactor(float screenWidth, float screenHeight) const {
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screenWidth <= 0 || screenHeight <= 0)
        return 1.0f;
    float m = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    float logW = std::log2(screenWidth / referenceResolution.x),
          logH = std::log2(screenHeight / referenceResolution.y);
    return std::exp2(logW + (logH - logW) * m) * playerScale();
}

namespace {
// One value shared by all canvases, not stored per world or per canvas.
float gPlayerScale = 1.0f;
}

void Canvas::setPlayerScale(float scale) {
    // std::clamp would let a NaN through and spread it into every layout, so non-finite input
    // falls back to 1. A value of 3 becomes 2.
    gPlayerScale = std::isfinite(scale) ? std::clamp(scale, 0.5f, 2.0f) : 1.0f;
}

float Canvas::playerScale() {
    return gPlayerScale;
}

float Canvas::scaleFactor() const {
    World* w = World::current();
    if (!w) return 1.0f;
    return scaleFactor(static_cast<float>(w->host().screenWidth()),
                       static_cast<float>(w->host().screenHeight()));
}

// A nested canvas without a reference resolution does not end the walk; it is only remembered in
// case no canvas further up has one.
const Canvas* Canvas::governing(const SceneObject& o) {
    const Canvas* nearest = nullptr;
    for (const SceneObject* p = &o; p; p = p->parent())
        if (auto* c = p->getComponent<Canvas>()) {
            if (!nearest) nearest = c;
            if (c->referenceResolution.x > 0 && c->referenceResolution.y > 0) return c;
        }
    return nearest;
}

void Canvas::reflect() {
    Reflect<Canvas>("Canvas")
        .field("sortOrder", &Canvas::sortOrder)
        .field("referenceResolution", &Canvas::referenceResolution)
        .field("matchWidthOrHeight", &Canvas::matchWidthOrHeight);
}

// With both anchors at the same point, size is the element's full size; with anchors apart, it is
// added to the span between them. In a parent 800 wide, anchors 0 and 1 with size -20 give a width
// of 780, and a centred pivot puts x at 10. Anchors and pivot at 0.5 with size 100 and position 10
// give x = 400 + 10 - 50 = 360.
ScreenRect RectLayout::rectIn(const ScreenRect& parent) const {
    float ax0 = parent.x + anchorMin.x * parent.width, ax1 = parent.x + anchorMax.x * parent.width;
    float ay0 = parent.y + anchorMin.y * parent.height, ay1 = parent.y + anchorMax.y * parent.height;
    ScreenRect r;
    r.width = (ax1 - ax0) + size.x;
    r.height = (ay1 - ay0) + size.y;
    float px = ax0 + (ax1 - ax0) * pivot.x + position.x;
    float py = ay0 + (ay1 - ay0) * pivot.y + position.y;
    r.x = px - pivot.x * r.width;
    r.y = py - pivot.y * r.height;
    return r;
}

ScreenRect RectLayout::screenRect() const {
    ScreenRect parentRect;
    if (World* w = World::current()) {
        parentRect.width = static_cast<float>(w->host().screenWidth());
        parentRect.height = static_cast<float>(w->host().screenHeight());
    }
    // Lay out in the canvas's reference units, then scale to pixels.
    const Canvas* canvas = Canvas::governing(sceneObject());
    // The scale is never 0 here when there is no world: scaleFactor() returns 1 for an empty
    // screen, so the divisions below hold.
    const float scale = canvas ? canvas->scaleFactor(parentRect.width, parentRect.height) : 1.0f;
    parentRect.width /= scale;
    parentRect.height /= scale;
    // The nearest ancestor with a layout, unless a canvas comes first.
    std::vector<const RectLayout*> chain{this};
    // Ancestors without a layout are passed over and add nothing. The layout is collected before
    // the canvas test, so the canvas object's own layout can enter the chain and is skipped below.
    for (SceneObject* o = sceneObject().parent(); o; o = o->parent()) {
        if (o == &sceneObject()) break;
        if (auto* l = o->getComponent<RectLayout>()) chain.push_back(l);
        if (o->getComponent<Canvas>()) break;
    }
    ScreenRect r = parentRect;
    // An object that is itself a canvas keeps the whole screen. For others the chain was built
    // from child to ancestor, so it is walked in reverse: each rectangle is the parent of the
    // next.
    if (!sceneObject().getComponent<Canvas>())
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            if ((*it)->sceneObject().getComponent<Canvas>()) continue;  // a canvas spans the screen
            r = (*it)->rectIn(r);
        }
    return {r.x * scale, r.y * scale, r.width * scale, r.height * scale};
}

void RectLayout::reflect() {
    Reflect<RectLayout>("RectLayout")
        .field("anchorMin", &RectLayout::anchorMin)
        .field("anchorMax", &RectLayout::anchorMax)
        .field("pivot", &RectLayout::pivot)
        .field("position", &RectLayout::position)
        .field("size", &RectLayout::size);
}

// The number must come first, after spaces at most, with the % directly behind it. "45%" gives
// 0.45 and "150%" is cut to 1, while "45 %", "-5%" and "Loading 45%" give nullopt. Text after the
// % is ignored.
std::optional<float> ProgressBar::value() const {
    const SceneObject* o = source.get();
    const Text* t = o ? o->getComponent<Text>() : nullptr;
    if (!t) return std::nullopt;
    const std::string& s = t->text;
    size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    size_t start = i;
    while (i < s.size() && ((s[i] >= '0' && s[i] <= '9') || s[i] == '.')) ++i;
    if (i == start || i >= s.size() || s[i] != '%') return std::nullopt;
    float v = std::strtof(s.substr(start, i - start).c_str(), nullptr);
    return std::clamp(v / 100.0f, 0.0f, 1.0f);
}

void ProgressBar::reflect() {
    Reflect<ProgressBar>("ProgressBar")
        .field("source", &ProgressBar::source)
        .field("fillColor", &ProgressBar::fillColor)
        .field("backColor", &ProgressBar::backColor);
}

// Counts characters by the lead byte of each UTF-8 sequence, so a cut never splits a well-formed
// one. With visibleCharacters 1, "é!" yields the two bytes of "é". The early return for negative
// counts also keeps them out of the cast to size_t.
std::string Text::visibleText() const {
    if (visibleCharacters < 0) return text;
    size_t chars = 0, i = 0;
    while (i < text.size() && chars < static_cast<size_t>(visibleCharacters)) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // A byte that is no valid lead counts as one character, so the loop still moves forward on
        // malformed text.
        size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
        // A sequence cut off at the end of the string claims more bytes than exist; the min()
        // stops at the end.
        i = std::min(text.size(), i + len);
        ++chars;
    }
    return text.substr(0, i);
}

void Text::reflect() {
    Reflect<Text>("Text")
        .field("text", &Text::text)
        .field("color", &Text::color)
        .field("fontSize", &Text::fontSize)
        .op("setText", &Text::setText);
}

// Includes groups on the object itself. Disabled groups are left out; two enabled ones at 0.5 give
// 0.25.
float CanvasGroup::effectiveAlpha(const SceneObject& o) {
    float a = 1.0f;
    for (const SceneObject* p = &o; p; p = p->parent())
        for (auto* g : p->getComponents<CanvasGroup>())
            if (g->enabled()) a *= g->alpha;
    return a;
}

// One enabled group with interactable off, on the object or anywhere above it, blocks the press;
// an interactable group nearer the object cannot lift that.
bool CanvasGroup::groupsAllowInteraction(const SceneObject& o) {
    for (const SceneObject* p = &o; p; p = p->parent())
        for (auto* g : p->getComponents<CanvasGroup>())
            if (g->enabled() && !g->interactable) return false;
    return true;
}

void CanvasGroup::reflect() {
    Reflect<CanvasGroup>("CanvasGroup")
        .field("alpha", &CanvasGroup::alpha)
        .field("interactable", &CanvasGroup::interactable)
        .field("blocksRaycasts", &CanvasGroup::blocksRaycasts);
}

bool Button::isPressable() const {
    return interactable && isActiveAndEnabled() && CanvasGroup::groupsAllowInteraction(sceneObject());
}

// Pressability is tested at the moment of the press, so scripted presses obey the same rules as
// the player's. The result tells that the event was fired, not what its handlers did.
bool Button::click() {
    if (!isPressable()) return false;
    onClick.invoke();
    return true;
}

void Button::reflect() {
    Reflect<Button>("Button")
        .field("interactable", &Button::interactable)
        .field("onClick", &Button::onClick)
        .op("setInteractable", &Button::setInteractable)
        .op("Click", &Button::Click);
}

namespace {
// The error text in checkContract() spells out the same roles, so change both together.
constexpr std::string_view kRoles[] = {"action", "drive", "pause", "resume", "back", "options"};
}  // namespace

bool ButtonRole::known(std::string_view role) {
    return std::find(std::begin(kRoles), std::end(kRoles), role) != std::end(kRoles);
}

// An empty role passes, but the Button is required even then.
void ButtonRole::checkContract(ContractCheck& c) const {
    c.require(role.empty() || known(role),
              "role \"" + role + "\" is not one of action, drive, pause, resume, back, options");
    c.require(sceneObject().getComponent<Button>() != nullptr, "a ButtonRole needs a Button on its object");
}

void ButtonRole::reflect() {
    Reflect<ButtonRole>("ButtonRole")
        .field("role", &ButtonRole::role)
        .field("primary", &ButtonRole::primary)
        .contract(&ButtonRole::checkContract);
}

void Image::reflect() {
    Reflect<Image>("Image").field("color", &Image::color).field("sprite", &Image::sprite);
}

void Dropdown::setValueWithoutNotify(int index) {
    if (index < 0 || index >= static_cast<int>(options.size())) {
        Log::error("Dropdown " + sceneObject().path() + ": no option " + std::to_string(index) + " (it has " +
                   std::to_string(options.size()) + ")");
        return;
    }
    value = index;
}

// Comparing before and after covers two cases at once: a rejected index and choosing the current
// entry again both leave value as it was and fire nothing. Listeners run after value is set, so
// they can already read the new selection.
void Dropdown::setValue(int index) {
    int before = value;
    setValueWithoutNotify(index);
    if (value != before) onValueChanged.invoke(Arg(value));
}

// value is a public field that can be set without the range check, and its default 0 is out of
// range for an empty list; both cases give an empty string.
std::string Dropdown::selectedText() const {
    return value >= 0 && value < static_cast<int>(options.size()) ? options[static_cast<size_t>(value)]
                                                                  : std::string();
}

void Dropdown::reflect() {
    Reflect<Dropdown>("Dropdown")
        .field("options", &Dropdown::options)
        .field("value", &Dropdown::value)
        .field("onValueChanged", &Dropdown::onValueChanged)
        .op("setValue", &Dropdown::setValue);
}

namespace {
// A missing parent or an object without an Image counts as enabled, so only an Image that is
// present and switched off blocks the joystick.
bool imageEnabled(const SceneObject* o) {
    if (!o) return true;
    auto* img = o->getComponent<Image>();
    return !img || img->enabled();
}
}  // namespace

bool Joystick::acceptsInput() const {
    return isActiveAndEnabled() && imageEnabled(&sceneObject()) && imageEnabled(sceneObject().parent());
}

void Joystick::drag(Vec2 offset) {
    if (!acceptsInput()) {
        input_ = {0, 0};
        return;
    }
    // The dead zone is compared with the original length, before the cut to 1. An offset of (3, 4)
    // has length 5 and becomes (0.6, 0.8); with a dead zone of 0.1, (0.05, 0) becomes zero.
    // Offsets beyond the dead zone are not rescaled, so the axes jump from 0 to about 0.1 at its
    // edge.
    float len = glm::length(offset);
    if (len > 1.0f) offset /= len;
    if (len < deadZone) offset = {0, 0};
    input_ = offset;
}

void Joystick::release() {
    input_ = {0, 0};
}
// Checked on reading as well, because an image may be switched off after the last drag and before
// the next update().
float Joystick::horizontal() const {
    return acceptsInput() ? input_.x : 0.0f;
}
float Joystick::vertical() const {
    return acceptsInput() ? input_.y : 0.0f;
}

// Forgets the stored drag while input is refused; otherwise the old deflection would come back
// once the images are enabled again.
void Joystick::update() {
    if (!acceptsInput()) input_ = {0, 0};
}

void Joystick::reflect() {
    Reflect<Joystick>("Joystick").field("deadZone", &Joystick::deadZone);
}

// A value set while the controls are not acting is stored as 0 instead of being kept for later, so
// it cannot take effect when they become active. The brake and steering setters follow the same
// rule.
void CarControls::setThrottle(float v) {
    throttle_ = acting() ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
}
void CarControls::setBrake(float v) {
    brake_ = acting() ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
}
void CarControls::setSteering(float v) {
    steering_ = acting() ? std::clamp(v, -1.0f, 1.0f) : 0.0f;
}
// Also run by onDisable(), so a pedal held at that moment is not still pressed when the controls
// return.
void CarControls::releaseAll() {
    throttle_ = brake_ = steering_ = 0.0f;
}

void CarControls::reflect() {
    Reflect<CarControls>("CarControls")
        .op("setThrottle", &CarControls::setThrottle)
        .op("setBrake", &CarControls::setBrake)
        .op("setSteering", &CarControls::setSteering);
}

}  // namespace engine
