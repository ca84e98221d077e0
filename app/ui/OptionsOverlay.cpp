// The options overlay (app/PlayerOptions.h) over everything of the game: a card with one row per
// option, worked by the pointer here and by keys and the pad through app/Controls. Every change
// goes to the controls at once, which keep it and apply it.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/Controls.h"
#include "app/ui/Interface.h"

namespace app::ui {

namespace {

const glm::vec4 kText(0.13f, 0.16f, 0.2f, 1.0f);
const glm::vec4 kAccent(0.0f, 0.54f, 0.48f, 1.0f);
const glm::vec4 kTrack(0.85f, 0.87f, 0.9f, 1.0f);

glm::vec4 lighten(glm::vec4 c, float t) {
    return {c.x + (1 - c.x) * t, c.y + (1 - c.y) * t, c.z + (1 - c.z) * t, c.w};
}

}  // namespace

// Draws and handles the overlay in one pass; between frames only the held slider, the press flag
// and the menu's own state last. Each row is painted from the value read before its input is
// applied, so a change shows in the next frame. controls_ must be set. pointer_ is replaced for
// the length of the call, so an early return added here has to put it back.
void Interface::optionsOverlay(float scale, bool input) {
    OptionsMenu& menu = controls_->optionsMenu();
    const auto& entries = OptionsMenu::entries();
    const int rows = int(entries.size()) - 1;  // the last entry is the Close button
    const bool keyed =
        controls_->lastDevice() == InputDevice::Keyboard || controls_->lastDevice() == InputDevice::Gamepad;
    // The pointer as the overlay sees it: nothing while a popup or an ad lies over it, and no
    // release before a press of its own (the click that opened it ends on the button under it).
    const PointerState outer = pointer_;
    if (!input) pointer_ = PointerState{};
    // Press and release usually fall in different frames, so the flag has to outlive this call.
    if (pointer_.pressed) optionsPressSeen_ = true;
    if (!optionsPressSeen_) pointer_.released = false;

    fill({0, 0, screenW_, screenH_}, 0, glm::vec4(0, 0, 0, 0.5f));
    const float rowH = 76 * scale, pad = 32 * scale;
    float w = std::min(720 * scale, screenW_ * 0.94f);
    // Title strip, rows and footer: 5 rows at scale 1 make 96 + 380 + 112 = 588 pixels, unless 96%
    // of the screen height is less.
    float h = std::min(screenH_ * 0.96f, 96 * scale + rowH * float(rows) + 112 * scale);
    engine::ScreenRect card{(screenW_ - w) / 2, (screenH_ - h) / 2, w, h};
    shadow(card, 4 * scale, 22 * scale, 26 * scale, 0.2f);
    fill(card, 22 * scale, glm::vec4(1), glm::vec4(0.96f, 0.97f, 0.98f, 1));
    float titleW = measure_->measure("Options", 34 * scale, true, 0).x + 2;
    // The gear takes 44 units to the left of the title, so moving the text right by half of that
    // centres the two together.
    float titleX = card.x + (w - titleW + 44 * scale) / 2;
    gear({titleX - 28 * scale, card.y + 50 * scale}, 14 * scale, kText);
    label({titleX, card.y + 24 * scale, titleW, 52 * scale}, "Options", 34 * scale, true, kText, false);
    // The label is drawn centred in its box: a box as wide as the text puts it at the left.
    auto leftLabel = [&](float x, float y, float height, const std::string& s, float px, bool bold,
                         glm::vec4 c) {
        float tw = measure_->measure(s, px, bold, 0).x + 2;
        label({x, y, tw, height}, s, px, bold, c, false);
    };

    bool changed = false;
    // The menu moves one unit per call: by = -3 makes three calls with -1, and 0 makes none.
    // change stands before the || so that it still runs once changed is true.
    auto step = [&](int entry, int by) {
        for (int i = 0; i < std::abs(by); ++i) changed = menu.change(entry, by < 0 ? -1 : 1) || changed;
    };
    // Letting go ends a slider's drag; a blanked pointer does so too, since its down is false.
    if (!pointer_.down) optionsDrag_ = -1;

    float y = card.y + 96 * scale;
    for (int e = 0; e < rows; ++e, y += rowH) {
        engine::ScreenRect row{card.x + pad * 0.5f, y, w - pad, rowH - 8 * scale};
        // Hovering moves the focus only while the mouse was the last device; otherwise a resting
        // pointer would take the focus back from the keys or the pad in every frame.
        if (row.contains(pointer_.position) && controls_->lastDevice() == InputDevice::Mouse)
            menu.setFocus(e);
        bool focused = menu.focus() == e;
        // This is kAccent at 8% opacity, written out, so a new accent colour has to be changed
        // here too.
        if (focused) fill(row, 14 * scale, glm::vec4(0.0f, 0.54f, 0.48f, 0.08f));
        if (focused && keyed) focusRing(row, 14 * scale, scale);
        leftLabel(row.x + pad * 0.5f, row.y, row.height, entries[size_t(e)].label, 26 * scale, focused,
                  kText);

        // The control sits in the right half of the row.
        const float cw = std::min(340 * scale, row.width * 0.55f);
        engine::ScreenRect ctl{row.x + row.width - cw - pad * 0.5f, row.y + 8 * scale, cw,
                               row.height - 16 * scale};
        const std::string value = menu.valueText(e);
        switch (entries[size_t(e)].kind) {
            case OptionsMenu::Kind::Percent: {
                // - [track] + with the value under the knob's row.
                float b = ctl.height;
                engine::ScreenRect minus{ctl.x, ctl.y, b, b}, plus{ctl.x + ctl.width - b, ctl.y, b, b};
                // At scale 1, with ctl 340 wide and 52 high, the track is 340 - 104 - 48 - 78 =
                // 110 wide. Measured from ctl.x it runs from 76 to 186, the value's box from 206
                // to 276, and the plus button starts at 288.
                engine::ScreenRect track{minus.x + b + 24 * scale, ctl.y + b * 0.5f - 5 * scale,
                                         ctl.width - 2 * b - 48 * scale - 78 * scale, 10 * scale};
                int percent = std::atoi(value.c_str());
                float t = std::clamp(float(percent) / 100.0f, 0.0f, 1.0f);
                for (auto* r : {&minus, &plus}) {
                    bool hover = r->contains(pointer_.position);
                    glm::vec2 c(r->x + b / 2, r->y + b / 2);
                    circle(c, b / 2, hover ? lighten(kAccent, 0.15f) : kAccent);
                    float arm = b * 0.22f, bar = 2.5f * scale;
                    fill({c.x - arm, c.y - bar, 2 * arm, 2 * bar}, bar, glm::vec4(1));
                    if (r == &plus) fill({c.x - bar, c.y - arm, 2 * bar, 2 * arm}, bar, glm::vec4(1));
                }
                fill(track, track.height / 2, kTrack);
                // Zero leaves the track empty; above it the bar is at least as wide as it is high,
                // so its round ends keep their shape.
                if (t > 0)
                    fill({track.x, track.y, std::max(track.height, track.width * t), track.height},
                         track.height / 2, kAccent);
                glm::vec2 knob(track.x + track.width * t, track.y + track.height / 2);
                circle(knob + glm::vec2(0, 2 * scale), 14 * scale, glm::vec4(0, 0, 0, 0.2f));
                circle(knob, 14 * scale, glm::vec4(1));
                circle(knob, 14 * scale, kAccent, 3 * scale);
                label({track.x + track.width + 20 * scale, ctl.y, 70 * scale, ctl.height}, value, 22 * scale,
                      true, kText, false);
                // The track takes a press a little above and below it, as a finger would land.
                engine::ScreenRect grab{track.x - 14 * scale, ctl.y, track.width + 28 * scale, ctl.height};
                // The area reaches 14 units past both ends of the track, the knob's radius, so the
                // whole knob can be caught at 0 and at 100. After the press optionsDrag_ holds the
                // row, and the pointer may leave the area while it stays down.
                if (pointer_.pressed && grab.contains(pointer_.position)) optionsDrag_ = e;
                if (optionsDrag_ == e && pointer_.down) {
                    float at =
                        std::clamp((pointer_.position.x - track.x) / std::max(track.width, 1.0f), 0.0f, 1.0f);
                    // Snaps to tens: at = 0.37 gives 40, and coming from 70 that is (40 - 70) / 10
                    // = -3 steps. This counts on one menu step being ten points.
                    int target = int(std::lround(at * 10.0f)) * 10;
                    step(e, (target - percent) / 10);
                } else if (clickedOn(minus)) {
                    step(e, -1);
                } else if (clickedOn(plus)) {
                    step(e, 1);
                }
                break;
            }
            case OptionsMenu::Kind::Toggle: {
                bool on = value == "On";
                float sh = std::min(ctl.height, 44 * scale), sw = sh * 1.9f;
                engine::ScreenRect sw_{ctl.x + ctl.width - sw, ctl.y + (ctl.height - sh) / 2, sw, sh};
                fill(sw_, sh / 2, on ? kAccent : kTrack);
                float kx = on ? sw_.x + sw - sh / 2 : sw_.x + sh / 2;
                circle({kx, sw_.y + sh / 2 + 1.5f * scale}, sh / 2 - 4 * scale, glm::vec4(0, 0, 0, 0.18f));
                circle({kx, sw_.y + sh / 2}, sh / 2 - 4 * scale, glm::vec4(1));
                label({sw_.x - 90 * scale, ctl.y, 80 * scale, ctl.height}, value, 22 * scale, true, kText,
                      false);
                // The value's text and the switch are one target, and a click steps by +1
                // whichever state is shown.
                if (clickedOn({sw_.x - 90 * scale, ctl.y, sw + 90 * scale, ctl.height})) step(e, 1);
                break;
            }
            case OptionsMenu::Kind::Choice: {
                float b = ctl.height;
                engine::ScreenRect prev{ctl.x, ctl.y, b, b}, next{ctl.x + ctl.width - b, ctl.y, b, b};
                for (auto* r : {&prev, &next}) {
                    bool hover = r->contains(pointer_.position);
                    circle({r->x + b / 2, r->y + b / 2}, b / 2, hover ? lighten(kAccent, 0.15f) : kAccent);
                    glm::vec2 c(r->x + b / 2, r->y + b / 2);
                    float s = b * 0.2f;
                    glm::vec4 ink(1);
                    // Both arrows list their corners clockwise on screen, the second being the
                    // first turned half round; Dear ImGui's anti-aliased edges depend on that
                    // order.
                    if (r == &prev)
                        triangle(c + glm::vec2(-s, 0), c + glm::vec2(s * 0.7f, -s),
                                 c + glm::vec2(s * 0.7f, s), ink);
                    else
                        triangle(c + glm::vec2(s, 0), c + glm::vec2(-s * 0.7f, s),
                                 c + glm::vec2(-s * 0.7f, -s), ink);
                }
                label({prev.x + b, ctl.y, ctl.width - 2 * b, ctl.height}, value, 24 * scale, true, kText,
                      false);
                if (clickedOn(prev)) step(e, -1);
                if (clickedOn(next)) step(e, 1);
                break;
            }
            case OptionsMenu::Kind::Close:
                break;
        }
    }

    // Close, and what the keys do, at the bottom.
    const int close = rows;
    engine::ScreenRect closeButton{card.x + w - pad - 200 * scale, card.y + h - pad - 64 * scale, 200 * scale,
                                   64 * scale};
    bool hover = closeButton.contains(pointer_.position);
    if (hover && controls_->lastDevice() == InputDevice::Mouse) menu.setFocus(close);
    fill(closeButton, 14 * scale, hover ? lighten(kAccent, 0.1f) : kAccent);
    label(closeButton, entries[size_t(close)].label, 26 * scale, true, glm::vec4(1), false);
    if (menu.focus() == close && keyed) focusRing(closeButton, 14 * scale, scale);
    // The gamepad is tested first because keyed is true for it as well.
    std::string help = controls_->lastDevice() == InputDevice::Gamepad
                           ? "D-pad: choose   A: change   B: close"
                       : keyed ? "Up, Down: choose   Left, Right: change   Esc: close"
                               : "";
    if (!help.empty())
        leftLabel(card.x + pad, closeButton.y, closeButton.height, help, 19 * scale, false,
                  glm::vec4(0.4f, 0.43f, 0.48f, 1));

    // Reported once a frame, however many steps were made, and before the overlay may close below.
    if (changed) controls_->optionsChanged(menu.values());
    bool outside = pointer_.released && !card.contains(pointer_.position) && optionsDrag_ < 0;
    if (clickedOn(closeButton) || outside) controls_->closeOptions();
    pointer_ = outer;
}

}  // namespace app::ui
