/*
 * Counts trigger entries by objects that carry an Item and, once enough have come, starts two
 * separate delays for the entry. One leads to the camera pan after 2 seconds, the other to placing
 * the counter objects after 2.4, so these appear 0.4 seconds into the pan.
 */
#include "levels/scene_1/move_tray.hpp"

#include <algorithm>

#include "engine/physics.hpp"
#include "engine/world.hpp"
#include "levels/scene_1/checkout_glide.hpp"
#include "levels/scene_1/item.hpp"

namespace Brimlow {

void MoveTray::OnTriggerEnter(engine::Collider& other) {
    if (!other.Object().GetComponent<Item>()) return;
    ++countItems;
    if (countItems < kItemsToPan) return;
    StartRoutine(MoveToTargetPos());
    // The string has to match the method name registered in Describe.
    CallLater("MoveItemsToTargetPos", kPlaceDelay);
}

engine::Routine MoveTray::MoveToTargetPos() {
    co_await engine::WaitSeconds(kPanDelay);
    onMoveTray.Raise(true);
    float t = 0;
    for (;;) {
        engine::Camera* camera = mainCamera.Get();
        if (!camera) co_return;
        engine::SceneObject& view = camera->Object();
        engine::Vec3 at = view.Position();
        // Passing the camera's own y and z back limits the pan to x.
        Scene_1::GlideStepToward(view, {kPanX, at.y, at.z}, t);
        co_await engine::WaitOneFrame{};
        if (t > kPanLimit) co_return;
    }
}

void MoveTray::MoveItemsToTargetPos() {
    engine::SceneObject* counter = itemCounterPos.Get();
    if (!counter) return;
    engine::Vec3 at = counter->Position();
    // A scene with fewer counter objects places the ones it has.
    size_t n = std::min(kItemsPlaced, itemsToMove.size());
    for (size_t i = 0; i < n; ++i) {
        // With the counter at x 10, an object lands between 9 and 11.5.
        float r = GetWorld().Rng().Range(kPlaceMinX, kPlaceMaxX);
        engine::SceneObject* obj = itemsToMove[i].Get();
        if (!obj) continue;
        obj->SetPosition({at.x + r, at.y, obj->Position().z});
    }
}

} // namespace Brimlow
