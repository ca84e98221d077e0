#pragma once
// The warning in a level's last seconds: a tick as the countdown passes each whole second from
// `seconds` down, higher in the last `urgentSeconds`. Silent while the countdown stands (a
// cutscene, the pause, a won or lost level), since it follows the countdown itself.

#include "platform/Audio.h"
#include "platform/Contract.h"
#include "platform/FieldCodecs.h"

namespace game {

class CountdownTick : public engine::Component {
public:
    engine::Ref<engine::SoundSource> source;  // empty: the one on this object
    engine::Asset<engine::SoundClip> clip;
    float seconds = 10;
    float urgentSeconds = 3;
    float urgentPitch = 1.26f;  // a major third up

    void start() override;
    void update() override;
    int ticks() const { return ticks_; }
    void checkContract(engine::ContractCheck& check) const;
    static void reflect();

private:
    int lastWhole_ = -1;  // the whole seconds left when last looked at
    int ticks_ = 0;
};

}  // namespace game
