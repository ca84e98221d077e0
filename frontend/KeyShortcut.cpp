/*
 * Polls one key each frame and runs the bound calls on the frame it goes down, so holding the key
 * does not repeat them; an empty name is passed over before the input is asked.
 */
#include "frontend/KeyShortcut.h"

#include "platform/Input.h"

namespace game {

void KeyShortcut::update() {
    if (!key.empty() && engine::Input::getKeyDown(key)) onKey.invoke();
}

void KeyShortcut::checkContract(engine::ContractCheck& c) const {
    c.require(!key.empty(), "key is empty");
}

void KeyShortcut::reflect() {
    engine::Reflect<KeyShortcut>("KeyShortcut")
        .field("key", &KeyShortcut::key)
        .field("onKey", &KeyShortcut::onKey)
        .contract(&KeyShortcut::checkContract);
}

}  // namespace game
