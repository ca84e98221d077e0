/*
 * Builds a fresh world for a shot, brings it to the wanted moment and reads the drawn frame back
 * from an offscreen framebuffer into a PNG file. runTour keeps a fixed order: settings, first
 * scene, wanted scene, script, hidden objects, camera, then the sizes, where the world steps
 * before the view draws it. The view and the offscreen target are shared by the shots, while the
 * world, gate and controls end with their shot. describe reads the world and the last render plan
 * right after the picture, so the positions in shots.json belong to it.
 */
#include "app/Tour.h"

#include <imgui.h>
#include <imgui/backends/imgui_impl_opengl3.h>
#include <imgui/backends/imgui_impl_sdl.h>

#include <cfloat>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <set>

#include "app/Controls.h"
#include "app/FrontEndGate.h"
#include "app/PngFile.h"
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

// Processor time used by the process so far, summed over its threads. The difference between two
// calls is what counts; with several busy threads it can grow faster than the clock on the wall.
double processorSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

using nlohmann::json;

// Popups answered the way a player who wants to get on would: "Later", "No", "Retry".
class TourHost : public engine::HeadlessHost {
public:
    bool showPopups = false;
    std::optional<int> popupAnswer(engine::PopupKind kind) override {
        if (showPopups) return std::nullopt;
        return kind == engine::PopupKind::Message ? 0 : 1;
    }
};

// A framebuffer with colour and depth storage that is kept from picture to picture and rebuilt
// when the size changes. It owns its GL names, so the GL context must still be current when it is
// destroyed.
class OffscreenTarget {
public:
    ~OffscreenTarget() { release(); }
    unsigned framebuffer(int w, int h) {
        // A returned name holds until a call with another size, which deletes it. Callers ask
        // again for each size instead of keeping it.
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
        // Zero means nothing was made yet, so a tour without pictures makes no GL call here.
        if (!fbo_) return;
        glDeleteFramebuffers(1, &fbo_);
        glDeleteRenderbuffers(1, &color_);
        glDeleteRenderbuffers(1, &depth_);
        fbo_ = color_ = depth_ = 0;
    }
    GLuint fbo_ = 0, color_ = 0, depth_ = 0;
    int w_ = 0, h_ = 0;
};

// Reads the framebuffer back as RGB, three bytes a pixel, and writes it as a PNG. The pixels must
// be read before another frame is drawn into the same framebuffer.
bool writePicture(const std::string& file, unsigned fbo, int w, int h, std::string& error) {
    std::vector<unsigned char> pixels(size_t(w) * size_t(h) * 3);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    // GL pads rows to 4 bytes by default. A picture 321 wide has rows of 963 bytes, which would be
    // stored as 964 and run past the end of the buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    std::vector<unsigned char> flipped(pixels.size());
    // GL delivers the bottom row first and a PNG starts at the top, so the rows are turned over:
    // at a height of 720, row 0 comes from row 719.
    for (int y = 0; y < h; ++y)
        std::copy_n(&pixels[size_t(h - 1 - y) * size_t(w) * 3], size_t(w) * 3,
                    &flipped[size_t(y) * size_t(w) * 3]);
    return writePng(file, w, h, flipped.data(), error);
}

