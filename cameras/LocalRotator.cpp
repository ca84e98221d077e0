/*
 * Advances a clock by the frame time, wraps it into the loop, reads the curve at that share of the
 * loop and writes the resulting swing on top of the start rotation. The rest pose is captured in
 * start, so each update swings from the same pose and nothing accumulates. Both start and onEnable
 * set the clock back to Offset.
 */
#include "cameras/LocalRotator.h"

#include <cmath>

#include "platform/Log.h"
#include "platform/World.h"

namespace game {

void LocalRotator::start() {
    startRotation = transform().localRotation();
    elapsedTime = Offset;
}

void LocalRotator::onEnable() {
    elapsedTime = Offset;
}

void LocalRotator::update() {
    if (!(LoopLength > 0)) {
        // A loop without length has no position in it; keep the pose instead of writing NaN.
        if (!reported_)
            engine::Log::error("LocalRotator on " + sceneObject().path() +
                               ": LoopLength must be above 0, it is " + std::to_string(LoopLength));
        reported_ = true;
        return;
    }
    // fmod keeps a NaN a NaN, so without this reset one bad value would hold the clock for good.
    if (std::isnan(elapsedTime)) elapsedTime = 0;
    elapsedTime = std::fmod(elapsedTime + engine::Time::deltaTime(), LoopLength);
    // fmod keeps the sign of its first argument: with LoopLength 2, a clock at -0.5 stays -0.5 and
    // becomes 1.5 here.
    if (elapsedTime < 0) elapsedTime += LoopLength;  // a negative offset wraps into the loop too
    const float f = Curve.evaluate(elapsedTime / LoopLength);
    const float len = glm::length(Axis);
    // An axis of length zero cannot be normalised; the swing is then the identity and the object
    // rests at its start rotation.
    const engine::Quat swing =
        len > 0 ? glm::angleAxis(glm::radians(f * MaxAngle), Axis / len) : engine::Quat(1, 0, 0, 0);
    transform().setLocalRotation(swing * startRotation);
}

void LocalRotator::checkContract(engine::ContractCheck& check) const {
    check.require(LoopLength > 0, "LoopLength must be above 0");
}

void LocalRotator::reflect() {
    engine::Reflect<LocalRotator>("LocalRotator")
        .field("MaxAngle", &LocalRotator::MaxAngle)
        .field("Curve", &LocalRotator::Curve)
        .field("LoopLength", &LocalRotator::LoopLength)
        .field("Offset", &LocalRotator::Offset)
        .field("Axis", &LocalRotator::Axis)
        .field("startRotation", &LocalRotator::startRotation)
        .field("elapsedTime", &LocalRotator::elapsedTime)
        .contract(&LocalRotator::checkContract);
}

}  // namespace game
