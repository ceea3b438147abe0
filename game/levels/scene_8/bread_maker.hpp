#pragma once
// Level 8's bread machine: takes the flour and the egg through its trigger, opens its button
// once two ingredients have arrived, and makes a loaf at `breadPos` for every tap on the
// button ("MachineBtn").
#include "engine/animation.hpp"
#include "engine/component.hpp"
#include "engine/handles.hpp"
#include "engine/physics.hpp"
#include "engine/registry.hpp"

namespace Brimlow::Scene_8 {

class BreadMaker : public engine::Component {
public:
    engine::ObjRef bread;                                  // the loaf template, named "Bread"
    engine::ObjRef breadPos;                               // where a new loaf appears
    engine::CompRef<engine::CircleCollider> col;           // the button's collider, opened by the second arrival
    engine::ObjRef hand3;                                  // at the button
    engine::ObjRef hand4;                                  // from the loaf to the board
    engine::CompRef<engine::AnimationController> animator; // the last arrived ingredient's controller
    int count = 0;                                         // ingredient arrivals

    static constexpr int kButtonEffect = 1;
    static constexpr int kFlourEffect = 7;
    static constexpr int kEggEffect = 11;
    static constexpr int kArrivalsToOpen = 2;

    void OnFrame() override;
    // A press on the button makes a loaf; a press anywhere else does nothing.
    void CheckClick();
    void OnTriggerEnter(engine::Collider& other) override;

    static void Describe(engine::ClassBuilder<BreadMaker>& c) {
        c.Field("bread", &BreadMaker::bread)
            .Field("breadPos", &BreadMaker::breadPos)
            .Field("col", &BreadMaker::col)
            .Field("hand3", &BreadMaker::hand3)
            .Field("hand4", &BreadMaker::hand4)
            .Method("CheckClick", &BreadMaker::CheckClick);
    }

private:
    bool PressedOnButton();
};

} // namespace Brimlow::Scene_8
