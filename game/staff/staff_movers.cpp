/*
 * Moves staff objects in two ways: by setting a rigid body's velocity in the physics step until a
 * target is reached, or by setting the position each frame while the pointer holds the object.
 */
#include "staff/staff_movers.hpp"

#include <cmath>

#include "engine/builtin.hpp"
#include "engine/physics.hpp"
#include "engine/world.hpp"

namespace Brimlow {

void StaffWalker::OnPhysicsStep() {
    auto* body = GetComponent<engine::RigidBody>();
    if (!body) return;
    float step = GetWorld().Time().Delta();
    // Time counts even while there is no target, so a target set later may be followed at once.
    walked_ += step;
    engine::SceneObject* goal = target.Get();
    if (!goal || walked_ < delay) {
        body->SetVelocity({0, 0});
        return;
    }
    engine::Vec3 here = Object().Position();
    engine::Vec3 there = goal->Position();
    float dx = there.x - here.x;
    float dy = there.y - here.y;
    float distance = std::sqrt(dx * dx + dy * dy);
    // Within one step of the spot: stop rather than overshoot and turn back.
    if (distance <= speed * step || distance <= 1e-4f) {
        body->SetVelocity({0, 0});
        return;
    }
    body->SetVelocity({dx / distance * speed, dy / distance * speed});
}

void StaffDrag::OnFrame() {
    if (!dragging_) return;
    engine::Camera* camera = GetWorld().MainCamera();
    if (!camera) return;
    engine::Vec2 pointer = GetWorld().Input().pointer;
    engine::Vec3 at = camera->ScreenToWorld({pointer.x, pointer.y, 0});
    engine::Vec3 here = Object().Position();
    // Keeping z leaves the object's depth unchanged.
    Object().SetPosition({at.x, at.y, here.z});
}

} // namespace Brimlow
