/*
 * Drives Trail over rows of sprites and checks when they take the faded colour or MainColor. A
 * sweep moves on by one sprite every Speed seconds, and once it gets to position NextRound another
 * sets off from the start in the opposite colour, so several can travel the row at once. The
 * fixture builds the row switched off, show() activates it, and run() steps the world frame by
 * frame and records tint changes with their time since the first one. Tests about order, frozen
 * state or scene loading step the world directly and read the sprites or Trail::Pair.
 */
#include <gtest/gtest.h>

#include "cameras/Trail.h"
#include "platform/Contract.h"
#include "platform/Log.h"
#include "platform/World.h"

using namespace engine;
using game::Trail;

namespace {

const Color kStart{1, 0, 0, 1};  // neither MainColor nor Alpha, so every first change shows
const Color kMain{0, 0, 1, 1};
// build() leaves Alpha alone, so this has to equal Trail's default for it.
const Color kFaded{0, 0, 0, 0};

struct Change {
    int sprite;
    double at;  // seconds after the first change
    bool faded;
};

// A trail object with n sprite children, and a log of tint changes seen after every frame.
struct TrailFixture : ::testing::Test {
    World world;
    SceneObject* row = nullptr;
    Trail* trail = nullptr;
    std::vector<SpriteRenderer*> sprites;
    std::vector<Color> last;
    std::vector<Change> changes;
    // World time of the first recorded change, or -1 while there is none.
    double firstAt = -1;
    LogCapture log;

    // Call it before show(): the row stays off while sprites and settings go in, so Trail starts
    // with all of them in place. last begins at kStart too, so the initial tint is not recorded as
    // a change.
    void build(int n, int nextRound = 8, float speed = 0.5f) {
        row = &world.createObject("Trail");
        row->setActive(false);
        for (int i = 0; i < n; ++i) {
            auto& s = row->addChild("Dot" + std::to_string(i)).addComponent<SpriteRenderer>();
            s.setColor(kStart);
            sprites.push_back(&s);
        }
        trail = &row->addComponent<Trail>();
        trail->MainColor = kMain;
        trail->NextRound = nextRound;
        trail->Speed = speed;
        last.assign(n, kStart);
    }
    void show() { row->setActive(true); }

