/*
 * Loads three scenes in turn and checks that the object with the AudioManager, together with its
 * child's SoundSource, outlives each change of scene.
 */
#include <gtest/gtest.h>

#include "cameras/AudioManager.h"
#include "platform/Audio.h"
#include "platform/World.h"

using namespace engine;

TEST(AudioManager, TheSoundObjectAndItsSourcesSurviveLaterScenes) {
    World world;
    world.assets().addScene("Splash", R"({"objects":[
        {"name": "Sounds", "components": [{"type": "AudioManager"}],
         "children": [{"name": "Click", "components": [{"type": "SoundSource"}]}]},
        {"name": "Logo"}
    ]})");
    world.assets().addScene("MainMenu", R"({"objects":[{"name": "Menu"}]})");
    world.assets().addScene("GamePlay", R"({"objects":[{"name": "Level"}]})");
    ASSERT_TRUE(world.loadSceneNow("Splash"));
    world.runFrames(1);
    for (const char* next : {"MainMenu", "GamePlay"}) {
        ASSERT_TRUE(world.loadScene(next));
        // The change is requested first and takes effect while frames run, so the checks wait for
        // them.
        world.runFrames(2);
        ASSERT_EQ(world.activeSceneName(), next);
        // The plain object from the first scene must be gone, which proves that the old scene was
        // really unloaded.
        EXPECT_EQ(world.find("Logo"), nullptr);
        SceneObject* sounds = world.find("Sounds");
        ASSERT_NE(sounds, nullptr) << "after loading " << next;
        EXPECT_NE(sounds->find("Click")->getComponent<SoundSource>(), nullptr);
    }
}
