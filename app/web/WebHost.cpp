#include "app/web/WebHost.h"

#include "app/Desktop.h"
#include "app/UiInput.h"
#include "app/web/Addresses.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <filesystem>
#include <string>

#include "platform/Log.h"
#include "platform/Ui.h"

namespace app {

namespace {

// clang-format off
EM_JS(void, nanadayOpenInNewTab, (const char* address), {
    const opened = window.open(UTF8ToString(address), "_blank", "noopener,noreferrer");
    if (opened) opened.opener = null;
});

EM_JS(int, nanadayPlatform, (), {
    const ua = (typeof navigator !== "undefined" && navigator.userAgent) || "";
    if (/Android/i.test(ua)) return 2;
    if (/iPhone|iPad|iPod/.test(ua) || (/Macintosh/.test(ua) && navigator.maxTouchPoints > 1)) return 3;
    return 4;
});

// Copies the storage folder to IndexedDB; a copy asked for while one runs follows it.
EM_JS(void, nanadayPersist, (), {
    if (typeof Module.nanadayPersist === "function") Module.nanadayPersist();
});

EM_JS(void, nanadayFirstFrame, (), {
    if (typeof Module.nanadayFirstFrame === "function") Module.nanadayFirstFrame();
});
// clang-format on

std::function<void(bool)> gOnAway;
engine::World* gWatched = nullptr;
std::filesystem::file_time_type gCopiedTime{};
std::uintmax_t gCopiedSize = 0;
bool gFirstFrameSeen = false;

void persistSettings(engine::World& world) {
    world.settings().flush();
    std::error_code ec;
    auto file = world.settings().filePath();
    if (file.empty()) return;
    auto time = std::filesystem::last_write_time(file, ec);
    if (ec) return;
    auto size = std::filesystem::file_size(file, ec);
    gCopiedTime = time;
    gCopiedSize = ec ? 0 : size;
    nanadayPersist();
}

EM_BOOL onVisibility(int, const EmscriptenVisibilityChangeEvent* e, void*) {
    // Hidden is the phone's home button: the progress is written out then, as a phone does.
    if (e->hidden && gWatched) persistSettings(*gWatched);
    if (gOnAway) gOnAway(e->hidden != 0);
    return EM_FALSE;
}

const char* onUnload(int, const void*, void*) {
    if (gWatched) persistSettings(*gWatched);
    return nullptr;  // no "leave the page?" question
}

}  // namespace

void WebHost::openUrl(const std::string& address) {
    if (!openableInBrowser(address)) {
        engine::Log::error("Open URL refused: \"" + address + "\"");
        return;
    }
    engine::Log::info("Open URL: " + address);
    nanadayOpenInNewTab(address.c_str());
}

engine::RuntimePlatform WebHost::platform() const {
    switch (nanadayPlatform()) {
        case 2:
            return engine::RuntimePlatform::Android;
        case 3:
            return engine::RuntimePlatform::IPhonePlayer;
        default:
            return engine::RuntimePlatform::WebGLPlayer;
    }
}

std::unique_ptr<engine::DesktopHost> webHost(const Options& options) {
    auto host = std::make_unique<WebHost>();
    // The folder the page mounts its IndexedDB storage on (see pre.js).
    host->saveDir =
        options.saveDir.empty() ? std::filesystem::path("/nanaday") : std::filesystem::path(options.saveDir);
    host->network = engine::parseNetworkMode(options.network).value_or(engine::NetworkMode::Auto);
    return host;
}

void watchPage(engine::World& world, std::function<void(bool away)> onAway) {
    gWatched = &world;
    gOnAway = std::move(onAway);
    emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, onVisibility);
    emscripten_set_beforeunload_callback(nullptr, onUnload);
    // A file the start-up moved aside (unusable) is copied out now, not at the next save.
    nanadayPersist();
}

