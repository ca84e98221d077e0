/*
 * Checks that a sorting order is handed to the renderer whenever the object becomes active, and
 * that a missing renderer is reported.
 */
#include <gtest/gtest.h>

#include "cameras/MeshRendererOrder.h"
#include "platform/Contract.h"
#include "platform/Invariant.h"
#include "platform/Log.h"
#include "platform/World.h"

using namespace engine;
using game::MeshRendererOrder;

TEST(MeshRendererOrder, GivesTheRendererItsOrderEachTimeTheObjectIsShown) {
    World world;
    auto& o = world.createObject("Decal");
    o.setActive(false);
    auto& r = o.addComponent<MeshRenderer>();
    o.addComponent<MeshRendererOrder>().Order = 5;
    EXPECT_EQ(r.sortingOrder(), 0);
    o.setActive(true);
    EXPECT_EQ(r.sortingOrder(), 5);
    // Overwrites the order by hand; hiding and showing the object must bring 5 back.
    r.setSortingOrder(1);
    o.setActive(false);
    o.setActive(true);
    EXPECT_EQ(r.sortingOrder(), 5);
}

TEST(MeshRendererOrder, WithoutRendererTheSceneIsRefusedAndEnablingBreaksAnInvariant) {
    InvariantCapture capture;
    World world;
    auto& o = world.createObject("Decal");
    o.setActive(false);
    o.addComponent<MeshRendererOrder>();
    // The contract check finds the problem while the object is still inactive, before enabling
    // throws.
    EXPECT_EQ(checkContracts(world.sceneRoot()).size(), 1u);
    EXPECT_THROW(o.setActive(true), InvariantBroken);
}
