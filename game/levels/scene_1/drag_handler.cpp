/*
 * Drags a product in two modes, switched by the tray's onMoveTray event: while isStart is false,
 * OnFrame places the held product itself, and once it is true the base class's OnFrame takes over.
 * OnTriggerEnter sets isTrigger, which OnPointerRelease reads to choose between gliding back and
 * staying.
 */
#include "levels/scene_1/drag_handler.hpp"

#include "engine/builtin.hpp"
#include "engine/physics.hpp"
#include "engine/world.hpp"
#include "shell/sound_manager.hpp"

namespace Brimlow::Scene_1 {

void DragHandler::OnFirstFrame() {
    if (auto* tray = GetWorld().FindComponent<MoveTray>()) {
        // With no MoveTray in the scene nothing here sets isStart, so the floor keeps applying.
        moveTray = tray->RefAs<MoveTray>();
        tray->onMoveTray.Subscribe(*this, [this](bool started) { isStart = started; });
    }
    startPos = Object().Position();
}

void DragHandler::OnFrame() {
    if (isStart) {
        MainDragSprite::OnFrame();
        return;
    }
    if (!isBeginHeld) return;
    engine::Camera* camera = GetWorld().MainCamera();
    if (!camera) return;
    engine::Vec2 pointer = GetWorld().Input().pointer;
    engine::Vec3 at = camera->ScreenToWorld({pointer.x, pointer.y, 0});
    // Below the counter's edge the product waits where it last was, and follows again as
    // soon as the pointer comes back above it (also within the same hold).
    if (at.y <= kDragFloorY) return;
    // A pointer at y -1.6 gets here; at -1.7 or -1.8 the product stays put.
    mousePos = at;
    Object().SetPosition({mousePos.x, mousePos.y, 0});
}

void DragHandler::OnPointerPress() { MainDragSprite::OnPointerPress(); }

void DragHandler::OnPointerRelease() {
    MainDragSprite::OnPointerRelease();
    if (!isTrigger) StartRoutine(BackToStartPos(startPos));
}

engine::Routine DragHandler::BackToStartPos(engine::Vec3 backTo) {
    PlayEffectIfAny(kBackEffect);
    return MainDragSprite::BackToStartPos(backTo);
}

void DragHandler::OnTriggerEnter(engine::Collider& other) {
    // The tray is matched by object name, so renaming it in the scene would make every release
    // glide back.
    if (other.Object().Name() != "tray") return;
    isTrigger = true;
    if (SoundManager* sound = SoundManager::instance.Get()) sound->PlayEffectComplete(kTrayEffect);
    if (engine::SceneObject* hand = handStart.Get())
        if (auto* sprite = hand->GetComponentInChildren<engine::SpriteRenderer>()) sprite->SetEnabled(false);
}

} // namespace Brimlow::Scene_1
