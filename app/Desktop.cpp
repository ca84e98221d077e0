// Desktop front end: the window and its loop. SDL's keys, mouse, fingers and game controllers go
// through the player's controls (app/Controls.h, the same layer the headless runner's scripts
// drive) to the engine and the interface model; it runs the world's frames through the
// front-end gate (app/FrontEndGate.h), and draws the world through app/View (the renderer in
// app/render, the interface in app/ui). Frames are paced by vsync, or by a 60 Hz cap where
// vsync does not hold (a virtual display); --uncapped lifts both to measure speed.
//
// The loop is a session kept from frame to frame (WindowSession): the native loop calls step()
// until it says stop; in a browser the page's frame callback calls it once per animation frame,
// which also paces it.

#include "app/Desktop.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui/backends/imgui_impl_opengl3.h>
#include <imgui/backends/imgui_impl_sdl.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include "app/web/WebHost.h"
#else
#include "app/Tour.h"
#endif
#include "app/Controls.h"
#include "app/Feed.h"
#include "app/FrontEndGate.h"
#include "app/GameWorld.h"
#include "app/PngFile.h"
#include "app/Recorder.h"
#include "app/Runner.h"
#include "app/SdlInput.h"
#include "app/StateReport.h"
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

// The window with its GL context, Dear ImGui and the view: what the tour and a game session draw
// with. Gone in reverse: the view, ImGui, the context, the window, SDL.
class Window {
public:
    // None when no window could be opened (status 3) or the renderer cannot start (status 1).
    static std::unique_ptr<Window> open(const Options& options, int& status);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    SDL_Window* sdl() { return window_; }
    View& view() { return *view_; }
    // Waits out the rest of the frame where nothing else paces the loop.
    void pace() {
        if (pacer_) pacer_->wait();
    }

private:
    Window() = default;
    SDL_Window* window_ = nullptr;
    SDL_GLContext gl_ = nullptr;
    bool imgui_ = false;
    std::optional<FramePacer> pacer_;
    std::unique_ptr<View> view_;
};

std::unique_ptr<Window> Window::open(const Options& options, int& status) {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER) != 0) {
        engine::Log::info(std::string("No window could be opened (") + SDL_GetError() + ")");
        status = 3;
        return nullptr;
    }
    std::unique_ptr<Window> w(new Window());
#ifdef __EMSCRIPTEN__
    // WebGL 2; the canvas fills the page at the device's pixel ratio.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    const render::GlslDialect dialect = render::GlslDialect::Es300;
    const char* imguiGlsl = "#version 300 es";  // the backend keeps at most 31 characters of it
#else
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    const render::GlslDialect dialect = render::GlslDialect::Core330;
    const char* imguiGlsl = "#version 330 core";
#endif
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    w->window_ = SDL_CreateWindow("Nana's Day", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1280, 720,
                                  SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    w->gl_ = w->window_ ? SDL_GL_CreateContext(w->window_) : nullptr;
    if (!w->gl_) {
        engine::Log::info(std::string("No window could be opened (") + SDL_GetError() + ")");
        status = 3;
        return nullptr;
    }
#ifndef __EMSCRIPTEN__
    // The page is paced by the browser's animation frames; a window by vsync when the display has
    // it, else by the pacer.
    SDL_SetWindowMinimumSize(w->window_, 640, 480);
    bool vsync = !options.uncapped && (SDL_GL_SetSwapInterval(-1) == 0 || SDL_GL_SetSwapInterval(1) == 0);
    if (options.uncapped) SDL_GL_SetSwapInterval(0);
    SDL_DisplayMode mode{};
    double refresh =
        SDL_GetCurrentDisplayMode(0, &mode) == 0 && mode.refresh_rate > 0 ? mode.refresh_rate : 60.0;
    if (!vsync && !options.uncapped) w->pacer_.emplace(std::min(refresh, 60.0));
#endif
    // Gamepads are welcome, not needed: without the subsystem the game plays with keys and pointers.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
        engine::Log::warning(std::string("Gamepads cannot be used (") + SDL_GetError() + ")");
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;
    ImGui_ImplSDL2_InitForOpenGL(w->window_, w->gl_);
    ImGui_ImplOpenGL3_Init(imguiGlsl);
    w->imgui_ = true;

    std::string error;
    w->view_ = View::create(dialect, error);
    if (!w->view_) {
        engine::Log::error("Renderer: " + error);
        status = 1;
        return nullptr;
    }
    bool smooth = options.antialiasing == "on" || (options.antialiasing == "auto" && !softwareRenderer());
    w->view_->renderer().setSmoothing(smooth);
    engine::Log::info(std::string("Renderer: ") + reinterpret_cast<const char*>(glGetString(GL_RENDERER)) +
                      ", edge smoothing " + (smooth ? "on" : "off"));
    return w;
}

