// Skins at initialisation, broken stores, and the scene contract of the mission controller.
#include <gtest/gtest.h>

#include "MissionFixture.h"
#include "platform/Log.h"
#include "platform/Rendering.h"
#include "platform/SceneFile.h"

using namespace mission_test;

// The two stored numbers index different arrays: "Skin_" picks the material and "Skin" the
// texture. With two materials and three textures, the value 2 is valid only for the textures, so
// swapping the two would not go unnoticed.
TEST(GameManagerSetup, TheChosenSkinGoesOnBothRenderers) {
    Mission m(1);
    auto& actor = m.player->addChild("Actor").addComponent<MeshRenderer>();
    auto& body = m.player->addChild("Body").addComponent<MeshRenderer>();
    std::vector<std::shared_ptr<Material>> mats{std::make_shared<Material>(), std::make_shared<Material>()};
    std::vector<std::shared_ptr<Texture>> skins{std::make_shared<Texture>(), std::make_shared<Texture>(),
                                                std::make_shared<Texture>()};
    for (size_t i = 0; i < mats.size(); ++i) m.gm->PlayerMats.push_back({"M" + std::to_string(i), mats[i]});
    for (size_t i = 0; i < skins.size(); ++i) m.gm->Skins.push_back({"S" + std::to_string(i), skins[i]});
    m.gm->ActorRend = Ref<Renderer>(&actor);
    m.gm->PlayerRend = Ref<Renderer>(&body);
    // Both values must be stored before begin(), because the skin is applied during
    // initialisation.
    m.world.settings().setInt("Skin_", 1);
    m.world.settings().setInt("Skin", 2);
    LogCapture log;
    m.begin();
    // Compares addresses, so both renderers must share the very material from the list; an equal
    // copy would fail.
    EXPECT_EQ(actor.sharedMaterial().get(), mats[1].get()) << "the renderers keep the stored skin material";
    EXPECT_EQ(body.sharedMaterial().get(), mats[1].get());
    EXPECT_TRUE(log.contains(LogLevel::Info, "Mat Index  1"));
}

// Covers both sides of the range: 4 is above it and -1 below. With one entry in each array the
// valid range is 0 to 0, and each bad value gets its own warning while the first material is still
// applied.
TEST(GameManagerSetup, SkinIndicesOutsideTheirArraysUseTheFirstEntry) {
    Mission m(1);
    auto& actor = m.player->addChild("Actor").addComponent<MeshRenderer>();
    auto mat = std::make_shared<Material>();
    m.gm->PlayerMats = {{"M0", mat}};
    m.gm->Skins = {{"S0", std::make_shared<Texture>()}};
    m.gm->ActorRend = Ref<Renderer>(&actor);
    m.world.settings().setInt("Skin_", 4);
    m.world.settings().setInt("Skin", -1);
    LogCapture log;
    m.begin();
    EXPECT_EQ(actor.sharedMaterial().get(), mat.get());
    EXPECT_TRUE(log.contains(LogLevel::Warning, "Stored \"Skin_\" is 4, outside 0 to 0; using 0"));
    EXPECT_TRUE(log.contains(LogLevel::Warning, "Stored \"Skin\" is -1, outside 0 to 0; using 0"));
}

// The scene is only parsed, never run. All its defects must be reported from a single load, so one
// broken scene can serve every check below.
TEST(GameManagerSetup, ABrokenMissionSceneIsReportedWhenItLoads) {
    // Fifteen levels but too few time limits; level 10 lacks its car placement; a dressing zone
    // without the dressing children; a food drop point whose level has only its pick-up target.
    Json levels = Json::array();
    // The loop index is both the level number and the child index under Levels, and "spawn" is
    // child 0 of each level. Level 10 gets nothing more, which is why its child 1 is missing.
    for (int i = 0; i < 15; ++i) {
        Json L = {
            {"name", std::to_string(i)}, {"active", false}, {"children", Json::array({{{"name", "spawn"}}})}};
        if (i == 2) L["children"].push_back({{"name", "Customize"}, {"tag", "Untagged"}});
        // Order matters, since paths are child indices: Targets becomes child 1 of level 7 and
        // dropPointFood child 2. So 1/1/0 is "a" and 2/0 is "placed", while 1/1/1, 2/1 and 3/0 do
        // not exist.
        if (i == 7)
            L["children"].push_back(
                {{"name", "Targets"},
                 {"children", {{{"name", "Food"}}, {{"name", "Food"}, {"children", {{{"name", "a"}}}}}}}});
        if (i == 7)
            L["children"].push_back({{"name", "dropPointFood"}, {"children", {{{"name", "placed"}}}}});
        levels.push_back(L);
    }
    // Fields name objects by path, such as "Box/Brief". The four panels can share "Win", because
    // here they only need to resolve to an object. The three entries in `times` are the deliberate
    // shortage against fifteen levels.
    Json scene = {
        {"objects",
         {{{"name", "Levels"}, {"children", levels}},
          {{"name", "Player"}},
          {{"name", "Car"}, {"components", {{{"type", "CarComponents"}}}}},
          {{"name", "ActionBtn"}, {"components", {{{"type", "TimelineController"}}}}},
          {{"name", "Box"}, {"children", {{{"name", "Brief"}, {"components", {{{"type", "Text"}}}}}}}},
          {{"name", "Timer"}, {"components", {{{"type", "Text"}}}}},
          {{"name", "Win"}},
          {{"name", "GameManager"},
           {"components",
            {{{"type", "GameManager"},
              {"fields",
               {{"levels", "Levels"},
                {"Player", "Player"},
                {"Car", "Car"},
                {"ActionBtn", "ActionBtn"},
                {"MissionBrief", "Box/Brief"},
                {"timertxt", "Timer"},
                {"GameWinPanel", "Win"},
                {"GameFailedPanel", "Win"},
                {"PausePanel", "Win"},
                {"ExtraTimePanel", "Win"},
                {"times", {90, 90, 90}}}}}}}}}}};
    AssetDB assets;
    auto r = parseSceneJson(scene, "GamePlay.json", assets);
    EXPECT_FALSE(r.ok());
    // Looks for the text anywhere in any error, so the checks depend neither on the order of the
    // errors nor on their number.
    auto has = [&](const std::string& text) {
        for (auto& e : r.errors)
            if (e.find(text) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(has("GamePlay.json: GameManager: GameManager: times holds 3 entries, needs 15"));
    EXPECT_TRUE(has("the car placement of level 10: Levels/10 has no child at 1"));
    EXPECT_TRUE(has("target Levels/2/Customize of level 2: Levels/2 has no child at 3/0/0"));
    // What the food rows of the step table switch, in the level and in the drop point.
    for (const char* missing :
         {"Levels/7 has no child at 1/1/1", "Levels/7 has no child at 3/0",
          "Levels/7/dropPointFood has no child at 1", "Levels/7/dropPointFood has no child at 2"})
        EXPECT_TRUE(has(std::string("target Levels/7/dropPointFood of level 7: ") + missing)) << missing;
    EXPECT_TRUE(has("target Levels/7/Targets/Food of level 7: Levels/7 has no child at 2/1"));
    // The counterpart to the checks above: these children were built, so naming them as missing
    // would mean that the contract looks up the wrong index or reports more than is absent.
    EXPECT_FALSE(has("Levels/7 has no child at 2/0"));
    EXPECT_FALSE(has("Levels/7 has no child at 1/1/0"));
    EXPECT_FALSE(has("Levels/7/dropPointFood has no child at 0"));
}
