#include "cameras/MeshRendererOrder.h"

#include "platform/Log.h"

namespace game {

void MeshRendererOrder::onEnable() {
    auto* r = sceneObject().getComponent<engine::Renderer>();
    if (!r) {
        engine::Log::error("MeshRendererOrder on " + sceneObject().path() + ": no renderer on the object");
        return;
    }
    r->setSortingOrder(Order);
}

void MeshRendererOrder::checkContract(engine::ContractCheck& check) const {
    check.require(sceneObject().getComponent<engine::Renderer>() != nullptr, "no renderer on the object");
}

void MeshRendererOrder::reflect() {
    engine::Reflect<MeshRendererOrder>("MeshRendererOrder")
        .field("Order", &MeshRendererOrder::Order)
        .contract(&MeshRendererOrder::checkContract);
}

}  // namespace game
