/*
 * Animates a scene object's position, scale or alpha between two values. The play calls only set
 * up playing state; the frame-by-frame work comes from TweenModule::advance(), which calls step()
 * on each registered tween that is active and enabled. step() uses up the delay, moves elapsed_ in
 * the current direction, and apply() turns that one number into an eased value written to the
 * target. Enabling a tween registers it with the module and disabling it takes it out, so a
 * disabled tween keeps its place and goes on when enabled again.
 */
#include "platform/Tween.h"

#include "platform/DataFile.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/Log.h"
#include "platform/Ui.h"

namespace engine {

namespace {
// Indexed by the numeric value of Easing, so the order must match the enum exactly. A new easing
// needs its name here at the same position.
constexpr const char* kEasingNames[] = {"Linear",   "InQuad",     "OutQuad",  "InOutQuad", "InCubic",
                                        "OutCubic", "InOutCubic", "InSine",   "OutSine",   "InOutSine",
                                        "InBack",   "OutBack",    "OutBounce"};
constexpr int kEasingCount = sizeof(kEasingNames) / sizeof(kEasingNames[0]);

// Four parabolas of equal steepness. Each later branch first shifts t to the centre of its own arc
// (the left side of the comma), then adds the height of that arc's lowest point. For t = 0.5 the
// second branch applies: t becomes about -0.045, and the result is 0.0156 + 0.75 = 0.7656.
float bounceOut(float t) {
    const float n = 7.5625f, d = 2.75f;
    if (t < 1 / d) return n * t * t;
    if (t < 2 / d) return t -= 1.5f / d, n * t * t + 0.75f;
    if (t < 2.5f / d) return t -= 2.25f / d, n * t * t + 0.9375f;
    return t -= 2.625f / d, n * t * t + 0.984375f;
}
}  // namespace

float ease(Easing e, float t) {
    // Only the input is limited. InBack and OutBack still return values outside 0..1 on the way:
    // InBack at 0.5 gives about -0.088.
    t = std::clamp(t, 0.0f, 1.0f);
    const float pi = std::numbers::pi_v<float>;
    const float back = 1.70158f;
    switch (e) {
        case Easing::Linear:
            return t;
        case Easing::InQuad:
            return t * t;
        case Easing::OutQuad:
            return 1 - (1 - t) * (1 - t);
        case Easing::InOutQuad:
            // Both halves give 0.5 at t = 0.5, so the curve has no jump where the formula changes.
            return t < 0.5f ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
        case Easing::InCubic:
            return t * t * t;
        case Easing::OutCubic:
            return 1 - (1 - t) * (1 - t) * (1 - t);
        case Easing::InOutCubic:
            return t < 0.5f ? 4 * t * t * t : 1 - 4 * (1 - t) * (1 - t) * (1 - t);
        case Easing::InSine:
            return 1 - std::cos(t * pi / 2);
        case Easing::OutSine:
            return std::sin(t * pi / 2);
        case Easing::InOutSine:
            return -(std::cos(pi * t) - 1) / 2;
        case Easing::InBack:
            return (back + 1) * t * t * t - back * t * t;
        case Easing::OutBack: {
            float u = t - 1;
            return 1 + (back + 1) * u * u * u + back * u * u;
        }
        case Easing::OutBounce:
            return bounceOut(t);
    }
    // Reached only by a number outside the enum, which then behaves as Linear.
    return t;
}

const char* toString(Easing e) {
    int i = static_cast<int>(e);
    return i >= 0 && i < kEasingCount ? kEasingNames[i] : "Linear";
}

// Takes a whole number in range or an exact, case-sensitive name. Anything else throws before e is
// assigned, so the old easing survives a bad value.
void FieldCodec<Easing>::read(Easing& e, const Json& j, FieldContext&) {
    if (j.is_number_integer()) {
        int32_t v = -1;
        if (!jsonToInt32(j, v) || v < 0 || v >= kEasingCount)
            throw FieldError("no easing number " + j.dump());
        e = static_cast<Easing>(v);
        return;
    }
    if (j.is_string())
        for (int i = 0; i < kEasingCount; ++i)
            if (j.get<std::string>() == kEasingNames[i]) {
                e = static_cast<Easing>(i);
                return;
            }
    throw FieldError("expected an easing name such as \"OutQuad\", got " +
                     (j.is_string() ? "\"" + j.get<std::string>() + "\"" : jsonTypeName(j)));
}

// Accepts the name or its index, so 2 means Fade. Signed and unsigned numbers are compared in
// their own type, which keeps a huge unsigned value from wrapping into a valid index.
void FieldCodec<TweenKind>::read(TweenKind& k, const Json& j, FieldContext&) {
    static const char* names[] = {"Move", "Scale", "Fade"};
    for (int i = 0; i < 3; ++i)
        if ((j.is_string() && j.get<std::string>() == names[i]) ||
            (j.is_number_integer() &&
             (j.is_number_unsigned() ? j.get<uint64_t>() == uint64_t(i) : j.get<int64_t>() == i))) {
            k = static_cast<TweenKind>(i);
            return;
        }
    throw FieldError("expected \"Move\", \"Scale\" or \"Fade\"");
}

Json FieldCodec<TweenKind>::write(TweenKind k) {
    return k == TweenKind::Move ? "Move" : k == TweenKind::Scale ? "Scale" : "Fade";
}

// Copies the settings but not elapsed_, wait_, direction_ or playing_, so a copy of a running
// tween begins stopped at 0. A new setting must be added to this list by hand or copies lose it.
Tween::Tween(const Tween& o)
    : Component(o),
      id(o.id),
      kind(o.kind),
      from(o.from),
      to(o.to),
      fromAlpha(o.fromAlpha),
      toAlpha(o.toAlpha),
      duration(o.duration),
      delay(o.delay),
      easing(o.easing),
      local(o.local),
      playOnStart(o.playOnStart),
      ignoreTimeScale(o.ignoreTimeScale),
      target(o.target),
      fromCurrent(o.fromCurrent),
      onComplete(o.onComplete) {}

SceneObject& Tween::subject() const {
    SceneObject* t = target.get();
    return t ? *t : sceneObject();
}

// Looks for components in the same order as apply(), so the value read is the one that will be
// written. A Fade with nothing to fade returns fromAlpha, which leaves restart() with an unchanged
// start.
Vec3 Tween::current() const {
    SceneObject& o = subject();
    switch (kind) {
        case TweenKind::Move:
            if (auto* l = o.getComponent<RectLayout>()) return {l->position.x, l->position.y, 0};
            return local ? o.transform().localPosition() : o.transform().position();
        case TweenKind::Scale:
            return o.transform().localScale();
        case TweenKind::Fade: {
            if (auto* g = o.getComponent<CanvasGroup>()) return {g->alpha, 0, 0};
            if (auto* img = o.getComponent<Image>()) return {img->color.a, 0, 0};
            if (auto* t = o.getComponent<Text>()) return {t->color.a, 0, 0};
            return {fromAlpha, 0, 0};
        }
    }
    return from;
}

// Writes the value for the present elapsed_ without changing any play state. With a duration of 0
// or less progress() is 1, so the end value is written.
void Tween::apply() {
    float f = ease(easing, progress());
    SceneObject& o = subject();
    switch (kind) {
        case TweenKind::Move: {
            Vec3 p = from + (to - from) * f;
            if (auto* l = o.getComponent<RectLayout>())
                l->position = {p.x, p.y};
            else if (local)
                o.transform().setLocalPosition(p);
            else
                o.transform().setPosition(p);
            break;
        }
        case TweenKind::Scale:
            o.transform().setLocalScale(from + (to - from) * f);
            break;
        case TweenKind::Fade: {
            float a = fromAlpha + (toAlpha - fromAlpha) * f;
            if (auto* g = o.getComponent<CanvasGroup>())
                g->alpha = a;
            else if (auto* img = o.getComponent<Image>())
                img->color.a = a;
            else if (auto* t = o.getComponent<Text>())
                t->color.a = a;
            break;
        }
    }
}

// With fromCurrent the stored start is overwritten, not just used once: a move from 0 to 100
// restarted at 60 covers the last 40 in the full duration, and a later playBackwards() returns to
// 60. The closing apply() shows the start value at once, even while the delay is still running.
void Tween::restart() {
    if (fromCurrent) {
        Vec3 now = current();
        if (kind == TweenKind::Fade)
            fromAlpha = now.x;
        else
            from = now;
    }
    elapsed_ = 0;
    wait_ = delay;
    direction_ = 1;
    playing_ = true;
    apply();
}

// Drops any remaining delay. At elapsed_ 0 there is nothing to run back, so the value is only
// written again and onComplete does not fire.
void Tween::playBackwards() {
    wait_ = 0;
    direction_ = -1;
    playing_ = elapsed_ > 0;
    if (!playing_) apply();
}

// Keeps elapsed_ and any delay still left. A tween already at its end stays stopped and does not
// fire onComplete again.
void Tween::playForward() {
    direction_ = 1;
    playing_ = elapsed_ < duration;
}

void Tween::step(float scaledDt, float unscaledDt) {
    if (!playing_) return;
    float dt = ignoreTimeScale ? unscaledDt : scaledDt;
    // Time left over after the delay goes into the movement: with 0.25 s to wait and a step of 0.4
    // s, the tween advances 0.15 s in this same step.
    if (wait_ > 0) {
        float used = std::min(wait_, dt);
        wait_ -= used;
        dt -= used;
        if (wait_ > 0) return;
    }
    // std::clamp needs its upper bound to be no less than its lower one, hence the max() for a
    // negative duration.
    elapsed_ = std::clamp(elapsed_ + dt * static_cast<float>(direction_), 0.0f, std::max(duration, 0.0f));
    apply();
    bool done = direction_ > 0 ? elapsed_ >= duration : elapsed_ <= 0;
    if (done) {
        // Cleared before the callbacks run, so that a callback may call restart() on this tween
        // and the new play is not switched off afterwards.
        playing_ = false;
        onComplete.invoke();
    }
}

// Leaves out tweens already marked for destruction, so a match is one that still has a future.
std::vector<Tween*> Tween::withId(const SceneObject& object, std::string_view id) {
    std::vector<Tween*> out;
    for (auto* t : object.getComponents<Tween>())
        if (t->id == id && !t->destroyRequested()) out.push_back(t);
    return out;
}

// Several tweens may share an id, for instance a Move and a Fade, and all of them restart
// together. With no match the error is logged and 0 returned.
int Tween::restartById(SceneObject& object, std::string_view id) {
    auto list = withId(object, id);
    if (list.empty()) Log::error("Tween \"" + std::string(id) + "\" not found on " + object.path());
    for (auto* t : list) t->restart();
    return static_cast<int>(list.size());
}

int Tween::playBackwardsById(SceneObject& object, std::string_view id) {
    auto list = withId(object, id);
    if (list.empty()) Log::error("Tween \"" + std::string(id) + "\" not found on " + object.path());
    for (auto* t : list) t->playBackwards();
    return static_cast<int>(list.size());
}

void Tween::start() {
    if (playOnStart) restart();
}

void Tween::onEnable() {
    world().module<TweenModule>().add(*this);
}
void Tween::onDisable() {
    // Tolerates a world that has no tween module, in which case there is nothing to leave.
    if (auto* m = world().findModule<TweenModule>()) m->remove(*this);
}

void Tween::reflect() {
    Reflect<Tween>("Tween")
        .field("id", &Tween::id)
        .field("kind", &Tween::kind)
        .field("from", &Tween::from)
        .field("to", &Tween::to)
        .field("fromAlpha", &Tween::fromAlpha)
        .field("toAlpha", &Tween::toAlpha)
        .field("duration", &Tween::duration)
        .field("delay", &Tween::delay)
        .field("easing", &Tween::easing)
        .field("local", &Tween::local)
        .field("playOnStart", &Tween::playOnStart)
        .field("ignoreTimeScale", &Tween::ignoreTimeScale)
        .field("target", &Tween::target)
        .field("fromCurrent", &Tween::fromCurrent)
        .field("onComplete", &Tween::onComplete)
        .op("Restart", &Tween::restart)
        .op("PlayBackwards", &Tween::playBackwards)
        .op("PlayForward", &Tween::playForward);
}

// A tween listed twice would be stepped twice a frame and run at double speed, so a repeated add
// is ignored.
void TweenModule::add(Tween& t) {
    for (auto& r : tweens_)
        if (r.get() == &t) return;
    tweens_.emplace_back(&t);
}

// Also sweeps out references whose tween is gone.
void TweenModule::remove(Tween& t) {
    std::erase_if(tweens_, [&](const Ref<Tween>& r) { return !r || r.get() == &t; });
}

void TweenModule::advance(float dt) {
    // Iterates over a copy because step() can run onComplete callbacks that enable or disable
    // tweens and so change tweens_. Each entry is checked again just before its step; a tween
    // added during the pass waits for the next one.
    auto list = tweens_;
    float unscaled = world_.unscaledDeltaTime();
    for (auto& r : list)
        if (auto* t = r.get(); t && t->isActiveAndEnabled()) t->step(dt, unscaled);
}

}  // namespace engine