    // Compares tints once per frame, so two changes of a sprite within one frame count as one.
    // Frames stepped through world.runFrames directly are not recorded as they pass.
    void run(int frames) {
        for (int f = 0; f < frames; ++f) {
            world.runFrames(1);
            for (size_t i = 0; i < sprites.size(); ++i) {
                Color c = sprites[i]->color();
                if (c == last[i]) continue;
                // Set before the entry is stored, so the first change gets time 0. Sprites
                // changing in one frame share the same world time, which the exact comparison at 4
                // s relies on.
                if (firstAt < 0) firstAt = world.time();
                changes.push_back({int(i), world.time() - firstAt, c == kFaded});
                last[i] = c;
            }
        }
    }
    std::vector<Change> changesOf(int sprite) const {
        std::vector<Change> out;
        for (auto& c : changes)
            if (c.sprite == sprite) out.push_back(c);
        return out;
    }
    // The time at which a sprite took a colour for the k-th time; -1 when it did not.
    double when(int sprite, bool faded, int k = 0) const {
        // k drops only on entries that match both sprite and colour, because k-- comes last in the
        // && chain. With k = 1 the first match lowers it to 0 and the second is returned.
        for (auto& c : changes)
            if (c.sprite == sprite && c.faded == faded && k-- == 0) return c.at;
        return -1;
    }
};

TEST_F(TrailFixture, BandsOfFadedAndColouredSpritesTravelAlongTheRow) {
    build(20);
    show();
    run(60 * 12);
    // Waits end in the first frame after their time, so allow a frame.
    const double frame = 1.0 / 60.0 + 1e-6;
    struct Case {
        int sprite;
        bool faded;
        int k;
        double at;
    };
    // Sweep r sets off at r * 8 * 0.5 = 4r seconds and gets to sprite i after another 0.5 * i;
    // even sweeps fade and odd ones colour. Sprite 15 colours in sweep 1, at 4 + 7.5 = 11.5 s,
    // just inside the 12 s that were run.
    const Case cases[] = {
        {0, true, 0, 0.0},  {7, true, 0, 3.5},  {0, false, 0, 4.0}, {8, true, 0, 4.0},  {0, true, 1, 8.0},
        {8, false, 0, 8.0}, {16, true, 0, 8.0}, {19, true, 0, 9.5}, {1, false, 0, 4.5}, {15, false, 0, 11.5},
    };
    for (const Case& c : cases) {
        double t = when(c.sprite, c.faded, c.k);
        EXPECT_GE(t, c.at - 1e-6) << "sprite " << c.sprite << (c.faded ? " fades" : " colours") << " #"
                                  << c.k;
        EXPECT_LE(t, c.at + frame) << "sprite " << c.sprite << (c.faded ? " fades" : " colours") << " #"
                                   << c.k;
    }
    // Sprite 0 and sprite 8 change in the very same frame at 4 s.
    EXPECT_DOUBLE_EQ(when(0, false), when(8, true));
    // Each sprite alternates between the two colours, one change per 4 s band.
    for (int s : {0, 5, 13, 19}) {
        auto seen = changesOf(s);
        ASSERT_FALSE(seen.empty());
        for (size_t k = 0; k < seen.size(); ++k) {
            EXPECT_EQ(seen[k].faded, k % 2 == 0) << "sprite " << s << " change " << k;
            if (k > 0) {
                EXPECT_NEAR(seen[k].at - seen[k - 1].at, 4.0, 1.0 / 60.0 + 1e-6);
            }
        }
    }
}

// Positions end at 7, so the sweep never gets to position 8, where a colouring one would set off.
// The last fade is at 7 * 0.5 = 3.5 s.
TEST_F(TrailFixture, ARowNoLongerThanNextRoundFadesOnceAndStops) {
    build(8);
    show();
    run(60 * 20);
    EXPECT_EQ(changes.size(), 8u);
    EXPECT_NEAR(when(7, true), 3.5, 1.0 / 60.0 + 1e-6);
    for (auto* s : sprites) EXPECT_EQ(s->color(), kFaded);
    EXPECT_EQ(world.runningSequenceCount(), 0u);
}

TEST_F(TrailFixture, ZeroOrNegativeSpeedAdvancesOneSpritePerFrame) {
    for (float speed : {0.0f, -1.0f}) {
        changes.clear();
        sprites.clear();
        firstAt = -1;
        World w;
        auto& r = w.createObject("Trail");
        r.setActive(false);
        for (int i = 0; i < 5; ++i) r.addChild("Dot").addComponent<SpriteRenderer>().setColor(kStart);
        auto& t = r.addComponent<Trail>();
        t.Speed = speed;
        r.setActive(true);
        // 0 stands for not faded yet, and only the first faded frame is kept. A sprite that stays
        // unfaded fails the check below, as 0 cannot be one more than its predecessor's frame.
        std::vector<uint64_t> fadedAt(5, 0);
        for (int f = 0; f < 10; ++f) {
            w.runFrames(1);
            for (int i = 0; i < 5; ++i)
                if (!fadedAt[i] && t.Pair[i]->color() == kFaded) fadedAt[i] = w.frameCount();
        }
        for (int i = 1; i < 5; ++i)
            EXPECT_EQ(fadedAt[i], fadedAt[i - 1] + 1) << "speed " << speed << " sprite " << i;
    }
}

TEST_F(TrailFixture, TheRowIsTheActiveSpritesAtStartUpInHierarchyOrder) {
    build(3);
    auto& own = row->addComponent<SpriteRenderer>();  // the trail object's own sprite comes first
    // Sits under the first dot, so hierarchy order puts it ahead of the third one although it was
    // created later.
    auto& nested = sprites[0]->sceneObject().addChild("Inner").addComponent<SpriteRenderer>();
    sprites[1]->sceneObject().setActive(false);
    trail->Pair = {Ref<SpriteRenderer>(sprites[2])};  // replaced at start-up
    show();
    world.runFrames(1);
    ASSERT_EQ(trail->Pair.size(), 4u);
    EXPECT_EQ(trail->Pair[0].get(), &own);
    EXPECT_EQ(trail->Pair[1].get(), sprites[0]);
    EXPECT_EQ(trail->Pair[2].get(), &nested);
    EXPECT_EQ(trail->Pair[3].get(), sprites[2]);
    // Activated later, it still is not part of the row.
    sprites[1]->sceneObject().setActive(true);
    // The last of the four row members fades at 3 * 0.5 = 1.5 s, so 3 s leaves ample time for the
    // late sprite to change if it had joined.
    world.runFrames(60 * 3);
    EXPECT_EQ(sprites[1]->color(), kStart);
}

TEST_F(TrailFixture, StandsStillWhileGameTimeDoes) {
    build(20);
    show();
    run(1);
    world.setTimeScale(0);
    run(600);
    EXPECT_EQ(changes.size(), 1u);
    world.setTimeScale(1);
    // The second fade is due 0.5 s, or 30 frames, after the first; the extra frame allows for a
    // wait ending late. The third is not due until 60.
    run(31);
    EXPECT_EQ(changes.size(), 2u);
}

TEST_F(TrailFixture, DeactivationStopsTheSweepsForGood) {
    build(20);
    show();
    run(60 * 5);
    // About 5 s in, the fading sweep is near sprite 10 and the colouring one near sprite 2, so
    // both are cut off midway.
    row->setActive(false);
    std::vector<Color> frozen;
    for (auto* s : sprites) frozen.push_back(s->color());
    row->setActive(true);
    world.runFrames(60 * 5);
    for (size_t i = 0; i < sprites.size(); ++i) EXPECT_EQ(sprites[i]->color(), frozen[i]) << "sprite " << i;
}

// No position equals -1, so no second sweep sets off and the six sprites stay faded.
TEST_F(TrailFixture, NegativeNextRoundRunsOneFadingSweep) {
    build(6, -1, 0.1f);
    show();
    run(60 * 5);
    EXPECT_EQ(changes.size(), 6u);
    for (auto* s : sprites) EXPECT_EQ(s->color(), kFaded);
}

TEST_F(TrailFixture, NextRoundZeroCountsAsOneAndIsFlaggedByTheSceneCheck) {
    build(4, 0, 0.1f);
    // Reads the field while the row is still off; the logged warning is a separate report that
    // comes once the row has been shown and run.
    auto problems = checkContracts(world.sceneRoot());
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("NextRound must not be 0"), std::string::npos);
    show();
    run(60 * 2);
    EXPECT_TRUE(log.contains(LogLevel::Warning, "Trail on Trail: NextRound 0 counts as 1"));
    // As with NextRound 1: sprite 0 alternates every step.
    auto seen = changesOf(0);
    ASSERT_GE(seen.size(), 4u);
    EXPECT_TRUE(seen[0].faded);
    EXPECT_FALSE(seen[1].faded);
    // With sweeps one position apart at 0.1 s a step, the colouring one passes sprite 0 at 0.1 s.
    EXPECT_NEAR(seen[1].at, 0.1, 1.0 / 60.0 + 1e-6);
}

