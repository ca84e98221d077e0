/*
 * Polls the button in each late update and keeps the mark active exactly while interactable is
 * false. The mark is switched only when its state differs, and it keeps its state if either
 * reference is missing.
 */
#include "frontend/LockMark.h"

#include "platform/SceneObject.h"

namespace game {

void LockMark::lateUpdate() {
    engine::Button* b = button.get();
    engine::SceneObject* m = mark.get();
    if (!b || !m) return;
    bool locked = !b->interactable;
    if (m->activeSelf() != locked) m->setActive(locked);
}

void LockMark::checkContract(engine::ContractCheck& c) const {
    c.requireSet(button, "button");
    c.requireSet(mark, "mark");
}

void LockMark::reflect() {
    engine::Reflect<LockMark>("LockMark")
        .field("button", &LockMark::button)
        .field("mark", &LockMark::mark)
        .contract(&LockMark::checkContract);
}

}  // namespace game
