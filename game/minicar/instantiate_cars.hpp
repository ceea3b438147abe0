#pragma once
// The spawner above the top of the road: every 5 seconds of play (the first after 2) it
// sends an oncoming car down a random lane at a random speed; each car goes after 20 s.
#include <vector>

#include "engine/component.hpp"
#include "engine/handles.hpp"
#include "engine/registry.hpp"

class InstantiateCars : public engine::Component {
public:
    std::vector<engine::ObjRef> carTemplates; // the oncoming cars to copy (tag "mini", with a Hazard)

    static constexpr double kFirstCar = 2;     // seconds of game time before the first car
    static constexpr double kCarInterval = 5;  // seconds between cars
    static constexpr double kCarLifetime = 20; // seconds a car lives
    static constexpr float kLaneSpread = 0.8f; // lanes lie within this distance of the spawner
    static constexpr float kMinSpeed = 100;    // Hazard::moveSpeed range
    static constexpr float kMaxSpeed = 160;

    void OnFirstFrame() override;
    // Sends one car down the road.
    void WaitForInstantiate();

    static void Describe(engine::ClassBuilder<InstantiateCars>& c) {
        c.Field("carTemplates", &InstantiateCars::carTemplates)
            .Method("WaitForInstantiate", &InstantiateCars::WaitForInstantiate);
    }
};
