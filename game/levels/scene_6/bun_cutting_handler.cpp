/*
 * Handles a cut in two halves: the knife's contact starts it, and the animation's end event
 * finishes it. The knife's collider is remembered between the two, because the end event brings no
 * argument to find it by.
 */
#include "levels/scene_6/bun_cutting_handler.hpp"

#include "engine/builtin.hpp"
#include "engine/scene_object.hpp"
#include "shell/sound_manager.hpp"

namespace Brimlow::Scene_6 {

void BunCuttingHandler::OnTriggerEnter(engine::Collider& contact) {
    if (contact.Object().Name() != kKnifeName) return;
    auto* collider = GetComponent<engine::PolygonCollider>();
    // A contact of the same step may still arrive after the cut switched the collider off.
    if (collider && !collider->Enabled()) return;
    other = contact.RefAs<engine::Collider>();
    // The disabled collider is also the mark of a cut bun, which the check above relies on.
    if (collider) collider->SetEnabled(false);
    SetChildSprite(0, true);
    SetChildSprite(1, true);
    SetKnifeSprite(false);
    if (auto* controller = GetComponent<engine::AnimationController>()) controller->SetBool(kCuttingFlag, true);
    PlayEffectIfAny(kCutEffect);
}

void BunCuttingHandler::OnCompleteCutAnim() {
    // The report goes out first, with this bun's index, before the knife's sprite is turned back
    // on.
    if (OnCompleteCurrentBunAction.HasSubscribers()) OnCompleteCurrentBunAction.Raise(currentBun);
    SetKnifeSprite(true);
    SetChildSprite(1, false);
}

void BunCuttingHandler::SetChildSprite(size_t index, bool enabled) {
    if (Object().ChildCount() <= index) return;
    if (auto* sprite = Object().Child(index).GetComponent<engine::SpriteRenderer>()) sprite->SetEnabled(enabled);
}

void BunCuttingHandler::SetKnifeSprite(bool enabled) {
    engine::Collider* knife = other.Get();
    // Empty until a first contact has been accepted, and then there is no knife to switch.
    if (!knife) return;
    if (auto* sprite = knife->GetComponent<engine::SpriteRenderer>()) sprite->SetEnabled(enabled);
}

} // namespace Brimlow::Scene_6
