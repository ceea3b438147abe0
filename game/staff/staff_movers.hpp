#pragma once
// How people get around the staff room: walking to a spot, or carried by the pointer.
#include "engine/component.hpp"
#include "engine/handles.hpp"
#include "engine/registry.hpp"

namespace Brimlow {

// Walks the object's rigid body toward `target` at `speed` once `delay` seconds have
// passed, and stops there.
class StaffWalker : public engine::Component {
public:
    engine::ObjRef target; // where to walk; none: stand still
    float speed = 1;       // world units per second
    float delay = 0;       // seconds of game time before setting off

    void OnPhysicsStep() override;

    static void Describe(engine::ClassBuilder<StaffWalker>& c) {
        c.Field("target", &StaffWalker::target).Field("speed", &StaffWalker::speed).Field("delay", &StaffWalker::delay);
    }

private:
    float walked_ = 0; // seconds spent in physics steps so far
};

// Follows the pointer from a press on the object's collider until the release.
class StaffDrag : public engine::Component {
public:
    void OnPointerPress() override { dragging_ = true; }
    void OnPointerRelease() override { dragging_ = false; }
    void OnFrame() override;

private:
    bool dragging_ = false;
};

} // namespace Brimlow
