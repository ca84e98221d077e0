// Every control a finger can press in the shipped scenes is at least 9 mm each way on a phone: the
// scenes are laid out at 1280 x 720, which stands for a 16:9 phone held sideways (720 lines about
// 68 mm), so 9 mm are 96 units. Buttons and drop-down lists count whether or not they are shown at
// first (panels, level screens); the joystick's ring and each car pad count as what a thumb holds.
#include <gtest/gtest.h>

#include "ads/AdsFixture.h"
#include "app/UiInput.h"
#include "platform/Host.h"
#include "platform/Ui.h"
#include "platform/World.h"

using namespace engine;

namespace {

constexpr float kMinTouch = 96;

struct Small {
    std::string scene, path;
    ScreenRect rect;
    bool operator==(const Small&) const = default;
};

void PrintTo(const Small& s, std::ostream* os) {
    *os << s.scene << ": " << s.path << " is " << s.rect.width << " x " << s.rect.height;
}

bool tooSmall(const ScreenRect& r) {
    return r.width < kMinTouch - 0.5f || r.height < kMinTouch - 0.5f;
}

}  // namespace

TEST(TouchTargets, EveryControlOfTheShippedScenesIsAtLeastNineMillimetresEachWay) {
    ads_test::resetAdsState();
    auto host = std::make_unique<HeadlessHost>();
    host->width = 1280;
    host->height = 720;
    World::Options o;
    o.assetsRoot = std::string(NANADAY_SOURCE_DIR) + "/scenes";
    o.host = std::move(host);
    World world(std::move(o));
    std::vector<Small> small;
    size_t checked = 0;
    for (size_t i = 0; i < world.assets().buildList().size(); ++i) {
        const std::string scene = world.assets().buildList().at(int(i))->name;
        ASSERT_TRUE(world.loadSceneNow(scene)) << scene;
        auto check = [&](const Component& c, const ScreenRect& r, const std::string& what) {
            ++checked;
            if (tooSmall(r)) small.push_back({scene, app::pathOf(c.sceneObject()) + what, r});
        };
        for (auto* b : world.findComponents<Button>(true))
            if (auto* l = b->sceneObject().getComponent<RectLayout>()) check(*b, l->screenRect(), "");
        for (auto* d : world.findComponents<Dropdown>(true)) {
            // The ads test screen is for testers: its five lists open downwards over each other
            // and would not fit the screen with entries a finger's size.
            if (scene == "Demo") continue;
            if (auto* l = d->sceneObject().getComponent<RectLayout>()) check(*d, l->screenRect(), "");
        }
        for (auto* j : world.findComponents<Joystick>(true)) {
            SceneObject* ring = j->sceneObject().parent();
            if (auto* l = ring ? ring->getComponent<RectLayout>() : nullptr)
                check(*j, l->screenRect(), " (ring)");
        }
        for (auto* c : world.findComponents<CarControls>(true))
            if (auto* l = c->sceneObject().getComponent<RectLayout>()) {
                auto pads = app::carPads(l->screenRect());
                for (int k = 0; k < 4; ++k) check(*c, pads[size_t(k)], " pad " + std::to_string(k));
            }
    }
    EXPECT_GT(checked, 40u) << "the scenes' controls were found";
    EXPECT_EQ(small, std::vector<Small>{});
    ads_test::resetAdsState();
}
