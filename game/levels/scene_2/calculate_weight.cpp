/*
 * Turns the bag's arrival into a timed sequence. The trigger callback starts Calculation, which
 * starts each glide as a routine of its own, so its waits run alongside the glides instead of
 * after them. Handles are looked up again at each step, so an object that has gone in the meantime
 * only drops its own part.
 */
#include "levels/scene_2/calculate_weight.hpp"

#include "engine/physics.hpp"
#include "engine/scene_object.hpp"
#include "levels/scene_2/glide_to_x.hpp"
#include "menus/panning.hpp"

namespace Brimlow {

void CalculateWeight::OnTriggerEnter(engine::Collider& other) {
    // Every arrival weighs again, also while an earlier weighing still runs.
    if (other.Object().Name() == kBagName) StartRoutine(Calculation());
}

engine::Routine CalculateWeight::MoveToTargetPos(engine::ObjRef obj, float targetXPos) {
    return Scene_2::GlideToX(obj, targetXPos);
}

// An empty reference stands for a missing camera; Calculation tests for it before starting a
// glide.
engine::ObjRef CalculateWeight::CameraObject() const {
    engine::Camera* camera = cameraTarget.Get();
    return camera ? camera->Object().Ref() : engine::ObjRef{};
}

engine::Routine CalculateWeight::Calculation() {
    co_await engine::WaitSeconds(kStepWait);
    if (engine::ObjRef camera = CameraObject()) StartRoutine(MoveToTargetPos(camera, kCameraFirstX));
    StartRoutine(MoveToTargetPos(Object().Ref(), kScaleX));
    if (engine::AnimationController* a = animator.Get()) a->SetEnabled(true);

    co_await engine::WaitSeconds(kStepWait);
    if (engine::ObjRef camera = CameraObject()) StartRoutine(MoveToTargetPos(camera, kCameraLastX));

    co_await engine::WaitSeconds(kStepWait);
    if (engine::SceneObject* h = hand.Get()) h->SetActive(true);
    if (engine::AnimationController* a = animator.Get()) a->SetEnabled(false);
    if (engine::Camera* camera = cameraTarget.Get())
        if (auto* panning = camera->Object().GetComponent<ScrollingScript>()) panning->SetEnabled(false);
}

} // namespace Brimlow
