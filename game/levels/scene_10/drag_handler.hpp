#pragma once
// Level 10's draggable things: the dough "Bread" (glides back unless it reaches the pizza
// spot, where it turns into the visible base), the toppings (each release hides their hint
// hand) and the pizza itself, carried into the oven once it has its toppings.
#include "engine/handles.hpp"
#include "engine/math.hpp"
#include "engine/physics.hpp"
#include "engine/registry.hpp"
#include "engine/routine.hpp"
#include "shell/drag.hpp"

namespace Brimlow::Scene_10 {

class DragHandler : public Drag::MainDragSprite {
public:
    engine::ObjRef hand;     // from the dough to the pizza spot
    engine::ObjRef hand2;    // from the toppings to the base
    engine::ObjRef hand3;    // authored, not used by the code
    engine::Vec3 startPos{}; // world position before the first frame

    static constexpr int kPlacedEffect = 3;

    void OnFirstFrame() override;
    void OnPointerRelease() override;
    engine::Routine BackToStartPos(engine::Vec3 target) override;
    void OnTriggerEnter(engine::Collider& other) override;

    static void Describe(engine::ClassBuilder<DragHandler>& c) {
        c.Base<Drag::MainDragSprite>()
            .Field("hand", &DragHandler::hand)
            .Field("hand2", &DragHandler::hand2)
            .Field("hand3", &DragHandler::hand3);
    }
};

} // namespace Brimlow::Scene_10
