#pragma once
// The weighing scale of level 2. When the bag named "FloorBag (1)" reaches the scale's
// trigger, it weighs: after 2 seconds the camera glides to x = 3.6 while the scale glides
// to x = 4.83 and its needle animates; 2 seconds later the camera glides on to x = 9.6; 2
// seconds after that the hint hand comes up, the needle rests and the view stops panning.
#include "engine/animation.hpp"
#include "engine/builtin.hpp"
#include "engine/handles.hpp"
#include "engine/registry.hpp"
#include "engine/routine.hpp"

namespace engine {
class Collider;
}

namespace Brimlow {

class CalculateWeight : public engine::Component {
public:
    engine::CompRef<engine::Camera> cameraTarget;          // the camera that follows the weighing
    engine::CompRef<engine::AnimationController> animator; // the scale's animation, on while weighing
    engine::ObjRef hand;                                   // hint hand shown after the weighing

    static constexpr const char* kBagName = "FloorBag (1)";
    static constexpr double kStepWait = 2.0; // seconds between the steps of the weighing
    static constexpr float kCameraFirstX = 3.6f;
    static constexpr float kScaleX = 4.83f;
    static constexpr float kCameraLastX = 9.6f;

    void OnTriggerEnter(engine::Collider& other) override;

    // The weighing, as a timed routine, not started.
    engine::Routine Calculation();
    // Glides `obj` sideways to `targetXPos` (see glide_to_x.hpp), not started.
    engine::Routine MoveToTargetPos(engine::ObjRef obj, float targetXPos);

    static void Describe(engine::ClassBuilder<CalculateWeight>& c) {
        c.Field("cameraTarget", &CalculateWeight::cameraTarget)
            .Field("animator", &CalculateWeight::animator)
            .Field("hand", &CalculateWeight::hand);
    }

private:
    engine::ObjRef CameraObject() const;
};

} // namespace Brimlow
