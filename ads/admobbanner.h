#pragma once
// Shows a top banner of the configured kind while its object is active.

#include "platform/Component.h"

namespace game {

class admobbanner : public engine::Component {
public:
    void onEnable() override;
    void onDisable() override;
    static void reflect();
};

}  // namespace game
