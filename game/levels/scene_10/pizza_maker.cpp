/*
 * Takes the pizza from topping to baked through trigger entries and two chained routines. Toppings
 * are counted until the pizza can be dragged; entering the oven spot fixes it there and starts
 * RotateToTarget, which closes the door and then starts Timer. Timer drives the progress display
 * and finally raises the hook that GameManager waits for. The inOven_ flag separates the two
 * phases and is not cleared again.
 */
#include "levels/scene_10/pizza_maker.hpp"

#include <algorithm>
#include <cmath>

#include "engine/animation.hpp"
#include "engine/world.hpp"
#include "levels/scene_10/drag_handler.hpp"
#include "shell/sound_manager.hpp"

namespace Brimlow::Scene_10 {

namespace {

// Accepts the result of a component lookup directly, so an object lacking that part is skipped.
void SetEnabledIfAny(engine::Component* c, bool enabled) {
    if (c) c->SetEnabled(enabled);
}

} // namespace

float PizzaMaker::ShownPercent(float t) { return std::clamp(t, 0.0f, 100.0f); }

std::string PizzaMaker::PercentText(float t) {
    // Rounding up after the clamp turns 41.2 into "42 %", while 100.1 still reads "100 %".
    return std::to_string(static_cast<int>(std::ceil(ShownPercent(t)))) + " %";
}

void PizzaMaker::OnTriggerEnter(engine::Collider& other) {
    engine::SceneObject& otherObject = other.Object();
    if (otherObject.Name() == "FinalPizza" && Object().Name() == "Pizza") PutInOven(otherObject);
    if (otherObject.Tag() == "pizzaProps") CountTopping();
}

void PizzaMaker::PutInOven(engine::SceneObject& spot) {
    // The collider goes off below, so the spot is not entered again; a second entry in the
    // same physics step would otherwise bake (and pay) twice.
    if (inOven_) return;
    inOven_ = true;
    if (SoundManager* sound = SoundManager::instance.Get()) sound->PlayEffect(kPlacedEffect);
    engine::SceneObject& self = Object();
    if (auto* sprite = self.GetComponent<engine::SpriteRenderer>()) sprite->sortingOrder = kInOvenOrder;
    self.SetPosition(spot.Position());
    // Subtracts a fixed amount from each axis instead of scaling by a factor: 1 becomes 0.8 and 2
    // becomes 1.8.
    self.SetLocalScale(self.LocalScale() - engine::Vec3{kShrink, kShrink, kShrink});
    SetEnabledIfAny(self.GetComponent<engine::PolygonCollider>(), false);
    SetEnabledIfAny(self.GetComponent<engine::AnimationController>(), false);
    // A finger still holding the pizza would otherwise carry it out of the oven again.
    SetEnabledIfAny(self.GetComponent<DragHandler>(), false);
    // The routine outlives this call, so it gets a reference it can resolve again each frame, not
    // the object itself.
    StartRoutine(RotateToTarget(spot.Ref()));
}

void PizzaMaker::CountTopping() {
    ++count;
    // Arrivals are counted, not distinct toppings: one that leaves and enters again adds another.
    // The count still rises in the oven, but enables nothing there.
    if (count < kToppingsToCarry || inOven_) return;
    SetEnabledIfAny(Object().GetComponent<engine::AnimationController>(), true);
    SetEnabledIfAny(Object().GetComponent<DragHandler>(), true);
}

engine::Routine PizzaMaker::RotateToTarget(engine::ObjRef other) {
    // From 171 degrees at 40 a second the door needs about 4.3 seconds. The test follows the turn,
    // so the last angle can fall slightly below 0: at 60 frames a second, step 257 gives about
    // -0.33.
    float t = kDoorOpenAngle;
    do {
        t -= kDoorSpeed * GetWorld().Time().Delta();
        if (engine::SceneObject* door = ovenDoor.Get()) door->SetEulerAngles({0, t, 0});
        if (engine::SceneObject* spot = other.Get()) {
            engine::Vec3 here = Object().Position();
            engine::Vec3 there = spot->Position();
            if (here != there) Object().SetPosition(engine::Lerp(here, there, t));
        }
        co_await engine::WaitOneFrame{};
    } while (t >= 0);
    // Started only after the loop, so no baking progress is made while the door is moving.
    StartRoutine(Timer(kBakeTime));
    SetEnabledIfAny(timerText.Get(), true);
    if (engine::ParticleSystem* smoke = smokeParticles.Get()) smoke->Play();
}

// Progress is counted in percent, not seconds: 100 at 10 per second takes ten seconds. The last
// step may pass 100, and the clamped value then keeps the baked sprite's alpha at 1.
engine::Routine PizzaMaker::Timer(float time) {
    float t = 0;
    while (t < time) {
        t += kBakeSpeed * GetWorld().Time().Delta();
        float shown = ShownPercent(t);
        if (engine::Text* text = timerText.Get()) text->text = PercentText(t);
        if (engine::Image* bar = loadingProg.Get()) bar->fillAmount = t / 100;
        if (SoundManager* sound = SoundManager::instance.Get()) sound->PlayEffect(kBakingEffect);
        if (engine::SceneObject* baked = bakedPizza.Get())
            if (auto* sprite = baked->GetComponent<engine::SpriteRenderer>()) sprite->color = {1, 1, 1, shown / 100};
        co_await engine::WaitOneFrame{};
    }
    if (SoundManager* sound = SoundManager::instance.Get()) sound->PlayEffect(kBakedEffect);
    co_await engine::WaitSeconds(kBakedPause);
    if (SoundManager* sound = SoundManager::instance.Get()) sound->PlayEffectComplete(kPlacedEffect);
    SetEnabledIfAny(timerText.Get(), false);
    SetEnabledIfAny(loadingProg.Get(), false);
    // Raised last, after the pause and with the timer and bar hidden, so GameManager's own wait
    // begins about a second after the bake ends.
    if (onCompleteCurrentAction.HasSubscribers()) onCompleteCurrentAction.Raise();
}

} // namespace Brimlow::Scene_10
