#pragma once
// Level 10's pizza: counts the toppings that come onto it (five make it draggable), and
// once carried onto the oven spot it settles there, the oven door swings shut and a
// ten-second bake fills the progress bar while the baked pizza fades in.
#include <string>

#include "engine/builtin.hpp"
#include "engine/event_hook.hpp"
#include "engine/handles.hpp"
#include "engine/particles.hpp"
#include "engine/physics.hpp"
#include "engine/registry.hpp"
#include "engine/routine.hpp"

namespace Brimlow::Scene_10 {

class PizzaMaker : public engine::Component {
public:
    engine::EventHook<> onCompleteCurrentAction;            // raised when the bake has ended
    engine::ObjRef ovenDoor;                                // turned about the vertical axis
    engine::ObjRef bakedPizza;                              // its sprite fades in while baking
    engine::CompRef<engine::Text> timerText;                // "NN %", enabled when baking starts
    engine::CompRef<engine::Image> loadingProg;             // filled progress bar
    engine::CompRef<engine::ParticleSystem> smokeParticles; // played when baking starts
    bool isPlaced = false;                                  // authored, not used by the code
    int count = 0;                                          // topping arrivals at the pizza

    static constexpr int kPlacedEffect = 3;
    static constexpr int kBakingEffect = 14;
    static constexpr int kBakedEffect = 15;
    static constexpr int kToppingsToCarry = 5;
    static constexpr int kInOvenOrder = 1;
    static constexpr float kShrink = 0.2f;
    static constexpr float kDoorOpenAngle = 171;
    static constexpr float kDoorSpeed = 40;  // degrees per second
    static constexpr float kBakeTime = 100;  // percent
    static constexpr float kBakeSpeed = 10;  // percent per second
    static constexpr double kBakedPause = 1; // seconds between the bake and the hook

    // The percentage shown for bake progress t: t held to 0..100.
    static float ShownPercent(float t);
    // The timer's text: the shown percentage rounded up to a whole number, then " %".
    static std::string PercentText(float t);

    void OnTriggerEnter(engine::Collider& other) override;

    bool InOven() const { return inOven_; }

    static void Describe(engine::ClassBuilder<PizzaMaker>& c) {
        c.Field("ovenDoor", &PizzaMaker::ovenDoor)
            .Field("bakedPizza", &PizzaMaker::bakedPizza)
            .Field("timerText", &PizzaMaker::timerText)
            .Field("loadingProg", &PizzaMaker::loadingProg)
            .Field("smokeParticles", &PizzaMaker::smokeParticles)
            .Field("isPlaced", &PizzaMaker::isPlaced)
            .Field("count", &PizzaMaker::count);
    }

private:
    void PutInOven(engine::SceneObject& spot);
    void CountTopping();
    // The door closes from 171 degrees at 40 degrees a second, holding the pizza on the spot.
    engine::Routine RotateToTarget(engine::ObjRef other);
    // The bake: `time` percent at 10 percent a second, then effect 15, a pause and the hook.
    engine::Routine Timer(float time);

    bool inOven_ = false; // on the oven spot: it bakes once, and no topping makes it draggable again
};

} // namespace Brimlow::Scene_10
