/*
 * Moves an object under the pointer in two ways. MainDragSprite polls: press and release set a
 * flag, and while it is set each frame turns the screen pointer into a world position.
 * MainDragHandler waits for drag events and follows a camera ray instead. Both put the object at
 * depth 0 and do nothing without a main camera.
 */
#include "shell/drag.hpp"

#include "engine/builtin.hpp"
#include "engine/world.hpp"
#include "shell/smooth_glide.hpp"

namespace Brimlow::Drag {

void MainDragSprite::OnPointerPress() { isBeginHeld = true; }

void MainDragSprite::OnPointerRelease() { isBeginHeld = false; }

void MainDragSprite::OnFrame() {
    if (!isBeginHeld) return;
    engine::Camera* camera = GetWorld().MainCamera();
    if (!camera) return;
    engine::Vec2 pointer = GetWorld().Input().pointer;
    mousePos = {pointer.x, pointer.y, 0};
    mousePos = camera->ScreenToWorld(mousePos);
    Object().SetPosition({mousePos.x, mousePos.y, 0});
}

engine::Routine MainDragSprite::BackToStartPos(engine::Vec3 startPos) {
    return SmoothGlide(Object().Ref(), startPos, 1.0f, 1.0f);
}

} // namespace Brimlow::Drag

namespace Brimlow::DragOld {

void MainDragHandler::OnFirstFrame() {
    auto* trigger = GetComponent<engine::EventTrigger>();
    if (!trigger) return;
    engine::EventTrigger::Entry entry;
    entry.eventID = engine::TriggerEvent::Drag;
    entry.callback.Subscribe(*this, [this](engine::BaseEventData& data) {
        // Only pointer events carry a screen position, so other event data is ignored.
        if (auto* pointer = dynamic_cast<engine::PointerEventData*>(&data)) OnDragDelegate(*pointer);
    });
    trigger->triggers.push_back(std::move(entry));
}

void MainDragHandler::OnDragDelegate(const engine::PointerEventData& data) {
    engine::Camera* camera = GetWorld().MainCamera();
    if (!camera) return;
    engine::Camera::Ray ray = camera->ScreenPointToRay({data.position.x, data.position.y, 0});
    // The ray is followed as far as the object is from the camera. With the camera at (0, 0, -10)
    // and the object at the origin, d is 10.
    float d = engine::Distance(Object().Position(), camera->Object().Position());
    rayPoint = ray.origin + ray.direction * d;
    Object().SetPosition({rayPoint.x, rayPoint.y, 0});
}

engine::Routine MainDragHandler::GoBack(engine::Vec3 startPos) {
    return SmoothGlide(Object().Ref(), startPos, 1.0f, 1.0f);
}

} // namespace Brimlow::DragOld
