#pragma once
// Tweens by id on an object: move (position), scale or fade (alpha of the object's CanvasGroup,
// else its Image, else its Text) between two values over a duration with an easing. A tween acts
// on its own object, or on `target` when set (a panel's tween can slide the strip it sits on).
// Moving an interface element (an object with a RectLayout) moves its layout position (x, y).
// With `fromCurrent` a restart begins where the target is now, so a slide restarted half-way
// goes on from there instead of jumping back.
// restart() plays from the beginning; playBackwards() runs back from where it is now. onComplete
// fires when a play reaches its end in the direction it runs (forwards: the end, backwards: the
// beginning). Tweens advance in step 5 of the frame with scaled time (unscaled when asked).
//
// Easings: Linear, InQuad, OutQuad, InOutQuad, InCubic, OutCubic, InOutCubic, InSine, OutSine,
// InOutSine, InBack, OutBack, OutBounce. In scene files by name ("OutQuad") or by number.

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Component.h"
#include "platform/EventList.h"
#include "platform/FieldCodecs.h"
#include "platform/World.h"

namespace engine {

enum class Easing {
    Linear,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InSine,
    OutSine,
    InOutSine,
    InBack,
    OutBack,
    OutBounce
};
enum class TweenKind { Move, Scale, Fade };

float ease(Easing e, float t);
const char* toString(Easing e);

template <>
struct FieldCodec<Easing> {
    static std::string typeName() { return "easing"; }
    static void read(Easing& e, const Json& j, FieldContext&);
    static Json write(Easing e) { return toString(e); }
};
template <>
struct FieldCodec<TweenKind> {
    static std::string typeName() { return "tween kind"; }
    static void read(TweenKind& k, const Json& j, FieldContext&);
    static Json write(TweenKind k);
};

class Tween : public Component {
public:
    std::string id;
    TweenKind kind = TweenKind::Move;
    Vec3 from{0, 0, 0};
    Vec3 to{0, 0, 0};
    float fromAlpha = 0.0f;
    float toAlpha = 1.0f;
    float duration = 1.0f;
    float delay = 0.0f;  // before a restart begins to move
    Easing easing = Easing::OutQuad;
    bool local = true;  // move in local (parent) space
    bool playOnStart = false;
    bool ignoreTimeScale = false;
    Ref<SceneObject> target;  // empty: this tween's own object
    bool fromCurrent = false;
    SceneEventList onComplete;

    Tween() = default;
    Tween(const Tween& o);

    void restart();
    void playBackwards();
    void playForward();  // on from where it is
    void pause() { playing_ = false; }
    bool isPlaying() const { return playing_; }
    bool isBackwards() const { return direction_ < 0; }
    float elapsed() const { return elapsed_; }  // 0 .. duration
    float progress() const { return duration > 0 ? std::clamp(elapsed_ / duration, 0.0f, 1.0f) : 1.0f; }

    // By id among the tweens of an object; how many matched. None: an error naming id and object.
    static int restartById(SceneObject& object, std::string_view id);
    static int playBackwardsById(SceneObject& object, std::string_view id);
    static std::vector<Tween*> withId(const SceneObject& object, std::string_view id);

    void step(float scaledDt, float unscaledDt);
    void start() override;
    void onEnable() override;
    void onDisable() override;
    static void reflect();

private:
    void apply();
    SceneObject& subject() const;
    Vec3 current() const;  // the target's value now (position, scale, or alpha in x)
    float elapsed_ = 0;
    float wait_ = 0;
    int direction_ = 1;
    bool playing_ = false;
};

class TweenModule : public WorldModule {
public:
    explicit TweenModule(World& w) : world_(w) {}
    void add(Tween& t);
    void remove(Tween& t);
    void advance(float dt) override;

private:
    World& world_;
    std::vector<Ref<Tween>> tweens_;
};

}  // namespace engine
