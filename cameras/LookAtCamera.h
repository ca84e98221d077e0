#pragma once
// Turns its object to face a camera (the main camera unless one is set), every frame or once.

#include "platform/Contract.h"
#include "platform/Rendering.h"

namespace game {

class LookAtCamera : public engine::Component {
public:
    engine::Ref<engine::Camera> lookAtCamera;
    bool lookOnlyOnAwake = false;

    void start() override;
    void update() override;
    void LookCam();
    static void reflect();

private:
    bool reported_ = false;  // the missing camera is logged once, not every frame
};

}  // namespace game
