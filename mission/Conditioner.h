#pragma once
// On the player character: turns trigger contacts into mission state. A volume tagged "Trigger"
// shows the action button and becomes the held target whose name picks the step the button runs;
// the dressing zone opens the dressing view and glides its camera; the water fails the level.

#include "platform/Contract.h"
#include "platform/FieldCodecs.h"
#include "platform/Physics.h"

namespace game {

class Conditioner : public engine::Component {
public:
    static inline engine::Ref<Conditioner> instance;

    engine::Ref<engine::SceneObject> Bags;
    engine::Ref<engine::SceneObject> Trays;
    engine::Ref<engine::SceneObject> clothes;
    engine::Ref<engine::SceneObject> Foods;
    engine::Ref<engine::SceneObject> ShopingBag;
    engine::Ref<engine::SceneObject> Water_Pot;
    engine::Ref<engine::Collider> colObj;
    int bagPlaced = 0;
    int TrayPlaced = 0;
    int FoodPlaced = 0;
    engine::Ref<engine::SceneObject> Customize_camPos;

    void awake() override;
    void onTriggerEnter(engine::Collider& other) override;
    void onTriggerStay(engine::Collider& other) override;
    void onTriggerExit(engine::Collider& other) override;

    void checkContract(engine::ContractCheck& check) const;
    static void reflect();

private:
    void GameOverFun();
};

// Holds the watering pot for the scene; no behaviour.
class PlayerActorConditioner : public engine::Component {
public:
    engine::Ref<engine::SceneObject> waterPot;
    static void reflect();
};

}  // namespace game
