#pragma once
// The car's engine: its looping clip runs while the driver is in the seat (from climbing in until
// climbing out) and its pitch and level follow the car's speed and throttle, smoothed, so the
// engine revs up as the car gathers speed and settles back to idle.

#include "platform/Audio.h"
#include "platform/Contract.h"
#include "platform/FieldCodecs.h"
#include "vehicles/DriveVehical.h"

namespace game {

class EngineSound : public engine::Component {
public:
    engine::Ref<engine::SoundSource> source;  // empty: the one on this object; its clip loops
    engine::Ref<DriveVehical> driver;         // the player's car entry sequence
    float idlePitch = 0.8f;
    float topPitch = 2.0f;
    float topSpeed = 25.0f;  // units per second at the top pitch
    float idleVolume = 0.55f;
    float fullVolume = 1.0f;
    float response = 4.0f;  // how fast pitch and level follow, per second

    void start() override;
    void update() override;
    void onDisable() override;
    bool running() const { return running_; }
    void checkContract(engine::ContractCheck& check) const;
    static void reflect();

private:
    bool driverSeated() const;

    bool running_ = false;
    float pitch_ = 0.8f;
    float level_ = 0;
};

}  // namespace game
