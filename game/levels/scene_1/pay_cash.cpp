/*
 * Links the checkout's completion event to the cash: each raise starts a routine that waits
 * briefly and then glides the cash to its target, ending early if either object is gone.
 */
#include "levels/scene_1/pay_cash.hpp"

#include "levels/scene_1/checkout_glide.hpp"

namespace Brimlow {

void PayCash::OnFirstFrame() {
    // Looked up here because Describe does not expose this field to the scene.
    if (auto* own = GetComponent<InventoryHandler>()) inventoryHandler = own->RefAs<InventoryHandler>();
    if (InventoryHandler* inventory = inventoryHandler.Get())
        inventory->OnCompleteCounterAction.Subscribe(*this, [this](int) { StartRoutine(MoveToCounterPos()); });
}

engine::Routine PayCash::MoveToCounterPos() {
    co_await engine::WaitSeconds(kPayDelay);
    float t = 0;
    for (;;) {
        engine::SceneObject* cash = cashObj.Get();
        engine::SceneObject* target = cashTargetPos.Get();
        if (!cash || !target) co_return;
        Scene_1::GlideStepToward(*cash, target->Position(), t);
        co_await engine::WaitOneFrame{};
        if (t > kPayLimit) co_return;
    }
}

} // namespace Brimlow
