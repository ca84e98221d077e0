/*
 * Answers what a pointer press at a screen point would land on, and from that whether a button or
 * a driving control can be reached. forEachElement sets the order from bottom to top, takesPointer
 * decides who catches a press, and pointerTarget joins the two, with ads over everything.
 * buttonAt, reachesElement and whyNotReachable all ask pointerTarget, so they agree on what covers
 * what. Nothing is cached: a query walks the canvases as they stand.
 */
#include "app/UiInput.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/AdsSdk.h"
#include "platform/World.h"

namespace app {

namespace {

// One enabled group that lets rays through, on the object or on a parent, is enough; a group
// further down can't switch them on again.
bool raycastsBlockedAbove(const engine::SceneObject& o) {
    for (const engine::SceneObject* p = &o; p; p = p->parent())
        for (auto* g : p->getComponents<engine::CanvasGroup>())
            if (g->enabled() && !g->blocksRaycasts) return true;
    return false;
}

// A null o gives false, which reachesElement relies on when nothing was hit.
bool isDescendantOrSelf(const engine::SceneObject* o, const engine::SceneObject& of) {
    for (; o; o = o->parent())
        if (o == &of) return true;
    return false;
}

}  // namespace

// Visits elements from the bottom up: canvases by sortOrder, parents before their children,
// siblings in their order. Callers may therefore take the last match as the topmost.
void forEachElement(engine::World& world,
                    const std::function<void(engine::SceneObject&, const engine::ScreenRect&)>& fn) {
    auto canvases = world.findComponents<engine::Canvas>();
    // Stable, so canvases with equal sortOrder keep the order in which the world lists them.
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](auto* a, auto* b) { return a->sortOrder < b->sortOrder; });
    for (auto* canvas : canvases) {
        if (!canvas->isActiveAndEnabled()) continue;
        std::function<void(engine::SceneObject&)> walk = [&](engine::SceneObject& o) {
            // An inactive object hides its whole branch. One without a RectLayout isn't reported,
            // but its children are still visited.
            if (!o.activeInHierarchy()) return;
            if (auto* layout = o.getComponent<engine::RectLayout>()) fn(o, layout->screenRect());
            // A nested canvas is in the list above in its own right. Walking into it here would
            // visit it twice, and at its parent's place in the order.
            for (auto& ch : o.children())
                if (!ch->getComponent<engine::Canvas>()) walk(*ch);
        };
        walk(canvas->sceneObject());
    }
}

bool takesPointer(const engine::SceneObject& o) {
    if (!o.activeInHierarchy() || raycastsBlockedAbove(o)) return false;
    if (auto* img = o.getComponent<engine::Image>(); img && img->enabled()) return true;
    if (auto* b = o.getComponent<engine::Button>(); b && b->isActiveAndEnabled()) return true;
    if (auto* j = o.getComponent<engine::Joystick>(); j && j->acceptsInput()) return true;
    if (auto* c = o.getComponent<engine::CarControls>(); c && c->acting()) return true;
    if (auto* d = o.getComponent<engine::Dropdown>(); d && d->isActiveAndEnabled()) return true;
    return false;
}

PointerTarget pointerTarget(engine::World& world, engine::Vec2 p) {
    PointerTarget t;
    if (auto* ads = world.findModule<engine::AdsTestNetwork>()) {
        // An open ad takes the press wherever p is, while a banner takes it only within its
        // rectangle.
        if (ads->anyAdOpen()) {
            t.ad = true;
            return t;
        }
        for (auto& b : ads->visibleBanners()) {
            engine::Banner::Rect r = b->rect();
            engine::ScreenRect sr{float(r.x), float(r.y), float(r.width), float(r.height)};
            if (sr.contains(p)) {
                t.ad = true;
                return t;
            }
        }
    }
    // Runs to the end without stopping at a match, since a later element lies over an earlier one.
    forEachElement(world, [&](engine::SceneObject& o, const engine::ScreenRect& r) {
        if (r.contains(p) && takesPointer(o)) t.element = &o;
    });
    return t;
}

engine::Button* buttonAt(engine::World& world, engine::Vec2 p) {
    PointerTarget t = pointerTarget(world, p);
    if (t.ad || !t.element) return nullptr;
    // The nearest active button at or above the hit decides. If it can't be pressed the answer is
    // null, and the press isn't handed on to a button further up.
    for (engine::SceneObject* o = t.element; o; o = o->parent())
        if (auto* b = o->getComponent<engine::Button>(); b && b->isActiveAndEnabled())
            return b->isPressable() ? b : nullptr;
    return nullptr;
}

bool reachesElement(engine::World& world, engine::Vec2 p, const engine::SceneObject& element) {
    PointerTarget t = pointerTarget(world, p);
    return !t.ad && isDescendantOrSelf(t.element, element);
}

