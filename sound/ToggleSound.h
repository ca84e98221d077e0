#pragma once
// Sounds of objects being switched on and off by the game, such as the things the player carries:
// `onClip` when one of `watched` is switched on, `offClip` when switched off. Only an object's own
// flag counts, so hiding a whole branch (the player during a cutscene) makes no sound.

#include <vector>

#include "platform/Audio.h"
#include "platform/Contract.h"
#include "platform/FieldCodecs.h"

namespace game {

class ToggleSound : public engine::Component {
public:
    engine::Ref<engine::SoundSource> source;  // empty: the one on this object
    std::vector<engine::Ref<engine::SceneObject>> watched;
    engine::Asset<engine::SoundClip> onClip;
    engine::Asset<engine::SoundClip> offClip;

    void start() override;
    void update() override;
    void checkContract(engine::ContractCheck& check) const;
    static void reflect();

private:
    std::vector<bool> was_;
};

}  // namespace game
