#pragma once
// A sound when something solid enters this trigger volume - the player or the car falling into
// the lake. Anything with a rigid body counts, or only objects with one of `tags` when it is set;
// one sound per `cooldown` seconds however many colliders arrive together.

#include <string>
#include <vector>

#include "platform/Audio.h"
#include "platform/Contract.h"
#include "platform/FieldCodecs.h"
#include "platform/Physics.h"

namespace game {

class ContactSound : public engine::Component {
public:
    engine::Ref<engine::SoundSource> source;  // empty: the one on this object
    engine::Asset<engine::SoundClip> clip;
    std::vector<std::string> tags;
    float cooldown = 1.0f;

    void start() override;
    void onTriggerEnter(engine::Collider& other) override;
    void checkContract(engine::ContractCheck& check) const;
    static void reflect();

private:
    double lastAt_ = -1e9;
};

}  // namespace game
