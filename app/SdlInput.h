#pragma once
// SDL's input events as the player's controls (app/Controls.h), for the window:
//   - keys by SDL's key names in lower case ("e", "escape", "left shift"), with their repeats, and
//     the text typed;
//   - the mouse (its position and movement also go to engine::Input, as the desktop camera reads
//     them), but not the mouse SDL makes of a finger;
//   - fingers, each by a small id of its own from 0 while it touches, in drawable pixels; they
//     also go to engine::Input as touches (origin bottom left);
//   - game controllers through SDL's game-controller API, plugged in and out at any time: the first
//     one plugged in is read, and when it goes the next one still plugged in takes over.
// Positions come in window units; `pixels` turns them into the drawable's pixels.

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Math.h"

namespace app {

class Controls;

class SdlInput {
public:
    explicit SdlInput(Controls& controls) : controls_(controls) {}
    ~SdlInput();
    SdlInput(const SdlInput&) = delete;
    SdlInput& operator=(const SdlInput&) = delete;

    // Opens the controllers plugged in before the window came up (SDL_INIT_GAMECONTROLLER is up).
    void start();
    // One event; false when it was not input (window events, quit). pixels: drawable pixels per
    // window unit; drawable: the drawable's size (fingers come as fractions of it).
    bool handle(const SDL_Event& e, engine::Vec2 pixels, engine::Vec2 drawable);

    // The key name the controls and engine::Input use for an SDL key.
    static std::string keyName(SDL_Keycode key);

private:
    struct Pad {
        SDL_JoystickID id;
        SDL_GameController* controller;
        std::string name;
    };
    void open(int deviceIndex);
    void close(SDL_JoystickID id);
    int finger(SDL_FingerID id, bool touching);

    Controls& controls_;
    std::vector<Pad> pads_;              // in the order they were plugged in; the first is read
    std::vector<SDL_FingerID> fingers_;  // index: the controls' finger id; 0 for a free slot
    std::vector<bool> fingerUsed_;
};

}  // namespace app
