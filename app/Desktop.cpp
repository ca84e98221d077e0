// Desktop front end. The engine knows nothing of this file: it reads the world to draw it and
// feeds input through the same calls the headless runner uses.
//
// Rendering: one flat-shaded pass over the enabled mesh renderers, seen from the main camera (or
// the first enabled camera), lit by the first light; primitive meshes are built once. The UI
// model is drawn with Dear ImGui's draw lists at the rectangles its layouts give; popups and open
// test ads are ImGui windows over everything.

#define GL_GLEXT_PROTOTYPES 1
#include "app/Desktop.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL.h>
#include <imgui.h>
#include <imgui/backends/imgui_impl_opengl3.h>
#include <imgui/backends/imgui_impl_sdl.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <map>

#include "app/FrontEndGate.h"
#include "app/GameWorld.h"
#include "app/Runner.h"
#include "app/render/FramePlan.h"
#include "app/render/Pose.h"
#include "app/render/Renderer.h"
#include "app/Script.h"
#include "app/UiInput.h"
#include "app/audio/GameAudio.h"
#include "app/audio/SdlDevice.h"
#include "platform/AdsSdk.h"
#include "platform/Device.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/NavMarkers.h"
#include "platform/Popups.h"
#include "platform/Rendering.h"
#include "platform/Ui.h"
#include "platform/World.h"

namespace app {

namespace {

using engine::Vec3;

ImU32 toImColor(const engine::Color& c, float alpha = 1.0f) {
    return ImGui::GetColorU32(ImVec4(c.r, c.g, c.b, c.a * alpha));
}

// Draws the UI model and turns clicks into presses; app/UiInput decides which element a click
// reaches (the topmost), and answers pointer-over-UI.
class UiPainter {
public:
    // acceptInput is false while the game is covered (a full-screen ad): it is drawn, not touched.
    void draw(engine::World& world, bool acceptInput) {
        // Under ImGui's windows: popups and ads lie on top of the interface.
        ImDrawList* dl = ImGui::GetBackgroundDrawList();
        ImGuiIO& io = ImGui::GetIO();
        acceptInput = acceptInput && !io.WantCaptureMouse;
        engine::Vec2 mouse(io.MousePos.x, io.MousePos.y);
        // Only the topmost element under the pointer takes a click; it is pressed after drawing,
        // since a press may change the hierarchy being walked.
        bool released = acceptInput && ImGui::IsMouseReleased(0);
        // An open drop-down list takes the next click, wherever it lands.
        bool listTook = released && dropdownClick(mouse);
        engine::Button* pressed = released && !listTook ? buttonAt(world, mouse) : nullptr;
        engine::Dropdown* opened = nullptr;
        if (released && !listTook && !pressed)
            if (PointerTarget t = pointerTarget(world, mouse); t.element)
                opened = t.element->getComponent<engine::Dropdown>();
        forEachElement(world, [&](engine::SceneObject& o, const engine::ScreenRect& r) {
            float alpha = engine::CanvasGroup::effectiveAlpha(o);
            ImVec2 a(r.x, r.y), b(r.x + r.width, r.y + r.height);
            if (auto* img = o.getComponent<engine::Image>(); img && img->enabled())
                dl->AddRectFilled(a, b, toImColor(img->color, alpha), 6.0f);
            if (auto* button = o.getComponent<engine::Button>(); button && button->isActiveAndEnabled()) {
                bool hover = r.contains(mouse);
                dl->AddRect(a, b, ImGui::GetColorU32(ImVec4(0, 0, 0, hover ? 0.9f : 0.4f)), 6.0f, 0, 2.0f);
            }
            if (auto* text = o.getComponent<engine::Text>(); text && text->isActiveAndEnabled()) {
                std::string shown = text->visibleText();
                float size = float(std::max(text->fontSize, 8));
                ImVec2 extent = ImGui::GetFont()->CalcTextSizeA(size, r.width, r.width, shown.c_str());
                ImVec2 at(r.x + (r.width - extent.x) * 0.5f, r.y + (r.height - extent.y) * 0.5f);
                dl->AddText(ImGui::GetFont(), size, at, toImColor(text->color, alpha), shown.c_str(), nullptr,
                            r.width);
            }
            if (auto* car = o.getComponent<engine::CarControls>(); car && car->acting())
                drawCarControls(*car, r, mouse, dl, acceptInput && reachesElement(world, mouse, o));
            if (auto* stick = o.getComponent<engine::Joystick>(); stick && stick->acceptsInput()) {
                ImVec2 c(r.x + r.width / 2, r.y + r.height / 2);
                float radius = std::min(r.width, r.height) / 2;
                bool grab = ImGui::IsMouseClicked(0) && acceptInput && reachesElement(world, mouse, o);
                if (ImGui::IsMouseDown(0) && acceptInput && (grab || dragging_ == stick)) {
                    dragging_ = stick;
                    stick->drag({(mouse.x - c.x) / radius, (c.y - mouse.y) / radius});
                } else if (dragging_ == stick) {
                    stick->release();
                    dragging_ = nullptr;
                }
                dl->AddCircleFilled(
                    ImVec2(c.x + stick->horizontal() * radius, c.y - stick->vertical() * radius),
                    radius * 0.4f, ImGui::GetColorU32(ImVec4(1, 1, 1, 0.8f)));
            }
            if (auto* list = o.getComponent<engine::Dropdown>(); list && list->isActiveAndEnabled()) {
                std::string shown = list->selectedText() + "  v";
                ImVec2 extent = ImGui::GetFont()->CalcTextSizeA(kListFont, FLT_MAX, 0, shown.c_str());
                dl->AddRectFilled(a, b, toImColor(engine::Color{1, 1, 1, 1}, alpha), 6.0f);
                dl->AddRect(a, b, ImGui::GetColorU32(ImVec4(0, 0, 0, r.contains(mouse) ? 0.9f : 0.5f)), 6.0f,
                            0, 2.0f);
                dl->AddText(ImGui::GetFont(), kListFont, ImVec2(r.x + 12, r.y + (r.height - extent.y) / 2),
                            ImGui::GetColorU32(ImVec4(0, 0, 0, alpha)), shown.c_str());
            }
        });
        drawOpenList(dl, mouse);
        if (pressed) pressed->click();
        if (opened) open_ = engine::Ref<engine::Dropdown>(opened);
    }

