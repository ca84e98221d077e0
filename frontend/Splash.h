#pragma once
// The splash: waits for any network connection, holds the splash picture five seconds and
// replaces itself with the main menu. Once the hold began, losing the connection does not stop it.

#include "platform/Component.h"
#include "platform/Contract.h"
#include "platform/FieldCodecs.h"
#include "platform/Sequence.h"

namespace game {

class Splash : public engine::Component {
public:
    engine::Ref<engine::SceneObject> internetcheck;  // the no-connection notice
    engine::Ref<engine::SceneObject> audioManager;

    void start() override;
    void update() override;
    // Reloads the splash scene by its build position.
    void Restart();

    bool loadStarted() const { return load; }
    void checkContract(engine::ContractCheck& check) const;
    static void reflect();

private:
    bool hasNetwork() const;
    void startLoad();
    engine::TimedSequence LoadNext();

    bool load = false;
};

}  // namespace game
