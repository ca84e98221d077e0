/*
 * Carries the player character through a car ride by moving its transform directly while its
 * physics is off. onTriggerStay picks the car and sets gettingOnCar once GameControl::driving is
 * on; from then on update calls GetinCar each frame, which picks its step from playerCarStatus and
 * the animator's normalized time. The character hangs under the seat until endSequence detaches
 * it. Work that must come later than a phase change, such as giving back physics or the player
 * camera, goes through the delayed calls RenableDriveByn and PlayerCntActive.
 */
#include "vehicles/DriveVehical.h"

#include "platform/Vehicle.h"

#include "common/GameVocabulary.h"
#include "platform/Invariant.h"
#include "platform/Log.h"
#include "platform/Math.h"
#include "platform/SceneObject.h"
#include "platform/World.h"
#include "vehicles/GameControl.h"

namespace game {

namespace {

// Single bits, so that warned_ can hold them together: 5 means that NoManager and NoCarBody have
// both been reported.
enum Warn : unsigned { NoManager = 1, NoCarBody = 4, NoControl = 8, CarGone = 16 };

constexpr float kWalkSpeed = 3.0f;  // units per second towards the handle and the seat

// Works on world positions and reads the target anew on each call, so a moving car is followed. A
// frame of 0.02 s gives a step of 0.06 units.
void moveToward(engine::Transform& t, const engine::SceneObject& p) {
    t.setPosition(
        engine::moveTowards(t.position(), p.transform().position(), kWalkSpeed * engine::Time::deltaTime()));
}

void turnToward(engine::Transform& t, const engine::SceneObject& p, float degreesPerSecond) {
    t.setRotation(engine::rotateTowards(t.rotation(), p.transform().rotation(),
                                        degreesPerSecond * engine::Time::deltaTime()));
}

// Turns the door about its own parent, so the angle holds whichever way the car faces: 45 is open,
// 0 is shut. At 300 degrees per second a full swing takes 0.15 s. A car without a door still goes
// through the whole sequence.
void swingDoor(engine::SceneObject* door, float angle, float degreesPerSecond) {
    if (!door) return;
    engine::Transform& t = door->transform();
    t.setLocalRotation(engine::rotateTowards(t.localRotation(), engine::quatFromEuler({0, angle, 0}),
                                             degreesPerSecond * engine::Time::deltaTime()));
}

// The approach steps end exactly on the target; reading the pose back through the seat's parents
// leaves rounding noise only.
bool arrived(const engine::Transform& t, const engine::SceneObject& p) {
    // Both must match. From 0.3 units away and 90 degrees off, the walk takes 0.1 s but the turn
    // at 250 degrees per second 0.36 s, so the turn decides.
    return glm::distance(t.position(), p.transform().position()) <= 1e-3f &&
           engine::angleBetween(t.rotation(), p.transform().rotation()) <= 0.1f;
}

void setActive(const engine::Ref<engine::SceneObject>& o, bool on) {
    if (o) o->setActive(on);
}

}  // namespace

// Reads the bit before setting it, so only the first call for a bit returns true. Callers run
// every frame and would otherwise flood the log.
bool DriveVehical::warnedOnce(unsigned bit) {
    bool first = !(warned_ & bit);
    warned_ |= bit;
    return first;
}

void DriveVehical::start() {
    Manager = GameManager::instance;
    m_Animator = engine::Ref<engine::Animator>(sceneObject().getComponent<engine::Animator>());
}

void DriveVehical::update() {
    if (gettingOnCar) GetinCar();
}

// Without a GameControl the ride logic goes on and only the button stays as it was.
void DriveVehical::setDriveButton(bool on) {
    GameControl* control = GameControl::manager.get();
    if (!control) {
        if (warnedOnce(NoControl))
            engine::Log::error("DriveVehical on " + sceneObject().path() + ": no GameControl is registered");
        return;
    }
    if (engine::SceneObject* button = control->driveButton()) button->setActive(on);
}

// Standing at the handle merely offers the button; the ride begins on a later call, once the
// driving flag is on. The references are copied from the car at the root of the trigger's
// hierarchy. playerCarStatus is left alone, so a new ride relies on the Idle that the previous one
// ended with.
void DriveVehical::onTriggerStay(engine::Collider& other) {
    if (!other.sceneObject().compareTag(tags::HandleTrigger)) return;
    setDriveButton(true);
    if (!GameControl::driving) return;
    auto* car = other.sceneObject().root().getComponent<CarComponents>();
    if (!car) return;
    carComponents = engine::Ref<CarComponents>(car);
    door = car->door;
    handleTrigger = car->handleTrigger;
    sitPoint = car->sitPoint;
    gettingOnBike = false;
    gettingOnCar = true;
    setDriveButton(false);
}

void DriveVehical::onTriggerExit(engine::Collider& other) {
    if (other.sceneObject().compareTag(tags::HandleTrigger)) setDriveButton(false);
}

// Off makes the body kinematic and disables the capsule, so that neither forces nor collisions
// disturb the scripted motion.
void DriveVehical::setPhysics(bool on) {
    if (auto* body = sceneObject().getComponent<engine::RigidBody>()) body->setKinematic(!on);
    if (auto* capsule = sceneObject().getComponent<engine::CapsuleCollider>()) capsule->setEnabled(on);
}

void DriveVehical::setJoystickImages(bool on) {
    GameManager* gm = GameManager::instance.get();
    if (!gm || !gm->playerCnt) return;
    if (auto* img = gm->playerCnt->getComponent<engine::Image>()) img->setEnabled(on);
    if (engine::SceneObject* parent = gm->playerCnt->parent())
        if (auto* img = parent->getComponent<engine::Image>()) img->setEnabled(on);
}

// Switching off returns early and leaves the animator's flags as they were; switching on always
// sets the two flags to opposite values.
void DriveVehical::camAnim(bool on, bool in) {
    CarComponents* car = carComponents.get();
    if (!car || !car->CamAnim) return;
    car->CamAnim->setActive(on);
    if (!on) return;
    if (auto* a = car->CamAnim->getComponent<engine::Animator>()) {
        a->setBool("CamOut", !in);
        a->setBool("CamIn", in);
    }
}

// Measures the GameManager's Car, not carComponents. A missing body reads as standing still, which
// lets the Sit phase show the drive button.
float DriveVehical::carSpeed() {
    GameManager* gm = GameManager::instance.get();
    auto* body = gm && gm->Car ? gm->Car->getComponent<engine::RigidBody>() : nullptr;
    if (!body) {
        if (warnedOnce(NoCarBody))
            engine::Log::error("DriveVehical: GameManager.Car has no rigid body; its speed reads as 0");
        return 0;
    }
    return glm::length(body->velocity());
}

// Relies on the enum values being consecutive: OpenDoor (1) becomes inCar (2) and "CarStatus" 2.0.
// The restart makes the new phase time itself from its own beginning; a leftover time of 1 or more
// would end it at once. Not for CloseDoor, which has no successor and finishes through
// endSequence.
void DriveVehical::nextPhase() {
    playerCarStatus = static_cast<PlayerCarStatus>(static_cast<int32_t>(playerCarStatus) + 1);
    m_Animator->setFloat(anim::CarStatus, static_cast<float>(playerCarStatus));
    m_Animator->restartState();
}

void DriveVehical::endSequence() {
    gettingOnCar = false;
    engine::Transform& t = transform();
    // Detached first, so that the angles set next are no longer affected by the seat. Only the
    // heading is kept, which stands the character upright: (5, 90, 3) becomes (0, 90, 0). Physics
    // is not restored here; callers or RenableDriveByn see to that.
    sceneObject().setParent(nullptr, true);
    t.setEulerAngles({0, t.eulerAngles().y, 0});
    playerCarStatus = PlayerCarStatus::Idle;
}

void DriveVehical::GetinCar() {
    engine::Animator* animator = m_Animator.get();
    engine::invariant(animator != nullptr,
                      "DriveVehical: the character carries an Animator (scene contract)");
    CarComponents* car = carComponents.get();
    if (!car || !handleTrigger || !sitPoint) {
        // The car (or its handle or seat) went away mid-sequence: give the character its body back.
        if (warnedOnce(CarGone))
            engine::Log::error("DriveVehical on " + sceneObject().path() +
                               ": the car, its handleTrigger or its sitPoint is gone; sequence abandoned");
        // A character still attached to the seat must be detached and stood up; one that never got
        // that far needs just the flags below reset.
        if (sceneObject().parent()) endSequence();
        gettingOnCar = false;
        playerCarStatus = PlayerCarStatus::Idle;
        setPhysics(true);
        return;
    }
    GameManager* gm = GameManager::instance.get();
    // A missing manager does not stop the ride: the steps that need it, cameras and controls, are
    // skipped.
    if (!gm && warnedOnce(NoManager))
        engine::Log::error("DriveVehical on " + sceneObject().path() + ": no GameManager is registered");
    engine::Transform& t = transform();
    // Read once, before any phase change, so a phase entered in this frame is first timed in the
    // next.
    const float nt = animator->normalizedTime();

    switch (playerCarStatus) {
        case PlayerCarStatus::Idle:
            // Attached from the first frame of the walk, so the character is carried along if the
            // car moves.
            if (sceneObject().parent() != sitPoint.get()) sceneObject().setParent(sitPoint.get(), true);
            moveToward(t, *handleTrigger);
            turnToward(t, *handleTrigger, 250);
            setPhysics(false);
            if (arrived(t, *handleTrigger)) {
                // Entering the first timed phase is done by hand rather than by nextPhase, since
                // the "Drive Car" state has to be started as well.
                onVehical = true;
                animator->restartState();
                animator->setFloat(anim::CarStatus, 1);
                animator->setBool(anim::DriveCar, true);
                animator->play("Drive Car");
                playerCarStatus = PlayerCarStatus::OpenDoor;
                // The flag is normally still on in two seconds, so this call brings the button
                // back as the way out.
                invoke("RenableDriveByn", 2);
                camAnim(true, true);
                if (gm) {
                    setActive(gm->playerCam, false);
                    setActive(gm->CarControls, true);
                }
                // The car takes the player's input again: a destination ("Stop") cleared its
                // control flag, and nothing else would give it back for the drive home.
                if (auto* vc = carComponents
                                   ? carComponents->sceneObject().getComponent<engine::VehicleController>()
                                   : nullptr)
                    vc->setCanControl(true);
                setJoystickImages(false);
            }
            break;
        case PlayerCarStatus::OpenDoor:
            if (nt >= 1)
                nextPhase();
            else if (nt > 0.6f)
                swingDoor(door.get(), 45, 300);
            break;
        case PlayerCarStatus::inCar:
            car->driving = false;
            if (carSpeed() > 0.5f) setDriveButton(false);
            if (nt >= 1) {
                nextPhase();
            } else if (nt > 0.3f) {
                moveToward(t, *sitPoint);
                turnToward(t, *sitPoint, 250);
            } else {
                // The identity rotation relative to the seat, its parent, faces the character the
                // way the seat does. This fills the first 0.3 of the clip; after that it slides
                // onto the seat as well.
                t.setLocalRotation(engine::rotateTowards(t.localRotation(), engine::Quat(1, 0, 0, 0),
                                                         500 * engine::Time::deltaTime()));
            }
            break;
        case PlayerCarStatus::RollDoor:
            if (nt >= 1)
                nextPhase();
            else if (nt > 0.5f)
                swingDoor(door.get(), 0, 250);
            break;
        // The one phase without a fixed length: it lasts until the driving flag goes off, however
        // long its clip has been over.
        case PlayerCarStatus::Sit: {
            float speed = carSpeed();
            // The button is offered only at low speed; at exactly 2 it stays as it is.
            if (speed > 2) {
                engine::Log::info("velocity km hui");
                setDriveButton(false);
            } else if (speed < 2) {
                setDriveButton(true);
            }
            if (gm) setActive(gm->CarCam, true);
            camAnim(false, false);
            // Both are needed: a flag cleared early waits for the sitting clip to finish. The
            // delayed call then finds the flag off and gives physics back during or after the
            // climb out.
            if (nt >= 1 && !GameControl::driving) {
                nextPhase();
                invoke("RenableDriveByn", 2);
            }
            break;
        }
        case PlayerCarStatus::OutCar:
            // The clip is cut into parts: nothing up to 0.1, the door opens up to 0.3, then the
            // character moves to the handle point until 1.
            if (nt >= 1) {
                nextPhase();
            } else if (nt > 0.3f) {
                moveToward(t, *handleTrigger);
                turnToward(t, *handleTrigger, 250);
                if (gm) setActive(gm->CarCam, false);
                camAnim(true, false);
                if (gm) setActive(gm->CarControls, false);
                invoke("PlayerCntActive", 2.5f);
                onVehical = false;
            } else if (nt > 0.1f) {
                swingDoor(door.get(), 45, 250);
            }
            break;
        case PlayerCarStatus::CloseDoor:
            // Ends at half of the clip, so the door has from 0.2 to 0.5 to swing shut.
            if (nt > 0.5f) {
                endSequence();
            } else if (nt > 0.2f) {
                // The door of the car that owns the handle point.
                if (auto* owner = handleTrigger->root().getComponent<CarComponents>())
                    swingDoor(owner->door.get(), 0, 250);
                animator->setBool(anim::DriveCar, false);
            }
            break;
    }
}

// Serves both ends of a ride, told apart by the flag at the time it fires: on means seated or
// boarding, off means leaving.
void DriveVehical::RenableDriveByn() {
    if (GameControl::driving)
        setDriveButton(true);
    else
        setPhysics(true);
}

// Undoes what reaching the handle did to the view: player camera back, transition camera off,
// joystick images visible.
void DriveVehical::PlayerCntActive() {
    GameManager* gm = GameManager::instance.get();
    if (gm) setActive(gm->playerCam, true);
    if (CarComponents* car = carComponents.get()) setActive(car->CamAnim, false);
    setJoystickImages(true);
}

void DriveVehical::resetClassState() {
    onVehical = false;
    OnBikes = false;
}

void DriveVehical::checkContract(engine::ContractCheck& c) const {
    const engine::SceneObject& o = sceneObject();
    c.require(o.getComponent<engine::RigidBody>() != nullptr, "the character has no RigidBody");
    c.require(o.getComponent<engine::CapsuleCollider>() != nullptr, "the character has no CapsuleCollider");
    auto* a = o.getComponent<engine::Animator>();
    // Without an animator or its controller there are no states or parameters to look up, so the
    // remaining checks are skipped.
    if (!c.require(a != nullptr, "the character has no Animator") || !a->controller()) return;
    const engine::AnimatorController& ac = *a->controller();
    c.require(ac.stateIndex("Drive Car") >= 0, "the character's animator has no state \"Drive Car\"");
    for (const char* p : {anim::CarStatus, anim::DriveCar})
        c.require(ac.parameterIndex(p) >= 0,
                  std::string("the character's animator has no parameter \"") + p + "\"");
}

// GetinCar passes two of these operation names to invoke as strings; keep the spellings alike when
// renaming.
void DriveVehical::reflect() {
    engine::Reflect<DriveVehical>("DriveVehical")
        .field("playerCarStatus", &DriveVehical::playerCarStatus)
        .field("playerBikeStatus", &DriveVehical::playerBikeStatus)
        .field("Manager", &DriveVehical::Manager)
        .field("gettingOnBike", &DriveVehical::gettingOnBike)
        .field("gettingOnCar", &DriveVehical::gettingOnCar)
        .field("carComponents", &DriveVehical::carComponents)
        .field("handleTrigger", &DriveVehical::handleTrigger)
        .field("door", &DriveVehical::door)
        .field("sitPoint", &DriveVehical::sitPoint)
        .field("PlayerCtrl", &DriveVehical::PlayerCtrl)
        .field("PlayerCtrlCam", &DriveVehical::PlayerCtrlCam)
        .field("BikeConrols", &DriveVehical::BikeConrols)
        .field("CarControls", &DriveVehical::CarControls)
        .field("bikeVehical", &DriveVehical::bikeVehical)
        .field("TruckVehical", &DriveVehical::TruckVehical)
        .field("ramp", &DriveVehical::ramp)
        .field("carCamPosAdjusted", &DriveVehical::carCamPosAdjusted)
        .field("m_Animator", &DriveVehical::m_Animator)
        .op("GetinCar", &DriveVehical::GetinCar)
        .op("RenableDriveByn", &DriveVehical::RenableDriveByn)
        .op("PlayerCntActive", &DriveVehical::PlayerCntActive)
        .contract(&DriveVehical::checkContract);
}

}  // namespace game
