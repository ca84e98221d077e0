#pragma once
// What differs between the desktop, the headless runner and tests sits behind this interface,
// chosen at start-up: where stored settings live, network reachability, opening an address, the
// application's identity and platform, the screen, the local clock, the ads test network and the
// answers to native popups.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace engine {

enum class NetworkReachability { NotReachable, ViaCarrierDataNetwork, ViaLocalAreaNetwork };
enum class RuntimePlatform { LinuxPlayer, LinuxHeadless, Android, IPhonePlayer, WebGLPlayer };

struct AdsNetworkConfig {
    double fillRate = 1.0;        // 0..1: share of ad loads that fill
    double latencySeconds = 0.5;  // from load request to completion
    uint64_t seed = 1;
    std::string errorText = "No fill.";
};

// Outcomes of native popups, answered by the player (desktop) or a script (headless, tests).
enum class PopupKind { Message, Dialog, RateUs };

class Host {
public:
    virtual ~Host() = default;
    virtual std::filesystem::path saveDirectory() const = 0;
    virtual NetworkReachability reachability() const = 0;
    // Opens an address with the system. The address is passed as one argument, never through a shell.
    virtual void openUrl(const std::string& address) = 0;
    virtual std::string packageIdentifier() const = 0;
    virtual RuntimePlatform platform() const = 0;
    virtual int screenWidth() const = 0;
    virtual int screenHeight() const = 0;
    virtual std::chrono::system_clock::time_point now() const = 0;
    virtual AdsNetworkConfig adsConfig() const = 0;
    // An index into the popup's buttons, or none to leave it open for the player.
    virtual std::optional<int> popupAnswer(PopupKind kind) = 0;
    virtual bool isHeadless() const = 0;
};

// The user's data directory: $XDG_DATA_HOME/nanaday, else ~/.local/share/nanaday.
std::filesystem::path defaultSaveDirectory();
// Whether any non-loopback network interface is up.
bool anyNetworkInterfaceUp();

// Headless and test host: everything settable, nothing leaves the process. Opened addresses are
// recorded and logged.
class HeadlessHost : public Host {
public:
    std::filesystem::path saveDir = defaultSaveDirectory();
    NetworkReachability network = NetworkReachability::ViaLocalAreaNetwork;
    std::string package = "com.quillfen.nanaday";
    RuntimePlatform runtime = RuntimePlatform::LinuxHeadless;
    int width = 1920;
    int height = 1080;
    std::optional<std::chrono::system_clock::time_point> fixedNow;
    AdsNetworkConfig ads;
    std::vector<std::string> openedUrls;
    std::vector<std::optional<int>> popupAnswers;  // taken in order; when empty, defaultPopupAnswer
    std::optional<int> defaultPopupAnswer = 0;

    std::filesystem::path saveDirectory() const override { return saveDir; }
    NetworkReachability reachability() const override { return network; }
    void openUrl(const std::string& address) override;
    std::string packageIdentifier() const override { return package; }
    RuntimePlatform platform() const override { return runtime; }
    int screenWidth() const override { return width; }
    int screenHeight() const override { return height; }
    std::chrono::system_clock::time_point now() const override {
        return fixedNow ? *fixedNow : std::chrono::system_clock::now();
    }
    AdsNetworkConfig adsConfig() const override { return ads; }
    std::optional<int> popupAnswer(PopupKind kind) override;
    bool isHeadless() const override { return true; }
};

}  // namespace engine
