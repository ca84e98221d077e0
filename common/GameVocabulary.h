#pragma once
// Names shared across the game: stored-settings keys, scene names, cutscene identifiers, object
// names, tags and animator parameters. Spelled exactly as the stores, scenes and animator assets
// spell them (odd spellings included: they are data, not prose).

#include <cstdint>

#include "platform/EnumRange.h"

namespace game {

// Stored-settings keys. Every value is a 32-bit integer; an absent key reads as 0.
namespace keys {
inline constexpr const char* CurentLevel = "CurentLevel";
inline constexpr const char* UnlockedLevel = "UnlockedLevel";
inline constexpr const char* Cash = "Cash";
inline constexpr const char* Skin = "Skin";
inline constexpr const char* Skin_ = "Skin_";
inline constexpr const char* adspurchased = "adspurchased";
inline constexpr const char* banner = "banner";
inline constexpr const char* AdsStatus = "AdsStatus";
inline constexpr const char* POP = "POP";
inline constexpr const char* MGRU = "MGRU";
inline constexpr const char* AmazonAds = "AmazonAds";
}  // namespace keys

// Scene names as the build list names them.
namespace scenes {
inline constexpr const char* Splash = "Splash";
inline constexpr const char* MainMenu = "Main Menu";
inline constexpr const char* CharacterSelecton = "Character Selecton";
inline constexpr const char* LevelSelection = "LevelSelection";
inline constexpr const char* GamePlay = "GamePlay";
}  // namespace scenes

inline constexpr int kLevelCount = 15;

// Cutscene identifiers; the value is the position in the cutscene catalogue.
enum class Cutscene : int32_t {
    Dareve1 = 0,
    ChildWakeUp = 1,
    Maid1stTalk = 2,
    SchoolBusArrived = 3,
    ChildrenByeBye = 4,
    KidsReturn = 5,
    Lunch = 6,
    Clothes_Machine = 7,
    Water_Plant1 = 8,
    Water_Plant2 = 9,
    KidsWaiting_Car = 10,
    ParkEnter = 11,
    MomDadReturn = 12,
    Kids_Return = 13,
    FamilyBored = 14,
    FamilyTvOn = 15,
    HomeWorkTime = 16,
    DinnerOne = 17,
    dinnerTwo = 18,
    KidsSleepingNight = 19,
    GranySleep = 20,
    DressChangingTimeline = 21,
    KidsWaitingForBreakfastTimeline = 22,
    SuperMarketTimeline = 23,
    DareveFirstTimeline = 24,
};
inline constexpr int kCutsceneCount = 25;

// Object names, tags and animator parameters the components agree on.
namespace names {
inline constexpr const char* Cube = "Cube";
inline constexpr const char* Customize = "Customize";
inline constexpr const char* waterPlane = "waterPlane";
inline constexpr const char* Car = "Car";
}  // namespace names
namespace tags {
inline constexpr const char* Player = "Player";
inline constexpr const char* Trigger = "Trigger";
inline constexpr const char* HandleTrigger = "HandleTrigger";
}  // namespace tags
namespace anim {
inline constexpr const char* Carrying = "Carrying";
inline constexpr const char* waterTred = "waterTred";
inline constexpr const char* CarStatus = "CarStatus";
inline constexpr const char* DriveCar = "DriveCar";
}  // namespace anim

}  // namespace game

template <>
struct engine::EnumRange<game::Cutscene>
    : engine::EnumRangeOf<game::Cutscene::Dareve1, game::Cutscene::DareveFirstTimeline> {};
