#pragma once
// How big a text is when drawn: the layout of the interface asks this to wrap and fit texts.
// The window answers with its font; tests with a stand-in.

#include <string_view>

#include "platform/Math.h"

namespace app::ui {

class TextMeasure {
public:
    virtual ~TextMeasure() = default;
    // Width and height of text at this pixel size, wrapped at wrapWidth (0: no wrapping).
    virtual glm::vec2 measure(std::string_view text, float pixels, bool bold, float wrapWidth) const = 0;
};

}  // namespace app::ui
