#pragma once
// The main menu: the character preview in the chosen look, the sound switch, the store, policy and
// ad buttons, free cash, two test operations (remove ads, unlock all levels) and Play, which goes
// to the character selection through the progress loading sequence after a 1.5 s pause.

#include <memory>
#include <string>
#include <vector>

#include "platform/Audio.h"
#include "platform/Contract.h"
#include "platform/FieldCodecs.h"
#include "platform/Rendering.h"
#include "platform/Ui.h"

namespace game {

class Menu : public engine::Component {
public:
    engine::Ref<engine::SceneObject> loading;
    engine::Ref<engine::Text> LoadingText;
    engine::Ref<engine::Text> CashText;
    std::vector<engine::Asset<engine::Texture>> Skins;
    engine::Ref<engine::Renderer> PlayerRend;
    std::vector<engine::Asset<engine::Material>> PlayerMats;
    engine::Ref<engine::Button> soundOn;
    engine::Ref<engine::Button> soundOff;
    std::vector<std::string> spr;
    engine::Ref<engine::Image> soundImage;
    engine::Ref<engine::SceneObject> soundOffSpr;
    engine::Asset<engine::SoundClip> Clip;

    void start() override;

    void Play();
    void ShowAds();
    void MoreGames();
    void RateUs();
    void Privacy_Policy();
    void TestRemoveAds();
    void TestUnlockLevels();
    void FreeCash_Fun();
    void VolumeOff();
    void VolumeOn();
    void VolumeOnOff();
    void PressButton();
    void PlayAudio() {}

    void checkContract(engine::ContractCheck& check) const;
    static void reflect();

private:
    void Loading(const std::string& levelName);
    void reloadActiveScene();

    std::shared_ptr<engine::AsyncOperation> asynLoading;
};

}  // namespace game
