#pragma once
// A topping bottle: dragged by the child onto the current bun, and always gliding back to
// its place when let go. Pressing the bottle named "ketchup 2" hides its hint hand.
#include "engine/handles.hpp"
#include "engine/math.hpp"
#include "engine/registry.hpp"
#include "engine/routine.hpp"
#include "shell/drag.hpp"

namespace Brimlow::Scene_7 {

class DragHandler : public Drag::MainDragSprite {
public:
    static constexpr const char* kHandHidingBottle = "ketchup 2";

    engine::ObjRef Hand;     // hidden when the bottle named "ketchup 2" is pressed
    engine::Vec3 startPos{}; // where the bottle stood before its first frame

    void OnFirstFrame() override;
    void OnPointerPress() override;
    void OnPointerRelease() override;
    engine::Routine BackToStartPos(engine::Vec3 target) override;

    static void Describe(engine::ClassBuilder<DragHandler>& c) {
        c.Base<Drag::MainDragSprite>().Field("Hand", &DragHandler::Hand);
    }
};

} // namespace Brimlow::Scene_7
