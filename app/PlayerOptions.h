#pragma once
// The player's options of this front end: how loud, full screen or not, how large the interface
// is drawn and how fine the shadows are. They belong to this computer's front end, not to the
// game, so they are kept in their own file, options.json, beside the stored progress: the same
// folder (and the same folder lock), the same atomic writes, the same handling of an unusable
// file (moved aside, defaults used), and never among the game's stored keys. A stored value out of
// its range is brought into range with a warning naming the key; nothing else is lost.
//
// The options overlay (OptionsMenu) lists them so that a pointer, the keyboard and a pad all work
// it: up and down choose an entry, left and right change it, confirm changes it forwards (or
// closes, on "Close"), back closes.

#include <filesystem>
#include <string>
#include <vector>

#include "platform/StoredSettings.h"

namespace app {

struct PlayerOptions {
    int masterVolume = 100;  // percent of the game's own volume
    int musicVolume = 100;   // percent of the music's own level
    bool fullScreen = false;
    int interfaceScale = 100;  // percent of the interface's size as the screen scales it
    int shadowQuality = 2;     // 0 off, 1 low, 2 high

    bool operator==(const PlayerOptions&) const = default;
};

// The interface scales the overlay offers, in percent: between them the panels still fit a
// 1280 x 720 screen.
inline constexpr int kInterfaceScales[] = {80, 90, 100, 110, 125};
inline constexpr const char* kShadowQualities[] = {"Off", "Low", "High"};

class PlayerOptionsStore {
public:
    static constexpr const char* kFileName = "options.json";

    // Reads options.json from the folder of the game's progress (unusable: moved aside, defaults).
    void open(const engine::StoredSettings& progress);
    const PlayerOptions& values() const { return values_; }
    void set(const PlayerOptions& values);
    // Writes the file when a value differs from it; false when the write failed (logged).
    bool flush();
    const std::filesystem::path& filePath() const { return file_.filePath(); }
    const engine::StoredSettings& file() const { return file_; }

private:
    engine::StoredSettings file_;
    PlayerOptions values_;
};

class OptionsMenu {
public:
    enum class Kind { Percent, Toggle, Choice, Close };
    struct Entry {
        const char* label;
        Kind kind;
    };
    // "Master volume", "Music volume", "Full screen", "Interface scale", "Shadows", "Close".
    static const std::vector<Entry>& entries();

    bool isOpen() const { return open_; }
    // Opens on the first entry with these values.
    void open(const PlayerOptions& values);
    void close() { open_ = false; }

    int focus() const { return focus_; }
    void setFocus(int entry);
    void moveFocus(int by);  // wraps
    // Changes an entry by one step back (-1) or forward (+1): a volume by 10 points, a toggle
    // flips, a choice steps (stopping at its ends). Returns whether a value changed.
    bool change(int entry, int step);
    // Confirm on the focused entry: steps it forward (a choice wraps round), or closes on "Close".
    // Returns whether a value changed.
    bool confirm();

    const PlayerOptions& values() const { return values_; }
    void setValues(const PlayerOptions& values) { values_ = values; }
    // "80 %", "On", "110 %", "High"; empty for "Close".
    std::string valueText(int entry) const;

private:
    PlayerOptions values_;
    bool open_ = false;
    int focus_ = 0;
};

}  // namespace app
