#pragma once
// Level 8's draggable things: the flour ("Floor"), the egg ("Egg") and the loaves. Each
// release of the flour or the egg moves the hint chain on, wherever it was dropped; with
// BACK_TO_START the object glides back to where it started after every release.
#include "engine/handles.hpp"
#include "engine/math.hpp"
#include "engine/registry.hpp"
#include "engine/routine.hpp"
#include "shell/drag.hpp"

namespace Brimlow::Scene_8 {

class DragHandler : public Drag::MainDragSprite {
public:
    DragType dragType = DragType::ONLY_DRAGABLE;
    engine::ObjRef hand;     // from the flour to the machine
    engine::ObjRef hand2;    // from the egg to the machine
    engine::ObjRef hand3;    // at the machine's button
    engine::Vec3 startPos{}; // the world position before the first frame

    void OnFirstFrame() override;
    void OnPointerRelease() override;
    // An ingredient the machine takes away while the finger still holds it counts as let go,
    // so the hint chain does not wait for a release that never comes.
    void OnDisabled() override;
    engine::Routine BackToStartPos(engine::Vec3 target) override;

    static void Describe(engine::ClassBuilder<DragHandler>& c) {
        c.Base<Drag::MainDragSprite>()
            .Field("dragType", &DragHandler::dragType)
            .Field("hand", &DragHandler::hand)
            .Field("hand2", &DragHandler::hand2)
            .Field("hand3", &DragHandler::hand3);
    }

private:
    void MoveHints();
};

} // namespace Brimlow::Scene_8
