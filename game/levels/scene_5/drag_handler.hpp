#pragma once
// One of the four things to bake. It is dragged with the finger; let go anywhere, it glides
// back to where it stood when the scene started. The first collider it touches is its place
// in the oven: the thing vanishes from the hand, the place shows its picture, and the level
// is told.
#include "engine/event_hook.hpp"
#include "engine/handles.hpp"
#include "engine/math.hpp"
#include "engine/registry.hpp"
#include "engine/routine.hpp"
#include "shell/drag.hpp"

namespace engine {
class Collider;
}

namespace Brimlow::Scene_5 {

class DragHandler : public Drag::MainDragSprite {
public:
    engine::EventHook<> OnCompleteCurrentAction; // raised when the thing is placed
    engine::ObjRef hand;                         // hint hand hidden on placing
    engine::Vec3 startPos{};                     // the world position before the first frame

    static constexpr int kBackEffect = 13;
    static constexpr int kPlacedEffect = 3;

    void OnFirstFrame() override;
    void OnPointerRelease() override;
    // Plays the glide-back sound now and returns the glide to `backTo`, not started.
    engine::Routine BackToStartPos(engine::Vec3 backTo) override;
    void OnTriggerEnter(engine::Collider& other) override;

    bool Placed() const { return placed_; }

    static void Describe(engine::ClassBuilder<DragHandler>& c) { c.Field("hand", &DragHandler::hand); }

private:
    bool placed_ = false; // placed once; contacts still queued from the same step are ignored
};

} // namespace Brimlow::Scene_5
