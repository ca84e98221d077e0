/*
 * Writes Order to the renderer at each enable, so a new Order set while the object is shown waits
 * for the next one.
 */
#include "cameras/MeshRendererOrder.h"

#include "platform/Invariant.h"

namespace game {

void MeshRendererOrder::onEnable() {
    auto* r = sceneObject().getComponent<engine::Renderer>();
    engine::invariant(r != nullptr, "MeshRendererOrder: its object carries a renderer (scene contract)");
    r->setSortingOrder(Order);
}

// Reports the same requirement that onEnable enforces with its invariant before it uses the
// renderer.
void MeshRendererOrder::checkContract(engine::ContractCheck& check) const {
    check.require(sceneObject().getComponent<engine::Renderer>() != nullptr, "no renderer on the object");
}

void MeshRendererOrder::reflect() {
    engine::Reflect<MeshRendererOrder>("MeshRendererOrder")
        .field("Order", &MeshRendererOrder::Order)
        .contract(&MeshRendererOrder::checkContract);
}

}  // namespace game
