// The world's digest: twin worlds built alike agree; every part of the state it covers moves it,
// in the section that holds it; the quick digest leaves out the component fields only.
#include <gtest/gtest.h>

#include <functional>

#include "platform/Digest.h"
#include "platform/Rendering.h"
#include "platform/Ui.h"
#include "platform/World.h"

using namespace engine;

namespace {

// A small scene: a canvas with a button and a label, a lamp, and a survivor of scene loads.
struct Twin {
    World world;
    // These point to objects owned by the world and let a test change one of them without
    // searching by name.
    SceneObject* hud;
    SceneObject* label;
    SceneObject* lamp;
    Twin() {
        hud = &world.createObject("HUD");
        label = &world.createObject("Label", hud);
        label->addComponent<Text>().text = "1:30";
        world.createObject("Play", hud).addComponent<Button>();
        lamp = &world.createObject("Lamp");
        lamp->addComponent<Light>();
        lamp->transform().setLocalPosition({1, 2, 3});
        // Taken out of the scene's own objects, so it is listed as a survivor and not as a scene
        // section.
        world.createObject("Ads").dontDestroyOnLoad();
        world.settings().setInt("Cash", 100);
        world.frame(1.0f / 60);
    }
};

// Names the sections whose hashes differ, joined by spaces, such as "world settings". Comparing
// the result with a single name therefore proves two things: that section changed, and no other
// did.
std::string changedSections(const WorldDigest& a, const WorldDigest& b) {
    std::string out;
    EXPECT_EQ(a.sections.size(), b.sections.size());
    // A difference in the number of sections is recorded without stopping, so the loop keeps to
    // the shorter list.
    for (size_t i = 0; i < a.sections.size() && i < b.sections.size(); ++i) {
        EXPECT_EQ(a.sections[i].name, b.sections[i].name);
        if (a.sections[i].hash != b.sections[i].hash) out += (out.empty() ? "" : " ") + a.sections[i].name;
    }
    return out;
}

}  // namespace

TEST(Digest, TwinWorldsAgreeAndEachChangeMovesTheDigestInItsSection) {
    Twin a, b;
    WorldDigest base = digestWorld(a.world);
    // Both worlds were built separately. If they disagreed, the differences measured below would
    // say nothing, so the test stops here.
    ASSERT_EQ(base.value, digestWorld(b.world).value);
    ASSERT_EQ(quickDigest(a.world), quickDigest(b.world));
    std::vector<std::string> names;
    for (auto& s : base.sections) names.push_back(s.name);
    // The order is part of the check: world and settings first, then one section for each root
    // object of the scene, then the survivors. Label and Play have none of their own and count
    // towards HUD.
    EXPECT_EQ(names,
              (std::vector<std::string>{"world", "settings", "scene:HUD", "scene:Lamp", "survivor:Ads"}));

    struct Case {
        const char* what;
        std::function<void(Twin&)> change;
        const char* section;
        bool quick;  // the quick digest sees it too
    };
    // Each row makes one change to a fresh twin. The last two touch only component fields, which
    // the quick digest leaves out, so they expect false there.
    const Case cases[] = {
        {"a frame more", [](Twin& t) { t.world.frame(1.0f / 60); }, "world", true},
        {"the time scale", [](Twin& t) { t.world.setTimeScale(0.5f); }, "world", true},
        {"a stored value", [](Twin& t) { t.world.settings().setInt("Cash", 101); }, "settings", true},
        {"a new stored key", [](Twin& t) { t.world.settings().setInt("Level", 0); }, "settings", true},
        {"a position by one bit",
         [](Twin& t) {
             // nextafter gives the closest float above 2. A digest made from rounded text would
             // miss so small a step.
             t.lamp->transform().setLocalPosition({1, std::nextafter(2.0f, 3.0f), 3});
         },
         "scene:Lamp", true},
        {"a rotation",
         [](Twin& t) {
             t.lamp->transform().setLocalEulerAngles({0, 90, 0});
         },
         "scene:Lamp", true},
        {"a scale",
         [](Twin& t) {
             t.lamp->transform().setLocalScale({2, 1, 1});
         },
         "scene:Lamp", true},
        {"an active flag", [](Twin& t) { t.label->setActive(false); }, "scene:HUD", true},
        {"a name", [](Twin& t) { t.label->setName("Timer"); }, "scene:HUD", true},
        {"a tag", [](Twin& t) { t.label->setTag("Player"); }, "scene:HUD", true},
        {"an enabled flag", [](Twin& t) { t.label->getComponent<Text>()->setEnabled(false); }, "scene:HUD",
         true},
        {"a new component", [](Twin& t) { t.lamp->addComponent<Text>(); }, "scene:Lamp", true},
        {"child order",
         [](Twin& t) {
             // Leaving the parent and coming back puts Label at the end, so the children go from
             // Label, Play to Play, Label. Nothing else differs afterwards.
             t.label->setParent(nullptr);
             t.label->setParent(t.hud);  // now after Play
         },
         "scene:HUD", true},
        {"a reflected field", [](Twin& t) { t.label->getComponent<Text>()->text = "1:29"; }, "scene:HUD",
         false},
        {"a reflected colour",
         [](Twin& t) {
             t.lamp->getComponent<Light>()->setColor({1, 0, 0, 1});
         },
         "scene:Lamp", false},
    };
    for (const Case& c : cases) {
        // A new twin for each row keeps the changes from adding up, so the base digest stays valid
        // for all of them.
        Twin t;
        c.change(t);
        WorldDigest d = digestWorld(t.world);
        EXPECT_NE(d.value, base.value) << c.what;
        EXPECT_EQ(changedSections(base, d), c.section) << c.what;
        // The two quick digests must differ exactly when the row says so. This also catches a
        // quick digest that sees too much.
        EXPECT_EQ(quickDigest(t.world) != quickDigest(a.world), c.quick) << c.what;
    }
}

