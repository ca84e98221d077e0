#pragma once
// Android dialogs: a one-time "No Internet!" message, a rate-us dialog offered 2 s after start
// when "POP" is 1 and "MGRU" is 0, and an information dialog about the publisher. Answers are
// logged; nothing is stored.

#include "platform/Component.h"
#include "platform/Popups.h"

namespace game {

class PopupView : public engine::Component {
public:
    // The no-internet message may still be shown; cleared once shown, for the whole run.
    static inline bool internet = true;

    void onEnable() override;
    void onDisable() override;
    void start() override;
    void update() override;

    void OnMessagePopUp();
    void OnRatePopUp();
    void OnDialogPopUp();

    // Tests: a fresh run.
    static void reset();
    static void reflect();

private:
    void ShowRNow();
    void OnRateUSPopupComplete(engine::RateState state);
    void OnDialogPopupComplete(engine::DialogState state);
    void OnMessagePopupComplete(engine::MessageState state);

    int rateSub_ = 0, dialogSub_ = 0, messageSub_ = 0;
};

}  // namespace game
