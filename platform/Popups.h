#pragma once
// Native popups: the message (one button "Retry"), the two-button dialog ("Yes" opens its web
// address through the device, "No") and the rate-us dialog ("Rate Now" opens its app link,
// "Later", and a decline button whose label is empty). Each kind has a class-wide completion
// event with any number of subscribers.
//
// A shown popup waits in the popup module of the running world. The host answers it: headless
// and tests give a button index at once (the input script or a default), delivered during the
// next frame; the desktop gives none, the front end draws the popup and calls answer() when the
// player presses a button.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/Host.h"
#include "platform/Signal.h"
#include "platform/World.h"

namespace engine {

enum class MessageState { Ok };
enum class DialogState { Yes, No };
enum class RateState { Rated, RemindLater, Declined };

const char* toString(MessageState s);
const char* toString(DialogState s);
const char* toString(RateState s);

class NativePopup {
public:
    static inline Signal<MessageState> messageCompleted;
    static inline Signal<DialogState> dialogCompleted;
    static inline Signal<RateState> rateUsCompleted;

    static void showMessage(const std::string& title, const std::string& message);
    static void showDialog(const std::string& title, const std::string& message,
                           const std::string& webAddress);
    static void showRateUs(const std::string& title, const std::string& message, const std::string& appLink);
    // Tests: drops every subscriber.
    static void reset();
};

struct OpenPopup {
    uint64_t id = 0;
    PopupKind kind = PopupKind::Message;
    std::string title;
    std::string message;
    std::string link;  // web address or app link; empty for the message
    std::vector<std::string> buttons;
    int cancel = 0;  // the button that the device's back answers (declines, or closes a message)
};

class PopupModule : public WorldModule {
public:
    explicit PopupModule(World& world) : world_(world) {}
    static PopupModule* current();

    void show(PopupKind kind, std::string title, std::string message, std::string link);
    // A question of the front end's own ("Quit?"): shown, drawn and answered like the two-button
    // dialog (its first button is "yes", its second "no" and the back answer), but the answer
    // goes to `answered` with the button's index only: no completion event of the game's fires
    // and no address opens. Returns the popup's id.
    uint64_t ask(std::string title, std::string message, std::vector<std::string> buttons,
                 std::function<void(int)> answered);
    // Popups waiting for the player, oldest first.
    std::vector<OpenPopup> openPopups() const;
    // Presses a button of a popup (the oldest when id is 0). False, with an error line, for a
    // popup or button that does not exist.
    bool answer(int button, uint64_t id = 0);
    void beginFrame(float) override;

private:
    struct Entry {
        OpenPopup popup;
        std::optional<int> scripted;
        std::function<void(int)> answered;  // a question of the front end's
    };
    void complete(const OpenPopup& p, int button);

    World& world_;
    std::vector<Entry> open_;
    uint64_t nextId_ = 0;
};

}  // namespace engine
