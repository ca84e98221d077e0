/*
 * Checks that PlayerLook puts the source renderer's shared material on the renderers below its
 * object at each activation, taking one staged figure through off, on, a changed source and on
 * again.
 */
#include <gtest/gtest.h>

#include "cameras/PlayerLook.h"
#include "platform/Rendering.h"
#include "platform/World.h"

using namespace engine;
using game::PlayerLook;

// A staged Nana takes the look the player wears whenever it is switched on, all its renderers.
TEST(PlayerLook, AStagedFigureWearsThePlayersMaterialWhenSwitchedOn) {
    World world;
    auto look = [](const char* name) {
        auto m = std::make_shared<Material>();
        m->name = name;
        return std::shared_ptr<const Material>(m);
    };
    auto& player = world.createObject("Player");
    auto& body = player.addComponent<MeshRenderer>();
    body.setSharedMaterial(look("Nana2"));
    auto& staged = world.createObject("Staged");
    staged.setActive(false);
    auto& a = staged.addChild("Body").addComponent<MeshRenderer>();
    // Gets no material of its own, so the later check shows that a renderer without one is dressed
    // as well.
    auto& b = staged.addChild("Head").addComponent<MeshRenderer>();
    a.setSharedMaterial(look("Nana0"));
    staged.addComponent<PlayerLook>().source = Ref<Renderer>(&body);
    world.runFrames(1);
    EXPECT_EQ(a.sharedMaterial()->name, "Nana0") << "nothing happens while it is off";
    staged.setActive(true);
    EXPECT_EQ(a.sharedMaterial()->name, "Nana2");
    EXPECT_EQ(b.sharedMaterial()->name, "Nana2");
    body.setSharedMaterial(look("Nana1"));
    // Goes off first so that the next call is a real switch. No frame runs in between, so the new
    // look has to arrive within setActive itself.
    staged.setActive(false);
    staged.setActive(true);
    EXPECT_EQ(a.sharedMaterial()->name, "Nana1") << "again at every switching on";
}
