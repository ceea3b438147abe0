/*
 * Adds level 10's reactions to the shared sprite dragging, chosen by the object's name or tag. The
 * position stored on the first frame is where the dough returns on release, while reaching the
 * target replaces the dough with the base's sprite and swaps the hint hands.
 */
#include "levels/scene_10/drag_handler.hpp"

#include "engine/builtin.hpp"
#include "engine/world.hpp"
#include "shell/sound_manager.hpp"

namespace Brimlow::Scene_10 {

void DragHandler::OnFirstFrame() { startPos = Object().Position(); }

void DragHandler::OnPointerRelease() {
    // The shared release handling comes first for every object; the dough then leaves early, so
    // the tag test concerns other objects only.
    MainDragSprite::OnPointerRelease();
    if (Object().Name() == "Bread") {
        StartRoutine(BackToStartPos(startPos));
        return;
    }
    if (Object().Tag() == "pizzaProps")
        if (engine::SceneObject* h = hand2.Get()) h->SetActive(false);
}

engine::Routine DragHandler::BackToStartPos(engine::Vec3 target) { return MainDragSprite::BackToStartPos(target); }

void DragHandler::OnTriggerEnter(engine::Collider& other) {
    if (Object().Name() != "Bread" || other.Object().Name() != "BreadTarget") return;
    if (SoundManager* sound = SoundManager::instance.Get()) sound->PlayEffectComplete(kPlacedEffect);
    if (engine::SceneObject* h = hand.Get()) h->SetActive(false);
    if (engine::SceneObject* h = hand2.Get()) h->SetActive(true);
    // Keep what is needed before the dough goes: deactivating it ends its contacts.
    engine::SceneObject& base = other.Object();
    Object().SetActive(false);
    // PizzaProps fixes no topping while this sprite is disabled, so showing it also opens the base
    // to toppings.
    if (auto* sprite = base.GetComponent<engine::SpriteRenderer>()) sprite->SetEnabled(true);
}

} // namespace Brimlow::Scene_10
