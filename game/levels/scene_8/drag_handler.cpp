/*
 * Moves the hint chain when a held ingredient is let go, either by a real release or by being
 * disabled in mid-drag. Both ways end in MoveHints, which picks the step by object name, so loaves
 * change no hint.
 */
#include "levels/scene_8/drag_handler.hpp"

#include <string>

#include "engine/scene_object.hpp"

namespace Brimlow::Scene_8 {

namespace {

void Show(engine::ObjRef& ref, bool shown) {
    if (engine::SceneObject* o = ref.Get()) o->SetActive(shown);
}

} // namespace

void DragHandler::OnFirstFrame() { startPos = Object().Position(); }

void DragHandler::OnPointerRelease() {
    MainDragSprite::OnPointerRelease();
    if (dragType != DragType::ONLY_DRAGABLE) StartRoutine(BackToStartPos(startPos));
    MoveHints();
}

void DragHandler::OnDisabled() {
    // An object disabled while nobody holds it must not advance the hints.
    if (!isBeginHeld) return;
    MainDragSprite::OnPointerRelease();
    MoveHints();
}

engine::Routine DragHandler::BackToStartPos(engine::Vec3 target) { return MainDragSprite::BackToStartPos(target); }

void DragHandler::MoveHints() {
    const std::string& name = Object().Name();
    if (name == "Floor") {
        Show(hand, false);
        Show(hand2, true);
    } else if (name == "Egg") {
        Show(hand2, false);
        Show(hand3, true);
    }
}

} // namespace Brimlow::Scene_8
