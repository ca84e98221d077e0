#pragma once
// Text effects on a text label: a typewriter reveal per effect slot. play(n) reveals the label's
// text from nothing at the slot's speed; when all of it shows, the slot's end callbacks run
// (onEnd: calls bound in the scene plus run-time listeners). stopAll() ends every running effect
// at once, shows the whole text and runs those effects' end callbacks.

#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/EventList.h"
#include "platform/FieldCodecs.h"

namespace engine {

struct TextEffectSlot {
    std::string name;
    float charactersPerSecond = 40.0f;
    float delay = 0.0f;
    SceneEventList onEnd;
};

template <>
struct FieldCodec<TextEffectSlot> {
    static std::string typeName() { return "text effect"; }
    // {"name": "Typewriter", "charactersPerSecond": 40, "delay": 0, "onEnd": [calls]}
    static void read(TextEffectSlot& s, const Json& j, FieldContext& ctx);
    static Json write(const TextEffectSlot& s);
    static void remap(TextEffectSlot& s, const RefRemap& m) { FieldCodec<SceneEventList>::remap(s.onEnd, m); }
};

class Text;

class TextEffect : public Component {
public:
    std::vector<TextEffectSlot> effects;
    bool playOnStart = false;  // slot 0

    // Bad slot: an error naming the object and the slot, nothing else happens.
    void play(int slot);
    void stopAll();
    bool isPlaying(int slot) const;
    bool anyPlaying() const;

    void start() override;
    void update() override;
    static void reflect();

private:
    struct Running {
        bool on = false;
        float wait = 0;
        float shown = 0;  // characters revealed, fractional
    };
    Text* label() const;
    void finish(size_t slot);
    std::vector<Running> running_;
    int driving_ = -1;  // the slot whose reveal the label shows
};

}  // namespace engine
