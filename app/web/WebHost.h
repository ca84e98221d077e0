#pragma once
// The browser page's host and its hooks into the page: addresses open in a new tab, the running
// platform is the phone's (from the browser), stored progress lives in the page's IndexedDB
// storage (a folder mounted by the page's start-up script) and reaches it whenever the game writes
// it and when the page is hidden; the page's visibility is the app going to the background.

#include <functional>
#include <memory>

#include "app/Options.h"
#include "platform/Device.h"
#include "platform/World.h"

namespace app {

class WebHost : public engine::DesktopHost {
public:
    // Opens http(s) and store addresses in a new tab, without giving it this page; refuses
    // script-bearing schemes (javascript:, data:, ...).
    void openUrl(const std::string& address) override;
    // Android or iOS when the browser runs on one (touch input then), otherwise WebGLPlayer.
    engine::RuntimePlatform platform() const override;
};

std::unique_ptr<engine::DesktopHost> webHost(const Options& options);

// From now on: onAway(true) when the page is hidden and onAway(false) when it is shown again;
// progress written to the storage folder is copied to the browser's storage after each write.
void watchPage(engine::World& world, std::function<void(bool away)> onAway);
// Called once per page frame, after the world's frame: the first frame is announced to the page,
// and a settings file written since the last copy is copied.
void afterPageFrame(engine::World& world);

}  // namespace app
