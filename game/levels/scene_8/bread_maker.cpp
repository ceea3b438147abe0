/*
 * Polls the pointer each frame and turns a press on the machine's button into a loaf, while
 * ingredients come in separately through the trigger. The two paths meet at the button's collider:
 * PressedOnButton finds the button by a physics pick, and the trigger path enables that collider
 * on the second arrival. Flour and egg share one tail that starts their animation and counts them.
 */
#include "levels/scene_8/bread_maker.hpp"

#include <string_view>

#include "engine/builtin.hpp"
#include "engine/particles.hpp"
#include "engine/world.hpp"
#include "shell/sound_manager.hpp"

namespace Brimlow::Scene_8 {

void BreadMaker::OnFrame() {
    if (GetWorld().Input().pressed) CheckClick();
}

bool BreadMaker::PressedOnButton() {
    engine::World& world = GetWorld();
    engine::Vec2 screen = world.Input().pointer;
    // A press on the interface (the complete panel's buttons) is no press on the machine behind it.
    if (world.InterfaceElementAt(screen)) return false;
    engine::Camera* camera = world.MainCamera();
    if (!camera) return false;
    engine::Vec3 point = camera->ScreenToWorld({screen.x, screen.y, 0});
    // Zero direction and zero length make this a test of the single point under the pointer.
    engine::Collider* hit = world.Physics().Pick(point.XY(), {0, 0}, 0);
    return hit && hit->Object().Name() == "MachineBtn";
}

void BreadMaker::CheckClick() {
    if (!PressedOnButton()) return;
    PlayEffectIfAny(kButtonEffect);
    // Without a template no loaf is made, yet the hints below still move on.
    if (engine::SceneObject* templ = bread.Get()) {
        engine::SceneObject& loaf = GetWorld().Instantiate(*templ);
        if (engine::SceneObject* at = breadPos.Get()) loaf.SetPosition(at->Position());
    }
    if (engine::SceneObject* h = hand3.Get()) h->SetActive(false);
    if (engine::SceneObject* h = hand4.Get()) h->SetActive(true);
}

void BreadMaker::OnTriggerEnter(engine::Collider& other) {
    engine::SceneObject& ingredient = other.Object();
    std::string_view flag;
    if (ingredient.Name() == "Floor") {
        PlayEffectIfAny(kFlourEffect);
        if (ingredient.ChildCount() > 0)
            if (auto* dust = ingredient.Child(0).GetComponent<engine::ParticleSystem>()) dust->Play();
        flag = "isFloor";
    } else if (ingredient.Name() == "Egg") {
        PlayEffectIfAny(kEggEffect);
        if (auto* sprite = ingredient.GetComponent<engine::SpriteRenderer>()) sprite->SetEnabled(false);
        flag = "isEgg";
    } else {
        // Anything else touching the machine leaves the count and the animator as they were.
        return;
    }
    auto* controller = ingredient.GetComponent<engine::AnimationController>();
    animator =
        controller ? controller->RefAs<engine::AnimationController>() : engine::CompRef<engine::AnimationController>{};
    if (controller) {
        controller->SetEnabled(true);
        controller->SetBool(flag, true);
    }
    ++count;
    // Arrivals past the second pass this test too and simply enable the collider again.
    if (count >= kArrivalsToOpen)
        if (engine::CircleCollider* button = col.Get()) button->SetEnabled(true);
}

} // namespace Brimlow::Scene_8
