#pragma once
// Gives the renderer on its object a fixed sorting order whenever the object is shown.

#include "platform/Contract.h"
#include "platform/Rendering.h"

namespace game {

class MeshRendererOrder : public engine::Component {
public:
    int Order = 0;

    void onEnable() override;
    void checkContract(engine::ContractCheck& check) const;
    static void reflect();
};

}  // namespace game
