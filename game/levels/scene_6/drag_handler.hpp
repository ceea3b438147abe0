#pragma once
// Level 6's knife: dragged onto a bun to cut it; every release hides the hint hand and glides
// the knife back to where it started.
#include "engine/handles.hpp"
#include "engine/math.hpp"
#include "engine/registry.hpp"
#include "engine/routine.hpp"
#include "shell/drag.hpp"

namespace Brimlow::Scene_6 {

class DragHandler : public Drag::MainDragSprite {
public:
    engine::ObjRef hand;     // the hint hand, hidden on the first release
    engine::Vec3 startPos{}; // the knife's position before the first frame

    void OnFirstFrame() override;
    void OnPointerRelease() override;
    engine::Routine BackToStartPos(engine::Vec3 target) override;

    static void Describe(engine::ClassBuilder<DragHandler>& c) {
        c.Base<Drag::MainDragSprite>().Field("hand", &DragHandler::hand);
    }
};

} // namespace Brimlow::Scene_6
