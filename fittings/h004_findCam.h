#pragma once
// Keeps a door or drawer number label turned the way the camera looks, text upright.

#include "platform/FieldCodecs.h"
#include "platform/SceneObject.h"

namespace game {

class h004_findCam : public engine::Component {
public:
    // The camera whose transform the label copies its orientation from; the main camera, taken at start.
    engine::Ref<engine::SceneObject> Target;

    void start() override;
    void update() override;
    static void reflect();

private:
    bool warned_ = false;
    // What the last turn was worked out from: while the camera, the parent and the label's own
    // rotation stay as they were, the label already faces the right way.
    bool turned_ = false;
    engine::Quat camera_{1, 0, 0, 0}, parent_{1, 0, 0, 0}, local_{1, 0, 0, 0};
};

}  // namespace game
