#pragma once
// The level selection: one panel per level, slid in and out by the arrows, with an indicator for
// the panel in view. Buttons of levels up to the stored unlocked level are usable. A level's button
// stores it as the level to play, saves, and loads the mission scene with the progress read-out
// while an interstitial is requested.

#include <memory>
#include <string>
#include <vector>

#include "platform/Audio.h"
#include "platform/Contract.h"
#include "platform/FieldCodecs.h"
#include "platform/Sequence.h"
#include "platform/Ui.h"

namespace game {

class LevelSelection : public engine::Component {
public:
    engine::Ref<engine::SceneObject> loading;
    engine::Ref<engine::Text> LoadingText;
    engine::Ref<engine::Text> CashText;
    engine::Ref<engine::Text> description;
    engine::Ref<engine::SceneObject> levels;
    engine::Ref<engine::SceneObject> PlayBtn;
    std::vector<std::string> tasks;
    std::vector<engine::Ref<engine::Button>> Level;  // each with tweens "PanelIn" and "PanelOut"
    std::vector<engine::Ref<engine::SceneObject>> whiteSprite;
    engine::Asset<engine::SoundClip> Clip;

    void start() override;

    void Right();
    void Left();
    void PlayLevel(int lvl);
    void Play_Fun();
    void BackButton();
    void FreeCash_Fun();
    void PressButton();

    int panel() const { return i; }
    int unlockedLevel() const { return unlockLevelNum; }
    void checkContract(engine::ContractCheck& check) const;
    static void reflect();

private:
    void Loading(const std::string& levelName);
    engine::TimedSequence StartTaskWithDelay();
    void slide(int from, int to);
    void showTask(int lvl);
    void setIndicator(int index, bool on);
    void restartTween(int panel, const char* id);

    int unlockLevelNum = 0;
    int i = 0;
    std::shared_ptr<engine::AsyncOperation> asynLoading;
};

}  // namespace game
