#include "minicar/instantiate_cars.hpp"

#include "engine/world.hpp"
#include "minicar/hazard.hpp"

void InstantiateCars::OnFirstFrame() {
    // Scaled time: no cars come while the game is paused.
    CallRepeating("WaitForInstantiate", kFirstCar, kCarInterval);
}

void InstantiateCars::WaitForInstantiate() {
    engine::World& world = GetWorld();
    if (carTemplates.empty()) return;
    // With the two authored templates this is a fair pick of element 0 or 1.
    int pick = world.Rng().Range(0, static_cast<int>(carTemplates.size()));
    engine::SceneObject* templ = carTemplates[static_cast<size_t>(pick)].Get();
    if (!templ) return;
    float lane = world.Rng().Range(-kLaneSpread, kLaneSpread);
    engine::Vec3 at = Object().Position() + engine::Vec3{lane, 0, -0.4f};
    engine::SceneObject& car = world.Instantiate(*templ, at);
    if (auto* hazard = car.GetComponent<Hazard>()) hazard->moveSpeed = world.Rng().Range(kMinSpeed, kMaxSpeed);
    world.Destroy(car, kCarLifetime);
}
