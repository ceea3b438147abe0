/*
 * Polls the input every frame and turns a press into a world pick through the main camera. A hit
 * counts by the object's name alone, and then the event is raised before the hint and the collider
 * are dealt with.
 */
#include "levels/scene_5/click_handler.hpp"

#include <limits>

#include "engine/builtin.hpp"
#include "engine/physics.hpp"
#include "engine/world.hpp"

namespace Brimlow::Scene5_ {

void ClickHandler::OnFrame() {
    if (GetWorld().Input().pressed) CheckClick();
}

void ClickHandler::CheckClick() {
    engine::World& world = GetWorld();
    engine::Camera* camera = world.MainCamera();
    if (!camera) return;
    engine::Vec2 pointer = world.Input().pointer;
    engine::Vec3 at = camera->ScreenToWorld({pointer.x, pointer.y, 0});
    engine::Collider* hit = world.Physics().Pick(at.XY(), {0, 0}, std::numeric_limits<float>::infinity());
    // A press on nothing, or on an object with another name, ends here and changes nothing.
    if (!hit || hit->Object().Name() != kButtonName) return;
    engine::SceneObject& button = hit->Object();
    OnClickBtn.Raise();
    if (engine::SceneObject* h = hand.Get()) h->SetActive(false);
    if (auto* round = button.GetComponent<engine::CircleCollider>()) round->SetEnabled(false);
}

} // namespace Brimlow::Scene5_
