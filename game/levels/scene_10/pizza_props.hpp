#pragma once
// A pizza topping: drawn on top while dragged, and fixed onto the base at the first physics
// step in which it overlaps the base after a release. Each placement takes the next
// drawing order from the persisted "Layer" counter, so later toppings lie on earlier ones.
#include "engine/handles.hpp"
#include "engine/physics.hpp"
#include "engine/registry.hpp"
#include "engine/routine.hpp"
#include "engine/settings_store.hpp"

namespace Brimlow::Scene_10 {

class PizzaProps : public engine::Component {
public:
    bool isTrue = false; // set by a release; the next contact with the base fixes the topping

    static constexpr int kPlacedEffect = 3;
    static constexpr int kDraggedOrder = 10;
    static constexpr int kDroppedOrder = 6;
    static constexpr int kLayerDefault = 6;
    // "Layer" keeps growing across plays. A play that starts above kLayerRestart begins the
    // count again at the default, and a stored value outside [kLayerDefault, kLayerTop)
    // (damaged, or never restarted) counts as the default, so toppings stay above the base
    // and below the hint hand (order 200), and the count never nears the end of an int.
    static constexpr int kLayerRestart = 100;
    static constexpr int kLayerTop = 190;

    // The order a topping placed now gets when "Layer" holds `stored`.
    static int LayerAfter(int stored);
    // The order of a topping being dragged: above every topping placed so far.
    static int DraggedOrder(int stored);
    // At the start of a play: a counter past kLayerRestart (or out of range) starts again.
    static void RestartLayerIfFull(engine::SettingsStore& store);

    void OnPointerPress() override;
    void OnPointerRelease() override;
    void OnTriggerStay(engine::Collider& other) override;

    bool Placed() const { return placed_; }

    static void Describe(engine::ClassBuilder<PizzaProps>& c) { c.Field("isTrue", &PizzaProps::isTrue); }

private:
    static int InRange(int stored);
    void SetOrder(int order);
    engine::Routine WaitForPlace(engine::ObjRef other);

    bool placed_ = false; // fixed on the base: presses and releases on it change nothing
};

} // namespace Brimlow::Scene_10
