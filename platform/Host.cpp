#include "platform/Host.h"

#include <cstdlib>
#include <ifaddrs.h>
#include <net/if.h>

#include "platform/Log.h"

namespace engine {

std::filesystem::path defaultSaveDirectory() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "nanaday";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "nanaday";
    return std::filesystem::current_path() / ".nanaday";
}

bool anyNetworkInterfaceUp() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    bool up = false;
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        if (!a->ifa_addr) continue;
        if ((a->ifa_flags & IFF_UP) && (a->ifa_flags & IFF_RUNNING) && !(a->ifa_flags & IFF_LOOPBACK)) {
            up = true;
            break;
        }
    }
    freeifaddrs(list);
    return up;
}

void HeadlessHost::openUrl(const std::string& address) {
    openedUrls.push_back(address);
    Log::info("Open URL: " + address);
}

std::optional<int> HeadlessHost::popupAnswer(PopupKind) {
    if (!popupAnswers.empty()) {
        auto a = popupAnswers.front();
        popupAnswers.erase(popupAnswers.begin());
        return a;
    }
    return defaultPopupAnswer;
}

}  // namespace engine
