#pragma once
// A key that does what an on-screen control does: when the key goes down, the bound calls run
// (a scene binds them to the control's own click, so the key and the control act alike).

#include <string>

#include "platform/Component.h"
#include "platform/Contract.h"
#include "platform/EventList.h"

namespace game {

class KeyShortcut : public engine::Component {
public:
    std::string key;  // a key name as the input reads it: "t", "f1", "space"
    engine::SceneEventList onKey;

    void update() override;
    void checkContract(engine::ContractCheck& check) const;
    static void reflect();
};

}  // namespace game
