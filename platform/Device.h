#pragma once
// The device and application facade over the host: network reachability, opening an address with
// the system, the package identifier, the screen, the sleep time-out, the running platform, and
// the memory hooks (full collection, unloading unreferenced assets), which are counted no-ops here.
//
// Also the desktop host. Its opener starts `xdg-open` with the address as one argv element
// (posix_spawn, no shell), so nothing in an address is ever interpreted as a command.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Host.h"

namespace engine {

class Device {
public:
    static constexpr int kNeverSleep = -1;
    static constexpr int kSystemSetting = -2;

    static NetworkReachability reachability();
    static bool hasNetwork() { return reachability() != NetworkReachability::NotReachable; }
    // Logged and handed to the host. An empty address is a warning and opens nothing.
    static void openUrl(const std::string& address);
    static std::string packageIdentifier();
    static int screenWidth();
    static int screenHeight();
    static int sleepTimeout();
    static void setSleepTimeout(int value);  // seconds, or kNeverSleep / kSystemSetting
    static RuntimePlatform platform();
    static const char* platformName(RuntimePlatform p);
    // Nothing to collect or unload in this engine; the calls are counted and logged.
    static void collectGarbage();
    static void unloadUnusedAssets();
    static int garbageCollections();
    static int assetUnloads();
    static void reset();  // tests
};

// --network none|mobile|wifi|auto
enum class NetworkMode { None, Mobile, Wifi, Auto };
std::optional<NetworkMode> parseNetworkMode(std::string_view text);
// Auto asks the operating system whether any non-loopback interface is up.
NetworkReachability reachabilityFor(NetworkMode mode);

// Starts program (looked up on PATH) with args as its argv, without a shell. With wait, returns
// its exit status; without, returns 0 once it started and reaps it in the background.
// None (and error set) when it could not be started.
std::optional<int> spawnProcess(const std::string& program, const std::vector<std::string>& args, bool wait,
                                std::string* error = nullptr);

// The desktop front end's host: the player answers popups (popupAnswer gives none), addresses
// open in the desktop's browser.
class DesktopHost : public Host {
public:
    std::filesystem::path saveDir = defaultSaveDirectory();
    NetworkMode network = NetworkMode::Auto;
    std::string package = "com.quillfen.nanaday";
    int width = 1280;
    int height = 720;
    AdsNetworkConfig ads;
    std::string opener = "xdg-open";

    std::filesystem::path saveDirectory() const override { return saveDir; }
    NetworkReachability reachability() const override { return reachabilityFor(network); }
    // Refuses an empty address and one that starts with '-' (the opener would read it as an option).
    void openUrl(const std::string& address) override;
    std::string packageIdentifier() const override { return package; }
    RuntimePlatform platform() const override { return RuntimePlatform::LinuxPlayer; }
    int screenWidth() const override { return width; }
    int screenHeight() const override { return height; }
    std::chrono::system_clock::time_point now() const override { return std::chrono::system_clock::now(); }
    AdsNetworkConfig adsConfig() const override { return ads; }
    std::optional<int> popupAnswer(PopupKind) override { return std::nullopt; }
    bool isHeadless() const override { return false; }
};

}  // namespace engine