    // The entries of the open drop-down list, under its box; the entry under the pointer lit.
    std::vector<engine::ScreenRect> entryRects() const {
        std::vector<engine::ScreenRect> out;
        engine::Dropdown* list = open_.get();
        auto* layout = list && list->isActiveAndEnabled()
                           ? list->sceneObject().getComponent<engine::RectLayout>()
                           : nullptr;
        if (!layout) return out;
        engine::ScreenRect r = layout->screenRect();
        for (size_t i = 0; i < list->options.size(); ++i)
            out.push_back({r.x, r.y + r.height * float(i + 1), r.width, r.height});
        return out;
    }
    void drawOpenList(ImDrawList* dl, engine::Vec2 mouse) {
        auto rects = entryRects();
        for (size_t i = 0; i < rects.size(); ++i) {
            const engine::ScreenRect& e = rects[i];
            ImVec2 a(e.x, e.y), b(e.x + e.width, e.y + e.height);
            bool lit = e.contains(mouse) || int(i) == open_->value;
            dl->AddRectFilled(
                a, b, ImGui::GetColorU32(lit ? ImVec4(0.85f, 0.92f, 1, 1) : ImVec4(0.97f, 0.97f, 0.97f, 1)));
            dl->AddRect(a, b, ImGui::GetColorU32(ImVec4(0, 0, 0, 0.3f)));
            const char* text = open_->options[i].c_str();
            ImVec2 extent = ImGui::GetFont()->CalcTextSizeA(kListFont, FLT_MAX, 0, text);
            dl->AddText(ImGui::GetFont(), kListFont, ImVec2(e.x + 12, e.y + (e.height - extent.y) / 2),
                        ImGui::GetColorU32(ImVec4(0, 0, 0, 1)), text);
        }
    }
    // A click while a list is open: an entry chooses it; anywhere else only closes the list.
    bool dropdownClick(engine::Vec2 mouse) {
        if (!open_) return false;
        auto rects = entryRects();
        engine::Ref<engine::Dropdown> list = open_;
        open_ = {};
        for (size_t i = 0; i < rects.size(); ++i)
            if (rects[i].contains(mouse)) {
                list->setValue(int(i));
                break;
            }
        return !rects.empty();
    }
    // Four pads (left, right, brake, gas) across the controls' rectangle, plus the arrow keys and
    // W, A, S, D.
    static void drawCarControls(engine::CarControls& car, const engine::ScreenRect& r, engine::Vec2 mouse,
                                ImDrawList* dl, bool reachable) {
        const char* labels[4] = {"<", ">", "Brake", "Gas"};
        bool held[4] = {};
        float w = r.width / 4;
        for (int k = 0; k < 4; ++k) {
            engine::ScreenRect pad{r.x + w * float(k), r.y, w - 6, r.height};
            held[k] = reachable && ImGui::IsMouseDown(0) && pad.contains(mouse);
            dl->AddRectFilled(ImVec2(pad.x, pad.y), ImVec2(pad.x + pad.width, pad.y + pad.height),
                              ImGui::GetColorU32(ImVec4(0.1f, 0.1f, 0.1f, held[k] ? 0.8f : 0.45f)), 8.0f);
            dl->AddText(ImVec2(pad.x + 10, pad.y + pad.height / 2 - 8), ImGui::GetColorU32(ImVec4(1, 1, 1, 1)), labels[k]);
        }
        auto key = [](const char* a, const char* b) { return engine::Input::getKey(a) || engine::Input::getKey(b); };
        bool left = held[0] || key("left", "a"), right = held[1] || key("right", "d");
        bool brake = held[2] || key("down", "s"), gas = held[3] || key("up", "w");
        car.setSteering(left == right ? 0.0f : (right ? 1.0f : -1.0f));
        car.setThrottle(gas ? 1.0f : 0.0f);
        car.setBrake(brake ? 1.0f : 0.0f);
    }

private:
    engine::Joystick* dragging_ = nullptr;
    engine::Ref<engine::Dropdown> open_;
    static constexpr float kListFont = 28.0f;
};

// Labels in the 3D scene (door numbers) and navigation markers, projected with the scene's camera.
void drawWorldLabels(engine::World& world, int width, int height) {
    engine::Camera* cam = engine::Camera::main();
    if (!cam) {
        auto all = engine::Camera::allCameras();
        cam = all.empty() ? nullptr : all.front();
    }
    ImDrawList* dl = ImGui::GetBackgroundDrawList();
    if (cam) {
        const engine::Transform& ct = cam->transform();
        glm::mat4 view = glm::lookAtLH(ct.position(), ct.position() + ct.forward(), ct.up());
        glm::mat4 proj = glm::perspectiveLH_NO(glm::radians(cam->fieldOfView()), float(width) / float(std::max(height, 1)),
                                               cam->nearClipPlane(), cam->farClipPlane());
        for (auto* t : world.findComponents<engine::Text3D>()) {
            if (!t->isActiveAndEnabled() || t->text().empty()) continue;
            glm::vec4 clip = proj * view * glm::vec4(t->transform().position(), 1.0f);
            if (clip.w <= 0.01f) continue;
            ImVec2 at((clip.x / clip.w * 0.5f + 0.5f) * float(width), (0.5f - clip.y / clip.w * 0.5f) * float(height));
            dl->AddText(ImGui::GetFont(), 28.0f, at, toImColor(t->color()), t->text().c_str());
        }
    }
    for (auto* system : world.findComponents<engine::NavigationMarkerSystem>()) {
        if (!system->isActiveAndEnabled()) continue;
        for (const auto& m : system->markers()) {
            if (!m.inFront) continue;
            ImVec2 at(m.screen.x, m.screen.y);
            dl->AddCircleFilled(at, 9.0f, ImGui::GetColorU32(ImVec4(1.0f, 0.85f, 0.1f, 0.9f)));
            char text[32];
            std::snprintf(text, sizeof text, "%.0f m", m.distance);
            dl->AddText(ImVec2(at.x + 12, at.y - 8), ImGui::GetColorU32(ImVec4(1, 1, 1, 1)), text);
        }
    }
}

void drawOverlays(engine::World& world) {
    if (auto* popups = world.findModule<engine::PopupModule>()) {
        for (const auto& p : popups->openPopups()) {
            ImVec2 ds = ImGui::GetIO().DisplaySize;
            ImGui::SetNextWindowPos(ImVec2(ds.x * 0.5f, ds.y * 0.5f), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
            std::string id = p.title + "##popup" + std::to_string(p.id);
            ImGui::Begin(id.c_str(), nullptr, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoCollapse);
            ImGui::TextWrapped("%s", p.message.c_str());
            for (size_t i = 0; i < p.buttons.size(); ++i) {
                if (i) ImGui::SameLine();
                std::string label = (p.buttons[i].empty() ? std::string(" ") : p.buttons[i]) + "##" + std::to_string(i);
                if (ImGui::Button(label.c_str())) popups->answer(int(i), p.id);
            }
            ImGui::End();
        }
    }
    if (auto* ads = world.findModule<engine::AdsTestNetwork>()) {
        // Banners over the interface, full-screen ads over everything.
        ImDrawList* dl = ImGui::GetBackgroundDrawList();
        for (auto& b : ads->visibleBanners()) {
            engine::Banner::Rect r = b->rect();
            ImVec2 a(float(r.x), float(r.y)), z(float(r.x + r.width), float(r.y + r.height));
            dl->AddRectFilled(a, z, ImGui::GetColorU32(ImVec4(0.96f, 0.96f, 0.96f, 1)));
            dl->AddRect(a, z, ImGui::GetColorU32(ImVec4(0.2f, 0.2f, 0.2f, 1)), 0, 0, 2.0f);
            std::string label = b->label();
            ImVec2 extent = ImGui::CalcTextSize(label.c_str());
            dl->AddText(ImVec2(a.x + (float(r.width) - extent.x) / 2, a.y + (float(r.height) - extent.y) / 2),
                        ImGui::GetColorU32(ImVec4(0.1f, 0.1f, 0.1f, 1)), label.c_str());
        }
        if (!ads->openAds().empty()) {
            ImGuiIO& io = ImGui::GetIO();
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(io.DisplaySize);
            ImGui::Begin("Test ad", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
            ImGui::SetWindowFontScale(2.0f);
            ImGui::Text("Test ad");
            ImGui::Text("This full-screen ad comes from the offline test network.");
            if (ImGui::Button("Close")) ads->closeAd();
            ImGui::End();
        }
    }
}

std::string keyName(SDL_Keycode k) {
    std::string n = SDL_GetKeyName(k);
    std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return n;
}

bool screenshot(const std::string& file, int width, int height) {
    std::vector<unsigned char> pixels(size_t(width) * size_t(height) * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    std::vector<unsigned char> flipped(pixels.size());
    for (int y = 0; y < height; ++y)
        std::copy_n(&pixels[size_t(height - 1 - y) * size_t(width) * 3], size_t(width) * 3, &flipped[size_t(y) * size_t(width) * 3]);
    return stbi_write_png(file.c_str(), width, height, 3, flipped.data(), width * 3) != 0;
}

}  // namespace

int runDesktop(const Options& options, const std::filesystem::path& exe) {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER) != 0) {
        engine::Log::info(std::string("No window could be opened (") + SDL_GetError() + ")");
        return 3;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window* window = SDL_CreateWindow("Nana's Day", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1280, 720,
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE);
    SDL_GLContext gl = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!gl) {
        engine::Log::info(std::string("No window could be opened (") + SDL_GetError() + ")");
        if (window) SDL_DestroyWindow(window);
        SDL_Quit();
        return 3;
    }
    SDL_GL_SetSwapInterval(1);
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;
    ImGui::StyleColorsLight();
    ImGui_ImplSDL2_InitForOpenGL(window, gl);
    ImGui_ImplOpenGL3_Init("#version 330 core");

    int status = 0;
    {
        auto host = desktopHost(options);
        engine::DesktopHost* hostRaw = host.get();
        std::unique_ptr<engine::World> started = startWorld(options, exe, std::move(host), false);
        if (!started) {
            status = 1;
        } else {
            engine::World& world = *started;
            std::string rendererError;
            auto renderer = render::Renderer::create(render::GlslDialect::Core330, rendererError);
            if (!renderer) engine::Log::error("Renderer: " + rendererError);
            if (renderer && getenv("NO_SMOOTH")) renderer->setSmoothing(false);
            render::FramePlanner planner;
            render::PoseAnimator pose;
            UiPainter ui;
            FrontEndGate gate(world);
            audio::GameAudio sound(world, findScenesDir(options, exe));
            audio::SdlDevice device;  // declared after the mixers, so it stops before they go
            device.open(*sound.addDeviceMixer());
            std::string soundError;
            if (!options.audioOut.empty() && !sound.renderTo(options.audioOut, soundError)) {
                engine::Log::error("--audio-out: " + soundError);
                status = 2;
            }
            gate.setFrameObserver([&sound](float dt, bool held) { sound.afterFrame(dt, held); });
            engine::Input::setUiHitTest([&world](engine::Vec2 p) { return bool(pointerTarget(world, p)); });
            // Keys stand in for the on-screen controls: while those are covered (a panel, an ad)
            // or the window is away, the game does not get them; keys held then are let go.
            std::vector<std::string> held;
            auto keysReachGame = [&] { return !gate.holding() && !controlsCovered(world); };
            auto releaseHeldKeys = [&] {
                for (auto& k : held) engine::Input::releaseKey(k);
                held.clear();
            };
            auto last = std::chrono::steady_clock::now();
            long frame = 0;
            bool running = status == 0;
            while (running && !stopRequested()) {
                SDL_Event e;
                // Minimised: wait for the window to come back instead of spinning.
                if (gate.minimised() && SDL_WaitEventTimeout(nullptr, 100) == 0) continue;
                bool keysOn = keysReachGame();
                if (!keysOn) releaseHeldKeys();
                while (SDL_PollEvent(&e)) {
                    ImGui_ImplSDL2_ProcessEvent(&e);
                    switch (e.type) {
                        case SDL_QUIT: running = false; break;
                        case SDL_WINDOWEVENT:
                            // Minimising the window is the app going to the background; restoring
                            // it brings it back (app-open ads, banners). No game time passes meanwhile.
                            if (e.window.event == SDL_WINDOWEVENT_MINIMIZED ||
                                e.window.event == SDL_WINDOWEVENT_HIDDEN) {
                                gate.setMinimised(true);
                            } else if (gate.minimised() && (e.window.event == SDL_WINDOWEVENT_RESTORED ||
                                                            e.window.event == SDL_WINDOWEVENT_SHOWN ||
                                                            e.window.event == SDL_WINDOWEVENT_MAXIMIZED)) {
                                gate.setMinimised(false);
                                last = std::chrono::steady_clock::now();  // the time away is not game time
                            }
                            break;
                        case SDL_KEYDOWN:
                            if (!e.key.repeat && keysOn) {
                                engine::Input::pressKey(keyName(e.key.keysym.sym));
                                held.push_back(keyName(e.key.keysym.sym));
                            }
                            break;
                        case SDL_KEYUP: {
                            std::string k = keyName(e.key.keysym.sym);
                            auto it = std::find(held.begin(), held.end(), k);
                            if (it != held.end()) {
                                held.erase(it);
                                engine::Input::releaseKey(k);
                            }
                            break;
                        }
                        case SDL_TEXTINPUT:
                            if (keysOn) engine::Input::typeText(e.text.text);
                            break;
                        case SDL_MOUSEMOTION:
                            engine::Input::setMousePosition({float(e.motion.x), float(e.motion.y)});
                            engine::Input::moveMouse({float(e.motion.xrel), float(-e.motion.yrel)});
                            break;
                        case SDL_MOUSEBUTTONDOWN:
                            engine::Input::pressMouseButton(e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1 : 2);
                            break;
                        case SDL_MOUSEBUTTONUP:
                            engine::Input::releaseMouseButton(e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1 : 2);
                            break;
                        default: break;
                    }
                }
                int w = 0, h = 0;
                SDL_GL_GetDrawableSize(window, &w, &h);
                hostRaw->width = w;
                hostRaw->height = h;
                auto now = std::chrono::steady_clock::now();
                float dt = std::chrono::duration<float>(now - last).count();
                last = now;
                gate.frame(dt);

                ImGui_ImplOpenGL3_NewFrame();
                ImGui_ImplSDL2_NewFrame();
                ImGui::NewFrame();
                drawWorldLabels(world, w, h);
                ui.draw(world, !gate.holding());
                drawOverlays(world);
                gate.sync();  // a press that opened an ad, an ad the player closed
                ImGui::Render();
                pose.update(world, dt);
                if (renderer) renderer->render(planner.plan(world, &pose, w, h), nullptr, w, h, float(world.unscaledTime()));
                ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
                ++frame;
                if (options.frames && frame >= *options.frames) {
                    if (!options.screenshot.empty() && !screenshot(options.screenshot, w, h)) {
                        engine::Log::error("Cannot write the screenshot " + options.screenshot);
                        status = 1;
                    }
                    running = false;
                }
                SDL_GL_SwapWindow(window);
            }
            engine::Input::setUiHitTest(nullptr);
            status = finishRun(world, status);
        }
    }
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
    SDL_GL_DeleteContext(gl);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return status;
}

}  // namespace app
