#pragma once
// The mission scene's controller: reads the level to play, sets it up from the level table,
// counts its time down, and owns the end of a level (time-out, extra time, win) and the panel
// buttons. Other components reach it through GameManager::instance.

#include <string>
#include <vector>

#include "common/GameVocabulary.h"
#include "platform/Animator.h"
#include "platform/Audio.h"
#include "platform/Contract.h"
#include "platform/Cutscene.h"
#include "platform/FieldCodecs.h"
#include "platform/NavMarkers.h"
#include "platform/Rendering.h"
#include "platform/TextEffect.h"
#include "platform/Ui.h"

namespace game {

class GameManager : public engine::Component {
public:
    static inline engine::Ref<GameManager> instance;

    engine::Ref<engine::SceneObject> Car;
    engine::Ref<engine::SceneObject> Player;
    engine::Ref<engine::SceneObject> levels;
    engine::Ref<engine::SceneObject> playerCam;
    engine::Ref<engine::SceneObject> CarCam;
    engine::Ref<engine::Camera> RccCam;
    engine::Ref<engine::Camera> PlayerCam;
    std::vector<engine::Asset<engine::Material>> UniformMaterials;
    engine::Asset<engine::Material> nightSky;
    engine::Ref<engine::Light> DRLight;
    engine::Ref<engine::SceneObject> ActionBtn;
    engine::Ref<engine::SceneObject> CarControls;
    engine::Ref<engine::SceneObject> playerCnt;
    engine::Ref<engine::SceneObject> GameWinPanel;
    engine::Ref<engine::SceneObject> GameFailedPanel;
    engine::Ref<engine::SceneObject> PausePanel;
    engine::Ref<engine::SceneObject> ExtraTimePanel;
    engine::Ref<engine::SceneObject> loading;
    engine::Ref<engine::Text> timertxt;
    engine::Ref<engine::Text> Earnings;
    engine::Ref<engine::Text> MissionBrief;
    std::vector<float> times;
    engine::Ref<engine::Animator> PlayerAnim;
    float Timer = 0;
    int currentLevel = 0;
    bool Gameover = true;
    bool extralivecheck = false;
    bool TimeCounter = true;
    std::vector<engine::Asset<engine::Texture>> Skins;
    engine::Ref<engine::Renderer> ActorRend;
    engine::Ref<engine::Renderer> PlayerRend;
    std::vector<engine::Asset<engine::Material>> PlayerMats;
    engine::Ref<engine::SoundSource> audio;
    engine::Ref<engine::SceneObject> HUDCanvas;
    engine::Ref<engine::NavigationMarkerSystem> hns;

    void awake() override;
    void start() override;
    void update() override;

    void Timer_Stop() { TimeCounter = false; }
    void Timer_Start() { TimeCounter = true; }
    void SetPlayerPositionRotation(engine::SceneObject* t);
    void GameOver();
    void ExtraTimeFunction();
    void ExtraTimeYes();
    void ExtraTimeNo();
    void LevelCompletefunction();
    void Next();
    void Restart();
    void Pause();
    void Resume();
    void time(float t);
    void Menu();
    void SkipYes();
    void FreeCash_Fun();
    void OneTimeClip(const std::string& clip);
    void Loading(const std::string& levelName);

    // Shows a mission text: the text box on, the text set, its text effect replayed.
    void showMission(const std::string& text);
    void showMissionText(const std::string& text);  // the text and its effect; the box stays as it is
    // Asks for a cutscene through the action button's TimelineController.
    void requestCutscene(Cutscene c);
    // The level content being played, or null (with an error line) when the scene lacks it.
    engine::SceneObject* levelContent() const;
    // A child of the level content by relative path ("2/0"); null with an error line naming it.
    engine::SceneObject* levelChild(std::string_view path) const;

    // Action button steps (ActionSteps.cpp).
    void ActionBtn_Fun();
    void Change_Uniform(int i);
    void Change_CustomizeTarget();

    // Navigation markers for the driving mode switch (NavigationSteps.cpp).
    void Show_CarDrirection();
    void CarHnsSystem();
    void PlayerHnsSystem();

    void checkContract(engine::ContractCheck& check) const;
    void checkStepContract(engine::ContractCheck& check) const;  // ActionSteps.cpp
    static void reflect();

private:
    void LevelCompleteStuff();
    void levelSetUp();
    void showAds();
    void place(engine::SceneObject* what, const std::string& path) const;
    engine::TimedSequence loadingSequence(std::string levelName);

    char timerText_[32] = {};
};

}  // namespace game
