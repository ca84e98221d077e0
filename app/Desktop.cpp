// Desktop front end: the window and its loop. SDL's keys, mouse, fingers and game controllers go
// through the player's controls (app/Controls.h, the same layer the headless runner's scripts
// drive) to the engine and the interface model; it runs the world's frames through the
// front-end gate (app/FrontEndGate.h), and draws the world through app/View (the renderer in
// app/render, the interface in app/ui). Frames are paced by vsync, or by a 60 Hz cap where
// vsync does not hold (a virtual display); --uncapped lifts both to measure speed.

#include "app/Desktop.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui/backends/imgui_impl_opengl3.h>
#include <imgui/backends/imgui_impl_sdl.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "app/Controls.h"
#include "app/Feed.h"
#include "app/FrontEndGate.h"
#include "app/GameWorld.h"
#include "app/PngFile.h"
#include "app/Recorder.h"
#include "app/Runner.h"
#include "app/SdlInput.h"
#include "app/StateReport.h"
#include "app/Tour.h"
#include "app/UiInput.h"
#include "app/View.h"
#include "app/audio/GameAudio.h"
#include "app/audio/SdlDevice.h"
#include "app/render/Gl.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/World.h"

namespace app {

namespace {

using Clock = std::chrono::steady_clock;

// The game never sees a frame longer than this: a stall (a slow disk, a dragged window) must not
// throw the car through a wall.
constexpr float kMaxFrameSeconds = 0.1f;
constexpr long kWarmFrames = 60;

bool screenshot(const std::string& file, int width, int height, std::string& error) {
    std::vector<unsigned char> pixels(size_t(width) * size_t(height) * 3);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    std::vector<unsigned char> flipped(pixels.size());
    for (int y = 0; y < height; ++y)
        std::copy_n(&pixels[size_t(height - 1 - y) * size_t(width) * 3], size_t(width) * 3,
                    &flipped[size_t(y) * size_t(width) * 3]);
    return writePng(file, width, height, flipped.data(), error);
}

bool softwareRenderer() {
    const char* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    if (!r) return false;
    return std::strstr(r, "llvmpipe") || std::strstr(r, "softpipe") || std::strstr(r, "SwiftShader") ||
           std::strstr(r, "Software");
}

// Waits out the rest of a frame's share of time when vsync does not pace the loop.
class FramePacer {
public:
    explicit FramePacer(double hz)
        : period_(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / hz))) {}
    void wait() {
        auto now = Clock::now();
        if (next_ < now - period_) next_ = now;  // behind by more than a frame: start again from now
        next_ += period_;
        if (next_ > now) std::this_thread::sleep_until(next_);
    }

private:
    Clock::duration period_;
    Clock::time_point next_ = Clock::now();
};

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
    SDL_Window* window =
        SDL_CreateWindow("Nana's Day", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1280, 720,
                         SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    SDL_GLContext gl = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!gl) {
        engine::Log::info(std::string("No window could be opened (") + SDL_GetError() + ")");
        if (window) SDL_DestroyWindow(window);
        SDL_Quit();
        return 3;
    }
    SDL_SetWindowMinimumSize(window, 640, 480);
    // Gamepads are welcome, not needed: without the subsystem the game plays with keys and pointers.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
        engine::Log::warning(std::string("Gamepads cannot be used (") + SDL_GetError() + ")");
    // Vsync when the display has it; the pacer caps the loop where it has not.
    bool vsync = !options.uncapped && (SDL_GL_SetSwapInterval(-1) == 0 || SDL_GL_SetSwapInterval(1) == 0);
    if (options.uncapped) SDL_GL_SetSwapInterval(0);
    SDL_DisplayMode mode{};
    double refresh =
        SDL_GetCurrentDisplayMode(0, &mode) == 0 && mode.refresh_rate > 0 ? mode.refresh_rate : 60.0;
    FramePacer pacer(std::min(refresh, 60.0));
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;
    ImGui_ImplSDL2_InitForOpenGL(window, gl);
    ImGui_ImplOpenGL3_Init("#version 330 core");

    int status = 0;
    {
        std::string error;
        std::unique_ptr<View> view = View::create(render::GlslDialect::Core330, error);
        if (!view) {
            engine::Log::error("Renderer: " + error);
            status = 1;
        } else {
            bool smooth =
                options.antialiasing == "on" || (options.antialiasing == "auto" && !softwareRenderer());
            view->renderer().setSmoothing(smooth);
            engine::Log::info(std::string("Renderer: ") +
                              reinterpret_cast<const char*>(glGetString(GL_RENDERER)) + ", edge smoothing " +
                              (smooth ? "on" : "off"));
        }
        if (view && !options.tour.empty()) {
            status = runTour(options, exe, *view);
        } else if (view) {
            auto desktop = desktopHost(options);
            engine::DesktopHost* hostRaw = desktop.get();
            std::unique_ptr<engine::Host> host = std::move(desktop);
            WorldSetup setup;
            setup.deterministic = false;
            std::unique_ptr<Recorder> recorder;
            if (!options.record.empty() && !(recorder = Recorder::create(options.record, error)))
                engine::Log::error(error);
            if (recorder)
                host = recorder->prepare(std::move(host), setup, "window", findScenesDir(options, exe));
            std::unique_ptr<engine::World> started = options.record.empty() || recorder
                                                         ? startWorld(options, exe, std::move(host), setup)
                                                         : nullptr;
            if (!started) {
                status = options.record.empty() || recorder ? 1 : 2;
            } else {
                engine::World& world = *started;
                FrontEndGate gate(world);
                // Everything the window does to the game goes through feeds on this gate.
                Feed feed(gate);
                if (recorder) recorder->attach(feed);
                view->interface().setFeed(&feed);
                audio::GameAudio sound(world, findScenesDir(options, exe));
                audio::SdlDevice device;  // declared after the mixers, so it stops before they go
                device.open(*sound.addDeviceMixer());
                std::string soundError;
                if (!options.audioOut.empty() && !sound.renderTo(options.audioOut, soundError)) {
                    engine::Log::error("--audio-out: " + soundError);
                    status = 2;
                }
                gate.setFrameObserver([&sound](float dt, bool held) { sound.afterFrame(dt, held); });
                engine::Input::setUiHitTest(
                    [&](engine::Vec2 p) { return view->pointerOverInterface(world, p); });
                // Keys, the mouse, fingers and pads through the player's controls; the interface
                // draws what they hold and answers popups, ads and the options overlay itself.
                Controls controls(feed);
                SdlInput input(controls);
                input.start();
                view->interface().setControls(&controls);
                bool fullScreen = false;
                controls.setOptionsApplier([&](const PlayerOptions& o) {
                    sound.setPlayerVolumes(float(o.masterVolume) / 100.0f, float(o.musicVolume) / 100.0f);
                    if (o.fullScreen != fullScreen &&
                        SDL_SetWindowFullscreen(window, o.fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) ==
                            0)
                        fullScreen = o.fullScreen;
                    view->setInterfaceScale(float(o.interfaceScale) / 100.0f);
                    view->renderer().setShadowQuality(o.shadowQuality);
                });
                // Input from here on reaches the game (a test driving the window waits for this).
                engine::Log::info("Window: the game runs, scene \"" + world.activeSceneName() + "\"");
                // The interface's pointer: the mouse, and the mouse SDL makes of a first finger, so
                // a tap answers a popup or an ad as a click does.
                ui::PointerState pointer;
                auto last = Clock::now();
                auto started = last, warm = last;
                long frame = 0;
                bool running = status == 0;
                while (running && !stopRequested() && !controls.quitRequested()) {
                    SDL_Event e;
                    // Minimised: wait for the window to come back instead of spinning.
                    if (gate.minimised() && SDL_WaitEventTimeout(nullptr, 100) == 0) continue;
                    pointer.pressed = pointer.released = false;
                    int w = 0, h = 0;
                    SDL_GL_GetDrawableSize(window, &w, &h);
                    // Pointer positions come in window units; the picture may have more pixels.
                    int ww = 0, wh = 0;
                    SDL_GetWindowSize(window, &ww, &wh);
                    glm::vec2 pixels(1.0f);
                    if (ww > 0 && wh > 0) pixels = glm::vec2(float(w) / float(ww), float(h) / float(wh));
                    while (SDL_PollEvent(&e)) {
                        ImGui_ImplSDL2_ProcessEvent(&e);
                        switch (e.type) {
                            case SDL_QUIT:
                                running = false;
                                break;
                            case SDL_WINDOWEVENT:
                                // Minimising the window is the app going to the background; restoring
                                // it brings it back (app-open ads, banners). No game time passes meanwhile.
                                if (e.window.event == SDL_WINDOWEVENT_MINIMIZED ||
                                    e.window.event == SDL_WINDOWEVENT_HIDDEN) {
                                    feed.setMinimised(true);
                                } else if (gate.minimised() &&
                                           (e.window.event == SDL_WINDOWEVENT_RESTORED ||
                                            e.window.event == SDL_WINDOWEVENT_SHOWN ||
                                            e.window.event == SDL_WINDOWEVENT_MAXIMIZED)) {
                                    feed.setMinimised(false);
                                    last = Clock::now();  // the time away is not game time
                                }
                                break;
                            case SDL_KEYDOWN:
                                if (e.key.keysym.sym == SDLK_F11) {
                                    // The same switch as the options' "Full screen", kept with them.
                                    if (!e.key.repeat) {
                                        PlayerOptions o = controls.options();
                                        o.fullScreen = !o.fullScreen;
                                        controls.optionsChanged(o);
                                    }
                                    continue;
                                }
                                break;
                            case SDL_MOUSEMOTION:
                                pointer.position = glm::vec2(float(e.motion.x), float(e.motion.y)) * pixels;
                                break;
                            case SDL_MOUSEBUTTONDOWN:
                            case SDL_MOUSEBUTTONUP:
                                if (e.button.button == SDL_BUTTON_LEFT) {
                                    bool down = e.type == SDL_MOUSEBUTTONDOWN;
                                    pointer.position =
                                        glm::vec2(float(e.button.x), float(e.button.y)) * pixels;
                                    pointer.down = down;
                                    (down ? pointer.pressed : pointer.released) = true;
                                }
                                break;
                            default:
                                break;
                        }
                        input.handle(e, pixels, glm::vec2(float(w), float(h)));
                    }
                    hostRaw->width = w;
                    hostRaw->height = h;
                    auto now = Clock::now();
                    float dt = std::min(std::chrono::duration<float>(now - last).count(), kMaxFrameSeconds);
                    last = now;
                    controls.beforeFrame(dt);
                    feed.frame(dt);

                    view->beginFrame();
                    ImGui_ImplOpenGL3_NewFrame();
                    ImGui_ImplSDL2_NewFrame();
                    ImGui::NewFrame();
                    view->draw(world, w, h, pointer, !gate.holding(), dt);
                    gate.sync();  // a press that opened an ad, an ad the player closed
                    ImGui::Render();
                    glBindFramebuffer(GL_FRAMEBUFFER, 0);
                    glViewport(0, 0, w, h);
                    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
                    ++frame;
                    if (frame == kWarmFrames) warm = Clock::now();
                    if (options.frames && frame >= *options.frames) {
                        std::string shotError;
                        if (!options.screenshot.empty() && !screenshot(options.screenshot, w, h, shotError)) {
                            engine::Log::error("Cannot write the screenshot: " + shotError);
                            status = 1;
                        }
                        running = false;
                    }
                    SDL_GL_SwapWindow(window);
                    if (!vsync && !options.uncapped) pacer.wait();
                }
                if (options.frames) {
                    // The first frames build shaders and font sizes: the steady rate is counted after them.
                    auto end = Clock::now();
                    double seconds = std::chrono::duration<double>(end - started).count();
                    double steady = std::chrono::duration<double>(end - warm).count();
                    char line[200];
                    std::snprintf(
                        line, sizeof line,
                        "Window: %ld frames in %.2f s (%.1f frames per second after the first %ld)", frame,
                        seconds,
                        frame > kWarmFrames && steady > 0 ? double(frame - kWarmFrames) / steady : 0.0,
                        kWarmFrames);
                    engine::Log::info(line);
                }
                view->interface().setControls(nullptr);
                view->setInterfaceScale(1.0f);
                engine::Input::setUiHitTest(nullptr);
                view->interface().setFeed(nullptr);
                if (recorder && !recorder->finish(world, error)) {
                    engine::Log::error(error);
                    status = status ? status : 1;
                }
                if (!reportState(world, options.digest, options.worldState)) status = status ? status : 1;
                status = finishRun(world, status);
            }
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
