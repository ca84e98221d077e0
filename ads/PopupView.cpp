/*
 * Connects a component to the platform's native popups: it listens for answers while enabled, and
 * its own methods open the dialogs. The no-internet message is raised by the per-frame check, and
 * the rating request by a delayed call made in start. The answer handlers write to the log and
 * change no state.
 */
#include "ads/PopupView.h"

#include "ads/AdIds.h"
#include "ads/Ads.h"
#include "common/GameVocabulary.h"
#include "platform/Device.h"
#include "platform/Log.h"
#include "platform/World.h"

namespace game {

using engine::Log;

void PopupView::onEnable() {
    // The handlers hold a Ref and test it before each call, so an answer that arrives after the
    // component is gone does nothing.
    engine::Ref<PopupView> self(this);
    rateSub_ = engine::NativePopup::rateUsCompleted.subscribe([self](engine::RateState s) {
        if (PopupView* p = self.get()) p->OnRateUSPopupComplete(s);
    });
    dialogSub_ = engine::NativePopup::dialogCompleted.subscribe([self](engine::DialogState s) {
        if (PopupView* p = self.get()) p->OnDialogPopupComplete(s);
    });
    messageSub_ = engine::NativePopup::messageCompleted.subscribe([self](engine::MessageState s) {
        if (PopupView* p = self.get()) p->OnMessagePopupComplete(s);
    });
}

void PopupView::onDisable() {
    engine::NativePopup::rateUsCompleted.unsubscribe(rateSub_);
    engine::NativePopup::dialogCompleted.unsubscribe(dialogSub_);
    engine::NativePopup::messageCompleted.unsubscribe(messageSub_);
    rateSub_ = dialogSub_ = messageSub_ = 0;
}

void PopupView::start() {
    // The string is the name reflect gives to ShowRNow, so the two must be renamed together.
    invoke("ShowRNow", 2.0f);
}

void PopupView::update() {
    // The flag is tested first, so reachability is not queried again once the message has gone
    // out. It is static, so a second instance stays silent too, and a restored connection does not
    // re-arm it.
    if (internet && engine::Device::reachability() == engine::NetworkReachability::NotReachable) {
        OnMessagePopUp();
        internet = false;
    }
}

void PopupView::OnMessagePopUp() {
    engine::NativePopup::showMessage("No Internet!", "Please connect to internet and try again.");
}

void PopupView::ShowRNow() {
    // Both values are read when the delay ends, so a change made after start still counts.
    const auto& settings = world().settings();
    if (settings.getInt(keys::POP) == 1 && settings.getInt(keys::MGRU) == 0) OnRatePopUp();
}

void PopupView::OnRatePopUp() {
    // The value 1 picks the Amazon prefix and any other number the Android one.
    const bool amazon = world().settings().getInt(keys::AmazonAds) == 1;
    engine::NativePopup::showRateUs(
        "Like this game?", "Please take a moment to rate it. Thanks for your support!",
        Ads::storePrefix(amazon ? APKFor::Amazon : APKFor::Android) + engine::Device::packageIdentifier());
}

void PopupView::OnDialogPopUp() {
    engine::NativePopup::showDialog("Quillfen", "Do you wants to know about Quillfen",
                                    adconfig::PublisherSite);
}

void PopupView::OnRateUSPopupComplete(engine::RateState state) {
    logRateAnswer(state);
}

void PopupView::OnDialogPopupComplete(engine::DialogState state) {
    switch (state) {
        case engine::DialogState::No:
            Log::info("No button pressed");
            break;
        case engine::DialogState::Yes:
            Log::info("Yes button pressed");
            break;
        default:
            break;
    }
}

void PopupView::OnMessagePopupComplete(engine::MessageState) {
    Log::info("Ok button Clicked");
}

void PopupView::reset() {
    internet = true;
}

void PopupView::reflect() {
    engine::Reflect<PopupView>("PopupView")
        .op("OnMessagePopUp", &PopupView::OnMessagePopUp)
        .op("OnRatePopUp", &PopupView::OnRatePopUp)
        .op("OnDialogPopUp", &PopupView::OnDialogPopUp)
        .op("ShowRNow", &PopupView::ShowRNow);
}

}  // namespace game
