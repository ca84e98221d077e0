/*
 * Checks that two lists of calls run when a component is enabled and disabled, both with listeners
 * added in code and with calls bound in a scene file.
 */
#include <gtest/gtest.h>

#include "cameras/On_Enable.h"
#include "platform/World.h"

using namespace engine;
using game::On_Enable;

TEST(On_Enable, FiresItsListsWhenTheObjectIsShownAndHidden) {
    World world;
    auto& o = world.createObject("Panel");
    o.setActive(false);
    auto& c = o.addComponent<On_Enable>();
    std::vector<std::string> seen;
    c.onEnableTask.addListener([&] { seen.push_back("shown"); });
    c.OnDisableTask.addListener([&] { seen.push_back("hidden"); });
    o.setActive(true);
    o.setActive(false);
    o.setActive(true);
    // Disabling only the component, with its object still active, must fire the hide list too;
    // that is the fourth entry.
    c.setEnabled(false);
    EXPECT_EQ(seen, (std::vector<std::string>{"shown", "hidden", "shown", "hidden"}));
}

TEST(On_Enable, BoundCallsFromTheSceneRun) {
    World world;
    // The panel starts inactive, so loading runs neither list. Showing it then hides the target,
    // and hiding it shows the target again.
    world.assets().addScene("S", R"({"objects":[
        {"name": "Target"},
        {"name": "Panel", "active": false, "components": [{"type": "On_Enable", "fields": {
            "onEnableTask": [{"target": "Target", "type": "SceneObject", "op": "SetActive", "arg": false}],
            "OnDisableTask": [{"target": "Target", "type": "SceneObject", "op": "SetActive", "arg": true}]}}]}
    ]})");
    ASSERT_TRUE(world.loadSceneNow("S"));
    SceneObject* target = world.findByPath("Target");
    SceneObject* panel = world.findByPath("Panel");
    panel->setActive(true);
    EXPECT_FALSE(target->activeSelf());
    panel->setActive(false);
    EXPECT_TRUE(target->activeSelf());
}