TEST(Digest, ExtrasAreSectionsOfTheirOwn) {
    Twin a;
    WorldDigest plain = digestWorld(a.world);
    // Extras are handed in by the caller and are not read from the world. The same world with 90
    // and with 89.5 must differ in this section alone.
    WorldDigest one = digestWorld(a.world, {{"countdown", {{"Timer", 90.0}}}});
    WorldDigest other = digestWorld(a.world, {{"countdown", {{"Timer", 89.5}}}});
    EXPECT_NE(plain.value, one.value);
    EXPECT_NE(one.value, other.value);
    ASSERT_EQ(one.sections.back().name, "extra:countdown");
    EXPECT_EQ(changedSections(one, other), "extra:countdown");
}

TEST(Digest, TheTextShowsTheSameStateLineByLine) {
    World world;
    SceneObject& hud = world.createObject("HUD");
    world.createObject("Label", &hud).addComponent<Text>().text = "Go";
    hud.child(0)->setActive(false);
    world.settings().setInt("Cash", 5);
    std::string text = describeWorld(world, {{"countdown", {{"Timer", 1.5}}}});
    // No frame has run and no scene was loaded, hence frame 0 and the empty scene name.
    EXPECT_NE(text.find("[world]\nscene \"\"\nframe 0\n"), std::string::npos) << text;
    EXPECT_NE(text.find("[settings]\n\"Cash\" 5\n"), std::string::npos) << text;
    // A child is written with its full path, and the inactive mark appears only where the flag is
    // off. The unrotated quaternion reads 0, 0, 0, 1, with w last.
    EXPECT_NE(text.find("[scene:HUD]\nHUD at [0, 0, 0] rotation [0, 0, 0, 1] scale [1, 1, 1]\n"
                        "HUD/Label (inactive) at [0, 0, 0] rotation [0, 0, 0, 1] scale [1, 1, 1]\n  Text {"),
              std::string::npos)
        << text;
    // The field is searched for on its own, so the check does not depend on what else the
    // component writes or in what order.
    EXPECT_NE(text.find("\"text\":\"Go\""), std::string::npos) << text;
    EXPECT_NE(text.find("[extra:countdown]\n{\"Timer\":1.5}\n"), std::string::npos) << text;
}

TEST(Digest, HexadecimalDigestsReadBack) {
    uint64_t v = 0;
    // The leading zero is kept, so the text has 16 digits for any value. Writing uses small
    // letters, while reading takes capitals as well.
    EXPECT_EQ(digestHex(0x0123456789abcdefull), "0123456789abcdef");
    ASSERT_TRUE(parseDigestHex("0123456789ABCDEF", v));
    EXPECT_EQ(v, 0x0123456789abcdefull);
    // Refused are an empty text, 15 digits, 17 digits, a letter beyond f, and a leading space,
    // which the standard number parsers would skip.
    for (const char* bad :
         {"", "0123456789abcde", "0123456789abcdef0", "0123456789abcdeg", " 123456789abcdef"})
        EXPECT_FALSE(parseDigestHex(bad, v)) << bad;
}
