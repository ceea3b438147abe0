/*
 * Adds the flour's own effects to the base drag. The position stored in the first frame is the
 * target of the glide after every release, while the dust and the fade depend on entering the
 * bowl's trigger, not on letting go.
 */
#include "levels/scene_3/drag_handler.hpp"

#include "engine/particles.hpp"
#include "engine/world.hpp"
#include "levels/scene_3/fade_in.hpp"
#include "shell/sound_manager.hpp"

namespace Brimlow::Scene_3 {

void DragHandler::OnFirstFrame() { startPos = Object().Position(); }

void DragHandler::OnPointerPress() {
    MainDragSprite::OnPointerPress();
    if (Object().Name() == "flour bag 3 (5)") {
        GetWorld().Log().Debug("i am in");
        if (engine::SceneObject* hand = Hand.Get()) hand->SetActive(false);
    }
}

void DragHandler::OnPointerRelease() {
    MainDragSprite::OnPointerRelease();
    // Child order matters: child 0 is hidden on release, and child 1 carries the dust that
    // OnTriggerEnter plays.
    if (Object().ChildCount() > 0) Object().Child(0).SetActive(false);
    if (engine::SceneObject* hand = mixerHand.Get()) {
        hand->SetActive(true);
        // The collider is sought on the hand's parent, so the hand's place in the hierarchy
        // decides what becomes tappable.
        if (engine::SceneObject* mixer = hand->Parent())
            if (auto* collider = mixer->GetComponent<engine::CapsuleCollider>()) collider->SetEnabled(true);
    }
    StartRoutine(BackToStartPos(startPos));
}

engine::Routine DragHandler::BackToStartPos(engine::Vec3 target) { return MainDragSprite::BackToStartPos(target); }

void DragHandler::OnTriggerEnter(engine::Collider& other) {
    if (other.Object().Name() != "bowl") return;
    PlayEffectIfAny(kBowlEffect);
    if (Object().ChildCount() > 1)
        if (auto* dust = Object().Child(1).GetComponent<engine::ParticleSystem>()) dust->Play();
    StartRoutine(FillerSprite(kFlourFadeSeconds, floorSprite));
}

engine::Routine DragHandler::FillerSprite(float time, engine::CompRef<engine::SpriteRenderer> sprite) {
    return FadeIn(GetWorld(), sprite, time);
}

} // namespace Brimlow::Scene_3