// Draws one frame of the world and the Dear ImGui interface over it into fbo. The view draws
// between ImGui::NewFrame and ImGui::Render, since what it adds to the interface must fall within
// that frame.
void drawFrame(View& view, engine::World& world, int w, int h, unsigned fbo) {
    view.beginFrame();
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGuiIO& io = ImGui::GetIO();
    // The SDL backend has just filled these in from the window, so they are replaced after its
    // call and before ImGui::NewFrame reads them. The picture's size counts here, not the
    // window's. A mouse at -FLT_MAX is Dear ImGui's way of saying there is none, so nothing looks
    // hovered in a picture.
    io.DisplaySize = ImVec2(float(w), float(h));
    io.DisplayFramebufferScale = ImVec2(1, 1);
    io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
    ImGui::NewFrame();
    view.draw(world, w, h, ui::PointerState{}, true, 1.0f / 60.0f, fbo);
    ImGui::Render();
    // Bound again, with its viewport, so that the interface lands in the same picture whatever
    // view.draw left bound.
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(0, 0, w, h);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Projects a world point to pixels counted from the top left corner, or gives null when it is out
// of the picture. At 1280x720 the middle of the view, (0, 0) after the division, becomes (640,
// 360); a y of 1 becomes 0, the top edge.
json screenPoint(const render::View& v, glm::vec3 p) {
    glm::vec4 c = v.viewProj * glm::vec4(p, 1.0f);
    // A point at or behind the camera has w near or below zero. Dividing by it would blow up or
    // mirror the point into the picture.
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
            // The position is taken as the middle of the capsule, so the feet are half its scaled
            // height lower: a capsule 2 high at y 1 stands at 0. Without a capsule the position
            // itself serves.
            float feet = p.y;
            if (auto* capsule = player->getComponent<engine::CapsuleCollider>())
                feet -= capsule->height() * 0.5f * player->transform().lossyScale().y;
            // Kept at or above y 0 and raised by 0.02, so that the point lies just over the ground
            // and not within it.
            glm::vec3 ground(p.x, std::max(feet, 0.0f) + 0.02f, p.z);
            d["player"] = screenPoint(plan->view, ground);
            if (plan->sun.present) {
                // The level direction in which the player's shadow falls, opposite to the sun.
                // With the sun straight overhead it has no length and can't be normalized, so both
                // probes are left out.
                glm::vec3 away(-plan->sun.towardLight.x, 0, -plan->sun.towardLight.z);
                if (glm::length(away) > 1e-3f) {
                    away = glm::normalize(away);
                    // At right angles to the shadow. With away (0, 0, 1), side is (-1, 0, 0): the
                    // shadow probe is 1 along z from the feet, and the light probe is at (-1.6, 0,
                    // -0.3) from them, to the side and a little towards the sun.
                    glm::vec3 side(-away.z, 0, away.x);
                    d["shadowProbe"] = screenPoint(plan->view, ground + away * 1.0f);
                    d["lightProbe"] = screenPoint(plan->view, ground + side * 1.6f - away * 0.3f);
                }
            }
        }
    json texts = json::array();
    for (auto* t : world.findComponents<engine::Text>()) {
        // Small print is left out: a text counts from font size 30, when it is active and has
        // something to show.
        if (!t->isActiveAndEnabled() || t->fontSize < 30 || t->visibleText().empty()) continue;
        auto* layout = t->sceneObject().getComponent<engine::RectLayout>();
        if (!layout) continue;
        engine::ScreenRect r = layout->screenRect();
        texts.push_back({{"path", t->sceneObject().path()},
                         {"text", t->visibleText()},
                         {"rect", {r.x, r.y, r.width, r.height}}});
    }
    d["texts"] = texts;
    // The buttons a player can press, where they are on the screen (a test checks that each screen
    // keeps them whole and apart at every size).
    json buttons = json::array();
    for (auto* b : world.findComponents<engine::Button>()) {
        if (!b->isActiveAndEnabled() || !b->isPressable()) continue;
        auto* layout = b->sceneObject().getComponent<engine::RectLayout>();
        if (!layout) continue;
        engine::ScreenRect r = layout->screenRect();
        buttons.push_back({{"path", b->sceneObject().path()}, {"rect", {r.x, r.y, r.width, r.height}}});
    }
    d["buttons"] = buttons;
    return d;
}

}  // namespace

