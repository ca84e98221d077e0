#pragma once
// Cutscenes: an asset of kind "cutscene" and the CutscenePlayer component that plays it.
//
// Asset (scenes/assets/cutscene/<name>.json), times in seconds:
//   {"duration": 10.0,
//    "activation": [{"target": "Cutscenes/Bus", "start": 0.0, "end": 9.5}],
//    "events":     [{"time": 2.0, "calls": [<calls as in a scene event list>]}],
//    "camera":     [{"target": "CutsceneCamera",
//                    "keys": [{"time": 0, "position": [x,y,z], "rotation": [pitch,yaw,roll]}, ...]}]}
// Targets are object paths from the scene root, resolved when a play starts.
//
// Playing: an activation track keeps its object active during [start, end) and inactive outside
// it; an event track fires its calls when playback passes its time (events skipped over by
// setTime do not fire; moving time back makes them fire again); a camera track moves its object
// through its poses (linear position, spherical rotation). Time is a double and advances with
// scaled frame time. Reaching the duration fires the events up to it, switches every activation
// track's object off and stops (time back to 0). A new play replaces the running asset at once.

#include <memory>
#include <string>
#include <vector>

#include "platform/Assets.h"
#include "platform/Component.h"
#include "platform/EventList.h"
#include "platform/FieldCodecs.h"
#include "platform/Math.h"
#include "platform/World.h"

namespace engine {

struct CutsceneAsset {
    static constexpr const char* assetKind = "cutscene";

    struct ActivationTrack {
        std::string target;
        double start = 0, end = 0;
    };
    struct EventTrack {
        double time = 0;
        Json calls = Json::array();
    };
    struct CameraKey {
        double time = 0;
        Vec3 position{0, 0, 0};
        Quat rotation{1, 0, 0, 0};
    };
    struct CameraTrack {
        std::string target;
        std::vector<CameraKey> keys;  // sorted by time
    };

    std::string name;
    double duration = 0;
    std::vector<ActivationTrack> activation;
    std::vector<EventTrack> events;  // sorted by time
    std::vector<CameraTrack> camera;

    // Null with error for an unusable document. A track past the duration is cut to it, with an
    // error line naming the asset and the track.
    static std::shared_ptr<CutsceneAsset> parse(const Json& doc, const std::string& name, std::string& error);
};

class CutscenePlayer : public Component {
public:
    Asset<CutsceneAsset> playableAsset;
    bool playOnStart = false;

    CutscenePlayer() = default;
    CutscenePlayer(const CutscenePlayer& o)
        : Component(o), playableAsset(o.playableAsset), playOnStart(o.playOnStart) {}

    // Plays the asset from time 0, replacing whatever played before.
    void play(std::shared_ptr<const CutsceneAsset> asset);
    void play(const Asset<CutsceneAsset>& asset) { play(asset.ptr); }
    void play();  // playableAsset
    void stop();
    bool isPlaying() const { return playing_; }
    const CutsceneAsset* asset() const { return asset_.get(); }
    // Duration of the current asset (0 without one).
    double duration() const { return asset_ ? asset_->duration : 0.0; }
    double time() const { return time_; }
    // Moves playback to t (clamped to 0 .. duration) and applies the tracks at once.
    void setTime(double t);

    // Called by the cutscene module with scaled frame time.
    void advance(double dt);

    void start() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;
    static void reflect();

private:
    struct Bound {
        Ref<SceneObject> target;
        double start, end;
    };
    struct BoundEvent {
        double time;
        std::shared_ptr<SceneEventList> list;
    };
    struct BoundCamera {
        Ref<SceneObject> target;
        const CutsceneAsset::CameraTrack* track;
    };
    void bind();
    void apply(double t);
    void switchOff(const std::vector<Bound>& tracks, const std::vector<Bound>* keep);
    void finish();

    std::shared_ptr<const CutsceneAsset> asset_;
    std::vector<Bound> activation_;
    std::vector<BoundEvent> events_;
    std::vector<BoundCamera> camera_;
    double time_ = 0;
    bool playing_ = false;
    uint64_t generation_ =
        0;  // changes with every play/stop, so an event that replaces the play ends the old loop
};

// Advances the cutscene players of a world (step 5 of the frame).
class CutsceneModule : public WorldModule {
public:
    explicit CutsceneModule(World&) {}
    void add(CutscenePlayer& p);
    void remove(CutscenePlayer& p);
    void advance(float dt) override;
    // Whether an enabled player on an active object is playing now (no walk over the scene).
    bool anyPlaying() const;

private:
    std::vector<Ref<CutscenePlayer>> players_;
    std::vector<Ref<CutscenePlayer>> scratch_;  // reused by advance
};

void registerCutsceneAssetKind();

}  // namespace engine
