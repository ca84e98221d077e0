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
};

}  // namespace game
