#pragma once
// The moving part of a door or drawer: swings a door about its hinge (its local origin) or slides a
// drawer out of its cabinet, and back, approaching the target by a fixed fraction each frame. The
// door and drawer finder drives it through the messages "sandAnimOpen" and "sandAnimOn".

#include <cstdint>

#include "platform/Contract.h"
#include "platform/FieldCodecs.h"
#include "platform/Math.h"

namespace game {

class h004_openAnim_S : public engine::Component {
public:
    enum class enumType : int32_t { Drawer = 0, Door = 1 };
    enum class enumDir : int32_t { Left = 0, Right = 1, Middle = 2 };

    enumType Type = enumType::Drawer;
    enumDir Direction = enumDir::Left;
    bool open = false;                       // wanted state: true = open
    bool animOn = false;                     // the motion runs while set
    float drawerRange = 1.2f;                // a drawer travels its box length divided by this
    float doorRange = 90.0f;                 // a door's opening angle, degrees
    engine::Vec3 firstPosition{0, 0, 0};     // closed local position, taken at start
    engine::Quat firstRotation{1, 0, 0, 0};  // closed local rotation, taken at start

    void start() override;
    void update() override;

    void sandAnimOpen();
    void sandAnimOn(bool aOn);

    void checkContract(engine::ContractCheck& check) const;
    static void reflect();

private:
    bool warnedNoBox_ = false;
};

}  // namespace game

template <>
struct engine::EnumRange<game::h004_openAnim_S::enumType>
    : engine::EnumRangeOf<game::h004_openAnim_S::enumType::Drawer, game::h004_openAnim_S::enumType::Door> {};
template <>
struct engine::EnumRange<game::h004_openAnim_S::enumDir>
    : engine::EnumRangeOf<game::h004_openAnim_S::enumDir::Left, game::h004_openAnim_S::enumDir::Middle> {};
