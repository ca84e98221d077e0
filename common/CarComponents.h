#pragma once
// The family car's parts, named for the mission controller and the car entry sequence.

#include "platform/FieldCodecs.h"

namespace game {

class CarComponents : public engine::Component {
public:
    engine::Ref<engine::SceneObject> handleTrigger;
    engine::Ref<engine::SceneObject> sitPoint;
    engine::Ref<engine::SceneObject> Trans1;
    engine::Ref<engine::SceneObject> Trans2;
    engine::Ref<engine::SceneObject> CamAnim;
    engine::Ref<engine::SceneObject> door;
    engine::Ref<engine::SceneObject> Kids;
    bool driving = true;

    static void reflect();
};

}  // namespace game
