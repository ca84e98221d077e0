/*
 * Builds a headless world with a 1000 by 500 screen and asks the marker system which navigation
 * markers it would show, how far off each is and where it lands. Screen position and the in-front
 * test depend on the view camera, distance on a separate reference object, so one can change
 * without the other. The views are fetched again after each group of changes.
 */
#include <gtest/gtest.h>

#include "platform/NavMarkers.h"
#include "platform/World.h"

using namespace engine;

TEST(NavMarkers, ShownWhileActiveMeasuredFromTheReferenceAndHiddenWithTheCanvas) {
    auto host = std::make_unique<HeadlessHost>();
    host->width = 1000;
    host->height = 500;
    World::Options o;
    o.host = std::move(host);
    o.openSettings = false;
    World world(std::move(o));
    auto& canvas = world.createObject("HUDCanvas");
    canvas.addComponent<NavigationMarkerCanvas>();
    auto& hns = world.createObject("HNS").addComponent<NavigationMarkerSystem>();
    hns.markerCanvas = canvas.ref();
    auto& player = world.createObject("Player");
    auto& car = world.createObject("Car");
    car.transform().setPosition({0, 0, 10});
    auto& cam = world.createObject("PlayerCam");  // at the origin looking along +z
    auto& park = world.createObject("ParkMarker");
    park.transform().setPosition({3, 0, 4});
    park.addComponent<NavigationMarker>().label = "Park";
    auto& home = world.createObject("HomeMarker");
    home.transform().setPosition({0, 0, -5});
    home.addComponent<NavigationMarker>();
    home.setActive(false);

    hns.setViewCamera(&cam);
    hns.setReferenceObject(&player);
    auto views = hns.markers();
    ASSERT_EQ(views.size(), 1u);
    EXPECT_EQ(views[0].marker->label, "Park");
    EXPECT_FLOAT_EQ(views[0].distance, 5.0f);
    EXPECT_TRUE(views[0].inFront);
    // Park is 3 across and 4 deep: half the height over tan 30 degrees is about 433, so x is about
    // 500 + 0.75 * 433 = 824.8.
    EXPECT_NEAR(views[0].screen.x, 500 + 3.0f / 4.0f * 250 / std::tan(glm::radians(30.0f)), 1e-3);
    EXPECT_NEAR(views[0].screen.y, 250, 1e-3);

    home.setActive(true);
    hns.setReferenceObject(&car);  // getting into the car retargets the distances
    views = hns.markers();
    ASSERT_EQ(views.size(), 2u);
    // From the car at z = 10, Park is 3 across and 6 back, about 6.71.
    EXPECT_FLOAT_EQ(views[0].distance, std::sqrt(9.0f + 36.0f));
    EXPECT_FLOAT_EQ(views[1].distance, 15.0f);
    EXPECT_FALSE(views[1].inFront) << "behind the camera";

    canvas.setActive(false);
    EXPECT_TRUE(hns.markers().empty());
    canvas.setActive(true);
    park.destroy();
    world.runFrames(1);
    EXPECT_EQ(hns.markers().size(), 1u);
}
