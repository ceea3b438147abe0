/*
 * Turns presses into the level's steps. OnFrame calls ShowSpot on a press, and ShowSpot picks a
 * collider near the pointer and chooses the step by its object's name. No step counter is kept;
 * the order is carried by the colliders and components that one step enables for the next. The
 * mixer step goes on through two delayed calls, wait and then WaitForCompelte, which raises the
 * completion event.
 */
#include "levels/scene_3/raycast_hit_script.hpp"

#include "engine/physics.hpp"
#include "engine/world.hpp"
#include "levels/scene_3/drag_handler.hpp"
#include "levels/scene_3/fade_in.hpp"
#include "shell/hint_components.hpp"
#include "shell/sound_manager.hpp"

namespace Brimlow {

namespace {

// Authored lists may be shorter than the level expects; a missing entry is skipped.
engine::SceneObject* Entry(const std::vector<engine::ObjRef>& list, size_t index) {
    return index < list.size() ? list[index].Get() : nullptr;
}

void SetActive(engine::SceneObject* object, bool active) {
    if (object) object->SetActive(active);
}

// Hides a hint hand that sits as child 0 of a tapped object.
void HideFirstChild(engine::SceneObject& object) {
    if (object.ChildCount() > 0) object.Child(0).SetActive(false);
}

// The hint hand is a child of the object to open, so the collider is sought on its parent. T must
// match the collider type found there, or nothing is enabled.
template <typename T>
void EnableOnParent(engine::SceneObject* object) {
    if (!object || !object->Parent()) return;
    if (auto* c = object->Parent()->GetComponent<T>()) c->SetEnabled(true);
}

// Climbs the given number of parents and returns null if the hierarchy ends sooner; 0 levels gives
// the object itself.
engine::SceneObject* Ancestor(engine::SceneObject& object, int levels) {
    engine::SceneObject* o = &object;
    for (int i = 0; i < levels && o; ++i) o = o->Parent();
    return o;
}

} // namespace

void RaycastHitScript::OnFrame() {
    if (GetWorld().Input().pressed) ShowSpot();
}

void RaycastHitScript::ShowSpot() {
    engine::World& world = GetWorld();
    engine::Camera* camera = world.MainCamera();
    if (!camera) return;
    engine::Vec2 pointer = world.Input().pointer;
    // A press on the interface (the complete panel, the loading panel) is not a tap on the
    // kitchen behind it.
    if (world.InterfaceElementAt(pointer)) return;
    engine::Vec3 at = camera->ScreenToWorld({pointer.x, pointer.y, 0});
    engine::Collider* hit = world.Physics().Pick({at.x, at.y}, {0.3f, 0.3f}, -100);
    if (!hit) return;
    engine::SceneObject& object = hit->Object();
    const std::string& name = object.Name();
    if (name == "OilNut")
        OnOilNut(object);
    else if (name == "WaterNut")
        OnWaterNut(object);
    else if (name == "MixerBottom")
        OnMixer(object);
}

void RaycastHitScript::TurnNut(engine::SceneObject& nut) {
    HideFirstChild(nut);
    // The turn is relative, and ResetRotation takes back the same 90 degrees. Two taps within 2
    // seconds reach 180 degrees, and the two resets bring the handle back to 0.
    nut.RotateOwn({0, 0, 90});
    PlayEffectIfAny(kTapEffect);
}

void RaycastHitScript::OnOilNut(engine::SceneObject& nut) {
    engine::SceneObject* waterHand = Entry(handsList, 1);
    SetActive(waterHand, true);
    EnableOnParent<engine::BoxCollider>(waterHand);
    if (auto* particles = oilParticles.Get()) particles->Play();
    TurnNut(nut);
    StartRoutine(FillerSprite(kPourFadeSeconds, oilSprite));
    // The routine gets a reference rather than the object itself, because the handle may be gone
    // when the wait ends.
    StartRoutine(ResetRotation(nut.Ref()));
}

void RaycastHitScript::OnWaterNut(engine::SceneObject& nut) {
    engine::SceneObject* flourHand = Entry(handsList, 2);
    SetActive(flourHand, true);
    EnableOnParent<engine::PolygonCollider>(flourHand);
    if (auto* particles = waterParticles.Get()) particles->Play();
    TurnNut(nut);
    // Releasing the flour through this drag component is what opens the mixer's collider and so
    // leads on to OnMixer.
    if (engine::SceneObject* flour = flourObj.Get())
        if (auto* drag = flour->GetComponent<Scene_3::DragHandler>()) drag->SetEnabled(true);
    StartRoutine(FillerSprite(kPourFadeSeconds, waterSprite));
    StartRoutine(ResetRotation(nut.Ref()));
}

void RaycastHitScript::OnMixer(engine::SceneObject& mixer) {
    HideFirstChild(mixer);
    // The controller is sought exactly three parents above the tapped part, so adding or removing
    // a layer between them would leave the mixing animation unstarted.
    if (engine::SceneObject* root = Ancestor(mixer, 3))
        if (auto* controller = root->GetComponent<engine::AnimationController>()) controller->SetBool("isMixing", true);
    if (auto* rotator = mixer.GetComponent<Rotator>()) rotator->SetEnabled(true);
    PlayEffectIfAny(kTapEffect);
    // Delayed calls go by method name, so this string must stay equal to the one registered in
    // Describe.
    CallLater("wait", kResultDelay);
}

void RaycastHitScript::wait() {
    SetActive(Entry(mixingObj, 0), true);
    SetActive(Entry(mixingObj, 1), true);
    if (auto* controller = animator.Get()) controller->SetEnabled(true);
    CallLater("WaitForCompelte", kCompleteDelay);
}

void RaycastHitScript::WaitForCompelte() {
    // The value 4 reaches level 3's GameManager, which hands it to UnlockLevel.
    if (OnCompleteCurrentAction.HasSubscribers()) OnCompleteCurrentAction.Raise(kMixingDone);
}

engine::Routine RaycastHitScript::FillerSprite(float time, engine::CompRef<engine::SpriteRenderer> sprite) {
    return Scene_3::FadeIn(GetWorld(), sprite, time);
}

engine::Routine RaycastHitScript::ResetRotation(engine::ObjRef nut) {
    co_await engine::WaitSeconds(kTurnBackSeconds);
    if (engine::SceneObject* o = nut.Get()) o->RotateOwn({0, 0, -90});
}

} // namespace Brimlow
