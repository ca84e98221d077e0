#include <gtest/gtest.h>

#include "platform/Audio.h"
#include "platform/EventList.h"
#include "platform/Log.h"
#include "platform/World.h"

using namespace engine;

namespace {
struct AudioFixture : ::testing::Test {
    World world;
    std::shared_ptr<SoundClip> click = std::make_shared<SoundClip>();
    AudioFixture() {
        click->name = "Click";
        click->length = 0.2f;
        world.assets().addAsset("clip", "Click", click);
    }
    ~AudioFixture() override { SoundListener::setVolume(1); }
    std::vector<PlayedSound>& played() { return world.module<AudioModule>().played; }
};
}  // namespace

TEST_F(AudioFixture, OneShotsPlayOnAnEnabledSourceAtTheListenerVolume) {
    auto& src = world.createObject("Menu").addComponent<SoundSource>();
    SoundListener::setVolume(0.5f);
    EXPECT_TRUE(src.playOneShot(click));
    ASSERT_EQ(played().size(), 1u);
    EXPECT_EQ(played()[0].clip, "Click");
    EXPECT_EQ(played()[0].object, "Menu");
    EXPECT_FLOAT_EQ(played()[0].volume, 0.5f);
    LogCapture cap;
    src.setEnabled(false);
    EXPECT_FALSE(src.playOneShot(click));
    EXPECT_TRUE(cap.contains(LogLevel::Warning, "Sound source on object \"Menu\" is disabled; cannot play \"Click\""));
    EXPECT_EQ(played().size(), 1u);
}

TEST_F(AudioFixture, ListenerVolumeStaysBetweenZeroAndOne) {
    SoundListener::setVolume(3);
    EXPECT_FLOAT_EQ(SoundListener::volume(), 1.0f);
    SoundListener::setVolume(-1);
    EXPECT_FLOAT_EQ(SoundListener::volume(), 0.0f);
}

TEST_F(AudioFixture, SceneEventListsPlayAClipByNameAndEnablingAPlayOnAwakeSourcePlaysIt) {
    world.assets().addScene("S", R"({"objects":[
      {"name":"Machine","components":[{"type":"SoundSource","enabled":false,"fields":{"clip":"Click"}}]}]})");
    ASSERT_TRUE(world.loadSceneNow("S"));
    auto* src = world.find("Machine")->getComponent<SoundSource>();
    EXPECT_TRUE(played().empty());
    src->setEnabled(true);
    ASSERT_EQ(played().size(), 1u);
    EXPECT_FALSE(played()[0].oneShot);
    EXPECT_TRUE(src->isPlaying());
    world.runFor(0.3);
    EXPECT_FALSE(src->isPlaying()) << "the clip is 0.2 s long";

    EXPECT_TRUE(callOperation(*src, "PlayOneShot", Arg{std::string("Click")}));
    ASSERT_EQ(played().size(), 2u);
    EXPECT_TRUE(played()[1].oneShot);
    LogCapture cap;
    callOperation(*src, "PlayOneShot", Arg{std::string("Missing")});
    EXPECT_EQ(played().size(), 2u);
    EXPECT_EQ(cap.texts(LogLevel::Warning).size(), 1u);
}
