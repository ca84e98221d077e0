#pragma once
// The ads test screen: each drop-down list fires one kind of ad by the index of its selected
// entry (the entries' order in the scene must match the handlers below).

#include "platform/Component.h"
#include "platform/FieldCodecs.h"
#include "platform/Ui.h"

namespace game {

class Demo : public engine::Component {
public:
    engine::Ref<engine::Dropdown> IndividualDropDown;
    engine::Ref<engine::Dropdown> InHouseDropDown;
    engine::Ref<engine::Dropdown> BannerDropDown;
    engine::Ref<engine::Dropdown> RewardedvideoDropDown;
    engine::Ref<engine::Dropdown> DevOpsDropDown;
    engine::Ref<engine::Text> BuildName;

    void start() override;

    void DropDownForIndividualAds();
    void DropDownForBanners();
    void DropDownForGamingBuddy();
    void DropDownForRewardedvideos();
    void DropDownForInHouseAds();

    static void reflect();
};

}  // namespace game