Window::~Window() {
    view_.reset();
    if (imgui_) {
        ImGui_ImplOpenGL3_Shutdown();
        ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext();
    }
    if (gl_) SDL_GL_DeleteContext(gl_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_Quit();
}

// A game running in the window, kept from frame to frame.
class WindowSession {
public:
    // None when the game could not start (status 1) or its recording cannot be written (status 2).
    // A session that cannot play (an --audio-out
    // failure) is returned stopped, so finish() still writes the progress and tells the status.
    static std::unique_ptr<WindowSession> open(std::unique_ptr<Window> window, const Options& options,
                                               const std::filesystem::path& exe, int& status);
    ~WindowSession();
    WindowSession(const WindowSession&) = delete;
    WindowSession& operator=(const WindowSession&) = delete;

    // One frame: events, the world's frame, the picture. False once the run should end.
    bool step();
    // Writes the stored progress; the exit status.
    int finish();
    // The app went to the background (minimised, the page hidden) or came back.
    void setAway(bool away);
    engine::World& world() { return *world_; }
    View& view() { return window_->view(); }

private:
    WindowSession(std::unique_ptr<Window> window, const Options& options)
        : options_(options), window_(std::move(window)) {}
    void handle(const SDL_Event& e, glm::vec2 pixels, glm::vec2 drawable);

    Options options_;
    std::unique_ptr<Window> window_;  // first in, last out: everything below draws or plays through it
    engine::DesktopHost* host_ = nullptr;
    std::unique_ptr<engine::World> world_;
    std::unique_ptr<Recorder> recorder_;
    std::unique_ptr<FrontEndGate> gate_;
    std::unique_ptr<Feed> feed_;  // everything the window does to the game goes through it
    std::unique_ptr<audio::GameAudio> sound_;
    std::unique_ptr<audio::SdlDevice> device_;  // after the mixers, so it stops before they go
    // Keys, the mouse, fingers and pads through the player's controls; the interface draws what
    // they hold and answers popups, ads and the options overlay itself.
    std::unique_ptr<Controls> controls_;
    std::unique_ptr<SdlInput> input_;
#ifndef __EMSCRIPTEN__
    bool fullScreen_ = false;  // a page is as large as its browser lets it be
#endif
    // The interface's pointer: the mouse, and the mouse SDL makes of a first finger, so a tap
    // answers a popup or an ad as a click does.
    ui::PointerState pointer_;
    Clock::time_point last_ = Clock::now(), started_ = last_, warm_ = last_;
    long frame_ = 0;
    bool running_ = true;
    int status_ = 0;
    bool finished_ = false;
};

std::unique_ptr<WindowSession> WindowSession::open(std::unique_ptr<Window> window, const Options& options,
                                                   const std::filesystem::path& exe, int& status) {
    std::unique_ptr<WindowSession> s(new WindowSession(std::move(window), options));
#ifdef __EMSCRIPTEN__
    auto own = webHost(options);
#else
    auto own = desktopHost(options);
#endif
    s->host_ = own.get();
    std::unique_ptr<engine::Host> host = std::move(own);
    WorldSetup setup;
    setup.deterministic = false;
    std::string error;
    if (!options.record.empty()) {
        s->recorder_ = Recorder::create(options.record, error);
        if (!s->recorder_) {
            engine::Log::error(error);
            status = 2;
            return nullptr;
        }
        host = s->recorder_->prepare(std::move(host), setup, "window", findScenesDir(options, exe));
    }
    s->world_ = startWorld(options, exe, std::move(host), setup);
    if (!s->world_) {
        status = 1;
        return nullptr;
    }
    s->gate_ = std::make_unique<FrontEndGate>(*s->world_);
    s->feed_ = std::make_unique<Feed>(*s->gate_);
    if (s->recorder_) s->recorder_->attach(*s->feed_);
    s->view().interface().setFeed(s->feed_.get());
    s->sound_ = std::make_unique<audio::GameAudio>(*s->world_, findScenesDir(options, exe));
    s->device_ = std::make_unique<audio::SdlDevice>();
    s->device_->open(*s->sound_->addDeviceMixer());
    std::string soundError;
    if (!options.audioOut.empty() && !s->sound_->renderTo(options.audioOut, soundError)) {
        engine::Log::error("--audio-out: " + soundError);
        s->status_ = 2;
        s->running_ = false;
    }
    audio::GameAudio* sound = s->sound_.get();
    s->gate_->setFrameObserver([sound](float dt, bool held) { sound->afterFrame(dt, held); });
    engine::World* world = s->world_.get();
    View* view = &s->view();
    engine::Input::setUiHitTest(
        [world, view](engine::Vec2 p) { return view->pointerOverInterface(*world, p); });
    s->controls_ = std::make_unique<Controls>(*s->feed_);
    s->input_ = std::make_unique<SdlInput>(*s->controls_);
    s->input_->start();
    view->interface().setControls(s->controls_.get());
    WindowSession* session = s.get();
    s->controls_->setOptionsApplier([session, sound, view](const PlayerOptions& o) {
        sound->setPlayerVolumes(float(o.masterVolume) / 100.0f, float(o.musicVolume) / 100.0f);
#ifndef __EMSCRIPTEN__
        SDL_Window* window = session->window_->sdl();
        if (o.fullScreen != session->fullScreen_ &&
            SDL_SetWindowFullscreen(window, o.fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0)
            session->fullScreen_ = o.fullScreen;
#else
        (void)session;
#endif
        view->setInterfaceScale(float(o.interfaceScale) / 100.0f);
        view->renderer().setShadowQuality(o.shadowQuality);
    });
    // Input from here on reaches the game (a test driving the window waits for this).
    engine::Log::info("Window: the game runs, scene \"" + world->activeSceneName() + "\"");
    s->last_ = s->started_ = s->warm_ = Clock::now();
    return s;
}

WindowSession::~WindowSession() {
    if (world_ && !finished_) finish();
    input_.reset();
    controls_.reset();
    device_.reset();  // the audio thread stops before the mixers and the world go
    feed_.reset();
    gate_.reset();
    sound_.reset();
    world_.reset();
}

int WindowSession::finish() {
    if (finished_) return status_;
    finished_ = true;
    if (options_.frames) {
        // The first frames build shaders and font sizes: the steady rate is counted after them.
        auto end = Clock::now();
        double seconds = std::chrono::duration<double>(end - started_).count();
        double steady = std::chrono::duration<double>(end - warm_).count();
        char line[200];
        std::snprintf(
            line, sizeof line, "Window: %ld frames in %.2f s (%.1f frames per second after the first %ld)",
            frame_, seconds, frame_ > kWarmFrames && steady > 0 ? double(frame_ - kWarmFrames) / steady : 0.0,
            kWarmFrames);
        engine::Log::info(line);
    }
    View& v = view();
    v.interface().setControls(nullptr);
    v.setInterfaceScale(1.0f);
    engine::Input::setUiHitTest(nullptr);
    v.interface().setFeed(nullptr);
    std::string error;
    if (recorder_ && !recorder_->finish(*world_, error)) {
        engine::Log::error(error);
        status_ = status_ ? status_ : 1;
    }
    if (!reportState(*world_, options_.digest, options_.worldState)) status_ = status_ ? status_ : 1;
    status_ = finishRun(*world_, status_);
    return status_;
}

void WindowSession::setAway(bool away) {
    if (away == gate_->minimised()) return;
    feed_->setMinimised(away);
    if (!away) last_ = Clock::now();  // the time away is not game time
}

void WindowSession::handle(const SDL_Event& e, glm::vec2 pixels, glm::vec2 drawable) {
    switch (e.type) {
        case SDL_QUIT:
            running_ = false;
            break;
        case SDL_WINDOWEVENT:
            // Minimising the window is the app going to the background; restoring it brings it
            // back (app-open ads, banners). No game time passes meanwhile.
            if (e.window.event == SDL_WINDOWEVENT_MINIMIZED || e.window.event == SDL_WINDOWEVENT_HIDDEN) {
                setAway(true);
            } else if (gate_->minimised() && (e.window.event == SDL_WINDOWEVENT_RESTORED ||
                                              e.window.event == SDL_WINDOWEVENT_SHOWN ||
                                              e.window.event == SDL_WINDOWEVENT_MAXIMIZED)) {
                setAway(false);
            }
            break;
        case SDL_KEYDOWN:
#ifndef __EMSCRIPTEN__
            if (e.key.keysym.sym == SDLK_F11) {
                // The same switch as the options' "Full screen", kept with them.
                if (!e.key.repeat) {
                    PlayerOptions o = controls_->options();
                    o.fullScreen = !o.fullScreen;
                    controls_->optionsChanged(o);
                }
                return;
            }
#endif
            break;
        case SDL_MOUSEMOTION:
            pointer_.position = glm::vec2(float(e.motion.x), float(e.motion.y)) * pixels;
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (e.button.button == SDL_BUTTON_LEFT) {
                bool down = e.type == SDL_MOUSEBUTTONDOWN;
                pointer_.position = glm::vec2(float(e.button.x), float(e.button.y)) * pixels;
                pointer_.down = down;
                (down ? pointer_.pressed : pointer_.released) = true;
            }
            break;
        default:
            break;
    }
    input_->handle(e, pixels, drawable);
}

bool WindowSession::step() {
    if (!running_ || stopRequested() || controls_->quitRequested()) return false;
    engine::World& world = *world_;
    FrontEndGate& gate = *gate_;
    SDL_Window* window = window_->sdl();
#ifndef __EMSCRIPTEN__
    // Minimised: wait for the window to come back instead of spinning.
    if (gate.minimised() && SDL_WaitEventTimeout(nullptr, 100) == 0) return true;
#endif
    pointer_.pressed = pointer_.released = false;
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window, &w, &h);
    // Pointer positions come in window units; the picture may have more pixels.
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window, &ww, &wh);
    glm::vec2 pixels(1.0f);
    if (ww > 0 && wh > 0) pixels = glm::vec2(float(w) / float(ww), float(h) / float(wh));
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        ImGui_ImplSDL2_ProcessEvent(&e);
        handle(e, pixels, glm::vec2(float(w), float(h)));
    }
    host_->width = w;
    host_->height = h;
    auto now = Clock::now();
    float dt = std::min(std::chrono::duration<float>(now - last_).count(), kMaxFrameSeconds);
    last_ = now;
    controls_->beforeFrame(dt);
    feed_->frame(dt);

    View& view = window_->view();
    view.beginFrame();
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    // The interface is laid out in the drawable's pixels, so ImGui draws one to one (its backend
    // would scale by the pixel ratio again: twice the size on a phone's or a high-density screen).
    ImGui::GetIO().DisplaySize = ImVec2(float(w), float(h));
    ImGui::GetIO().DisplayFramebufferScale = ImVec2(1, 1);
    ImGui::NewFrame();
    view.draw(world, w, h, pointer_, !gate.holding(), dt);
    gate.sync();  // a press that opened an ad, an ad the player closed
    ImGui::Render();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, w, h);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    ++frame_;
    if (frame_ == kWarmFrames) warm_ = Clock::now();
    if (options_.frames && frame_ >= *options_.frames) {
        std::string shotError;
        if (!options_.screenshot.empty() && !screenshot(options_.screenshot, w, h, shotError)) {
            engine::Log::error("Cannot write the screenshot: " + shotError);
            status_ = 1;
        }
        running_ = false;
    }
    SDL_GL_SwapWindow(window);
    window_->pace();
    return running_;
}

