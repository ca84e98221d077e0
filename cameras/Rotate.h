#pragma once
// Spins its object about the world vertical axis at 100 degrees per second, keeping pitch and roll.

#include "platform/FieldCodecs.h"

namespace game {

class Rotate : public engine::Component {
public:
    engine::Vec3 angle{0, 0, 0};

    void start() override;
    void update() override;
    static void reflect();
};

}  // namespace game
