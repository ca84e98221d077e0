/*
 * Extends the ads test world with helpers that register scenes and named assets, find objects by
 * path and build common JSON pieces. A test registers what its scene refers to, loads the scene
 * with loadNow(), then reads objects and components through the lookups. A failed lookup is
 * recorded with the path it was given. The sound volume is shared state outside the world, so it
 * is put back to full around each test.
 */
#pragma once
// Front-end screens are loaded from small JSON scenes through the world's scene manager, so field
// names, references and scene contracts are read as the game reads them. Target scenes hold one
// marker object that says which scene is active.

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "ads/AdsFixture.h"
#include "common/GameVocabulary.h"
#include "platform/Animator.h"
#include "platform/Audio.h"
#include "platform/Rendering.h"
#include "platform/Tween.h"
#include "platform/Ui.h"

namespace frontend_test {

using namespace engine;
using nlohmann::json;

struct FrontendWorld : ads_test::AdsWorld {
    void SetUp() override {
        AdsWorld::SetUp();
        SoundListener::setVolume(1);
    }
    // The volume belongs to no single world, so a test that ends at 0 would otherwise hand silence
    // to the next one.
    void TearDown() override {
        SoundListener::setVolume(1);
        AdsWorld::TearDown();
    }

    void addScene(const std::string& name, const json& objects) {
        world->assets().addScene(name, json{{"objects", objects}}.dump());
    }
    void addMarkerScene(const std::string& name) {
        addScene(name, json::array({{{"name", "Marker " + name}}}));
    }
    // A test may register a real screen under one of these names afterwards; the later
    // registration is the one that gets loaded.
    void addMarkerScenes() {
        for (const char* s : {game::scenes::MainMenu, game::scenes::CharacterSelecton,
                              game::scenes::LevelSelection, game::scenes::GamePlay})
            addMarkerScene(s);
    }
    // The active scene is the marker scene of that name.
    bool inMarkerScene(const std::string& name) const {
        // The name alone is not enough, since a real screen can be registered under the same name.
        // Only the marker scene holds the "Marker ..." object.
        return world->activeSceneName() == name && world->find("Marker " + name) != nullptr;
    }
    // The assertion leaves only this function; the calling test carries on after a failed load.
    void loadNow(const std::string& name) { ASSERT_TRUE(world->loadSceneNow(name)) << name; }

    // The path must name an object that carries a T. A lookup is valid for the scene active now,
    // so look the component up again after a scene change.
    template <class T>
    T& component(const std::string& path) {
        SceneObject* o = world->findByPath(path);
        EXPECT_NE(o, nullptr) << path;
        T* c = o ? o->getComponent<T>() : nullptr;
        EXPECT_NE(c, nullptr) << path;
        return *c;
    }
    SceneObject& object(const std::string& path) {
        SceneObject* o = world->findByPath(path);
        EXPECT_NE(o, nullptr) << path;
        return *o;
    }
    // Looks at the first tween with that id only. The answer is also false when the tween runs in
    // the other direction or does not exist, so a false result does not by itself mean that
    // nothing moves.
    bool tweenPlaying(const std::string& path, const std::string& id, bool backwards = false) {
        auto list = Tween::withId(object(path), id);
        return !list.empty() && list[0]->isPlaying() && list[0]->isBackwards() == backwards;
    }

    void addTexture(const std::string& name) {
        auto t = std::make_shared<Texture>();
        t->name = name;
        world->assets().addAsset(Texture::assetKind, name, t);
    }
    void addMaterial(const std::string& name) {
        auto m = std::make_shared<Material>();
        m->name = name;
        world->assets().addAsset(Material::assetKind, name, m);
    }
    void addClip(const std::string& name) {
        auto c = std::make_shared<SoundClip>();
        c->name = name;
        world->assets().addAsset(SoundClip::assetKind, name, c);
    }
    // Clip names in the order they were played, repeats included.
    std::vector<std::string> playedClips() {
        std::vector<std::string> out;
        for (auto& p : world->module<AudioModule>().played) out.push_back(p.clip);
        return out;
    }

    // The 0.2 s duration is what the waiting times in the tests are based on; a longer one would
    // leave slides running when they are expected to be over.
    static json tween(const std::string& id) {
        return {{"type", "Tween"}, {"fields", {{"id", id}, {"duration", 0.2}, {"to", {1, 0, 0}}}}};
    }
    static json text(const std::string& name, const std::string& value = "") {
        return {{"name", name},
                {"components", json::array({{{"type", "Text"}, {"fields", {{"text", value}}}}})}};
    }
    static json inactive(const std::string& name) { return {{"name", name}, {"active", false}}; }
};

}  // namespace frontend_test
