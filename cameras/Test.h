#pragma once
// Diagnosis: logs the blend-shape names of every skinned mesh under its object when it starts.

#include "platform/Component.h"

namespace game {

class Test : public engine::Component {
public:
    void start() override;
    static void reflect();
};

}  // namespace game
