#pragma once
// Dragging with a finger. `Brimlow::Drag::MainDragSprite` is the base of every level's
// draggable object: while held, the object's centre follows the pointer at depth 0; on
// release it stops; `BackToStartPos` builds the glide back to a start position.
// `Brimlow::DragOld::MainDragHandler` is the older stand-alone form, driven by the
// interface's drag events.
#include <cstdint>

#include "engine/component.hpp"
#include "engine/math.hpp"
#include "engine/registry.hpp"
#include "engine/routine.hpp"
#include "engine/ui.hpp"

// What a level drag handler does on release.
enum class DragType : int32_t {
    BACK_TO_START = 0, // glide back to the start position
    ONLY_DRAGABLE = 1, // stay where dropped
};

namespace Brimlow::Drag {

class MainDragSprite : public engine::Component {
public:
    void OnFrame() override;
    void OnPointerPress() override;
    void OnPointerRelease() override;
    // The glide back to `startPos` (world), not started: rate 1 and limit 1, so it lasts
    // just over one second of frame time whatever the distance.
    virtual engine::Routine BackToStartPos(engine::Vec3 startPos);

    static void Describe(engine::ClassBuilder<MainDragSprite>&) {}

protected:
    bool isBeginHeld = false; // from a press on the object until the release
    engine::Vec3 mousePos{};  // the pointer: screen, then world, each held frame
};

} // namespace Brimlow::Drag

namespace Brimlow::DragOld {

class MainDragHandler : public engine::Component {
public:
    engine::Vec3 rayPoint{}; // the last world point computed from a drag event

    // The same glide back as MainDragSprite::BackToStartPos.
    virtual engine::Routine GoBack(engine::Vec3 startPos);

    static void Describe(engine::ClassBuilder<MainDragHandler>&) {}

protected:
    // Adds a drag entry to the event trigger on the same object.
    void OnFirstFrame() override;
    virtual void OnDragDelegate(const engine::PointerEventData& data);
};

} // namespace Brimlow::DragOld
