#pragma once
// Swings its object back and forth about an axis (in the parent's coordinates): a looping curve
// maps the loop position to a share of MaxAngle, applied on the parent's side of the start rotation.

#include "platform/Contract.h"
#include "platform/Curve.h"
#include "platform/FieldCodecs.h"

namespace game {

class LocalRotator : public engine::Component {
public:
    float MaxAngle = 15;
    engine::Curve Curve;
    float LoopLength = 1;
    float Offset = 0;
    engine::Vec3 Axis{0, 1, 0};
    engine::Quat startRotation{1, 0, 0, 0};
    float elapsedTime = 0;

    void start() override;
    void onEnable() override;
    void update() override;

    void checkContract(engine::ContractCheck& check) const;
    static void reflect();

private:
    bool reported_ = false;
};

}  // namespace game
