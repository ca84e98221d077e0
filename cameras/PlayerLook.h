#pragma once
// A staged figure of Nana (a cutscene's cast, a level's) wears the look chosen for her: whenever
// it is switched on, every mesh renderer in its object's hierarchy takes the material of `source`,
// the player's body renderer, which the mission controller gave the chosen look. Nothing per frame.

#include "platform/Component.h"
#include "platform/Ref.h"
#include "platform/Reflection.h"
#include "platform/Rendering.h"

namespace game {

class PlayerLook : public engine::Component {
public:
    engine::Ref<engine::Renderer> source;

    void onEnable() override;
    void start() override;  // again once the controller has put the look on the player
    void Wear();
    static void reflect();
};

}  // namespace game
