#pragma once
// Who takes the pointer where: the interface elements in the order they are drawn, and the
// topmost one under a point, as on a phone where a full-screen image over the game takes every
// touch on its area. The window's painter draws in this order and routes its clicks and drags
// through it; the headless runner refuses a press on a button that something covers.
//
// Draw order: canvases by sort order (ties in scene order), each canvas depth first, a parent
// before its children; a canvas nested in another is drawn in its own turn, not its parent's.
// Later is on top. Above every canvas lie the ad network's visible banners and, above those, its
// open full-screen ads.
//
// An element takes the pointer on its rectangle when it is active and has an enabled image, an
// active button or drop-down list, a joystick that takes input or acting car controls, and no
// canvas group above it stops raycasts. Texts do not take the pointer (they pass it to what lies
// under them).

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "platform/Math.h"
#include "platform/Ui.h"

namespace engine {
class World;
class SceneObject;
}  // namespace engine

namespace app {

// Calls fn for every active element with a layout, in draw order, with its screen rectangle.
void forEachElement(engine::World& world,
                    const std::function<void(engine::SceneObject&, const engine::ScreenRect&)>& fn);

// Whether an element takes the pointer on its rectangle (see above).
bool takesPointer(const engine::SceneObject& element);

struct PointerTarget {
    bool ad = false;                         // a banner or a full-screen ad is topmost there
    engine::SceneObject* element = nullptr;  // else the topmost element that takes the pointer
    explicit operator bool() const { return ad || element; }
};

// The topmost thing that takes the pointer at p (screen pixels, origin top left).
PointerTarget pointerTarget(engine::World& world, engine::Vec2 p);

// The button a press at p reaches: the first button on the topmost element or its ancestors,
// when it can be pressed now. Null when an ad or anything but a button takes the press.
engine::Button* buttonAt(engine::World& world, engine::Vec2 p);

// Whether the topmost element at p is `element` or one of its descendants.
bool reachesElement(engine::World& world, engine::Vec2 p, const engine::SceneObject& element);

// Empty when a player could reach the element now (at its centre); otherwise why not: "a
// full-screen ad covers the screen", "it is covered by HUD/Win", "it is not on the screen".
std::string whyNotReachable(engine::World& world, const engine::SceneObject& element);
// The same for a button.
std::string whyNotPressable(engine::World& world, const engine::Button& button);

// The on-screen controls are covered: a joystick or car controls of the scene that take input
// lie under something else. The keyboard stands in for those controls, so the front end keeps
// its walking, driving and door keys from the game while this holds.
bool controlsCovered(engine::World& world);

// The entries of an open drop-down list, one under another below its box, each as high as it.
std::vector<engine::ScreenRect> dropdownEntries(const engine::Dropdown& list);

// The four pads of the on-screen car controls inside their rectangle, in the order left, right,
// brake, gas. On a strip wide enough for two thumbs the steering pads sit at its left end and the
// pedals at its right end (gas outermost); a narrower rectangle is split into four columns.
std::array<engine::ScreenRect, 4> carPads(const engine::ScreenRect& controls);
// The pad at p (0..3 as above), or -1.
int carPadAt(const engine::ScreenRect& controls, engine::Vec2 p);

// Path of an object from the scene root ("HUD/Win"), for messages.
std::string pathOf(const engine::SceneObject& o);

}  // namespace app
