/*
 * Holds the player's option values in a table-driven store and runs the logic of the overlay that
 * edits them. The store reads the keys of kKeys through file_, brings them into range and keeps
 * the result in values_; set() hands new values to file_, and flush() takes them to disk. The menu
 * works on its own copy, given by open() or setValues(), and change() and confirm() return whether
 * that copy changed. Nothing here links the two, so the caller carries a changed copy from the
 * menu to the store.
 */
#include "app/PlayerOptions.h"

#include <algorithm>
#include <iterator>

#include "platform/Log.h"

namespace app {

namespace {

constexpr engine::StoredSettings::File kFile{PlayerOptionsStore::kFileName, "nanaday-options", "options"};

// One row for each stored value, so that open() and set() can treat them all in one loop.
// fullScreen is a bool, which an int member pointer cannot reach, so its row holds null and get()
// and put() convert it to and from 0 or 1.
struct Key {
    const char* name;
    int PlayerOptions::*member;  // null for the flag
    int min, max;
};
constexpr Key kKeys[] = {
    {"masterVolume", &PlayerOptions::masterVolume, 0, 100},
    {"musicVolume", &PlayerOptions::musicVolume, 0, 100},
    {"fullScreen", nullptr, 0, 1},
    {"interfaceScale", &PlayerOptions::interfaceScale, kInterfaceScales[0], *std::rbegin(kInterfaceScales)},
    {"shadowQuality", &PlayerOptions::shadowQuality, 0, int(std::size(kShadowQualities)) - 1},
};

int get(const PlayerOptions& o, const Key& k) {
    return k.member ? o.*k.member : (o.fullScreen ? 1 : 0);
}
void put(PlayerOptions& o, const Key& k, int v) {
    if (k.member)
        o.*k.member = v;
    else
        o.fullScreen = v != 0;
}

// The offered scale nearest to v.
int nearestScale(int v) {
    // The comparison below is strict, so a tie keeps the smaller scale: 95 is 5 away from both 90
    // and 100 and gives 90.
    int best = kInterfaceScales[0];
    for (int s : kInterfaceScales)
        if (std::abs(s - v) < std::abs(best - v)) best = s;
    return best;
}

}  // namespace

void PlayerOptionsStore::open(const engine::StoredSettings& progress) {
    file_.openBeside(progress, kFile);
    PlayerOptions defaults;
    for (const Key& k : kKeys) {
        int v = file_.getInt(k.name, get(defaults, k));
        int in = std::clamp(v, k.min, k.max);
        // The range alone would let through a scale that is not offered: 115 lies within 80 to 125
        // and becomes 110 here, while 300 has already been clamped to 125. Both differ from v, so
        // both are warned about.
        if (k.member == &PlayerOptions::interfaceScale) in = nearestScale(in);
        if (in != v)
            engine::Log::warning("Options " + file_.filePath().string() + ": \"" + k.name + "\" " +
                                 std::to_string(v) + " is not one of the offered values (" +
                                 std::to_string(k.min) + " to " + std::to_string(k.max) + "); using " +
                                 std::to_string(in));
        put(values_, k, in);
    }
}

void PlayerOptionsStore::set(const PlayerOptions& values) {
    values_ = values;
    for (const Key& k : kKeys) file_.setInt(k.name, get(values_, k));
}

bool PlayerOptionsStore::flush() {
    return file_.flush();
}

// ---------------------------------------------------------------- the overlay's list

const std::vector<OptionsMenu::Entry>& OptionsMenu::entries() {
    static const std::vector<Entry> list = {
        {"Master volume", Kind::Percent},  {"Music volume", Kind::Percent}, {"Full screen", Kind::Toggle},
        {"Interface scale", Kind::Choice}, {"Shadows", Kind::Choice},       {"Close", Kind::Close},
    };
    return list;
}

void OptionsMenu::open(const PlayerOptions& values) {
    values_ = values;
    open_ = true;
    focus_ = 0;
}

void OptionsMenu::setFocus(int entry) {
    if (entry >= 0 && entry < int(entries().size())) focus_ = entry;
}

void OptionsMenu::moveFocus(int by) {
    int n = int(entries().size());
    // The added n is for negative steps, as % keeps the sign: from entry 0, by -1 gives -1 % 6 =
    // -1, then 5, the last entry.
    focus_ = ((focus_ + by) % n + n) % n;
}

bool OptionsMenu::change(int entry, int step) {
    PlayerOptions before = values_;
    auto stepScale = [&](int v) {
        auto it = std::find(std::begin(kInterfaceScales), std::end(kInterfaceScales), v);
        // A scale missing from the list gets the index one past the end, 5, so a step of one
        // either way lands on 125.
        long i = std::clamp(long(it - std::begin(kInterfaceScales)) + step, 0L,
                            long(std::size(kInterfaceScales)) - 1);
        return kInterfaceScales[i];
    };
    switch (entry) {
        case 0:
            values_.masterVolume = std::clamp(values_.masterVolume + 10 * step, 0, 100);
            break;
        case 1:
            values_.musicVolume = std::clamp(values_.musicVolume + 10 * step, 0, 100);
            break;
        case 2:
            values_.fullScreen = !values_.fullScreen;
            break;
        case 3:
            values_.interfaceScale = stepScale(values_.interfaceScale);
            break;
        case 4:
            values_.shadowQuality =
                std::clamp(values_.shadowQuality + step, 0, int(std::size(kShadowQualities)) - 1);
            break;
        default:
            break;
    }
    return !(values_ == before);
}

bool OptionsMenu::confirm() {
    switch (entries()[size_t(focus_)].kind) {
        case Kind::Close:
            close();
            return false;
        case Kind::Toggle:
            return change(focus_, 1);
        case Kind::Percent:
        case Kind::Choice: {
            // Forwards, and round from the top to the bottom, so one button reaches every value.
            if (change(focus_, 1)) return true;
            // Reached when the step forward changed nothing, so the value is already at its top: a
            // scale of 125 goes back to 80.
            PlayerOptions before = values_;
            if (focus_ == 0) values_.masterVolume = 0;
            if (focus_ == 1) values_.musicVolume = 0;
            if (focus_ == 3) values_.interfaceScale = kInterfaceScales[0];
            if (focus_ == 4) values_.shadowQuality = 0;
            return !(values_ == before);
        }
    }
    return false;
}

std::string OptionsMenu::valueText(int entry) const {
    switch (entry) {
        case 0:
            return std::to_string(values_.masterVolume) + " %";
        case 1:
            return std::to_string(values_.musicVolume) + " %";
        case 2:
            return values_.fullScreen ? "On" : "Off";
        case 3:
            return std::to_string(values_.interfaceScale) + " %";
        case 4:
            // open() and setValues() take values unchecked, so the index is clamped before it
            // reads the array.
            return kShadowQualities[std::clamp(values_.shadowQuality, 0,
                                               int(std::size(kShadowQualities)) - 1)];
        default:
            return "";
    }
}

}  // namespace app
