#pragma once
// Sounds of a moving part - a door, a drawer, the car's door: `openClip` when it starts to move
// away from where it was when the scene started (shut), `closeClip` when it is back. Whatever
// moves it, the sound follows what the player sees.

#include "platform/Audio.h"
#include "platform/Contract.h"
#include "platform/FieldCodecs.h"
#include "platform/Math.h"

namespace game {

class MotionSound : public engine::Component {
public:
    engine::Ref<engine::SoundSource> source;  // empty: the one on this object
    engine::Asset<engine::SoundClip> openClip;
    engine::Asset<engine::SoundClip> closeClip;
    float openAngle = 2.0f;      // degrees away from shut that count as opening
    float closeAngle = 0.6f;     // degrees from shut that count as shut again
    float openDistance = 0.02f;  // the same for a part that slides, in units
    float closeDistance = 0.006f;

    void start() override;
    void update() override;
    bool isOpen() const { return open_; }
    void checkContract(engine::ContractCheck& check) const;
    static void reflect();

private:
    engine::Vec3 shutPosition_{0, 0, 0};
    engine::Quat shutRotation_{1, 0, 0, 0};
    bool open_ = false;
};

}  // namespace game
