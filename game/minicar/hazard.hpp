#pragma once
// An oncoming car: drives straight down the road at a speed the spawner picks.
#include "engine/component.hpp"
#include "engine/handles.hpp"
#include "engine/physics.hpp"
#include "engine/registry.hpp"

class Hazard : public engine::Component {
public:
    float moveSpeed = 10; // the car drives down at moveSpeed x the physics step length, units per second
    engine::CompRef<engine::RigidBody> rb; // the car's own, fetched before the first frame

    void OnFirstFrame() override;
    void OnPhysicsStep() override;

    static void Describe(engine::ClassBuilder<Hazard>& c) { c.Field("moveSpeed", &Hazard::moveSpeed); }
};
