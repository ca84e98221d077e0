/*
 * Works out which on-screen choices can be reached and moves one remembered element among them.
 * current(), next() and move() rebuild the list through choices(), then look the remembered
 * element up in it; when it is gone, start() picks a new one and no step is taken. Between calls
 * the position is kept as an element, not an index, so it survives a list that grows, shrinks or
 * changes order.
 */
#include "app/Focus.h"

#include <algorithm>
#include <cmath>

#include "app/UiInput.h"
#include "platform/AdsSdk.h"
#include "platform/World.h"

namespace app {

namespace {

engine::Vec2 centre(const engine::ScreenRect& r) {
    return {r.x + r.width / 2, r.y + r.height / 2};
}

// What is hit at a button's centre may be a child such as its label, so the parents are climbed. A
// null o gives false.
bool isDescendantOrSelf(const engine::SceneObject* o, const engine::SceneObject& of) {
    for (; o; o = o->parent())
        if (o == &of) return true;
    return false;
}

bool isPrimary(const engine::SceneObject& o) {
    auto* role = o.getComponent<engine::ButtonRole>();
    return role && role->primary;
}

// Rows top to bottom, left to right within a row: two choices share a row when their centres lie
// within half the lower one's height of each other.
void readingOrder(std::vector<Choice>& choices) {
    std::stable_sort(choices.begin(), choices.end(),
                     [](const Choice& a, const Choice& b) { return centre(a.rect).y < centre(b.rect).y; });
    // A choice is measured against the first of its row, not its neighbour, so a slanting line of
    // choices cannot chain into one row. With heights of 40 the tolerance is 20: centres at y 100,
    // 115 and 130 give a row of the first two, then a new row. The pass at i == size() closes the
    // last row.
    size_t rowStart = 0;
    for (size_t i = 1; i <= choices.size(); ++i) {
        bool newRow = i == choices.size();
        if (!newRow) {
            const Choice& first = choices[rowStart];
            float tolerance = std::min(first.rect.height, choices[i].rect.height) / 2;
            newRow = centre(choices[i].rect).y - centre(first.rect).y > tolerance;
        }
        if (newRow) {
            std::stable_sort(
                choices.begin() + long(rowStart), choices.begin() + long(i),
                [](const Choice& a, const Choice& b) { return centre(a.rect).x < centre(b.rect).x; });
            rowStart = i;
        }
    }
}

const Choice* find(const std::vector<Choice>& choices, const engine::SceneObject* o) {
    for (auto& c : choices)
        if (c.element == o) return &c;
    return nullptr;
}

}  // namespace

std::vector<Choice> Focus::choices(engine::World& world) {
    std::vector<Choice> out;
    if (auto* ads = world.findModule<engine::AdsTestNetwork>(); ads && ads->anyAdOpen()) return out;
    // One walk over the interface in draw order; each candidate is reachable when the topmost
    // element that takes the pointer at its centre is itself or one of its children.
    std::vector<std::pair<engine::SceneObject*, engine::ScreenRect>> drawn;
    forEachElement(world, [&](engine::SceneObject& o, const engine::ScreenRect& r) {
        if (takesPointer(o)) drawn.emplace_back(&o, r);
    });
    std::vector<engine::ScreenRect> banners;
    if (auto* ads = world.findModule<engine::AdsTestNetwork>())
        for (auto& b : ads->visibleBanners()) {
            engine::Banner::Rect r = b->rect();
            banners.push_back({float(r.x), float(r.y), float(r.width), float(r.height)});
        }
    float w = float(world.host().screenWidth()), h = float(world.host().screenHeight());
    for (auto& [o, r] : drawn) {
        auto* button = o->getComponent<engine::Button>();
        auto* list = o->getComponent<engine::Dropdown>();
        bool isButton = button && button->isActiveAndEnabled();
        bool isList = list && list->isActiveAndEnabled();
        if (!isButton && !isList) continue;
        engine::Vec2 c = centre(r);
        // The right and bottom edges are outside: on a screen 800 wide, a centre at x 800 is
        // dropped and one at 799 stays.
        if (c.x < 0 || c.y < 0 || c.x >= w || c.y >= h) continue;
        if (std::any_of(banners.begin(), banners.end(), [&](auto& b) { return b.contains(c); })) continue;
        engine::SceneObject* top = nullptr;
        // Later elements are drawn over earlier ones, so the search runs from the back and stops
        // at the first that contains the point.
        for (auto it = drawn.rbegin(); it != drawn.rend() && !top; ++it)
            if (it->second.contains(c)) top = it->first;
        if (!isDescendantOrSelf(top, *o)) continue;
        // An element with both components active is judged as a button; a list by itself depends
        // on its canvas groups.
        bool pressable = isButton ? button->isPressable() : engine::CanvasGroup::groupsAllowInteraction(*o);
        out.push_back({o, r, pressable});
    }
    readingOrder(out);
    return out;
}

engine::SceneObject* Focus::start(const std::vector<Choice>& choices) {
    const Choice* best = nullptr;
    for (auto& c : choices) {
        if (!c.pressable) continue;
        if (isPrimary(*c.element)) return c.element;
        // The strict comparison keeps the earlier choice on a tie: 200 by 50 stays ahead of a
        // later 100 by 100.
        if (!best || c.rect.width * c.rect.height > best->rect.width * best->rect.height) best = &c;
    }
    return best ? best->element : nullptr;
}

engine::SceneObject* Focus::current(engine::World& world) {
    auto all = choices(world);
    // find() does not look at pressable, so a focused choice that is blocked for the moment keeps
    // the focus. A cleared focus is not found either and starts again.
    if (!find(all, focused_.get())) focused_ = start(all);
    return focused_.get();
}

engine::SceneObject* Focus::next(engine::World& world, bool backwards) {
    auto all = choices(world);
    const Choice* at = find(all, focused_.get());
    // With no valid position the key only brings the focus back to its start; the next press moves
    // on from there.
    if (!at) {
        focused_ = start(all);
        return focused_.get();
    }
    long n = long(all.size()), i = long(at - all.data());
    for (long step = 1; step < n; ++step) {
        // The remainder of a negative number is negative in C++, hence the added n: with 5
        // choices, one step back from 0 is -1, then 4. Steps end at n - 1, so when no other choice
        // is pressable the focus stays where it is.
        long j = ((backwards ? i - step : i + step) % n + n) % n;
        if (all[size_t(j)].pressable) {
            focused_ = all[size_t(j)].element;
            break;
        }
    }
    return focused_.get();
}

engine::SceneObject* Focus::move(engine::World& world, Direction direction) {
    auto all = choices(world);
    const Choice* at = find(all, focused_.get());
    if (!at) {
        focused_ = start(all);
        return focused_.get();
    }
    engine::Vec2 along = direction == Direction::Left    ? engine::Vec2(-1, 0)
                         : direction == Direction::Right ? engine::Vec2(1, 0)
                         : direction == Direction::Up    ? engine::Vec2(0, -1)
                                                         : engine::Vec2(0, 1);
    engine::Vec2 from = centre(at->rect);
    const Choice* best = nullptr;
    float bestScore = 0;
    for (auto& c : all) {
        if (&c == at || !c.pressable) continue;
        engine::Vec2 d = centre(c.rect) - from;
        float ahead = d.x * along.x + d.y * along.y;
        // Choices behind, level with, or at most one pixel ahead of the current centre do not
        // count as lying that way.
        if (ahead <= 1.0f) continue;
        // Sideways distance, 0 while the two rectangles overlap across the direction of travel.
        float side;
        if (along.x != 0) {
            float top = std::max(c.rect.y, at->rect.y),
                  bottom = std::min(c.rect.y + c.rect.height, at->rect.y + at->rect.height);
            side = top < bottom ? 0 : std::fabs(d.y);
        } else {
            float left = std::max(c.rect.x, at->rect.x),
                  right = std::min(c.rect.x + c.rect.width, at->rect.x + at->rect.width);
            side = left < right ? 0 : std::fabs(d.x);
        }
        // A choice 100 ahead and in line scores 100; one 60 ahead but 30 to the side scores 60 + 2
        // * 30 = 120 and loses. On equal scores the earlier in reading order wins.
        float score = ahead + 2 * side;
        if (!best || score < bestScore) {
            best = &c;
            bestScore = score;
        }
    }
    if (best) focused_ = best->element;
    return focused_.get();
}

void Focus::set(engine::SceneObject* element) {
    // Not checked against the screen here; the next current(), next() or move() replaces an
    // element that is not among the choices.
    focused_ = element;
}

}  // namespace app
