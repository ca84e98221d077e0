/*
 * Reads the angles once at start and writes all three back each update, overriding rotations set
 * elsewhere in between.
 */
#include "cameras/Rotate.h"

#include "platform/World.h"

namespace game {

void Rotate::start() {
    angle = transform().eulerAngles();
}

void Rotate::update() {
    angle.y += 100 * engine::Time::deltaTime();
    transform().setEulerAngles(angle);
}

void Rotate::reflect() {
    engine::Reflect<Rotate>("Rotate").field("angle", &Rotate::angle);
}

}  // namespace game
