/*
 * Answers questions about the device by passing them to the current world's host, with a fixed
 * fallback when no world runs. The sleep time-out and the two call counters live here instead, in
 * process-wide atomics that outlast a world until reset. Below the facade are the helpers a
 * desktop host uses: reachabilityFor turns a network mode into an answer, and DesktopHost::openUrl
 * launches its opener through spawnProcess.
 */
#include "platform/Device.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#ifndef __EMSCRIPTEN__
#include <spawn.h>
#include <sys/wait.h>
#endif
#include <thread>

#include "platform/Log.h"
#include "platform/World.h"

// Declared by hand, as POSIX leaves this to the program; spawnProcess passes it on so the child
// inherits the environment.
extern char** environ;

namespace engine {

namespace {
std::atomic<int> sleepTimeoutValue{Device::kSystemSetting};
std::atomic<int> collections{0};
std::atomic<int> unloads{0};

// Looked up on every call and not cached, since the current world can change. Logs an error and
// gives null without a world, so each caller needs its own fallback.
Host* host() {
    World* w = World::current();
    if (!w) Log::error("Device: no running world");
    return w ? &w->host() : nullptr;
}
}  // namespace

NetworkReachability Device::reachability() {
    Host* h = host();
    return h ? h->reachability() : NetworkReachability::NotReachable;
}

void Device::openUrl(const std::string& address) {
    // Tested before the host lookup, so an empty address gives this warning and not the error
    // about a missing world.
    if (address.empty()) {
        Log::warning("Device: no address to open");
        return;
    }
    if (Host* h = host()) h->openUrl(address);
}

std::string Device::packageIdentifier() {
    Host* h = host();
    return h ? h->packageIdentifier() : std::string();
}

int Device::screenWidth() {
    Host* h = host();
    return h ? h->screenWidth() : 0;
}

int Device::screenHeight() {
    Host* h = host();
    return h ? h->screenHeight() : 0;
}

int Device::sleepTimeout() {
    return sleepTimeoutValue.load();
}

void Device::setSleepTimeout(int value) {
    // Any number is stored as given, without a range check. Only kNeverSleep is logged in words;
    // kSystemSetting appears as -2.
    sleepTimeoutValue = value;
    Log::info(value == kNeverSleep ? std::string("Device: screen sleep time-out: never sleep")
                                   : "Device: screen sleep time-out: " + std::to_string(value));
}

RuntimePlatform Device::platform() {
    Host* h = host();
    return h ? h->platform() : RuntimePlatform::LinuxHeadless;
}

const char* Device::platformName(RuntimePlatform p) {
    switch (p) {
        case RuntimePlatform::LinuxPlayer:
            return "LinuxPlayer";
        case RuntimePlatform::LinuxHeadless:
            return "LinuxHeadless";
        case RuntimePlatform::Android:
            return "Android";
        case RuntimePlatform::IPhonePlayer:
            return "IPhonePlayer";
        case RuntimePlatform::WebGLPlayer:
            return "WebGLPlayer";
    }
    // Reached only by a value outside the enumeration. With no default label, a compiler can warn
    // when a new platform has no case.
    return "?";
}

void Device::collectGarbage() {
    // The increment returns this call's own number, so concurrent calls log different counts;
    // loading the counter afterwards could repeat one.
    int n = ++collections;
    Log::info("Device: memory collection " + std::to_string(n) + " (nothing to collect)");
}

void Device::unloadUnusedAssets() {
    int n = ++unloads;
    Log::info("Device: unloading unused assets " + std::to_string(n) + " (nothing to unload)");
}

int Device::garbageCollections() {
    return collections.load();
}
int Device::assetUnloads() {
    return unloads.load();
}

void Device::reset() {
    sleepTimeoutValue = kSystemSetting;
    collections = 0;
    unloads = 0;
}

// Matches exact lower-case words, so "WiFi" or an empty string gives none.
std::optional<NetworkMode> parseNetworkMode(std::string_view text) {
    if (text == "none") return NetworkMode::None;
    if (text == "mobile") return NetworkMode::Mobile;
    if (text == "wifi") return NetworkMode::Wifi;
    if (text == "auto") return NetworkMode::Auto;
    return std::nullopt;
}

NetworkReachability reachabilityFor(NetworkMode mode) {
    switch (mode) {
        case NetworkMode::None:
            return NetworkReachability::NotReachable;
        case NetworkMode::Mobile:
            return NetworkReachability::ViaCarrierDataNetwork;
        case NetworkMode::Wifi:
            return NetworkReachability::ViaLocalAreaNetwork;
        case NetworkMode::Auto:
            // Asked anew on each call, so the answer can change while the game runs. Auto does not
            // tell kinds of network apart: any interface that is up counts as local area.
            return anyNetworkInterfaceUp() ? NetworkReachability::ViaLocalAreaNetwork
                                           : NetworkReachability::NotReachable;
    }
    return NetworkReachability::NotReachable;
}

std::optional<int> spawnProcess(const std::string& program, const std::vector<std::string>& args, bool wait,
                                std::string* error) {
#ifdef __EMSCRIPTEN__
    // A browser page starts no processes.
    (void)program, (void)args, (void)wait;
    if (error) *error = "no processes can be started here";
    return std::nullopt;
#else
    // The argument array needs writable char pointers, so the strings are copied first. `owned`
    // must be complete before `argv` points into it, as a later reallocation could leave those
    // pointers dangling. The program comes first and a null ends the list: {"xdg-open", address,
    // null}.
    std::vector<std::string> owned;
    owned.reserve(args.size() + 1);
    owned.push_back(program);
    owned.insert(owned.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& s : owned) argv.push_back(s.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
    // posix_spawnp returns the error number itself, so the message is made from `rc` and not from
    // errno.
    if (rc != 0) {
        if (error) *error = std::strerror(rc);
        return std::nullopt;
    }
    // Captures the pid by value because the background thread outlives this call. A signal that
    // interrupts waitpid just repeats the wait. A child that exits with 3 gives 3; one killed by a
    // signal gives -1.
    auto reap = [pid]() -> int {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    if (wait) return reap();
    // An ended child stays a zombie until someone waits for it, so a detached thread does that
    // while the caller goes on. The 0 below therefore says only that the program started.
    std::thread([reap] { reap(); }).detach();
    return 0;
#endif
}

void DesktopHost::openUrl(const std::string& address) {
    // Repeats the empty check of Device::openUrl, because a caller holding the host can come here
    // directly.
    if (address.empty() || address.front() == '-') {
        Log::error("Open URL refused: \"" + address + "\"");
        return;
    }
    Log::info("Open URL: " + address);
    std::string error;
    // Does not wait, so the game is not held up while the browser opens. Only a failed start is
    // reported; the opener's own exit status is dropped.
    if (!spawnProcess(opener, {address}, false, &error))
        Log::error("Open URL: cannot start " + opener + ": " + error);
}

}  // namespace engine
