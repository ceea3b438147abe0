#pragma once
// The lift of level 2, on the scene object that draws the bag riding on the lift and
// carries the lift's trigger. Pressing the steering control (LiftBag) starts the lift's
// animation for a second; as the animation carries the trigger past the bags, the lift
// takes the bag over from "FloorBag" and puts it down as "FinalBag" or "FinalBag2".
#include "engine/animation.hpp"
#include "engine/handles.hpp"
#include "engine/registry.hpp"

namespace engine {
class Collider;
}

namespace Brimlow {

class LiftBagController : public engine::Component {
public:
    engine::CompRef<engine::AnimationController> animator; // the lift's animations, flag "isFloor"
    engine::ObjRef steeringBtn;                            // the steering control
    engine::ObjRef hand;                                   // hint hand for the steering control

    static constexpr const char* kLiftFlag = "isFloor";
    static constexpr const char* kPickUpName = "FloorBag";
    static constexpr const char* kPutDownName = "FinalBag";
    static constexpr const char* kPutDownName2 = "FinalBag2";
    static constexpr float kSteeringTurn = 120;    // degrees about z while the lift runs
    static constexpr double kResetAnimDelay = 1.0; // seconds the flag stays up

    // Bound to the steering control's press.
    void LiftBag();
    // Reached only as the delayed call "WaitToResetAnim".
    void WaitToResetAnim();

    void OnTriggerEnter(engine::Collider& other) override;

    static void Describe(engine::ClassBuilder<LiftBagController>& c) {
        c.Field("animator", &LiftBagController::animator)
            .Field("steeringBtn", &LiftBagController::steeringBtn)
            .Field("hand", &LiftBagController::hand)
            .Method("LiftBag", &LiftBagController::LiftBag)
            .Method("WaitToResetAnim", &LiftBagController::WaitToResetAnim);
    }
};

} // namespace Brimlow
