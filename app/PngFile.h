#pragma once
// Pictures the window writes where the player asks (--screenshot, the tour's shots).

#include <string>

namespace app {

// Writes width x height RGB pixels, top row first, as a PNG file. The file is opened as
// engine::openOutputFile opens it: a FIFO nobody reads is refused at once rather than holding the
// game. False with error "cannot write <file>: <why>".
bool writePng(const std::string& file, int width, int height, const unsigned char* rgb, std::string& error);

}  // namespace app