TEST_F(TrailFixture, AnEmptyRowAnimatesNothing) {
    build(0);
    show();
    world.runFrames(10);
    EXPECT_TRUE(trail->Pair.empty());
    EXPECT_EQ(world.runningSequenceCount(), 0u);
}

TEST_F(TrailFixture, ASpriteDestroyedMidwayIsSkipped) {
    build(4, 8, 0.1f);
    show();
    run(1);
    sprites[2]->sceneObject().destroy();
    // run() would otherwise read a pointer to a destroyed sprite. It leaves sprites and last
    // together to keep their indices matched, and sprites[2] is then the former fourth sprite, the
    // one beyond the gap.
    sprites.erase(sprites.begin() + 2);
    last.erase(last.begin() + 2);
    run(60);
    EXPECT_EQ(sprites[2]->color(), kFaded);
}

TEST(TrailScene, ColoursAndTimesAreReadFromASceneFile) {
    World world;
    world.assets().addScene("TrailScene", R"({"objects":[
        {"name": "Trail", "components": [{"type": "Trail", "fields": {
            "MainColor": "#00FF00", "Alpha": [1, 1, 1, 0.25], "Speed": 0.2, "NextRound": 3}}],
         "children": [{"name": "A", "components": [{"type": "SpriteRenderer"}]}]}
    ]})");
    ASSERT_TRUE(world.loadSceneNow("TrailScene"));
    auto* t = world.find("Trail")->getComponent<Trail>();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->MainColor, (Color{0, 1, 0, 1}));
    EXPECT_FLOAT_EQ(t->Speed, 0.2f);
    EXPECT_EQ(t->NextRound, 3);
    // One frame is enough for start-up and the fade at position 0, so A already wears the Alpha
    // read from the file.
    world.runFrames(1);
    EXPECT_EQ(world.find("Trail/A")->getComponent<SpriteRenderer>()->color(), (Color{1, 1, 1, 0.25f}));
}

}  // namespace
