#include "levels/scene_7/pizza_maker.hpp"

#include "engine/animation.hpp"
#include "engine/math.hpp"
#include "engine/scene_object.hpp"
#include "engine/world.hpp"
#include "levels/scene_7/game_manager.hpp"
#include "shell/smooth_glide.hpp"
#include "shell/sound_manager.hpp"

namespace Brimlow::Scene_7 {

namespace {

void SetPouring(engine::Collider* bottle, bool pouring) {
    if (!bottle) return;
    if (auto* pour = bottle->Object().GetComponent<engine::AnimationController>()) pour->SetEnabled(pouring);
}

void PlayEffectCompleteIfAny(int index) {
    if (SoundManager* sound = SoundManager::instance.Get()) sound->PlayEffectComplete(index);
}

} // namespace

void PizzaMaker::OnTriggerEnter(engine::Collider& other) {
    if (other.Object().Tag() != kBottleTag) return;
    auto* own = GetComponent<engine::PolygonCollider>();
    // A bun takes one topping: a touch reported after its collider went off (another shape
    // of the same bottle in the same step) is no second pour.
    if (own && !own->Enabled()) return;
    SetPouring(&other, true);
    PlayEffectIfAny(kPourEffect);
    if (own) own->SetEnabled(false);
    StartRoutine(WaitForReset(other.RefAs<engine::Collider>()));
}

engine::Routine PizzaMaker::WaitForReset(engine::CompRef<engine::Collider> other) {
    co_await engine::WaitSeconds(kReportDelay);
    if (GameManager* manager = GameManager::instance.Get()) manager->OnMakingPizza(*this);
    co_await engine::WaitSeconds(kPourRest);
    PlayEffectCompleteIfAny(kDoneEffect);
    engine::Collider* bottle = other.Get();
    if (bottle && bottle->Object().Tag() == kBottleTag) SetPouring(bottle, false);
}

void PizzaMaker::ShowObject() { StartRoutine(PizzaScale()); }

engine::Routine PizzaMaker::PizzaScale() {
    // A bun drawn without its topping layer has nothing to grow.
    if (Object().ChildCount() == 0) co_return;
    engine::ObjRef topping = Object().Child(0).Ref();
    float t = 0;
    do {
        t += GetWorld().Time().Delta();
        float s = SmoothStep01(t);
        if (engine::SceneObject* layer = topping.Get()) layer->SetLocalScale({s, s, s});
        co_await engine::WaitOneFrame{};
    } while (t <= 1);
}

} // namespace Brimlow::Scene_7
