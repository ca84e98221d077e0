#include "platform/Host.h"

#include <cstdlib>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#else
#include <ifaddrs.h>
#include <net/if.h>
#include <pwd.h>
#include <unistd.h>
#endif

#include "platform/Log.h"

namespace engine {

std::filesystem::path defaultSaveDirectory() {
    // A relative XDG_DATA_HOME is not one (the base-directory rules say to ignore it).
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/')
        return std::filesystem::path(xdg) / "nanaday";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "nanaday";
#ifndef __EMSCRIPTEN__
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && *pw->pw_dir)
        return std::filesystem::path(pw->pw_dir) / ".local" / "share" / "nanaday";
#endif
    // A working folder that was deleted has no path: the name alone then.
    std::error_code ec;
    std::filesystem::path cwd = std::filesystem::current_path(ec);
    return ec ? std::filesystem::path(".nanaday") : cwd / ".nanaday";
}

#ifdef __EMSCRIPTEN__
// In a page: the browser's own idea (navigator.onLine); under node: its interface list.
// clang-format off
EM_JS(int, nanadayNetworkUp, (), {
    if (typeof navigator !== 'undefined' && typeof navigator.onLine === 'boolean') return navigator.onLine ? 1 : 0;
    if (typeof process === 'object' && typeof require === 'function') {
        const all = require('os').networkInterfaces();
        for (const name in all)
            for (const a of all[name])
                if (!a.internal) return 1;
    }
    return 0;
});
// clang-format on

bool anyNetworkInterfaceUp() {
    return nanadayNetworkUp() != 0;
}
#else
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
#endif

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
