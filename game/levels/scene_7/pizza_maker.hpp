#pragma once
// One bun of the topping level. A bottle tagged "jam" touching the bun starts its pouring
// animation and takes the bun's collider away (a bun takes one topping); half a second later
// the bun reports to the level's controller, and a second after that the bottle stops
// pouring. Asked to show itself, the bun grows its topping layer (child 0) from nothing to
// full size over about a second.
#include "engine/component.hpp"
#include "engine/handles.hpp"
#include "engine/physics.hpp"
#include "engine/registry.hpp"
#include "engine/routine.hpp"
#include "levels/scene_7/showable.hpp"

namespace Brimlow::Scene_7 {

class PizzaMaker : public engine::Component, public IShowable {
public:
    static constexpr int kPourEffect = 11;
    static constexpr int kDoneEffect = 3;
    static constexpr double kReportDelay = 0.5; // from the first touch to the report
    static constexpr double kPourRest = 1.0;    // from the report to the end of the pour
    static constexpr const char* kBottleTag = "jam";

    // Starts the topping's growth.
    void ShowObject() override;

    void OnTriggerEnter(engine::Collider& other) override;

    static void Describe(engine::ClassBuilder<PizzaMaker>&) {}

private:
    engine::Routine WaitForReset(engine::CompRef<engine::Collider> other);
    engine::Routine PizzaScale();
};

} // namespace Brimlow::Scene_7
