#pragma once
// Swaps the top banner for a custom (medium-rectangle) banner while its object is active, and
// back to a new top banner when it goes.

#include "platform/Component.h"

namespace game {

class nativebanner : public engine::Component {
public:
    void onEnable() override;
    void onDisable() override;
    static void reflect();
};

}  // namespace game
