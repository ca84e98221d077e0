#pragma once
// The desktop front end: a window that draws the world (cameras, mesh renderers, lights, sky
// colour), the UI model (texts, buttons, images, the joystick, the car controls), native popups
// and the ads test network's overlays, and feeds keyboard and mouse to the engine's input.

#include <filesystem>
#include <optional>
#include <string>

#include "app/Options.h"
#include "platform/Ui.h"

namespace app {

// Runs the game in a window. Returns the exit status; 3 when no window could be opened (the
// caller then runs headless).
int runDesktop(const Options& options, const std::filesystem::path& exe);

// Where the running window's last frame drew an overlay's button, in the drawable's pixels from
// the top left: "ad/Close" on an open full-screen ad, "popup/N" for button N of the open popup.
// None when it was not drawn.
std::optional<engine::ScreenRect> overlayButton(const std::string& name);

}  // namespace app
