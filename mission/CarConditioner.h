#pragma once
// On the family car: the ends of the drives ("Park", "ParkHome", "Stop") and the water.

#include "platform/Contract.h"
#include "platform/FieldCodecs.h"
#include "platform/Physics.h"

namespace game {

class CarConditioner : public engine::Component {
public:
    void onTriggerEnter(engine::Collider& other) override;
    void checkContract(engine::ContractCheck& check) const;
    static void reflect();

private:
    void GameOverFun();
    void stopCar();
};

}  // namespace game