std::string whyNotPressable(engine::World& world, const engine::Button& button) {
    return whyNotReachable(world, button.sceneObject());
}

// Gives an empty text when the element can be reached, judged by its centre alone. Nothing at all
// at the centre also counts as reachable here, whereas reachesElement says false in that case.
std::string whyNotReachable(engine::World& world, const engine::SceneObject& o) {
    if (auto* ads = world.findModule<engine::AdsTestNetwork>(); ads && ads->anyAdOpen())
        return "a full-screen ad covers the screen";
    auto* layout = o.getComponent<engine::RectLayout>();
    if (!layout) return "";  // not laid out on the screen: nothing can cover it
    engine::ScreenRect r = layout->screenRect();
    engine::Vec2 centre(r.x + r.width / 2, r.y + r.height / 2);
    float w = float(world.host().screenWidth()), h = float(world.host().screenHeight());
    // The right and bottom edges are outside: on a screen 1280 wide a centre at 1279.5 is on it
    // and one at 1280 is not.
    if (centre.x < 0 || centre.y < 0 || centre.x >= w || centre.y >= h) return "it is not on the screen";
    PointerTarget t = pointerTarget(world, centre);
    if (t.ad) return "it is covered by a banner ad";
    // A child of the button (its label, an icon) passes the press on to it.
    if (!t.element || isDescendantOrSelf(t.element, o)) return "";
    return "it is covered by " + pathOf(*t.element);
}

// True as soon as one joystick or car control in use has something else at its centre. A control
// without a layout has no place on the screen and counts as uncovered.
bool controlsCovered(engine::World& world) {
    auto coveredAtCentre = [&](const engine::Component& c) {
        auto* layout = c.sceneObject().getComponent<engine::RectLayout>();
        if (!layout) return false;
        engine::ScreenRect r = layout->screenRect();
        return !reachesElement(world, {r.x + r.width / 2, r.y + r.height / 2}, c.sceneObject());
    };
    for (auto* j : world.findComponents<engine::Joystick>())
        if (j->acceptsInput() && coveredAtCentre(*j)) return true;
    for (auto* c : world.findComponents<engine::CarControls>())
        if (c->acting() && coveredAtCentre(*c)) return true;
    return false;
}

std::vector<engine::ScreenRect> dropdownEntries(const engine::Dropdown& list) {
    std::vector<engine::ScreenRect> out;
    auto* layout =
        list.isActiveAndEnabled() ? list.sceneObject().getComponent<engine::RectLayout>() : nullptr;
    if (!layout) return out;
    engine::ScreenRect r = layout->screenRect();
    // Entries hang below the closed box, each as high as the box: with the box at y 100 and 40
    // high, entry 0 starts at 140 and entry 1 at 180.
    for (size_t i = 0; i < list.options.size(); ++i)
        out.push_back({r.x, r.y + r.height * float(i + 1), r.width, r.height});
    return out;
}

// Splits the strip into four pads, numbered from left to right. At a height of 100 the gap is 12,
// and square pads need a width of 460. A strip 600 wide has them at x 12, 124, 376 and 488, two at
// either end. A strip 400 wide is cut into quarters instead, with pads 94 wide at 0, 100, 200 and
// 300.
std::array<engine::ScreenRect, 4> carPads(const engine::ScreenRect& r) {
    float side = r.height, gap = std::round(r.height * 0.12f);
    std::array<engine::ScreenRect, 4> pads;
    if (r.width >= 4 * side + 5 * gap) {
        float y = r.y;
        pads[0] = {r.x + gap, y, side, side};
        pads[1] = {r.x + 2 * gap + side, y, side, side};
        pads[3] = {r.x + r.width - gap - side, y, side, side};
        pads[2] = {r.x + r.width - 2 * gap - 2 * side, y, side, side};
    } else {
        float w = r.width / 4;
        for (int k = 0; k < 4; ++k) pads[size_t(k)] = {r.x + w * float(k), r.y, w - gap / 2, r.height};
    }
    return pads;
}

// The index matches the order of carPads; a point in a gap or outside the strip gives -1.
int carPadAt(const engine::ScreenRect& controls, engine::Vec2 p) {
    auto pads = carPads(controls);
    for (int k = 0; k < 4; ++k)
        if (pads[size_t(k)].contains(p)) return k;
    return -1;
}

std::string pathOf(const engine::SceneObject& o) {
    std::vector<const engine::SceneObject*> chain;
    // Gathered from the object up to its root and then read backwards, so that the path starts at
    // the root, as in "City/Roof".
    for (const engine::SceneObject* p = &o; p; p = p->parent()) chain.push_back(p);
    std::string path;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (!path.empty()) path += "/";
        path += (*it)->name();
    }
    return path;
}

}  // namespace app
