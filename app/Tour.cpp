#include "app/Tour.h"

#include <imgui.h>
#include <imgui/backends/imgui_impl_opengl3.h>
#include <imgui/backends/imgui_impl_sdl.h>
#include <stb_image_write.h>

#include <cfloat>
#include <fstream>
#include <set>

#include "app/FrontEndGate.h"
#include "app/Runner.h"
#include "app/Script.h"
#include "app/View.h"
#include "app/render/Gl.h"
#include "game/RegisterAll.h"
#include "platform/DataFile.h"
#include "platform/Log.h"
#include "platform/Physics.h"
#include "platform/SceneObject.h"
#include "platform/Ui.h"
#include "platform/World.h"

namespace app {

namespace {

using nlohmann::json;

bool readVec3(const json& j, glm::vec3& out) {
    if (!j.is_array() || j.size() != 3) return false;
    for (int i = 0; i < 3; ++i) {
        if (!engine::jsonToFloat(j[size_t(i)], out[i])) return false;
    }
    return true;
}

// Popups answered the way a player who wants to get on would: "Later", "No", "Retry".
class TourHost : public engine::HeadlessHost {
public:
    bool showPopups = false;
    std::optional<int> popupAnswer(engine::PopupKind kind) override {
        if (showPopups) return std::nullopt;
        return kind == engine::PopupKind::Message ? 0 : 1;
    }
};

class OffscreenTarget {
public:
    ~OffscreenTarget() { release(); }
    unsigned framebuffer(int w, int h) {
        if (fbo_ && w == w_ && h == h_) return fbo_;
        release();
        w_ = w, h_ = h;
        glGenFramebuffers(1, &fbo_);
        glGenRenderbuffers(1, &color_);
        glGenRenderbuffers(1, &depth_);
        glBindRenderbuffer(GL_RENDERBUFFER, color_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
        glBindRenderbuffer(GL_RENDERBUFFER, depth_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return fbo_;
    }

private:
    void release() {
        if (!fbo_) return;
        glDeleteFramebuffers(1, &fbo_);
        glDeleteRenderbuffers(1, &color_);
        glDeleteRenderbuffers(1, &depth_);
        fbo_ = color_ = depth_ = 0;
    }
    GLuint fbo_ = 0, color_ = 0, depth_ = 0;
    int w_ = 0, h_ = 0;
};

bool writePicture(const std::string& file, unsigned fbo, int w, int h) {
    std::vector<unsigned char> pixels(size_t(w) * size_t(h) * 3);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    std::vector<unsigned char> flipped(pixels.size());
    for (int y = 0; y < h; ++y)
        std::copy_n(&pixels[size_t(h - 1 - y) * size_t(w) * 3], size_t(w) * 3,
                    &flipped[size_t(y) * size_t(w) * 3]);
    return stbi_write_png(file.c_str(), w, h, 3, flipped.data(), w * 3) != 0;
}

void drawFrame(View& view, engine::World& world, int w, int h, unsigned fbo) {
    view.beginFrame();
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(float(w), float(h));
    io.DisplayFramebufferScale = ImVec2(1, 1);
    io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
    ImGui::NewFrame();
    view.draw(world, w, h, ui::PointerState{}, true, 1.0f / 60.0f, fbo);
    ImGui::Render();
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(0, 0, w, h);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

json screenPoint(const render::View& v, glm::vec3 p) {
    glm::vec4 c = v.viewProj * glm::vec4(p, 1.0f);
    if (c.w <= 1e-4f) return nullptr;
    glm::vec2 ndc(c.x / c.w, c.y / c.w);
    if (std::abs(ndc.x) > 1 || std::abs(ndc.y) > 1) return nullptr;
    return json::array({(ndc.x * 0.5f + 0.5f) * float(v.width), (0.5f - ndc.y * 0.5f) * float(v.height)});
}

// What a test needs to find in the picture.
json describe(engine::World& world, const render::FramePlan* plan) {
    json d = json::object();
    d["scene"] = world.activeSceneName();
    if (plan && plan->hasCamera)
        if (engine::SceneObject* player = world.findWithTag("Player");
            player && player->activeInHierarchy()) {
            glm::vec3 p = player->transform().position();
            float feet = p.y;
            if (auto* capsule = player->getComponent<engine::CapsuleCollider>())
                feet -= capsule->height() * 0.5f * player->transform().lossyScale().y;
            glm::vec3 ground(p.x, std::max(feet, 0.0f) + 0.02f, p.z);
            d["player"] = screenPoint(plan->view, ground);
            if (plan->sun.present) {
                glm::vec3 away(-plan->sun.towardLight.x, 0, -plan->sun.towardLight.z);
                if (glm::length(away) > 1e-3f) {
                    away = glm::normalize(away);
                    glm::vec3 side(-away.z, 0, away.x);
                    d["shadowProbe"] = screenPoint(plan->view, ground + away * 1.0f);
                    d["lightProbe"] = screenPoint(plan->view, ground + side * 1.6f - away * 0.3f);
                }
            }
        }
    json texts = json::array();
    for (auto* t : world.findComponents<engine::Text>()) {
        if (!t->isActiveAndEnabled() || t->fontSize < 30 || t->visibleText().empty()) continue;
        auto* layout = t->sceneObject().getComponent<engine::RectLayout>();
        if (!layout) continue;
        engine::ScreenRect r = layout->screenRect();
        texts.push_back({{"path", t->sceneObject().path()},
                         {"text", t->visibleText()},
                         {"rect", {r.x, r.y, r.width, r.height}}});
    }
    d["texts"] = texts;
    return d;
}

}  // namespace

bool parseTour(const json& doc, const std::string& label, std::vector<TourShot>& shots, std::string& error) {
    if (!doc.is_object() || !doc.contains("shots") || !doc["shots"].is_array()) {
        error = label + ": expected {\"shots\": [...]}";
        return false;
    }
    for (auto& [key, value] : doc.items())
        if (key != "shots") {
            error = label + ": unknown key \"" + key + "\"";
            return false;
        }
    static const std::set<std::string> kKeys = {"name",  "scene",  "settings", "network", "popups",
                                                "steps", "camera", "hide",     "frames",  "sizes"};
    std::set<std::string> names;
    for (size_t i = 0; i < doc["shots"].size(); ++i) {
        const json& s = doc["shots"][i];
        std::string at = label + ": shots[" + std::to_string(i) + "]";
        auto fail = [&](const std::string& why) {
            error = at + ": " + why;
            return false;
        };
        if (!s.is_object()) return fail("expected an object");
        for (auto& [key, value] : s.items())
            if (!kKeys.count(key)) return fail("unknown field \"" + key + "\"");
        TourShot shot;
        if (!s.contains("name") || !s["name"].is_string() || s["name"].get<std::string>().empty())
            return fail("\"name\" must be a text");
        shot.name = s["name"];
        for (char c : shot.name)
            if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_'))
                return fail(
                    "\"name\" may hold letters, digits, '-' and '_' only (it names the picture files)");
        if (!names.insert(shot.name).second) return fail("a second shot named \"" + shot.name + "\"");
        at += " (" + shot.name + ")";
        if (!s.contains("scene") || !s["scene"].is_string())
            return fail("\"scene\" must be the name of a scene");
        shot.scene = s["scene"];
        if (s.contains("settings")) {
            if (!s["settings"].is_object()) return fail("\"settings\" must map keys to whole numbers");
            for (auto& [key, value] : s["settings"].items()) {
                int32_t v = 0;
                if (!engine::jsonToInt32(value, v))
                    return fail("settings." + key + ": expected a 32-bit whole number");
                shot.settings.emplace_back(key, v);
            }
        }
        if (s.contains("network")) {
            if (!s["network"].is_string() ||
                (s["network"] != "none" && s["network"] != "mobile" && s["network"] != "wifi"))
                return fail("\"network\" is none, mobile or wifi");
            shot.network = s["network"];
        }
        if (s.contains("popups")) {
            if (s["popups"] != "dismiss" && s["popups"] != "show")
                return fail("\"popups\" is dismiss or show");
            shot.showPopups = s["popups"] == "show";
        }
        if (s.contains("steps")) {
            if (!s["steps"].is_array()) return fail("\"steps\" must be an array of script steps");
            shot.steps = s["steps"];
            std::string scriptError;
            if (!Script::parse(json{{"steps", shot.steps}}, at, scriptError)) {
                error = scriptError;
                return false;
            }
        }
        if (s.contains("camera")) {
            const json& c = s["camera"];
            TourShot::Camera cam;
            bool fixed = c.is_object() && c.size() == 2 && c.contains("position") && c.contains("lookAt") &&
                         readVec3(c["position"], cam.position) && readVec3(c["lookAt"], cam.lookAt);
            bool follow = c.is_object() && c.size() == 2 && c.contains("follow") && c["follow"].is_string() &&
                          c.contains("offset") && readVec3(c["offset"], cam.position);
            if (!fixed && !follow)
                return fail(
                    "\"camera\" is {\"position\": [x, y, z], \"lookAt\": [x, y, z]} or {\"follow\": path, "
                    "\"offset\": [x, y, z]}");
            if (follow) {
                cam.follow = c["follow"];
                cam.lookAt = glm::vec3(0);
            }
            if (glm::length(cam.lookAt - cam.position) < 1e-3f)
                return fail("camera: the camera looks at its own position");
            shot.camera = cam;
        }
        if (s.contains("hide")) {
            if (!s["hide"].is_array()) return fail("\"hide\" must be an array of object paths");
            for (auto& h : s["hide"]) {
                if (!h.is_string()) return fail("\"hide\" must be an array of object paths");
                shot.hide.push_back(h);
            }
        }
        if (s.contains("frames")) {
            int32_t n = 0;
            if (!engine::jsonToInt32(s["frames"], n) || n < 1 || n > 600)
                return fail("\"frames\" is a whole number from 1 to 600");
            shot.frames = n;
        }
        if (s.contains("sizes")) {
            if (!s["sizes"].is_array() || s["sizes"].empty())
                return fail("\"sizes\" is a list of [width, height]");
            shot.sizes.clear();
            for (auto& z : s["sizes"]) {
                int32_t w = 0, h = 0;
                if (!z.is_array() || z.size() != 2 || !engine::jsonToInt32(z[0], w) ||
                    !engine::jsonToInt32(z[1], h) || w < 320 || h < 240 || w > 4096 || h > 4096)
                    return fail("\"sizes\" entries are [width, height] from 320x240 to 4096x4096");
                shot.sizes.emplace_back(w, h);
            }
        }
        shots.push_back(std::move(shot));
    }
    return true;
}

int runTour(const Options& options, const std::filesystem::path& exe, View& view) {
    const std::filesystem::path scenes = findScenesDir(options, exe);
    const std::filesystem::path listFile = scenes / "tour.json";
    std::string error;
    auto text = engine::readDataFile(listFile, engine::limits::kScriptFileBytes, error);
    std::optional<json> doc = text ? engine::parseJsonText(*text, listFile.string(), error) : std::nullopt;
    std::vector<TourShot> shots;
    if (!doc || !parseTour(*doc, listFile.string(), shots, error)) {
        engine::Log::error("Tour: " + error);
        return 2;
    }
    std::error_code ec;
    std::filesystem::create_directories(options.tour, ec);
    if (ec) {
        engine::Log::error("Tour: cannot make the folder " + options.tour + ": " + ec.message());
        return 1;
    }
    game::registerAll();
    const bool smoothing = view.renderer().smoothing();
    view.renderer().setSmoothing(true);  // pictures to look at: the best the renderer does
    OffscreenTarget target;
    json index = json::array();
    int status = 0;
    for (const TourShot& shot : shots) {
        if (stopRequested()) break;
        auto host = std::make_unique<TourHost>();
        TourHost* hostRaw = host.get();
        host->showPopups = shot.showPopups;
        host->network = networkFromOption(shot.network);
        host->width = 1920;  // as the headless runner plays (the shots set their own sizes)
        host->height = 1080;
        engine::World::Options wo;
        wo.host = std::move(host);
        wo.assetsRoot = scenes;
        wo.openSettings = false;  // in memory: a tour never touches the player's progress
        wo.deterministic = true;
        engine::World world(std::move(wo));
        for (auto& [key, value] : shot.settings) world.settings().setInt(key, value);
        const auto& list = world.assets().buildList();
        bool loaded = list.size() > 0 && world.loadSceneNow(list.at(0)->name);
        if (loaded && shot.scene != list.at(0)->name) {
            world.frame(1.0f / 60.0f);  // the first scene's services start, as in play
            loaded = world.loadSceneNow(shot.scene);
        }
        if (!loaded) {
            engine::Log::error("Tour: shot " + shot.name + ": the scene \"" + shot.scene + "\" did not load");
            status = 1;
            continue;
        }
        FrontEndGate gate(world);
        std::string scriptError;
        auto script = Script::parse(json{{"steps", shot.steps}}, "tour shot " + shot.name, scriptError);
        if (script) {
            ScriptResult r = script->run(gate, stopRequested);
            for (auto& f : r.failures) engine::Log::error("Tour: shot " + shot.name + ": " + f);
            if (!r.ok) status = 1;
        }
        for (auto& path : shot.hide)
            if (engine::SceneObject* o = world.findByPath(path))
                o->setActive(false);
            else
                engine::Log::warning("Tour: shot " + shot.name + ": nothing to hide at " + path);
        if (shot.camera) {
            glm::vec3 position = shot.camera->position, lookAt = shot.camera->lookAt;
            bool placed = true;
            if (!shot.camera->follow.empty()) {
                engine::SceneObject* target = world.findByPath(shot.camera->follow);
                if (!target) {
                    engine::Log::error("Tour: shot " + shot.name + ": no object " + shot.camera->follow +
                                       " for the camera to follow");
                    status = 1;
                    placed = false;
                } else {
                    lookAt = target->transform().position();
                    position += lookAt;
                }
            }
            if (placed) {
                engine::SceneObject& cam = world.createObject("TourCamera");
                cam.transform().setPosition(position);
                cam.transform().lookAt(lookAt);
                cam.addComponent<engine::Camera>().setDepth(1000);
            }
        }
        for (auto [w, h] : shot.sizes) {
            hostRaw->width = w;
            hostRaw->height = h;
            unsigned fbo = target.framebuffer(w, h);
            for (int i = 0; i < shot.frames; ++i) {
                gate.frame(1.0f / 60.0f);
                drawFrame(view, world, w, h, fbo);
            }
            std::string file = shot.name + "-" + std::to_string(w) + "x" + std::to_string(h) + ".png";
            if (!writePicture((std::filesystem::path(options.tour) / file).string(), fbo, w, h)) {
                engine::Log::error("Tour: cannot write " + file);
                status = 1;
                continue;
            }
            json entry = describe(world, view.lastPlan());
            entry["shot"] = shot.name;
            entry["file"] = file;
            entry["width"] = w;
            entry["height"] = h;
            index.push_back(entry);
            engine::Log::info("Tour: " + file);
        }
    }
    view.renderer().setSmoothing(smoothing);
    std::ofstream out(std::filesystem::path(options.tour) / "shots.json");
    out << index.dump(1) << "\n";
    if (!out) {
        engine::Log::error("Tour: cannot write shots.json in " + options.tour);
        status = 1;
    }
    return status;
}

}  // namespace app
