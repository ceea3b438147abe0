/*
 * Moves the object by a random x offset between -spread and spread, then sets a random starting
 * velocity if it has a rigid body; without one it is only moved.
 */
#include "levels/scene_9/piece_scatter.hpp"

#include "engine/physics.hpp"
#include "engine/world.hpp"

namespace Brimlow::Scene_9 {

void PieceScatter::OnFirstFrame() {
    engine::Random& rng = GetWorld().Rng();
    engine::Vec3 at = Object().Position();
    at.x += rng.Range(-spread, spread);
    Object().SetPosition(at);
    if (auto* body = GetComponent<engine::RigidBody>())
        body->SetVelocity({rng.Range(-toss, toss), rng.Range(0.0f, toss)});
}

} // namespace Brimlow::Scene_9
