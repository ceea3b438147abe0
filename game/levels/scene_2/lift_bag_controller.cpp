/*
 * Makes a bag seem to change places by switching sprite renderers on and off; no bag is moved
 * here. LiftBag raises the animation flag and schedules WaitToResetAnim, while OnTriggerEnter
 * works separately, going by the name of the object met.
 */
#include "levels/scene_2/lift_bag_controller.hpp"

#include "engine/builtin.hpp"
#include "engine/physics.hpp"
#include "engine/scene_object.hpp"

namespace Brimlow {

namespace {

void ShowSprite(const engine::SceneObject& obj, bool shown) {
    if (auto* sprite = obj.GetComponent<engine::SpriteRenderer>()) sprite->SetEnabled(shown);
}

} // namespace

void LiftBagController::OnTriggerEnter(engine::Collider& other) {
    const engine::SceneObject& bag = other.Object();
    // Names are compared whole, so "FloorBag (1)" matches none of the three.
    if (bag.Name() == kPickUpName) {
        ShowSprite(bag, false);
        ShowSprite(Object(), true);
    } else if (bag.Name() == kPutDownName || bag.Name() == kPutDownName2) {
        ShowSprite(bag, true);
        ShowSprite(Object(), false);
    }
}

void LiftBagController::LiftBag() {
    if (engine::SceneObject* steering = steeringBtn.Get()) steering->SetActive(false);
    if (engine::SceneObject* h = hand.Get()) h->SetActive(false);
    if (engine::AnimationController* a = animator.Get()) a->SetBool(kLiftFlag, true);
    if (engine::SceneObject* steering = steeringBtn.Get())
        steering->SetRotation(engine::Quat::AxisAngle({0, 0, 1}, kSteeringTurn));
    // The call goes by name, so this string must match the one registered in Describe.
    CallLater("WaitToResetAnim", kResetAnimDelay);
}

void LiftBagController::WaitToResetAnim() {
    if (engine::AnimationController* a = animator.Get()) a->SetBool(kLiftFlag, false);
    // Only the turn is undone; LiftBag's hiding of the control is not.
    if (engine::SceneObject* steering = steeringBtn.Get()) steering->SetRotation(engine::Quat{});
}

} // namespace Brimlow
