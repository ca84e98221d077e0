#include "app/audio/SdlDevice.h"

#include <SDL.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <filesystem>
#include <string>

#include "app/audio/Mixer.h"
#include "platform/Log.h"

namespace app::audio {

namespace {
void callback(void* user, Uint8* stream, int bytes) {
    static_cast<Mixer*>(user)->render(reinterpret_cast<float*>(stream), size_t(bytes) / (2 * sizeof(float)));
}

// Whether trying the real drivers is worth it: on a machine with no sound card and no sound server
// (a build machine, a virtual display) they fail anyway, after printing their own errors.
bool mayHaveAudio() {
#ifdef __linux__
    for (const char* chosen : {"SDL_AUDIODRIVER", "PULSE_SERVER"})
        if (const char* v = SDL_getenv(chosen); v && *v) return true;
    std::error_code ec;
    if (std::filesystem::exists("/dev/snd", ec) || std::filesystem::exists("/dev/dsp", ec)) return true;
    if (const char* run = SDL_getenv("XDG_RUNTIME_DIR"))
        for (const char* socket : {"pulse/native", "pipewire-0"})
            if (std::filesystem::exists(std::filesystem::path(run) / socket, ec)) return true;
    return false;
#else
    return true;
#endif
}

SDL_AudioDeviceID openDevice(Mixer& mixer) {
    SDL_AudioSpec want{};
    want.freq = kSampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 512;  // about 11 ms
    want.callback = callback;
    want.userdata = &mixer;
    // No changes allowed: SDL converts to what the device wants, the mixer always sees 48 kHz stereo floats.
    return SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
}
}  // namespace

bool SdlDevice::open(Mixer& mixer) {
    close();
    std::string why = "no sound card or sound server";
    if (mayHaveAudio() && SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
        initialised_ = true;
        device_ = openDevice(mixer);
        if (device_) {
            const char* driver = SDL_GetCurrentAudioDriver();
            if (driver && std::string(driver) != "dummy" && std::string(driver) != "disk") {
                SDL_PauseAudioDevice(device_, 0);
                return true;
            }
            SDL_PauseAudioDevice(device_, 0);
            engine::Log::warning(std::string("Audio goes to SDL's \"") + driver +
                                 "\" driver; the game plays silently");
            return false;
        }
        why = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        initialised_ = false;
    } else if (mayHaveAudio()) {
        why = SDL_GetError();
    }
    engine::Log::warning("No audio device could be opened (" + why + "); the game plays silently");
    // The dummy driver keeps the mixer running, so the game sounds just as it would, unheard.
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
        initialised_ = true;
        device_ = openDevice(mixer);
        if (device_) SDL_PauseAudioDevice(device_, 0);
    }
    return false;
}

void SdlDevice::resume() {
    if (!device_) return;
#ifdef __EMSCRIPTEN__
    // SDL keeps its web audio context here.
    // The script is JavaScript: formatting would break its operators apart.
    // clang-format off
    EM_ASM({
        var sdl = Module['SDL2'];
        if (sdl && sdl.audioContext && sdl.audioContext.state === 'suspended') sdl.audioContext.resume();
    });
    // clang-format on
#endif
    SDL_PauseAudioDevice(device_, 0);
}

void SdlDevice::close() {
    if (device_) SDL_CloseAudioDevice(device_);
    device_ = 0;
    if (initialised_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    initialised_ = false;
}

}  // namespace app::audio
