/*
 * Copies the shared material of `source` to the mesh renderers of its hierarchy, at each enable,
 * at start and on request through the Wear op.
 */
#include "cameras/PlayerLook.h"

#include "platform/SceneObject.h"

namespace game {

void PlayerLook::onEnable() {
    Wear();
}

void PlayerLook::start() {
    Wear();
}

void PlayerLook::Wear() {
    // Without a source or a material the figure keeps what it has on.
    if (!source) return;
    auto look = source->sharedMaterial();
    if (!look) return;
    for (auto* r : sceneObject().getComponentsInChildren<engine::MeshRenderer>(true))
        r->setSharedMaterial(look);
}

void PlayerLook::reflect() {
    engine::Reflect<PlayerLook>("PlayerLook")
        .field("source", &PlayerLook::source)
        .op("Wear", &PlayerLook::Wear);
}

}  // namespace game
