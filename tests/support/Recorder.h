/*
 * Turns lifecycle hooks and the reflected operations into text lines such as "Door.awake",
 * appended in call order to the one journal that a static pointer names. A JournalScope owns that
 * journal and points all recorders at it while it lives, so a test creates the scope before the
 * objects it wants to follow. The per-frame hooks only count, which keeps the lines short enough
 * to compare whole.
 */
#pragma once
// A component that records its lifecycle calls into a shared journal, for order tests.

#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/FieldCodecs.h"
#include "platform/SceneObject.h"

namespace testing_support {

struct Journal {
    std::vector<std::string> lines;
    void add(const std::string& s) { lines.push_back(s); }
    void clear() { lines.clear(); }
};

class Recorder : public engine::Component {
public:
    static inline Journal* journal = nullptr;
    std::string label;  // defaults to the object's name
    int updates = 0;
    int fixedUpdates = 0;
    int pings = 0;
    int lastValue = 0;

    const std::string& who() const { return label.empty() ? name() : label; }
    void note(const char* what) {
        // With no journal installed the line is dropped, so a Recorder also works outside a
        // JournalScope.
        if (journal) journal->add(who() + "." + what);
    }
    void awake() override { note("awake"); }
    void onEnable() override { note("enable"); }
    void start() override { note("start"); }
    void update() override { ++updates; }
    void fixedUpdate() override { ++fixedUpdates; }
    void onDisable() override { note("disable"); }
    void onDestroy() override { note("destroy"); }

    void Ping() {
        ++pings;
        note("Ping");
    }
    void Set(int v) {
        lastValue = v;
        note("Set");
    }

    static void reflect() {
        engine::Reflect<Recorder>("Recorder")
            .field("label", &Recorder::label)
            .field("lastValue", &Recorder::lastValue)
            .op("Ping", &Recorder::Ping)
            .op("Set", &Recorder::Set);
    }
};

// Installs a journal for the test's lifetime and makes sure Recorder is registered.
struct JournalScope {
    Journal journal;
    JournalScope() {
        Recorder::reflect();
        Recorder::journal = &journal;
    }
    // Recorders destroyed after the scope then write nothing instead of reaching a dead journal.
    ~JournalScope() { Recorder::journal = nullptr; }
    std::vector<std::string>& lines() { return journal.lines; }
};

}  // namespace testing_support
