#pragma once
// Level 9's vegetables: dragged onto the cutting station; every release glides the vegetable
// back to where it started and hides its hint hand.
#include "engine/handles.hpp"
#include "engine/math.hpp"
#include "engine/registry.hpp"
#include "engine/routine.hpp"
#include "shell/drag.hpp"

namespace Brimlow::Scene_9 {

class DragHandler : public Drag::MainDragSprite {
public:
    engine::ObjRef hand;     // this vegetable's hint hand
    engine::Vec3 startPos{}; // the position before the first frame

    void OnFirstFrame() override;
    void OnPointerRelease() override;
    // A vegetable taken off the counter (cut while still held) takes its hint with it.
    void OnDisabled() override;
    engine::Routine BackToStartPos(engine::Vec3 target) override;

    static void Describe(engine::ClassBuilder<DragHandler>& c) {
        c.Base<Drag::MainDragSprite>().Field("hand", &DragHandler::hand);
    }

private:
    void HideHand();
};

} // namespace Brimlow::Scene_9
