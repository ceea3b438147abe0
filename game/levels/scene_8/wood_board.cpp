/*
 * Handles a trigger entry in two parts: a loaf, known by its cloned-template name, is destroyed
 * and starts a timed show, then the entry is reported to subscribers, loaf or not.
 */
#include "levels/scene_8/wood_board.hpp"

#include "engine/world.hpp"

namespace Brimlow::Scene_8 {

void WoodBoard::OnFirstFrame() {
    auto* own = GetComponent<engine::AnimationController>();
    animator = own ? own->RefAs<engine::AnimationController>() : engine::CompRef<engine::AnimationController>{};
}

void WoodBoard::OnTriggerEnter(engine::Collider& other) {
    engine::SceneObject& arrived = other.Object();
    if (arrived.Name() == "Bread(Clone)") {
        if (engine::SceneObject* h = hand4.Get()) h->SetActive(false);
        GetWorld().Destroy(arrived);
        if (engine::AnimationController* a = animator.Get()) a->SetBool("isWood", true);
        StartRoutine(Wait());
    }
    if (onCompletedCurrentAction.HasSubscribers()) onCompletedCurrentAction.Raise();
}

engine::Routine WoodBoard::Wait() {
    ++count;
    co_await engine::WaitSeconds(kShowSeconds);
    if (engine::AnimationController* a = animator.Get()) a->SetBool("isWood", false);
    // Read after the wait, so later loaves matter: if the fifth lands during the fourth's four
    // seconds, neither routine brings the hand back.
    if (count <= kLastLoafWithHint)
        if (engine::SceneObject* h = hand3.Get()) h->SetActive(true);
}

} // namespace Brimlow::Scene_8
