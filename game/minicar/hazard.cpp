#include "minicar/hazard.hpp"

#include "engine/world.hpp"

void Hazard::OnFirstFrame() {
    if (auto* body = GetComponent<engine::RigidBody>()) rb = body->RefAs<engine::RigidBody>();
}

void Hazard::OnPhysicsStep() {
    engine::RigidBody* body = rb.Get();
    if (!body) return;
    body->SetVelocity({0, 0});
    // A crash pauses the game in the middle of a frame; the frame's remaining steps keep still.
    if (GetWorld().Time().timeScale == 0) return;
    // Inside a physics step the frame time reads the step length.
    body->SetVelocity({0, -(moveSpeed * GetWorld().Time().Delta())});
}
