#pragma once
// Keeps the game's sound object (and the sound sources under it) alive across scene loads.

#include "platform/Component.h"

namespace game {

class AudioManager : public engine::Component {
public:
    void start() override;
    static void reflect();
};

}  // namespace game