// The session the window or page runs now (the page's test hooks read its interface).
WindowSession* gSession = nullptr;

#ifdef __EMSCRIPTEN__
// The page runs one session for its whole life: the browser calls a frame when it draws one.
void pageFrame() {
    if (!gSession) return;
    bool goOn = gSession->step();
    afterPageFrame(gSession->world());
    if (!goOn) {
        gSession->finish();
        afterPageFrame(gSession->world());
        emscripten_cancel_main_loop();
    }
}
#endif

}  // namespace

std::optional<engine::ScreenRect> overlayButton(const std::string& name) {
    if (!gSession) return std::nullopt;
    return gSession->view().interface().overlayButton(name);
}

int runDesktop(const Options& options, const std::filesystem::path& exe) {
    int status = 0;
    std::unique_ptr<Window> window = Window::open(options, status);
    if (!window) return status;
#ifndef __EMSCRIPTEN__
    if (!options.tour.empty()) return runTour(options, exe, window->view());
#endif
    std::unique_ptr<WindowSession> session = WindowSession::open(std::move(window), options, exe, status);
    if (!session) return status;
#ifdef __EMSCRIPTEN__
    // Handed to the page for good: main's stack does not survive the hand-over.
    gSession = session.release();
    watchPage(gSession->world(), [](bool away) {
        if (gSession) gSession->setAway(away);
    });
    emscripten_set_main_loop(pageFrame, 0, true);
    return 0;
#else
    gSession = session.get();
    while (session->step()) {
    }
    int result = session->finish();
    gSession = nullptr;
    return result;
#endif
}

}  // namespace app