// An unusable list ends the tour with 2 before a folder or picture is made, and a folder that
// can't be made ends it with 1. From then on a failure sets status to 1 and the tour goes on, so
// one bad shot doesn't cost the others.
int runTour(const Options& options, const std::filesystem::path& exe, View& view) {
    const std::filesystem::path scenes = findScenesDir(options, exe);
    const std::filesystem::path listFile =
        options.tourShots.empty() ? scenes / "tour.json" : std::filesystem::path(options.tourShots);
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
    // Pictures to look at: the best the renderer does, unless asked for otherwise (a measurement).
    if (!options.has("--antialiasing")) view.renderer().setSmoothing(true);
    OffscreenTarget target;
    json index = json::array();
    int status = 0;
    for (const TourShot& shot : shots) {
        // Asked between shots, and by the script while it runs. Breaking out instead of returning
        // still restores the smoothing and writes the index of the pictures taken so far.
        if (stopRequested()) break;
        auto host = std::make_unique<TourHost>();
        // The world takes over the host below, but its size has to follow the shot's sizes later.
        // This pointer must not be used after the world is gone.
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
        // Stored before the first load, so that code run while a scene loads or starts already
        // finds them.
        for (auto& [key, value] : shot.settings) world.settings().setInt(key, value);
        const auto& list = world.assets().buildList();
        bool loaded = list.size() > 0 && world.loadSceneNow(list.at(0)->name);
        // A shot of the first scene itself needs no second load and no extra frame. If the first
        // load failed, loaded stays false and this step is skipped.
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
        // The shot's keys and pad buttons go through the player's controls, and the interface
        // shows what they leave: the focus, the keys of the buttons, the pads held.
        Controls controls(gate);
        // The view outlives the shot and the controls don't. This guard takes the pointer out of
        // the interface however the iteration ends, and being declared after controls it is
        // destroyed before them.
        struct Shown {
            ui::Interface& interface;
            ~Shown() { interface.setControls(nullptr); }
        } shown{view.interface()};
        view.interface().setControls(&controls);
        std::string scriptError;
        auto script = Script::parse(json{{"steps", shot.steps}}, "tour shot " + shot.name, scriptError);
        if (script) {
            // Failed steps are logged and turn the exit status to 1, yet the picture is still
            // taken and shows where the script got to.
            ScriptResult r = script->run(gate, controls, stopRequested);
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
                    // Here position held an offset: with (0, 3, -5) and the object at (10, 0, 20)
                    // the camera stands at (10, 3, 15). The object is read once, after the script,
                    // so the camera doesn't move along during the frames that follow.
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
        // The sizes share one running world, so a later picture shows a later moment: with 3
        // frames a size, the second is taken 3 frames after the first, plus the measured frames if
        // there are some.
        for (auto [w, h] : shot.sizes) {
            // Set before the frames run, so that the interface is laid out for the size of the
            // picture and not for the previous one.
            hostRaw->width = w;
            hostRaw->height = h;
            unsigned fbo = target.framebuffer(w, h);
            for (int i = 0; i < shot.frames; ++i) {
                // The controls go first so that the world's step sees their input, and the drawing
                // last so that it shows the result of that step.
                controls.beforeFrame(1.0f / 60.0f);
                gate.frame(1.0f / 60.0f);
                drawFrame(view, world, w, h, fbo);
            }
            std::string file = shot.name + "-" + std::to_string(w) + "x" + std::to_string(h) + ".png";
            std::string pictureError;
            if (!writePicture((std::filesystem::path(options.tour) / file).string(), fbo, w, h,
                              pictureError)) {
                engine::Log::error("Tour: " + pictureError);
                status = 1;
                // A picture that couldn't be written gets no entry in the index; the remaining
                // sizes are still tried.
                continue;
            }
            // No frame may run between writing the picture and this call, or the rectangles would
            // no longer match it.
            json entry = describe(world, view.lastPlan());
            entry["shot"] = shot.name;
            entry["file"] = file;
            entry["width"] = w;
            entry["height"] = h;
            // Timed at the first size alone, and after the picture is written, so that neither
            // reading back nor compressing it counts.
            if (shot.measure > 0 && w == shot.sizes.front().first && h == shot.sizes.front().second) {
                // What a frame costs here: the world and its picture, the pictures waited for.
                // The processor time of the whole program (a software renderer's threads
                // included) tells the cost apart from other programs sharing the cores.
                auto start = std::chrono::steady_clock::now();
                double cpuStart = processorSeconds();
                for (int i = 0; i < shot.measure; ++i) {
                    gate.frame(1.0f / 60.0f);
                    drawFrame(view, world, w, h, fbo);
                    // GL may merely queue its commands. Without this wait the clock could stop
                    // before the last pictures were drawn.
                    glFinish();
                }
                double seconds =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                // Processor seconds shared out over the frames: 1.5 s for 300 frames is 5 ms each.
                // shot.measure is above 0 in this branch, so the division holds.
                double cpuMs = (processorSeconds() - cpuStart) * 1000.0 / shot.measure;
                double fps = seconds > 0 ? shot.measure / seconds : 0;
                entry["fps"] = fps;
                entry["cpuMsPerFrame"] = cpuMs;
                auto st = view.renderer().stats();
                char line[240];
                std::snprintf(line, sizeof line,
                              "Tour: shot %s: %d frames at %dx%d in %.2f s (%.1f frames per second; %d "
                              "draws, %d triangles; %.2f ms of processor time per frame)",
                              shot.name.c_str(), shot.measure, w, h, seconds, fps, st.drawCalls, st.triangles,
                              cpuMs);
                engine::Log::info(line);
            }
            index.push_back(entry);
            engine::Log::info("Tour: " + file);
        }
    }
    // The renderer belongs to the caller's view, so its smoothing goes back to what it was before
    // the tour.
    view.renderer().setSmoothing(smoothing);
    std::string indexError;
    engine::OutputFile out =
        engine::openOutputFile(std::filesystem::path(options.tour) / "shots.json", indexError);
    // Written even when no picture succeeded; the index is then an empty array.
    const std::string indexText = index.dump(1) + "\n";
    if (!out || std::fwrite(indexText.data(), 1, indexText.size(), out.get()) != indexText.size() ||
        std::fclose(out.release()) != 0) {
        engine::Log::error("Tour: " +
                           (indexError.empty() ? "cannot write shots.json in " + options.tour : indexError));
        status = 1;
    }
    return status;
}

}  // namespace app