void afterPageFrame(engine::World& world) {
    if (!gFirstFrameSeen) {
        gFirstFrameSeen = true;
        nanadayFirstFrame();
    }
    std::error_code ec;
    auto file = world.settings().filePath();
    if (file.empty()) return;
    auto time = std::filesystem::last_write_time(file, ec);
    if (ec) return;
    auto size = std::filesystem::file_size(file, ec);
    if (time != gCopiedTime || (!ec && size != gCopiedSize)) persistSettings(world);
}

}  // namespace app

// For the page's tests and tools: what is on the screen, read from the UI model.
extern "C" {

EMSCRIPTEN_KEEPALIVE const char* nanaday_scene_name() {
    static std::string name;
    engine::World* w = engine::World::current();
    name = w ? w->activeSceneName() : std::string();
    return name.c_str();
}

// "x y width height" of the laid-out object at path, in device pixels from the top left; empty when
// there is none or it is not shown.
EMSCRIPTEN_KEEPALIVE const char* nanaday_rect(const char* path) {
    static std::string out;
    out.clear();
    engine::World* w = engine::World::current();
    engine::SceneObject* o = w && path ? w->findByPath(path) : nullptr;
    if (!o) o = w && path ? w->find(path) : nullptr;
    if (!o || !o->activeInHierarchy()) return out.c_str();
    if (auto* layout = o->getComponent<engine::RectLayout>()) {
        engine::ScreenRect r = layout->screenRect();
        out = std::to_string(r.x) + " " + std::to_string(r.y) + " " + std::to_string(r.width) + " " +
              std::to_string(r.height);
    }
    return out.c_str();
}

// "x y" of a point where a tap reaches the laid-out object at path (the middle of the part of it
// nothing covers), in device pixels from the top left; empty when no tap can reach it now.
EMSCRIPTEN_KEEPALIVE const char* nanaday_tap_point(const char* path) {
    static std::string out;
    out.clear();
    engine::World* w = engine::World::current();
    engine::SceneObject* o = w && path ? w->findByPath(path) : nullptr;
    auto* layout = o && o->activeInHierarchy() ? o->getComponent<engine::RectLayout>() : nullptr;
    if (!layout) return out.c_str();
    engine::ScreenRect r = layout->screenRect();
    float sx = 0, sy = 0;
    int n = 0;
    for (int i = 1; i < 10; ++i)
        for (int j = 1; j < 10; ++j) {
            engine::Vec2 p(r.x + r.width * float(i) / 10.0f, r.y + r.height * float(j) / 10.0f);
            if (!app::reachesElement(*w, p, *o)) continue;
            sx += p.x, sy += p.y, ++n;
        }
    if (n == 0) return out.c_str();
    engine::Vec2 mid(sx / float(n), sy / float(n));
    if (!app::reachesElement(*w, mid, *o)) {  // an L-shaped free part: take a free grid point instead
        for (int i = 1; i < 10 && n; ++i)
            for (int j = 1; j < 10; ++j) {
                engine::Vec2 p(r.x + r.width * float(i) / 10.0f, r.y + r.height * float(j) / 10.0f);
                if (app::reachesElement(*w, p, *o)) {
                    mid = p;
                    n = 0;
                    break;
                }
            }
    }
    out = std::to_string(mid.x) + " " + std::to_string(mid.y);
    return out.c_str();
}

// "x y z" world position of the object at path; empty when there is none.
EMSCRIPTEN_KEEPALIVE const char* nanaday_position(const char* path) {
    static std::string out;
    out.clear();
    engine::World* w = engine::World::current();
    engine::SceneObject* o = w && path ? w->findByPath(path) : nullptr;
    if (!o) return out.c_str();
    engine::Vec3 p = o->transform().position();
    out = std::to_string(p.x) + " " + std::to_string(p.y) + " " + std::to_string(p.z);
    return out.c_str();
}

// The same for a button of an overlay the window draws ("ad/Close", "popup/0").
EMSCRIPTEN_KEEPALIVE const char* nanaday_overlay_button(const char* name) {
    static std::string out;
    out.clear();
    if (auto a = app::overlayButton(name ? name : ""))
        out = std::to_string(a->x) + " " + std::to_string(a->y) + " " + std::to_string(a->width) + " " +
              std::to_string(a->height);
    return out.c_str();
}
}
