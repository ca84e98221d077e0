#pragma once
// Fires scene event lists when its object is shown and when it is hidden.

#include "platform/EventList.h"

namespace game {

class On_Enable : public engine::Component {
public:
    engine::SceneEventList onEnableTask;
    engine::SceneEventList OnDisableTask;

    void onEnable() override { onEnableTask.invoke(); }
    void onDisable() override { OnDisableTask.invoke(); }
    static void reflect();
};

}  // namespace game
