#include "levels/scene_9/drag_handler.hpp"

#include "engine/scene_object.hpp"

namespace Brimlow::Scene_9 {

void DragHandler::OnFirstFrame() { startPos = Object().Position(); }

void DragHandler::OnPointerRelease() {
    MainDragSprite::OnPointerRelease();
    StartRoutine(BackToStartPos(startPos));
    HideHand();
}

void DragHandler::OnDisabled() {
    // Leaving the scene tears everything down anyway; only a vegetable put away mid-play
    // needs its hand hidden, since the release that would hide it never comes.
    if (Object().MarkedForDestruction()) return;
    HideHand();
}

engine::Routine DragHandler::BackToStartPos(engine::Vec3 target) { return MainDragSprite::BackToStartPos(target); }

void DragHandler::HideHand() {
    if (engine::SceneObject* h = hand.Get()) h->SetActive(false);
}

} // namespace Brimlow::Scene_9
