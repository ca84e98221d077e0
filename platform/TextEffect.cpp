/*
 * Reveals a label's text character by character, with a delay, a speed and end events for each
 * slot. play() arms a slot, update() advances every running slot by the frame time, and finish()
 * switches one off before its events fire. Several slots can run at once, but only the last one
 * played, held in driving_, changes the label.
 */
#include "platform/TextEffect.h"

#include <cmath>

#include "platform/Log.h"
#include "platform/Ui.h"
#include "platform/World.h"

namespace engine {

namespace {
// Counts UTF-8 characters by skipping continuation bytes (10xxxxxx): "é" is the two bytes C3 A9
// and counts as 1.
size_t characterCount(const std::string& s) {
    size_t n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}
}  // namespace

void FieldCodec<TextEffectSlot>::read(TextEffectSlot& s, const Json& j, FieldContext& ctx) {
    if (!j.is_object())
        throw FieldError("expected {\"name\", \"charactersPerSecond\", \"delay\", \"onEnd\"}");
    // Filled apart from s, so a throw leaves the slot as it was; absent keys keep their defaults.
    TextEffectSlot out;
    for (auto& [k, v] : j.items()) {
        if (k == "name")
            FieldCodec<std::string>::read(out.name, v, ctx);
        else if (k == "charactersPerSecond")
            FieldCodec<float>::read(out.charactersPerSecond, v, ctx);
        else if (k == "delay")
            FieldCodec<float>::read(out.delay, v, ctx);
        else if (k == "onEnd")
            FieldCodec<SceneEventList>::read(out.onEnd, v, ctx);
        else
            throw FieldError("unknown key \"" + k + "\"");
    }
    // Written as a negation so that NaN is refused too.
    if (!(out.charactersPerSecond > 0)) throw FieldError("\"charactersPerSecond\" must be above 0");
    s = std::move(out);
}

Json FieldCodec<TextEffectSlot>::write(const TextEffectSlot& s) {
    return Json{{"name", s.name},
                {"charactersPerSecond", s.charactersPerSecond},
                {"delay", s.delay},
                {"onEnd", FieldCodec<SceneEventList>::write(s.onEnd)}};
}

Text* TextEffect::label() const {
    return sceneObject().getComponent<Text>();
}

void TextEffect::play(int slot) {
    if (slot < 0 || slot >= static_cast<int>(effects.size())) {
        Log::error("Text effect on " + sceneObject().path() + ": no effect in slot " + std::to_string(slot) +
                   " (it has " + std::to_string(effects.size()) + ")");
        return;
    }
    running_.resize(effects.size());
    auto& r = running_[static_cast<size_t>(slot)];
    r.on = true;
    r.wait = effects[static_cast<size_t>(slot)].delay;
    r.shown = 0;
    // Takes the label over from a slot already running; that one keeps counting unseen and still
    // fires its onEnd.
    driving_ = slot;
    if (Text* t = label()) t->visibleCharacters = 0;
}

void TextEffect::finish(size_t slot) {
    running_[slot].on = false;
    // A slot that lost the label must not reveal the full text under the one now driving it.
    if (driving_ == static_cast<int>(slot)) {
        driving_ = -1;
        if (Text* t = label()) t->visibleCharacters = -1;
    }
}

void TextEffect::stopAll() {
    // Events wait until every slot is off, so an effect that a handler starts is not stopped by
    // this same call.
    std::vector<size_t> stopped;
    for (size_t i = 0; i < running_.size(); ++i)
        if (running_[i].on) {
            finish(i);
            stopped.push_back(i);
        }
    if (Text* t = label()) t->visibleCharacters = -1;
    driving_ = -1;
    for (size_t i : stopped)
        if (i < effects.size()) effects[i].onEnd.invoke();
}

bool TextEffect::isPlaying(int slot) const {
    return slot >= 0 && slot < static_cast<int>(running_.size()) && running_[static_cast<size_t>(slot)].on;
}

bool TextEffect::anyPlaying() const {
    for (auto& r : running_)
        if (r.on) return true;
    return false;
}

void TextEffect::start() {
    if (playOnStart && !effects.empty()) play(0);
}

void TextEffect::update() {
    float dt = world().deltaTime();
    Text* t = label();
    size_t total = t ? characterCount(t->text) : 0;
    for (size_t i = 0; i < running_.size() && i < effects.size(); ++i) {
        auto& r = running_[i];
        if (!r.on) continue;
        float step = dt;
        if (r.wait > 0) {
            // Time left after the delay counts at once: wait 0.25 and a frame of 0.5 leave 0.25,
            // which at 20 characters per second shows 5.
            float used = std::min(r.wait, step);
            r.wait -= used;
            step -= used;
        }
        r.shown += step * effects[i].charactersPerSecond;
        if (driving_ == static_cast<int>(i) && t)
            t->visibleCharacters = static_cast<int>(std::floor(r.shown));
        // With no label or an empty text, total is 0 and the effect ends at its first update.
        if (r.shown >= static_cast<float>(total)) {
            finish(i);
            // Comes after finish() so a handler may replay this slot. That can resize running_, so
            // r must not be used from here on.
            effects[i].onEnd.invoke();
        }
    }
}

void TextEffect::reflect() {
    Reflect<TextEffect>("TextEffect")
        .field("effects", &TextEffect::effects)
        .field("playOnStart", &TextEffect::playOnStart)
        .op("Play", &TextEffect::play)
        .op("StopAll", &TextEffect::stopAll);
}

}  // namespace engine
