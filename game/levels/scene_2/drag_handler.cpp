#include "levels/scene_2/drag_handler.hpp"

#include <string>

#include "engine/world.hpp"
#include "levels/scene_2/glide_to_x.hpp"
#include "shell/settings_keys.hpp"

namespace Brimlow::Scene_2 {

// Every start of the level begins the count afresh, whatever an earlier run left stored.
void DragHandler::OnFirstFrame() { GetWorld().Settings().SetInt(Keys::kCount, 0); }

// The bag drags as the base does and never glides back.
void DragHandler::OnFrame() { MainDragSprite::OnFrame(); }
void DragHandler::OnPointerPress() { MainDragSprite::OnPointerPress(); }
void DragHandler::OnPointerRelease() { MainDragSprite::OnPointerRelease(); }
engine::Routine DragHandler::BackToStartPos(engine::Vec3 startPos) { return MainDragSprite::BackToStartPos(startPos); }

engine::Routine DragHandler::MoveToTargetPos(engine::ObjRef obj, float targetXPos) { return GlideToX(obj, targetXPos); }

void DragHandler::ShowBagOnCart(const engine::SceneObject& cart) const {
    // A cart authored with fewer children shows nothing, but the arrival still counts.
    if (cart.ChildCount() <= kCartBagChild) return;
    if (auto* picture = cart.Child(kCartBagChild).GetComponent<engine::SpriteRenderer>()) picture->SetEnabled(true);
}

void DragHandler::OnTriggerEnter(engine::Collider& other) {
    const engine::SceneObject& cart = other.Object();
    if (cart.Name() != kCartName) return;

    if (auto* own = GetComponent<engine::SpriteRenderer>()) own->SetEnabled(false);
    ShowBagOnCart(cart);
    if (engine::SceneObject* h = hand.Get()) h->SetActive(false);

    engine::SettingsStore& store = GetWorld().Settings();
    store.SetInt(Keys::kCount, store.GetInt(Keys::kCount, 0) + 1);
    if (engine::SceneObject* steering = Steering.Get()) steering->SetActive(true);
    int count = store.GetInt(Keys::kCount, 0);
    GetWorld().Log().Debug(std::to_string(count));

    if (count < kArrivalsToComplete) {
        if (engine::PolygonCollider* c = col.Get()) c->SetEnabled(true);
        if (cameraObj) StartRoutine(MoveToTargetPos(cameraObj, kFirstArrivalCameraX));
        return;
    }
    if (onCompleteAction.HasSubscribers()) onCompleteAction.Raise(kCompleteValue);
    store.SetInt(Keys::kCount, 0);
}

} // namespace Brimlow::Scene_2
