/*
 * Puts the stored look on the menu's model and answers the menu's buttons. start uses two separate
 * stored indices, one for a texture and one for a material. Play goes through Loading, which runs
 * progressLoading as a sequence, and the ad-related buttons go through adsFacade, which logs and
 * yields null when there is no facade. Whether sound is on is held by engine::SoundListener and
 * not by a member, so start and VolumeOnOff read it from there.
 */
#include "frontend/Menu.h"

#include "common/GameVocabulary.h"
#include "common/StoredProgress.h"
#include "frontend/FrontendCommon.h"
#include "frontend/ProgressLoading.h"
#include "platform/Log.h"
#include "platform/World.h"

namespace game {

void Menu::start() {
    // The mark is set before the early return so that it is right even without a model to dress.
    // The exact comparison with 1 works for the values this class sets, which are 0 and 1.
    if (soundOffSpr) soundOffSpr->setActive(engine::SoundListener::volume() != 1.0f);
    if (!PlayerRend) return;
    engine::World& w = world();
    // The texture goes onto the current material, which the chosen material then replaces.
    if (!Skins.empty())
        PlayerRend->material().setMainTexture(Skins[storedIndex(w, keys::Skin, Skins.size(), "Menu")].ptr);
    // The empty test guards the subscript: storedIndex returns 0 for an empty list as well, and
    // PlayerMats[0] would then not exist.
    if (!PlayerMats.empty())
        PlayerRend->setMaterial(PlayerMats[storedIndex(w, keys::Skin_, PlayerMats.size(), "Menu")]);
}

void Menu::Play() {
    if (loading) loading->setActive(true);
    Loading(scenes::CharacterSelecton);
}

void Menu::Loading(const std::string& levelName) {
    startSequence(progressLoading(world(), LoadingText, levelName, 1.5f, &asynLoading));
}

void Menu::ShowAds() {
    if (Ads* ads = adsFacade("Menu")) ads->ShowAds();
}
void Menu::MoreGames() {
    if (Ads* ads = adsFacade("Menu")) ads->More_Games();
}
void Menu::RateUs() {
    if (Ads* ads = adsFacade("Menu")) ads->Show_Rating();
}
void Menu::Privacy_Policy() {
    if (Ads* ads = adsFacade("Menu")) ads->ShowPrivacyDocument();
}

// Loads the active scene again by its own name; the two Test methods end here so that the screen
// starts afresh after their change.
void Menu::reloadActiveScene() {
    world().loadScene(world().activeSceneName());
}

void Menu::TestRemoveAds() {
    if (Ads* ads = adsFacade("Menu")) ads->RemoveAds();
    reloadActiveScene();
}

void Menu::TestUnlockLevels() {
    // LevelSelection opens the buttons from 0 up to the stored number, so 14 makes the first
    // fifteen pressable, or all of them if there are fewer.
    world().settings().setInt(keys::UnlockedLevel, 14);
    reloadActiveScene();
}

void Menu::FreeCash_Fun() {
    engine::StoredSettings& s = world().settings();
    addToStored(s, keys::Cash, 300);
    if (CashText) CashText->setText(std::to_string(s.getInt(keys::Cash)));
}

// Leaves soundOn as the visible one of the two controls; VolumeOn swaps them back, so the pair
// must be changed together.
void Menu::VolumeOff() {
    engine::SoundListener::setVolume(0);
    if (soundOff) soundOff->sceneObject().setActive(false);
    if (soundOn) soundOn->sceneObject().setActive(true);
}

void Menu::VolumeOn() {
    engine::SoundListener::setVolume(1);
    if (soundOn) soundOn->sceneObject().setActive(false);
    if (soundOff) soundOff->sceneObject().setActive(true);
}

void Menu::VolumeOnOff() {
    // One flag decides both the volume and the mark, which keeps them in step. At volume 1 it is
    // true, so the volume becomes 0 and the mark appears; the next press finds 0, restores 1 and
    // hides the mark.
    bool turnOff = engine::SoundListener::volume() != 0.0f;
    engine::SoundListener::setVolume(turnOff ? 0.0f : 1.0f);
    if (soundOffSpr) soundOffSpr->setActive(turnOff);
}

void Menu::PressButton() {
    playOnOwnSource(*this, Clip);
}

// Skins has no check here, and start passes over it when it is empty.
void Menu::checkContract(engine::ContractCheck& c) const {
    c.requireSet(loading, "loading");
    c.requireSet(LoadingText, "LoadingText");
    c.requireSet(CashText, "CashText");
    c.requireSet(PlayerRend, "PlayerRend");
    c.requireSize(PlayerMats, 1, "PlayerMats");
    c.requireSet(soundOn, "soundOn");
    c.requireSet(soundOff, "soundOff");
    c.requireSet(soundOffSpr, "soundOffSpr");
    c.require(sceneObject().getComponent<engine::SoundSource>() != nullptr,
              "the menu's object has no sound source");
}

void Menu::reflect() {
    engine::Reflect<Menu>("Menu")
        .field("loading", &Menu::loading)
        .field("LoadingText", &Menu::LoadingText)
        .field("CashText", &Menu::CashText)
        .field("Skins", &Menu::Skins)
        .field("PlayerRend", &Menu::PlayerRend)
        .field("PlayerMats", &Menu::PlayerMats)
        .field("soundOn", &Menu::soundOn)
        .field("soundOff", &Menu::soundOff)
        .field("spr", &Menu::spr)
        .field("soundImage", &Menu::soundImage)
        .field("soundOffSpr", &Menu::soundOffSpr)
        .field("Clip", &Menu::Clip)
        .op("Play", &Menu::Play)
        .op("ShowAds", &Menu::ShowAds)
        .op("MoreGames", &Menu::MoreGames)
        .op("RateUs", &Menu::RateUs)
        .op("Privacy_Policy", &Menu::Privacy_Policy)
        .op("TestRemoveAds", &Menu::TestRemoveAds)
        .op("TestUnlockLevels", &Menu::TestUnlockLevels)
        .op("FreeCash_Fun", &Menu::FreeCash_Fun)
        .op("VolumeOff", &Menu::VolumeOff)
        .op("VolumeOn", &Menu::VolumeOn)
        .op("VolumeOnOff", &Menu::VolumeOnOff)
        .op("PressButton", &Menu::PressButton)
        .op("PlayAudio", &Menu::PlayAudio)
        .contract(&Menu::checkContract);
}

}  // namespace game
