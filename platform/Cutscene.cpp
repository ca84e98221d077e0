/*
 * Turns a cutscene document into an asset and plays it on scene objects. Parsing checks the
 * tracks, cuts late times to the duration and sorts events and camera keys, an order that playback
 * relies on. Starting a play binds target paths to live objects; the module then advances each
 * active player, which applies the tracks first and fires events after. Event calls can stop or
 * replace the play that fired them, so a generation counter tells the running loop to quit.
 */
#include "platform/Cutscene.h"

#include "platform/DataFile.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "platform/Log.h"

namespace engine {

namespace {

// Stream formatting keeps messages short: 2.5 prints as 2.5, where std::to_string would give
// 2.500000.
std::string fmt(double v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

// On failure error is set, and out may already hold the rejected value, so callers must give up on
// the document.
bool readNumber(const Json& j, const char* key, double& out, std::string& error, const std::string& where) {
    if (!j.contains(key) || !j[key].is_number()) {
        error = where + ": \"" + key + "\" must be a number";
        return false;
    }
    out = j[key].get<double>();
    if (!std::isfinite(out) || out < 0) {
        error = where + ": \"" + key + "\" must be a finite number, 0 or more";
        return false;
    }
    return true;
}

// Refusing unknown keys turns a misspelled optional key into an error instead of a silently
// missing track.
bool onlyKeys(const Json& j, std::initializer_list<const char*> keys, std::string& error,
              const std::string& where) {
    if (!j.is_object()) {
        error = where + ": expected an object";
        return false;
    }
    for (auto& item : j.items()) {
        const std::string& k = item.key();
        if (std::none_of(keys.begin(), keys.end(), [&](const char* x) { return k == x; })) {
            error = where + ": unknown key \"" + k + "\"";
            return false;
        }
    }
    return true;
}

// May leave v partly written when it returns false.
bool readVec3(const Json& j, Vec3& v) {
    if (!j.is_array() || j.size() != 3) return false;
    for (int i = 0; i < 3; ++i) {
        if (!jsonToFloat(j[static_cast<size_t>(i)], v[i])) return false;
    }
    return true;
}

// Resolves the event calls of a cutscene against the running scene.
class SceneContext : public FieldContext {
public:
    explicit SceneContext(World& w) : world_(w) {}
    SceneObject* resolvePath(const std::string& path) override { return world_.findByPath(path); }
    SceneObject* resolvePrefab(const std::string&) override { return nullptr; }
    std::shared_ptr<const void> resolveAsset(const std::string& kind, const std::string& name,
                                             std::string& error) override {
        return world_.assets().asset(kind, name, error);
    }

private:
    World& world_;
};

}  // namespace

std::shared_ptr<CutsceneAsset> CutsceneAsset::parse(const Json& doc, const std::string& name,
                                                    std::string& error) {
    auto a = std::make_shared<CutsceneAsset>();
    a->name = name;
    if (!onlyKeys(doc, {"duration", "activation", "events", "camera"}, error, "cutscene")) return nullptr;
    if (!readNumber(doc, "duration", a->duration, error, "cutscene")) return nullptr;
    // Compares with the asset's duration, so that must be read before the tracks.
    auto cut = [&](double& t, const std::string& what) {
        if (t > a->duration) {
            Log::error("Cutscene \"" + name + "\": " + what + " at " + fmt(t) + " s is past the duration " +
                       fmt(a->duration) + " s; cut to it");
            t = a->duration;
        }
    };
    // Null means the list is absent, which is allowed and leaves those tracks empty; a list of the
    // wrong type is still returned, for the caller to reject.
    auto list = [&](const char* key) -> const Json* {
        if (!doc.contains(key)) return nullptr;
        return &doc[key];
    };
    if (const Json* acts = list("activation")) {
        // The comma expression stores the message and then returns null; the same form is used for
        // the other errors below.
        if (!acts->is_array()) return error = "\"activation\" must be an array", nullptr;
        for (size_t i = 0; i < acts->size(); ++i) {
            const Json& t = (*acts)[i];
            std::string where = "activation track " + std::to_string(i);
            if (!onlyKeys(t, {"target", "start", "end"}, error, where)) return nullptr;
            ActivationTrack tr;
            if (!t.contains("target") || !t["target"].is_string())
                return error = where + ": \"target\" must be a text", nullptr;
            tr.target = t["target"];
            if (!readNumber(t, "start", tr.start, error, where) ||
                !readNumber(t, "end", tr.end, error, where))
                return nullptr;
            // Tested on the authored times, before cutting. Cutting keeps the order: with duration
            // 10, a track from 11 to 12 becomes 10 to 10, an empty span.
            if (tr.end < tr.start) return error = where + ": \"end\" is before \"start\"", nullptr;
            cut(tr.end, where + " (" + tr.target + ") end");
            cut(tr.start, where + " (" + tr.target + ") start");
            a->activation.push_back(std::move(tr));
        }
    }
    if (const Json* evs = list("events")) {
        if (!evs->is_array()) return error = "\"events\" must be an array", nullptr;
        for (size_t i = 0; i < evs->size(); ++i) {
            const Json& e = (*evs)[i];
            std::string where = "event track " + std::to_string(i);
            if (!onlyKeys(e, {"time", "calls"}, error, where)) return nullptr;
            EventTrack tr;
            if (!readNumber(e, "time", tr.time, error, where)) return nullptr;
            if (!e.contains("calls") || !e["calls"].is_array())
                return error = where + ": \"calls\" must be an array", nullptr;
            tr.calls = e["calls"];
            cut(tr.time, where);
            a->events.push_back(std::move(tr));
        }
        // The event loop in advance stops at the first event that is too late, so it needs this
        // order. Being stable, the sort fires events of equal time in document order.
        std::stable_sort(a->events.begin(), a->events.end(),
                         [](auto& x, auto& y) { return x.time < y.time; });
    }
    if (const Json* cams = list("camera")) {
        if (!cams->is_array()) return error = "\"camera\" must be an array", nullptr;
        for (size_t i = 0; i < cams->size(); ++i) {
            const Json& c = (*cams)[i];
            std::string where = "camera track " + std::to_string(i);
            if (!onlyKeys(c, {"target", "keys"}, error, where)) return nullptr;
            CameraTrack tr;
            if (!c.contains("target") || !c["target"].is_string())
                return error = where + ": \"target\" must be a text", nullptr;
            tr.target = c["target"];
            if (!c.contains("keys") || !c["keys"].is_array() || c["keys"].empty())
                return error = where + ": \"keys\" must be a non-empty array", nullptr;
            for (size_t k = 0; k < c["keys"].size(); ++k) {
                const Json& kj = c["keys"][k];
                std::string kw = where + " key " + std::to_string(k);
                if (!onlyKeys(kj, {"time", "position", "rotation"}, error, kw)) return nullptr;
                CameraKey key;
                if (!readNumber(kj, "time", key.time, error, kw)) return nullptr;
                if (!kj.contains("position") || !readVec3(kj["position"], key.position))
                    return error = kw + ": \"position\" must be [x, y, z]", nullptr;
                // A key without a rotation uses zero angles.
                Vec3 euler{0, 0, 0};
                if (kj.contains("rotation") && !readVec3(kj["rotation"], euler))
                    return error = kw + ": \"rotation\" must be [pitch, yaw, roll]", nullptr;
                key.rotation = quatFromEuler(euler);
                cut(key.time, kw + " (" + tr.target + ")");
                tr.keys.push_back(key);
            }
            // The binary search in apply needs the keys in time order.
            std::stable_sort(tr.keys.begin(), tr.keys.end(),
                             [](auto& x, auto& y) { return x.time < y.time; });
            a->camera.push_back(std::move(tr));
        }
    }
    return a;
}

void registerCutsceneAssetKind() {
    AssetDB::registerKind(
        CutsceneAsset::assetKind,
        [](const Json& doc, const std::string& name, std::string& error) -> std::shared_ptr<const void> {
            return CutsceneAsset::parse(doc, name, error);
        });
}

// ---- player

void CutscenePlayer::bind() {
    // Bindings are rebuilt from scratch for the current asset. A track whose target is missing, or
    // whose calls cannot be read, is logged and skipped, and the others still play.
    activation_.clear();
    events_.clear();
    camera_.clear();
    if (!asset_) return;
    World& w = world();
    const std::string label = "Cutscene \"" + asset_->name + "\" on " + sceneObject().path();
    for (size_t i = 0; i < asset_->activation.size(); ++i) {
        auto& t = asset_->activation[i];
        SceneObject* o = w.findByPath(t.target);
        if (!o) {
            Log::error(label + ": activation track " + std::to_string(i) + " has no target \"" + t.target +
                       "\"");
            continue;
        }
        activation_.push_back({Ref<SceneObject>(o), t.start, t.end});
    }
    SceneContext ctx(w);
    for (size_t i = 0; i < asset_->events.size(); ++i) {
        auto list = std::make_shared<SceneEventList>();
        try {
            FieldCodec<SceneEventList>::read(*list, asset_->events[i].calls, ctx);
        } catch (const FieldError& e) {
            Log::error(label + ": event track " + std::to_string(i) + ": " + e.what());
            continue;
        }
        events_.push_back({asset_->events[i].time, std::move(list)});
    }
    for (size_t i = 0; i < asset_->camera.size(); ++i) {
        auto& t = asset_->camera[i];
        SceneObject* o = w.findByPath(t.target);
        if (!o) {
            Log::error(label + ": camera track " + std::to_string(i) + " has no target \"" + t.target + "\"");
            continue;
        }
        // Points into the asset, which asset_ keeps alive; after asset_ changes, bind must run
        // before the camera tracks are used again.
        camera_.push_back({Ref<SceneObject>(o), &t});
    }
}

void CutscenePlayer::apply(double t) {
    // The end is exclusive, so a track with equal start and end never switches its object on.
    for (auto& b : activation_)
        if (auto* o = b.target.get()) o->setActive(t >= b.start && t < b.end);
    for (auto& c : camera_) {
        SceneObject* o = c.target.get();
        if (!o) continue;
        auto& keys = c.track->keys;
        // Finds the first key later than t. None before it means the first pose holds, and none
        // after t means the last pose holds.
        auto next =
            std::upper_bound(keys.begin(), keys.end(), t, [](double v, auto& k) { return v < k.time; });
        if (next == keys.begin()) {
            o->transform().setPositionAndRotation(keys.front().position, keys.front().rotation);
        } else if (next == keys.end()) {
            o->transform().setPositionAndRotation(keys.back().position, keys.back().rotation);
        } else {
            auto& a = *(next - 1);
            auto& b = *next;
            // Share of the way between the two keys: with keys at 2 and 4 seconds, t = 3 gives
            // 0.5.
            float f = b.time > a.time ? static_cast<float>((t - a.time) / (b.time - a.time)) : 1.0f;
            o->transform().setPositionAndRotation(lerpClamped(a.position, b.position, f),
                                                  slerpClamped(a.rotation, b.rotation, f));
        }
    }
}

// Without a keep list, all targets that still exist go off. With one, objects it also targets are
// left alone, so an object used by both assets is not switched off and on again.
void CutscenePlayer::switchOff(const std::vector<Bound>& tracks, const std::vector<Bound>* keep) {
    for (auto& b : tracks) {
        SceneObject* o = b.target.get();
        if (!o) continue;
        if (keep &&
            std::any_of(keep->begin(), keep->end(), [&](const Bound& k) { return k.target.get() == o; }))
            continue;
        o->setActive(false);
    }
}

void CutscenePlayer::play(std::shared_ptr<const CutsceneAsset> asset) {
    if (!asset) {
        Log::error("Cutscene player " + sceneObject().path() + ": play without an asset");
        return;
    }
    // Tells an event loop in progress that its play was replaced.
    ++generation_;
    // Taken out before bind clears the list, because the old targets are still needed for the
    // comparison below.
    std::vector<Bound> old = std::move(activation_);
    bool wasPlaying = playing_;
    asset_ = std::move(asset);
    bind();
    // Objects of the replaced asset that the new one does not drive go off.
    if (wasPlaying) switchOff(old, &activation_);
    playing_ = true;
    time_ = 0;
    // Sets the opening state at once. Events at time 0 are not fired here but by the first
    // advance, which starts from 0.
    apply(0);
}

void CutscenePlayer::play() {
    if (!playableAsset) {
        Log::error("Cutscene player " + sceneObject().path() + ": no playableAsset to play");
        return;
    }
    play(playableAsset.ptr);
}

void CutscenePlayer::stop() {
    ++generation_;
    // Objects are switched off only if a play was running; stopping an idle player leaves the
    // scene untouched.
    if (playing_) switchOff(activation_, nullptr);
    playing_ = false;
    time_ = 0;
}

void CutscenePlayer::setTime(double t) {
    // With no asset the duration is 0, so the time becomes 0. Generation is left alone, so an
    // event that seeks does not end the event loop it was called from.
    time_ = std::clamp(t, 0.0, duration());
    if (playing_) apply(time_);
}

void CutscenePlayer::finish() {
    switchOff(activation_, nullptr);
    playing_ = false;
    time_ = 0;
    ++generation_;
}

// Example: at 9.9 of 10 seconds, a step of 0.2 is cut to 10, fires the events from 9.9 through 10
// and then finishes the play.
void CutscenePlayer::advance(double dt) {
    if (!playing_ || !asset_) return;
    const double from = time_;
    double to = time_ + dt;
    const bool ends = to >= asset_->duration;
    if (ends) to = asset_->duration;
    // Time and tracks are updated before the events, so their calls see the scene at the new time.
    time_ = to;
    apply(to);
    const uint64_t gen = generation_;
    // Events of [from, to), and those at the very end when the play ends.
    auto list = events_;
    for (auto& e : list) {
        if (e.time < from) continue;
        // An event exactly at the end of a step waits for the next one, which starts there. One at
        // 2.0 is skipped by the step from 1.9 to 2.0 and fired by the step from 2.0 to 2.1, so it
        // fires once.
        if (e.time > to || (e.time == to && !ends)) break;
        e.list->invoke();
        if (generation_ != gen) return;  // an event started, stopped or replaced the play
    }
    // The time is checked again because an event may have moved it back with setTime, in which
    // case the play goes on.
    if (ends && time_ >= asset_->duration) finish();
}

void CutscenePlayer::start() {
    if (playOnStart && playableAsset) play();
}

void CutscenePlayer::onEnable() {
    world().module<CutsceneModule>().add(*this);
}
void CutscenePlayer::onDisable() {
    // Looks the module up without requiring it, so there is nothing to do when none is found.
    if (auto* m = world().findModule<CutsceneModule>()) m->remove(*this);
}
void CutscenePlayer::onDestroy() {
    // Harmless after an earlier onDisable, since removing an unlisted player changes nothing.
    onDisable();
}

void CutscenePlayer::reflect() {
    // The cast picks the overload of play without arguments.
    Reflect<CutscenePlayer>("CutscenePlayer")
        .field("playableAsset", &CutscenePlayer::playableAsset)
        .field("playOnStart", &CutscenePlayer::playOnStart)
        .op("Play", static_cast<void (CutscenePlayer::*)()>(&CutscenePlayer::play))
        .op("Stop", &CutscenePlayer::stop);
}

// ---- module

void CutsceneModule::add(CutscenePlayer& p) {
    // A player listed twice would advance twice per frame.
    for (auto& r : players_)
        if (r.get() == &p) return;
    players_.emplace_back(&p);
}

void CutsceneModule::remove(CutscenePlayer& p) {
    // Entries whose player is gone are dropped in the same pass.
    std::erase_if(players_, [&](const Ref<CutscenePlayer>& r) { return !r || r.get() == &p; });
}

bool CutsceneModule::anyPlaying() const {
    for (const auto& r : players_)
        if (const auto* p = r.get(); p && p->isActiveAndEnabled() && p->isPlaying()) return true;
    return false;
}

void CutsceneModule::advance(float dt) {
    scratch_.assign(players_.begin(), players_.end());  // a play may enable or disable other players
    // Each entry is checked at its turn, so a player destroyed or disabled by an earlier one is
    // skipped. One added during the loop first advances on the next call.
    for (auto& r : scratch_)
        if (auto* p = r.get(); p && p->isActiveAndEnabled()) p->advance(static_cast<double>(dt));
}

}  // namespace engine
