// Determinism, guarded: the whole day (tests/e2e/scripts/whole_day.json on a fresh store) is played
// twice, and both runs must end in the same state, which must be the one committed in
// tests/e2e/golden/whole_day.txt: the digest of the world's state and of each of its sections.
//
// A deliberate change of what the day ends in (the scenes, the world, a component's fields, the
// script) changes it: regenerate the file with `cmake --build --preset default --target golden`,
// which runs this test with NANADAY_UPDATE_GOLDEN=1 (it still checks that two runs agree).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "support/Run.h"
#include "support/Spawn.h"
#include "support/TempDir.h"

using testing_support::readText;

namespace {

const char* kRegenerate = "cmake --build --preset default --target golden";

std::filesystem::path goldenFile() {
    return std::filesystem::path(NANADAY_SOURCE_DIR) / "tests/e2e/golden/whole_day.txt";
}

// The whole day's end state as --world-state writes it.
std::string playTheDay(const testing_support::TempDir& dir, const std::string& name) {
    auto save = dir.path / name;
    std::filesystem::create_directories(save);
    auto state = dir.path / (name + ".txt");
    std::string out;
    int status = testing_support::runCommand(
        std::string(NANADAY_TEST_BINARY_DIR) + "/app/nanaday --headless --save-dir " + save.string() +
            " --script " + NANADAY_SOURCE_DIR + "/tests/e2e/scripts/whole_day.json --world-state " +
            state.string(),
        out);
    EXPECT_EQ(status, 0) << out;
    return readText(state);
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// The digest and section lines: what the golden file holds.
std::vector<std::string> head(const std::string& state) {
    std::vector<std::string> out;
    for (auto& l : lines(state))
        if (l.rfind("digest ", 0) == 0 || l.rfind("section ", 0) == 0)
            out.push_back(l);
        else if (l.empty())
            break;
    return out;
}

std::string sectionName(const std::string& line) {
    return line.substr(line.find(' ', 8) + 1);
}

}  // namespace

TEST(Golden, TheWholeDayEndsInTheCommittedStateEveryTime) {
    testing_support::TempDir dir;
    std::string first = playTheDay(dir, "first"), second = playTheDay(dir, "second");
    ASSERT_FALSE(head(first).empty()) << "no world state was written";
    if (first != second) {
        auto a = lines(first), b = lines(second);
        size_t i = 0;
        while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
        FAIL() << "Two runs of the whole day ended in different states: the game is not deterministic, and "
                  "regenerating the golden file cannot help (it checks the same). First difference, line "
               << i + 1 << " of the world's state:\n  first:  " << (i < a.size() ? a[i] : "(end)")
               << "\n  second: " << (i < b.size() ? b[i] : "(end)");
    }

    std::vector<std::string> now = head(first);
    if (std::getenv("NANADAY_UPDATE_GOLDEN")) {
        std::ofstream out(goldenFile());
        out << "# The state the whole day ends in: tests/e2e/scripts/whole_day.json played headless on a "
               "fresh\n"
               "# store, as --world-state writes it (its digest and section lines). Checked by "
               "tests/e2e/GoldenTest.cpp.\n"
               "# After a deliberate change of the scenes, the world or a component's fields, regenerate "
               "it:\n"
               "#   "
            << kRegenerate << "\n";
        for (auto& l : now) out << l << "\n";
        ASSERT_TRUE(out.good()) << "cannot write " << goldenFile();
        std::cout << "Wrote " << goldenFile().string() << ": " << now.front() << "\n";
        return;
    }

    std::vector<std::string> committed;
    for (auto& l : lines(readText(goldenFile())))
        if (!l.empty() && l[0] != '#') committed.push_back(l);
    if (committed == now) return;
    // Which sections moved, so the change can be told from an accident.
    std::vector<std::string> changed, added, gone;
    for (auto& l : now) {
        if (l.rfind("section ", 0) != 0) continue;
        bool same = false, known = false;
        for (auto& c : committed)
            if (c.rfind("section ", 0) == 0 && sectionName(c) == sectionName(l))
                known = true, same = same || c == l;
        if (!known)
            added.push_back(sectionName(l));
        else if (!same)
            changed.push_back(sectionName(l));
    }
    for (auto& c : committed) {
        if (c.rfind("section ", 0) != 0) continue;
        bool known = false;
        for (auto& l : now)
            known = known || (l.rfind("section ", 0) == 0 && sectionName(l) == sectionName(c));
        if (!known) gone.push_back(sectionName(c));
    }
    auto list = [](const std::vector<std::string>& v) {
        std::string s;
        for (auto& x : v) s += (s.empty() ? "" : ", ") + x;
        return s.empty() ? std::string("none") : s;
    };
    auto kept = std::filesystem::path(NANADAY_TEST_BINARY_DIR) / "whole_day.state.txt";
    std::ofstream(kept) << first;
    FAIL()
        << "The whole day no longer ends in the state committed in " << goldenFile().string() << " ("
        << (committed.empty() ? std::string("missing") : committed.front()) << ", now " << now.front()
        << ").\n  changed sections: " << list(changed) << "\n  new sections: " << list(added)
        << "\n  sections gone: " << list(gone) << "\nThis run's whole state is in " << kept.string()
        << ".\n\nRegenerate only when the day is meant to end elsewhere now: your change edits a scene or "
           "prefab (tools/scenegen/), a component's reflected fields, the game's logic or "
           "tests/e2e/scripts/whole_day.json, or you rebased onto a main where someone else did. Then, in "
           "this build tree:\n  "
        << kRegenerate
        << "\nand commit tests/e2e/golden/whole_day.txt with the change.\n\nDo not regenerate when the "
           "change should leave the world alone (rendering, sound, the window, tests, docs) or a section "
           "moved that it should not touch: find why first. The state before the change, from a build of "
           "the commit before it:\n  build/default/app/nanaday --headless --save-dir $(mktemp -d) --script "
           "tests/e2e/scripts/whole_day.json --world-state before.txt\nthen diff before.txt "
        << kept.string() << ".";
}
