/*
 * Keeps a list of open native popups and turns the chosen button into a result. The static show
 * calls go through the running world's module, which appends an entry with a fresh id. An entry
 * stays open until answer() accepts a button for it, either from a direct call or from
 * beginFrame(), which applies answers the host supplied at showing time. The result then goes to
 * the entry's own callback if it has one, otherwise through complete() to the shared completion
 * events.
 */
#include "platform/Popups.h"

#include <algorithm>

#include "platform/Device.h"
#include "platform/Log.h"

namespace engine {

const char* toString(MessageState) {
    return "Ok";
}
const char* toString(DialogState s) {
    return s == DialogState::Yes ? "Yes" : "No";
}
const char* toString(RateState s) {
    switch (s) {
        case RateState::Rated:
            return "Rated";
        case RateState::RemindLater:
            return "RemindLater";
        case RateState::Declined:
            return "Declined";
    }
    return "?";
}

void NativePopup::showMessage(const std::string& title, const std::string& message) {
    if (auto* m = PopupModule::current()) m->show(PopupKind::Message, title, message, "");
}

void NativePopup::showDialog(const std::string& title, const std::string& message,
                             const std::string& webAddress) {
    if (auto* m = PopupModule::current()) m->show(PopupKind::Dialog, title, message, webAddress);
}

void NativePopup::showRateUs(const std::string& title, const std::string& message,
                             const std::string& appLink) {
    if (auto* m = PopupModule::current()) m->show(PopupKind::RateUs, title, message, appLink);
}

// Drops listeners only: popups already open stay open, and answering one later reaches just the
// listeners added since.
void NativePopup::reset() {
    messageCompleted.clear();
    dialogCompleted.clear();
    rateUsCompleted.clear();
}

// Null means no world is running; the show calls then drop the request after the log line, and no
// completion event follows.
PopupModule* PopupModule::current() {
    World* w = World::current();
    if (!w) {
        Log::error("Native popup: no running world");
        return nullptr;
    }
    return &w->module<PopupModule>();
}

void PopupModule::show(PopupKind kind, std::string title, std::string message, std::string link) {
    Entry e;
    // No popup may carry id 0, since answer() reads it as "the first in the list".
    e.popup.id = ++nextId_;
    e.popup.kind = kind;
    e.popup.title = std::move(title);
    e.popup.message = std::move(message);
    e.popup.link = std::move(link);
    switch (kind) {
        case PopupKind::Message:
            e.popup.buttons = {"Retry"};
            break;
        case PopupKind::Dialog:
            e.popup.buttons = {"Yes", "No"};
            e.popup.cancel = 1;
            break;
        case PopupKind::RateUs:
            // The order matters to complete(): 0 gives Rated, 1 RemindLater, 2 Declined.
            e.popup.buttons = {"Rate Now", "Later", ""};
            e.popup.cancel = 1;  // later, not never
            break;
    }
    // Only stored here and applied in beginFrame(), so completion listeners don't run inside the
    // show call.
    e.scripted = world_.host().popupAnswer(kind);
    Log::info("Native popup: \"" + e.popup.title + "\"");
    open_.push_back(std::move(e));
}

uint64_t PopupModule::ask(std::string title, std::string message, std::vector<std::string> buttons,
                          std::function<void(int)> answered) {
    Entry e;
    e.popup.id = ++nextId_;
    e.popup.kind = PopupKind::Dialog;
    e.popup.title = std::move(title);
    e.popup.message = std::move(message);
    e.popup.buttons = std::move(buttons);
    e.popup.cancel = e.popup.buttons.size() > 1 ? 1 : 0;
    // A callback replaces the shared events: answer() calls it instead of complete(), so
    // dialogCompleted is not raised.
    e.answered = std::move(answered);
    e.scripted = world_.host().popupAnswer(PopupKind::Dialog);
    Log::info("Native popup: \"" + e.popup.title + "\"");
    uint64_t id = e.popup.id;
    open_.push_back(std::move(e));
    return id;
}

std::vector<OpenPopup> PopupModule::openPopups() const {
    std::vector<OpenPopup> out;
    for (auto& e : open_) out.push_back(e.popup);
    return out;
}

bool PopupModule::answer(int button, uint64_t id) {
    // With id 0 this stays at the oldest popup; on an empty list it equals end() and fails below.
    auto it = open_.begin();
    if (id != 0)
        it = std::find_if(open_.begin(), open_.end(), [id](const Entry& e) { return e.popup.id == id; });
    if (it == open_.end()) {
        Log::error("Native popup: no open popup " + std::to_string(id));
        return false;
    }
    // Checked before anything is removed, so a wrong index leaves the popup open for another try.
    if (button < 0 || button >= static_cast<int>(it->popup.buttons.size())) {
        Log::error("Native popup \"" + it->popup.title + "\": no button " + std::to_string(button));
        return false;
    }
    // Taken out before the erase because a handler may show or answer popups, changing open_ and
    // invalidating the iterator.
    OpenPopup p = it->popup;
    std::function<void(int)> answered = std::move(it->answered);
    open_.erase(it);
    if (answered)
        answered(button);
    else
        complete(p, button);
    return true;
}

void PopupModule::complete(const OpenPopup& p, int button) {
    switch (p.kind) {
        case PopupKind::Message:
            NativePopup::messageCompleted(MessageState::Ok);
            break;
        case PopupKind::Dialog:
            if (button == 0) Device::openUrl(p.link);
            NativePopup::dialogCompleted(button == 0 ? DialogState::Yes : DialogState::No);
            break;
        case PopupKind::RateUs:
            if (button == 0) Device::openUrl(p.link);
            NativePopup::rateUsCompleted(button == 0   ? RateState::Rated
                                         : button == 1 ? RateState::RemindLater
                                                       : RateState::Declined);
            break;
    }
}

void PopupModule::beginFrame(float) {
    // Popups the host answered when they were shown; a bad scripted answer leaves the popup open.
    std::vector<std::pair<uint64_t, int>> due;
    // Ids are gathered first because answer() erases from open_, which would break this loop.
    for (auto& e : open_)
        if (e.scripted) due.emplace_back(e.popup.id, *e.scripted);
    for (auto& [id, button] : due) {
        // Cleared before answering, so a bad index, say 5 on a two-button dialog, is logged once
        // and not every frame.
        for (auto& e : open_)
            if (e.popup.id == id) e.scripted.reset();
        answer(button, id);
    }
}

}  // namespace engine
