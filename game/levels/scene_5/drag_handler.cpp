#include "levels/scene_5/drag_handler.hpp"

#include "engine/builtin.hpp"
#include "engine/physics.hpp"
#include "engine/world.hpp"
#include "shell/sound_manager.hpp"

namespace Brimlow::Scene_5 {

void DragHandler::OnFirstFrame() { startPos = Object().Position(); }

void DragHandler::OnPointerRelease() {
    MainDragSprite::OnPointerRelease();
    StartRoutine(BackToStartPos(startPos));
}

engine::Routine DragHandler::BackToStartPos(engine::Vec3 backTo) {
    PlayEffectIfAny(kBackEffect);
    return MainDragSprite::BackToStartPos(backTo);
}

void DragHandler::OnTriggerEnter(engine::Collider& other) {
    // The contacts of one physics step are handed out together, after it. Once placed, the
    // thing takes no further part, and a place filled by another thing in the same step
    // (its outline now off) is no longer touched: one thing fills one place and counts once.
    if (placed_ || !other.ActiveAndEnabled()) return;
    placed_ = true;
    if (SoundManager* sound = SoundManager::instance.Get()) sound->PlayEffectComplete(kPlacedEffect);
    if (engine::SceneObject* h = hand.Get()) h->SetActive(false);
    Object().SetActive(false);
    engine::SceneObject& place = other.Object();
    if (auto* outline = place.GetComponent<engine::PolygonCollider>()) outline->SetEnabled(false);
    if (auto* picture = place.GetComponent<engine::SpriteRenderer>()) picture->SetEnabled(true);
    if (OnCompleteCurrentAction.HasSubscribers()) OnCompleteCurrentAction.Raise();
}

} // namespace Brimlow::Scene_5
