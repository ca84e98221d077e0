#pragma once
// The keyboard and pad focus: the on-screen choice that Enter or the pad's A presses.
//
// The choices are what a finger could reach now (app/UiInput): active buttons and drop-down lists
// whose centre is on the screen and not covered, so a panel that comes up takes the focus to its
// own buttons, and the HUD under it cannot be reached by keys either. A choice that cannot be
// pressed (a locked level, an arrow waiting for its slide) is skipped when the focus moves.
//
// The focus starts on the primary choice of what is on top (ButtonRole.primary), else on its
// largest choice, ties in reading order. It moves in reading order (Tab: rows top to bottom, left
// to right in a row, wrapping) or to the nearest choice in a direction (arrows: the one ahead with
// the least distance, sideways distance counting double). It stays on its choice while that choice
// is on the screen and uncovered, even while it cannot be pressed for a moment, so holding Enter
// on an arrow keeps pressing the arrow; when the choice leaves, the focus starts again.

#include <vector>

#include "platform/Math.h"
#include "platform/Ref.h"
#include "platform/Ui.h"

namespace engine {
class World;
class SceneObject;
}  // namespace engine

namespace app {

enum class Direction { Up, Down, Left, Right };

// One on-screen choice with its rectangle.
struct Choice {
    engine::SceneObject* element = nullptr;
    engine::ScreenRect rect;
    bool pressable = false;  // it would take a press now
};

class Focus {
public:
    // The choices a player could reach now, in reading order.
    static std::vector<Choice> choices(engine::World& world);
    // Where the focus starts among choices (null when none can be pressed).
    static engine::SceneObject* start(const std::vector<Choice>& choices);

    // The focused choice, checked against the screen now: when it left, the focus starts again.
    // Null when there is nothing to focus.
    engine::SceneObject* current(engine::World& world);
    // Tab (forwards) and shift-Tab (backwards).
    engine::SceneObject* next(engine::World& world, bool backwards = false);
    // An arrow. Stays put when nothing lies that way.
    engine::SceneObject* move(engine::World& world, Direction direction);
    // Puts the focus on an element (a pointer chose it); null clears it.
    void set(engine::SceneObject* element);

    // Whether the focus is drawn: from the first key or pad button that uses it until the pointer
    // is used again.
    bool visible() const { return visible_; }
    void show() { visible_ = true; }
    void hide() { visible_ = false; }

private:
    engine::Ref<engine::SceneObject> focused_;
    bool visible_ = false;
};

}  // namespace app
