#pragma once
// The UI model: canvases and rect layouts (what the desktop front end draws), text labels,
// buttons, images, drop-down lists, groups with a shared alpha, the walking joystick and the car
// controls. The model holds state and rules only; drawing and pointer input live in app/, and the
// headless runner presses buttons by path through the same calls.
//
// Layout coordinates are screen pixels with the origin at the top-left corner, x right, y down.
// Anchors and pivot are fractions of the parent rectangle (0,0 = top-left, 1,1 = bottom-right).
// A canvas with a reference resolution scales like a phone's canvas scaler: its layouts are
// authored in reference units, and one unit is scaleFactor() pixels on the actual screen.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Component.h"
#include "platform/EventList.h"
#include "platform/FieldCodecs.h"
#include "platform/Math.h"
#include "platform/Ref.h"

namespace engine {

class ContractCheck;

struct ScreenRect {
    float x = 0, y = 0, width = 0, height = 0;
    bool contains(Vec2 p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
    bool operator==(const ScreenRect&) const = default;
};

// A root of UI drawing. Its rectangle is the whole screen.
class Canvas : public Component {
public:
    int sortOrder = 0;
    Vec2 referenceResolution{0, 0};   // 0: layouts are in screen pixels
    float matchWidthOrHeight = 0.5f;  // 0: scale with the width, 1: with the height, between: blend

    // Pixels per layout unit on a screen of this size: the width and height ratios blended in log
    // space, so a screen twice as wide and half as high keeps the scale at 0.5 match.
    float scaleFactor(float screenWidth, float screenHeight) const;
    // The same on the running world's screen.
    float scaleFactor() const;
    // The player's own interface size, a front end's option: multiplies the scale of every canvas
    // with a reference resolution (clamped to 0.5..2). 1 unless a front end sets it.
    static void setPlayerScale(float scale);
    static float playerScale();
    // The canvas whose scale applies to an object: the nearest one above (or on) it with a
    // reference resolution, else the nearest one; null outside any canvas.
    static const Canvas* governing(const SceneObject& o);
    static void reflect();
};

// Where a UI element sits inside its parent's rectangle (or the screen under a canvas).
class RectLayout : public Component {
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 position{0, 0};  // offset of the pivot from its anchor reference point
    Vec2 size{100, 100};  // added to the anchors' span

    // This element's rectangle inside a parent rectangle.
    ScreenRect rectIn(const ScreenRect& parent) const;
    // The rectangle on a screen of the host's size, through the layouts of the ancestors.
    ScreenRect screenRect() const;
    static void reflect();
};

// A bar that fills with the percentage its source text shows ("45%" fills it to 0.45): the loading
// read-out. A source without a number (or no source) draws the bar as busy.
class ProgressBar : public Component {
public:
    Ref<SceneObject> source;  // the object with the Text to follow
    Color fillColor{1.0f, 0.72f, 0.3f, 1.0f};
    Color backColor{1.0f, 1.0f, 1.0f, 0.25f};
    // 0..1, or nullopt when the source shows no percentage.
    std::optional<float> value() const;
    static void reflect();
};

class Text : public Component {
public:
    std::string text;
    Color color = Color::black();
    int fontSize = 14;
    int visibleCharacters = -1;  // -1: all; text effects reveal the text through this

    void setText(std::string t) { text = std::move(t); }
    // The part a reader sees now (whole characters of UTF-8 text).
    std::string visibleText() const;
    static void reflect();
};

// Groups with a shared alpha: the alpha of an element is the product of the groups above it.
class CanvasGroup : public Component {
public:
    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;

    static float effectiveAlpha(const SceneObject& o);
    static bool groupsAllowInteraction(const SceneObject& o);
    static void reflect();
};

class Button : public Component {
public:
    bool interactable = true;
    // Calls bound in the scene, then run-time handlers (onClick.addListener / removeAllListeners;
    // the bound calls stay).
    SceneEventList onClick;

    void setInteractable(bool on) { interactable = on; }
    // Whether a press would be taken now: interactable, active and enabled, no blocking group.
    bool isPressable() const;
    // A press by the player or the script: fires onClick when pressable; returns whether it fired.
    bool click();
    void Click() { click(); }
    static void reflect();
};

// What a button answers besides a touch on it: the keys and pad buttons a front end maps to the
// same press. "action" (the action key), "drive", "pause", "resume" (what undoes a pause), "back"
// (the device's back: leave this screen, decline this panel) and "options" (the front end's own
// options, not the game's). `primary` marks the choice a keyboard or pad focus starts on when its
// screen or panel comes up. The model holds the marks only; app/ maps devices to them.
class ButtonRole : public Component {
public:
    std::string role;
    bool primary = false;

    static bool known(std::string_view role);
    void checkContract(ContractCheck& check) const;
    static void reflect();
};

class Image : public Component {
public:
    Color color = Color::white();
    std::string sprite;
    static void reflect();
};

class Dropdown : public Component {
public:
    std::vector<std::string> options;
    int value = 0;
    SceneEventList onValueChanged;  // fired with the new index (an int argument)

    // Selects an entry; fires onValueChanged when the index changes. Out of range: logged, ignored.
    void setValue(int index);
    void setValueWithoutNotify(int index);
    std::string selectedText() const;
    static void reflect();
};

// The walking joystick. It takes input only while its own image and its parent's image are
// enabled (and it is active); otherwise its axes read 0 and a drag in progress is dropped.
class Joystick : public Component {
public:
    float deadZone = 0.0f;

    // Drag offset from the centre, in units of the handle range; longer than 1 is cut to 1.
    void drag(Vec2 offset);
    void release();
    bool acceptsInput() const;
    float horizontal() const;
    float vertical() const;
    Vec2 direction() const { return {horizontal(), vertical()}; }
    void update() override;
    static void reflect();

private:
    Vec2 input_{0, 0};
};

// The on-screen car controls. Throttle and brake are 0..1, steering -1..1; they act only while
// their object is active in the hierarchy (and the component is enabled).
class CarControls : public Component {
public:
    void setThrottle(float v);
    void setBrake(float v);
    void setSteering(float v);
    void releaseAll();
    bool acting() const { return isActiveAndEnabled(); }
    float throttle() const { return acting() ? throttle_ : 0.0f; }
    float brake() const { return acting() ? brake_ : 0.0f; }
    float steering() const { return acting() ? steering_ : 0.0f; }
    void onDisable() override { releaseAll(); }
    static void reflect();

private:
    float throttle_ = 0, brake_ = 0, steering_ = 0;
};

}  // namespace engine
