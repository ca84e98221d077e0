#pragma once
// Shows its mark (a "Locked" overlay) while its button cannot be pressed and hides it while it
// can: level selection makes the unlocked levels' buttons pressable at start-up, and a locked
// level's panel reads "Locked" while the player browses past it.

#include "platform/Component.h"
#include "platform/Contract.h"
#include "platform/FieldCodecs.h"
#include "platform/Ui.h"

namespace game {

class LockMark : public engine::Component {
public:
    engine::Ref<engine::Button> button;
    engine::Ref<engine::SceneObject> mark;

    // Every frame after the screen's start-up, so the mark follows whatever sets the button.
    void lateUpdate() override;
    void checkContract(engine::ContractCheck& check) const;
    static void reflect();
};

}  // namespace game
