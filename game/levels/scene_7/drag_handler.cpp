/*
 * Records the bottle's place at the first frame and starts a glide back there on each release,
 * leaving the dragging itself to the base class.
 */
#include "levels/scene_7/drag_handler.hpp"

#include "engine/scene_object.hpp"

namespace Brimlow::Scene_7 {

void DragHandler::OnFirstFrame() { startPos = Object().Position(); }

void DragHandler::OnPointerPress() {
    MainDragSprite::OnPointerPress();
    // Other bottles skip this, so their Hand may stay unset.
    if (Object().Name() == kHandHidingBottle)
        if (engine::SceneObject* hand = Hand.Get()) hand->SetActive(false);
}

void DragHandler::OnPointerRelease() {
    MainDragSprite::OnPointerRelease();
    StartRoutine(BackToStartPos(startPos));
}

engine::Routine DragHandler::BackToStartPos(engine::Vec3 target) { return MainDragSprite::BackToStartPos(target); }

} // namespace Brimlow::Scene_7
