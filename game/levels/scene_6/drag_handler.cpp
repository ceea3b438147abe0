/*
 * Remembers the knife's position at the first frame. A release runs the base class's handling
 * first, then starts the base glide to that position.
 */
#include "levels/scene_6/drag_handler.hpp"

#include "engine/scene_object.hpp"

namespace Brimlow::Scene_6 {

void DragHandler::OnFirstFrame() { startPos = Object().Position(); }

void DragHandler::OnPointerRelease() {
    MainDragSprite::OnPointerRelease();
    StartRoutine(BackToStartPos(startPos));
    if (engine::SceneObject* h = hand.Get()) h->SetActive(false);
}

engine::Routine DragHandler::BackToStartPos(engine::Vec3 target) { return MainDragSprite::BackToStartPos(target); }

} // namespace Brimlow::Scene_6
