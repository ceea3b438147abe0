#include "levels/scene_10/pizza_props.hpp"

#include <algorithm>

#include "engine/builtin.hpp"
#include "engine/world.hpp"
#include "levels/scene_10/drag_handler.hpp"
#include "shell/settings_keys.hpp"
#include "shell/sound_manager.hpp"

namespace Brimlow::Scene_10 {

int PizzaProps::InRange(int stored) { return stored >= kLayerDefault && stored < kLayerTop ? stored : kLayerDefault; }

int PizzaProps::LayerAfter(int stored) { return InRange(stored) + 1; }

int PizzaProps::DraggedOrder(int stored) { return std::max(kDraggedOrder, InRange(stored) + 1); }

void PizzaProps::RestartLayerIfFull(engine::SettingsStore& store) {
    int stored = store.GetInt(Keys::kLayer, kLayerDefault);
    if (stored < kLayerDefault || stored > kLayerRestart) store.SetInt(Keys::kLayer, kLayerDefault);
}

void PizzaProps::SetOrder(int order) {
    if (auto* sprite = Object().GetComponent<engine::SpriteRenderer>()) sprite->sortingOrder = order;
}

void PizzaProps::OnPointerPress() {
    if (placed_) return;
    SetOrder(DraggedOrder(GetWorld().Settings().GetInt(Keys::kLayer, kLayerDefault)));
}

void PizzaProps::OnPointerRelease() {
    if (placed_) return;
    SetOrder(kDroppedOrder);
    isTrue = true;
}

void PizzaProps::OnTriggerStay(engine::Collider& other) {
    // Only a release arms the topping, and clearing what is already clear changes nothing:
    // the stays of every step between releases need not look at the other side at all.
    if (!isTrue) return;
    engine::SceneObject& base = other.Object();
    if (base.Name() != "BreadTarget") return;
    // Until the dough has arrived the spot is an empty board: nothing sticks to it yet, and
    // a topping dropped there is fixed as soon as the base appears under it.
    const auto* baseSprite = base.GetComponent<engine::SpriteRenderer>();
    if (baseSprite && !baseSprite->Enabled()) return;
    if (isTrue && !placed_) StartRoutine(WaitForPlace(base.Ref()));
    isTrue = false;
}

engine::Routine PizzaProps::WaitForPlace(engine::ObjRef other) {
    placed_ = true;
    if (SoundManager* sound = SoundManager::instance.Get()) sound->PlayEffectComplete(kPlacedEffect);
    engine::SettingsStore& store = GetWorld().Settings();
    store.SetInt(Keys::kLayer, LayerAfter(store.GetInt(Keys::kLayer, kLayerDefault)));
    SetOrder(store.GetInt(Keys::kLayer, kLayerDefault));
    if (auto* drag = Object().GetComponent<DragHandler>()) drag->SetEnabled(false);
    if (engine::SceneObject* base = other.Get()) Object().SetParent(base, true);
    co_await engine::WaitOneFrame{};
}

} // namespace Brimlow::Scene_10
