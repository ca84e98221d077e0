/*
 * Drives one looping source from two smoothed values, pitch_ and level_, which chase targets
 * worked out each frame from the car's speed, its throttle and whether the driver is seated.
 * running_ records that this component started the loop. Sitting down starts it silent, and
 * leaving lets it fade before it is stopped.
 */
#include "sound/EngineSound.h"

#include <algorithm>
#include <cmath>

#include "platform/Vehicle.h"
#include "platform/World.h"
#include "sound/SoundCommon.h"

namespace game {

void EngineSound::start() {
    // The engine is off until someone sits in the car, whatever the source would do on its own.
    if (sound::sourceFor(*this, source) && source->isPlaying()) source->stop();
    pitch_ = idlePitch;
}

bool EngineSound::driverSeated() const {
    if (!driver) return false;
    auto s = driver->playerCarStatus;
    return s == PlayerCarStatus::inCar || s == PlayerCarStatus::RollDoor || s == PlayerCarStatus::Sit;
}

void EngineSound::update() {
    engine::SoundSource* s = source.get();
    if (!s) return;
    bool seated = driverSeated();
    // The level fades in and out with the engine, so starting and stopping never click.
    float dt = engine::Time::deltaTime();
    auto* car = sceneObject().getComponent<engine::VehicleController>();
    float speed = car ? car->speed() : 0.0f;
    float throttle = car ? std::abs(car->appliedThrottle()) : 0.0f;
    float t = std::clamp(speed / std::max(topSpeed, 0.1f), 0.0f, 1.0f);
    // The power below 1 makes pitch rise fastest at low speed: by default 12.5 of 25 gives t =
    // 0.5, a curve of about 0.62 and a pitch near 1.54, plus 0.12 at full throttle.
    float wantPitch = idlePitch + (topPitch - idlePitch) * std::pow(t, 0.7f) + 0.12f * throttle;
    float wantLevel = seated ? idleVolume + (fullVolume - idleVolume) * std::max(t, throttle) : 0.0f;
    // Capped at 1 so a long frame lands on the target instead of overshooting: 0.5 s at response 4
    // would otherwise give 2.
    float k = std::min(1.0f, dt * response);
    pitch_ += (wantPitch - pitch_) * k;
    level_ += (wantLevel - level_) * std::min(1.0f, dt * (seated ? response : response * 1.5f));
    if (seated && !running_) {
        running_ = true;
        // The smoothing above has already raised level_ this frame, so it goes back to 0 for the
        // loop to begin silent.
        level_ = 0;
        s->setVolume(0);
        s->setLoop(true);
        s->play();
    }
    if (!running_) return;
    s->setPitch(pitch_);
    s->setVolume(level_);
    // The fade nears 0 without reaching it, so a small threshold ends it. Sitting down again
    // before that carries on the same loop from its present level.
    if (!seated && level_ < 0.02f) {
        running_ = false;
        s->stop(0.05f);
    }
}

void EngineSound::onDisable() {
    if (running_ && source) source->stop(0.1f);
    // Cleared so that update() starts the loop again if the component is enabled with the driver
    // still seated.
    running_ = false;
}

void EngineSound::checkContract(engine::ContractCheck& c) const {
    c.require(source || sceneObject().getComponent<engine::SoundSource>(),
              "no sound source: set source or add one to the object");
    c.requireSet(driver, "driver");
}

void EngineSound::reflect() {
    engine::Reflect<EngineSound>("EngineSound")
        .field("source", &EngineSound::source)
        .field("driver", &EngineSound::driver)
        .field("idlePitch", &EngineSound::idlePitch)
        .field("topPitch", &EngineSound::topPitch)
        .field("topSpeed", &EngineSound::topSpeed)
        .field("idleVolume", &EngineSound::idleVolume)
        .field("fullVolume", &EngineSound::fullVolume)
        .field("response", &EngineSound::response)
        .contract(&EngineSound::checkContract);
}

}  // namespace game
